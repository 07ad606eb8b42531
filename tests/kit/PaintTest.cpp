/*
 * Draws small known bitmaps through a QPainter and compares the device pixels with colours read
 * from the source bitmap or worked out by hand. Canvases start in a marker colour, so a pixel that
 * must stay untouched can be told from a painted one. Expected source positions are computed here
 * from the destination rectangle, sampling at pixel centres. The display mode is set by a free
 * function and outlasts a single paint, so tests that change it put the old value back. The last
 * tests carry images to and from QImage and the clipboard.
 */
#include "KernelTestUtil.h"

#include "kit/KitPaint.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QWidget>

using namespace kittest;

namespace {

// Opaque, because QImage::pixel reports alpha 255 for RGB32. Unmasked comparisons with it
// therefore work on the default canvas, while tests that run over several formats mask the alpha
// away.
constexpr QRgb kMarker = 0xFF123456;

QImage canvas(int w, int h, QImage::Format f = QImage::Format_RGB32)
{
    // A new QImage of a given size holds uninitialised pixels, so the fill is needed before
    // untouched areas can be compared.
    QImage img(w, h, f);
    img.fill(QColor::fromRgb(kMarker));
    return img;
}

QRgb expectedColor(const KitBitmap& b, int x, int y)
{
    // KitGetPixel takes the row before the column. Its result keeps the channels in another order
    // than QRgb, hence the repacking through qRgb.
    const KitColorRef c = KitGetPixel(&b, y, x);
    return qRgb(KitRed(c), KitGreen(c), KitBlue(c));
}

KitBitmap palette8(int w, int h)
{
    // Blue equals the index, so no two entries share a colour. Red wraps at 256: entry 40 gives
    // 280, stored as 24.
    std::vector<KitRgbQuad> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7), 0};
    KitBitmap b = make(w, h, 8, kit::OrderBgr, pal.data());
    // Indexes count up along the rows. A 4x3 bitmap holds 0 to 11 without repeats, so a sample
    // taken from a wrong pixel shows as a wrong colour. Beyond 256 pixels the values repeat.
    paintRaw(b, [&](int x, int y) { return std::uint32_t(x + y * w) & 255; });
    return b;
}

class ScopedDisplayMode {
public:
    // The initialiser clears the whole mode and keeps what was there, then the body sets the
    // requested bits. Inside the scope, bits outside the mask are therefore zero, not inherited.
    ScopedDisplayMode(int mask, int flags) : m_old(KitSetDisplayMode(~0, 0)) { KitSetDisplayMode(mask, flags); }
    ~ScopedDisplayMode() { KitSetDisplayMode(~0, m_old); }
private:
    int m_old;
};

TEST(Paint, ScaledAndClippedPlacementMatchesSampling)
{
    const KitBitmap b = palette8(4, 3);
    struct Case {
        const char* what;
        KitRect dst;
        bool clip;
        KitRect clipRect;
    } cases[] = {
        {"one to one", {2, 2, 6, 5}, false, {}},
        {"zoom 2", {1, 1, 9, 7}, false, {}},
        {"zoom 1/2 wide", {0, 0, 2, 3}, false, {}},
        {"uneven", {3, 0, 10, 10}, false, {}},
        {"clipped", {0, 0, 8, 6}, true, {2, 1, 5, 4}},
        {"clip outside", {0, 0, 8, 6}, true, {20, 20, 30, 30}},
        {"beyond the device", {-5, -7, 15, 14}, false, {}},
    };
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " format " << int(format));
            QImage img = canvas(12, 12, format);
            {
                // The inner block ends the painter before the image is read back.
                QPainter p(&img);
                ASSERT_EQ(KitPaintBitmap(&p, &b, nullptr, &c.dst, c.clip ? &c.clipRect : nullptr), kit::Ok);
            }
            const int dw = c.dst.right - c.dst.left, dh = c.dst.bottom - c.dst.top;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 12; ++x) {
                    bool inside = x >= c.dst.left && x < c.dst.right && y >= c.dst.top && y < c.dst.bottom;
                    // With no painter translation the clip shares the destination's device
                    // coordinates. The clip that misses the destination leaves no inside pixel, so
                    // the whole canvas must stay marked although the call returns Ok.
                    if (c.clip)
                        inside = inside && x >= c.clipRect.left && x < c.clipRect.right && y >= c.clipRect.top && y < c.clipRect.bottom;
                    QRgb want = kMarker;
                    if (inside) {
                        // Takes the source column under the centre of the device pixel. Halving
                        // the width samples columns 1 and 3; the uneven case, 7 pixels wide, gives
                        // 0, 0, 1, 2, 2, 3, 3. The numerator cannot be negative, since inside
                        // pixels have x at or right of the left edge, even when that edge is at
                        // -5.
                        const int sx = int((2 * (x - c.dst.left) + 1) * 4 / (2 * dw));
                        const int sy = int((2 * (y - c.dst.top) + 1) * 3 / (2 * dh));
                        want = expectedColor(b, sx, sy);
                    }
                    ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
                }
        }
    }
}

