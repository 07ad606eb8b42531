// Image math on two 8000 x 8000 24-bit images: the document's Combine (undo snapshot,
// progress window and all) and the kit's bare combine, against OpenCV's saturating add
// and scaled divide of the same pixels. Clear-field correction of an 8000 x 8000 32-bit
// grey image: the document's equalisation and the pseudo clear field (both with their
// progress), against OpenCV's scaled divide and a bilinear resize of the cell maxima.
#include "image/ImageDoc.h"
#include "kit/Kit.h"
#include "pixels/ClearFieldBitmap.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace {

constexpr int Size = 8000;

// The ramp counts columns in pixels (i / 3), so the three channels of a pixel share it and differ
// only by noise of 0 to 31. It reaches 399 at the far corner, so the cast wraps it at 256. The
// same seed gives the same pixels.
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

// A header over the kit's own memory, not a copy: what OpenCV writes lands in the bitmap, and the
// matrix is good only while that buffer stays in place. Passing bytesPerLine as the step allows
// for padded rows.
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
        // Saturates at 255 and writes back into the destination, so the next iteration adds to
        // this sum.
        cv::add(d, s, d);
        benchmark::DoNotOptimize(d.data);
    }
}

void BM_OpenCvDivide(benchmark::State& state)
{
    Images& i = images();
    cv::Mat d = MatOf(*i.destination.GetBitmap()->Record()), s = MatOf(*i.source.GetBitmap()->Record());
    for (auto _ : state) {
        // Computes d * 255 / s, rounded and held to 0..255: 40 over 100 gives 102, 100 over 50
        // gives 255. For 8-bit data OpenCV gives 0 where the divisor is 0.
        cv::divide(d, s, d, 255.0);
        benchmark::DoNotOptimize(d.data);
    }
}

void FillGrey32(KitBitmap& b, bool field)
{
    KitCreateBitmap(&b, 0, Size, Size, 32);
    for (int y = 0; y < Size; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < Size; ++x) {
            const int dx = x - Size / 2, dy = y - Size / 2;
            // Light falls with the square of the distance from the centre: 250 there, and 250 -
            // 32000000 * 100 / 32000000 = 150 at corner (0, 0). That product is 3.2e9, beyond a
            // 32-bit int, hence the 64-bit casts.
            const int light = 250 - int((std::int64_t(dx) * dx + std::int64_t(dy) * dy) * 100 / (std::int64_t(Size) * Size / 2));
            // The picture is a chessboard of 64-pixel squares, 90 or 180, dimmed by the same light
            // as the field. At the centre 90 * 250 / 255 gives 88, and dividing by the field's 250
            // with a scale of 255 brings back 90.
            const int v = field ? light : ((x / 64 + y / 64) % 2 ? 180 : 90) * light / 255;
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = std::uint8_t(v);
            row[4 * x + 3] = 0;
        }
    }
}

struct Grey32 {
    CImageDoc image, field;
    Grey32()
    {
        FillGrey32(*image.GetBitmap()->Record(), false);
        FillGrey32(*field.GetBitmap()->Record(), true);
    }
};

Grey32& grey32()
{
    static Grey32 g;
    return g;
}

cv::Mat Mat4(KitBitmap& b) { return cv::Mat(b.height, b.width, CV_8UC4, b.row(0), std::size_t(b.bytesPerLine)); }

void BM_DocumentClearFieldEqualization(benchmark::State& state)
{
    Grey32& g = grey32();
    for (auto _ : state)
        if (g.image.ClearFieldEqualization(g.field.GetBitmap()) != 0)
            state.SkipWithError("equalisation failed");
}

void BM_OpenCvDivideByField(benchmark::State& state)
{
    Grey32& g = grey32();
    cv::Mat image = Mat4(*g.image.GetBitmap()->Record()), field = Mat4(*g.field.GetBitmap()->Record());
    for (auto _ : state) {
        cv::divide(image, field, image, 255.0);
        benchmark::DoNotOptimize(image.data);
    }
}

void BM_PseudoClearField(benchmark::State& state)
{
    Grey32& g = grey32();
    for (auto _ : state) {
        CClearFieldBitmap field;
        if (field.Create(*g.image.GetBitmap(), 5, 5) != 0)
            state.SkipWithError("pseudo clear field failed");
        benchmark::DoNotOptimize(field.Record()->data.data());
    }
}

// The same idea in OpenCV: cell maxima by a max-reducing resize, then bilinear up.
void BM_OpenCvCellMaximaResize(benchmark::State& state)
{
    Grey32& g = grey32();
    cv::Mat image = Mat4(*g.image.GetBitmap()->Record());
    cv::Mat out;
    for (auto _ : state) {
        cv::Mat red, cells(5, 5, CV_8U);
        // One channel is enough, since FillGrey32 gives the first three the same value.
        cv::extractChannel(image, red, 2);
        for (int cy = 0; cy < 5; ++cy)
            for (int cx = 0; cx < 5; ++cx) {
                double max = 0;
                // Size divides by 5, so squares of 1600 pixels tile the image with no remainder.
                // The 5 x 5 grid must match the one BM_PseudoClearField passes to Create, or the
                // two rows time different work.
                cv::minMaxLoc(red(cv::Rect(cx * Size / 5, cy * Size / 5, Size / 5, Size / 5)), nullptr, &max);
                cells.at<std::uint8_t>(cy, cx) = std::uint8_t(max);
            }
        cv::resize(cells, out, cv::Size(Size, Size), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

// UseRealTime reports wall time; the default CPU time is that of the calling thread and would miss
// work done on other threads.
BENCHMARK(BM_DocumentClearFieldEqualization)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDivideByField)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PseudoClearField)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvCellMaximaResize)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each of the two Arg calls makes a run of its own, which the benchmark reads back as
// state.range(0).
BENCHMARK(BM_DocumentCombine)->Arg(kit::CombineAdd)->Arg(kit::CombineDivide)->ArgName("code")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitCombine)->Arg(kit::CombineAdd)->Arg(kit::CombineDivide)->ArgName("code")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvAdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvDivide)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) { return RunWidgetBenchmarks(argc, argv); }
