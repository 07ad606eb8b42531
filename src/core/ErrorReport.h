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
