/*
 * Tests how errors are shown to the user and written to the log file. A report takes its text from
 * the string table, strips a trailing marker for display, adds a numbered entry to the log, and
 * then shows the message unless a macro setting or a capture keeps it quiet. The fixture replaces
 * the prompter and adds its own strings. Title, hooks, window query and strings are global state,
 * so what a test changes must be put back.
 */
#include "core/ErrorReport.h"
#include "core/IniFile.h"
#include "core/MacroState.h"
#include "core/MessageFormat.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/StringTable.h"

#include "FakePrompter.h"
#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Numbering continues from the counter stored in the log, so starting without the file
        // makes the first entry of each test Error001.
        QFile::remove(ErrorLogPath());
        OptionTable::DefineOptions();
        // The query reads the member at the time of each report, so a test can hide the main
        // window simply by changing the flag.
        SetMainWindowVisibleQuery([this] { return mainWindowVisible; });
        StringTable::SetForTest(90001, "Plain message.");
        // The part from the braces on is a marker, not text for the user. The H marker sets the
        // help flag, while the T marker is hidden without setting it.
        StringTable::SetForTest(90002, "Number %d here.{{H");
        StringTable::SetForTest(90003, "File %s gone.{{T");
        StringTable::SetForTest(90004, "Two\nlines\r\nhere");
    }
    // Runs even after a failed assertion. The hooks and the query hold references to the test's
    // own variables, which must not be called once the test is over.
    void TearDown() override
    {
        SetMainWindowVisibleQuery({});
        MacroState::SetHooks({});
        StringTable::ResetForTest();
    }
    // Opens the file anew on each call, so checks see what has reached the disk and not an older
    // copy.
    CIniFile log() const { return CIniFile(ErrorLogPath()); }

    bool mainWindowVisible = true;
    FakePrompter prompter;
};

TEST_F(ErrorReportTest, MarkersAreHiddenButLogged)
{
    struct Case { int id; bool number; const char* shown; bool help; const char* logged; };
    const Case cases[] = {
        {90001, false, "Plain message.", false, "Message: Plain message."},
        {90002, true, "Number -45 here.", true, "Message: Number -45 here.{{H"},
        {90003, false, "File /a/b.tif gone.", false, "Message: File /a/b.tif gone.{{T"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Cleared in each round so that exactly one message can be expected, while the log keeps
        // growing and n picks the matching Error001 to Error003.
        prompter.shown.clear();
        int r = c.number ? ReportErrorWithNumber(c.id, -45) : (c.id == 90003 ? ReportErrorWithText(c.id, "/a/b.tif") : ReportError(c.id));
        ++n;
        EXPECT_EQ(r, c.id);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].dialog);
        EXPECT_EQ(prompter.shown[0].text, c.shown);
        EXPECT_EQ(prompter.shown[0].helpFlag, c.help);
        EXPECT_EQ(ErrorHelpFlag(), c.help);
        EXPECT_TRUE(log().GetString(u"ErrorLog", QString::asprintf("Error%03d", n)).endsWith(c.logged));
    }
}

TEST_F(ErrorReportTest, EntryHasTheDocumentedForm)
{
    // The log names the source line of the call, so this line must stay directly above the report.
    const int line = __LINE__ + 1;
    ReportError(90004);
    const QString entry = log().GetString(u"ErrorLog", u"Error001");
    // Each line feed in the text becomes a space while the carriage return stays, so
    // "lines\r\nhere" is logged as "lines\r here". The day may be padded with a blank, hence the
    // space in its first character class.
    const QRegularExpression re(QString("^Error 90004 occurred at line %1 of ErrorReportTest\\.cpp at "
                                        "(Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [ 1-3][0-9] "
                                        "[0-2][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}\\. Version:  Version 2\\.01\\.00\\.3981   "
                                        "Message: Two lines\r here$").arg(line));
    EXPECT_TRUE(re.match(entry).hasMatch()) << entry.toStdString();
    // Fixed arguments make the exact text comparable here, without the changing time of a real
    // report.
    EXPECT_EQ(FormatErrorLogEntry(5, 10, "x.cpp", "Thu Dec 17 12:49:44 2026", "a\nb"),
              "Error 5 occurred at line 10 of x.cpp at Thu Dec 17 12:49:44 2026. Version:  Version 2.01.00.3981   Message: a b");
}

