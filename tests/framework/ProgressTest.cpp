/*
 * Checks the progress window together with the main frame's status bar, the event pump behind its
 * updates and the throttle that decides which updates are shown. An update stores its position; if
 * it is shown, it also moves the bar, sets the message and lets events through, and its result
 * tells the caller whether Esc was pressed. Key presses are posted to the queue, so they take
 * effect inside the next pumping call, not when the test posts them. Tests without a ThrottleScope
 * expect consecutive updates to be shown at once. The guarded frame and the macro hooks are
 * process-wide, so the fixture sets and clears them around each test.
 */
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "core/ProgressThrottle.h"
#include "core/StringTable.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "framework/ProgressWnd.h"
#include "framework/PumpHelper.h"

#include "FakePrompter.h"
#include "ThrottleScope.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <memory>

namespace {

// Gives each test a visible main frame registered as the guarded one, and a fake prompter that
// collects messages in place of real boxes.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionTable::DefineOptions();
        frame = std::make_unique<CMainFrame>(nullptr);
        frame->resize(900, 600);
        SetGuardedFrame(frame.get());
        frame->show();
    }
    void TearDown() override
    {
        // The hooks capture the fixture and the guards keep a plain pointer to the frame, so both
        // are cleared before the frame is destroyed.
        MacroState::SetHooks({});
        SetGuardedFrame(nullptr);
        frame.reset();
    }

    // A macro that runs until something halts it.
    void runMacro()
    {
        MacroState::Hooks h;
        h.isRunning = [this] { return macroRunning; };
        // Halting just clears the flag that isRunning reads and counts the call, so a test can see
        // both that the macro stopped and that it was asked to.
        h.endAll = [this] {
            macroRunning = false;
            ++halts;
        };
        MacroState::SetHooks(h);
        macroRunning = true;
    }

    // Falls back to the frame when no widget has the focus, as on a platform that does not
    // activate windows, so a posted key has a receiver.
    QWidget* focus() const { return QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(); }
    void postKey(QWidget* to, int key, const QString& text = {})
    {
        // The event queue takes ownership of the posted event and deletes it after delivery, so it
        // must come from new.
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    }
    QStatusBar* status() const { return frame->statusBar(); }

    std::unique_ptr<CMainFrame> frame;
    FakePrompter prompter;
    bool macroRunning = false;
    int halts = 0;
};

} // namespace

