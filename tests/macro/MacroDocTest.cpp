/*
 * Exercises macro documents from opening and editing to running, pausing, saving and closing,
 * against a program whose prompts are answered and logged by a fake prompter. A run is only
 * scheduled when it is started, so the tests start it, let WaitIdle carry it through and then look
 * at the logged messages. Actions in the middle of a run hang on the prompter's message hook or
 * the runner's signals, and are mostly put off with a zero timer so that they happen after the
 * handler has returned. Window closing is likewise followed by Flush before the document list is
 * checked.
 */
#include "MacroFixture.h"

#include "FileLimits.h"

#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/DocTemplate.h"
#include "macro/MacroChildFrame.h"
#include "macro/MacroList.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

// Covers the whole way from a file to a message: the load, the scheduled start, the calculation 6
// * 7 and the prompter. The run must leave the document unmodified.
TEST_F(MacroTest, MacroFileRunsEndToEndThroughTheProgramsPrompter)
{
    const QString path = WriteMacro("hello.bas", "Sub Main\r\n x = 6 * 7\r\n MsgBox \"answer \" & x\r\nEnd Sub\r\n");
    ASSERT_EQ(app->runMacroFile(path), 0);
    auto* doc = qobject_cast<CMacroDoc*>(app->FindOpenDocument(path));
    ASSERT_TRUE(doc);
    EXPECT_TRUE(MacroState::IsMacroRunning()); // scheduled, not yet under way
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts(), QStringList{"answer 42"});
    EXPECT_FALSE(MacroState::IsMacroRunning());
    EXPECT_EQ(doc->GetTitle(), "hello.bas");
    EXPECT_FALSE(doc->IsModified());
    // Macro files stay out of the recent-file list.
    EXPECT_EQ(app->RecentFiles().Size(), 0);
}

TEST_F(MacroTest, AMacroWindowOpensAtTwoThirdsOfTheRoom)
{
    frame->show();
    Flush();
    // Measured before the macro window exists, because the expected size is two thirds of this
    // room. A room of 900 by 600 would give a window of 600 by 400.
    const QSize room = CDocTemplate::FreeRoom(frame->MdiArea());
    ASSERT_GT(room.width(), 600);
    router->Execute(kCmdFileNewMacro);
    Flush();
    QMdiSubWindow* w = frame->MdiArea()->activeSubWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(room.width() * 2 / 3, room.height() * 2 / 3));
}

// A missing file and a binary one give the same error code and leave no document behind. A text
// file opens whatever its extension is, and is not started by being loaded.
TEST_F(MacroTest, OpeningFilesAndWhatIsNoText)
{
    EXPECT_EQ(app->loadMacroFile(dir + "/missing.bas"), 15010);
    QFile bin(dir + "/module.obm");
    bin.open(QIODevice::WriteOnly);
    // The length is given because the data contains a zero byte. Without it the array would end
    // after the first three characters.
    bin.write(QByteArray("VBA\0\x01\x02", 6));
    bin.close();
    EXPECT_EQ(app->loadMacroFile(dir + "/module.obm"), 15010);
    EXPECT_TRUE(app->MacroDocuments().isEmpty());

    const QString cls = WriteMacro("thing.cls", "Sub Main\nEnd Sub\n");
    // Automation passes Windows separators.
    QString windowsPath = cls;
    // The document opened through the backslash path must be found under the original one, so both
    // spellings have to lead to the same file.
    windowsPath.replace('/', '\\');
    EXPECT_EQ(app->loadMacroFile(windowsPath), 0);
    auto* doc = qobject_cast<CMacroDoc*>(app->FindOpenDocument(cls));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Editor()->toPlainText(), "Sub Main\nEnd Sub\n");
    EXPECT_EQ(doc->GetPathName(), QFileInfo(cls).absoluteFilePath());
    EXPECT_FALSE(doc->IsRunning());
    EXPECT_EQ(MacroLibrary::Instance().IsSearched(), false);
}

