// Splicing: the bottom document's Splice (canvas, planes, undo snapshot and progress
// window) against OpenCV composing the same canvas (zeros, then the bottom and the top
// copied in), for small images and for 6000 x 4000 ones; an 8-bit grey bottom adds its
// conversion to 24 bits on both sides.
#include "image/ImageDoc.h"
#include "kit/Kit.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <map>
#include <memory>

namespace {

void Fill(KitBitmap& b, int w, int h, int bpp, std::uint32_t seed)
{
    KitCreateBitmap(&b, 0, w, h, bpp, bpp == 8 ? kit::OrderGray : kit::OrderBgr);
    const int bytes = bpp / 8 * w;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.row(y);
        for (int i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = std::uint8_t((i + y) / 40 + (seed >> 27));
        }
    }
}

struct Pair {
    CImageDoc top, bottom;
    CTeskBitmap original;
    int w = 0, h = 0;
    Pair(int width, int height, int bottomBpp) : w(width), h(height)
    {
        Fill(*top.GetBitmap()->Record(), w, h, 24, 1);
        Fill(*original.Record(), w, h, bottomBpp, 7);
        // A plane in each, a third full.
        for (CImageDoc* d : {&top, &bottom}) {
            d->GetBitmap()->Copy(d == &top ? top.GetBitmap() : &original);
            CTeskOverlay* p = d->GetOverlay(0);
            for (int y = 0; y < h / 3; ++y)
                p->PutSpan(y, 0, w - 1, true);
        }
    }
};

Pair& pair(int size, int bpp)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Pair>> pairs;
    auto& p = pairs[{size, bpp}];
    if (!p)
        p = size == 0 ? std::make_unique<Pair>(300, 200, bpp) : std::make_unique<Pair>(6000, 4000, bpp);
    return *p;
}

void BM_DocumentSplice(benchmark::State& state)
{
    Pair& p = pair(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        p.bottom.GetBitmap()->Copy(&p.original);
        CTeskOverlay* plane = p.bottom.GetOverlay(0);
        plane->Free();
        plane->Create(p.w, p.h);
        state.ResumeTiming();
        // The top's point a quarter in lies on the bottom's centre.
        if (p.bottom.Splice(&p.top, p.w / 4, p.h / 4, p.w / 2, p.h / 2) != 0)
            state.SkipWithError("splice failed");
    }
}

void BM_OpenCvCompose(benchmark::State& state)
{
    Pair& p = pair(int(state.range(0)), int(state.range(1)));
    KitBitmap& t = *p.top.GetBitmap()->Record();
    KitBitmap& b = *p.original.Record();
    const cv::Mat top(t.height, t.width, CV_8UC3, t.row(0), std::size_t(t.bytesPerLine));
    const cv::Mat bottom(b.height, b.width, b.bitsPerPixel == 8 ? CV_8UC1 : CV_8UC3, b.row(0),
                         std::size_t(b.bytesPerLine));
    const int ox = p.w / 2 - p.w / 4, oy = p.h / 2 - p.h / 4;
    for (auto _ : state) {
        cv::Mat canvas = cv::Mat::zeros(p.h + oy, p.w + ox, CV_8UC3);
        if (bottom.channels() == 1)
            cv::cvtColor(bottom, canvas(cv::Rect(0, 0, p.w, p.h)), cv::COLOR_GRAY2BGR);
        else
            bottom.copyTo(canvas(cv::Rect(0, 0, p.w, p.h)));
        top.copyTo(canvas(cv::Rect(ox, oy, p.w, p.h)));
        benchmark::DoNotOptimize(canvas.data);
    }
}

} // namespace

BENCHMARK(BM_DocumentSplice)->Args({0, 24})->Args({1, 24})->Args({1, 8})->ArgNames({"large", "bpp"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvCompose)->Args({0, 24})->Args({1, 24})->Args({1, 8})->ArgNames({"large", "bpp"})->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
