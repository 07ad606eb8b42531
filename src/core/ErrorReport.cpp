/*
 * Turns message ids and finished texts into log entries and, where allowed, boxes. ReportError and
 * its variants look up the text and pass it through ShowAndLogError to ShowAndLogErrorAt. That
 * logs first, then hands the report to a live capture, drops it under a silenced macro, or shows
 * it and ends the macros. The title, help flag, innermost capture and main window query are shared
 * by the whole process. The caller's source location is passed down at each step, so that the log
 * names the place that reported.
 */
#include "ErrorReport.h"

#include "GeneralUtilities.h"
#include "IniFile.h"
#include "MacroState.h"
#include "MessageFormat.h"
#include "OptionTable.h"
#include "Paths.h"
#include "Prompter.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <climits>
#include <ctime>

namespace {
QString g_title = "Error Message";
CReportCapture* g_capture = nullptr;
bool g_helpFlag = false;
std::function<bool()> g_mainWindowVisible;

QString baseName(const char* file) { return QFileInfo(QString::fromUtf8(file)).fileName(); }

// asctime's 24 characters, always in English.
QString asctimeNow()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t t = std::time(nullptr);
    std::tm tm {};
    localtime_r(&t, &tm);
    // %3d pads the day, so the fifth of a month reads "Sep  5" and the length stays 24.
    return FormatMessageText("%s %s%3d %.2d:%.2d:%.2d %d",
                             {days[tm.tm_wday % 7], months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour,
                              tm.tm_min, tm.tm_sec, 1900 + tm.tm_year});
}

// The message text for an id, or the fixed "could not be loaded" text.
QString messageText(int id, bool* found)
{
    QString text;
    *found = StringTable::Lookup(id, &text);
    // *found tells reportFormatted whether the text is a format that takes its argument; the
    // fallback is already formatted.
    if (!*found)
        text = FormatMessageText("Error Message number %d could not be loaded.  This may indicate that there is "
                                 "insufficient memory for this operation, or that an invalid error code was encountered.",
                                 {id});
    return text;
}
} // namespace

QString ErrorLogPath() { return Paths::LegacyWindowsDir() + "TeskErrors.log"; }

QString ErrorLogVersionText()
{
    int major = 0, minor = 0, third = 0, build = 0;
    GetProgramVersion(&major, &minor, &third, &build);
    return FormatMessageText(" Version %d.%-2.2d.%-2.2d.%-4.4d  ", {major, minor, third, build});
}

QString FormatErrorLogEntry(int id, int line, const QString& file, const QString& when, const QString& message)
{
    QString entry = FormatMessageText("Error %d occurred at line %d of %s at %s. Version: %s Message: %s",
                                      {id, line, file, when, ErrorLogVersionText(), message});
    // An ini entry is one line, so a message with line breaks has to be flattened.
    entry.replace('\n', ' ');
    return entry;
}

void LogErrorAt(int line, const QString& file, const QString& text, int id)
{
    QDir().mkpath(Paths::LegacyWindowsDir());
    CIniFile log(ErrorLogPath());
    CIniDocument doc;
    // A log that is there but cannot be read is left alone rather than replaced by one entry.
    if (!log.LoadForWrite(&doc))
        return;
    int n = doc.GetInt(u"ErrorLog", u"CurrentError", 0);
    // A counter edited to the end of the range starts again.
    if (n == INT_MAX)
        n = 0;
    doc.SetValue("ErrorLog", "CurrentError", QString::number(n + 1));
    // Keeps the last 100 entries: with n = 100, Error101 is written and Error001 removed, leaving
    // 2 to 101.
    if (n >= 100)
        doc.RemoveKey(u"ErrorLog", FormatMessageText("Error%-3.3d", {n - 99}));
    doc.SetValue("ErrorLog", FormatMessageText("Error%-3.3d", {n + 1}),
                 FormatErrorLogEntry(id, line, file, asctimeNow(), ElideMiddle(text, kMaxMessageText)));
    // A log that cannot be written must not stop the report from being shown.
    log.Save(doc);
}

void LogError(const QString& text, int id, const std::source_location& where)
{
    LogErrorAt(int(where.line()), baseName(where.file_name()), text, id);
}

QString SplitMessageMarker(const QString& text, int id, bool* helpFlag)
{
    *helpFlag = false;
    // Texts without an id keep their braces. With an id, "Disk full{{H" is shown as "Disk full"
    // with the flag set; the H may stand anywhere after the braces.
    qsizetype marker = id != 0 ? text.indexOf("{{") : -1;
    if (marker < 0)
        return text;
    *helpFlag = text.mid(marker + 2).contains('H');
    return text.left(marker);
}

