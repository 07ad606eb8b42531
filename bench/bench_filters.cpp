// Convolutions and medians of 8000 x 8000 images three ways in one run: the image
// document's command (undo snapshot, progress window and all), the kit's call, and
// OpenCV's filter2D / medianBlur on a matrix of the same pixels. Compare Doc and Kit rows
// with the Cv row of the same depth and size. On a busy machine wall times of threaded code
// say little; TESK_BENCH_THREADS=1 runs everything, OpenCV too, on one thread.
#include "image/ImageDoc.h"
#include "kit/Kit.h"
#include "kit/KitProcess.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int Side = 8000;

// A scene of smooth ramps, edges and noise, in the depth asked for: 8 grey, 12 (deep grey
// as cameras give it, stored as the kit keeps it), 16 grey or 24 colour.
KitBitmap scene(int depth)
{
    KitBitmap b;
    if (depth == 24)
        KitCreateBitmap(&b, 1, Side, Side, 24, kit::OrderBgr);
    else if (depth == 12)
        KitCreateBitmap(&b, 1, Side, Side, 12);
    else if (depth == 16)
        KitCreateBitmap(&b, 1, Side, Side, 16, kit::OrderGray);
    else
        KitCreateBitmap(&b, 1, Side, Side, 8, kit::OrderGray);
    std::uint32_t seed = 7;
    for (int y = 0; y < Side; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < Side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int v = ((x / 200 + y / 200) & 1) * 96 + (x + y) / 125 + int(seed >> 27);
            if (depth == 24) {
                row[3 * x] = std::uint8_t(v);
                row[3 * x + 1] = std::uint8_t(v + x / 64);
                row[3 * x + 2] = std::uint8_t(255 - v);
            } else if (depth == 12) {
                reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t((v * 16 + int(seed >> 28)) << 4);
            } else if (depth == 16) {
                reinterpret_cast<std::uint16_t*>(row)[x] = std::uint16_t(v * 256 + int(seed >> 24));
            } else {
                row[x] = std::uint8_t(v);
            }
        }
    }
    return b;
}

const KitBitmap& original(int depth)
{
    static std::map<int, KitBitmap> images;
    auto it = images.find(depth);
    if (it == images.end())
        it = images.emplace(depth, scene(depth)).first;
    return it->second;
}

// The matrix OpenCV gets: the kit's rows as they are, deep grey as its 12-bit values.
cv::Mat matrix(int depth)
{
    const KitBitmap& b = original(depth);
    const int type = depth == 24 ? CV_8UC3 : depth >= 12 ? CV_16UC1 : CV_8UC1;
    cv::Mat m = cv::Mat(Side, Side, type, const_cast<std::uint8_t*>(b.data.data()), std::size_t(b.bytesPerLine)).clone();
    if (depth == 12)
        m /= 16;
    return m;
}

// One document per depth, kept for the whole run: its undo snapshot is reused as the
// program reuses it.
std::map<int, std::unique_ptr<CImageDoc>> g_docs;

CImageDoc& document(int depth)
{
    auto& d = g_docs[depth];
    if (!d) {
        d = std::make_unique<CImageDoc>();
        *d->GetBitmap()->Record() = original(depth);
    }
    return *d;
}

std::vector<std::int32_t> kernelValues(int width)
{
    // A blur whose weights fall off from the centre, as users write them.
    std::vector<std::int32_t> v;
    for (int j = 0; j < width; ++j)
        for (int i = 0; i < width; ++i)
            v.push_back(std::int32_t(1 + std::min({i, j, width - 1 - i, width - 1 - j})));
    return v;
}

int kernelSum(int width)
{
    int s = 0;
    for (std::int32_t c : kernelValues(width))
        s += c;
    return s;
}

// state.range(0): depth; range(1): kernel width.
void DocCustomFilter(benchmark::State& state)
{
    const int depth = int(state.range(0)), width = int(state.range(1));
    CImageDoc& doc = document(depth);
    const std::vector<std::int32_t> k = kernelValues(width);
    for (auto _ : state)
        if (doc.ApplyCustomFilter(1, width, kernelSum(width), 0, k.data()) != 0)
            state.SkipWithError("filter failed");
}

