// Painting an 8000 x 8000 8-bit palette image into a 1920 x 1080 viewport, against
// QPainter::drawImage of a ready QImage of the visible part.
#include "kit/KitPaint.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <benchmark/benchmark.h>

namespace {

// Times KitPaintBitmap drawing a palette image into a fixed viewport at three zooms, with and
// without a clip region set. The baseline draws a ready QImage over the same visible area, so it
// shows the cost without scaling or palette lookup. Both take their target rectangle from
// destination(), which keeps the areas equal.
constexpr int kSide = 8000;
constexpr int kViewW = 1920, kViewH = 1080;

const KitBitmap& image()
{
    static KitBitmap b = [] {
        KitBitmap bm;
        std::vector<KitRgbQuad> pal(256);
        for (int i = 0; i < 256; ++i)
            pal[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), 0};
        KitCreateBitmap(&bm, 1, kSide, kSide, 8, kit::OrderBgr, pal.data());
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                bm.row(y)[x] = std::uint8_t(x * 3 + y * 5);
        return bm;
    }();
    return b;
}

// Zoom in 1/8 steps: 1 is 1/8, 8 is 1, 32 is 4. The view is scrolled to the middle.
KitRect destination(int eighths)
{
    const std::int64_t side = std::int64_t(kSide) * eighths / 8;
    // Traced for zoom 32: the side is 32000, so left is -(32000 - 1920) / 2 = -15040 and top is
    // -(32000 - 1080) / 2 = -15460. At zoom 1 the side is 1000, smaller than the view both ways,
    // and the image sits at 0, 0.
    const int left = side > kViewW ? int(-(side - kViewW) / 2) : 0;
    const int top = side > kViewH ? int(-(side - kViewH) / 2) : 0;
    return {left, top, int(left + side), int(top + side)};
}

void BM_KitPaintBitmap(benchmark::State& state)
{
    const KitBitmap& b = image();
    const KitRect dst = destination(int(state.range(0)));
    const bool throughDrawImage = state.range(1) != 0;
    QImage view(kViewW, kViewH, QImage::Format_RGB32);
    for (auto _ : state) {
        // Built inside the loop, so starting and ending the painter is timed here as in the
        // baseline.
        QPainter p(&view);
        if (throughDrawImage) // a clip of two rectangles keeps the kit from writing in place
            p.setClipRegion(QRegion(0, 0, kViewW / 2, kViewH) + QRegion(kViewW / 2, 0, kViewW - kViewW / 2, kViewH));
        KitPaintBitmap(&p, &b, nullptr, &dst, nullptr);
        benchmark::DoNotOptimize(view.constBits());
    }
}

void BM_QtDrawImageOfVisiblePart(benchmark::State& state)
{
    const KitRect dst = destination(int(state.range(0)));
    // destination() returns an exclusive right and bottom, while this QRect constructor includes
    // its second point, hence the - 1. Zoom 1 leaves 1000 x 1000 visible; 8 and 32 fill the view.
    const QRect visible = QRect(QPoint(dst.left, dst.top), QPoint(dst.right - 1, dst.bottom - 1)) & QRect(0, 0, kViewW, kViewH);
    // The same format as the view, so drawing needs no pixel conversion.
    QImage ready(visible.size(), QImage::Format_RGB32);
    ready.fill(Qt::darkCyan);
    QImage view(kViewW, kViewH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&view);
        p.drawImage(visible.topLeft(), ready);
        benchmark::DoNotOptimize(view.constBits());
    }
}

} // namespace

BENCHMARK(BM_KitPaintBitmap)->ArgsProduct({{1, 8, 32}, {0, 1}})->ArgNames({"zoom8ths", "viaDrawImage"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtDrawImageOfVisiblePart)->Arg(1)->Arg(8)->Arg(32)->ArgName("zoom8ths")->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