// Captures form a stack through m_outer, so they must be destroyed in reverse order of creation,
// as locals are. Otherwise g_capture could be left pointing to a dead one.
CReportCapture::CReportCapture() : m_outer(g_capture) { g_capture = this; }

CReportCapture::~CReportCapture() { g_capture = m_outer; }

CReportCapture* CReportCapture::Active() { return g_capture; }

void CReportCapture::Take(int id, const QString& text)
{
    // Later reports in the same scope reach only the log, so Id and Text describe the first
    // failure.
    if (m_has)
        return;
    m_has = true;
    m_id = id;
    bool help = false;
    m_text = SplitMessageMarker(text, id, &help);
}

int ShowAndLogErrorAt(int line, const QString& file, const QString& fullText, int id, int icon)
{
    const QString text = ElideMiddle(fullText, kMaxMessageText);
    // Logged before any early return, so captured and silenced reports are on file too, with their
    // "{{" marker still in the text.
    LogErrorAt(line, file, text, id);
    // Nobody is there to click a box, and no macro is ended by what it did not do.
    if (g_capture) {
        g_capture->Take(id, text);
        return id;
    }
    // A silenced report returns before EndAllMacros, so the macro goes on.
    if (MacroState::IsMacroRunning() && Opt(IntOpt::MessagesDuringPlayback) == 0)
        return id;
    // g_helpFlag changes only here, so captured and silenced reports leave it as it was.
    const QString shown = SplitMessageMarker(text, id, &g_helpFlag);
    if (g_mainWindowVisible && g_mainWindowVisible())
        Prompter().ErrorDialog(g_title, shown, id, icon, g_helpFlag);
    else
        Prompter().MessageBox(shown, QString(), CPrompter::Buttons::Ok,
                              icon == kIconInformation ? CPrompter::Icon::Information : CPrompter::Icon::Warning, true);
    if (MacroState::IsMacroRunning())
        MacroState::EndAllMacros();
    return id;
}

int ShowAndLogError(const QString& text, int id, int icon, const std::source_location& where)
{
    return ShowAndLogErrorAt(int(where.line()), baseName(where.file_name()), text, id, icon);
}

int ReportError(int id, int icon, const std::source_location& where)
{
    // 0 means no failure, so a caller can pass a result straight through without testing it.
    if (id == 0)
        return 0;
    bool found = false;
    return ShowAndLogError(messageText(id, &found), id, icon, where);
}

int ReportToCapture(int id, const std::source_location& where)
{
    if (id == 0 || !g_capture)
        return id;
    return ReportError(id, kIconExclamation, where);
}

namespace {
// The message text used as a format with one argument (dropped when the text is missing).
int reportFormatted(int id, const FmtArg& arg, int icon, const std::source_location& where)
{
    if (id == 0)
        return 0;
    bool found = false;
    QString text = messageText(id, &found);
    if (found) {
        // Only text arguments are shortened, and before formatting, so that a long path does not
        // crowd out the words around it. Numbers go in as they are.
        const QString* argText = std::get_if<QString>(&arg.value());
        text = FormatMessageText(text, {argText ? FmtArg(ElideMiddle(*argText, kMaxMessageArgument)) : arg});
    }
    return ShowAndLogError(text, id, icon, where);
}
} // namespace

int ReportErrorWithNumber(int id, long long number, int icon, const std::source_location& where)
{
    return reportFormatted(id, number, icon, where);
}

int ReportErrorWithText(int id, const QString& arg, int icon, const std::source_location& where)
{
    return reportFormatted(id, arg, icon, where);
}

void SetErrorTitle(int stringId)
{
    QString title;
    // A missing string does not keep the title set before: the built-in one replaces it.
    if (!StringTable::Lookup(stringId, &title)) {
        Prompter().MessageBox("Internal error or out of memory.  Unable to load default error message title string",
                              QString(), CPrompter::Buttons::Ok, CPrompter::Icon::Warning, true);
        title = "Error Message";
    }
    g_title = title;
}

void SetErrorTitleText(const QString& title) { g_title = title; }
QString ErrorTitle() { return g_title; }
bool ErrorHelpFlag() { return g_helpFlag; }
void SetMainWindowVisibleQuery(std::function<bool()> query) { g_mainWindowVisible = std::move(query); }
