// Masking, burning in planes, comparison and channel tables.
#include "KernelTestUtil.h"

#include "kit/KitProcess.h"

#include <gtest/gtest.h>

#include <vector>

using kittest::at;
using kittest::make;
using kittest::paintRaw;

namespace {

// A 4 x 2 plane with bits at (0, 0) and (3, 1).
KitBitmap twoBitPlane()
{
    // The bits sit in opposite corners so that a plane read mirrored or upside down would show
    // them at (3, 0) and (0, 1) instead.
    KitBitmap p = make(4, 2, 1);
    paintRaw(p, [](int x, int y) { return std::uint32_t((x == 0 && y == 0) || (x == 3 && y == 1)); });
    return p;
}

// What KitPutPixel stores for a colour at this depth.
std::uint32_t stored(int bpp, int order, KitColorRef c)
{
    // Takes the expected word from the kit's own conversion, so the plane tests check where a
    // colour lands and not how it is converted. The check inside is an EXPECT because a fatal
    // ASSERT cannot be used in a function that returns a value.
    KitBitmap one = make(1, 1, bpp, order);
    EXPECT_EQ(KitPutPixel(&one, 0, 0, c), kit::Ok);
    return at(one, 0, 0);
}

struct Depth {
    const char* name;
    int bpp, order;
    std::uint32_t fill;
};
// Each fill is a raw word and must differ from what red becomes at that depth, or painted and
// untouched pixels would look the same.
const Depth depths[] = {
    {"24 bit", 24, kit::OrderBgr, KitRgb(10, 20, 30)},
    {"8 bit grey", 8, kit::OrderGray, 40},
    {"12 bit grey", 12, kit::OrderBgr, 3000u << 4},
    {"16 bit grey", 16, kit::OrderGray, 50000},
};

TEST(ProcessPlanes, MaskClearsOutsideAndBurnInColoursInsideTheirBits)
{
    const KitBitmap plane = twoBitPlane();
    const KitColorRef red = KitRgb(255, 0, 0);
    for (const Depth& d : depths) {
        SCOPED_TRACE(d.name);
        const std::uint32_t redHere = stored(d.bpp, d.order, red);
        KitBitmap masked = make(4, 2, d.bpp, d.order);
        paintRaw(masked, [&](int, int) { return d.fill; });
        // The copy is taken before masking, so both operations start from the same flat image.
        KitBitmap burnt = masked;
        ASSERT_EQ(KitMaskBitmap(&masked, &plane, red), kit::Ok);
        ASSERT_EQ(KitAddPlane(&burnt, &plane, red), kit::Ok);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // The two operations are complements: masking paints where the bit is clear,
                // burning in where it is set.
                const bool set = (x == 0 && y == 0) || (x == 3 && y == 1);
                EXPECT_EQ(at(masked, x, y), set ? d.fill : redHere) << x << "," << y;
                EXPECT_EQ(at(burnt, x, y), set ? redHere : d.fill) << x << "," << y;
            }
    }
    // A raw deep word passes exactly.
    KitBitmap deep = make(4, 2, 16, kit::OrderGray);
    // The marker flags the colour as a raw grey word, so 12345 arrives without a conversion from
    // RGB.
    ASSERT_EQ(KitAddPlane(&deep, &plane, kit::DeepGrayMarker | 12345u), kit::Ok);
    EXPECT_EQ(at(deep, 3, 1), 12345u);
}

