// The image document's open road against the kit's bare load of the same 8000 x 8000
// 16-bit grey TIFF, and the undo snapshot of an 8000 x 8000 8-bit image with five planes.
#include "core/OptionTable.h"
#include "image/ImageDoc.h"
#include "kit/KitFile.h"

#include "BenchImages.h"
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

namespace {

constexpr int Size = 8000;

// The directory is removed together with this object, so the path in tiff is good only while the
// object lives.
struct Files {
    QTemporaryDir dir;
    QString tiff;
    Files()
    {
        tiff = dir.filePath("big16.tif");
        // At this size the ramp peaks at (7999 + 7999) * 4 + 15 = 64007, so it fits 16 bits
        // without wrapping.
        KitSaveFile(tiff, GreyRamp16(Size), kit::FormatTiff, 16, 0);
    }
};

const Files& files()
{
    // Built on the first call. Both load benchmarks call files() before their loop, so writing the
    // TIFF is not timed and both read the same file.
    static Files f;
    return f;
}

void BM_KitLoadTiff16(benchmark::State& state)
{
    const QString path = files().tiff;
    for (auto _ : state) {
        KitBitmap b;
        if (KitLoadFile(path, b, 0, 4, 3) != kit::Ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(b.data.data());
    }
}

void BM_DocumentOpenTiff16(benchmark::State& state)
{
    const QString path = files().tiff;
    for (auto _ : state) {
        // A new document per iteration, so its construction and destruction are timed along with
        // the open.
        CImageDoc doc;
        if (doc.LoadImageFiles(path) != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(doc.GetBitmap());
    }
}

void BM_UndoSnapshot8BitFivePlanes(benchmark::State& state)
{
    CImageDoc doc;
    KitCreateBitmap(doc.GetBitmap()->Record(), 0, Size, Size, 8, kit::OrderGray);
    for (int i = 0; i < kOverlayCount; ++i)
        doc.GetOverlay(i)->SetPixel(i, i);
    for (auto _ : state)
        if (doc.SnapshotForUndo(true) != 0)
            state.SkipWithError("snapshot failed");
    const double imageBytes = double(doc.GetBitmap()->Record()->data.size());
    // Takes the first plane's size for all planes. The counter is worked out from buffer sizes, in
    // units of 1000000 bytes, not measured.
    const double planeBytes = double(doc.PlaneAt(0)->Record()->data.size()) * kOverlayCount;
    state.counters["MB_copied"] = (imageBytes + planeBytes) / 1e6;
}

BENCHMARK(BM_KitLoadTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocumentOpenTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoSnapshot8BitFivePlanes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
