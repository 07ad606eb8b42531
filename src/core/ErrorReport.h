#pragma once
#include <QString>
#include <functional>
#include <source_location>

// Icons of the Error dialog.
constexpr int kIconExclamation = 32515;
constexpr int kIconInformation = 32516;

// Every failure the program reports goes through these: the text of a message id is
// logged to "TeskErrors.log", then shown (unless a macro runs with messages off).
// Each returns the id it was given, so callers can report and return in one statement.
int ReportError(int id, int icon = kIconExclamation,
                const std::source_location& where = std::source_location::current());
int ReportErrorWithNumber(int id, long long number, int icon = kIconExclamation,
                          const std::source_location& where = std::source_location::current());
int ReportErrorWithText(int id, const QString& text, int icon = kIconExclamation,
                        const std::source_location& where = std::source_location::current());
// For callers that format their own text (id 0 when there is no message id).
int ShowAndLogError(const QString& text, int id, int icon = kIconExclamation,
                    const std::source_location& where = std::source_location::current());
int ShowAndLogErrorAt(int line, const QString& file, const QString& text, int id, int icon);
void LogError(const QString& text, int id, const std::source_location& where = std::source_location::current());
void LogErrorAt(int line, const QString& file, const QString& text, int id);

// While one lives, reports are logged and kept instead of shown: a client that is not a
// person (a program on the bus) gets them back as its call's failure, and no box waits for
// a click. Scopes nest; the innermost keeps the reports.
class CReportCapture {
public:
    CReportCapture();
    ~CReportCapture();
    CReportCapture(const CReportCapture&) = delete;
    CReportCapture& operator=(const CReportCapture&) = delete;

    bool HasReport() const { return m_has; }
    // The first report: its message id (0 for a text of the caller's own) and the text as a
    // box would have shown it.
    int Id() const { return m_id; }
    QString Text() const { return m_text; }
    // The capture that takes reports now, or nullptr.
    static CReportCapture* Active();

private:
    friend int ShowAndLogErrorAt(int, const QString&, const QString&, int, int);
    void Take(int id, const QString& text);

    CReportCapture* m_outer = nullptr;
    bool m_has = false;
    int m_id = 0;
    QString m_text;
};

// A failure that macros meet only as a neutral result (an empty value, nothing reported):
// while a capture lives it is logged and kept like any report; otherwise nothing happens.
// Returns the id.
int ReportToCapture(int id, const std::source_location& where = std::source_location::current());

void SetErrorTitle(int stringId);
void SetErrorTitleText(const QString& title);
QString ErrorTitle();
// Whether the last shown text carried a help marker ("{{" followed by an "H").
bool ErrorHelpFlag();

// The error log file, in the folder that stands in for the Windows directory.
QString ErrorLogPath();
// The text of one log entry, before it is written.
QString FormatErrorLogEntry(int id, int line, const QString& file, const QString& when, const QString& message);
// " Version 2.01.00.3981  ": the version text of log entries.
QString ErrorLogVersionText();

// The shown part of a message text and its help flag: everything before the first "{{"
// (when the id is not 0); the flag is set when an "H" follows the "{{".
QString SplitMessageMarker(const QString& text, int id, bool* helpFlag);

// Whether the main window is up; set by the main frame. Without it, the plain box is used.
void SetMainWindowVisibleQuery(std::function<bool()> query);
