// The histogram of an 8000 x 8000 image with 12-bit values in 16-bit words, as the
// Histogram dialog computes it, against OpenCV's calcHist on the same words; and the
// stretch preview's repaint of an 8000 x 8000 8-bit image once its palette changed.
#include "core/OptionTable.h"
#include "image/HistoStretchRules.h"
#include "image/Histogram.h"
#include "kit/Kit.h"
#include "kit/KitPaint.h"
#include "pixels/TeskBitmap.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QImage>
#include <QPainter>

namespace {

constexpr int Size = 8000;

CTeskBitmap& Deep()
{
    static CTeskBitmap b;
    if (!b.IsAllocated())
        *b.Record() = Microscope12(Size);
    return b;
}

CTeskBitmap& Grey8()
{
    static CTeskBitmap b;
    if (!b.IsAllocated()) {
        KitCreateBitmap(b.Record(), 0, Size, Size, 8, kit::OrderGray);
        for (int y = 0; y < Size; ++y) {
            std::uint8_t* row = b.Record()->row(y);
            for (int x = 0; x < Size; ++x)
                row[x] = std::uint8_t((x / 31 + y / 17) * 13);
        }
    }
    return b;
}

void BM_HistogramOfDeepGrey(benchmark::State& state)
{
    CTeskBitmap& b = Deep();
    for (auto _ : state) {
        CHistogram h;
        if (h.Compute(b, QRect(0, 0, 540, 300), 2, true, true, true) != 0)
            state.SkipWithError("count failed");
        benchmark::DoNotOptimize(h.GetCount(100));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Size) * Size);
}

void BM_OpenCvCalcHistOfTheSameWords(benchmark::State& state)
{
    CTeskBitmap& b = Deep();
    const cv::Mat words(Size, Size, CV_16UC1, b.Record()->data.data(), std::size_t(b.BytesPerLine()));
    const int channels[] = {0};
    const int bins[] = {256};
    const float range[] = {0, 65536};
    const float* ranges[] = {range};
    for (auto _ : state) {
        cv::Mat hist;
        cv::calcHist(&words, 1, channels, cv::Mat(), hist, 1, bins, ranges);
        benchmark::DoNotOptimize(hist.data);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Size) * Size);
}

// One preview step: the stretched palette into the image, and the view's repaint of the
// whole image fitted into a 1000 x 1000 window.
void BM_StretchPreviewRepaint(benchmark::State& state)
{
    CTeskBitmap& b = Grey8();
    std::array<KitRgbQuad, 256> kept{};
    KitGetPalette(b.Record(), 0, 256, kept.data());
    QImage window(1000, 1000, QImage::Format_RGB32);
    int end = 128;
    for (auto _ : state) {
        end = end == 128 ? 200 : 128;
        const auto palette = histostretch::PreviewPalette(kept, {0, end, 0, 255}, 1);
        KitSetPalette(b.Record(), 0, 256, palette.data());
        QPainter p(&window);
        const KitRect source{0, 0, Size, Size}, destination{0, 0, 1000, 1000};
        if (KitPaintBitmap(&p, b.Record(), &source, &destination, nullptr, kit::RopSrcCopy) != kit::Ok)
            state.SkipWithError("paint failed");
    }
}

BENCHMARK(BM_HistogramOfDeepGrey)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvCalcHistOfTheSameWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StretchPreviewRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
