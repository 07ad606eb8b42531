/*
 * Runs the application's commands by number through the router and judges them by what they leave
 * behind in documents, options, menus and prompts. Most tests share a fixture that puts fake
 * documents in place of the real ones and lets files open through the image template. A question
 * takes its answer from a list the test fills beforehand, and the file pickers are callbacks set
 * on the application, so both must be in place before the command runs. Tests that need no fake
 * documents use the base fixture or none.
 */
#include "app/AboutDialog.h"
#include "app/Application.h"
#include "framework/ObjectHandles.h"
#include "core/GeneralUtilities.h"
#include "core/Recorder.h"
#include "core/Settings.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/CommandTable.h"
#include "framework/Guards.h"
#include "framework/QuibToolBar.h"

#include "ShellFixture.h"

#include <QComboBox>
#include <QEventLoop>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <climits>

// Adds the fake document kinds to the shell fixture. Its two helpers cast without a check, so they
// may be called only while the templates' factories still make the fakes; a test that swaps the
// factories must not use them afterwards.
class AppCommandsTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below it already work on app.
        ShellTest::SetUp();
        UseAllFakes();
        // The Application object's OpenImage, as the image road will give it.
        app->openImage = [this](const QString& path) { return app->DocManager().OpenDocumentFile(app->ImageTemplate(), path); };
    }
    FakeDoc* NewImage() { return static_cast<FakeDoc*>(app->ImageTemplate()->OpenDocumentFile(QString())); }
    FakeMacroDoc* NewMacro() { return static_cast<FakeMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString())); }
};

TEST_F(AppCommandsTest, WorksheetBehindAMeasurementKeepsTheImageActive)
{
    NewImage();
    // Taken before the worksheet exists, so that the later comparison shows whether creating it
    // stole the activation.
    QMdiSubWindow* image = frame->MdiArea()->activeSubWindow();
    CDocument* ws = app->GetWorksheetDoc();
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->GetDocTemplate()->Id(), 600);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), image);
    EXPECT_EQ(app->GetWorksheetDoc(), ws); // cached, not a second one
    EXPECT_EQ(app->WorksheetTemplate()->Documents().size(), 1);
}

// The same command runs twice against a modified worksheet and only the answer differs: Cancel
// leaves the old document, No puts a new one in its place. The template holds one document after
// either.
TEST_F(AppCommandsTest, NewWorksheetAsksAboutTheOpenOneAndCancelKeepsIt)
{
    router->Execute(32806);
    CDocument* old = app->FindWorksheetDoc();
    ASSERT_TRUE(old);
    old->SetModifiedFlag();
    prompter.answers = {CPrompter::Cancel};
    router->Execute(32806);
    Flush();
    EXPECT_EQ(app->FindWorksheetDoc(), old);
    EXPECT_EQ(app->WorksheetTemplate()->Documents().size(), 1);

    prompter.answers = {CPrompter::No};
    router->Execute(32806);
    Flush();
    ASSERT_EQ(app->WorksheetTemplate()->Documents().size(), 1);
    EXPECT_NE(app->FindWorksheetDoc(), old);
}

// The picker returns a file in both rounds, so the cancelling is done by the question about the
// modified worksheet and not by the picker.
TEST_F(AppCommandsTest, OpenWorksheetWithCancelOpensNothing)
{
    const QString file = MakeFile(dir, "data.xls");
    QString filterSeen;
    app->promptOpenFile = [&](const QString& filter, const QString&, const QString& ext, bool*) {
        filterSeen = filter;
        EXPECT_EQ(ext, "xls");
        return file;
    };
    router->Execute(32806);
    CDocument* old = app->FindWorksheetDoc();
    old->SetModifiedFlag();
    prompter.answers = {CPrompter::Cancel};
    router->Execute(32772);
    Flush();
    EXPECT_EQ(app->FindWorksheetDoc(), old);
    // The filter is known even after the cancelled round: the picker was called although the open
    // worksheet stayed.
    EXPECT_TRUE(filterSeen.startsWith("Excel Files (*.xls)|*.xls|"));

    prompter.answers = {CPrompter::No};
    router->Execute(32772);
    Flush();
    ASSERT_TRUE(app->FindWorksheetDoc());
    EXPECT_EQ(app->FindWorksheetDoc()->GetPathName(), file);
    // The option holds the folder with a trailing slash, not the path of the file.
    EXPECT_EQ(Opt(StrOpt::WorksheetDirectory), dir + "/");
    EXPECT_EQ(app->RecentFiles().Size(), 0); // worksheets never enter the list
}

