#include "KernelTestUtil.h"

using namespace kittest;

namespace {

// Independent model of the logical codes on one-bit planes.
int logical(int code, int d, int s)
{
    switch (code) {
    case 0x000: return d & s;
    case 0x100: return d | s;
    case 0x200: return d ^ s;
    case 0x1000: return !(d & s);
    case 0x320: return s;
    case 0x011: return (!d) & (!s);
    default: ADD_FAILURE() << "no model for " << code; return 0;
    }
}

TEST(KernelCombine, OneBitLogicAtAlignedAndUnalignedOffsets)
{
    struct Offset {
        int x, y, sx, sy, w, h;
    } offsets[] = {{0, 0, 0, 0, 77, 5}, {8, 1, 0, 0, 40, 3}, {3, 0, 0, 2, 50, 4}, {0, 0, 5, 0, 66, 5},
                   {13, 2, 7, 1, 31, 2}, {-4, -1, 0, 0, 30, 4}, {1, 0, 1, 0, 6, 1}, {70, 0, 9, 0, 20, 5}};
    for (int code : {0x000, 0x100, 0x200, 0x1000, 0x320, 0x011}) {
        for (const Offset& o : offsets) {
            SCOPED_TRACE(testing::Message() << "code " << std::hex << code << std::dec << " at " << o.x << "," << o.y
                                            << " from " << o.sx << "," << o.sy);
            KitBitmap dst = make(77, 5, 1), src = make(70, 6, 1);
            paintRaw(dst, [](int x, int y) { return std::uint32_t((x * 5 + y) % 3 == 0); });
            paintRaw(src, [](int x, int y) { return std::uint32_t((x + 2 * y) % 4 < 2); });
            const KitBitmap before = dst;
            ASSERT_EQ(KitCombineBitmap(&dst, o.x, o.y, o.w, o.h, &src, o.sx, o.sy, code), kit::Ok);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 77; ++x) {
                    const int sx = x - o.x + o.sx, sy = y - o.y + o.sy;
                    const bool inside = x >= o.x && x < o.x + o.w && y >= o.y && y < o.y + o.h && sx >= 0 && sx < 70
                                        && sy >= 0 && sy < 6 && sx >= o.sx && sy >= o.sy;
                    const std::uint32_t d = at(before, x, y);
                    const std::uint32_t want = inside ? std::uint32_t(logical(code, int(d), int(at(src, sx, sy)))) : d;
                    ASSERT_EQ(at(dst, x, y), want) << x << "," << y;
                }
            // Padding bits after the last pixel stay clear.
            for (int y = 0; y < 5; ++y)
                ASSERT_EQ(dst.row(y)[9] & 0x07, 0);
        }
    }
}

TEST(KernelCombine, ArithmeticCodesPerChannel)
{
    struct Case {
        int code, d, s, want;
    } cases[] = {
        {0x300, 200, 100, 255}, {0x300, 10, 20, 30},  {0x500, 100, 30, 70},  {0x500, 30, 100, 0},
        {0x400, 30, 100, 70},   {0x600, 255, 128, 128}, {0x600, 128, 128, 64}, {0x800, 100, 200, 127},
        {0x800, 200, 100, 255}, {0x800, 0, 0, 0},     {0x800, 5, 0, 255},    {0x700, 100, 200, 255},
        {0x900, 3, 4, 3},       {0xA00, 3, 4, 3},     {0xB00, 3, 4, 4},      {0x320, 90, 7, 7},
        {0x001, 0xF0, 0x0F, 0xF0}, {0x1300, 200, 100, 0}, {0x030, 0, 9, 9},
    };
    for (int bpp : {8, 24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " code " << std::hex << c.code << std::dec << " " << c.d << " op " << c.s);
            KitBitmap dst = make(3, 2, bpp), src = make(3, 2, bpp);
            const std::uint32_t dv = bpp == 8 ? std::uint32_t(c.d) : KitRgb(c.d, c.d, c.d);
            const std::uint32_t sv = bpp == 8 ? std::uint32_t(c.s) : KitRgb(c.s, c.s, c.s);
            paintRaw(dst, [&](int, int) { return dv; });
            paintRaw(src, [&](int, int) { return sv; });
            if (bpp == 32)
                dst.row(1)[4 * 2 + 3] = 0x5A;
            ASSERT_EQ(KitCombineBitmap(&dst, 0, 0, 3, 2, &src, 0, 0, c.code), kit::Ok);
            const std::uint32_t want = bpp == 8 ? std::uint32_t(c.want) : KitRgb(c.want, c.want, c.want);
            EXPECT_EQ(at(dst, 2, 1), want);
            if (bpp == 32) {
                EXPECT_EQ(dst.row(1)[4 * 2 + 3], 0x5A) << "the fourth byte is kept";
            }
        }
    }
}