TEST(ProcessPlanes, BurnInStaysInsideItsExtent)
{
    const KitBitmap plane = twoBitPlane();
    // Right and bottom are exclusive: {1, 0, 3, 2} covers columns 1 and 2 and misses the bit in
    // column 3. An extent that reaches past the image is clipped, and one wholly outside is still
    // Ok and paints nothing.
    struct Case {
        KitRect extent;
        bool first, second;
    } cases[] = {
        {{2, 0, 4, 2}, false, true},
        {{0, 0, 1, 1}, true, false},
        {{-5, -5, 50, 50}, true, true},
        {{4, 0, 9, 2}, false, false}, // outside
        {{1, 0, 3, 2}, false, false}, // between the bits
    };
    for (const Case& c : cases) {
        KitBitmap b = make(4, 2, 24);
        ASSERT_EQ(KitAddPlane(&b, &plane, KitRgb(0, 255, 0), &c.extent), kit::Ok);
        EXPECT_EQ(at(b, 0, 0), c.first ? KitRgb(0, 255, 0) : 0u);
        EXPECT_EQ(at(b, 3, 1), c.second ? KitRgb(0, 255, 0) : 0u);
    }
    KitBitmap empty = make(4, 2, 1);
    KitBitmap b = make(4, 2, 24);
    ASSERT_EQ(KitAddPlane(&b, &empty, KitRgb(0, 255, 0)), kit::Ok);
    EXPECT_EQ(b.data, make(4, 2, 24).data);
    // Left 3 lies beyond right 1. This is refused, unlike an ordered extent that merely misses the
    // image.
    const KitRect inverted{3, 0, 1, 2};
    EXPECT_EQ(KitAddPlane(&b, &plane, 0, &inverted), kit::ErrBadParameter);
    // A plane must have the size of the image and a depth of 1 bit; each of these two breaks one
    // of the rules.
    KitBitmap wide = make(5, 2, 1), eight = make(4, 2, 8);
    EXPECT_EQ(KitMaskBitmap(&b, &wide, 0), kit::ErrBadSize);
    EXPECT_EQ(KitAddPlane(&b, &eight, 0), kit::ErrBadBpp);
    EXPECT_EQ(KitMaskBitmap(&b, nullptr, 0), kit::ErrBadParameter);
}