TEST_F(AppCommandsTest, RecentListHoldsImagesOnly)
{
    // The files are added oldest first and the list shows the newest first, so a, b and gone
    // answer to 57616, 57617 and 57618. The next number, 57619, has no entry and must be disabled.
    const QString a = MakeFile(dir, "a.tif"), b = MakeFile(dir, "b.tif"), gone = dir + "/gone.tif";
    app->AddRecentFile(gone);
    app->AddRecentFile(b);
    app->AddRecentFile(a);
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{a, b, gone}));
    router->UpdateAll();
    EXPECT_TRUE(router->Action(57618)->isEnabled());
    EXPECT_FALSE(router->Action(57619)->isEnabled());

    router->Execute(57618); // the missing file leaves the list
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{a, b}));
    // With the missing file gone b is still second, so 57617 is still its command.
    router->Execute(57617); // b opens and moves up
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{b, a}));
    EXPECT_EQ(app->GetImageDocCount(), 1);
    EXPECT_EQ(CSettings::GetString("Recent File List", "File1", ""), b);
    // Two paths remain, so a third stored entry would be a stale one that returns at the next
    // load.
    EXPECT_FALSE(CSettings::Contains("Recent File List", "File3"));

    // Macro files take their own road and stay out.
    const QString bas = MakeFile(dir, "m.bas");
    EXPECT_EQ(app->OpenMacroFile(bas), 0);
    app->promptOpenFile = [&](const QString&, const QString&, const QString&, bool*) { return bas; };
    router->Execute(33500);
    EXPECT_EQ(app->RecentFiles().Paths(), (QStringList{b, a}));
    // Both ways of opening a macro must leave this at 0 again, or a later open would still seem to
    // belong to an earlier one.
    EXPECT_EQ(app->TemplateBeingOpened(), 0);
}

TEST_F(AppCommandsTest, RecentListKeepsSixteenAndShowsThemInTheFileMenu)
{
    // Eighteen adds overrun the list by two: img0 and img1 drop out, leaving img17 at the front
    // and img2 at the end.
    for (int i = 0; i < 18; ++i)
        app->AddRecentFile(dir + QStringLiteral("/img%1.tif").arg(i));
    // A path already listed moves to the front instead of being added twice. The size therefore
    // stays 16 and img2 is not pushed out.
    app->AddRecentFile(dir + "/img10.tif");
    ASSERT_EQ(app->RecentFiles().Size(), 16);
    EXPECT_EQ(app->RecentFiles().At(0), dir + "/img10.tif");
    EXPECT_EQ(app->RecentFiles().At(15), dir + "/img2.tif");
    EXPECT_TRUE(router->Action(57616)->text().startsWith("&1 "));
    EXPECT_TRUE(router->Action(57616)->text().endsWith("img10.tif"));
    // Sixteen entries starting at 57616 end at 57631, so this is the last slot.
    EXPECT_TRUE(router->Action(57631)->isVisible());

    // No save is called before the reload, so adding a file must have stored the list already.
    app->RecentFiles().Load();
    EXPECT_EQ(app->RecentFiles().Size(), 16);
}