// One chain of events drives the test: the first message triggers the pause, the pause signal
// triggers the resume, and the resume signal triggers the end. Each link is checked by the enabled
// state of the commands and by the order in seen.
TEST_F(MacroTest, PauseResumeAndEndFromTheMenuDuringALongMacro)
{
    CMacroDoc* doc = NewMacro(kLoop);
    ASSERT_TRUE(doc);
    std::vector<std::string> seen;
    basic::MacroRunner& runner = MacroSupport::Runner();
    // Serves as the context of both connections. The runner outlives this test and the lambdas
    // capture its locals, so the connections must end when this object goes out of scope.
    QObject ctx;
    QObject::connect(&runner, &basic::MacroRunner::runPaused, &ctx, [&] {
        seen.push_back("paused");
        EXPECT_TRUE(MacroState::IsMacroPaused());
        EXPECT_FALSE(Enabled(32857));
        EXPECT_TRUE(Enabled(32858));
        // Start/Resume on the macro window resumes.
        QTimer::singleShot(0, [&] { EXPECT_TRUE(router->Execute(32854)); });
    });
    QObject::connect(&runner, &basic::MacroRunner::runResumed, &ctx, [&] {
        seen.push_back("resumed");
        EXPECT_FALSE(MacroState::IsMacroPaused());
        QTimer::singleShot(0, [&] { EXPECT_TRUE(router->Execute(32858)); });
    });
    // The hook runs for every message, including the one about the halt, so it acts only on the
    // first step. Otherwise it would pause again.
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        EXPECT_TRUE(MacroState::IsMacroRunning());
        EXPECT_TRUE(Enabled(32857));
        QTimer::singleShot(0, [&] { EXPECT_TRUE(router->Execute(32857)); });
    };
    EXPECT_TRUE(router->Execute(32854)); // F8 in the active macro window
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(seen, (std::vector<std::string>{"paused", "resumed"}));
    // The run ends before a second step is shown, so the log holds just the first message and the
    // notice of the halt.
    EXPECT_EQ(prompter.Texts(), (QStringList{"step 1", kHalted}));
    EXPECT_FALSE(doc->IsRunning());
    // The editor must be open for typing again once the run is over.
    EXPECT_FALSE(doc->Editor()->isReadOnly());
}

// Here the pause is requested directly from within the message, and the end comes only once the
// runner has reported that it is paused. The halt must work without a resume first and must be
// announced once.
TEST_F(MacroTest, HaltWhilePausedEndsTheRun)
{
    CMacroDoc* doc = NewMacro(kLoop);
    QObject ctx;
    QObject::connect(&MacroSupport::Runner(), &basic::MacroRunner::runPaused, &ctx,
                     [&] { QTimer::singleShot(0, [&] { app->OnMacroEnd(); }); });
    prompter.onMessage = [&](const QString& text) {
        if (text == "step 1")
            doc->Pause();
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(MacroState::IsMacroRunning());
    EXPECT_FALSE(MacroState::IsMacroPaused());
    EXPECT_EQ(prompter.Texts().count(kHalted), 1);
}

// The halt notice appears twice although only one macro was running, because the idle document is
// told as well.
TEST_F(MacroTest, EndHaltsEveryMacroDocumentAndTellsEachOnce)
{
    CMacroDoc* idle = NewMacro("Sub Main\nEnd Sub\n");
    CMacroDoc* busy = NewMacro(kLoop);
    ASSERT_TRUE(idle && busy);
    prompter.onMessage = [&](const QString& text) {
        if (text == "step 1")
            QTimer::singleShot(0, [&] { router->Execute(32858); });
    };
    busy->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts(), (QStringList{"step 1", kHalted, kHalted}));
}

// Starting another macro during a run gives one beep and changes nothing. Starting the running one
// again is ignored without a beep, so the count stays at 1. The disabled window shows that a
// refused start does not enable windows that belong to the running macro.
TEST_F(MacroTest, ASecondRunWhileOneRunsIsRefused)
{
    CMacroDoc* first = NewMacro(kLoop);
    CMacroDoc* second = NewMacro("Sub Main\n MsgBox \"second ran\"\nEnd Sub\n");
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        QTimer::singleShot(0, [&] {
            // An image the running macro opened stays disabled through the refused start.
            QMdiSubWindow* image = frame->MdiArea()->addSubWindow(new QWidget);
            image->setEnabled(false);
            second->OnMacroStart();
            EXPECT_FALSE(second->IsRunning());
            EXPECT_TRUE(first->IsRunning());
            EXPECT_EQ(prompter.beeps, 1);
            EXPECT_FALSE(image->isEnabled());
            first->OnMacroStart(); // F8 again in the running macro's own window
            EXPECT_EQ(prompter.beeps, 1);
            EXPECT_FALSE(image->isEnabled());
            image->close();
            // Ends the first macro, so that WaitIdle below can see the program come to rest.
            app->HaltMacro();
        });
    };
    first->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(prompter.Texts().contains("second ran"));
}

