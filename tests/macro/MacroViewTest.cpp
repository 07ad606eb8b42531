/*
 * Runs macros from CMacroDoc documents and checks what the view, the main window and the MDI area
 * do as a run starts, pauses, resumes and ends. Many tests install prompter.onMessage, call
 * OnMacroStart and wait with WaitIdle; the handler then acts from inside the running macro,
 * choosing its step by the message text. Options decide whether the menus are locked and the
 * playback window shown, and both must come and go with each active stretch. The last two tests
 * send keys through MacroSupport::Host() with no window active.
 */
#include "MacroFixture.h"

#include "framework/Guards.h"
#include "macro/PlaybackWnd.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

TEST_F(MacroTest, StartCodeAndNameGivenToTheEditor)
{
    CMacroDoc* doc = NewMacro("Sub Main\n FileExit\nEnd Sub\n");
    EXPECT_EQ(doc->Editor()->applicationName(), "Velmora Pro");
    // In SendKeys a percent sign stands for Alt, so "%FX" is Alt+F followed by a plain X, the two
    // keys expected below.
    EXPECT_EQ(doc->Editor()->startCode(), "Sub FileExit\rSendKeys \"%FX\"\rEnd Sub");
    EXPECT_EQ(doc->Editor()->frameShape(), QFrame::NoFrame);
    QStringList keys;
    // With this hook in place the keys are only noted down, so the FileExit of the macro doesn't
    // reach the menu.
    MacroSupport::Host().pressKey = [&](int key, Qt::KeyboardModifiers mods, const QString&) {
        keys << QKeySequence(key | mods).toString();
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    // Keys go one per turn of the event loop and may still be on their way when the run ends.
    (void)QTest::qWaitFor([&] { return keys.size() >= 2; }, 5000);
    // The hook refers to this test's local variables and must be gone before they are.
    MacroSupport::Host().pressKey = {};
    EXPECT_EQ(keys, (QStringList{"Alt+F", "X"}));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(MacroTest, WithoutTheOptionsARunLocksNothing)
{
    CMacroDoc* doc = NewMacro(kSteps);
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        EXPECT_TRUE(frame->MenusEnabled());
        EXPECT_FALSE(CFrameLockGuard::IsLocked());
        EXPECT_FALSE(ViewOf(doc)->PlaybackWnd());
        // The checks above need a run in progress, so the halt comes after them.
        app->HaltMacro();
    };
    doc->OnMacroStart();
    // The start itself holds both locks only while it is being processed.
    EXPECT_TRUE(frame->MenusEnabled());
    EXPECT_FALSE(CFrameLockGuard::IsLocked());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(prompter.Texts().contains("step 1"));
}

TEST_F(MacroTest, DisableDuringMacroLocksTheMenusForTheRunButPauseAndEnd)
{
    Opt(IntOpt::DisableDuringMacro) = 1;
    CMacroDoc* doc = NewMacro(kSteps);
    CMacroView* view = ViewOf(doc);
    // Shows that the pause handler really ran, and did so before step 2; otherwise its checks
    // could be passed over unnoticed.
    bool pausedChecked = false;
    // Ties the connection to this test. The runner isn't owned by the test, and ctx, declared
    // after the variables the handler uses, is destroyed before them and takes the connection with
    // it.
    QObject ctx;
    QObject::connect(&MacroSupport::Runner(), &basic::MacroRunner::runPaused, &ctx, [&] {
        // Paused: the lock is gone and every command works again.
        EXPECT_TRUE(frame->MenusEnabled());
        EXPECT_FALSE(view->HoldsRunGuard());
        // Compared with the count just before the command, so earlier beeps don't matter.
        const int beeps = prompter.beeps;
        EXPECT_TRUE(router->Execute(32854)); // resumes
        EXPECT_EQ(prompter.beeps, beeps);
        pausedChecked = true;
    });
    prompter.onMessage = [&](const QString& text) {
        if (text == "step 1") {
            EXPECT_FALSE(frame->MenusEnabled());
            EXPECT_TRUE(view->HoldsRunGuard());
            const int beeps = prompter.beeps;
            // Execute returns true for a refused command as well. The refusal shows only in the
            // extra beep and in the number of documents staying at 1.
            EXPECT_TRUE(router->Execute(32805)); // New Macro: refused with a beep
            EXPECT_EQ(prompter.beeps, beeps + 1);
            EXPECT_EQ(app->MacroDocuments().size(), 1);
            EXPECT_TRUE(router->Execute(32857)); // Pause passes
        } else if (text == "step 2") {
            EXPECT_TRUE(pausedChecked);
            // Put off to a later turn of the event loop, because the message can arrive before the
            // view has been told of the resume.
            QTimer::singleShot(0, [&] {
                // Resumed: locked again, once the notification is through.
                EXPECT_FALSE(frame->MenusEnabled());
                EXPECT_TRUE(router->Execute(32858)); // End passes
            });
        }
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    // Ending a run by command shows a message of its own, which is why kHalted closes the list.
    EXPECT_EQ(prompter.Texts(), (QStringList{"step 1", "step 2", kHalted}));
    EXPECT_TRUE(frame->MenusEnabled());
    EXPECT_FALSE(view->HoldsRunGuard());
    EXPECT_FALSE(CMenuLockGuard::IsLocked());
}

TEST_F(MacroTest, PlaybackWindowShowsAtTheTopRightForEveryActiveStretch)
{
    Opt(IntOpt::EndMacroDialog) = 1;
    frame->resize(800, 600);
    frame->move(40, 30);
    CMacroDoc* doc = NewMacro(kSteps);
    CMacroView* view = ViewOf(doc);
    // A QPointer turns null when its window is destroyed, which the check after the run depends
    // on.
    QPointer<CPlaybackWnd> first;
    QObject ctx;
    QObject::connect(&MacroSupport::Runner(), &basic::MacroRunner::runPaused, &ctx, [&] {
        EXPECT_FALSE(view->PlaybackWnd());
        // On a paused macro this resumes the run rather than starting it over: "step 1" appears
        // only once in the expected messages.
        doc->OnMacroStart();
    });
    prompter.onMessage = [&](const QString& text) {
        if (text == "step 1") {
            first = view->PlaybackWnd();
            ASSERT_TRUE(first);
            EXPECT_TRUE(first->isVisible());
            EXPECT_EQ(first->windowTitle(), "Playback in Progress...");
            EXPECT_EQ(first->EndButton()->text(), "&End Macro Playback");
            EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
            // QRect::topRight() lies one pixel inside the true edge. A frame at x 600 that is 240
            // wide gives 839, and the added pixel makes it 840.
            EXPECT_EQ(first->frameGeometry().topRight() + QPoint(1, 0), CPlaybackWnd::TopRightOf(frame));
            // Pausing here leads to the runPaused handler above, which expects the window gone and
            // resumes at once.
            doc->Pause();
        } else if (text == "step 2") {
            QTimer::singleShot(0, [&] {
                CPlaybackWnd* again = view->PlaybackWnd(); // a new one after the resume
                EXPECT_TRUE(again && again->isVisible());
                // If no window came back, the run is halted directly, so it still ends and the
                // failure is reported.
                if (again)
                    QTest::keyClick(again, Qt::Key_Escape);
                else
                    app->HaltMacro();
            });
        }
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    // Null means that the window from before the pause was destroyed, not merely hidden.
    EXPECT_FALSE(first);
    EXPECT_FALSE(view->PlaybackWnd());
    // Esc ended the run through Macro End.
    EXPECT_EQ(prompter.Texts(), (QStringList{"step 1", "step 2", kHalted}));
}

TEST_F(MacroTest, EndButtonOfThePlaybackWindowEndsTheRun)
{
    Opt(IntOpt::EndMacroDialog) = 1;
    CMacroDoc* doc = NewMacro(kLoop);
    prompter.onMessage = [&](const QString& text) {
        // The click is queued, so it happens after this handler has returned and not within it.
        if (text == "step 1")
            QTimer::singleShot(0, [&] { ViewOf(doc)->PlaybackWnd()->EndButton()->click(); });
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts(), (QStringList{"step 1", kHalted}));
    EXPECT_FALSE(ViewOf(doc)->PlaybackWnd());
}

TEST_F(MacroTest, RepeatedNotificationsLeaveNoLockOrWindowBehind)
{
    Opt(IntOpt::DisableDuringMacro) = 1;
    Opt(IntOpt::EndMacroDialog) = 1;
    // The macro is never started. The view's notifications are called directly, which allows
    // repeats and orders that a plain run doesn't give.
    CMacroView* view = ViewOf(NewMacro());
    // Pairs a notification with the state expected right after it; the menu lock and the playback
    // window must agree on that state.
    struct Step {
        void (CMacroView::*notify)();
        bool locked;
    };
    // start, start again, pause, resume, resume again, end; then a pause and an end twice.
    const Step steps[] = {{&CMacroView::OnRunActive, true},   {&CMacroView::OnRunActive, true},
                          {&CMacroView::OnRunInactive, false}, {&CMacroView::OnRunActive, true},
                          {&CMacroView::OnRunActive, true},   {&CMacroView::OnRunEnded, false},
                          {&CMacroView::OnRunInactive, false}, {&CMacroView::OnRunEnded, false}};
    for (const Step& s : steps) {
        (view->*s.notify)();
        // Locks must not add up: after two OnRunActive calls a single OnRunInactive has to free
        // the menus, as the third step checks. Releasing when nothing is held, as in the last two
        // steps, must change nothing.
        EXPECT_EQ(CMenuLockGuard::IsLocked(), s.locked);
        EXPECT_EQ(frame->MenusEnabled(), !s.locked);
        EXPECT_EQ(bool(view->PlaybackWnd()), s.locked);
        Flush();
        // Looks for the view's current window among the top-level ones. With no window the pointer
        // is null and the count is 0.
        EXPECT_EQ(QApplication::topLevelWidgets().count(view->PlaybackWnd()) , s.locked ? 1 : 0);
    }
}

TEST_F(MacroTest, TheEndBringsTheMacroWindowForward)
{
    CMacroDoc* doc = NewMacro(kSteps);
    CMacroDoc* other = NewMacro();
    QMdiArea* mdi = frame->MdiArea();
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        // Another window is brought forward in mid-run; otherwise the macro's window would still
        // be in front at the end and the last check would prove nothing.
        mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(CMacroDoc::GetFrame(other)));
        app->HaltMacro();
    };
    mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(CMacroDoc::GetFrame(doc)));
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    // currentSubWindow() still answers when the application isn't active, where activeSubWindow()
    // gives null.
    EXPECT_EQ(mdi->currentSubWindow(), CMacroDoc::GetFrame(doc));
}