TEST_F(AppCommandsTest, DroppedFilesOpenLikeARecentEntry)
{
    const QString a = MakeFile(dir, "drop.tif");
    // The web address is skipped without stopping the drop: one image opens and only the local
    // path enters the list.
    frame->OpenDroppedUrls({QUrl::fromLocalFile(a), QUrl("https://example.org/x.tif")});
    EXPECT_EQ(app->GetImageDocCount(), 1);
    EXPECT_EQ(app->RecentFiles().Paths(), QStringList{a});
}

TEST_F(AppCommandsTest, PenSizeAndCursorShape)
{
    // The option is the command number less 6500, so 6505 stores 5.
    const struct {
        int id, option;
    } pens[] = {{6500, 0}, {6501, 1}, {6505, 5}, {6509, 9}};
    app->SetMouseMode(3);
    int refreshes = 0;
    // Hooked up only after the mode is set, so that the switch to mode 3 is not counted and four
    // pens give exactly 4.
    app->mouseModeChanged = [&](int) { ++refreshes; };
    for (const auto& p : pens) {
        router->Execute(p.id);
        EXPECT_EQ(Opt(IntOpt::CursorWindowSize), p.option) << p.id;
        // The whole group of ten is looked at, since a pen left checked from the round before
        // would otherwise go unnoticed.
        for (int id = 6500; id <= 6509; ++id)
            EXPECT_EQ(Checked(id), id == p.id);
    }
    EXPECT_EQ(refreshes, 4); // the trace cursor is rebuilt each time
    router->Execute(6601);
    EXPECT_EQ(Opt(IntOpt::CursorWindowShape), 1);
    EXPECT_TRUE(Checked(6601));
    EXPECT_FALSE(Checked(6600));
    router->Execute(6600);
    EXPECT_EQ(Opt(IntOpt::CursorWindowShape), 0);
}

// The metric value is the stored one times 2.54. It is cut off on the way to the dialog and
// rounded on the way back, which is what makes the round trip exact: 333 gives 845.82, shown as
// 845, and 845 / 2.54 = 332.7 returns to 333. Cutting off both ways would lose one each time.
TEST(PageSetup, MarginConversion)
{
    const struct {
        int stored, metric, back;
    } cases[] = {{1000, 2540, 1000}, {0, 0, 0}, {1, 2, 1}, {750, 1905, 750}, {333, 845, 333}};
    for (const auto& c : cases) {
        EXPECT_EQ(CTeskApp::MarginToDialog(c.stored, true), c.metric) << c.stored;
        EXPECT_EQ(CTeskApp::MarginFromDialog(c.metric, true), c.back) << c.stored;
        // Without metric units the value passes unchanged in both directions.
        EXPECT_EQ(CTeskApp::MarginToDialog(c.stored, false), c.stored);
        EXPECT_EQ(CTeskApp::MarginFromDialog(c.stored, false), c.stored);
    }
    EXPECT_EQ(CTeskApp::MarginFromDialog(127, true), 50); // 49.99 rounds up
    // A margin edited beyond reason stays at the end of the range instead of wrapping.
    EXPECT_EQ(CTeskApp::MarginToDialog(2000000000, true), INT_MAX);
    // The product is -5.08e9, below the smallest int of about -2.15e9, so it has to be limited
    // before it is narrowed.
    EXPECT_EQ(CTeskApp::MarginToDialog(-2000000000, true), INT_MIN);
}

TEST_F(AppCommandsTest, SaveAllStopsAtTheFirstFailure)
{
    FakeDoc* docs[3];
    for (int i = 0; i < 3; ++i) {
        docs[i] = static_cast<FakeDoc*>(app->openImage(MakeFile(dir, QStringLiteral("s%1.tif").arg(i))));
        docs[i]->SetModifiedFlag();
    }
    // The failure sits in the middle, so the document before it shows what was done and the one
    // after it shows that the loop stopped.
    docs[1]->saveSucceeds = false;
    EXPECT_EQ(app->SaveAllDocuments(), 20945);
    EXPECT_EQ(docs[0]->savedTo.size(), 1);
    // The fake notes the attempt even when it refuses, so 1 means that saving was tried, not that
    // it worked.
    EXPECT_EQ(docs[1]->savedTo.size(), 1);
    EXPECT_EQ(docs[2]->savedTo.size(), 0);
    docs[1]->saveSucceeds = true;
    EXPECT_EQ(app->SaveAllDocuments(), 0);
    EXPECT_EQ(docs[0]->savedTo.size(), 1); // saved ones are not saved again
    EXPECT_FALSE(docs[2]->IsModified());
}

