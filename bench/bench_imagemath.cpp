// Image math on two 8000 x 8000 24-bit images: the document's Combine (undo snapshot,
// progress window and all) and the kit's bare combine, against OpenCV's saturating add
// and scaled divide of the same pixels.
#include "image/ImageDoc.h"
#include "kit/Kit.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

namespace {

constexpr int Size = 8000;

void Fill(KitBitmap& b, std::uint32_t seed)
{
    KitCreateBitmap(&b, 0, Size, Size, 24);
    for (int y = 0; y < Size; ++y) {
        std::uint8_t* row = b.row(y);
        for (int i = 0; i < 3 * Size; ++i) {
            seed = seed * 1664525u + 1013904223u;
            row[i] = std::uint8_t((i / 3 + y) / 40 + (seed >> 27));
        }
    }
}

struct Images {
    CImageDoc destination, source;
    Images()
    {
        Fill(*destination.GetBitmap()->Record(), 1);
        Fill(*source.GetBitmap()->Record(), 7);
    }
};

Images& images()
{
    static Images i;
    return i;
}

cv::Mat MatOf(KitBitmap& b) { return cv::Mat(b.height, b.width, CV_8UC3, b.row(0), std::size_t(b.bytesPerLine)); }

void BM_DocumentCombine(benchmark::State& state)
{
    Images& i = images();
    const int code = int(state.range(0));
    for (auto _ : state)
        if (i.destination.Combine(&i.source, code) != 0)
            state.SkipWithError("combine failed");
}

void BM_KitCombine(benchmark::State& state)
{
    Images& i = images();
    const int code = int(state.range(0));
    for (auto _ : state)
        if (KitCombineBitmap(i.destination.GetBitmap()->Record(), 0, 0, Size, Size, i.source.GetBitmap()->Record(), 0,
                             0, code) != kit::Ok)
            state.SkipWithError("combine failed");
}

void BM_OpenCvAdd(benchmark::State& state)
{
    Images& i = images();
    cv::Mat d = MatOf(*i.destination.GetBitmap()->Record()), s = MatOf(*i.source.GetBitmap()->Record());
    for (auto _ : state) {
        cv::add(d, s, d);
        benchmark::DoNotOptimize(d.data);
    }
}

void BM_OpenCvDivide(benchmark::State& state)
{
    Images& i = images();
    cv::Mat d = MatOf(*i.destination.GetBitmap()->Record()), s = MatOf(*i.source.GetBitmap()->Record());
    for (auto _ : state) {
        cv::divide(d, s, d, 255.0);
        benchmark::DoNotOptimize(d.data);
    }
}

} // namespace

BENCHMARK(BM_DocumentCombine)->Arg(kit::CombineAdd)->Arg(kit::CombineDivide)->ArgName("code")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitCombine)->Arg(kit::CombineAdd)->Arg(kit::CombineDivide)->ArgName("code")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvAdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDivide)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
