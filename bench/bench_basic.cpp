// The interpreter against CPython on the same loop:
//   For i = 1 To 10000000: s = s + a(i Mod 100) * 2: Next
// BM_BasicLoop runs it in our engine; BM_PythonLoop times the same loop in python3 (timed
// inside Python, so interpreter start-up is not counted).
#include "basic/BasicInterpreter.h"

#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

// Keep this a multiple of 100: the sum the macro expects counts whole blocks of 100 steps.
constexpr int kIterations = 10000000;

void BM_BasicLoop(benchmark::State& state)
{
    // The macro checks its own result. Over 100 consecutive steps i Mod 100 takes each value from
    // 0 to 99 once and a(k) * 2 is k, so a block adds 4950, and 100000 blocks give 495000000.
    // These sums are exact in a double, so <> needs no tolerance; the 'f' format keeps the number
    // free of an exponent.
    const QString code = QString(
        "Sub Main\n"
        "    Dim a(99) As Double\n"
        "    For k = 0 To 99: a(k) = k * 0.5: Next\n"
        "    s = 0\n"
        "    For i = 1 To %1: s = s + a(i Mod 100) * 2: Next\n"
        "    If s <> %2 Then Error 5\n"
        "End Sub\n").arg(kIterations).arg(QString::number(double(kIterations / 100) * 4950.0, 'f', 0));
    basic::Interpreter in;
    // Parsing happens once, ahead of the loop, so only run() is timed.
    if (!in.load(code)) {
        state.SkipWithError("macro does not parse");
        return;
    }
    for (auto _ : state) {
        const basic::RunResult r = in.run();
        if (r.reason != basic::EndReason::Completed) {
            state.SkipWithError(basic::Interpreter::describe(r.error).toUtf8().constData());
            return;
        }
    }
    state.counters["iterations/s"] = benchmark::Counter(double(kIterations), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BasicLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PythonLoop(benchmark::State& state)
{
    // Python's range leaves out its end, so + 1 makes it cover 1 to kIterations as the macro's For
    // does.
    const QString script = QString(
        "import time\n"
        "def main():\n"
        "    a = [k * 0.5 for k in range(100)]\n"
        "    s = 0\n"
        "    for i in range(1, %1 + 1):\n"
        "        s = s + a[i % 100] * 2\n"
        "    return s\n"
        "t = time.perf_counter()\n"
        "main()\n"
        "print(time.perf_counter() - t)\n").arg(kIterations);
    for (auto _ : state) {
        QProcess p;
        p.start("python3", {"-c", script});
        // Waits up to ten minutes. The wait also returns false when python3 cannot be started, and
        // the exit code is read only once the process has finished.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("python3 did not run");
            return;
        }
        bool ok = false;
        const double seconds = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (!ok) {
            state.SkipWithError("python3 gave no timing");
            return;
        }
        // Python's own figure is what gets reported, because the registration below asks for
        // UseManualTime.
        state.SetIterationTime(seconds);
    }
    state.counters["iterations/s"] = benchmark::Counter(double(kIterations), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PythonLoop)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