// The running flag is set straight on a fake, with no command or notice to the application. The
// state must therefore be asked of the documents each time rather than kept in a copy.
TEST_F(AppCommandsTest, MacroStateComesFromTheMacroDocuments)
{
    EXPECT_FALSE(MacroState::IsMacroRunning());
    FakeMacroDoc* first = NewMacro();
    FakeMacroDoc* second = NewMacro();
    router->UpdateAll();
    EXPECT_FALSE(Enabled(32857));
    EXPECT_FALSE(Enabled(32858));
    second->running = true;
    EXPECT_TRUE(MacroState::IsMacroRunning());
    EXPECT_TRUE(Enabled(32857));
    EXPECT_TRUE(Enabled(32858));
    // HaltMacro reaches only the document that is running; the idle one keeps its count of 0.
    app->HaltMacro();
    EXPECT_EQ(second->halts, 1);
    EXPECT_EQ(first->halts, 0);

    // The halt ended the fake's run, so it is set running again for the pause.
    second->running = true;
    router->Execute(32857);
    EXPECT_TRUE(app->IsMacroPaused());
    EXPECT_FALSE(Enabled(32857));
    EXPECT_TRUE(Enabled(32858));
    router->Execute(32858); // Macro End halts every macro document
    EXPECT_EQ(first->halts, 1);
    // One halt came from HaltMacro and the second from the command.
    EXPECT_EQ(second->halts, 2);
    EXPECT_FALSE(app->IsMacroRunning());
}

TEST_F(AppCommandsTest, MacroFilesOpenAndRun)
{
    const QString bas = MakeFile(dir, "run.bas");
    EXPECT_EQ(app->RunMacroFile(bas), 0);
    auto* doc = qobject_cast<FakeMacroDoc*>(app->FindOpenDocument(bas));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->starts, 1);
    // A missing file is reported by the return value, while a successful open or run returns 0.
    EXPECT_EQ(app->OpenMacroFile(dir + "/none.bas"), 15010);

    bool offered = false;
    app->promptOpenFile = [&](const QString& filter, const QString&, const QString& ext, bool* readOnly) {
        // A non-null pointer means that the picker may offer a read-only choice. The value written
        // through it must then arrive at the opened document.
        offered = readOnly != nullptr;
        EXPECT_EQ(filter, "Macro Files (*.bas, *.obm, *.cls)|*.bas;*.obm;*.cls|All Files (*.*)|*.*||");
        EXPECT_EQ(ext, "bas");
        if (readOnly)
            *readOnly = true;
        return MakeFile(dir, "ro.bas");
    };
    router->Execute(32886); // File > Open > Macro: opened, not run
    auto* ro = qobject_cast<FakeMacroDoc*>(app->FindOpenDocument(dir + "/ro.bas"));
    ASSERT_TRUE(ro);
    EXPECT_TRUE(offered);
    EXPECT_TRUE(ro->readOnly);
    EXPECT_EQ(ro->starts, 0);
    EXPECT_EQ(Opt(StrOpt::MacroDirectory), dir + "/");
}

// The macro kind is missing in two ways. With no factory the command is disabled; with a factory
// that yields null it can still run, and only then is the failed creation met.
TEST_F(AppCommandsTest, NewMacroWithoutTheMacroKindReports127)
{
    app->MacroTemplate()->SetFactories({}, {});
    router->UpdateAll();
    EXPECT_FALSE(Enabled(32805));
    app->MacroTemplate()->SetFactories([]() -> CDocument* { return nullptr; }, {});
    router->Execute(32778); // Tools > Macros is silent
    EXPECT_TRUE(prompter.shown.empty());
    router->Execute(32805);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("A macro-related DLL or OCX"));
}

