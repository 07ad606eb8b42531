// The overlay filters, hole filling and the fill on 8000 x 8000 images, against OpenCV on
// the same pixels: each table pass against erode and dilate with a 3 x 3 kernel on the
// unpacked plane, the Overlay Filters command as the menu runs it (undo snapshot and
// progress window included), hole filling against a flood of the background and its
// inversion, and a 4000 x 4000 fill region against cv::floodFill.
#include "analysis/FloodFill.h"
#include "analysis/NeighbourhoodPass.h"
#include "analysis/OverlayFilter.h"
#include "core/OptionTable.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "image/FillCommand.h"
#include "image/ImageDoc.h"
#include "image/OverlayCommands.h"
#include "kit/Kit.h"
#include "pixels/TeskBitmap.h"
#include "pixels/TeskOverlay.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kSide = 8000;

// A thresholded field: small cells (discs of radius 3 to 25 covering about a third of the
// image, some with a hole, and single-pixel noise) or large blobs (radius 80 to 400, with
// holes).
struct Scene {
    cv::Mat mask; // 0 or 255
    CTeskOverlay plane;
    explicit Scene(bool large)
    {
        std::mt19937 rng(42);
        mask = cv::Mat::zeros(kSide, kSide, CV_8U);
        std::uniform_int_distribution<int> pos(0, kSide - 1), radius(large ? 80 : 3, large ? 400 : 25);
        const int discs = large ? 300 : 60000;
        for (int i = 0; i < discs; ++i) {
            const cv::Point c(pos(rng), pos(rng));
            const int r = radius(rng);
            cv::circle(mask, c, r, 255, cv::FILLED);
            if (i % 4 == 0 && r > 8)
                cv::circle(mask, c, r / 3, 0, cv::FILLED);
        }
        for (int i = 0; !large && i < 40000; ++i)
            mask.at<std::uint8_t>(pos(rng), pos(rng)) = 255;
        plane.Create(kSide, kSide);
        plane.SetDefaultColor(0);
        for (int y = 0; y < kSide; ++y) {
            const std::uint8_t* in = mask.ptr<std::uint8_t>(y);
            std::uint8_t* out = plane.PackedRowForWrite(y);
            for (int x = 0; x < kSide; ++x)
                if (in[x])
                    out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
        plane.OnModified();
    }
};

// Argument 0: small cells, 1: large blobs.
const Scene& TheScene(int which = 0)
{
    static Scene small(false), large(true);
    return which ? large : small;
}

void BM_OpenCvErode3x3(benchmark::State& state)
{
    const cv::Mat& m = TheScene(int(state.range(0))).mask;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    cv::Mat out;
    for (auto _ : state) {
        cv::erode(m, out, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCvErode3x3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvDilate3x3(benchmark::State& state)
{
    const cv::Mat& m = TheScene(int(state.range(0))).mask;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    cv::Mat out;
    for (auto _ : state) {
        cv::dilate(m, out, kernel);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCvDilate3x3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One pass of a table kind (argument 0) from a scene (argument 1) into a second plane.
void BM_TablePass(benchmark::State& state)
{
    const int kind = int(state.range(0));
    CNeighbourhoodTables tables;
    tables.Build(kind, 2);
    CTeskOverlay out;
    out.Create(kSide, kSide);
    const KitBitmap& src = *TheScene(int(state.range(1))).plane.Record();
    for (auto _ : state) {
        const int r = overlayfilter::IsSubField(kind) ? RunSubFieldPass(tables, src, *out.Record())
                                                      : RunOrdinaryPass(tables, 0, src, *out.Record());
        if (r)
            state.SkipWithError("pass failed");
    }
}
BENCHMARK(BM_TablePass)->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Everything the Overlay Filters dialog's Apply does: checks, undo snapshot of an 8-bit
// image and its planes, the filter under its progress window, the destination replaced.
struct Command {
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CImageDoc> doc;
    Command()
    {
        frame = std::make_unique<CMainFrame>(nullptr);
        SetGuardedFrame(frame.get());
        frame->show();
        doc = std::make_unique<CImageDoc>();
        KitBitmap* image = doc->GetBitmap()->Record();
        KitFreeBitmap(image);
        KitCreateBitmap(image, 0, kSide, kSide, 8, kit::OrderGray);
        doc->GetOverlay(0)->Copy(&TheScene().plane);
    }
};

std::unique_ptr<Command>& command()
{
    static std::unique_ptr<Command> c;
    if (!c)
        c = std::make_unique<Command>();
    return c;
}

void BM_FilterOverlayCommand(benchmark::State& state)
{
    CImageDoc& doc = *command()->doc;
    const int kind = int(state.range(0));
    for (auto _ : state)
        if (FilterOverlay(doc, kind, 1, 2, 1, 2) != 0)
            state.SkipWithError("filter failed");
}
BENCHMARK(BM_FilterOverlayCommand)->Arg(0)->Arg(4)->Arg(6)->Arg(11)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FillHoles(benchmark::State& state)
{
    for (auto _ : state) {
        COverlayFilter filter(overlayfilter::FillHoles, &TheScene(int(state.range(0))).plane, 1, 2);
        if (filter.Run())
            state.SkipWithError("fill holes failed");
    }
}
BENCHMARK(BM_FillHoles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The usual way with OpenCV: flood the background from a corner, invert, add the holes.
void BM_OpenCvFillHolesByFloodFill(benchmark::State& state)
{
    const cv::Mat& m = TheScene(int(state.range(0))).mask;
    cv::Mat flooded, holes, out;
    for (auto _ : state) {
        m.copyTo(flooded);
        cv::floodFill(flooded, cv::Point(0, 0), 255, nullptr, 0, 0, 4);
        cv::bitwise_not(flooded, holes);
        cv::bitwise_or(m, holes, out);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCvFillHolesByFloodFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// An 8000 x 8000 grey image whose dark, textured 4000 x 4000 square is the region.
struct FillScene {
    cv::Mat grey;
    CTeskBitmap image;
    FillScene()
    {
        grey = cv::Mat(kSide, kSide, CV_8U);
        std::mt19937 rng(5);
        for (int y = 0; y < kSide; ++y) {
            std::uint8_t* row = grey.ptr<std::uint8_t>(y);
            for (int x = 0; x < kSide; ++x) {
                const bool inside = x >= 2000 && x < 6000 && y >= 2000 && y < 6000;
                row[x] = std::uint8_t(inside ? 20 + rng() % 60 : 150 + rng() % 100);
            }
        }
        KitCreateBitmap(image.Record(), 0, kSide, kSide, 0, kit::OrderGray);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(image.Record()->row(y), grey.ptr<std::uint8_t>(y), kSide);
    }
};

const FillScene& TheFill()
{
    static FillScene f;
    return f;
}

void BM_FloodFill4000(benchmark::State& state)
{
    OptionTable::DefineOptions();
    const FillScene& f = TheFill();
    CTeskOverlay work;
    for (auto _ : state) {
        work.Create(kSide, kSide);
        CFloodFill fill(f.image, work);
        if (fill.Run(4000, 4000, true, 100) != 0 || fill.PixelCount() != 16000000LL)
            state.SkipWithError("fill failed");
    }
}
BENCHMARK(BM_FloodFill4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvFloodFill4000(benchmark::State& state)
{
    const FillScene& f = TheFill();
    cv::Mat mask;
    for (auto _ : state) {
        mask = cv::Mat::zeros(kSide + 2, kSide + 2, CV_8U);
        const int n = cv::floodFill(f.grey, mask, {4000, 4000}, 0, nullptr, f.grey.at<std::uint8_t>(4000, 4000),
                                    100 - f.grey.at<std::uint8_t>(4000, 4000),
                                    8 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
        if (n != 16000000)
            state.SkipWithError("fill failed");
    }
}
BENCHMARK(BM_OpenCvFloodFill4000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        command().reset();
        SetGuardedFrame(nullptr);
    });
}