// Closing the window, saving the document and asking all documents are each refused, and each
// refusal shows its own message, hence the three. Once the run is over the same window closes
// normally.
TEST_F(MacroTest, ARunningMacroKeepsItsWindowOpen)
{
    CMacroDoc* doc = NewMacro(kLoop);
    // This pointer becomes null when the window is deleted, so the later check really proves that
    // the window survived.
    QPointer<QWidget> frameWnd = CMacroDoc::GetFrame(doc);
    ASSERT_TRUE(frameWnd);
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        QTimer::singleShot(0, [&] {
            EXPECT_FALSE(frameWnd->close());
            EXPECT_FALSE(doc->SaveModified());
            // Close All asks every document too.
            EXPECT_FALSE(app->DocManager().SaveAllModified());
            app->HaltMacro();
        });
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(frameWnd);
    EXPECT_EQ(app->MacroDocuments().size(), 1);
    EXPECT_EQ(prompter.Texts().filter(kStillRunning).size(), 3);
    EXPECT_TRUE(frameWnd->close());
    Flush();
    EXPECT_TRUE(app->MacroDocuments().isEmpty());
}

// The prompts are not cleared between the two attempts: the cancelled close accounts for the first
// and the close answered with No for the second.
TEST_F(MacroTest, ClosingAskedByTheEditor)
{
    CMacroDoc* doc = NewMacro("Sub Main\nEnd Sub\n");
    doc->Editor()->insertPlainText("' more\n");
    ASSERT_TRUE(doc->IsModified());
    QPointer<QWidget> frameWnd = CMacroDoc::GetFrame(doc);
    // Cancel keeps the window without a word of its own.
    prompter.answers = {CPrompter::Cancel};
    EXPECT_FALSE(frameWnd->close());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("Save changes to Macro"));
    // No closes without saving, and asks only once.
    prompter.answers = {CPrompter::No};
    EXPECT_TRUE(frameWnd->close());
    Flush();
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(app->MacroDocuments().isEmpty());
}

// An unchanged macro agrees to the end of the session without a question. A changed one depends on
// the answer, and No agrees without closing the window, so the same document can go on to be run.
// While it runs the request is refused.
TEST_F(MacroTest, SessionEndAsksTheEditor)
{
    CMacroDoc* doc = NewMacro(kLoop);
    auto* child = qobject_cast<CMacroMDIChild*>(CMacroDoc::GetFrame(doc));
    ASSERT_TRUE(child);
    EXPECT_TRUE(child->QueryEndSession());
    doc->Editor()->insertPlainText("' changed\n");
    prompter.answers = {CPrompter::Cancel};
    EXPECT_FALSE(child->QueryEndSession());
    prompter.answers = {CPrompter::No};
    EXPECT_TRUE(child->QueryEndSession());
    // Clears the log of save questions before the running case is tried.
    prompter.shown.clear();
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        QTimer::singleShot(0, [&] {
            EXPECT_FALSE(child->QueryEndSession());
            app->HaltMacro();
        });
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts().filter(kStillRunning).size(), 1);
}

// The macro folder is set to a place other than the file's own, so that a cancelled save which
// wrongly moved it would show.
TEST_F(MacroTest, SaveAsCancelledKeepsPathAndFolder)
{
    const QString path = WriteMacro("keep.bas", "Sub Main\nEnd Sub\n");
    ASSERT_EQ(app->loadMacroFile(path), 0);
    auto* doc = qobject_cast<CMacroDoc*>(app->FindOpenDocument(path));
    NoDialogs(doc);
    Opt(StrOpt::MacroDirectory) = dir + "/elsewhere/";
    // Asking for the count makes the library search its folder. Without this the last check would
    // pass even if the cancelled save had done nothing.
    MacroLibrary::Instance().GetMacroCount();
    router->Execute(57604);
    EXPECT_EQ(doc->GetPathName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(Opt(StrOpt::MacroDirectory), dir + "/elsewhere/");
    // Even a cancelled save marks the list for a new search.
    EXPECT_FALSE(MacroLibrary::Instance().IsSearched());
}

// Saving an untitled macro asks for a name, starting in the current macro folder, and then makes
// the folder of the chosen file the new one.
TEST_F(MacroTest, SaveAsWritesTheFileAndMovesTheMacroFolder)
{
    QDir().mkpath(dir + "/lib");
    Opt(StrOpt::MacroDirectory) = dir + "/start/";
    CMacroDoc* doc = NewMacro("Sub Main\nEnd Sub\n");
    QString startDir;
    // Stands in for the file dialog. It notes the folder it was offered and returns the chosen
    // path.
    doc->Editor()->setSaveFileChooser([&](const QString& from) {
        startDir = from;
        return dir + "/lib/saved.bas";
    });
    // This first search finds nothing in the start folder. The count of 1 at the end therefore
    // shows that the save led to a new search in the new folder.
    ASSERT_EQ(MacroLibrary::Instance().GetMacroCount(), 0);
    doc->Editor()->insertPlainText("' note\n");
    router->Execute(57603); // an untitled macro asks for a name
    EXPECT_EQ(startDir, dir + "/start/");
    EXPECT_EQ(doc->GetPathName(), dir + "/lib/saved.bas");
    EXPECT_EQ(doc->GetTitle(), "saved.bas");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Opt(StrOpt::MacroDirectory), dir + "/lib/");
    QFile f(dir + "/lib/saved.bas");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The note was inserted at the start of the text, so it comes first. The editor's plain line
    // feeds are written as carriage return and line feed.
    EXPECT_EQ(f.readAll(), "' note\r\nSub Main\r\nEnd Sub\r\n");
    // The next Macro menu lists it.
    EXPECT_EQ(MacroLibrary::Instance().GetMacroCount(), 1);
    EXPECT_EQ(app->RecentFiles().Size(), 0);
}