TEST_F(AppCommandsTest, RecordingCommandsFollowTheRecorder)
{
    // An unmodified document can be closed without a question, so starting the recorder is not
    // held up by a prompt.
    NewMacro()->SetModifiedFlag(false);
    EXPECT_TRUE(Enabled(32779));
    EXPECT_FALSE(Enabled(32781));
    router->Execute(32779);
    Flush();
    EXPECT_TRUE(CRecorder::Instance().IsRecording());
    EXPECT_TRUE(frame->Toolbar(136)->isVisible());
    EXPECT_TRUE(app->MacroDocuments().isEmpty()); // the open macro document made way
    EXPECT_FALSE(Enabled(32779));
    // Run twice, the command switches its check mark on and off again, so the recording is no
    // longer paused when it is stopped.
    router->Execute(32781);
    EXPECT_TRUE(Checked(32781));
    router->Execute(32781);
    EXPECT_FALSE(Checked(32781));
    router->Execute(32780);
    EXPECT_FALSE(CRecorder::Instance().IsRecording());
    // Stopping turns the recorded text into a new macro document, marked modified because it has
    // not been saved anywhere.
    ASSERT_EQ(app->MacroDocuments().size(), 1);
    auto* script = qobject_cast<FakeMacroDoc*>(app->MacroDocuments().first());
    EXPECT_TRUE(script->IsModified());
    EXPECT_TRUE(script->script.endsWith("End Sub"));
    EXPECT_FALSE(frame->Toolbar(136)->isVisible());
}

