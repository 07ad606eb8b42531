/*
 * Builds small bitmaps with known pixels, runs the mirroring, turning and scaling calls on them,
 * and compares most results pixel by pixel with coordinates worked out from an untouched source.
 * patterned supplies sources whose values maskFor keeps within the depth, and expectPaddingClear
 * looks at the bits after the last pixel, which a pixel comparison cannot see. Free angles and
 * blended values are checked at a few computed points instead. Refused and cancelled calls must
 * leave the bitmap as it was.
 */
#include "KernelTestUtil.h"

using namespace kittest;

namespace {

// Testing for 24 and more first keeps the shift below 32. A 16-bit pixel keeps 15 bits, five per
// channel, and 4 bits give 15.
std::uint32_t maskFor(int bpp) { return bpp >= 24 ? 0xFFFFFFu : bpp == 16 ? 0x7FFFu : (1u << bpp) - 1; }

KitBitmap patterned(int w, int h, int bpp)
{
    KitBitmap b = make(w, h, bpp);
    // The unsigned products wrap, which is well defined. Both factors are odd, so at 1 bit the
    // result is a checkerboard starting with 1 at (0, 0).
    paintRaw(b, [&](int x, int y) { return std::uint32_t(x * 2654435761u + y * 40503u + 17) & maskFor(bpp); });
    return b;
}

// Below 8 bits a row can end inside a byte. At 1 bit and width 9 a row has 4 bytes, so bits 9 to
// 31 must be zero.
void expectPaddingClear(const KitBitmap& b)
{
    if (b.bitsPerPixel >= 8)
        return;
    const int usedBits = b.width * b.bitsPerPixel;
    for (int y = 0; y < b.height; ++y)
        for (int bit = usedBits; bit < b.bytesPerLine * 8; ++bit)
            ASSERT_EQ((b.row(y)[bit / 8] >> (7 - bit % 8)) & 1, 0) << "padding bit " << bit << " row " << y;
}

TEST(Geometry, FlipAndReverseEveryDepthAndOddWidth)
{
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (int w : {1, 5, 9, 33}) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " width " << w);
            const KitBitmap src = patterned(w, 3, bpp);
            KitBitmap flipped = src, reversed = src;
            ASSERT_EQ(KitFlipBitmap(&flipped), kit::Ok);
            ASSERT_EQ(KitReverseBitmap(&reversed), kit::Ok);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(at(flipped, x, y), at(src, x, 2 - y));
                    ASSERT_EQ(at(reversed, x, y), at(src, w - 1 - x, y));
                }
            expectPaddingClear(reversed);
            // Mirroring twice must restore the whole buffer, padding included, not just the
            // pixels.
            ASSERT_EQ(KitReverseBitmap(&reversed), kit::Ok);
            EXPECT_EQ(reversed.data, src.data);
        }
    }
}

TEST(Geometry, QuarterTurnsAreExactAtEveryDepth)
{
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const int w = 11, h = 3;
        const KitBitmap src = patterned(w, h, bpp);
        // Angles are in hundredths of a degree, clockwise when positive. For 9000 the top-left
        // pixel comes from source (0, 2), the bottom-left corner.
        struct Turn {
            int angle;
            std::function<std::pair<int, int>(int, int)> from; // destination (x, y) -> source (x, y)
        } turns[] = {
            {9000, [&](int x, int y) { return std::pair{y, h - 1 - x}; }},
            {-27000, [&](int x, int y) { return std::pair{y, h - 1 - x}; }},
            {18000, [&](int x, int y) { return std::pair{w - 1 - x, h - 1 - y}; }},
            {27000, [&](int x, int y) { return std::pair{w - 1 - y, x}; }},
        };
        for (const Turn& t : turns) {
            SCOPED_TRACE(t.angle);
            KitBitmap b = src;
            ASSERT_EQ(KitRotateBitmap(&b, t.angle, kit::RotateResize, 0), kit::Ok);
            // The remainder of -27000 is -9000, so the test is for nonzero, not for a positive
            // value.
            const bool quarter = t.angle % 18000 != 0;
            ASSERT_EQ(b.width, quarter ? h : w);
            ASSERT_EQ(b.height, quarter ? w : h);
            ASSERT_EQ(b.bytesPerLine, KitBytesPerLine(b.width, bpp));
            EXPECT_EQ(b.palette, src.palette);
            for (int y = 0; y < b.height; ++y)
                for (int x = 0; x < b.width; ++x) {
                    const auto [sx, sy] = t.from(x, y);
                    ASSERT_EQ(at(b, x, y), at(src, sx, sy)) << x << "," << y;
                }
            expectPaddingClear(b);
        }
    }
}

