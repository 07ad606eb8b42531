#include "KernelTestUtil.h"

#include <cmath>
#include <set>

using namespace kittest;

namespace {

KitColorRef colorAt(const KitBitmap& b, int x, int y) { return KitGetPixel(&b, y, x); }

TEST(KernelColorRes, OptimizedPaletteKeepsFewColoursExactlyAndSorted)
{
    KitBitmap b = make(10, 6, 24);
    const KitColorRef colours[] = {KitRgb(250, 10, 10), KitRgb(0, 0, 0), KitRgb(12, 200, 99)};
    paintRaw(b, [&](int x, int y) { return colours[(x + y) % 3]; });
    const KitBitmap original = b;
    ASSERT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResOptimizedPalette), kit::Ok);
    ASSERT_EQ(b.bitsPerPixel, 8);
    ASSERT_EQ(b.palette.size(), 256u);
    // Sorted by red, green, blue; the rest of the palette is black.
    EXPECT_EQ(b.palette[0], (KitRgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(b.palette[1], (KitRgbQuad{99, 200, 12, 0}));
    EXPECT_EQ(b.palette[2], (KitRgbQuad{10, 10, 250, 0}));
    EXPECT_EQ(b.palette[3], (KitRgbQuad{0, 0, 0, 0}));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(colorAt(b, x, y), colorAt(original, x, y));
}

TEST(KernelColorRes, OptimizedPaletteOfManyColoursIsDeterministicAndClose)
{
    KitBitmap b = make(64, 64, 24);
    paintRaw(b, [](int x, int y) { return KitRgb(x * 4, y * 4, (x ^ y) * 4); });
    KitBitmap a, c;
    ASSERT_EQ(KitConvertColorRes(&b, &a, 8, kit::ResOptimizedPalette), kit::Ok);
    ASSERT_EQ(KitConvertColorRes(&b, &c, 8, kit::ResOptimizedPalette), kit::Ok);
    EXPECT_EQ(a.palette, c.palette);
    EXPECT_EQ(a.data, c.data);
    double error = 0;
    std::set<std::uint32_t> used;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const KitColorRef o = colorAt(b, x, y), q = colorAt(a, x, y);
            used.insert(at(a, x, y));
            error += std::abs(KitRed(o) - KitRed(q)) + std::abs(KitGreen(o) - KitGreen(q)) + std::abs(KitBlue(o) - KitBlue(q));
        }
    EXPECT_LT(error / (64 * 64 * 3), 12.0);
    EXPECT_GT(used.size(), 200u);
    // The source is left as it was.
    EXPECT_EQ(b.bitsPerPixel, 24);
}

TEST(KernelColorRes, UserPaletteIsUsedExactlyInOrder)
{
    KitBitmap b = make(4, 1, 24);
    paintRaw(b, [](int x, int) { return std::array{KitRgb(255, 0, 0), KitRgb(0, 0, 250), KitRgb(128, 128, 128), KitRgb(0, 0, 0)}[std::size_t(x)]; });
    std::vector<KitRgbQuad> pal(16, KitRgbQuad{0, 0, 0, 0});
    pal[0] = {255, 255, 255, 0};
    pal[1] = {255, 0, 0, 0};       // blue
    pal[2] = {0, 0, 255, 0};       // red
    pal[3] = {0, 0, 0, 0};         // black, first of many
    pal[7] = {128, 128, 128, 0};
    ASSERT_EQ(KitConvertColorRes(&b, &b, 4, kit::ResUserPalette, pal.data()), kit::Ok);
    EXPECT_EQ(b.palette, pal);
    EXPECT_EQ(at(b, 0, 0), 2u);
    EXPECT_EQ(at(b, 1, 0), 1u);
    EXPECT_EQ(at(b, 2, 0), 7u);
    EXPECT_EQ(at(b, 3, 0), 3u); // equal black entries 3..15: the lowest
    // A short user palette: only its entries are candidates.
    KitBitmap w = make(1, 1, 24);
    paintRaw(w, [](int, int) { return KitRgb(0, 0, 0); });
    const KitRgbQuad two[2] = {{255, 255, 255, 0}, {0, 0, 255, 0}};
    ASSERT_EQ(KitConvertColorRes(&w, &w, 8, kit::ResUserPalette, two, 2), kit::Ok);
    EXPECT_EQ(at(w, 0, 0), 1u);
}

