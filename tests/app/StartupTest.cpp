/*
 * Checks how the program reads its command line, starts, and shuts down. The parser is tested
 * alone first; the rest mostly run a whole app from InitInstance to ExitInstance and look at the
 * settings, the option table and the messages caught by the fake prompter. Callbacks for macros,
 * mouse modes and help are set on the app or globally, so a test sees what would be run without
 * running it. Settings outlive an app, which the two-run test uses and the fixture clears around
 * every test.
 */
#include "app/TeskApp.h"
#include "app/TeskCommandLineInfo.h"
#include "core/GeneralUtilities.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "core/Settings.h"
#include "framework/MainFrame.h"
#include "kit/KitDlg.h"

#include "FakePrompter.h"
#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

TEST(CommandLine, SwitchesAndFiles)
{
    struct Case {
        QStringList args;
        const char* run;
        const char* load;
        int missing;
        bool automation;
    };
    // A macro switch takes the next argument as its file. Switches begin with a slash or dashes
    // and ignore case. One that ends the line without a file counts as missing, but one cut short
    // by another switch does not. While a file is awaited, /home/u/m.bas is taken as a path
    // although it begins with a slash.
    const Case cases[] = {
        {{"/RunMacro", "a.bas", "/LoadMacro", "b.bas"}, "a.bas", "b.bas", 0, false},
        {{"-loadmacro", "b.bas", "-RUNMACRO", "a.bas"}, "a.bas", "b.bas", 0, false},
        {{"/LoadMacro"}, "", "", 1, false},
        {{"x.bas", "--RunMacro"}, "", "", 1, false},
        {{"/RunMacro", "/home/u/m.bas"}, "/home/u/m.bas", "", 0, false},
        {{"/Automation", "/RunMacro", "m.bas"}, "m.bas", "", 0, true},
        {{"/RunMacro", "/Automation", "m.bas"}, "", "", 0, true}, // another switch cancels the pending one
    };
    for (const Case& c : cases) {
        TeskCommandLineInfo info;
        info.Parse(c.args, false);
        EXPECT_EQ(info.runMacroFile, c.run) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.loadMacroFile, c.load) << c.args.join(' ').toStdString();
        EXPECT_EQ(info.missingFileSwitches, c.missing);
        EXPECT_EQ(info.automation, c.automation);
        EXPECT_EQ(info.showSplash, !c.automation);
    }
    TeskCommandLineInfo plain;
    // A bare path is only recorded as the file name; no shell action is chosen for it.
    plain.Parse({"/home/u/cells.tif"}, false);
    EXPECT_EQ(plain.fileName, "/home/u/cells.tif");
    EXPECT_EQ(plain.shell, TeskCommandLineInfo::Shell::Nothing);
    TeskCommandLineInfo embed;
    // Embedding sets its own flag but, like /Automation, suppresses the splash.
    embed.Parse({"-Embedding"}, false);
    EXPECT_TRUE(embed.embedding);
    EXPECT_FALSE(embed.showSplash);
}

TEST(CommandLine, MissingFileIsReported)
{
    FakePrompter prompter;
    TeskCommandLineInfo info;
    info.Parse({"/LoadMacro"});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("You specified a flag on the command line (for example, /LoadMacro)"));
    // Double braces left in the text would be a placeholder that was not filled in.
    EXPECT_FALSE(prompter.shown[0].text.contains("{{"));
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }
    void TearDown() override
    {
        // ExitAndCloseRules installs hooks that refer to its local variables, so they must not
        // outlive the test.
        MacroState::SetHooks({});
        testsupport::clearSettings();
    }
    FakePrompter prompter;
};