TEST(KernelCombine, FourBitAndDeepGrayUseTheirOwnRanges)
{
    KitBitmap d4 = make(3, 1, 4), s4 = make(3, 1, 4);
    paintRaw(d4, [](int x, int) { return std::uint32_t(9 + x); });
    paintRaw(s4, [](int, int) { return 9u; });
    ASSERT_EQ(KitCombineBitmap(&d4, 1, 0, 5, 1, &s4, 0, 0, kit::CombineAdd), kit::Ok);
    EXPECT_EQ(at(d4, 0, 0), 9u);
    EXPECT_EQ(at(d4, 1, 0), 15u);
    EXPECT_EQ(at(d4, 2, 0), 15u);

    KitBitmap d12 = make(2, 1, 12), s12 = make(2, 1, 12);
    paintRaw(d12, [](int, int) { return 4000u << 4; });
    paintRaw(s12, [](int x, int) { return std::uint32_t(x == 0 ? 100 << 4 : 0); });
    ASSERT_EQ(KitCombineBitmap(&d12, 0, 0, 2, 1, &s12, 0, 0, kit::CombineAdd), kit::Ok);
    EXPECT_EQ(at(d12, 0, 0), 4095u << 4);
    ASSERT_EQ(KitCombineBitmap(&d12, 0, 0, 2, 1, &s12, 0, 0, kit::CombineAverage), kit::Ok);
    EXPECT_EQ(at(d12, 0, 0), std::uint32_t((4095 + 100) / 2) << 4);

    KitBitmap d555 = make(1, 1, 16), s555 = make(1, 1, 16);
    paintRaw(d555, [](int, int) { return std::uint32_t(20 << 10 | 1 << 5 | 30); });
    paintRaw(s555, [](int, int) { return std::uint32_t(20 << 10 | 2 << 5 | 5); });
    ASSERT_EQ(KitCombineBitmap(&d555, 0, 0, 1, 1, &s555, 0, 0, kit::CombineAdd), kit::Ok);
    EXPECT_EQ(at(d555, 0, 0), std::uint32_t(31 << 10 | 3 << 5 | 31));
}

TEST(KernelCombine, ClipsToBothBitmapsAndRejectsBadCalls)
{
    KitBitmap dst = make(10, 10, 8), src = make(4, 4, 8);
    paintRaw(src, [](int, int) { return 7u; });
    // Larger than both: only the overlap changes.
    ASSERT_EQ(KitCombineBitmap(&dst, 8, 8, 100, 100, &src, 0, 0, kit::CombineCopy), kit::Ok);
    int changed = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            changed += at(dst, x, y) == 7u;
    EXPECT_EQ(changed, 4);
    EXPECT_EQ(at(dst, 9, 9), 7u);
    // Entirely outside: nothing to do.
    EXPECT_EQ(KitCombineBitmap(&dst, 20, 0, 4, 4, &src, 0, 0, kit::CombineCopy), kit::Ok);
    EXPECT_EQ(KitCombineBitmap(&dst, 0, 0, 4, 4, &src, 4, 0, kit::CombineCopy), kit::Ok);
    EXPECT_EQ(KitCombineBitmap(&dst, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, &src, INT32_MAX, 0, kit::CombineCopy), kit::Ok);

    for (int code : {0x2000, 0xC00, 0x004, 0x040, -1})
        EXPECT_EQ(KitCombineBitmap(&dst, 0, 0, 4, 4, &src, 0, 0, code), kit::ErrBadParameter) << code;
    KitBitmap rgb = make(4, 4, 24);
    EXPECT_EQ(KitCombineBitmap(&dst, 0, 0, 4, 4, &rgb, 0, 0, 0), kit::ErrBadBpp);
    KitBitmap rgb555 = make(4, 4, 16), deep = make(4, 4, 16, kit::OrderGray);
    EXPECT_EQ(KitCombineBitmap(&rgb555, 0, 0, 4, 4, &deep, 0, 0, 0), kit::ErrBadBpp);
    EXPECT_EQ(KitCombineBitmap(&dst, 0, 0, 0, 4, &src, 0, 0, 0), kit::ErrBadSize);
}

TEST(KernelCombine, PasteAtANegativeOffsetTakesTheSourcesLowerRightPart)
{
    // The clipboard paste: a copy with its corner at (-3, -1), at packed and whole-byte depths.
    for (int bpp : {1, 4, 8, 24}) {
        SCOPED_TRACE(bpp);
        const std::uint32_t mask = bpp == 24 ? 0xFFFFFFu : (1u << bpp) - 1;
        auto value = [&](int x, int y) { return std::uint32_t(y * 5 + x + 1) & mask; };
        KitBitmap dst = make(11, 6, bpp), src = make(5, 4, bpp);
        paintRaw(src, value);
        ASSERT_EQ(KitCombineBitmap(&dst, -3, -1, 5, 4, &src, 0, 0, kit::CombineCopy), kit::Ok);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 11; ++x) {
                const bool inside = x < 2 && y < 3;
                EXPECT_EQ(at(dst, x, y), inside ? value(x + 3, y + 1) : 0u) << x << "," << y;
            }
    }
}

TEST(KernelCombine, BitmapWithItselfReadsTheOriginal)
{
    KitBitmap b = make(16, 1, 8);
    paintRaw(b, [](int x, int) { return std::uint32_t(x); });
    ASSERT_EQ(KitCombineBitmap(&b, 1, 0, 15, 1, &b, 0, 0, kit::CombineCopy), kit::Ok);
    for (int x = 1; x < 16; ++x)
        EXPECT_EQ(at(b, x, 0), std::uint32_t(x - 1));
}

TEST(KernelCombine, CancelStopsWithUserCancel)
{
    KitBitmap a = make(64, 500, 1), b = make(64, 500, 1);
    paintRaw(b, [](int, int) { return 1u; });
    Canceller stop{20};
    ScopedCallback scope(stop.callback());
    EXPECT_EQ(KitCombineBitmap(&a, 0, 0, 64, 500, &b, 0, 0, kit::CombineOr), kit::ErrUserCancel);
    EXPECT_EQ(at(a, 0, 499), 0u);
}

} // namespace