// The editor's save goes by the program's safe road: a macro that does not fit on the disk
// (here under a file-size limit) keeps its old file, says so, and its window asks again.
TEST_F(MacroTest, ASaveThatDoesNotFitKeepsTheOldMacroAndSaysSo)
{
    const QByteArray old = "Sub Main\r\nEnd Sub\r\n";
    const QString path = WriteMacro("keep.bas", old);
    ASSERT_EQ(app->loadMacroFile(path), 0);
    auto* doc = qobject_cast<CMacroDoc*>(app->FindOpenDocument(path));
    ASSERT_TRUE(doc);
    // Adds 10001 characters, well over the limit of 4096 bytes set below.
    doc->Editor()->insertPlainText(QString(10000, '\'') + "\n");
    QPointer<QWidget> frameWnd = CMacroDoc::GetFrame(doc);
    const QString failed = "An error was encountered while writing to the file '" + path + "'.";
    // Starts as true, so the check after the block passes only if the close was really refused.
    bool closed = true;
    {
        // The limit holds only within this block, so the checks after it run without it.
        testsupport::FileSizeLimit limit(4096);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        router->Execute(57603);
        EXPECT_EQ(prompter.Texts().filter(failed).size(), 1);
        EXPECT_TRUE(doc->IsModified());
        // Closing asks, and a Yes that cannot save keeps the window, with the reason.
        prompter.answers = {CPrompter::Yes};
        closed = frameWnd->close();
    }
    EXPECT_FALSE(closed);
    Flush();
    ASSERT_TRUE(frameWnd);
    EXPECT_EQ(prompter.Texts().filter(failed).size(), 2) << prompter.Texts().join("\n").toStdString();
    EXPECT_TRUE(doc->IsModified());
    // The old bytes must be intact and no other file may be left in the folder, so a failed save
    // cannot leave half a macro or a temporary file.
    EXPECT_EQ(testsupport::FileBytes(path), old);
    EXPECT_EQ(testsupport::StrayFiles(dir, {"keep.bas"}), 0);
}

// Opening a pipe for reading can wait forever for a writer, so it has to be turned down before it
// is opened. The direct load only returns its error code, while the menu command also tells the
// user, hence exactly one message.
TEST_F(MacroTest, APipeIsNotOpenedAsAMacro)
{
    const QString path = dir + "/pipe.bas";
    testsupport::PipeWatch pipe(path);
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(app->loadMacroFile(path), 15010);
    // Replaces the file dialog of the menu command with one that picks the pipe.
    app->promptOpenFile = [&](const QString&, const QString&, const QString&, bool*) { return path; };
    router->Execute(kCmdFileOpenMacro);
    EXPECT_FALSE(pipe.opened());
    EXPECT_TRUE(app->MacroDocuments().isEmpty());
    EXPECT_EQ(prompter.Texts(), QStringList {"The macro '" + path + "' could not be loaded.  Please check the file name and try again."});
}