// A view as the program has one: painting in paintEvent, so the painter's device is a
// widget and the pixels land in the backing store.
class PaintedWidget : public QWidget {
public:
    // The bitmap is held by reference and must outlive the widget.
    explicit PaintedWidget(const KitBitmap& b) : m_bitmap(b) { setFixedSize(12, 10); }
    // Carries the paint call's return code out of paintEvent, for the test to check after render.
    int result = 0;
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Gives the widget area outside the bitmap a known colour, so the test can expect the
        // marker there too.
        p.fillRect(rect(), QColor::fromRgb(kMarker));
        const KitRect dst{1, 1, 9, 7};
        result = KitPaintBitmap(&p, &m_bitmap, nullptr, &dst, nullptr);
    }
private:
    const KitBitmap& m_bitmap;
};

TEST(Paint, IntoWidgetsWholeOrThroughAnUpdateRegion)
{
    const KitBitmap b = palette8(4, 3);
    PaintedWidget w(b);
    // The second region leaves a gap at columns 4 and 5, inside the area the bitmap covers, so
    // painting past the update region would show. Both regions are bounded from 0,0, which keeps
    // widget and image coordinates equal.
    const QRegion regions[] = {QRegion(0, 0, 12, 10), QRegion(0, 0, 4, 10) + QRegion(6, 2, 6, 3)};
    for (const QRegion& region : regions) {
        SCOPED_TRACE(region.rectCount());
        QImage img = canvas(12, 10);
        w.render(&img, QPoint(), region);
        ASSERT_EQ(w.result, kit::Ok);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                QRgb want = kMarker;
                if (!region.contains(QPoint(x, y)))
                    want = kMarker; // never painted: the canvas colour
                else if (x >= 1 && x < 9 && y >= 1 && y < 7)
                    want = expectedColor(b, (x - 1) / 2, (y - 1) / 2);
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
            }
    }
}

TEST(Paint, RecordingDevicesGetSourcePixelsScaledByThePainter)
{
    const KitBitmap b = palette8(4, 3);
    QPicture picture;
    const KitRect dst{0, 0, 400, 300};
    // One source pixel covers 100 by 100 units, so this clip cuts off the whole last source
    // column.
    const KitRect clip{0, 0, 300, 300};
    {
        QPainter p(&picture);
        ASSERT_EQ(KitPaintBitmap(&p, &b, nullptr, &dst, &clip), kit::Ok);
    }
    QImage img = canvas(400, 300);
    {
        QPainter p(&img);
        // The replay is given no clip of its own, so the cut at 300 has to come out of the
        // recording.
        picture.play(&p);
    }
    // The probes lie inside the enlarged pixels and away from their edges: 10, 150 and 260 fall in
    // columns 0, 1 and 2.
    for (int x : {10, 150, 260})
        for (int y : {10, 150, 290})
            EXPECT_EQ(img.pixel(x, y) & 0xFFFFFF, expectedColor(b, x / 100, y / 100) & 0xFFFFFF) << x << "," << y;
    EXPECT_EQ(img.pixel(350, 150), kMarker);
}