TEST_F(MacroTest, WindowsDisabledForTheRunComeBackAfterIt)
{
    QMdiArea* mdi = frame->MdiArea();
    CMacroDoc* doc = NewMacro(kSteps);
    // The MDI area owns the window, so a QPointer is used to find out after the run whether it
    // still exists.
    QPointer<QMdiSubWindow> opened;
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        // What the Application object does with an image a running macro opens.
        opened = mdi->addSubWindow(new QWidget);
        opened->show();
        opened->setEnabled(false);
        app->HaltMacro();
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->isEnabled());
    opened->close();
    Flush();
}

TEST_F(MacroTest, ImagesOpenedDuringARunAskTheOneRunnerState)
{
    CMacroDoc* doc = NewMacro(kSteps);
    prompter.onMessage = [&](const QString& text) {
        if (text == "step 1") {
            EXPECT_TRUE(MacroState::IsMacroRunning());
            EXPECT_FALSE(MacroState::IsMacroPaused());
            EXPECT_TRUE(app->IsMacroRunning());
            doc->Pause();
        } else if (text == "step 2") {
            app->HaltMacro();
        }
    };
    QObject ctx;
    QObject::connect(&MacroSupport::Runner(), &basic::MacroRunner::runPaused, &ctx, [&] {
        // A paused macro still counts as running, so IsMacroRunning alone can't tell the two
        // states apart.
        EXPECT_TRUE(MacroState::IsMacroRunning());
        EXPECT_TRUE(MacroState::IsMacroPaused());
        EXPECT_TRUE(app->IsMacroPaused());
        doc->OnMacroStart();
    });
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(MacroState::IsMacroRunning());
    // Error reporting ends every macro through the same state.
    CMacroDoc* again = NewMacro(kSteps);
    // Drops the messages of the first run, since the comparison at the end covers the second one
    // only.
    prompter.shown.clear();
    prompter.onMessage = [&](const QString& text) {
        if (text == "step 1")
            MacroState::EndAllMacros();
    };
    again->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    // Ending through EndAllMacros puts kHalted in the list twice, where the End command and the
    // End button leave it there once.
    EXPECT_EQ(prompter.Texts(), (QStringList{"step 1", kHalted, kHalted}));
}

