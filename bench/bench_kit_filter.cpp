// The kit's filters on an 8000 x 8000 image against OpenCV run bare on a matrix of the
// same pixels: what the conversion to and from the working matrix and the strips cost.
#include "kit/Kit.h"
#include "kit/KitProcess.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <numeric>
#include <vector>

namespace {

// Pairs kit filters with the OpenCV call that does comparable work, on gray and 24-bit images of
// the same synthetic pixels. image() builds each source on first use and keeps it; mat() turns it
// into a matrix for the bare runs. The oilify and the window-of-4 median have no OpenCV
// counterpart here and are timed alone.
constexpr int Side = 8000;

KitBitmap& image(int bpp)
{
    static KitBitmap gray, rgb;
    KitBitmap& b = bpp == 8 ? gray : rgb;
    // An unallocated bitmap marks the first request for this depth; later calls reuse the pixels.
    if (!b.allocated()) {
        KitCreateBitmap(&b, 1, Side, Side, bpp, bpp == 8 ? kit::OrderGray : kit::OrderBgr);
        // The counter is one byte wide, so the values run 0 to 255 and start again, across row
        // boundaries too.
        std::iota(b.data.begin(), b.data.end(), std::uint8_t(0));
    }
    return b;
}

cv::Mat mat(int bpp)
{
    KitBitmap& b = image(bpp);
    // The Mat constructor only wraps the kit's buffer, with the kit's row stride; clone() gives
    // the caller pixels that do not alias the static image.
    return cv::Mat(Side, Side, bpp == 8 ? CV_8UC1 : CV_8UC3, b.data.data(), std::size_t(b.bytesPerLine)).clone();
}

void KitSharpen8(benchmark::State& state)
{
    KitBitmap b = image(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(KitSpatialFilter(&b, kit::FilterSharpen));
}

void BareFilter2D8(benchmark::State& state)
{
    cv::Mat m = mat(8), out;
    // The weights sum to 9 - 8 = 1, so flat areas keep their value: nine pixels of 50 give 450 -
    // 400 = 50.
    const cv::Mat k = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 9, -1, -1, -1, -1);
    for (auto _ : state) {
        // Depth -1 keeps the source's 8-bit type, and Point(-1, -1) centres the kernel on the
        // pixel.
        cv::filter2D(m, out, -1, k, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

void KitMedian3Rgb(benchmark::State& state)
{
    KitBitmap b = image(24);
    for (auto _ : state)
        benchmark::DoNotOptimize(KitMedianFilter(&b, 3));
}

void BareMedian3Rgb(benchmark::State& state)
{
    cv::Mat m = mat(24), out;
    for (auto _ : state) {
        cv::medianBlur(m, out, 3);
        benchmark::DoNotOptimize(out.data);
    }
}

void KitAverage5Rgb(benchmark::State& state)
{
    KitBitmap b = image(24);
    for (auto _ : state)
        benchmark::DoNotOptimize(KitAverageFilter(&b, 5));
}

void BareBlur5Rgb(benchmark::State& state)
{
    cv::Mat m = mat(24), out;
    for (auto _ : state) {
        cv::blur(m, out, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

void KitMapChannelsRgb(benchmark::State& state)
{
    KitBitmap b = image(24);
    // An inverting table: 0 maps to 255 and 200 to 55. BareLutRgb builds the same mapping in 8
    // bits, so keep the two in step.
    std::vector<int> table(256);
    for (int v = 0; v < 256; ++v)
        table[std::size_t(v)] = 255 - v;
    for (auto _ : state)
        benchmark::DoNotOptimize(KitMapChannels(&b, table.data(), 256));
}

void BareLutRgb(benchmark::State& state)
{
    cv::Mat m = mat(24), out;
    cv::Mat lut(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        lut.at<std::uint8_t>(v) = std::uint8_t(255 - v);
    for (auto _ : state) {
        // A one-channel table is applied to all three channels alike.
        cv::LUT(m, lut, out);
        benchmark::DoNotOptimize(out.data);
    }
}

void KitOilify5Gray(benchmark::State& state)
{
    KitBitmap b = image(8);
    for (auto _ : state)
        benchmark::DoNotOptimize(KitOilify(&b, 5));
}

// No OpenCV median takes 16-bit data in windows above 5 or any even window.
void KitMedian4Deep(benchmark::State& state)
{
    static KitBitmap deep;
    if (!deep.allocated()) {
        KitCreateBitmap(&deep, 1, Side, Side, 12);
        // Writes the second byte of each pair, cut to 8 bits: i = 40 gives 280, stored as 24. The
        // i + 1 bound keeps the write inside the buffer.
        for (std::size_t i = 0; i + 1 < deep.data.size(); i += 2)
            deep.data[i + 1] = std::uint8_t(i * 7);
    }
    KitBitmap b = deep;
    for (auto _ : state)
        benchmark::DoNotOptimize(KitMedianFilter(&b, 4));
}

} // namespace

BENCHMARK(KitOilify5Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(KitMedian4Deep)->Unit(benchmark::kMillisecond);
BENCHMARK(KitSharpen8)->Unit(benchmark::kMillisecond);
BENCHMARK(BareFilter2D8)->Unit(benchmark::kMillisecond);
BENCHMARK(KitMedian3Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BareMedian3Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(KitAverage5Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BareBlur5Rgb)->Unit(benchmark::kMillisecond);
BENCHMARK(KitMapChannelsRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BareLutRgb)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