// The log keeps a sliding window of entries while the counter goes on rising.
TEST_F(ErrorReportTest, LogKeepsTheLastHundredEntries)
{
    for (int i = 0; i < 101; ++i)
        LogError("entry", 90001);
    CIniFile l = log();
    // The 101st entry pushes out Error001. The counter stays at 101 because it is the number of
    // the latest entry, not of those kept.
    EXPECT_EQ(l.GetInt(u"ErrorLog", u"CurrentError", 0), 101);
    EXPECT_FALSE(l.HasKey(u"ErrorLog", u"Error001"));
    EXPECT_TRUE(l.HasKey(u"ErrorLog", u"Error002"));
    EXPECT_TRUE(l.HasKey(u"ErrorLog", u"Error101"));
    EXPECT_EQ(l.Keys(u"ErrorLog").size(), 101); // the counter and 100 entries

    // The key grows past three digits.
    CIniFile w(ErrorLogPath());
    // Setting the counter by hand reaches the four-digit key without writing hundreds of entries.
    w.WriteInt("ErrorLog", "CurrentError", 999);
    LogError("entry", 90001);
    EXPECT_TRUE(log().HasKey(u"ErrorLog", u"Error1000"));
    EXPECT_FALSE(log().HasKey(u"ErrorLog", u"Error900"));

    // A counter edited to the end of the range starts again instead of overflowing.
    w.WriteString("ErrorLog", "CurrentError", "99999999999");
    LogError("entry", 90001);
    EXPECT_EQ(log().GetInt(u"ErrorLog", u"CurrentError", 0), 1);
    EXPECT_TRUE(log().HasKey(u"ErrorLog", u"Error001"));
    w.WriteString("ErrorLog", "CurrentError", "-99999999999");
    LogError("entry", 90001);
    // The value is read as the lowest int and then raised by one, so the negative end needs no
    // restart.
    EXPECT_EQ(log().GetInt(u"ErrorLog", u"CurrentError", 0), INT_MIN + 1);
}

TEST_F(ErrorReportTest, MacroRunRules)
{
    bool running = true;
    int halted = 0;
    // The first hook says whether a macro is running, and the fourth counts requests to halt it.
    MacroState::SetHooks({[&] { return running; }, {}, {}, [&] { ++halted; }});

    // With messages off during playback, the report is logged but neither shown nor allowed to
    // stop the macro. With the option on, it is shown and the macro is halted.
    Opt(IntOpt::MessagesDuringPlayback) = 0;
    ReportError(90001);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(halted, 0);
    EXPECT_EQ(log().GetInt(u"ErrorLog", u"CurrentError", 0), 1);

    Opt(IntOpt::MessagesDuringPlayback) = 1;
    ReportError(90001);
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(halted, 1);
}

