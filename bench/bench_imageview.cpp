// The image view's paint of an 8000 x 8000 8-bit and 16-bit image with two overlay planes
// shown, into a 1920 x 1080 client area scrolled to the middle, at 1/8, 1x and 4x; and
// the strip a scroll of 40 lines exposes.
#include "core/OptionTable.h"
#include "image/ImageDoc.h"
#include "image/ImageView.h"
#include "kit/Kit.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <map>
#include <memory>

namespace {

constexpr int kSide = 8000;
constexpr int kViewW = 1920, kViewH = 1080;

struct Window {
    std::unique_ptr<CImageDoc> doc;
    std::unique_ptr<CImageView> view;
};

// Gone before the application is: widgets must not outlive it.
std::map<int, Window>& windows()
{
    static std::map<int, Window> all;
    return all;
}

// One document and view per depth, made once.
Window& window(int bpp)
{
    Window& w = windows()[bpp];
    if (w.doc)
        return w;
    w.doc = std::make_unique<CImageDoc>();
    KitBitmap* rec = w.doc->GetBitmap()->Record();
    KitFreeBitmap(rec);
    KitCreateBitmap(rec, 0, kSide, kSide, bpp, bpp == 16 ? kit::OrderGray : kit::OrderBgr);
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = rec->row(y);
        if (bpp == 16) {
            auto* words = reinterpret_cast<std::uint16_t*>(row);
            for (int x = 0; x < kSide; ++x)
                words[x] = std::uint16_t((x * 3 + y * 5) << 4);
        } else {
            for (int x = 0; x < kSide; ++x)
                row[x] = std::uint8_t(x * 3 + y * 5);
        }
    }
    // Two shown planes: a grid of lines over the whole image, and a filled band.
    CTeskOverlay* grid = w.doc->GetOverlay(0);
    CTeskOverlay* band = w.doc->GetOverlay(3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (x % 50 == 0 || y % 50 == 0)
                grid->PutBit(x, y, true);
            if (y > 3000 && y < 5000 && x > 2000 && x < 6000)
                band->PutBit(x, y, true);
        }
    grid->OnModified();
    band->OnModified();
    w.view = std::make_unique<CImageView>(w.doc.get());
    w.view->resize(kViewW + 40, kViewH + 40);
    w.view->show();
    QCoreApplication::processEvents();
    return w;
}

// range(0): bits per pixel; range(1): zoom in eighths (1 = 1/8, 8 = 1x, 32 = 4x).
void BM_ImageViewPaint(benchmark::State& state)
{
    Window& w = window(int(state.range(0)));
    w.view->SetZoom(int(state.range(1)) * 32);
    const QRect image = w.view->ImageRect();
    w.view->ScrollTo({std::max(0, (image.width() - kViewW) / 2), std::max(0, (image.height() - kViewH) / 2)});
    QImage out(kViewW, kViewH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&out);
        w.view->Draw(p, out.rect());
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetLabel(std::to_string(state.range(0)) + " bpp, zoom " + std::to_string(state.range(1)) + "/8");
}

// What a scroll by 40 lines repaints: only the uncovered strip.
void BM_ImageViewScrollStrip(benchmark::State& state)
{
    Window& w = window(int(state.range(0)));
    w.view->SetZoom(int(state.range(1)) * 32);
    w.view->ScrollTo({w.view->ImageRect().width() / 2, w.view->ImageRect().height() / 2});
    QImage out(kViewW, kViewH, QImage::Format_RGB32);
    const QRect strip(0, kViewH - 40, kViewW, 40);
    for (auto _ : state) {
        QPainter p(&out);
        p.setClipRect(strip);
        w.view->Draw(p, strip);
        benchmark::DoNotOptimize(out.constBits());
    }
}

BENCHMARK(BM_ImageViewPaint)
    ->ArgsProduct({{8, 16}, {1, 8, 32}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ImageViewScrollStrip)->ArgsProduct({{8, 16}, {8}})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunWidgetBenchmarks(argc, argv, [] {
        for (auto& [bpp, w] : windows())
            w.view.reset();
        windows().clear();
    });
}