void KitCustomFilter(benchmark::State& state)
{
    const int depth = int(state.range(0)), width = int(state.range(1));
    KitBitmap b = original(depth);
    KitSpatialFilterRecord r;
    r.dimension = width;
    r.divisor = kernelSum(width);
    r.coefficients = kernelValues(width);
    for (auto _ : state)
        if (KitSpatialFilter(&b, &r) != kit::Ok)
            state.SkipWithError("filter failed");
}

void CvFilter2D(benchmark::State& state)
{
    const int depth = int(state.range(0)), width = int(state.range(1));
    const cv::Mat m = matrix(depth);
    cv::Mat kernel(width, width, CV_32F), out;
    const std::vector<std::int32_t> k = kernelValues(width);
    for (int i = 0; i < width * width; ++i)
        kernel.at<float>(i / width, i % width) = float(k[std::size_t(i)]) / float(kernelSum(width));
    const cv::Point anchor((width - 1) / 2, (width - 1) / 2);
    for (auto _ : state) {
        cv::filter2D(m, out, -1, kernel, anchor, 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

// The predefined 3 x 3 edge filters: integer masks with divisor 1.
void DocSobel(benchmark::State& state)
{
    CImageDoc& doc = document(int(state.range(0)));
    for (auto _ : state)
        if (doc.SpatialFilter(1, kit::FilterSobelHorizontal) != 0)
            state.SkipWithError("filter failed");
}

void KitSobel(benchmark::State& state)
{
    KitBitmap b = original(int(state.range(0)));
    for (auto _ : state)
        if (KitSpatialFilter(&b, kit::FilterSobelHorizontal) != kit::Ok)
            state.SkipWithError("filter failed");
}

void CvSobel(benchmark::State& state)
{
    const cv::Mat m = matrix(int(state.range(0)));
    const cv::Mat kernel = (cv::Mat_<float>(3, 3) << -1, -2, -1, 0, 0, 0, 1, 2, 1);
    cv::Mat out;
    for (auto _ : state) {
        cv::filter2D(m, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}

// state.range(0): depth; range(1): window size.
void DocMedian(benchmark::State& state)
{
    CImageDoc& doc = document(int(state.range(0)));
    const int size = int(state.range(1));
    for (auto _ : state)
        if (doc.MedianFilter(1, size) != 0)
            state.SkipWithError("median failed");
}

void KitMedian(benchmark::State& state)
{
    KitBitmap b = original(int(state.range(0)));
    const int size = int(state.range(1));
    for (auto _ : state)
        if (KitMedianFilter(&b, size) != kit::Ok)
            state.SkipWithError("median failed");
}

void CvMedian(benchmark::State& state)
{
    const cv::Mat m = matrix(int(state.range(0)));
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(m, out, int(state.range(1)));
        benchmark::DoNotOptimize(out.data);
    }
}

void convolutions(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bpp", "w"});
    for (int depth : {8, 12, 16, 24})
        for (int width : {3, 9})
            b->Args({depth, width});
}

void medians(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bpp", "size"});
    for (int size : {3, 4, 5, 8, 9})
        b->Args({8, size});
    for (int depth : {12, 16, 24})
        for (int size : {3, 5})
            b->Args({depth, size});
}

// OpenCV's median takes odd sizes only, and 16-bit data up to 5.
void cvMedians(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"bpp", "size"});
    for (int size : {3, 5, 9})
        b->Args({8, size});
    for (int depth : {12, 16, 24})
        for (int size : {3, 5})
            b->Args({depth, size});
}

void depths(benchmark::internal::Benchmark* b)
{
    b->ArgName("bpp");
    for (int depth : {8, 12, 16, 24})
        b->Arg(depth);
}

} // namespace

BENCHMARK(DocCustomFilter)->Apply(convolutions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitCustomFilter)->Apply(convolutions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvFilter2D)->Apply(convolutions)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DocSobel)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitSobel)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvSobel)->Apply(depths)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DocMedian)->Apply(medians)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(KitMedian)->Apply(medians)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CvMedian)->Apply(cvMedians)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (const int threads = qEnvironmentVariableIntValue("TESK_BENCH_THREADS"); threads > 0)
        cv::setNumThreads(threads);
    return RunWidgetBenchmarks(argc, argv, [] { g_docs.clear(); });
}