TEST_F(StartupTest, FirstRunThenSecondRun)
{
    {
        CTeskApp app;
        ASSERT_TRUE(app.InitInstance({"tesk"}));
        EXPECT_TRUE(app.IsFirstRun());
        EXPECT_TRUE(app.MainFrame()->isVisible());
        EXPECT_EQ(CSettings::GetString("Settings", "HasExecuted", ""), "Yes");
        EXPECT_TRUE(Opt(StrOpt::ImageDirectory).endsWith("/images/"));
        EXPECT_TRUE(Opt(StrOpt::MacroDirectory).endsWith("/macros/"));
        EXPECT_TRUE(Opt(StrOpt::WorksheetDirectory).endsWith("/worksheets/"));
        // Changed only in the option table. ExitInstance writes it out, and the second app must
        // read 640 back.
        Opt(IntOpt::DefaultWidth) = 640;
        app.MainFrame()->close();
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    {
        // The block above has destroyed the first app, so the two never exist together.
        CTeskApp app;
        ASSERT_TRUE(app.InitInstance({"tesk"}));
        EXPECT_FALSE(app.IsFirstRun());
        EXPECT_EQ(Opt(IntOpt::DefaultWidth), 640);
        app.ExitInstance();
    }
    // A normal run says nothing. Each unexpected message is reported with its text, which tells
    // more than a count would.
    for (const auto& s : prompter.shown)
        ADD_FAILURE() << s.text.toStdString();
}

// Exit writes every option back; a disk that takes no more leaves the settings file of the
// last run whole, and the user is told.
TEST_F(StartupTest, AnExitThatCannotWriteTheSettingsSaysSoAndKeepsTheFile)
{
    CTeskApp app;
    ASSERT_TRUE(app.InitInstance({"tesk"}));
    // Closing stores the window's position, so it comes before the file is read; otherwise the
    // bytes kept for comparison would already be out of date.
    app.MainFrame()->close();
    ASSERT_TRUE(CSettings::Sync());
    const QByteArray before = testsupport::FileBytes(CSettings::FilePath());
    ASSERT_FALSE(before.isEmpty());
    prompter.shown.clear();
    // 8000 characters cannot fit in the 64 bytes that the limit below leaves above the present
    // file size, so the write must fail.
    Opt(StrOpt::XAxisLabel) = QString(8000, 'x');
    {
        // The block confines the limit to the exit itself, so that reading the file and reporting
        // results run without it.
        testsupport::FileSizeLimit limit(before.size() + 64);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        app.ExitInstance();
    }
    EXPECT_EQ(testsupport::FileBytes(CSettings::FilePath()), before);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("A program option or setting could not be saved."));
}

TEST_F(StartupTest, ModeRestore)
{
    // Indexed by the stored mode. Only 2, 3, 7, 10 and 11 are taken up again; the others start as
    // 0, as do -1 and 12 from just outside the table.
    const int expected[] = {0, 0, 2, 3, 0, 0, 0, 7, 0, 0, 10, 11};
    for (int stored = -1; stored <= 12; ++stored) {
        int want = (stored >= 0 && stored <= 11) ? expected[stored] : 0;
        EXPECT_EQ(CTeskApp::RestorableMode(stored), want) << stored;
    }
    CSettings::WriteInt("Settings", "Mode", 5);
    CTeskApp app;
    // -1 tells a callback that never came from one that reported mode 0. It is set before
    // InitInstance because the mode is restored there.
    int told = -1;
    app.mouseModeChanged = [&](int m) { told = m; };
    ASSERT_TRUE(app.InitInstance({"tesk"}));
    EXPECT_EQ(app.GetMouseMode(), 0);
    EXPECT_EQ(told, 0);
    app.ExitInstance();
}

TEST_F(StartupTest, AutomationStartStaysHiddenButRunsTheSession)
{
    // The file has to exist, since a missing one is reported and not run. It is closed before the
    // start so that its contents are on disk.
    const QString macro = testsupport::freshDir("m") + "/run.bas";
    QFile f(macro);
    f.open(QIODevice::WriteOnly);
    f.write("Sub Main\r\nEnd Sub\r\n");
    f.close();
    CTeskApp app;
    QString ran;
    // Both switches are given, /LoadMacro first, yet only the run callback may be called: running
    // takes precedence whatever the order.
    app.runMacroFile = [&](const QString& p) { ran = p; return 0; };
    app.loadMacroFile = [&](const QString&) { ADD_FAILURE() << "load must not run when a run file is given"; return 0; };
    ASSERT_TRUE(app.InitInstance({"tesk", "/LoadMacro", macro, "/Automation", "/RunMacro", macro}));
    EXPECT_TRUE(app.IsStartedForOle());
    EXPECT_FALSE(app.MainFrame()->isVisible());
    EXPECT_EQ(ran, macro);
    EXPECT_TRUE(Opt(StrOpt::ImageDirectory).endsWith("/images/")); // first-run defaults still apply
    app.ExitInstance();
}

TEST_F(StartupTest, MissingMacroFileIsReportedAndStartGoesOn)
{
    CTeskApp app;
    // A missing macro file costs only a message; InitInstance still answers true.
    ASSERT_TRUE(app.InitInstance({"tesk", "-RunMacro", "/no/such/file.bas"}));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "A file that you specified on the command line, '/no/such/file.bas' does not exist.  Please revise the "
              "command line before running the application again.");
    app.ExitInstance();
}

