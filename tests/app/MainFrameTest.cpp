/*
 * Checks the main window of a started application: its menus, toolbars, stored placement, mouse
 * modes, window arrangement, status bar and the questions asked on closing. Tests mostly send
 * command ids through the router and then read the outcome from the frame, the settings or the
 * prompter, whose queued answers play the user's part. Modal dialogs and popups hold up the call
 * that opens them, so timers set beforehand work them from inside their event loops. Tests that
 * restart the application must leave the fixture's app, frame and router pointing at the new one.
 */
#include "core/Settings.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/CommandTable.h"
#include "framework/QuibToolBar.h"

#include "ShellFixture.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <set>

namespace {
// Walks the submenus recursively and gathers the positive ids kept in the actions' data. Actions
// without an id read as 0 and are passed over, and the set absorbs a command that appears in more
// than one menu.
void collectIds(const QMenu* menu, std::set<int>& ids)
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            collectIds(a->menu(), ids);
        else if (a->data().toInt() > 0)
            ids.insert(a->data().toInt());
    }
}

// Closes the next modal dialog once it is up, after noting what `probe` says then.
void closeNextDialog(std::function<void()> probe)
{
    // Call this before the command that opens the dialog: the timer fires only once an event loop
    // runs, which is then the dialog's own. The probe is copied into the lambda because this
    // function has long returned by that time. With no modal dialog up, nothing is closed.
    QTimer::singleShot(0, [probe] {
        if (probe)
            probe();
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
}
} // namespace

TEST_F(ShellTest, MenusComeFromTheTable)
{
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Image", "M&acro", "W&orksheet", "&Measurements",
                                   "Mo&de", "&Tools", "&Window", "&Help"}));
    std::set<int> ids;
    for (QAction* a : frame->menuBar()->actions())
        collectIds(a->menu(), ids);
    // The check goes one way, from the table to the menus, so ids the menus add themselves, such
    // as the recent files, do no harm.
    for (const CommandTable::MenuItem& m : CommandTable::MainMenu())
        if (m.id > 0) {
            EXPECT_TRUE(ids.count(m.id)) << m.id;
        }
    EXPECT_TRUE(ids.count(57631)); // the whole recent-file range
}

TEST_F(ShellTest, FirstStartShowsOnlyTheStandardBarWithItsFirstSeventeen)
{
    ASSERT_TRUE(app->IsFirstRun());
    QStringList names;
    for (CQuibToolBar* b : frame->Toolbars())
        names << b->Name();
    EXPECT_EQ(names, (QStringList{"Standard", "Recording", "Macro", "Image Processing", "Annotation", "User",
                                  "Measurement"}));
    // Bar 128 must be the only visible one; comparing each bar with that rule catches a missing
    // bar as well as an extra one.
    for (CQuibToolBar* b : frame->Toolbars())
        EXPECT_EQ(b->isVisible(), b->BarId() == 128) << b->Name().toStdString();
    CQuibToolBar* standard = frame->Toolbar(128);
    const std::vector<int> first17(CommandTable::Toolbars()[0].buttons.begin(),
                                   CommandTable::Toolbars()[0].buttons.begin() + 17);
    // The expected ids come from the first 17 entries of the command table, so a reordered table
    // changes both sides together. ButtonCount() gives 42, more than are shown.
    EXPECT_EQ(standard->ShownIds(), first17);
    EXPECT_EQ(standard->ButtonCount(), 42);
    // A bar can have its buttons set while it is hidden: bar 172 lists 104 ids here although it is
    // not visible.
    EXPECT_EQ(frame->Toolbar(172)->ShownIds().size(), 104u);
    EXPECT_EQ(standard->iconSize(), QSize(16, 16));
    EXPECT_FALSE(frame->Toolbar(136)->isVisible());
    EXPECT_EQ(frame->toolBarArea(frame->Toolbar(173)), Qt::TopToolBarArea);
}

TEST_F(ShellTest, BarLayoutAndPlacementSurviveARestart)
{
    router->Execute(32793); // View > Toolbars > User
    EXPECT_TRUE(frame->Toolbar(172)->isVisible());
    EXPECT_TRUE(Checked(32793));
    frame->resize(900, 650);
    // The close must come before ExitInstance(), since it is the window's close that stores the
    // layout; the next test leaves it out and finds the first run's bars.
    frame->close();
    app->ExitInstance();
    app.reset();
    Flush();

    app = std::make_unique<CTeskApp>();
    ASSERT_TRUE(app->InitInstance({"tesk"}));
    // The old frame and its router went with the old application, so both fixture pointers have to
    // be set anew before anything uses them.
    frame = app->MainFrame();
    EXPECT_FALSE(app->IsFirstRun());
    EXPECT_TRUE(frame->Toolbar(172)->isVisible());
    EXPECT_TRUE(frame->Toolbar(128)->isVisible());
    EXPECT_FALSE(frame->Toolbar(136)->isVisible());
    EXPECT_EQ(frame->size(), QSize(900, 650));
    router = frame->Router();
}