// Stopping a recording opens its script as an untitled macro that counts as modified, so closing
// it would ask about saving.
TEST_F(MacroTest, RecordingStopsIntoANewModifiedMacro)
{
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CRecorder::Instance().Call("App", "Show");
    CRecorder::Instance().StopRecording();
    ASSERT_EQ(app->MacroDocuments().size(), 1);
    auto* doc = qobject_cast<CMacroDoc*>(app->MacroDocuments().first());
    ASSERT_TRUE(doc);
    QString expected = CRecorder::Instance().Script();
    // The script has Windows line ends while the editor returns plain line feeds, so one form is
    // needed for the comparison.
    expected.replace("\r\n", "\n");
    EXPECT_EQ(doc->Editor()->toPlainText(), expected);
    EXPECT_TRUE(doc->Editor()->toPlainText().contains("App.Show"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    EXPECT_EQ(doc->GetTitle(), doc->Editor()->caption());
    EXPECT_EQ(CMacroDoc::GetFrame(doc)->windowTitle(), doc->GetTitle());
    // The recorded macro runs as it stands (its objects are the automation's).
    EXPECT_TRUE(doc->Editor()->toPlainText().startsWith("Sub Main"));
}

// With no macro window there is no engine to ask, and the text comes from the string table. With
// one open, the text is a different one, set between two line breaks.
TEST_F(MacroTest, EngineAboutTextWithAndWithoutAMacroWindow)
{
    EXPECT_EQ(CMacroDoc::GetMacroEngineAboutText(), StringTable::Get(119));
    EXPECT_TRUE(CMacroDoc::GetMacroEngineAboutText().startsWith("Macro engine: Open a macro window"));
    NewMacro();
    const QString about = CMacroDoc::GetMacroEngineAboutText();
    EXPECT_TRUE(about.startsWith("\r\n"));
    EXPECT_TRUE(about.endsWith("\r\n"));
    EXPECT_GT(about.trimmed().size(), 0);
    EXPECT_NE(about, StringTable::Get(119));
}

// A run must put back the state from before it, not simply unlock the editor. A document that was
// read-only stays so.
TEST_F(MacroTest, ReadOnlyOpenAndTheEditorsOwnRules)
{
    CMacroDoc* doc = NewMacro("Sub Main\nEnd Sub\n");
    doc->SetReadOnly(true);
    EXPECT_TRUE(doc->Editor()->isReadOnly());
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(doc->Editor()->isReadOnly()); // a run gives back the state it found
}

// A document that lost its window: nothing to ask, nothing to run.
TEST_F(MacroTest, WithoutAnEditorEveryRequestIsSkipped)
{
    // Created directly and not through a template, so it has no editor. The requests below must
    // return quietly, and of all of them only one may show a message.
    CMacroDoc orphan;
    EXPECT_EQ(orphan.SendEngineCommand(CMacroDoc::CmdRun), 0);
    EXPECT_FALSE(orphan.IsRunning());
    EXPECT_FALSE(orphan.IsPaused());
    orphan.SetScriptText("Sub Main\nEnd Sub");
    EXPECT_FALSE(orphan.OnOpenDocument(WriteMacro("x.bas", "Sub Main\nEnd Sub")));
    EXPECT_TRUE(orphan.SaveModified());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("An unspecified internal error"));
}

// Starts the program with a switch and a macro path on its command line. The parameter is the
// switch, so each test runs once for each form.
class CommandLineMacroTest : public MacroTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        const QString folder = testsupport::freshDir("cmdline");
        macroPath = folder + "/start.bas";
        QFile f(macroPath);
        f.open(QIODevice::WriteOnly);
        f.write("Sub Main\n MsgBox \"from the command line\"\nEnd Sub\n");
        f.close();
        startArgs = {"tesk", GetParam(), macroPath};
        // Comes last, because the macro file and the start arguments must be ready before the base
        // fixture sets up the program.
        MacroTest::SetUp();
    }
    QString macroPath;
};

TEST_P(CommandLineMacroTest, MacroNamedOnTheCommandLineOpensAndRunsOnlyWhenAsked)
{
    // The expectation follows from the switch itself: "/RunMacro" contains "run" when case is
    // ignored, "-loadmacro" does not.
    const bool run = QString(GetParam()).contains("run", Qt::CaseInsensitive);
    // Both switches open the document; they differ only in whether its message appears.
    ASSERT_EQ(app->MacroDocuments().size(), 1);
    EXPECT_TRUE(app->FindOpenDocument(macroPath));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts(), run ? QStringList{"from the command line"} : QStringList{});
}

// The two values also cover both switch characters and both mixed and lower case.
INSTANTIATE_TEST_SUITE_P(Switches, CommandLineMacroTest, ::testing::Values("/RunMacro", "-loadmacro"));
