// The image document's crop of an 8000 x 8000 24-bit image with two planes (undo snapshot
// included) against OpenCV cutting out the same rectangle, and a copy of a 4000 x 4000 part
// through the clipboard pasted back, against Qt's own copy of the same part.
#include "core/OptionTable.h"
#include "image/ImageDoc.h"
#include "kit/KitPaint.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <memory>

namespace {

// The region spans 1000 to 6999 on both axes, so it lies inside the 8000 x 8000 image and both
// crop benchmarks take the same 6000 x 6000 pixels.
constexpr int Size = 8000;
constexpr int Left = 1000, Top = 1000, Part = 6000;

// Needs a 24-bit bitmap, because it writes width * 3 bytes per row and leaves any row padding
// alone. Byte 40 of row 2 becomes (280 + 26) & 255 = 50. The OpenCV and Qt sources repeat this
// formula, so the sides being compared hold equal bytes.
void fill(KitBitmap& b)
{
    for (int y = 0; y < b.height; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < b.width * 3; ++x)
            row[x] = std::uint8_t((x * 7 + y * 13) & 255);
    }
}

void BM_DocumentCrop24TwoPlanes(benchmark::State& state)
{
    KitBitmap source;
    KitCreateBitmap(&source, 0, Size, Size, 24, kit::OrderBgr);
    fill(source);
    for (auto _ : state) {
        state.PauseTiming();
        // Crop changes the document, so each iteration builds a new one while the clock is
        // stopped.
        auto doc = std::make_unique<CImageDoc>();
        KitCopyBitmap(doc->GetBitmap()->Record(), &source);
        doc->GetOverlay(0)->SetPixel(5, 5);
        // This point lies inside the crop region, while (5, 5) on the other plane lies outside it.
        doc->GetOverlay(3)->SetPixel(4000, 4000);
        state.ResumeTiming();
        // The corners are inclusive: 1000 + 6000 - 1 = 6999. The OpenCV side passes a width and
        // height instead.
        if (doc->Crop(Left, Top, Left + Part - 1, Top + Part - 1) != 0)
            state.SkipWithError("crop failed");
        benchmark::DoNotOptimize(doc->GetBitmap()->Record()->data.data());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}

void BM_OpenCvCrop24(benchmark::State& state)
{
    cv::Mat source(Size, Size, CV_8UC3);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size * 3; ++x)
            source.ptr<std::uint8_t>(y)[x] = std::uint8_t((x * 7 + y * 13) & 255);
    for (auto _ : state) {
        // Indexing with a Rect only makes a view onto the source; clone() is what copies the
        // pixels, and without it there would be almost nothing to time.
        cv::Mat part = source(cv::Rect(Left, Top, Part, Part)).clone();
        benchmark::DoNotOptimize(part.data);
    }
}

void BM_DocumentCopyPaste4000(benchmark::State& state)
{
    CImageDoc doc;
    KitCreateBitmap(doc.GetBitmap()->Record(), 0, Size, Size, 24, kit::OrderBgr);
    fill(*doc.GetBitmap()->Record());
    for (auto _ : state) {
        // Paste runs only if Copy returned 0. The copied part ends at 3999 and the paste starts at
        // 4000, so the two never overlap and later iterations copy the same pixels.
        if (doc.Copy(0, 0, 3999, 3999, false, 1) != 0 || doc.Paste(4000, 4000, false, 1) != 0)
            state.SkipWithError("copy or paste failed");
    }
}

void BM_QtCopyPaste4000(benchmark::State& state)
{
    QImage image(Size, Size, QImage::Format_RGB888);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size * 3; ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 13) & 255);
    for (auto _ : state) {
        QGuiApplication::clipboard()->setImage(image.copy(0, 0, 4000, 4000));
        // The clipboard may hand back another pixel format; the row copy below relies on three
        // bytes per pixel.
        const QImage back = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB888);
        // The target starts 4000 * 3 = 12000 bytes into rows 4000 to 7999, the same quarter the
        // document pastes into.
        for (int y = 0; y < 4000; ++y)
            std::memcpy(image.scanLine(4000 + y) + 4000 * 3, back.constScanLine(y), 4000 * 3);
    }
}

BENCHMARK(BM_DocumentCrop24TwoPlanes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_OpenCvCrop24)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DocumentCopyPaste4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_QtCopyPaste4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv);
}