TEST_F(ShellTest, AProgramThatEndedWithoutClosingItsWindowStartsWithTheFirstRunsBars)
{
    // Ended without its window's close (killed, or started hidden for automation): the
    // settings exist, the bar layout does not.
    app->ExitInstance();
    app.reset();
    Flush();
    for (const char* automation : {"", "/Automation"}) {
        SCOPED_TRACE(automation);
        app = std::make_unique<CTeskApp>();
        ASSERT_TRUE(app->InitInstance(*automation ? QStringList{"tesk", automation} : QStringList{"tesk"}));
        frame = app->MainFrame();
        EXPECT_FALSE(app->IsFirstRun());
        // The automation start leaves the window hidden, and children of a hidden window are never
        // visible, so it has to be shown before the bars can be compared.
        if (*automation)
            app->ShowMainWindow(true);
        for (CQuibToolBar* b : frame->Toolbars())
            EXPECT_EQ(b->isVisible(), b->BarId() == 128) << b->Name().toStdString();
        app->ExitInstance();
        app.reset();
        Flush();
    }
    // The loop ends without an application, so one is started again for the fixture to take down.
    app = std::make_unique<CTeskApp>();
    ASSERT_TRUE(app->InitInstance({"tesk"}));
    frame = app->MainFrame();
    router = frame->Router();
}

TEST_F(ShellTest, MinimisedCloseKeepsTheStoredPlacement)
{
    // A recognisable placement is stored first; if closing the minimised window wrote its own, the
    // text would no longer match.
    CSettings::WriteString("Settings", "WindowPos", "0,1,-1,-1,-1,-1,10,20,610,520");
    frame->showMinimized();
    QCoreApplication::processEvents();
    // Some platforms ignore the request, and closing a normal window would rightly store a new
    // placement, so the test is skipped there.
    if (!frame->isMinimized())
        GTEST_SKIP() << "the platform cannot minimise";
    frame->close();
    EXPECT_EQ(CSettings::GetString("Settings", "WindowPos", ""), "0,1,-1,-1,-1,-1,10,20,610,520");
}

TEST_F(ShellTest, ToolbarTogglesCarryCheckMarks)
{
    // Each row pairs a command with its bar, as the two number series do not run in the same
    // order. On a first start only bar 128 is visible, so that row tests hiding and the others
    // showing.
    const struct {
        int toggle, bar;
    } cases[] = {{32792, 128}, {32794, 136}, {32871, 139}, {32796, 138}, {32795, 171}, {32797, 173}, {32793, 172}};
    for (const auto& c : cases) {
        const bool was = frame->Toolbar(c.bar)->isVisible();
        EXPECT_EQ(Checked(c.toggle), was) << c.toggle;
        router->Execute(c.toggle);
        EXPECT_EQ(frame->Toolbar(c.bar)->isVisible(), !was) << c.toggle;
        EXPECT_EQ(Checked(c.toggle), !was) << c.toggle;
    }
}

TEST_F(ShellTest, CustomizeShowsAHiddenBarFirst)
{
    CQuibToolBar* rec = frame->Toolbar(136);
    ASSERT_FALSE(rec->isVisible());
    bool visibleWhileOpen = false;
    QString title;
    // The probe runs while the dialog is up and writes to this test's locals, which are still
    // alive because Execute() does not return until the dialog has closed.
    closeNextDialog([&] {
        visibleWhileOpen = rec->isVisible();
        if (QWidget* w = QApplication::activeModalWidget())
            title = w->windowTitle();
    });
    router->Execute(32867); // Tools > Customize Toolbar > Recording
    EXPECT_TRUE(visibleWhileOpen);
    EXPECT_EQ(title, "Customize Toolbar - Recording");
    // The bar's button list is stored even though the dialog was only closed without a change.
    EXPECT_EQ(CSettings::GetString("Toolbars", "Recording", ""), "0,1,2,3");
}

