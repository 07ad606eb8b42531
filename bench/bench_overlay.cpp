// Overlay planes and the bitmap wrapper on large images: extent, row unpacking, flood
// fill, wide lines and the grey conversions, each beside a bare loop over the same bytes.
#include "analysis/OverlayDC.h"
#include "pixels/TeskBitmap.h"
#include "pixels/TeskOverlay.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times overlay plane operations and bitmap grey conversions on synthetic images, several of them
// beside a bare loop. SparsePlane() and DeepImage() build their sources on first use and keep
// them. The flood fill and the two conversions change their input, so each iteration copies the
// source again with the timer paused. The line benchmarks instead draw over the same plane in
// every iteration.
constexpr int kSide = 8000;

CTeskOverlay& SparsePlane()
{
    // Small square objects on a regular lattice, with the last one near the bottom.
    static CTeskOverlay plane;
    if (!plane.Exists()) {
        plane.Create(kSide, kSide);
        plane.SetDefaultColor(0);
        // Origins run from 100 to 7950 in steps of 50, which makes 158 squares each way. The last
        // one covers pixels up to 7953, well inside the plane.
        for (int y = 100; y < kSide - 10; y += 50)
            for (int x = 100; x < kSide - 10; x += 50)
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        plane.SetPixel(x + dx, y + dy);
    }
    return plane;
}

void BM_Extent(benchmark::State& state)
{
    CTeskOverlay& plane = SparsePlane();
    for (auto _ : state) {
        plane.OnModified();
        KitRect r;
        plane.GetExtent(&r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Extent)->Unit(benchmark::kMillisecond);

void BM_ExtentBaselineScan(benchmark::State& state)
{
    CTeskOverlay& plane = SparsePlane();
    for (auto _ : state) {
        int top = 0;
        const int bpl = plane.BytesPerLine();
        // Stops at the first row with a set bit, which is row 100 in this plane, so 101 rows are
        // read. It finds the top edge only, not the whole rectangle.
        while (top < kSide) {
            const std::uint8_t* row = plane.PackedRow(top);
            bool any = false;
            // Folds the whole row together without an early exit, so each row costs the same
            // whatever it holds.
            for (int i = 0; i < bpl; ++i)
                any |= row[i] != 0;
            if (any)
                break;
            ++top;
        }
        benchmark::DoNotOptimize(top);
    }
}
BENCHMARK(BM_ExtentBaselineScan)->Unit(benchmark::kMillisecond);

void BM_GetRowAllRows(benchmark::State& state)
{
    CTeskOverlay& plane = SparsePlane();
    std::vector<std::uint8_t> out(kSide);
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y)
            plane.GetRow(y, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the unpacked output, one byte per pixel, or 64,000,000 bytes per iteration, not the
    // packed bytes read.
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}
BENCHMARK(BM_GetRowAllRows)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfUnpackedRows(benchmark::State& state)
{
    // The same output bytes, copied from a ready unpacked row.
    std::vector<std::uint8_t> in(kSide), out(kSide);
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y) {
            // Changes one source byte per row, so the copies are not all identical. Indexing by y
            // stays in range because the plane is as high as it is wide.
            in[std::size_t(y)] = std::uint8_t(y);
            std::memcpy(out.data(), in.data(), kSide);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}
BENCHMARK(BM_MemcpyOfUnpackedRows)->Unit(benchmark::kMillisecond);

void BM_FloodFillBackground(benchmark::State& state)
{
    CTeskOverlay work;
    for (auto _ : state) {
        // The fill changes the plane, so it needs a new copy each time; pausing keeps that copy
        // out of the result.
        state.PauseTiming();
        work.Copy(&SparsePlane());
        state.ResumeTiming();
        // Created after the timer resumes, so setting up and destroying the drawing context is
        // part of the measured time.
        COverlayDC dc(&work);
        dc.FloodFill(0, 0, KitRgb(0, 0, 0), dc.GetColor(), 4);
    }
    // Counts the whole plane as items, including the object pixels.
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSide) * kSide);
}
BENCHMARK(BM_FloodFillBackground)->Unit(benchmark::kMillisecond);