TEST_F(ProgressTest, BarPositionFollowsSubRangeIn64Bits)
{
    // The position is subStart + position * (subEnd - subStart) / total in whole numbers: 20 + 50
    // * 40 / 200 = 30. A total of 0 gives the start instead of a division. 30,000,000 * 100 is
    // 3,000,000,000, more than a 32-bit int holds, so the product needs 64 bits. 300 of 100 would
    // give 300 and is cut to 100.
    struct Case {
        const char* name;
        int subStart, subEnd;
        long long position, total;
        int expected;
    } cases[] = {
        {"sub-range 20-60", 20, 60, 50, 200, 30},
        {"total 0 gives the start", 20, 60, 7, 0, 20},
        {"whole range", 0, 100, 1, 3, 33},
        {"pixel counts beyond 32 bits", 0, 100, 30'000'000, 40'000'000, 75},
        {"past the end stays on the bar", 0, 100, 300, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgressWnd progress(false);
        EXPECT_EQ(progress.SetSubRange(c.subStart, c.subEnd), c.subStart);
        EXPECT_FALSE(progress.SetProgress(c.position, c.total, "Busy", false));
        EXPECT_EQ(progress.Position(), c.expected);
        ASSERT_NE(progress.Bar(), nullptr);
        EXPECT_EQ(progress.Bar()->value(), c.expected);
    }
}

// The same update gives 20 + 40 / 2 = 40 inside the sub-range and 50 after Finish(), which goes
// back to 0 to 100. The window stays usable after Finish().
TEST_F(ProgressTest, FinishResetsTheSubRange)
{
    CProgressWnd progress(false);
    progress.SetSubRange(20, 60);
    progress.SetProgress(50, 100, "Busy", false);
    EXPECT_EQ(progress.Position(), 40);
    progress.Finish();
    EXPECT_EQ(progress.Bar()->value(), 0);
    EXPECT_TRUE(status()->currentMessage().isEmpty());
    progress.SetProgress(50, 100, "Busy", false);
    EXPECT_EQ(progress.Position(), 50);
}

TEST_F(ProgressTest, BarSitsInTheStatusBarWithItsText)
{
    {
        CProgressWnd progress(true);
        progress.SetProgress(1, 2, "Rotating", false);
        ASSERT_NE(progress.Bar(), nullptr);
        EXPECT_EQ(progress.Bar()->parentWidget(), status());
        EXPECT_TRUE(progress.Bar()->isVisible());
        EXPECT_EQ(progress.Bar()->x(), 280);
        EXPECT_GT(progress.Bar()->width(), 0);
        EXPECT_EQ(status()->currentMessage(), "Rotating (Esc to Cancel)");
    }
    // The inner scope has ended, so this sees what the destructor left behind: neither bar nor
    // message.
    EXPECT_EQ(status()->findChild<QProgressBar*>(), nullptr) << "the bar goes with the window";
    EXPECT_TRUE(status()->currentMessage().isEmpty());
    CProgressWnd plain(false);
    plain.SetProgress(1, 2, "Rotating", false);
    EXPECT_EQ(status()->currentMessage(), "Rotating");
}

TEST_F(ProgressTest, TextOfAStringIdOrWorking)
{
    StringTable::SetForTest(90101, "Filtering");
    // An id without a string must fall back to a general text instead of an empty message.
    StringTable::RemoveForTest(90102);
    CProgressWnd progress(false);
    progress.SetProgressId(0, 1, 90101, false);
    EXPECT_EQ(status()->currentMessage(), "Filtering");
    progress.SetProgressId(0, 1, 90102, false);
    EXPECT_EQ(status()->currentMessage(), "Working...");
    // The string table is global, so the changed entries are put back for later tests.
    StringTable::ResetForTest();
}

TEST_F(ProgressTest, EscCancelsReportsOnceAndHaltsTheMacro)
{
    runMacro();
    CProgressWnd progress(true);
    EXPECT_FALSE(progress.SetProgress(1, 10, "Busy", true));
    // The key waits in the queue until the next update pumps it; that update then returns true,
    // shows one message and halts the macro.
    postKey(focus(), Qt::Key_Escape);
    EXPECT_TRUE(progress.SetProgress(2, 10, "Busy", true));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Operation canceled at your request.");
    EXPECT_FALSE(macroRunning);
    // A lower bound, because the number of halt calls is not fixed, while the message must appear
    // exactly once.
    EXPECT_GE(halts, 1);
    EXPECT_FALSE(progress.SetProgress(3, 10, "Busy", true)) << "the cancel is not remembered";
}

TEST_F(ProgressTest, EscWithoutReportOrInAPlainWindow)
{
    {
        CProgressWnd quiet(true);
        postKey(focus(), Qt::Key_Escape);
        // The key was posted before the first update, which already pumps and therefore reports
        // the cancel itself.
        EXPECT_TRUE(quiet.SetProgress(1, 10, "Busy", false));
        EXPECT_TRUE(prompter.shown.empty()) << "callers that report themselves pass false";
    }
    CProgressWnd plain(false);
    postKey(focus(), Qt::Key_Escape);
    // A window created with false offers no cancel: Esc neither stops the work nor shows a
    // message, even with reporting asked for.
    EXPECT_FALSE(plain.SetProgress(1, 10, "Busy", true));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ProgressTest, HiddenStatusBarIsShownAndHiddenAgain)
{
    status()->hide();
    {
        CProgressWnd progress(false);
        // Creating the window leaves the status bar alone; the first shown update reveals it, and
        // the destructor hides it again because it was hidden before.
        EXPECT_FALSE(status()->isVisible());
        progress.SetProgress(1, 2, "Busy", false);
        EXPECT_TRUE(status()->isVisible());
    }
    EXPECT_FALSE(status()->isVisible());
}

// The bar is made by the first update, so a window destroyed without one has nothing to undo and
// must not clear a message set by others.
TEST_F(ProgressTest, WindowWithoutUpdateChangesNothing)
{
    status()->showMessage("Ready");
    {
        CProgressWnd progress(true);
        EXPECT_EQ(progress.Bar(), nullptr);
    }
    EXPECT_EQ(status()->currentMessage(), "Ready");
    EXPECT_EQ(status()->findChild<QProgressBar*>(), nullptr);
}

TEST_F(ProgressTest, UpdateReachedThroughThePumpDoesNothing)
{
    CProgressWnd progress(true);
    // Empty until the timer's lambda has run, which tells an update that returned false from one
    // that was not reached.
    std::optional<bool> nested;
    QTimer::singleShot(0, frame.get(), [&] { nested = progress.SetProgress(9, 10, "Nested", false); });
    // The zero timer fires within an outer update's pump. The limit of 100 turns a timer that does
    // not fire into a failed assertion instead of an endless loop.
    for (int i = 0; i < 100 && !nested; ++i)
        progress.SetProgress(1, 10, "Outer", false);
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(*nested);
    // The outer update gives 10; a nested one that took effect would have left 90.
    EXPECT_EQ(progress.Position(), 10) << "the nested update did not move the bar";
}

TEST_F(ProgressTest, PumpHoldsTheLocksAndDropsInputOutsideTheAllowedWindow)
{
    QWidget allowed;
    auto* inside = new QLineEdit(&allowed);
    QLineEdit outside;
    allowed.show();
    outside.show();
    bool lockedDuringPump = false;
    // Runs in the middle of the pump, the one moment when the locks can be observed, as they are
    // released again before Pump() returns.
    QTimer::singleShot(0, frame.get(), [&] {
        lockedDuringPump = CCloseLockGuard::IsLocked() && CMenuLockGuard::IsLocked() && PumpHelper::IsPumping();
    });
    postKey(inside, Qt::Key_A, "a");
    postKey(&outside, Qt::Key_B, "b");
    // Both keys are already queued. The one for the allowed window is delivered, the other is
    // discarded and not kept for later, and without Esc the result is false.
    EXPECT_FALSE(PumpHelper::Pump(false, &allowed));
    EXPECT_TRUE(lockedDuringPump);
    EXPECT_EQ(inside->text(), "a");
    EXPECT_EQ(outside.text(), "");
    EXPECT_FALSE(CCloseLockGuard::IsLocked() || CMenuLockGuard::IsLocked() || PumpHelper::IsPumping());
    EXPECT_TRUE(frame->MenusEnabled() && frame->CloseAllowed());
}

namespace {
// Counts real paint events, so a test can tell that a requested update() was carried out.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};
} // namespace

TEST_F(ProgressTest, PaintAndTimerEventsPassThePump)
{
    PaintCounter view;
    view.resize(50, 50);
    view.show();
    QCoreApplication::processEvents();
    // Showing the window paints it too; those paints are run first and forgotten, so the count
    // covers the update() below alone.
    view.paints = 0;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    view.update();
    // A paint may need several passes through the window system, so the loop pumps until both
    // events have come, at most 200 times.
    for (int i = 0; i < 200 && (ticks == 0 || view.paints == 0); ++i)
        PumpHelper::Pump(true, nullptr);
    EXPECT_GT(ticks, 0);
    EXPECT_GT(view.paints, 0);
}

TEST_F(ProgressTest, DialogOpenedDuringThePumpStaysAnswerable)
{
    QString typed;
    bool cancelled = false;
    // The dialog opens from inside the pump and runs its own event loop there. Both keys go to its
    // line edit, which passes Esc on to the dialog.
    QTimer::singleShot(0, frame.get(), [&] {
        QDialog question;
        auto* edit = new QLineEdit(&question);
        question.setModal(true);
        question.show();
        postKey(edit, Qt::Key_X, "x");
        postKey(edit, Qt::Key_Escape);
        // Ends exec() even if the keys are dropped, so a failure shows in the text instead of
        // hanging the test. With the dialog as context, the call lapses if the dialog is gone
        // first.
        QTimer::singleShot(0, &question, &QDialog::accept);
        question.exec();
        typed = edit->text();
    });
    cancelled = PumpHelper::Pump(true, nullptr);
    EXPECT_EQ(typed, "x");
    EXPECT_FALSE(cancelled) << "Esc in the question belongs to the question";
}

namespace {
// Counts the enable changes of the menu bar's titles.
class TitleChanges : public QObject {
public:
    explicit TitleChanges(QMenuBar* bar)
    {
        // Connects the titles present now, so the menus must exist before this object does. The
        // signal comes with a real change of state; setting the same state again is not counted.
        for (QAction* top : bar->actions())
            connect(top, &QAction::enabledChanged, this, [this] { ++changes; });
    }
    int changes = 0;
};
} // namespace

TEST_F(ProgressTest, UpdatesBetweenShownOnesOnlyKeepTheirPosition)
{
    // With an interval of 60000 no second update falls due by itself during the test, so MakeDue()
    // alone decides when one is shown.
    ThrottleScope throttle(60000);
    CProgressWnd progress(true);
    int texts = 0, events = 0;
    // Counts its calls, to prove that the text is built on demand and not for each update.
    const auto text = [&] {
        ++texts;
        return QString("Busy");
    };
    QTimer::singleShot(0, frame.get(), [&] { ++events; });
    EXPECT_FALSE(progress.Report(1, 10, text, false));
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(events, 1) << "the first update lets events through";
    EXPECT_EQ(status()->currentMessage(), "Busy (Esc to Cancel)");
    ASSERT_NE(progress.Bar(), nullptr);
    EXPECT_EQ(progress.Bar()->value(), 10);

    QTimer::singleShot(0, frame.get(), [&] { ++events; });
    for (int i = 2; i <= 9; ++i)
        EXPECT_FALSE(progress.Report(i, 10, text, false));
    EXPECT_EQ(texts, 1) << "no text is made for an update that is not shown";
    EXPECT_EQ(events, 1) << "nor are events let through";
    // The stored position follows every update, 9 of 10 giving 90, while the visible bar keeps the
    // 10 it last showed.
    EXPECT_EQ(progress.Position(), 90);
    EXPECT_EQ(progress.Bar()->value(), 10);

    ProgressThrottle::MakeDue();
    EXPECT_FALSE(progress.Report(7, 10, text, false));
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(events, 2);
    // The shown value comes from this update, not from the highest seen: the bar goes to 70 though
    // the stored position had reached 90.
    EXPECT_EQ(progress.Bar()->value(), 70);
}

TEST_F(ProgressTest, EscIsSeenByTheFirstUpdateAfterTheInterval)
{
    ThrottleScope throttle;
    CProgressWnd progress(true);
    // Uses up the first update, which is shown at once, so the Esc posted next has to wait for the
    // interval to pass.
    progress.SetProgress(0, 1000, "Busy", false);
    postKey(focus(), Qt::Key_Escape);
    QElapsedTimer clock;
    clock.start();
    int updates = 0, texts = 0;
    bool cancelled = false;
    // The time limit ends the loop if Esc is lost, and the remainder keeps the position below the
    // total however many updates run.
    while (!cancelled && clock.elapsed() < 5000) {
        ++updates;
        cancelled = progress.Report(updates % 1000, 1000, [&] {
            ++texts;
            return QString("Busy");
        }, false);
    }
    EXPECT_TRUE(cancelled);
    EXPECT_LE(texts, 1 + clock.elapsed() / ProgressThrottle::Interval()) << "shown at most once per interval";
    EXPECT_GT(updates, 10 * texts) << "the updates in between cost no pump";
}

TEST_F(ProgressTest, TheMenuLockChangesTheMenusOncePerOperationNotOncePerUpdate)
{
    const int titles = int(frame->menuBar()->actions().size());
    ASSERT_GT(titles, 0);
    TitleChanges seen(frame->menuBar());
    // True when all titles are disabled; one enabled title is enough for false.
    const auto titlesGrey = [&] {
        for (QAction* top : frame->menuBar()->actions())
            if (top->isEnabled())
                return false;
        return true;
    };
    {
        ThrottleScope throttle;
        CProgressWnd progress(false);
        QElapsedTimer clock;
        clock.start();
        // A long operation: every tenth update is shown and lets events through, for
        // longer than one interval.
        for (int row = 0; row < 2000 || clock.elapsed() < 3 * ProgressThrottle::Interval(); ++row) {
            if (row % 10 == 0)
                ProgressThrottle::MakeDue();
            progress.SetProgress(row % 2000, 2000, "Rotating", false);
            if (row > 0) {
                ASSERT_FALSE(frame->MenusEnabled()) << "locked for the whole operation";
            }
        }
        EXPECT_TRUE(titlesGrey()) << "an operation that lasts shows its lock";
        // Each pump takes and releases the menu lock as well. The progress window still holds it,
        // so the titles must not flicker.
        for (int i = 0; i < 20; ++i)
            PumpHelper::Pump(false);
    }
    EXPECT_TRUE(frame->MenusEnabled());
    EXPECT_FALSE(titlesGrey());
    // Each title may change twice, to grey and back: with 8 titles, at most 16 changes. The lower
    // bound below keeps the test from passing when nothing turned grey.
    EXPECT_LE(seen.changes, 2 * titles) << "greyed once and back once";
    EXPECT_GE(seen.changes, 2) << "the menus did grey";
}

TEST_F(ProgressTest, AnOperationShorterThanTheIntervalLeavesTheTitlesAlone)
{
    TitleChanges seen(frame->menuBar());
    {
        ThrottleScope throttle(60000);
        CProgressWnd progress(true);
        EXPECT_FALSE(progress.SetProgress(1, 2, "Busy", false));
        // The lock has two parts: commands are refused from the first update, while the titles
        // turn grey after the interval. A short operation therefore locks the menus without a
        // visible flash.
        EXPECT_FALSE(frame->MenusEnabled()) << "commands are refused at once";
        EXPECT_TRUE(frame->menuBar()->actions().front()->isEnabled());
    }
    EXPECT_TRUE(frame->MenusEnabled());
    EXPECT_EQ(seen.changes, 0);
}