TEST_F(ShellTest, AnnotationToolsSetModeSevenAndTheirValue)
{
    // The values follow each other except that 9 is not used: 8 is followed by 10.
    const struct {
        int id, value;
    } tools[] = {{32949, 0}, {32943, 1}, {32967, 2}, {32947, 3}, {32944, 4}, {32948, 5},
                 {32963, 6}, {32945, 7}, {32950, 8}, {32941, 10}, {32942, 11}};
    int told = -1;
    app->mouseModeChanged = [&](int m) { told = m; };
    for (const auto& t : tools) {
        // Going back to mode 0 first makes each pass prove that the command itself sets mode 7.
        app->SetMouseMode(0);
        router->Execute(t.id);
        EXPECT_EQ(app->GetMouseMode(), 7) << t.id;
        EXPECT_EQ(app->GetAnnotationTool(), t.value) << t.id;
        EXPECT_EQ(told, 7);
        // Checks the whole group after each command: the chosen tool is marked and the other ten
        // are not.
        for (const auto& other : tools)
            EXPECT_EQ(Checked(other.id), other.id == t.id) << other.id;
    }
    EXPECT_TRUE(Checked(32961)); // Mode > Annotation Mode
}

TEST_F(ShellTest, ModeCommandsSetAndCheckTheirMode)
{
    const struct {
        int id, mode;
    } modes[] = {{32813, 0}, {32809, 2}, {32808, 3}, {32961, 7}, {31234, 10}, {31235, 11}};
    for (const auto& m : modes) {
        router->Execute(m.id);
        EXPECT_EQ(app->GetMouseMode(), m.mode);
        // The mode commands exclude each other, so setting one must also clear the mark of the
        // mode before it.
        for (const auto& other : modes)
            EXPECT_EQ(Checked(other.id), other.id == m.id);
    }
}

TEST_F(ShellTest, CloseAllAsksOnceEachAndKeepsTheFrame)
{
    UseAllFakes();
    CDocument* a = app->ImageTemplate()->OpenDocumentFile(QString());
    CDocument* b = app->ImageTemplate()->OpenDocumentFile(QString());
    a->SetModifiedFlag();
    b->SetModifiedFlag();
    prompter.answers = {CPrompter::No, CPrompter::Cancel};
    router->Execute(11004);
    Flush();
    // The first image was answered with No, yet both remain: all questions are asked before
    // anything is closed, so a Cancel at the second one keeps the first open too.
    EXPECT_EQ(app->GetImageDocCount(), 2);
    EXPECT_EQ(prompter.shown.size(), 2u);

    prompter.answers = {CPrompter::No, CPrompter::No};
    router->Execute(11004);
    Flush();
    EXPECT_EQ(app->GetImageDocCount(), 0);
    EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ShellTest, CloseAllWhileAMacroIsPausedRefusesOnce)
{
    UseAllFakes();
    app->ImageTemplate()->OpenDocumentFile(QString());
    app->ImageTemplate()->OpenDocumentFile(QString());
    auto* macro = static_cast<FakeMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString()));
    macro->running = macro->paused = true;
    router->Execute(11004);
    Flush();
    // One message for the whole command, not one for each window, and no image is closed on the
    // way to the macro that blocks it.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("This operation is unavailable when the macro is paused."));
    EXPECT_EQ(app->GetImageDocCount(), 2);
    EXPECT_EQ(app->MacroDocuments().size(), 1);
}

TEST_F(ShellTest, CloseRulesInOrder)
{
    UseAllFakes();
    auto* macro = static_cast<FakeMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString()));
    // Disabled menus alone make the frame treat a macro as running, although the document's own
    // flag is not yet set.
    frame->EnableMenus(false);
    prompter.answers = {CPrompter::No};
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The application is currently running a macro"));

    macro->running = true;
    prompter.answers = {CPrompter::Yes};
    EXPECT_FALSE(frame->close());
    // The messages add up over the whole test. This close adds two: the question again, now
    // answered Yes, and then the refusal because the macro is in fact still running.
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_TRUE(prompter.shown[2].text.startsWith("The macro is still running."));

    // A macro editor with unsaved work: its cancel keeps the program open without a word.
    frame->EnableMenus(true);
    macro->running = false;
    macro->SetModifiedFlag();
    prompter.answers = {CPrompter::Cancel};
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(prompter.shown.size(), 4u);
    EXPECT_TRUE(prompter.shown[3].text.startsWith("Save changes to"));
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(ShellTest, WindowMenuListsTheWindowsAndTitleFollowsTheActiveOne)
{
    UseAllFakes();
    app->ImageTemplate()->OpenDocumentFile(QString());
    app->WorksheetTemplate()->OpenDocumentFile(QString());
    EXPECT_EQ(frame->windowTitle(), "Velmora Pro - [Worksheet1]");
    QMenu* window = frame->TopMenu("Window");
    // The list of windows is built when the menu is about to open, so the signal is sent by hand.
    emit window->aboutToShow();
    QStringList listed;
    QAction* first = nullptr;
    // Window entries are recognised by a mnemonic digit, as in "&1 Image1", which sets them apart
    // from the menu's lettered commands.
    for (QAction* a : window->actions())
        if (a->text().startsWith('&') && a->text().at(1).isDigit()) {
            listed << a->text();
            if (!first)
                first = a;
        }
    EXPECT_EQ(listed, (QStringList{"&1 Image1", "&2 Worksheet1"}));
    ASSERT_TRUE(first);
    first->trigger();
    EXPECT_EQ(frame->windowTitle(), "Velmora Pro - [Image1]");
    EXPECT_EQ(frame->GetActiveDocument()->GetTitle(), "Image1");
    EXPECT_EQ(frame->GetActiveImageDoc(), app->GetImageDocAt(0));
    emit window->aboutToShow(); // rebuilt, not appended twice
    int count = 0;
    // Each comparison adds 1 or 0, so a list appended a second time would give 2.
    for (QAction* a : window->actions())
        count += a->text().startsWith("&1 ");
    EXPECT_EQ(count, 1);
}

