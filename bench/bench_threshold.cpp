// The threshold dialog on 8000 x 8000 images in the running program (main window, image
// window, progress windows), against OpenCV doing the pixel work a preview without a
// palette would have to do, side by side in one run:
//
// - A preview step on an 8-bit grey image: one tracker move in the intensity dialog, the
//   palette rewritten and the image window and the dialog repainted, against
//   cv::inRange of the same pixels (one recomputed selection).
// - A step in the colour dialog on a 24-bit image: one tracker move and the map's repaint,
//   against cv::cvtColor to HLS and cv::inRange of the same pixels.
// - Opening the colour dialog (its map of the image's colours, with its progress window)
//   against cv::cvtColor to HLS of the same pixels.
//
// The counters give the peer ("peer_ms") and ours over the peer ("ratio", over all
// iterations; "ratio_best", best iteration of each).
#include "app/TeskApp.h"
#include "core/Prompter.h"
#include "image/ImageDoc.h"
#include "image/ThresholdDialog.h"
#include "image/ThresholdMap.h"
#include "kit/Kit.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace {

constexpr int kSize = 8000;

class QuietPrompter : public CPrompter {
public:
    void ErrorDialog(const QString&, const QString&, int, int, bool) override {}
    int MessageBox(const QString&, const QString&, Buttons buttons, Icon, bool) override
    {
        return buttons == Buttons::Ok ? Ok : No;
    }
    void Beep() override {}
};

CTeskApp* g_app = nullptr;

double elapsedSeconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) * 1e-9;
}

void Compare(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer)
{
    double oursTotal = 0, peerTotal = 0, oursBest = 1e30, peerBest = 1e30;
    for (auto _ : state) {
        const double p = elapsedSeconds(peer);
        peerTotal += p;
        peerBest = std::min(peerBest, p);
        const double t = elapsedSeconds(ours);
        oursTotal += t;
        oursBest = std::min(oursBest, t);
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["peer_ms"] = peerTotal / n * 1e3;
    state.counters["ratio"] = peerTotal > 0 ? oursTotal / peerTotal : 0;
    state.counters["ratio_best"] = peerBest > 0 && peerBest < 1e30 ? oursBest / peerBest : 0;
}

void processEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Smooth blobs of every level (8-bit grey) or colour (24-bit), as micrographs have.
const cv::Mat& Pixels(bool colour)
{
    static cv::Mat grey, bgr;
    cv::Mat& m = colour ? bgr : grey;
    if (m.empty()) {
        cv::Mat noise(kSize / 16, kSize / 16, colour ? CV_8UC3 : CV_8UC1);
        cv::randu(noise, 0, 256);
        cv::GaussianBlur(noise, noise, cv::Size(5, 5), 1.5);
        cv::resize(noise, m, cv::Size(kSize, kSize), 0, 0, cv::INTER_LINEAR);
    }
    return m;
}

CImageDoc* OpenImage(bool colour)
{
    const cv::Mat& m = Pixels(colour);
    CTeskBitmap b;
    if (KitCreateBitmap(b.Record(), 0, kSize, kSize, colour ? 24 : 8, colour ? kit::OrderBgr : kit::OrderGray)
        != kit::Ok)
        return nullptr;
    for (int y = 0; y < kSize; ++y)
        std::memcpy(b.Record()->row(y), m.ptr(y), std::size_t(kSize) * (colour ? 3 : 1));
    auto* doc = qobject_cast<CImageDoc*>(g_app->ImageTemplate()->OpenDocumentFile(QString()));
    if (!doc || doc->ReplaceImage(&b) != 0)
        return nullptr;
    doc->SetModifiedFlag(false);
    processEvents();
    return doc;
}

void Close(CImageDoc* doc)
{
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    processEvents();
}

void BM_IntensityPreviewStep8Bit(benchmark::State& state)
{
    CImageDoc* doc = OpenImage(false);
    if (!doc)
        return state.SkipWithError("no image");
    {
        CThresholdDialog dialog(*doc, true, CImageDoc::MainFrame());
        if (dialog.Prepare() != 0 || !dialog.IsPreviewing())
            return state.SkipWithError("no preview");
        dialog.show();
        processEvents();
        const CRangeRect r = dialog.Range(0).Rect();
        const QPoint handle(r.right + 2, (r.top + r.bottom) / 2);
        dialog.PressAt(handle);
        int step = 0;
        const cv::Mat& pixels = Pixels(false);
        cv::Mat selected;
        Compare(
            state,
            [&] {
                step = (step + 1) % 40;
                dialog.DragTo(handle + QPoint(2 * step, 0));
                processEvents();
            },
            [&] { cv::inRange(pixels, cv::Scalar(40), cv::Scalar(120 + step), selected); });
        dialog.ReleaseAt(handle);
        dialog.reject();
    }
    Close(doc);
}

void BM_ColorMapStep24Bit(benchmark::State& state)
{
    CImageDoc* doc = OpenImage(true);
    if (!doc)
        return state.SkipWithError("no image");
    {
        CThresholdDialog dialog(*doc, false, CImageDoc::MainFrame());
        if (dialog.Prepare() != 0)
            return state.SkipWithError("no dialog");
        dialog.show();
        processEvents();
        const CRangeRect r = dialog.Range(0).Rect();
        const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        dialog.PressAt(inside);
        int step = 0;
        const cv::Mat& pixels = Pixels(true);
        cv::Mat hls, selected;
        Compare(
            state,
            [&] {
                step = (step + 1) % 40;
                dialog.DragTo(inside + QPoint(2 * step, step));
                processEvents();
            },
            [&] {
                cv::cvtColor(pixels, hls, cv::COLOR_BGR2HLS_FULL);
                cv::inRange(hls, cv::Scalar(10 + step, 0, 30), cv::Scalar(60 + step, 255, 200), selected);
            });
        dialog.ReleaseAt(inside);
        dialog.reject();
    }
    Close(doc);
}

void BM_OpenColorDialog24Bit(benchmark::State& state)
{
    CImageDoc* doc = OpenImage(true);
    if (!doc)
        return state.SkipWithError("no image");
    const cv::Mat& pixels = Pixels(true);
    cv::Mat hls;
    Compare(
        state,
        [&] {
            CThresholdDialog dialog(*doc, false, CImageDoc::MainFrame());
            if (dialog.Prepare() != 0)
                state.SkipWithError("no dialog");
            dialog.reject();
        },
        [&] { cv::cvtColor(pixels, hls, cv::COLOR_BGR2HLS_FULL); });
    Close(doc);
}

BENCHMARK(BM_IntensityPreviewStep8Bit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_ColorMapStep24Bit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);
BENCHMARK(BM_OpenColorDialog24Bit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    const QByteArray path = root.path().toUtf8();
    setenv("XDG_CONFIG_HOME", (path + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (path + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (path + "/cache").constData(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
        processEvents();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (CDocument* d : app.DocManager().Documents())
            d->SetModifiedFlag(false);
        app.DocManager().CloseAllDocuments();
        processEvents();
        rc = app.ExitInstance();
        SetPrompter(previous);
        g_app = nullptr;
    }
    if (!bus.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    return rc;
}
