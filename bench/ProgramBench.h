#pragma once
// What the benchmarks of the running program share: a program on the offscreen platform
// whose settings, data and bus are never the user's, a prompter that answers without a
// user, and the side-by-side timing of ours against a peer.
//
// Compare times both sides in every iteration, alternately; the benchmark's time is ours,
// and the counters give the other side ("peer_ms"), the ratio ours / peer over all
// iterations ("ratio") and that of the best iteration of each ("ratio_best").
#include "app/TeskApp.h"
#include "core/Prompter.h"
#include "framework/Document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace programbench {

// Messages of a run without a user: shown nowhere, questions answered with their default.
class QuietPrompter : public CPrompter {
public:
    void ErrorDialog(const QString&, const QString&, int, int, bool) override {}
    int MessageBox(const QString&, const QString&, Buttons buttons, Icon, bool) override
    {
        return buttons == Buttons::Ok ? Ok : Yes;
    }
    void Beep() override {}
};

inline std::unique_ptr<QTemporaryDir> g_root;
inline CTeskApp* g_app = nullptr;

inline QString RootPath() { return g_root->path(); }

inline double ElapsedSeconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) * 1e-9;
}

// Ours and the peer in turn; the iteration's time is ours.
inline void Compare(benchmark::State& state, const std::function<void()>& prepare, const std::function<void()>& ours,
                    const std::function<void()>& peer)
{
    double oursTotal = 0, peerTotal = 0, oursBest = 1e30, peerBest = 1e30;
    for (auto _ : state) {
        if (prepare)
            prepare();
        const double p = ElapsedSeconds(peer);
        peerTotal += p;
        peerBest = std::min(peerBest, p);
        if (prepare)
            prepare();
        const double t = ElapsedSeconds(ours);
        oursTotal += t;
        oursBest = std::min(oursBest, t);
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["peer_ms"] = peerTotal / n * 1e3;
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    // On a loaded machine the best of each side says more than the means.
    state.counters["ratio_best"] = peerBest < 1e30 && peerBest > 0 ? oursBest / peerBest : 0;
}

inline void ProcessEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Starts the program, runs every benchmark and ends the program without saving.
inline int RunProgramBenchmarks(int argc, char** argv)
{
    g_root = std::make_unique<QTemporaryDir>();
    if (!g_root->isValid())
        return 2;
    const QByteArray root = g_root->path().toUtf8();
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No automation server: the run must not meet a program of the user's on the bus.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    QApplication qapp(argc, argv);
    int rc = 0;
    {
        CTeskApp app;
        g_app = &app;
        if (!app.InitInstance({"tesk"}))
            return 1;
        QuietPrompter quiet;
        CPrompter* previous = SetPrompter(&quiet);
        ProcessEvents();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (CDocument* d : app.DocManager().Documents())
            d->SetModifiedFlag(false);
        app.DocManager().CloseAllDocuments();
        ProcessEvents();
        rc = app.ExitInstance();
        SetPrompter(previous);
        g_app = nullptr;
    }
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    return rc;
}

} // namespace programbench