TEST_F(ShellTest, WorksheetAndGraphWindowsOpenAtAWorkableSize)
{
    frame->show();
    Flush();
    QMdiArea* mdi = frame->MdiArea();
    const QSize room = mdi->viewport()->size();
    ASSERT_GT(room.width(), 600);
    // Whole-number arithmetic: an area of 900 by 600 gives 600 by 400. The expected sizes must be
    // rounded down in the same way to match exactly.
    const QSize twoThirds(room.width() * 2 / 3, room.height() * 2 / 3);
    router->Execute(kCmdFileNewWorksheet);
    router->Execute(kCmdViewGraph);
    Flush();
    // Creation order makes the first window the worksheet and the second the graph, whichever is
    // active.
    const QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->size(), twoThirds) << "worksheet";
    // The graph is a square of that height.
    EXPECT_EQ(windows[1]->size(), QSize(twoThirds.height(), twoThirds.height())) << "graph";
    // Each lies inside the area: none needs the area's scroll bars to be seen.
    for (QMdiSubWindow* w : windows)
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(w->geometry())) << w->windowTitle().toStdString();
}

TEST_F(ShellTest, CascadeKeepsEveryWindowAtAWorkableSize)
{
    UseAllFakes();
    frame->show();
    Flush();
    QMdiArea* mdi = frame->MdiArea();
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(app->ImageTemplate()->OpenDocumentFile(QString()));
    QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::CreationOrder);
    // The windows are put in awkward states first: one far too small, one minimised, and one both
    // active and maximised.
    windows[0]->resize(90, 60);
    windows[2]->showMinimized();
    mdi->setActiveSubWindow(windows[5]);
    windows[5]->showMaximized();
    router->Execute(kCmdWindowCascade);
    Flush();
    const QSize room = mdi->viewport()->size();
    const QRect area(QPoint(0, 0), room);
    QSize size;
    for (QMdiSubWindow* w : windows) {
        // Cascading leaves a minimised window as it is, so the size rules below do not apply to
        // it.
        if (w == windows[2]) {
            EXPECT_TRUE(w->isMinimized());
            continue;
        }
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_FALSE(w->isMaximized());
        EXPECT_GE(w->width(), room.width() * 2 / 3);
        EXPECT_GE(w->height(), room.height() * 2 / 3);
        EXPECT_TRUE(area.contains(w->geometry()));
        // A default QSize is invalid, so the first window only sets the size and each later one is
        // compared with the window before it.
        if (size.isValid()) {
            EXPECT_EQ(w->size(), size);
        }
        size = w->size();
    }
    // The window that was active before the command must stay active and end on top of the stack.
    EXPECT_EQ(mdi->activeSubWindow(), windows[5]);
    // The window in front shows the title bars of those behind it.
    const QList<QMdiSubWindow*> stacked = mdi->subWindowList(QMdiArea::StackingOrder);
    EXPECT_EQ(stacked.last(), windows[5]);
}