TEST_F(ErrorReportTest, HiddenMainWindowUsesThePlainBoxAndMissingTextsAreNamed)
{
    mainWindowVisible = false;
    // The id has no text in the table, so the message names the number instead, and the caller
    // still gets the id back. With the main window hidden, it must use a plain box without a
    // parent.
    EXPECT_EQ(ReportErrorWithText(90077, "ignored"), 90077);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_FALSE(prompter.shown[0].dialog);
    EXPECT_TRUE(prompter.shown[0].parentless);
    EXPECT_EQ(prompter.shown[0].text,
              "Error Message number 90077 could not be loaded.  This may indicate that there is insufficient memory "
              "for this operation, or that an invalid error code was encountered.");
    // Id 0 means no error: it is returned as it is, and the count of messages does not move.
    EXPECT_EQ(ReportError(0), 0);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(ErrorReportTest, TitleFromTheTableOrTheFallback)
{
    SetErrorTitle(57344);
    EXPECT_EQ(ErrorTitle(), "Velmora Pro");
    ReportError(90001);
    EXPECT_EQ(prompter.shown.back().caption, "Velmora Pro");
    // This id has no string, so the title falls back to a built-in one and the failure is itself
    // reported.
    SetErrorTitle(90099);
    EXPECT_EQ(ErrorTitle(), "Error Message");
    EXPECT_EQ(prompter.shown.back().text,
              "Internal error or out of memory.  Unable to load default error message title string");
    // The title is shared by all tests and TearDown does not restore it, so it is set back here.
    SetErrorTitle(57344);
}

TEST_F(ErrorReportTest, ALogThatCannotGrowStaysWholeAndTheReportIsStillShown)
{
    // Twenty entries are far below the hundred that are kept, so a further one can only make the
    // file longer.
    for (int i = 0; i < 20; ++i)
        ReportError(90001);
    const QByteArray before = testsupport::FileBytes(ErrorLogPath());
    ASSERT_FALSE(before.isEmpty());
    prompter.shown.clear();
    {
        // Ten more bytes are too few for another entry, so the write has to fail. The block keeps
        // the limit in force for that one report only.
        testsupport::FileSizeLimit limit(before.size() + 10);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        EXPECT_EQ(ReportError(90001), 90001);
    }
    EXPECT_EQ(prompter.shown.size(), 1u);
    // Byte equality shows that a failed write neither cuts the old log short nor leaves half an
    // entry. The counter must stay at 20 as well.
    EXPECT_EQ(testsupport::FileBytes(ErrorLogPath()), before);
    EXPECT_EQ(log().GetInt(u"ErrorLog", u"CurrentError", 0), 20);
}

// A path of a million characters is shown and logged with its middle left out.
TEST_F(ErrorReportTest, LongTextsAreShortenedInTheMessageAndTheLog)
{
    const QString path = "/start/" + QString(1000000, 'x') + "/end.tif";
    EXPECT_EQ(ReportErrorWithText(90003, path), 90003);
    ASSERT_EQ(prompter.shown.size(), 1u);
    const QString shown = prompter.shown[0].text;
    EXPECT_LE(shown.size(), kMaxMessageText);
    // Both ends of the path have to survive along with the words around it, since the folder and
    // the file name are what identify it.
    EXPECT_TRUE(shown.startsWith("File /start/xxx"));
    EXPECT_TRUE(shown.contains("xxx/end.tif gone."));
    // The bound is loose because the entry adds its own wording, but it rules out a log holding
    // the full million characters.
    EXPECT_LT(QFileInfo(ErrorLogPath()).size(), 4 * kMaxMessageText);
    // Texts made by the callers themselves, and questions, are bounded as well.
    prompter.shown.clear();
    ShowAndLogError("Own " + path, 0);
    Prompter().MessageBox("Ask " + path, path, CPrompter::Buttons::YesNo, CPrompter::Icon::Question, false);
    ASSERT_EQ(prompter.shown.size(), 2u);
    for (const auto& s : prompter.shown) {
        EXPECT_LE(s.text.size(), kMaxMessageText);
        EXPECT_TRUE(s.text.endsWith("/end.tif"));
    }
    EXPECT_LE(prompter.shown[1].caption.size(), kMaxMessageArgument);
    EXPECT_LT(QFileInfo(ErrorLogPath()).size(), 8 * kMaxMessageText);
}

// A capture takes over reports while it exists. They are still logged, but nothing is shown and
// the running macro is not ended, even with messages during playback switched on.
TEST_F(ErrorReportTest, UnderACaptureReportsAreLoggedAndKeptButNeverShown)
{
    int ended = 0;
    MacroState::Hooks hooks;
    hooks.isRunning = [] { return true; };
    hooks.endAll = [&ended] { ++ended; };
    MacroState::SetHooks(hooks);
    Opt(IntOpt::MessagesDuringPlayback) = 1;
    {
        // Captures nest: the newest one is active, and when it goes out of scope the outer one
        // takes over again.
        CReportCapture outer;
        EXPECT_EQ(CReportCapture::Active(), &outer);
        EXPECT_EQ(ReportErrorWithNumber(90002, 7), 90002);
        {
            CReportCapture inner;
            // The report goes to the inner capture only, so the outer one still holds 90002 with
            // "Number 7 here." at the end.
            EXPECT_EQ(ReportToCapture(90001), 90001);
            EXPECT_EQ(inner.Id(), 90001);
            EXPECT_EQ(inner.Text(), "Plain message.");
        }
        EXPECT_EQ(ReportErrorWithText(90003, "/x"), 90003);
        // The first report stands, without its marker.
        EXPECT_TRUE(outer.HasReport());
        EXPECT_EQ(outer.Id(), 90002);
        EXPECT_EQ(outer.Text(), "Number 7 here.");
    }
    EXPECT_EQ(CReportCapture::Active(), nullptr);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(ended, 0);
    // All three reports are in the log, including the one made through ReportToCapture, which is
    // checked as the second entry.
    EXPECT_EQ(log().GetInt(u"ErrorLog", u"CurrentError", 0), 3);
    EXPECT_TRUE(log().GetString(u"ErrorLog", u"Error002").startsWith("Error 90001 occurred"));

    // Without a capture a quiet failure is nothing at all, and reports show again.
    EXPECT_EQ(ReportToCapture(90001), 90001);
    // The count is still 3, so with no capture active this call returned the id without logging
    // anything.
    EXPECT_EQ(log().GetInt(u"ErrorLog", u"CurrentError", 0), 3);
    ReportError(90001);
    EXPECT_EQ(prompter.shown.size(), 1u);
    // The ordinary report is shown and ends the macro again, which proves that the captures left
    // no lasting effect.
    EXPECT_EQ(ended, 1);
}