TEST(Geometry, FreeAngleGrowsCanvasAndFillsCorners)
{
    KitBitmap rgb = make(300, 200, 24);
    ASSERT_EQ(KitFillBitmap(&rgb, KitRgb(0, 200, 0)), kit::Ok);
    ASSERT_EQ(KitRotateBitmap(&rgb, 4500, kit::RotateResize, KitRgb(255, 0, 0)), kit::Ok);
    // The turned box is (300 + 200) * cos 45 = 353.55 wide and high, rounded up to 354.
    EXPECT_EQ(rgb.width, 354);
    EXPECT_EQ(rgb.height, 354);
    EXPECT_EQ(KitGetPixel(&rgb, 0, 0), KitRgb(255, 0, 0));
    EXPECT_EQ(KitGetPixel(&rgb, 353, 353), KitRgb(255, 0, 0));
    EXPECT_EQ(KitGetPixel(&rgb, 177, 177), KitRgb(0, 200, 0));

    // A plane rotates with the image and its new corners stay clear.
    const KitRgbQuad pal[2] = {{0, 0, 0, 0}, {0, 255, 0, 0}};
    KitBitmap plane = make(300, 200, 1, kit::OrderBgr, pal);
    ASSERT_EQ(KitFillBitmap(&plane, KitRgb(0, 255, 0)), kit::Ok);
    ASSERT_EQ(KitRotateBitmap(&plane, 4500, kit::RotateResize, KitRgb(0, 0, 0)), kit::Ok);
    EXPECT_EQ(plane.width, 354);
    EXPECT_EQ(at(plane, 0, 0), 0u);
    EXPECT_EQ(at(plane, 177, 177), 1u);
    EXPECT_EQ(plane.palette[1], pal[1]);
    expectPaddingClear(plane);

    // Without the flag the canvas keeps its size.
    KitBitmap same = make(40, 20, 8);
    ASSERT_EQ(KitRotateBitmap(&same, 3000, 0, 0), kit::Ok);
    EXPECT_EQ(same.width, 40);
    EXPECT_EQ(same.height, 20);
    // A clockwise turn moves the top-right corner down: a marked pixel right of centre
    // goes below the centre.
    KitBitmap mark = make(41, 41, 0);
    // Row comes before column: the pixel is 15 to the right of the centre (20, 20) and must end 15
    // below it.
    ASSERT_EQ(KitPutPixel(&mark, 20, 35, KitRgb(255, 255, 255)), kit::Ok);
    ASSERT_EQ(KitRotateBitmap(&mark, 9000, 0, 0), kit::Ok);
    EXPECT_EQ(KitGetPixel(&mark, 35, 20), KitRgb(255, 255, 255));
}

TEST(Geometry, RotateChecksArgumentsAndStopsOnCancel)
{
    KitBitmap b = make(64, 400, 24);
    const KitBitmap before = b;
    EXPECT_EQ(KitRotateBitmap(&b, 4500, 0x100, 0), kit::ErrBadParameter);
    // Zero and a full turn succeed without changing a byte, even with the resize flag.
    EXPECT_EQ(KitRotateBitmap(&b, 0, 0, 0), kit::Ok);
    EXPECT_EQ(KitRotateBitmap(&b, 36000, kit::RotateResize, 0), kit::Ok);
    EXPECT_EQ(b.data, before.data);
    Canceller stop{40};
    ScopedCallback scope(stop.callback());
    EXPECT_EQ(KitRotateBitmap(&b, 1234, kit::RotateResize, 0), kit::ErrUserCancel);
    EXPECT_EQ(b.width, 64);
    EXPECT_EQ(b.data, before.data);
}

