/*
 * Runs small macros through a MacroRunner on the Qt event loop and checks what it signals, in
 * which order, and what reaches the fake host. A successful start only queues the run, so nothing
 * happens until Recorder::waitEnd pumps events. The run then executes inside that pumping, and the
 * tests' timers fire in the middle of it to pause, resume or halt. The fixture's Recorder turns
 * the signals into a list of short words that the tests compare as a whole.
 */
#include "BasicTestSupport.h"

#include "basic/MacroRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace basictest;
using basic::EndReason;
using basic::MacroRunner;

namespace {

// Records the notifications in their order and waits for the end of a run.
struct Recorder {
    QStringList events;
    bool ended = false;
    // The lambdas capture this, so a Recorder must stay at its address for as long as the runner
    // can emit.
    explicit Recorder(MacroRunner& r)
    {
        QObject::connect(&r, &MacroRunner::runStarted, [this](QObject*) { events << "started"; });
        QObject::connect(&r, &MacroRunner::runPaused, [this](QObject*) { events << "paused"; });
        QObject::connect(&r, &MacroRunner::runResumed, [this](QObject*) { events << "resumed"; });
        QObject::connect(&r, &MacroRunner::runError, [this](QObject*, int line, const QString& m) {
            events << QString("error %1 %2").arg(line).arg(m);
        });
        QObject::connect(&r, &MacroRunner::runEnded, [this](QObject*, EndReason why) {
            events << (why == EndReason::Halted ? "halted" : why == EndReason::Error ? "ended-error" : "completed");
            ended = true;
        });
    }
    // Returns false on timeout instead of hanging. Since ended is not reset, one Recorder can wait
    // for one run.
    bool waitEnd(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (!ended && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return ended;
    }
};

const char* kEndless = "Sub Main\n Do While True\n  n = n + 1\n Loop\nEnd Sub\n";

class MacroRunnerTest : public ::testing::Test {
protected:
    MacroRunner runner;
    FakeHost host;
    // Must be declared after runner, because it connects to it during construction.
    Recorder rec{runner};
    QObject doc;
    void SetUp() override
    {
        runner.setHost(&host);
        runner.setHostName("Velmora Pro");
    }
};

TEST_F(MacroRunnerTest, StartReturnsBeforeTheRunAndRunsFromTheEventLoop)
{
    ASSERT_TRUE(runner.start(&doc, "Sub Main\n Debug.Print \"ran\"\nEnd Sub"));
    EXPECT_TRUE(runner.isRunning(&doc));
    EXPECT_TRUE(host.printed.isEmpty());
    // Even runStarted is held back until the event loop turns.
    EXPECT_TRUE(rec.events.isEmpty());
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_EQ(host.printed, QStringList{"ran"});
    EXPECT_EQ(rec.events, (QStringList{"started", "completed"}));
    EXPECT_FALSE(runner.isRunning());
}

TEST_F(MacroRunnerTest, PauseResumeAndHaltFromTimersInAnEndlessLoop)
{
    int pausedLine = 0;
    bool pausedState = false, runningWhilePaused = false;
    // Connected after the Recorder's own slot, so "paused" is already recorded here. The state is
    // read during the signal, while the resume is left to a timer so that it arrives once the
    // runner is really waiting.
    QObject::connect(&runner, &MacroRunner::runPaused, [&](QObject*) {
        pausedLine = runner.pausedLine();
        pausedState = runner.isPaused(&doc);
        runningWhilePaused = runner.isRunning(&doc);
        QTimer::singleShot(30, [&] { runner.resume(); });
    });
    QObject::connect(&runner, &MacroRunner::runResumed, [&](QObject*) {
        QTimer::singleShot(30, [&] { runner.requestHalt(); });
    });
    ASSERT_TRUE(runner.start(&doc, kEndless));
    QTimer::singleShot(50, [&] { runner.requestPause(); });
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_EQ(rec.events, (QStringList{"started", "paused", "resumed", "halted"}));
    EXPECT_TRUE(pausedState);
    EXPECT_TRUE(runningWhilePaused);
    // Timing decides which statement the pause hits, so both the loop head (2) and its body (3)
    // are accepted.
    EXPECT_GE(pausedLine, 2);
    EXPECT_LE(pausedLine, 3);
}

TEST_F(MacroRunnerTest, HaltWhilePausedEndsWithoutResume)
{
    QObject::connect(&runner, &MacroRunner::runPaused, [&](QObject*) {
        QTimer::singleShot(20, [&] { runner.requestHalt(); });
    });
    ASSERT_TRUE(runner.start(&doc, kEndless));
    QTimer::singleShot(30, [&] { runner.requestPause(); });
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_EQ(rec.events, (QStringList{"started", "paused", "halted"}));
}

TEST_F(MacroRunnerTest, OneRunAtATimeAndNoReentry)
{
    MacroRunner other;
    QObject doc2;
    bool againRefused = false, otherRefused = false;
    ASSERT_TRUE(runner.start(&doc, kEndless));
    EXPECT_EQ(MacroRunner::active(), &runner);
    // Both attempts are made from inside the running macro: one on the busy runner, one on a
    // second runner, which must be refused too.
    QTimer::singleShot(40, [&] {
        againRefused = !runner.start(&doc2, "Sub Main\nEnd Sub");
        otherRefused = !other.start(&doc2, "Sub Main\nEnd Sub");
        runner.requestHalt();
    });
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_TRUE(againRefused);
    EXPECT_TRUE(otherRefused);
    EXPECT_FALSE(other.isRunning());
    EXPECT_EQ(rec.events, (QStringList{"started", "halted"}));
    EXPECT_EQ(MacroRunner::active(), nullptr);
}

TEST_F(MacroRunnerTest, HaltBeforeTheRunBegins)
{
    ASSERT_TRUE(runner.start(&doc, "Sub Main\n Debug.Print 1\nEnd Sub"));
    // The run is queued but not begun. It still reports a start and an end, yet executes no
    // statement.
    runner.requestHalt();
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_TRUE(host.printed.isEmpty());
    EXPECT_EQ(rec.events, (QStringList{"started", "halted"}));
}

TEST_F(MacroRunnerTest, RuntimeErrorIsShownWithItsLineThenTheRunEnds)
{
    ASSERT_TRUE(runner.start(&doc, "Sub Main\n x = 1\n y = x / 0\nEnd Sub"));
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_EQ(host.shown, QStringList{QString("Velmora Pro|Line 3: Division by zero|%1").arg(basic::vbExclamation)});
    EXPECT_EQ(rec.events, (QStringList{"started", "error 3 Division by zero", "ended-error"}));
}

TEST_F(MacroRunnerTest, MalformedMacroIsRefusedWithItsLine)
{
    QString error;
    int line = 0;
    EXPECT_FALSE(runner.start(&doc, "Sub Main\n\n If x Then y = \nEnd Sub", &error, &line));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(error, "Expected: expression");
    EXPECT_EQ(host.shown.size(), 1);
    EXPECT_TRUE(host.shown.value(0).contains("Line 3: Expected: expression"));
    // A parse failure is reported by start itself, with neither a start nor an end signal, so
    // there is nothing to wait for.
    EXPECT_EQ(rec.events, QStringList{"error 3 Expected: expression"});
    EXPECT_FALSE(runner.isRunning());
}

TEST_F(MacroRunnerTest, WaitPumpsAndHonoursHalt)
{
    bool timerFired = false;
    ASSERT_TRUE(runner.start(&doc, "Sub Main\n Wait 30\nEnd Sub"));
    QTimer::singleShot(30, [&] { timerFired = true; });
    // The halt must cut the Wait short: had the Wait finished before 80 ms, the last event would
    // be "completed".
    QTimer::singleShot(80, [&] { runner.requestHalt(); });
    ASSERT_TRUE(rec.waitEnd());
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(rec.events.last(), "halted");
}

} // namespace