TEST(Paint, SourceRectangleAndPainterTranslation)
{
    const KitBitmap b = palette8(10, 10);
    const KitRect src{4, 5, 6, 7};
    const KitRect dst{0, 0, 2, 2};
    QImage img = canvas(8, 8);
    {
        QPainter p(&img);
        // The destination is in the painter's logical coordinates, so its origin lands on device
        // pixel 3,2. Source pixel 4,5 must appear there and 5,6 one step down and right.
        p.translate(3, 2);
        ASSERT_EQ(KitPaintBitmap(&p, &b, &src, &dst, nullptr), kit::Ok);
    }
    EXPECT_EQ(img.pixel(3, 2) & 0xFFFFFF, expectedColor(b, 4, 5) & 0xFFFFFF);
    EXPECT_EQ(img.pixel(4, 3) & 0xFFFFFF, expectedColor(b, 5, 6) & 0xFFFFFF);
    // The neighbours just left and right of the 2x2 target must keep the marker.
    EXPECT_EQ(img.pixel(2, 2), kMarker);
    EXPECT_EQ(img.pixel(5, 2), kMarker);
}

TEST(Paint, EveryDepthShowsItsColours)
{
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        // Nine pixels make a 1-bit row run into a second byte and a 4-bit row end on half a byte.
        KitBitmap b = make(9, 2, bpp);
        // Keeps values within what the depth can store; 16-bit words leave the top bit clear, and
        // 24 and 32 bits take three colour bytes.
        const std::uint32_t mask = bpp >= 24 ? 0xFFFFFF : bpp == 16 ? 0x7FFF : (1u << bpp) - 1;
        // Both factors are odd, so a 1-bit image alternates in both directions. At 4 bits the
        // first row is 0 to 8 and the second 9 to 15, then 0 and 1, which covers all sixteen
        // indexes.
        paintRaw(b, [&](int x, int y) { return std::uint32_t(x * 977 + y * 31337) & mask; });
        QImage img = canvas(9, 2);
        const KitRect dst{0, 0, 9, 2};
        {
            QPainter p(&img);
            ASSERT_EQ(KitPaintBitmap(&p, &b, nullptr, &dst, nullptr), kit::Ok);
        }
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, expectedColor(b, x, y) & 0xFFFFFF) << x;
    }
}