TEST(Geometry, ResizeSamplesNearestAndFavoursBlack)
{
    // The pixels are 0, 1, 1, 1. Plain sampling takes the second pixel of the first pair, while
    // favouring black lets the single 0 of that pair win.
    KitBitmap row = make(4, 1, 1);
    paintRaw(row, [](int x, int) { return std::uint32_t(x == 0 ? 0 : 1); });
    KitBitmap plain = row, favoured = row;
    ASSERT_EQ(KitResizeBitmap(&plain, 2, 1, 0), kit::Ok);
    ASSERT_EQ(KitResizeBitmap(&favoured, 2, 1, 1), kit::Ok);
    EXPECT_EQ(at(plain, 0, 0), 1u);
    EXPECT_EQ(at(favoured, 0, 0), 0u);
    EXPECT_EQ(at(favoured, 1, 0), 1u);

    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        const KitBitmap src = patterned(3, 2, bpp);
        KitBitmap big = src;
        ASSERT_EQ(KitResizeBitmap(&big, 9, 4, 1), kit::Ok);
        // Whole factors of 3 and 2 make the source pixel exact: x 0 to 2 come from column 0.
        // Favouring black must not alter an enlargement.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(at(big, x, y), at(src, x / 3, y / 2));
        expectPaddingClear(big);
    }
    KitBitmap b = make(3, 3, 8);
    EXPECT_EQ(KitResizeBitmap(&b, 0, 3, 0), kit::ErrBadSize);
    EXPECT_EQ(KitResizeBitmap(&b, -5, 3, 0), kit::ErrBadSize);
    EXPECT_EQ(KitResizeBitmap(&b, 1 << 20, 1 << 20, 0), kit::ErrMemory);
    EXPECT_EQ(b.width, 3);
}

TEST(Geometry, ResampleInterpolatesWhatHasValues)
{
    KitBitmap g = make(2, 1, 0);
    paintRaw(g, [](int x, int) { return std::uint32_t(x * 255); });
    KitBitmap down = g, up = g;
    ASSERT_EQ(KitResampleBitmap(&down, 1, 1), kit::Ok);
    // The mean of 0 and 255 is 127.5, rounded up.
    EXPECT_EQ(at(down, 0, 0), 128u);
    ASSERT_EQ(KitResampleBitmap(&up, 4, 1), kit::Ok);
    EXPECT_EQ(at(up, 0, 0), 0u);
    // The four new centres fall at -0.25, 0.25, 0.75 and 1.25 of the source. The outer two are
    // held at the end pixels, and the inner two give 63.75 and 191.25.
    EXPECT_EQ(at(up, 1, 0), 64u);
    EXPECT_EQ(at(up, 2, 0), 191u);
    EXPECT_EQ(at(up, 3, 0), 255u);

    // Planes keep their shapes: a left half stays a left half.
    KitBitmap plane = make(8, 8, 1);
    paintRaw(plane, [](int x, int) { return std::uint32_t(x < 4); });
    ASSERT_EQ(KitResampleBitmap(&plane, 4, 4), kit::Ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(at(plane, x, y), std::uint32_t(x < 2));

    KitBitmap deep = make(2, 1, 12);
    // 12-bit values occupy the upper bits of a 16-bit word. The mean of 0 and 4095 is 2047.5, and
    // the half must not spill into the four low bits.
    paintRaw(deep, [](int x, int) { return std::uint32_t(x ? 4095 << 4 : 0); });
    ASSERT_EQ(KitResampleBitmap(&deep, 1, 1), kit::Ok);
    EXPECT_EQ(at(deep, 0, 0), 2047u << 4);

    // Colour palettes hold no order: indexes are sampled, never blended.
    KitBitmap idx = make(2, 1, 8);
    paintRaw(idx, [](int x, int) { return std::uint32_t(x ? 200 : 10); });
    ASSERT_EQ(KitResampleBitmap(&idx, 5, 1), kit::Ok);
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(at(idx, x, 0) == 10u || at(idx, x, 0) == 200u);

    KitBitmap w555 = make(2, 1, 16);
    paintRaw(w555, [](int x, int) { return std::uint32_t(x ? (30 << 10 | 31) : 10 << 10); });
    ASSERT_EQ(KitResampleBitmap(&w555, 1, 1), kit::Ok);
    // Red averages 10 and 30 to 20, and blue averages 0 and 31 to 15.5, rounded to 16. Blending
    // the whole word would carry between channels.
    EXPECT_EQ(at(w555, 0, 0), std::uint32_t(20 << 10 | 16)) << "channels blend separately";

    KitBitmap rgb = make(10, 10, 32);
    ASSERT_EQ(KitFillBitmap(&rgb, KitRgb(5, 6, 7)), kit::Ok);
    ASSERT_EQ(KitResampleBitmap(&rgb, 3, 17), kit::Ok);
    // Row 16, column 2 is the last pixel of the 3 x 17 result, so a uniform image must not fade at
    // its edge.
    EXPECT_EQ(KitGetPixel(&rgb, 16, 2), KitRgb(5, 6, 7));
    EXPECT_EQ(KitResampleBitmap(&rgb, 3, 0), kit::ErrBadSize);
}

} // namespace