TEST_F(MacroTest, FileExitOfTheStartCodeReachesTheFileMenu)
{
    // This is the plain case, with the main window active before any key is sent; the next test
    // covers the one without an active window.
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CMacroDoc* doc = NewMacro("Sub Main\n FileExit\nEnd Sub\n");
    int exits = 0;
    QObject::connect(router->Action(57665), &QAction::triggered, [&] { ++exits; });
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    // The keys may arrive after the run has ended. Up to 20 waits of 10 ms give them about 200 ms,
    // and the loop stops at the first exit.
    for (int i = 0; i < 20 && exits == 0; ++i)
        QTest::qWait(10);
    EXPECT_EQ(exits, 1);
}

TEST_F(MacroTest, FileExitKeysReachTheMainWindowWhenNoWindowIsActive)
{
    // As on a display without a window manager: no window is active, none has the focus.
    Flush();
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // With an active window or a focused widget the keys would have an ordinary target, and the
    // fallback would go untested.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QAction* exitAction = router->Action(57665);
    // Exit itself would end the program under the test: Alt+F opens the File menu, and X
    // there is File, Exit.
    MacroSupport::Host().sendKeys("%F", true);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+F opened no menu";
    // The menu is recognised by the action it holds, not by its title.
    EXPECT_TRUE(menu->actions().contains(exitAction));
    // Closes the popup again so that it isn't left open after the test.
    MacroSupport::Host().sendKeys("{ESC}", true);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MacroTest, KeysReachAnOpenModalDialogWhenNoWindowIsActive)
{
    QMessageBox box(QMessageBox::Information, "Macro", "Done.", QMessageBox::Ok, frame);
    bool inactive = false;
    // Queued before exec(), so it runs inside the dialog's own event loop.
    QTimer::singleShot(0, &box, [&] {
        // Waits for the activation first; one that came later would undo the
        // setActiveWindow(nullptr) below.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        QApplication::setActiveWindow(nullptr);
        inactive = !QApplication::activeWindow() && !QApplication::focusWidget();
        MacroSupport::Host().sendKeys("{ENTER}", false);
    });
    // Keeps a key that went elsewhere from holding the test.
    QTimer::singleShot(5000, &box, [&] { box.done(-1); });
    // Only a key that reached the dialog gives Ok. The timer's -1 is a different result, so a lost
    // key fails here after five seconds.
    EXPECT_EQ(box.exec(), QMessageBox::Ok);
    EXPECT_TRUE(inactive);
}
