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
// The counters are ProgramBench.h's.
#include "ProgramBench.h"

#include "image/ImageDoc.h"
#include "image/ThresholdDialog.h"
#include "image/ThresholdMap.h"
#include "kit/Kit.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

constexpr int kSize = 8000;

using programbench::Compare;
using programbench::g_app;
using programbench::ProcessEvents;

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
    ProcessEvents();
    return doc;
}

void Close(CImageDoc* doc)
{
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    ProcessEvents();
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
        ProcessEvents();
        const CRangeRect r = dialog.Range(0).Rect();
        const QPoint handle(r.right + 2, (r.top + r.bottom) / 2);
        dialog.PressAt(handle);
        int step = 0;
        const cv::Mat& pixels = Pixels(false);
        cv::Mat selected;
        Compare(
            state, {},
            [&] {
                step = (step + 1) % 40;
                dialog.DragTo(handle + QPoint(2 * step, 0));
                ProcessEvents();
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
        ProcessEvents();
        const CRangeRect r = dialog.Range(0).Rect();
        const QPoint inside((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        dialog.PressAt(inside);
        int step = 0;
        const cv::Mat& pixels = Pixels(true);
        cv::Mat hls, selected;
        Compare(
            state, {},
            [&] {
                step = (step + 1) % 40;
                dialog.DragTo(inside + QPoint(2 * step, step));
                ProcessEvents();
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
        state, {},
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

int main(int argc, char** argv) { return programbench::RunProgramBenchmarks(argc, argv); }