TEST(Paint, DeepGrayGoesThroughTheWindow)
{
    KitBitmap b = make(4, 1, 12);
    // The twelve bits sit at the top of a 16-bit word, so 2048 is stored as 0x8000.
    paintRaw(b, [](int x, int) { return std::uint32_t(std::array{0, 16, 2048, 4095}[std::size_t(x)] << 4); });
    const KitRect dst{0, 0, 4, 1};
    // Paints afresh on each call and sees b by reference, so the result follows the window set
    // last. The painter is ended before the pixel is read.
    auto shown = [&](int x) {
        QImage img = canvas(4, 1);
        QPainter p(&img);
        EXPECT_EQ(KitPaintBitmap(&p, &b, nullptr, &dst, nullptr), kit::Ok);
        p.end();
        return img.pixel(x, 0) & 0xFFFFFF;
    };
    // All twelve bits by default.
    EXPECT_EQ(shown(3), 0xFFFFFFu);
    // 2048 of 4095 shows as 128 and 16 shows as 1.
    EXPECT_EQ(shown(2), 0x808080u);
    EXPECT_EQ(shown(1), 0x010101u);
    // The low eight bits: 2048 and 4095 saturate, 16 becomes 16.
    ASSERT_EQ(KitSetPaintWindowLevel(&b, 0, 7), kit::Ok);
    EXPECT_EQ(shown(1), 0x101010u);
    EXPECT_EQ(shown(2), 0xFFFFFFu);
    // Through a two-entry table: the upper half is red.
    const KitRgbQuad lut[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    // Two entries split the range of 4096 in halves: 4095 takes the second and 16 the first. Quads
    // store blue first, so {0, 0, 255, 0} is red.
    ASSERT_EQ(KitSetPaintWindowLevel(&b, 0, 11, lut, 2), kit::Ok);
    EXPECT_EQ(shown(3), 0xFF0000u);
    EXPECT_EQ(shown(1), 0x000000u);

    // Refused in turn: a low bit above the high bit, a high bit past 11, a last argument of 1
    // without a table, and a table with a single entry.
    EXPECT_EQ(KitSetPaintWindowLevel(&b, 5, 4), kit::ErrBadParameter);
    EXPECT_EQ(KitSetPaintWindowLevel(&b, 0, 12), kit::ErrBadParameter);
    EXPECT_EQ(KitSetPaintWindowLevel(&b, 0, 11, nullptr, 0, 1), kit::ErrBadParameter);
    EXPECT_EQ(KitSetPaintWindowLevel(&b, 0, 11, lut, 1), kit::ErrBadParameter);
    KitBitmap rgb = make(2, 2, 24);
    EXPECT_EQ(KitSetPaintWindowLevel(&rgb, 0, 7), kit::ErrBadBpp);
}

TEST(Paint, FavourBlackKeepsThinBlackLinesWhenZoomedOut)
{
    KitBitmap b = make(16, 16, 1);
    ASSERT_EQ(KitFillBitmap(&b, KitRgb(255, 255, 255)), kit::Ok);
    for (int y = 0; y < 16; ++y)
        ASSERT_EQ(KitPutPixel(&b, y, 5, 0), kit::Ok); // a one-pixel black column between samples
    // Device column 1 covers source columns 4 to 7 and samples column 6, so the black line at 5 is
    // missed unless black is favoured.
    const KitRect dst{0, 0, 4, 4};
    auto column1 = [&](int mode) {
        // Declared first and so destroyed last: the mode stays in force until the painter and
        // image are gone.
        ScopedDisplayMode scope(kit::DisplayFavorBlack, mode);
        QImage img = canvas(4, 4);
        QPainter p(&img);
        EXPECT_EQ(KitPaintBitmap(&p, &b, nullptr, &dst, nullptr), kit::Ok);
        p.end();
        return img.pixel(1, 2) & 0xFFFFFF;
    };
    EXPECT_EQ(column1(0), 0xFFFFFFu);
    EXPECT_EQ(column1(kit::DisplayFavorBlack), 0x000000u);
}

TEST(Paint, DisplayModeSetsOnlyMaskedBits)
{
    const int original = KitSetDisplayMode(~0, 0);
    // The 0x40 bit lies outside the mask and must be dropped, as the next call shows. The return
    // value is the mode before the change, here the cleared one.
    EXPECT_EQ(KitSetDisplayMode(kit::DisplayFastPaint | kit::DisplayDither, kit::DisplayFastPaint | 0x40), 0);
    // An empty mask changes nothing, which makes the call a plain read of the current mode.
    EXPECT_EQ(KitSetDisplayMode(0, 0), kit::DisplayFastPaint);
    EXPECT_EQ(KitSetDisplayMode(kit::DisplayFavorBlack, ~0), kit::DisplayFastPaint);
    // Puts the original mode back while checking the bits gathered so far. The checks above are
    // EXPECTs, so a failure there still reaches this line.
    EXPECT_EQ(KitSetDisplayMode(~0, original), kit::DisplayFastPaint | kit::DisplayFavorBlack);
}

TEST(Paint, EffectPaintShowsOnlySetPixelsInPlaneColour)
{
    const KitRgbQuad pal[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    KitBitmap plane = make(6, 2, 1, kit::OrderBgr, pal);
    paintRaw(plane, [](int x, int y) { return std::uint32_t((x + y) % 2); });
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
        QImage img = canvas(8, 4, format);
        const KitRect dst{1, 1, 7, 3};
        // Cuts the destination's last two columns, leaving device columns 1 to 4 to be painted.
        const KitRect clip{0, 0, 5, 4};
        {
            QPainter p(&img);
            ASSERT_EQ(KitEffectPaintBitmap(&p, &plane, nullptr, &dst, &clip), kit::Ok);
        }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
                // The test of inside comes first because at() fails the test for coordinates
                // outside the plane.
                const bool set = inside && at(plane, x - 1, y - 1) == 1u;
                ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, set ? 0xFF0000u : (kMarker & 0xFFFFFF)) << x << "," << y;
            }
    }
    {
        // Favouring black does not apply to planes: there black is the transparent entry.
        ScopedDisplayMode favour(kit::DisplayFavorBlack, kit::DisplayFavorBlack);
        KitBitmap full = make(8, 8, 1, kit::OrderBgr, pal);
        ASSERT_EQ(KitFillBitmap(&full, KitRgb(255, 0, 0)), kit::Ok);
        // Device pixel 0,0 samples source 2,2, which is red. This black pixel lies in the same 4x4
        // block and would turn the result transparent if black were favoured.
        ASSERT_EQ(KitPutPixel(&full, 0, 0, 0), kit::Ok);
        QImage small = canvas(2, 2);
        const KitRect smallDst{0, 0, 2, 2};
        {
            QPainter p(&small);
            ASSERT_EQ(KitEffectPaintBitmap(&p, &full, nullptr, &smallDst, nullptr), kit::Ok);
        }
        EXPECT_EQ(small.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
    }
    QImage img = canvas(4, 4);
    QPainter p(&img);
    const KitRect dst{0, 0, 4, 4};
    KitBitmap eight = make(2, 2, 8);
    EXPECT_EQ(KitEffectPaintBitmap(&p, &eight, nullptr, &dst, nullptr), kit::ErrBadBpp);
    EXPECT_EQ(KitEffectPaintBitmap(&p, &plane, nullptr, &dst, nullptr, 3), kit::ErrBadParameter);
}