TEST(KernelColorRes, GreyTargetsGiveRampsAndKeepPrecision)
{
    KitBitmap rgb = make(3, 1, 24);
    paintRaw(rgb, [](int x, int) { return std::array{KitRgb(255, 0, 0), KitRgb(200, 200, 200), KitRgb(255, 255, 255)}[std::size_t(x)]; });
    KitBitmap g8;
    ASSERT_EQ(KitConvertColorRes(&rgb, &g8, 8, kit::ResGray), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(&g8), 1);
    EXPECT_EQ(at(g8, 0, 0), 77u); // 255 x 0.30
    EXPECT_EQ(at(g8, 1, 0), 200u);
    EXPECT_EQ(at(g8, 2, 0), 255u);

    KitBitmap g4;
    ASSERT_EQ(KitConvertColorRes(&g8, &g4, 4, kit::ResGray), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(&g4), 1);
    EXPECT_EQ(at(g4, 2, 0), 15u);

    // Deep grey to deep grey scales the values, not their top bytes.
    KitBitmap d12 = make(2, 1, 12);
    paintRaw(d12, [](int x, int) { return std::uint32_t(x == 0 ? 4095 << 4 : 1 << 4); });
    KitBitmap d16;
    ASSERT_EQ(KitConvertColorRes(&d12, &d16, 16, kit::ResGray), kit::Ok);
    EXPECT_EQ(KitBitsPerPixel(&d16), 16);
    EXPECT_EQ(at(d16, 0, 0), 65535u);
    EXPECT_EQ(at(d16, 1, 0), 16u);
    KitBitmap back8;
    ASSERT_EQ(KitConvertColorRes(&d16, &back8, 8, kit::ResGray), kit::Ok);
    EXPECT_EQ(at(back8, 0, 0), 255u);

    // Eight-bit grey into 12 bits spreads over the whole range.
    KitBitmap up;
    ASSERT_EQ(KitConvertColorRes(&g8, &up, 12, 0), kit::Ok);
    EXPECT_EQ(KitGetPixel(&up, 0, 2), 4095u << 4);
    ASSERT_EQ(KitGrayScaleBitmap(&rgb, 8), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(&rgb), 1);
}

TEST(KernelColorRes, DirectDepthsRoundTrip)
{
    KitBitmap rgb = make(3, 2, 24);
    paintRaw(rgb, [](int x, int y) { return KitRgb(x * 80 + 8, y * 100 + 16, 248); });
    KitBitmap w16, w32, back;
    ASSERT_EQ(KitConvertColorRes(&rgb, &w16, 16, kit::ResColor), kit::Ok);
    EXPECT_FALSE(w16.gray);
    EXPECT_EQ(at(w16, 1, 1), std::uint32_t((88 >> 3) << 10 | (116 >> 3) << 5 | (248 >> 3)));
    ASSERT_EQ(KitConvertColorRes(&rgb, &w32, 32, kit::ResColor), kit::Ok);
    ASSERT_EQ(KitConvertColorRes(&w32, &back, 24, 0), kit::Ok);
    EXPECT_EQ(back.data, rgb.data);
    // Palette images widen through their palette.
    KitBitmap g = make(2, 1, 0);
    paintRaw(g, [](int x, int) { return std::uint32_t(x * 99); });
    ASSERT_EQ(KitConvertColorRes(&g, &g, 24, kit::ResColor), kit::Ok);
    EXPECT_EQ(KitGetPixel(&g, 0, 1), KitRgb(99, 99, 99));
}

TEST(KernelColorRes, DitheringSpreadsMidGreyOverBlackAndWhite)
{
    for (int dither : {kit::ResDitherDiffusion, kit::ResDitherOrdered}) {
        SCOPED_TRACE(dither);
        KitBitmap b = make(32, 32, 24);
        paintRaw(b, [](int, int) { return KitRgb(128, 128, 128); });
        KitBitmap plain, dithered;
        ASSERT_EQ(KitConvertColorRes(&b, &plain, 1, kit::ResFixedPalette), kit::Ok);
        ASSERT_EQ(KitConvertColorRes(&b, &dithered, 1, kit::ResFixedPalette | dither), kit::Ok);
        int setPlain = 0, setDithered = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                setPlain += int(at(plain, x, y));
                setDithered += int(at(dithered, x, y));
            }
        EXPECT_TRUE(setPlain == 0 || setPlain == 1024);
        EXPECT_GT(setDithered, 400);
        EXPECT_LT(setDithered, 624);
    }
}

TEST(KernelColorRes, PaletteImageAtItsOwnDepthKeepsItsPalette)
{
    std::vector<KitRgbQuad> pal(256);
    for (int i = 0; i < 256; ++i)
        pal[std::size_t(i)] = {std::uint8_t(255 - i), std::uint8_t(i), std::uint8_t(i / 2), 0};
    KitBitmap b = make(5, 2, 8, kit::OrderBgr, pal.data());
    paintRaw(b, [](int x, int y) { return std::uint32_t(250 - x - y); });
    const KitBitmap before = b;
    ASSERT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResOptimizedPalette), kit::Ok);
    EXPECT_EQ(b.palette, before.palette);
    EXPECT_EQ(b.data, before.data);
    // A fixed palette is a request to remap.
    ASSERT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResFixedPalette), kit::Ok);
    EXPECT_NE(b.palette, before.palette);
}

TEST(KernelColorRes, RejectsBadRequestsAndStopsOnCancel)
{
    KitBitmap b = make(8, 300, 24);
    const KitBitmap before = b;
    EXPECT_EQ(KitConvertColorRes(&b, &b, 7, 0), kit::ErrBadBpp);
    EXPECT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResOptimizedPalette | kit::ResUserPalette), kit::ErrBadParameter);
    EXPECT_EQ(KitConvertColorRes(&b, &b, 8, 0x40000000), kit::ErrBadParameter);
    EXPECT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResDitherMask), kit::ErrBadParameter);
    EXPECT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResUserPalette, nullptr), kit::ErrBadParameter);
    EXPECT_EQ(KitConvertColorRes(&b, nullptr, 8, 0), kit::ErrBadParameter);
    {
        Canceller stop{30};
        ScopedCallback scope(stop.callback());
        EXPECT_EQ(KitConvertColorRes(&b, &b, 8, kit::ResOptimizedPalette), kit::ErrUserCancel);
    }
    EXPECT_EQ(b.bitsPerPixel, 24);
    EXPECT_EQ(b.data, before.data);
}

} // namespace