TEST_F(AppCommandsTest, ToolbarButtonsAreEnabledExactlyWhenTheirMenuItemsAre)
{
    FakeMacroDoc* macro = NewMacro();
    macro->SetModifiedFlag(false);
    frame->Toolbar(CommandTable::kMacroBar)->show();
    Flush();
    QMenu* macroMenu = frame->TopMenu("Macro");
    ASSERT_TRUE(macroMenu);
    // Lets the event loop run for 80 ms with no command given, so the buttons can change only
    // through what the application does by itself.
    const auto idle = [] {
        QEventLoop loop;
        QTimer::singleShot(80, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // What the buttons show, then what the menu says as it opens.
    const auto expectAlike = [&](const char* when) {
        for (const int id : {kCmdMacroStartResume, kCmdMacroPause, kCmdMacroEnd, kCmdMacroStopRecording,
                             kCmdMacroPauseRecording, kCmdMacroStartRecording}) {
            QAction* a = router->Action(id);
            QWidget* button = nullptr;
            // A toolbar that does not hold the action returns null here and is passed over.
            for (CQuibToolBar* bar : frame->Toolbars())
                if (QWidget* w = bar->widgetForAction(a))
                    button = w;
            ASSERT_TRUE(button) << id;
            // Must be read before the menu opens. Opening it brings the action up to date and the
            // button follows its action, so a later reading would agree even if the button had
            // been stale.
            const bool shown = button->isEnabled();
            emit macroMenu->aboutToShow();
            EXPECT_EQ(shown, a->isEnabled()) << id << " " << when;
        }
    };
    // Nothing the user does: a macro starts and ends on its own, the recorder is started
    // and stopped by another program.
    macro->running = true;
    idle();
    expectAlike("while a macro runs");
    macro->running = false;
    idle();
    expectAlike("once it ended");
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    idle();
    expectAlike("while recording");
    CRecorder::Instance().StopRecording();
    idle();
    expectAlike("after recording");
}

TEST_F(AppCommandsTest, ImageListsTellSameNamedImagesApart)
{
    QDir().mkpath(dir + "/one");
    QDir().mkpath(dir + "/two");
    CDocument* a = app->openImage(MakeFile(dir + "/one", "a.tif"));
    CDocument* b = app->openImage(MakeFile(dir + "/two", "a.tif"));
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(app->GetImageDocCount(), 2);
    // An index below zero counts as the first image, while one past the end gives null.
    EXPECT_EQ(app->GetImageDocAt(-3), a);
    EXPECT_EQ(app->GetImageDocAt(1), b);
    EXPECT_EQ(app->GetImageDocAt(2), nullptr);
    EXPECT_EQ(app->FindImageDocByName("a.tif"), a);
    // The lookup by name heeds upper and lower case.
    EXPECT_EQ(app->FindImageDocByName("A.tif"), nullptr);
    QComboBox combo;
    combo.setEditable(true);
    app->FillImageCombo(&combo);
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentIndex(), 0);
    // Both entries stand for a file called a.tif, so only the chosen position can lead to b; a
    // lookup by name would give a.
    combo.setCurrentIndex(1);
    EXPECT_EQ(app->ImageDocFromCombo(&combo), b);
    combo.setEditText("a.tif"); // typed text goes by name
    // Dropping the selection also clears the edit line, which is why the text is entered once more
    // below.
    combo.setCurrentIndex(-1);
    combo.setEditText("a.tif");
    EXPECT_EQ(app->ImageDocFromCombo(&combo), a);
}

TEST_F(AppCommandsTest, FrameLockSparesExemptFrames)
{
    NewImage();
    NewImage();
    QMdiSubWindow* first = frame->MdiArea()->subWindowList()[0];
    QMdiSubWindow* second = frame->MdiArea()->subWindowList()[1];
    {
        // The exemption lasts as long as this object. After the block the same call disables the
        // first window as well.
        CFrameExemption keep(first);
        app->EnableDocumentFrames(false);
        EXPECT_TRUE(first->isEnabled());
        EXPECT_FALSE(second->isEnabled());
    }
    app->EnableDocumentFrames(false);
    EXPECT_FALSE(first->isEnabled());
    app->EnableDocumentFrames(true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    {
        // A window opened while the lock is held must come up disabled too, and be enabled when
        // the guard goes out of scope.
        CFrameLockGuard lock;
        NewImage();
        EXPECT_FALSE(frame->MdiArea()->subWindowList().last()->isEnabled());
    }
    EXPECT_TRUE(frame->MdiArea()->subWindowList().last()->isEnabled());
}

TEST_F(AppCommandsTest, ShowMainWindowTellsThePreviousVisibility)
{
    EXPECT_TRUE(app->ShowMainWindow(false));
    EXPECT_FALSE(frame->isVisible());
    // The return value is the state before the call, so passing it back in restores what was
    // there.
    EXPECT_FALSE(app->ShowMainWindow(true));
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(AppCommandsTest, AboutBoxShowsTheVersionAndOpensDiagnostics)
{
    CAboutDialog about;
    int major = 0, minor = 0, third = 0, build = 0;
    // The expected text is built from the program's own numbers, so a new version needs no change
    // here.
    GetProgramVersion(&major, &minor, &third, &build);
    EXPECT_EQ(about.VersionText(), QStringLiteral("Version %1.%2.%3 (Build number %4)").arg(major).arg(minor).arg(third).arg(build));
    // The button stays disabled until it has something to call. A click on a disabled button does
    // nothing, so the count of 1 below also shows that SetDiagnostics enabled it.
    EXPECT_FALSE(about.DiagnosticsButton()->isEnabled());
    int shown = 0;
    about.SetDiagnostics([&] { ++shown; });
    about.DiagnosticsButton()->click();
    EXPECT_EQ(shown, 1);
}

TEST_F(AppCommandsTest, AboutBoxLaysItsTextsOutApartAndWhole)
{
    CAboutDialog about;
    about.show();
    // The layout hands out its final sizes only once the dialog is shown and its events are
    // handled; the rectangles read below would mean nothing before that.
    QCoreApplication::processEvents();
    const QRect inside = about.rect();
    auto* icon = about.findChild<QLabel*>("ProgramIcon");
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->pixmap().isNull());
    QList<QLabel*> texts;
    for (const char* name : {"ProductName", "Version1006", "CompanyName"}) {
        auto* l = about.findChild<QLabel*>(name);
        ASSERT_TRUE(l) << name;
        texts << l;
    }
    // Starts as a null rectangle, which a union ignores, and grows to enclose the three labels.
    QRect textArea;
    for (QLabel* l : texts) {
        SCOPED_TRACE(l->text().toStdString());
        // Whole: never cut.
        EXPECT_GE(l->width(), l->sizeHint().width());
        EXPECT_GE(l->height(), l->sizeHint().height());
        // Apart from the edges and from the mark beside them.
        EXPECT_GE(l->geometry().left() - inside.left(), 12);
        EXPECT_GE(inside.right() - l->geometry().right(), 12);
        EXPECT_GE(l->geometry().left() - icon->geometry().right(), 12);
        textArea |= l->geometry();
    }
    // The names were listed from top to bottom, so each label must start at least 4 pixels below
    // the one before it.
    for (qsizetype i = 1; i < texts.size(); ++i)
        EXPECT_GE(texts[i]->geometry().top(), texts[i - 1]->geometry().bottom() + 4) << i;
    EXPECT_GE(textArea.top() - inside.top(), 12);
    // The button's position is mapped to the dialog, because its own coordinates are relative to
    // its parent, which need not be the dialog.
    EXPECT_GE(about.DiagnosticsButton()->mapTo(&about, QPoint(0, 0)).y() - textArea.bottom(), 12);
}

TEST_F(AppCommandsTest, DocumentCommandsGoToTheActiveDocument)
{
    router->UpdateAll();
    EXPECT_FALSE(Enabled(57603)); // no document, no Save
    FakeDoc* doc = static_cast<FakeDoc*>(app->openImage(MakeFile(dir, "active.tif")));
    EXPECT_TRUE(Enabled(57603));
    doc->SetModifiedFlag();
    router->Execute(57603);
    // The document has a path already, so it is saved there with no name asked for; the name
    // callback is set only afterwards.
    EXPECT_EQ(doc->savedTo, QStringList{dir + "/active.tif"});
    app->DocManager().promptSaveFileName = [this](CDocument*) { return dir + "/renamed.tif"; };
    router->Execute(57604);
    // The title follows the document's new name and falls back to the bare program name when the
    // last document closes.
    EXPECT_EQ(frame->windowTitle(), "Velmora Pro - [renamed.tif]");
    doc->SetModifiedFlag();
    prompter.answers = {CPrompter::Cancel};
    router->Execute(57602); // File > Close asks, and Cancel keeps it
    Flush();
    EXPECT_EQ(app->GetImageDocCount(), 1);
    prompter.answers = {CPrompter::No};
    router->Execute(57602);
    Flush();
    EXPECT_EQ(app->GetImageDocCount(), 0);
    EXPECT_EQ(frame->windowTitle(), "Velmora Pro");
}

TEST_F(AppCommandsTest, GraphCommandOpensAndClosesTheGraph)
{
    EXPECT_FALSE(Checked(32981));
    router->Execute(32981);
    ASSERT_TRUE(app->GetPlotDoc());
    EXPECT_TRUE(Checked(32981));
    app->RedrawGraph();
    router->Execute(32981);
    Flush();
    EXPECT_EQ(app->GetPlotDoc(), nullptr);
    // Without a factory no graph could be made, so the command must be disabled.
    app->GraphTemplate()->SetFactories({}, {});
    EXPECT_FALSE(Enabled(32981));
}

TEST_F(AppCommandsTest, WindowMenuOffersMoreWindowsBeyondNine)
{
    // Ten windows are one more than the nine numbered places.
    for (int i = 0; i < 10; ++i)
        NewImage();
    QMenu* window = frame->TopMenu("Window");
    // Sent by hand so that the menu fills its window list without being popped up.
    emit window->aboutToShow();
    int listed = 0;
    bool more = false;
    for (QAction* a : window->actions()) {
        // Counts texts of the form "&1 name". A separator has an empty text and fails the first
        // test, so its characters are never indexed.
        listed += a->text().startsWith('&') && a->text().at(1).isDigit() && a->text().at(2) == ' ';
        more = more || a->text() == "&More Windows...";
    }
    EXPECT_EQ(listed, 9);
    EXPECT_TRUE(more);
}

TEST_F(AppCommandsTest, PageSetupKeepsTheMarginsThroughTheDialog)
{
    const IntOpt margins[] = {IntOpt::MarginLeft, IntOpt::MarginTop, IntOpt::MarginRight, IntOpt::MarginBottom};
    // 333 is the hard case, since it has no exact metric counterpart and returns only through
    // rounding; 0 is the lower end.
    const int stored[] = {1000, 750, 333, 0};
    for (const char* locale : {"de_DE", "en_US"}) {
        // The German locale is metric with a decimal comma, the American one uses inches with a
        // point, so both the conversion and the reading of the number are exercised.
        QLocale::setDefault(QLocale(locale));
        // Set afresh for each locale, so a margin that drifted in the first round cannot spoil the
        // second.
        for (int i = 0; i < 4; ++i)
            Opt(margins[i]) = stored[i];
        bool shown = false;
        // The command blocks while the dialog is open, so the accepting is queued beforehand and
        // runs in the dialog's own event loop. The flag shows that a dialog was really met;
        // without it untouched margins would pass as kept.
        QTimer::singleShot(0, [&] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                dlg->accept();
            }
        });
        router->Execute(57605);
        EXPECT_TRUE(shown) << locale;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Opt(margins[i]), stored[i]) << locale << " " << i;
    }
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(QLocale::c());
}

