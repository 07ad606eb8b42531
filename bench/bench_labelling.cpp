// Object labelling and thresholding on 8000 x 8000 planes, against OpenCV on the same pixels.
#include "analysis/Calibration.h"
#include "analysis/MeasuredImage.h"
#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "analysis/MeasurementSink.h"
#include "analysis/ObjectMap.h"
#include "analysis/Threshold.h"
#include "core/OptionTable.h"
#include "kit/Kit.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>

namespace {

// Times object labelling, the full object measurement and intensity thresholding, with OpenCV runs
// beside the first and the last. Two scenes feed them: a mask of discs and noise, held both as
// bytes and as a packed one-bit plane, and a grey noise image that a kit bitmap and an OpenCV
// matrix share. Fixed seeds keep the pixels the same from run to run. For the measurement, small
// classes implement the sheet and image interfaces, so no real sheet or window takes part.
constexpr int kSize = 8000;

KitBitmap MakeRecord(int w, int h, int bpp)
{
    KitBitmap b;
    KitCreateBitmap(&b, 0, w, h, bpp);
    return b;
}

// Random discs and noise: about 100,000 objects.
struct Scene {
    cv::Mat mask; // 8-bit, 0 or 255
    KitBitmap plane;
    Scene()
    {
        std::mt19937 rng(42);
        mask = cv::Mat::zeros(kSize, kSize, CV_8U);
        std::uniform_int_distribution<int> pos(0, kSize - 1), radius(1, 9);
        // Discs that overlap or touch merge, so the number of objects is lower than the number
        // drawn.
        for (int i = 0; i < 85000; ++i)
            cv::circle(mask, {pos(rng), pos(rng)}, radius(rng), 255, cv::FILLED);
        for (int i = 0; i < 40000; ++i)
            mask.at<std::uint8_t>(pos(rng), pos(rng)) = 255;
        plane = MakeRecord(kSize, kSize, 1);
        for (int y = 0; y < kSize; ++y) {
            const std::uint8_t* in = mask.ptr<std::uint8_t>(y);
            std::uint8_t* out = plane.row(y);
            // Packs eight pixels to a byte, leftmost in the top bit: x = 10 sets 0x80 >> 2 = 0x20
            // in byte 1. Bits are only ever set here, so the loop relies on the new plane starting
            // out zeroed.
            for (int x = 0; x < kSize; ++x)
                if (in[x])
                    out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
};

const Scene& TheScene()
{
    // Built on the first call, which each benchmark makes before its timed loop.
    static Scene s;
    return s;
}

void BM_LabelPlane(benchmark::State& state)
{
    const Scene& s = TheScene();
    std::uint32_t count = 0;
    for (auto _ : state) {
        // Allocated inside the loop, so the cost of the map counts, as it does for the matrices
        // declared in the OpenCV loop.
        LabelMapPtr labels = AllocateLabelMap(std::size_t(kSize) * kSize);
        LabelPlane(s.plane, labels.get(), &count);
        benchmark::DoNotOptimize(labels[12345]);
    }
    state.counters["objects"] = count;
}
BENCHMARK(BM_LabelPlane)->Unit(benchmark::kMillisecond);

void BM_OpenCvConnectedComponentsWithStats(benchmark::State& state)
{
    const Scene& s = TheScene();
    int n = 0;
    for (auto _ : state) {
        cv::Mat labels, stats, centroids;
        // The 8 asks for 8-connectivity: pixels that touch only at a corner belong to the same
        // object.
        n = cv::connectedComponentsWithStats(s.mask, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(labels.data);
    }
    // OpenCV counts the background as label 0, so one is taken off to get the objects.
    state.counters["objects"] = n - 1;
}
BENCHMARK(BM_OpenCvConnectedComponentsWithStats)->Unit(benchmark::kMillisecond);

// The whole measurement with every entry selected, values to a sheet that drops them.
class NullSheet : public IMeasurementSink {
public:
    int PutCellNumber(int, int, double) override { return 0; }
    int PutCellText(int, int, const QString&) override { return 0; }
    void ClearRow(int) override {}
    void ClearCell(int, int) override {}
    void ScrollToRow(int) override {}
    // Reads answer as an empty sheet would: no column has a length and no cell holds a number.
    int GetColumnLength(int) const override { return 0; }
    bool IsCellNumber(int, int) const override { return false; }
    double GetCellNumber(int, int) const override { return 0; }
    void RebuildColumnLabels() override {}
};

class SceneImage : public IMeasuredImage {
public:
    explicit SceneImage(const KitBitmap& plane) : m_plane(plane) {}
    int Width() const override { return kSize; }
    int Height() const override { return kSize; }
    CCalibration& Calibration() override { return m_cal; }
    // Fills x1 - x0 entries, starting at index 0 for column x0. The value follows from the
    // coordinates: x = 30, y = 20 gives 270 & 255 = 14. GetPixelValue repeats the formula, so
    // change both together or the two readings disagree.
    void GetRowRgb(int y, int x0, int x1, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const override
    {
        for (int x = x0; x < x1; ++x)
            r[x - x0] = g[x - x0] = b[x - x0] = std::uint16_t((x * 7 + y * 3) & 255);
    }
    int GetPixelValue(int x, int y) const override { return (x * 7 + y * 3) & 255; }
    double ReadoutIntensity(int x, int y) override { return GetPixelValue(x, y); }
    KitBitmap* Plane(int index) override { return index == 0 ? &m_plane : nullptr; }
    void PlaneChanged(int) override {}
    int DrawPlaneLine(int, CIntPoint, CIntPoint, bool) override { return 0; }
    int DrawPlaneText(int, int, int, const QString&, bool) override { return 0; }
    int MouseMode() const override { return 9; }
    void InvalidateView() override {}

private:
    // A member rather than a reference, because Plane() hands out a writable pointer and the scene
    // is const.
    KitBitmap m_plane;
    CCalibration m_cal;
};

void BM_MeasureObjectsEverything(benchmark::State& state)
{
    OptionTable::DefineOptions();
    Opt(IntOpt::DrawObjNumbers) = 0;
    SceneImage image(TheScene().plane);
    NullSheet sheet;
    CMeasurementContext ctx;
    // Captures the sheet by reference. The image and the sheet are declared before the context and
    // the map, so they are destroyed after the objects that point to them.
    ctx.sheetProvider = [&](bool) { return &sheet; };
    // Selects each entry and gives it the column equal to its index, so no two entries share a
    // column.
    for (int i = 0; i < ctx.Catalogue().Count(); ++i) {
        ctx.Catalogue()[i].selected = true;
        ctx.Catalogue()[i].column = i;
    }
    CObjectMap map(&ctx);
    map.SetDocument(&image);
    int n = 0;
    for (auto _ : state) {
        int error = 0;
        n = map.FindObjects(0, false, &error);
    }
    state.counters["objects"] = n;
}
BENCHMARK(BM_MeasureObjectsEverything)->Unit(benchmark::kMillisecond);

struct GreyScene {
    KitBitmap image;
    cv::Mat mat;
    GreyScene()
    {
        image = MakeRecord(kSize, kSize, 0); // 8-bit grey
        std::mt19937 rng(7);
        for (auto& v : image.data)
            v = std::uint8_t(rng());
        // Wraps the bitmap's buffer without copying, so the matrix is valid only while image keeps
        // that buffer; resizing or replacing image.data would leave it dangling.
        mat = cv::Mat(kSize, kSize, CV_8U, image.data.data(), std::size_t(image.bytesPerLine));
    }
};

const GreyScene& TheGrey()
{
    static GreyScene g;
    return g;
}

void BM_IntensityThreshold(benchmark::State& state)
{
    OptionTable::DefineOptions();
    const GreyScene& g = TheGrey();
    KitBitmap plane = MakeRecord(kSize, kSize, 1);
    const CThresholdRange r[] = {{128, 0, 255, 0}};
    CThresholder t(true);
    t.SetRanges(r, 1, true);
    for (auto _ : state) {
        t.ApplyThreshold(g.image, plane);
        benchmark::DoNotOptimize(plane.data.data());
    }
}
BENCHMARK(BM_IntensityThreshold)->Unit(benchmark::kMillisecond);

void BM_OpenCvThresholdAndPack(benchmark::State& state)
{
    const GreyScene& g = TheGrey();
    KitBitmap plane = MakeRecord(kSize, kSize, 1);
    cv::Mat dst;
    for (auto _ : state) {
        // The test is strictly greater than, so 127 turns the values 128 to 255 into 255 and the
        // rest into 0.
        cv::threshold(g.mat, dst, 127, 255, cv::THRESH_BINARY);
        for (int y = 0; y < kSize; ++y) {
            const std::uint8_t* in = dst.ptr<std::uint8_t>(y);
            std::uint8_t* out = plane.row(y);
            // 8000 is a multiple of 8, so a row is exactly 1000 full bytes. Another kSize would
            // need a step for the leftover pixels.
            for (int b = 0; b < kSize / 8; ++b) {
                std::uint8_t acc = 0;
                // Pixels are 0 or 255, so >> 7 yields 0 or 1, and the first pixel ends up in the
                // top bit: 255, 0, 255 and five zeros pack to 0xA0.
                for (int k = 0; k < 8; ++k)
                    acc = std::uint8_t((acc << 1) | (in[8 * b + k] >> 7));
                out[b] = acc;
            }
        }
        benchmark::DoNotOptimize(plane.data.data());
    }
}
BENCHMARK(BM_OpenCvThresholdAndPack)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