TEST(Paint, RejectsBadArguments)
{
    const KitBitmap b = palette8(4, 4);
    const KitRect dst{0, 0, 4, 4};
    QImage img = canvas(4, 4);
    {
        // A painter that was never begun on a device is refused.
        QPainter inactive;
        EXPECT_EQ(KitPaintBitmap(&inactive, &b, nullptr, &dst, nullptr), kit::ErrBadParameter);
    }
    QPainter p(&img);
    // In turn: wider than the bitmap, starting left of it, zero width, and left and right swapped.
    const KitRect badSources[] = {{0, 0, 5, 4}, {-1, 0, 2, 2}, {2, 2, 2, 3}, {3, 0, 1, 4}};
    for (const KitRect& s : badSources)
        EXPECT_EQ(KitPaintBitmap(&p, &b, &s, &dst, nullptr), kit::ErrBadParameter);
    const KitRect empty{3, 3, 3, 5};
    EXPECT_EQ(KitPaintBitmap(&p, &b, nullptr, &empty, nullptr), kit::ErrBadParameter);
    EXPECT_EQ(KitPaintBitmap(nullptr, &b, nullptr, &dst, nullptr), kit::ErrBadParameter);
    EXPECT_EQ(KitPaintBitmap(&p, &b, nullptr, nullptr, nullptr), kit::ErrBadParameter);
    EXPECT_EQ(KitPaintBitmap(&p, &b, nullptr, &dst, nullptr, 0x00660046), kit::ErrBadParameter);
    // A default-constructed bitmap has its own error code, distinct from the one for bad
    // arguments.
    KitBitmap none;
    EXPECT_EQ(KitPaintBitmap(&p, &none, nullptr, &dst, nullptr), kit::ErrBadBitmap);
    p.end();
    EXPECT_EQ(img.pixel(0, 0), kMarker);
}