TEST_F(StartupTest, ExitAndCloseRules)
{
    CTeskApp app;
    ASSERT_TRUE(app.InitInstance({"tesk"}));
    bool recording = true, running = false;
    // The hooks read the two locals by reference, so changing a flag below changes at once what
    // the program believes about its macros.
    MacroState::SetHooks({[&] { return running; }, {}, [&] { return recording; }, {}});

    // Recording refuses the exit outright, and so does a running macro at the next close. Neither
    // asks a question.
    app.OnAppExit();
    EXPECT_TRUE(app.MainFrame()->isVisible());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("You may not exit the application while recording a macro."));

    recording = false;
    running = true;
    EXPECT_FALSE(app.MainFrame()->close());
    EXPECT_TRUE(prompter.shown.back().text.startsWith("The macro is still running."));

    running = false;
    // Disabled menus count as a macro in progress even though the hooks say otherwise. Here the
    // user is asked: No keeps the window open, Yes lets it close.
    app.MainFrame()->SetMenusEnabled(false);
    prompter.answers.push_back(CPrompter::No);
    EXPECT_FALSE(app.MainFrame()->close());
    EXPECT_TRUE(prompter.shown.back().text.startsWith("The application is currently running a macro"));
    prompter.answers.push_back(CPrompter::Yes);
    // A known size just before the exit, to be found again in the saved corners.
    app.MainFrame()->resize(800, 600);
    app.MainFrame()->move(40, 50);
    app.OnAppExit();
    EXPECT_FALSE(app.MainFrame()->isVisible());
    const QStringList pos = CSettings::GetString("Settings", "WindowPos", "").split(',');
    ASSERT_EQ(pos.size(), 10);
    EXPECT_EQ(pos[1], "1");
    // Numbers 6 to 9 are left, top, right and bottom, so the width is number 8 less number 6 and
    // the height number 9 less number 7.
    EXPECT_EQ(pos[8].toInt() - pos[6].toInt(), 800);
    EXPECT_EQ(pos[9].toInt() - pos[7].toInt(), 600);
    app.ExitInstance();
}

TEST_F(StartupTest, PlacementTextMustHaveTenNumbers)
{
    CMainFrame frame(nullptr);
    frame.resize(500, 400);
    EXPECT_FALSE(frame.ApplyPlacementText(""));
    // Nine numbers are one too few, and in the next line the tenth is not a number.
    EXPECT_FALSE(frame.ApplyPlacementText("0,1,-1,-1,-1,-1,10,10,610"));
    EXPECT_FALSE(frame.ApplyPlacementText("0,1,-1,-1,-1,-1,10,10,610,x"));
    // Corners at the ends of the integer range, as a hand-edited file may hold them.
    EXPECT_FALSE(frame.ApplyPlacementText("0,1,-1,-1,-1,-1,0,0,-2147483648,-2147483648"));
    // The width here would be 4294967295, more than an int holds, so a plain subtraction of the
    // corners would overflow.
    EXPECT_FALSE(frame.ApplyPlacementText("0,1,-1,-1,-1,-1,-2147483648,-2147483648,2147483647,2147483647"));
    // None of the refused texts may have changed the frame, not even in part.
    EXPECT_EQ(frame.size(), QSize(500, 400));
    // Right less left is 610 - 10 = 600, and bottom less top 520 - 20 = 500.
    EXPECT_TRUE(frame.ApplyPlacementText("0,1,-1,-1,-1,-1,10,20,610,520"));
    EXPECT_EQ(frame.geometry().size(), QSize(600, 500));
}

TEST_F(StartupTest, KitDialogHelpReachesTheProgramsHelp)
{
    CTeskApp app;
    ASSERT_TRUE(app.InitInstance({"tesk"}));
    // Help from a kit dialog reaches the program's help with the kit's context offset.
    int context = 0;
    SetHelpHandler([&](int c) { context = c; });
    // Setting a new callback answers the previous one. This is how the test gets hold of what the
    // app installed; it is put back before the exit.
    KitHelpCallback help = KitSetHelpCallback(nullptr);
    ASSERT_TRUE(bool(help));
    help(5);
    // The 5 arrives with the offset 0x21000 added.
    EXPECT_EQ(context, 0x21005);
    KitSetHelpCallback(help);
    // The handler refers to the local `context`, so it is removed before that goes out of scope.
    SetHelpHandler({});
    app.ExitInstance();
}
