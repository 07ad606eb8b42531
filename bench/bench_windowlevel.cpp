// Window level of an 8000 x 8000 12-bit image into 8-bit grey: the image document's
// operation (undo snapshot and progress window included), the kit's call, and OpenCV's
// convertTo of the same words through the same linear window; and the kit's call with a
// table that marks values outside the window, which makes 24-bit colour.
#include "image/ImageDoc.h"
#include "kit/KitDlg.h"
#include "kit/KitProcess.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <vector>

namespace {

constexpr int Size = 8000;
constexpr int Start = 800, End = 2400;

const KitBitmap& Deep()
{
    static const KitBitmap b = Microscope12(Size);
    return b;
}

std::vector<KitRgbQuad> Table(bool mark)
{
    std::vector<KitRgbQuad> t(4096);
    KitWindowLevelChoice c;
    c.start = Start;
    c.end = End;
    KitFillWindowLevelTable(t.data(), 4096, 0, c, mark ? KitRgb(255, 0, 0) : KitRgb(0, 0, 0),
                            mark ? KitRgb(0, 0, 255) : KitRgb(255, 255, 255));
    return t;
}

void BM_WindowLevelDocumentTo8Bit(benchmark::State& state)
{
    const std::vector<KitRgbQuad> table = Table(false);
    CImageDoc doc;
    CTeskBitmap image;
    *image.Record() = Deep();
    for (auto _ : state) {
        state.PauseTiming();
        doc.ReplaceImage(&image);
        state.ResumeTiming();
        if (doc.WindowLevel(0, 11, table.data(), 4096) != 0)
            state.SkipWithError("window level failed");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Size) * Size);
}

void KitWindowLevel(benchmark::State& state, bool mark)
{
    const std::vector<KitRgbQuad> table = Table(mark);
    for (auto _ : state) {
        state.PauseTiming();
        KitBitmap b = Deep();
        state.ResumeTiming();
        if (KitWindowLevelBitmap(&b, 0, 11, table.data(), 4096, kit::WindowLevelLimit) != kit::Ok)
            state.SkipWithError("window level failed");
        benchmark::DoNotOptimize(b.data.data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Size) * Size);
}

void BM_WindowLevelKitTo8Bit(benchmark::State& state) { KitWindowLevel(state, false); }
void BM_WindowLevelKitMarkedTo24Bit(benchmark::State& state) { KitWindowLevel(state, true); }

// The same window on the stored words (value x 16): v' = (v - Start) x 255 / (End - Start).
void BM_OpenCvConvertToOfTheSameWords(benchmark::State& state)
{
    const KitBitmap& b = Deep();
    const cv::Mat words(Size, Size, CV_16UC1, const_cast<std::uint8_t*>(b.data.data()), std::size_t(b.bytesPerLine));
    const double alpha = 255.0 / (16.0 * (End - Start)), beta = -Start * 255.0 / (End - Start);
    for (auto _ : state) {
        cv::Mat out;
        words.convertTo(out, CV_8U, alpha, beta);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(Size) * Size);
}

BENCHMARK(BM_WindowLevelDocumentTo8Bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowLevelKitTo8Bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvConvertToOfTheSameWords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowLevelKitMarkedTo24Bit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