TEST(Paint, HugeZoomPaintsOnlyTheVisiblePart)
{
    const KitBitmap b = palette8(2000, 2000);
    // The full destination is 8000 by 8000 pixels, of which the canvas shows 16 by 16. Device x 0
    // is 4000 pixels in and samples 8001 / 8 = 1000; x 15 samples 8031 / 8 = 1003.
    const KitRect dst{-4000, -4000, 2000 * 4 - 4000, 2000 * 4 - 4000}; // zoom 4, scrolled to the middle
    QImage img = canvas(16, 16);
    {
        QPainter p(&img);
        ASSERT_EQ(KitPaintBitmap(&p, &b, nullptr, &dst, nullptr), kit::Ok);
    }
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, expectedColor(b, 1000, 1000) & 0xFFFFFF);
    EXPECT_EQ(img.pixel(15, 15) & 0xFFFFFF, expectedColor(b, 1003, 1003) & 0xFFFFFF);
}

TEST(Paint, DeviceImagesRoundTrip)
{
    const KitBitmap b = palette8(5, 3);
    QImage shown;
    ASSERT_EQ(KitConvertToDDB(&b, &shown), kit::Ok);
    ASSERT_EQ(shown.size(), QSize(5, 3));
    EXPECT_EQ(shown.pixel(4, 2) & 0xFFFFFF, expectedColor(b, 4, 2) & 0xFFFFFF);

    // Eleven pixels put column 10 in the second byte of the row; its neighbour at 9 is checked to
    // catch a shift by one.
    QImage mono(11, 2, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 0)});
    mono.fill(0);
    mono.setPixel(10, 1, 1);
    KitBitmap plane;
    ASSERT_EQ(KitConvertFromDDB(&plane, mono), kit::Ok);
    EXPECT_EQ(plane.bitsPerPixel, 1);
    // Yellow in blue, green, red order: the colour table has to be reordered, not copied as it is.
    EXPECT_EQ(plane.palette[1], (KitRgbQuad{0, 255, 255, 0}));
    EXPECT_EQ(at(plane, 10, 1), 1u);
    EXPECT_EQ(at(plane, 9, 1), 0u);

    QImage gray(3, 1, QImage::Format_Grayscale8);
    gray.fill(77);
    KitBitmap g;
    ASSERT_EQ(KitConvertFromDDB(&g, gray), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(&g), 1);
    EXPECT_EQ(at(g, 2, 0), 77u);

    QImage argb(2, 2, QImage::Format_ARGB32);
    // Format_ARGB32 stores colour unmultiplied, so dropping the alpha of 40 must leave 10, 20, 30
    // as they are.
    argb.fill(qRgba(10, 20, 30, 40));
    KitBitmap rgb;
    ASSERT_EQ(KitConvertFromDDB(&rgb, argb), kit::Ok);
    EXPECT_EQ(rgb.bitsPerPixel, 24);
    EXPECT_EQ(KitGetPixel(&rgb, 1, 1), KitRgb(10, 20, 30));
    EXPECT_EQ(KitConvertFromDDB(&rgb, QImage()), kit::ErrBadParameter);
    EXPECT_EQ(KitCreatePaintPalette(nullptr, &b), 0);
}

TEST(Paint, ClipboardKeepsIndexedImagesExact)
{
    const KitBitmap b = palette8(6, 4);
    ASSERT_EQ(KitCopyToClipboard(&b), kit::Ok);
    ASSERT_EQ(KitClipboardHasImage(), 1);
    KitBitmap back;
    ASSERT_EQ(KitPasteFromClipboard(&back), kit::Ok);
    ASSERT_EQ(back.width, 6);
    // Compares colours through the palettes, not raw bytes, so row padding plays no part.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(KitGetPixel(&back, y, x), KitGetPixel(&b, y, x));
}

} // namespace