TEST_F(ShellTest, ShiftColumnCommandsMoveTheColumnsAndRecordTheirStatement)
{
    CRecorder::Instance().StartRecording();
    ASSERT_TRUE(router->Execute(kCmdMeasurementsShiftColumnsRight));
    ASSERT_TRUE(prompter.shown.empty());
    // Left until the block reaches column A: the refusal is shown and not recorded.
    int lefts = 0;
    // The limit of 300 ends the loop if the refusal never comes. Leaving by break skips the
    // increment, so the refused move is not counted: refused at the third try, lefts is 2, and the
    // script must hold two statements.
    for (; lefts < 300; ++lefts) {
        ASSERT_TRUE(router->Execute(kCmdMeasurementsShiftColumnsLeft));
        if (!prompter.shown.empty())
            break;
    }
    EXPECT_GE(lefts, 1);
    EXPECT_LT(lefts, 300);
    // The script is read while the recording is still on. The hooks are cleared next, so that
    // stopping has none left to call.
    const QString script = CRecorder::Instance().Script();
    CRecorder::Instance().SetHooks({});
    CRecorder::Instance().StopRecording();
    EXPECT_EQ(script.count("ShiftColumnAssignmentsRight"), 1) << script.toStdString();
    EXPECT_EQ(script.count("ShiftColumnAssignmentsLeft"), lefts) << script.toStdString();
}

TEST_F(ShellTest, SelectSourceWithNoScannerSaysSo)
{
    // No SANE device answers in the test's configuration folder.
    qputenv("SANE_CONFIG_DIR", testsupport::freshDir("nosane").toUtf8());
    // The command counts as carried out even when no device is found; the outcome is told by
    // exactly one message.
    ASSERT_TRUE(router->Execute(kCmdFileSelectSource));
    EXPECT_EQ(prompter.shown.size(), 1u);
}