TEST(ProcessCompare, CountsPixelsThatLookDifferent)
{
    // The change callback edits two equal bitmaps, so the count expected is exactly the difference
    // it makes.
    struct Case {
        const char* name;
        std::function<void(KitBitmap&, KitBitmap&)> change;
        int bpp, order;
        int rc;
        std::int64_t count;
    };
    const std::vector<Case> cases = {
        {"identical", [](KitBitmap&, KitBitmap&) {}, 24, kit::OrderBgr, kit::Ok, 0},
        {"one pixel", [](KitBitmap&, KitBitmap& b) { KitPutPixel(&b, 1, 2, KitRgb(1, 0, 0)); }, 24, kit::OrderBgr, kit::Ok, 1},
        {"fourth byte only", [](KitBitmap&, KitBitmap& b) { b.row(0)[3] = 9; }, 32, kit::OrderBgr, kit::Ok, 0},
        {"same colour, other index",
         [](KitBitmap& a, KitBitmap& b) {
             // Entry 7 gets the colour of entry 0 in both palettes, then one pixel of b switches
             // to index 7. The indices differ but the colours do not, so the count stays 0.
             a.palette[7] = a.palette[0];
             b.palette[7] = b.palette[0];
             b.row(0)[0] = 7;
         },
         8, kit::OrderBgr, kit::Ok, 0},
        {"deep values", [](KitBitmap&, KitBitmap& b) { b.row(1)[0] = 0x10; b.row(1)[2] = 0x20; }, 12, kit::OrderBgr, kit::Ok, 2},
        {"deep 12 bits ignore the low nibble", [](KitBitmap&, KitBitmap& b) { b.row(1)[0] = 0x0F; }, 12, kit::OrderBgr, kit::Ok, 0},
        {"size", [](KitBitmap&, KitBitmap& b) { b = make(5, 4, 24); }, 24, kit::OrderBgr, kit::ErrBadSize, 0},
        {"depth", [](KitBitmap&, KitBitmap& b) { b = make(4, 3, 32); }, 24, kit::OrderBgr, kit::ErrBadBpp, 0},
        {"deep bits", [](KitBitmap&, KitBitmap& b) { b = make(4, 3, 16, kit::OrderGray); }, 12, kit::OrderBgr, kit::ErrBadBpp, 0},
        {"RGB555 against deep grey", [](KitBitmap&, KitBitmap& b) { b = make(4, 3, 16, kit::OrderGray); }, 16,
         kit::OrderBgr, kit::ErrBadBpp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitBitmap a = make(4, 3, c.bpp, c.order);
        KitBitmap b = a;
        c.change(a, b);
        // Starting at -1 shows that the function sets the count itself, also when it returns an
        // error, where 0 is expected.
        std::int64_t count = -1;
        EXPECT_EQ(KitCompareBitmaps(&a, &b, &count), c.rc);
        EXPECT_EQ(count, c.count);
    }
    KitBitmap a = make(2, 2, 8);
    EXPECT_EQ(KitCompareBitmaps(&a, &a, nullptr), kit::ErrBadParameter);
}

// The stretch of 0..100 onto 0..255.
std::vector<int> stretch(int entries)
{
    std::vector<int> t(static_cast<std::size_t>(entries));
    // The division truncates, so 50 gives 127 and not 128. Entries above 100 stay at 255 even in
    // the table of 4096.
    for (int v = 0; v < entries; ++v)
        t[std::size_t(v)] = v > 100 ? 255 : v * 255 / 100;
    return t;
}

TEST(ProcessMapChannels, TablesApplyPerChannelAtEveryDepth)
{
    const std::vector<int> t256 = stretch(256), t4096 = stretch(4096);
    // The RGB555 red of 6 is 49 on the 0..255 scale, the table gives 124, and that goes back to 15
    // of 31. At 12 bits the table is indexed by the value 50 and not by the word 800, which would
    // give 255.
    struct Case {
        const char* name;
        int bpp, order;
        std::uint32_t in, out;
        const std::vector<int>* table;
    } cases[] = {
        {"8 bit grey", 8, kit::OrderGray, 50, 127, &t256},
        {"8 bit grey above", 8, kit::OrderGray, 150, 255, &t256},
        {"24 bit", 24, kit::OrderBgr, KitRgb(50, 150, 20), KitRgb(127, 255, 51), &t256},
        {"32 bit", 32, kit::OrderBgr, KitRgb(0, 100, 101), KitRgb(0, 255, 255), &t256},
        {"RGB555", 16, kit::OrderBgr, (6u << 10) | (31u << 5), (15u << 10) | (31u << 5), &t256}, // red 49 -> 124
        {"12 bit", 12, kit::OrderBgr, 50u << 4, 127u << 4, &t4096},
        {"4 bit grey", 4, kit::OrderGray, 3, 8, &t256}, // grey 51 -> 130, nearest of the 16 greys 136
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitBitmap b = make(3, 2, c.bpp, c.order);
        paintRaw(b, [&](int, int) { return c.in; });
        ASSERT_EQ(KitMapChannels(&b, c.table->data(), int(c.table->size())), kit::Ok);
        EXPECT_EQ(at(b, 2, 1), c.out);
    }
    KitBitmap deep = make(2, 2, 16, kit::OrderGray);
    // The table needs one entry for each possible channel value, so a length that does not fit the
    // depth is refused and not scaled.
    EXPECT_EQ(KitMapChannels(&deep, t4096.data(), 4096), kit::ErrBadParameter); // 16 bits need 65536
    KitBitmap twelve = make(2, 2, 12);
    EXPECT_EQ(KitMapChannels(&twelve, t256.data(), 256), kit::ErrBadParameter);
    EXPECT_EQ(KitMapChannels(&twelve, nullptr, 4096), kit::ErrBadParameter);
}

// Unlike the image filters, this one works row by row in the caller's bitmap, so after a cancel
// the image is partly mapped.
TEST(ProcessMapChannels, AStopKeepsTheRowsAlreadyDone)
{
    const std::vector<int> t = stretch(256);
    KitBitmap b = make(8, 2000, 8, kit::OrderGray);
    paintRaw(b, [](int, int) { return 50u; });
    kittest::Canceller stop;
    stop.stopAt = 50;
    kittest::ScopedCallback scope(stop.callback());
    EXPECT_EQ(KitMapChannels(&b, t.data(), 256), kit::ErrUserCancel);
    // The first row already shows 50 mapped to 127, while the last row was not reached and still
    // holds 50.
    EXPECT_EQ(at(b, 0, 0), 127u);
    EXPECT_EQ(at(b, 0, 1999), 50u);
}

} // namespace
