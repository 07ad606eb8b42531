// The kit's image filters on small hand-worked images.
#include "KernelTestUtil.h"

#include "kit/KitProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using kittest::at;
using kittest::make;
using kittest::paintRaw;

namespace {

// An 8-bit grey image from rows of values.
KitBitmap gray(const std::vector<std::vector<int>>& rows)
{
    // The size comes from the outer vector and its first row, and the lookup below is unchecked,
    // so there must be a first row and no later row may be shorter than it.
    KitBitmap b = make(int(rows[0].size()), int(rows.size()), 8, kit::OrderGray);
    paintRaw(b, [&](int x, int y) { return std::uint32_t(rows[std::size_t(y)][std::size_t(x)]); });
    return b;
}

// Reads the raw pixels back in the layout gray() takes, so a whole result can be compared with a
// literal table in a single EXPECT_EQ.
std::vector<std::vector<int>> values(const KitBitmap& b)
{
    std::vector<std::vector<int>> v(std::size_t(b.height), std::vector<int>(std::size_t(b.width)));
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            v[std::size_t(y)][std::size_t(x)] = int(at(b, x, y));
    return v;
}

// 5 x 5, black with 80 in the middle.
KitBitmap impulse() { return gray({{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 80, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}); }

// A pixel position and the raw value expected there once the filter has run.
struct Probe {
    int x, y, value;
};

// With a single bright pixel, the result around it shows the mask's weights times 80. The mean
// gives 80 / 9 = 8.9, rounded to 9; the weighted mask gives 80 x 4 / 16 = 20 at the centre, 10
// beside it and 5 at the corner. Negative responses end at 0, which is why several probes next to
// the centre expect 0.
TEST(ProcessSpatialFilter, ImpulseResponsesAreTheMasksClampedToTheRange)
{
    struct Case {
        int filter;
        const char* name;
        std::vector<Probe> probes;
    } cases[] = {
        {kit::FilterSmooth, "mean", {{2, 2, 9}, {1, 1, 9}, {3, 2, 9}, {0, 0, 0}, {4, 2, 0}}},
        {kit::FilterSmoothWeighted, "weighted", {{2, 2, 20}, {2, 1, 10}, {1, 1, 5}, {0, 2, 0}}},
        {kit::FilterIdentity, "identity", {{2, 2, 80}, {1, 2, 0}}},
        {kit::FilterSharpen, "sharpen", {{2, 2, 255}, {1, 2, 0}, {1, 1, 0}}},
        {kit::FilterLaplace1, "laplace 1", {{2, 2, 255}, {2, 1, 0}, {1, 1, 0}}},
        {kit::FilterLaplace1 + 4, "laplace horizontal", {{2, 2, 160}, {2, 1, 0}, {1, 2, 0}}},
        {kit::FilterSobelHorizontal, "sobel horizontal", {{1, 1, 80}, {2, 1, 160}, {3, 1, 80}, {2, 3, 0}, {2, 2, 0}}},
        {kit::FilterSobelVertical, "sobel vertical", {{1, 1, 80}, {1, 2, 160}, {3, 2, 0}}},
        {kit::FilterShiftDiagonal + 1, "shift horizontal", {{2, 2, 80}, {3, 2, 0}, {1, 2, 0}}},
        {kit::FilterShiftDiagonal, "shift diagonal", {{2, 2, 80}, {3, 3, 0}}},
        {kit::FilterLineHorizontal, "line horizontal", {{2, 2, 160}, {1, 2, 160}, {2, 1, 0}}},
        {kit::FilterLineHorizontal + 1, "line vertical", {{2, 2, 160}, {2, 1, 160}, {1, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filters work in place, so a new impulse is needed for each mask; otherwise one case
        // would filter the result of the one before.
        KitBitmap b = impulse();
        ASSERT_EQ(KitSpatialFilter(&b, c.filter), kit::Ok);
        for (const Probe& p : c.probes)
            EXPECT_EQ(int(at(b, p.x, p.y)), p.value) << p.x << "," << p.y;
    }
}

TEST(ProcessSpatialFilter, CompassGradientsTurnWithTheirDirection)
{
    // Dark top half, bright bottom half. The masks sum to 0, so flat ground goes black; at
    // the edge the north mask (bright above) sees -300, the south one +300, the east and
    // west ones their side columns' 100.
    const std::vector<std::vector<int>> edge = {{100, 100, 100}, {100, 100, 100}, {200, 200, 200}, {200, 200, 200}};
    // Directions count in eighths of a turn from north, so 4 is the opposite of 0, and 2 and 6 lie
    // across it. The expected row 1 values are the sums after clamping: -300 becomes 0 and 300
    // becomes 255.
    struct Case {
        int direction, row1;
    } cases[] = {{0, 0}, {4, 255}, {2, 100}, {6, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        KitBitmap b = gray(edge);
        ASSERT_EQ(KitSpatialFilter(&b, kit::FilterGradientNorth + c.direction), kit::Ok);
        EXPECT_EQ(int(at(b, 1, 1)), c.row1);
        // Rows 0 and 3 count as flat only because pixels beyond the border repeat the nearest edge
        // pixel. If the outside were read as black, the masks would find an edge here and the
        // result would not be 0 in each direction.
        EXPECT_EQ(int(at(b, 1, 0)), 0);
        EXPECT_EQ(int(at(b, 1, 3)), 0);
    }
}

// These three masks have weights that add up to their divisor, so a flat image must come back bit
// for bit, border pixels included. That also checks the way from stored word to channel value and
// back, since a rounding error there would shift the pixel.
TEST(ProcessSpatialFilter, EveryDepthKeepsFlatGroundAndItsOwnLimits)
{
    // The raw member is the stored word, not the brightness: a palette index for the colour cube,
    // packed fields for RGB555, and for 12 bits the value shifted left by 4, because it sits in
    // the upper bits of a 16-bit word.
    struct Case {
        const char* name;
        int bpp, order;
        std::uint32_t raw;
    } cases[] = {
        {"1 bit", 1, kit::OrderBgr, 1},
        {"4 bit grey", 4, kit::OrderGray, 9},
        {"8 bit colour cube", 8, kit::OrderBgr, 77},
        {"8 bit grey", 8, kit::OrderGray, 200},
        {"RGB555", 16, kit::OrderBgr, (20u << 10) | (7u << 5) | 3u},
        {"24 bit", 24, kit::OrderBgr, KitRgb(10, 20, 30)},
        {"32 bit", 32, kit::OrderBgr, KitRgb(200, 100, 50)},
        {"12 bit deep", 12, kit::OrderBgr, 4000u << 4},
        {"16 bit deep", 16, kit::OrderGray, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seven pixels of 1 or 4 bits end in the middle of a byte, so the last pixel of a row is
        // tested where the packing is uneven.
        KitBitmap b = make(7, 5, c.bpp, c.order);
        paintRaw(b, [&](int, int) { return c.raw; });
        if (c.bpp == 32) {
            for (int y = 0; y < 5; ++y)
                b.row(y)[3] = 0x5A; // the fourth byte of pixel 0 is no channel
        }
        // The filters run one after another on the same bitmap, so even a small drift in the first
        // would be carried on and show in the final comparison.
        for (int filter : {kit::FilterSmooth, kit::FilterSmoothWeighted, kit::FilterSharpen})
            ASSERT_EQ(KitSpatialFilter(&b, filter), kit::Ok);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(at(b, x, y), c.raw) << x << "," << y;
        if (c.bpp == 32) {
            EXPECT_EQ(b.row(4)[3], 0x5A);
        }
    }
    // A deep 12-bit peak clamps at 4095, not at 255 or 65535.
    KitBitmap deep = make(3, 3, 12);
    // The response at the peak is 4 x 4000 - 4 x 1000 = 12000. That lies above 4095 but below
    // 65535, so a clamp to the wrong limit gives a different word.
    paintRaw(deep, [](int x, int y) { return x == 1 && y == 1 ? 4000u << 4 : 1000u << 4; });
    ASSERT_EQ(KitSpatialFilter(&deep, kit::FilterLaplace1), kit::Ok);
    EXPECT_EQ(at(deep, 1, 1), 4095u << 4);
    EXPECT_EQ(at(deep, 0, 0), 0u); // flat: 4 x 1000 less four neighbours of 1000
}

TEST(ProcessSpatialFilter, UserKernelsWithDivisorAndOffset)
{
    // Fills the record by position: divisor, offset, dimension, then the weights row by row. A
    // valid record has dimension x dimension weights.
    auto record = [](int divisor, int offset, int dimension, std::vector<std::int32_t> c) {
        return KitSpatialFilterRecord{divisor, offset, dimension, std::move(c)};
    };
    // In the 2 x 2 case the missing row below repeats the only row, so x = 0 gives (0 + 100) x 2 /
    // 4 + 10 = 60, and x = 2, whose right neighbour is itself, gives 200 + 10 = 210. In the offset
    // case 100 becomes -100 + 5 = -95 and then 0; clamping first would have left 5. With the
    // negative divisor, 7 gives 3.5, which rounds to 4.
    struct Case {
        const char* name;
        KitSpatialFilterRecord r;
        std::vector<std::vector<int>> in, out;
    } cases[] = {
        // 2 x 2 reaches right and down: (self + right) x 2 rows / 4 + 10.
        {"2 x 2 mean plus offset", record(4, 10, 2, {1, 1, 1, 1}), {{0, 100, 200}}, {{60, 160, 210}}},
        {"offset before the clamp", record(1, 5, 1, {-1}), {{0, 100}}, {{5, 0}}},
        {"offset alone saturates", record(1, 300, 1, {1}), {{0, 100}}, {{255, 255}}},
        {"negative divisor", record(-2, 0, 1, {-1}), {{40, 7}}, {{20, 4}}},
        {"9 x 9 identity", record(1, 0, 9, [] {
             // Index 40 is 4 x 9 + 4, the centre of the 9 x 9 mask. The mask is larger than the 3
             // x 2 image, so most of its window lies beyond the border.
             std::vector<std::int32_t> c(81, 0);
             c[40] = 1;
             return c;
         }()),
         {{1, 2, 3}, {4, 5, 6}}, {{1, 2, 3}, {4, 5, 6}}},
        {"3 x 3 matches the predefined mean", record(9, 0, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}),
         {{0, 0, 0}, {0, 90, 0}, {0, 0, 0}}, {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitBitmap b = gray(c.in);
        ASSERT_EQ(KitSpatialFilter(&b, &c.r), kit::Ok);
        EXPECT_EQ(values(b), c.out);
    }
    KitBitmap b = impulse();
    const auto before = values(b);
    // In order: a divisor of 0, three weights where a 2 x 2 mask needs four, a dimension above the
    // limit, and a dimension of 0.
    const KitSpatialFilterRecord bad[] = {record(0, 0, 1, {1}), record(1, 0, 2, {1, 1, 1}), record(1, 0, 16, {}),
                                          record(1, 0, 0, {})};
    for (const KitSpatialFilterRecord& r : bad)
        EXPECT_EQ(KitSpatialFilter(&b, &r), kit::ErrBadParameter);
    EXPECT_EQ(KitSpatialFilter(&b, static_cast<const KitSpatialFilterRecord*>(nullptr)), kit::ErrBadParameter);
    // One comparison after the whole series is enough, because the same bitmap went through the
    // rejected calls and a write by one of them would still be visible.
    EXPECT_EQ(values(b), before);
}

// The bitmap is valid and only the other argument is wrong, so the error code can be put down to
// that argument. Several values lie just past a limit, such as 1001 where 1000 is accepted, and so
// pin the exact range.
TEST(ProcessSpatialFilter, BadArgumentsChangeNothing)
{
    KitBitmap b = impulse();
    const auto before = values(b);
    EXPECT_EQ(KitSpatialFilter(&b, -1), kit::ErrBadParameter);
    // The count is one past the last filter number and therefore already out of range.
    EXPECT_EQ(KitSpatialFilter(&b, kit::SpatialFilterCount), kit::ErrBadParameter);
    EXPECT_EQ(values(b), before);
    EXPECT_EQ(KitSpatialFilter(nullptr, 0), kit::ErrBadParameter);
    // A bitmap object without pixels is reported differently from a null pointer: ErrBadBitmap
    // here, ErrBadParameter above.
    KitBitmap empty;
    EXPECT_EQ(KitSpatialFilter(&empty, 0), kit::ErrBadBitmap);
    EXPECT_EQ(KitMedianFilter(&b, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitAverageFilter(&b, 256), kit::ErrBadParameter);
    EXPECT_EQ(KitMosaic(&b, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitOilify(&b, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitPosterize(&b, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitSharpen(&b, 1001), kit::ErrBadParameter);
    // Directions run from 0 to 7, so 8 is the first to be refused and is not wrapped round to 0.
    EXPECT_EQ(KitEmboss(&b, 8, 100), kit::ErrBadParameter);
    EXPECT_EQ(KitEmboss(&b, 9, 100), kit::ErrBadParameter);
    EXPECT_EQ(KitEmboss(&b, 0, 1001), kit::ErrBadParameter);
    EXPECT_EQ(KitAddNoise(&b, 1001, 0), kit::ErrBadParameter);
    // Channel 0 stands for all three and 1 to 3 for one each, which makes 4 the first bad number.
    EXPECT_EQ(KitAddNoise(&b, 10, 4), kit::ErrBadParameter);
    EXPECT_EQ(values(b), before);
}

// A cancelled filter must leave the pixels as they were, so it may not write results into the
// caller's bitmap while a stop is still possible. Each filter is run twice on the same bitmap:
// first cancelled, then to the end.
TEST(ProcessFilters, StopLeavesTheImageWholeAndProgressClimbs)
{
    using Filter = std::function<int(KitBitmap*)>;
    const std::vector<std::pair<const char*, Filter>> filters = {
        {"spatial", [](KitBitmap* b) { return KitSpatialFilter(b, kit::FilterSharpen); }},
        {"average", [](KitBitmap* b) { return KitAverageFilter(b, 4); }},
        {"median even", [](KitBitmap* b) { return KitMedianFilter(b, 4); }},
        {"median odd", [](KitBitmap* b) { return KitMedianFilter(b, 3); }},
        {"mosaic", [](KitBitmap* b) { return KitMosaic(b, 3); }},
        {"oilify", [](KitBitmap* b) { return KitOilify(b, 3); }},
        {"posterize", [](KitBitmap* b) { return KitPosterize(b, 3); }},
        {"emboss", [](KitBitmap* b) { return KitEmboss(b, 1, 300); }},
        {"noise", [](KitBitmap* b) { return KitAddNoise(b, 500, 0); }},
    };
    for (const auto& [name, filter] : filters) {
        SCOPED_TRACE(name);
        // The image is tall so that a filter reports progress several times, which the counts of
        // calls below rely on.
        KitBitmap b = make(40, 1200, 24);
        // The pattern has to vary in both directions. On flat ground the averaging and median
        // filters would change nothing, and the last check of the loop would fail.
        paintRaw(b, [](int x, int y) { return KitRgb(x * 6, y % 256, (x * y) % 256); });
        const std::vector<std::uint8_t> before = b.data;
        kittest::Canceller stop;
        stop.stopAt = 50;
        {
            // The block ends the life of this callback before the second run, which installs its
            // own.
            kittest::ScopedCallback scope(stop.callback());
            EXPECT_EQ(filter(&b), kit::ErrUserCancel);
        }
        // More than two calls show that the stop came in the middle of the work and not at the
        // first report.
        EXPECT_GT(stop.calls, 2);
        EXPECT_EQ(b.data, before);
        std::vector<int> seen;
        // Returning Ok lets the filter go on; the percentages are only recorded.
        kittest::ScopedCallback scope([&](int percent) {
            seen.push_back(percent);
            return kit::Ok;
        });
        EXPECT_EQ(filter(&b), kit::Ok);
        EXPECT_GT(seen.size(), 4u);
        // Sorted allows equal neighbours, so a percentage may be reported twice but may never
        // fall.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        // Proves that the completed run does alter this image. Without it, the unchanged data
        // after the cancelled run would mean nothing.
        EXPECT_NE(b.data, before);
    }
}

TEST(ProcessFilters, AverageAndMedianWindowsIncludingEvenSizes)
{
    // Mosaic blocks are cut at the border: the first averages 0, 10, 30 and 40 to 20, the right
    // one only 20 and 50 to 35. Posterize 4 puts 100 into band 100 x 4 / 256 = 1, shown as 1 x 255
    // / 3 = 85. Sharpen 1000 adds the full distance from the mean: 130 + (130 - 58.9) = 201.
    // Emboss west is 128 plus the pixel less its left neighbour, so 50 after 10 gives 168, and at
    // half depth 148.
    struct Case {
        const char* name;
        std::function<int(KitBitmap*)> filter;
        std::vector<std::vector<int>> in, out;
    } cases[] = {
        {"average 3 is the mean filter", [](KitBitmap* b) { return KitAverageFilter(b, 3); },
         {{0, 0, 0}, {0, 90, 0}, {0, 0, 0}}, {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}},
        // Even windows reach one further left and up: x - 1 .. x.
        {"average 2", [](KitBitmap* b) { return KitAverageFilter(b, 2); }, {{0, 100, 200}}, {{0, 50, 150}}},
        {"median 3 removes a speck", [](KitBitmap* b) { return KitMedianFilter(b, 3); },
         {{5, 5, 5}, {5, 250, 5}, {5, 5, 5}}, {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}},
        {"despeckle", [](KitBitmap* b) { return KitDespeckle(b); }, {{5, 5, 5}, {5, 250, 5}, {5, 5, 5}},
         {{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}},
        {"median 2 takes the upper middle", [](KitBitmap* b) { return KitMedianFilter(b, 2); }, {{0, 100, 200}},
         {{0, 100, 200}}},
        {"median 3 keeps an edge", [](KitBitmap* b) { return KitMedianFilter(b, 3); }, {{0, 0, 9, 9}, {0, 0, 9, 9}},
         {{0, 0, 9, 9}, {0, 0, 9, 9}}},
        {"mosaic 2", [](KitBitmap* b) { return KitMosaic(b, 2); }, {{0, 10, 20}, {30, 40, 50}, {60, 70, 80}},
         {{20, 20, 35}, {20, 20, 35}, {65, 65, 80}}},
        {"oilify 3: the commonest wins", [](KitBitmap* b) { return KitOilify(b, 3); },
         {{10, 200, 10}, {200, 10, 200}, {10, 200, 10}}, {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}},
        {"oilify 2: a tie goes dark", [](KitBitmap* b) { return KitOilify(b, 2); }, {{10, 200}}, {{10, 10}}},
        {"oilify 2: each side keeps its own", [](KitBitmap* b) { return KitOilify(b, 2); }, {{200, 10, 10}},
         {{200, 10, 10}}},
        {"posterize 2", [](KitBitmap* b) { return KitPosterize(b, 2); }, {{0, 127, 128, 255}}, {{0, 0, 255, 255}}},
        {"posterize 4", [](KitBitmap* b) { return KitPosterize(b, 4); }, {{63, 64, 100, 200}}, {{0, 85, 85, 255}}},
        {"posterize 1", [](KitBitmap* b) { return KitPosterize(b, 1); }, {{63, 255}}, {{0, 0}}},
        {"sharpen 0 changes nothing", [](KitBitmap* b) { return KitSharpen(b, 0); }, {{0, 90, 3}}, {{0, 90, 3}}},
        {"sharpen -1000 is the mean", [](KitBitmap* b) { return KitSharpen(b, -1000); },
         {{0, 0, 0}, {0, 90, 0}, {0, 0, 0}}, {{10, 10, 10}, {10, 10, 10}, {10, 10, 10}}},
        {"sharpen 1000", [](KitBitmap* b) { return KitSharpen(b, 1000); }, {{50, 50, 50}, {50, 130, 50}, {50, 50, 50}},
         {{41, 41, 41}, {41, 201, 41}, {41, 41, 41}}},
        {"emboss west", [](KitBitmap* b) { return KitEmboss(b, 6, 100); }, {{10, 50, 200}}, {{128, 168, 255}}},
        {"emboss east", [](KitBitmap* b) { return KitEmboss(b, 2, 100); }, {{10, 50, 200}}, {{88, 0, 128}}},
        {"emboss west, half depth", [](KitBitmap* b) { return KitEmboss(b, 6, 50); }, {{10, 50, 200}}, {{128, 148, 203}}},
        {"emboss north", [](KitBitmap* b) { return KitEmboss(b, 0, 100); }, {{10}, {50}}, {{128}, {168}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitBitmap b = gray(c.in);
        ASSERT_EQ(c.filter(&b), kit::Ok);
        EXPECT_EQ(values(b), c.out);
    }
}

TEST(ProcessFilters, DeepGreyAndColourWorkOnTheirOwnValues)
{
    // 12-bit: values, not raw words; the range is 0..4095.
    KitBitmap deep = make(4, 1, 12);
    // The two values lie on either side of the middle of 0..4095, so posterizing to two levels
    // must send one to 0 and the other to 4095.
    paintRaw(deep, [](int x, int) { return std::uint32_t(x < 2 ? 2047 : 2048) << 4; });
    ASSERT_EQ(KitPosterize(&deep, 2), kit::Ok);
    EXPECT_EQ(at(deep, 1, 0), 0u);
    EXPECT_EQ(at(deep, 2, 0), 4095u << 4);
    KitBitmap deep16 = make(5, 5, 16, kit::OrderGray);
    // One bright pixel among 25 cannot reach the middle of the sorted window, so the median leaves
    // the image flat at 1000.
    paintRaw(deep16, [](int x, int y) { return x == 2 && y == 2 ? 60000u : 1000u; });
    ASSERT_EQ(KitMedianFilter(&deep16, 5), kit::Ok);
    EXPECT_EQ(at(deep16, 2, 2), 1000u);
    // Builds on the flat result of the median: without differences, emboss gives the middle of the
    // range, 32768 at 16 bits. With the peak still there the centre would differ.
    ASSERT_EQ(KitEmboss(&deep16, 0, 100), kit::Ok);
    EXPECT_EQ(at(deep16, 2, 2), 32768u);
    // Deep brightness falls into 256 bins (16 values wide at 12 bits); the pixel takes the
    // mean of the commonest bin's values.
    KitBitmap oil = make(3, 1, 12);
    // 1600 / 16 and 1610 / 16 both fall into bin 100, while 3000 falls into bin 187. Bin 100
    // therefore holds two thirds of the window, and its mean is 1605, a value no pixel had before.
    paintRaw(oil, [](int x, int) { return std::uint32_t(x == 0 ? 1600 : x == 1 ? 1610 : 3000) << 4; });
    ASSERT_EQ(KitOilify(&oil, 3), kit::Ok);
    EXPECT_EQ(at(oil, 1, 0), 1605u << 4);

    // Colour: each channel alone; oilify takes the commonest brightness's colour.
    KitBitmap rgb = make(3, 3, 24);
    paintRaw(rgb, [](int x, int y) { return (x + y) % 2 ? KitRgb(255, 0, 0) : KitRgb(0, 0, 250); });
    ASSERT_EQ(KitOilify(&rgb, 3), kit::Ok);
    // Blue (brightness 28) is on 5 of 9 at the centre, red (77) on 4: blue wins.
    EXPECT_EQ(at(rgb, 1, 1), KitRgb(0, 0, 250));
    KitBitmap two = make(2, 1, 24);
    // The 2 x 2 block is cut to the two pixels there are, and each channel is averaged alone: red
    // (0 + 200) / 2 = 100, green 60, blue 150.
    paintRaw(two, [](int x, int) { return x ? KitRgb(200, 100, 50) : KitRgb(0, 20, 250); });
    ASSERT_EQ(KitMosaic(&two, 2), kit::Ok);
    EXPECT_EQ(at(two, 0, 0), KitRgb(100, 60, 150));
    EXPECT_EQ(at(two, 1, 0), KitRgb(100, 60, 150));

    // Paletted colour goes back to entries of its own palette.
    KitBitmap pal = make(4, 4, 8);
    // Raw values are palette indices here. The windows of columns 0 and 3 see a single colour,
    // since the border repeats, so these columns must return to their own index; only columns 1
    // and 2 blend the two.
    paintRaw(pal, [](int x, int) { return std::uint32_t(x < 2 ? 0 : 215); });
    ASSERT_EQ(KitAverageFilter(&pal, 3), kit::Ok);
    for (int x = 0; x < 4; ++x)
        EXPECT_LT(at(pal, x, 0), 256u);
    EXPECT_EQ(at(pal, 0, 0), 0u);
    EXPECT_EQ(at(pal, 3, 0), 215u);
}

TEST(ProcessFilters, NoiseStaysInItsChannelAndAmplitude)
{
    // The flags name the channels that must change; the others must stay at exactly 128.
    struct Case {
        int channel;
        bool red, green, blue;
    } cases[] = {{0, true, true, true}, {1, true, false, false}, {2, false, true, false}, {3, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        KitBitmap b = make(32, 32, 24);
        paintRaw(b, [](int, int) { return KitRgb(128, 128, 128); });
        ASSERT_EQ(KitAddNoise(&b, 100, c.channel), kit::Ok); // at most 25 either way
        // Noise is random, so change is gathered over the whole image: one pixel may well draw 0,
        // but 1024 pixels practically cannot.
        bool changed[3] = {false, false, false};
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const KitColorRef v = at(b, x, y);
                const int channels[3] = {KitRed(v), KitGreen(v), KitBlue(v)};
                for (int i = 0; i < 3; ++i) {
                    ASSERT_LE(std::abs(channels[i] - 128), 25);
                    changed[i] = changed[i] || channels[i] != 128;
                }
            }
        EXPECT_EQ(changed[0], c.red);
        EXPECT_EQ(changed[1], c.green);
        EXPECT_EQ(changed[2], c.blue);
    }
    KitBitmap quiet = impulse();
    const auto before = values(quiet);
    ASSERT_EQ(KitAddNoise(&quiet, 0, 0), kit::Ok);
    EXPECT_EQ(values(quiet), before);
    KitBitmap deep = make(16, 16, 12);
    // 4090 is only 5 below the top, so strong noise runs into the upper limit, and a missing clamp
    // would overflow the word.
    paintRaw(deep, [](int, int) { return 4090u << 4; });
    ASSERT_EQ(KitAddNoise(&deep, 1000, 2), kit::Ok); // grey: any channel is the grey one
    bool changed = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_LE(at(deep, x, y), 4095u << 4);
            // The low four bits of a 12-bit word carry no value and must stay 0, so noise has to
            // be added to the value and not to the stored word.
            ASSERT_EQ(at(deep, x, y) & 15u, 0u);
            changed = changed || at(deep, x, y) != 4090u << 4;
        }
    EXPECT_TRUE(changed);
}

} // namespace