void BM_WideGrid(benchmark::State& state)
{
    // The grid command: lines of width 6 every 40 pixels across the whole plane.
    CTeskOverlay work;
    work.Create(kSide, kSide);
    for (auto _ : state) {
        COverlayDC dc(&work);
        // Gives 8000 / 40 = 200 vertical lines, at x = 0 to 7960; the loop after it draws as many
        // horizontal ones across them.
        for (int x = 0; x < kSide; x += 40) {
            const QPoint a(x, 0), b(x, kSide - 1);
            dc.DrawLine(&a, &b, 6, dc.GetColor());
        }
        for (int y = 0; y < kSide; y += 40) {
            const QPoint a(0, y), b(kSide - 1, y);
            dc.DrawLine(&a, &b, 6, dc.GetColor());
        }
    }
}
BENCHMARK(BM_WideGrid)->Unit(benchmark::kMillisecond);

void BM_WideDiagonal(benchmark::State& state)
{
    CTeskOverlay work;
    work.Create(kSide, kSide);
    for (auto _ : state) {
        COverlayDC dc(&work);
        // Ends at (7999, 2666), a slope of about one in three, so the line is aligned with neither
        // rows nor columns.
        const QPoint a(0, 0), b(kSide - 1, kSide / 3);
        dc.DrawLine(&a, &b, 8, dc.GetColor());
    }
}
BENCHMARK(BM_WideDiagonal)->Unit(benchmark::kMillisecond);

CTeskBitmap& DeepImage()
{
    static CTeskBitmap image;
    if (!image.IsAllocated()) {
        KitCreateBitmap(image.Record(), 1, kSide, kSide, 16, kit::OrderGray);
        for (int y = 0; y < kSide; ++y) {
            std::uint8_t* row = image.Record()->row(y);
            for (int x = 0; x < kSide; ++x) {
                // Keeps 12 bits of a 16-bit sample, stored low byte first: x = 1000, y = 0 gives
                // 7000 & 4095 = 2904, written as 88 and then 11.
                const int v = (x * 7 + y * 3) & 0x0FFF;
                row[2 * x] = std::uint8_t(v);
                row[2 * x + 1] = std::uint8_t(v >> 8);
            }
        }
    }
    return image;
}

void BM_ConvertGrayTo8Bit16(benchmark::State& state)
{
    CTeskBitmap work;
    for (auto _ : state) {
        state.PauseTiming();
        work.Copy(&DeepImage());
        state.ResumeTiming();
        work.ConvertGrayTo8Bit();
    }
}
BENCHMARK(BM_ConvertGrayTo8Bit16)->Unit(benchmark::kMillisecond);

void BM_ShiftBaseline16(benchmark::State& state)
{
    const KitBitmap& in = *DeepImage().Record();
    std::vector<std::uint8_t> out(std::size_t(kSide) * kSide);
    for (auto _ : state) {
        for (int y = 0; y < kSide; ++y) {
            const std::uint8_t* row = in.row(y);
            std::uint8_t* o = out.data() + std::size_t(y) * kSide;
            // Rebuilds the sample from its two bytes and drops the low four bits, so 2904 becomes
            // 181. The shift suits the 12-bit range that DeepImage() writes: 4095 gives 255.
            for (int x = 0; x < kSide; ++x)
                o[x] = std::uint8_t((row[2 * x] | (row[2 * x + 1] << 8)) >> 4);
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ShiftBaseline16)->Unit(benchmark::kMillisecond);

void BM_ConvertToGrayScale24(benchmark::State& state)
{
    CTeskBitmap source;
    KitCreateBitmap(source.Record(), 1, 4000, 4000, 24, kit::OrderBgr);
    for (int y = 0; y < 4000; ++y) {
        std::uint8_t* row = source.Record()->row(y);
        // 12000 is 4000 pixels of three bytes. The step of 13 makes the channels of a pixel
        // differ, as in 0, 13, 26, so there is real colour to convert.
        for (int i = 0; i < 12000; ++i)
            row[i] = std::uint8_t(i * 13 + y);
    }
    CTeskBitmap work;
    for (auto _ : state) {
        state.PauseTiming();
        work.Copy(&source);
        state.ResumeTiming();
        work.ConvertToGrayScale();
    }
}
BENCHMARK(BM_ConvertToGrayScale24)->Unit(benchmark::kMillisecond);

void BM_IsGrayscale24(benchmark::State& state)
{
    // A grey 24-bit image: the colour count cannot decide, so every row is read.
    CTeskBitmap image;
    KitCreateBitmap(image.Record(), 1, kSide, kSide, 24, kit::OrderBgr);
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = image.Record()->row(y);
        // The sum wraps at a byte, so 300 is stored as 44, but the three channels of a pixel stay
        // equal.
        for (int x = 0; x < kSide; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = std::uint8_t(x + y);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(image.IsGrayscale());
}
BENCHMARK(BM_IsGrayscale24)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