TEST(CascadePlaces, StepsDownAndRightAndStartsAgainBeforeLeavingTheRoom)
{
    // Eight windows in 900x600 take seven steps of 30, or 210: the width becomes 690, while the
    // height would be 390 and is held at two thirds, 400. That leaves 200 to step down in, so
    // offsets reach 180 and the eighth window starts again at 0. In 90x60 the height is held at
    // 40, the 20 left is less than one step, and both windows sit at 0.
    struct Case {
        QSize room;
        int count, step;
        QSize size;
        std::vector<int> offsets;
    } const cases[] = {
        {{900, 600}, 1, 30, {900, 600}, {0}},
        {{900, 600}, 3, 30, {840, 540}, {0, 30, 60}},
        {{900, 600}, 8, 30, {690, 400}, {0, 30, 60, 90, 120, 150, 180, 0}},
        {{900, 600}, 0, 30, {}, {}},
        {{90, 60}, 2, 30, {60, 40}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " in " << c.room.width() << "x" << c.room.height());
        const QList<QRect> places = CMainFrame::CascadePlaces(c.room, c.count, c.step);
        // No windows give an empty list; this assertion also keeps the loop from indexing past the
        // expected offsets.
        ASSERT_EQ(places.size(), qsizetype(c.offsets.size()));
        for (qsizetype i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].size(), c.size);
            EXPECT_EQ(places[i].topLeft(), QPoint(c.offsets[std::size_t(i)], c.offsets[std::size_t(i)]));
        }
    }
}

TEST_F(ShellTest, StatusBarHasItsPanesAndToggles)
{
    EXPECT_TRUE(frame->statusBar()->findChild<QLabel*>("IdleMessage")->text() == "Ready");
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(frame->IndicatorPane(i), nullptr);
    EXPECT_TRUE(Checked(59393));
    router->Execute(59393);
    // isHidden() tells that the bar itself was hidden, whereas isVisible() would also be false if
    // only the frame were not shown.
    EXPECT_TRUE(frame->statusBar()->isHidden());
    EXPECT_FALSE(Checked(59393));
}

TEST_F(ShellTest, ToolWindowTogglesCheckAndReportWhenTheyFail)
{
    EXPECT_TRUE(Enabled(32841));
    bool open = false;
    int result = 0;
    // The callback opens or closes only while `result` is 0 and returns that code, so the test can
    // choose between success and failure.
    frame->toggleMagnifier = [&] {
        open = !open && result == 0;
        return result;
    };
    frame->magnifierOpen = [&] { return open; };
    router->Execute(32841);
    EXPECT_TRUE(Checked(32841));
    router->Execute(32841);
    EXPECT_FALSE(Checked(32841));
    // A code other than 0 has to appear as a message, and since the window stays closed the
    // command must remain unchecked.
    result = 10002;
    router->Execute(32841);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("There is insufficient memory"));
    EXPECT_FALSE(Checked(32841));
    EXPECT_TRUE(Enabled(32815)); // the keyboard pointer, a window of its own
    // Both callbacks refer to locals of this test and must be removed before those go out of
    // scope.
    frame->toggleMagnifier = {};
    frame->magnifierOpen = {};
}

TEST_F(ShellTest, ClosingTheProgramAsksAboutEachDocumentOnce)
{
    UseAllFakes();
    app->MacroTemplate()->OpenDocumentFile(QString())->SetModifiedFlag();
    app->ImageTemplate()->OpenDocumentFile(QString())->SetModifiedFlag();
    prompter.answers = {CPrompter::No, CPrompter::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(prompter.shown.size(), 2u); // macro editor, then the image
    // The macro editor was answered with No, but the Cancel at the image stops the whole close, so
    // both documents are still there.
    EXPECT_EQ(app->DocManager().Documents().size(), 2);
    prompter.shown.clear();
    prompter.answers = {CPrompter::No, CPrompter::No};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(prompter.shown.size(), 2u);
    // The documents are gone only after pending events have been handled, so the list is read
    // after the flush.
    Flush();
    EXPECT_TRUE(app->DocManager().Documents().isEmpty());
}

TEST_F(ShellTest, BarPopupOffersCustomize)
{
    CQuibToolBar* bar = frame->Toolbar(128);
    Activate();
    QString item, dialog;
    // The outer timer fires while the popup is open. It sets the inner timer before pressing
    // Return, because that key opens the dialog and does not come back until the dialog closes;
    // set afterwards, the inner timer would never get to close it.
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup)
            return;
        item = popup->actions().value(0)->text();
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                dialog = w->windowTitle();
                w->close();
            }
        });
        popup->setActiveAction(popup->actions().value(0));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    // Shift+F10 is the keyboard's way to a context menu. The call returns only after popup and
    // dialog are done, so both captured texts can be checked right after it.
    QTest::keyClick(bar, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(item, "&Customize...");
    EXPECT_EQ(dialog, "Customize Toolbar - Standard");
}
