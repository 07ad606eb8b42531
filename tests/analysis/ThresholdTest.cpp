/*
 * Checks which pixels CThresholder selects and how it writes them into a one-bit plane. SetRanges
 * comes before the questions and before ApplyThreshold, and each call replaces the ranges of the
 * last. The answers for single colours serve as the yardstick for a plane made in colour mode, and
 * planes from 24-bit sources serve as the yardstick for paletted and 32-bit ones. At the end a
 * thresholded plane goes on to CObjectMap, whose measurements are read back from the worksheet.
 */
#include "analysis/Threshold.h"

#include "AnalysisFakes.h"

#include "analysis/ObjectMap.h"
#include "pixels/ColorArithmetic.h"

#include <random>

namespace {

class ThresholdTest : public AnalysisTest {};

KitBitmap Colour24(int w, int h, std::mt19937& rng)
{
    KitBitmap b = MakeRecord(w, h, 24);
    for (auto& v : b.data)
        v = std::uint8_t(rng());
    return b;
}

} // namespace

TEST_F(ThresholdTest, IntensityRangesAreInclusive)
{
    CThresholder t(true);
    EXPECT_FALSE(t.IsIntensityInRanges(5)); // no ranges yet
    // Intensity mode uses the first and third numbers as limits. {20, 0, 10, 0} has its lower
    // limit above its upper one and matches nothing, which is why 10, 15 and 20 are refused below.
    const CThresholdRange r[] = {{100, 0, 100, 0}, {20, 0, 10, 0}, {200, 0, 210, 0}};
    // The count decides, not the array: with 0 the three ranges are ignored.
    t.SetRanges(r, 0, true);
    EXPECT_FALSE(t.IsIntensityInRanges(100));
    t.SetRanges(r, 3, true);
    for (int v : {100, 200, 205, 210, 0x10000 + 100})
        EXPECT_TRUE(t.IsIntensityInRanges(v)) << v;
    for (int v : {99, 101, 15, 10, 20, 211})
        EXPECT_FALSE(t.IsIntensityInRanges(v)) << v;
}

TEST_F(ThresholdTest, ColourRangesAreHalfOpenAndRounded)
{
    CThresholder t(false);
    // The numbers are lower hue, lower saturation, upper hue and upper saturation. Upper limits
    // are excluded, so 101 is needed to take in 100 percent. Pure blue lies at 240 degrees, and
    // 240 / 360 * 256 = 170.67.
    const CThresholdRange blue[] = {{171, 0, 172, 101}}; // hue 170.67 rounds to 171
    t.SetRanges(blue, 1, false);
    EXPECT_TRUE(t.IsColorInRanges(0, 0, 255));
    const CThresholdRange below[] = {{160, 0, 171, 101}};
    t.SetRanges(below, 1, false);
    EXPECT_FALSE(t.IsColorInRanges(0, 0, 255));
    // Saturation 47.62 rounds to 48: [48, 49) holds it, [40, 48) does not.
    const CThresholdRange s1[] = {{0, 48, 256, 49}}, s2[] = {{0, 40, 256, 48}};
    t.SetRanges(s1, 1, false);
    // Saturation here is (200 - 100) / (510 - 200 - 100) = 100 / 210, the 47.62 percent above.
    EXPECT_TRUE(t.IsColorInRanges(200, 100, 100));
    t.SetRanges(s2, 1, false);
    EXPECT_FALSE(t.IsColorInRanges(200, 100, 100));
    // Grey is decided by the mono switch alone.
    const CThresholdRange everything[] = {{0, 0, 256, 101}};
    // Covers the full scale of hue and saturation and still leaves grey out, because the switch is
    // off.
    t.SetRanges(everything, 1, false);
    EXPECT_FALSE(t.IsColorInRanges(77, 77, 77));
    t.SetRanges(nullptr, 0, true);
    EXPECT_TRUE(t.IsColorInRanges(77, 77, 77));
    EXPECT_FALSE(t.IsColorInRanges(78, 77, 77));
}

TEST_F(ThresholdTest, ApplyReplacesThePlane)
{
    std::mt19937 rng(8);
    const int w = 37, h = 9;
    KitBitmap src = Colour24(w, h, rng);
    KitBitmap plane = MakeRecord(w, h, 1);
    std::fill(plane.data.begin(), plane.data.end(), 0xFF); // old contents and padding
    const CThresholdRange r[] = {{40, 0, 90, 0}, {200, 0, 255, 0}};
    CThresholder t(true);
    t.SetRanges(r, 2, true);
    int calls = 0;
    ASSERT_EQ(t.ApplyThreshold(src, plane, [&](int, int, const QString& text) {
        EXPECT_EQ(text, "Applying Threshold...");
        ++calls;
        return true;
    }), 0);
    EXPECT_EQ(calls, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = src.row(y) + 3 * x;
            const int v = RgbToIntensity(p[2], p[1], p[0]);
            EXPECT_EQ(GetBit(plane, x, y), (v >= 40 && v <= 90) || v >= 200) << x << "," << y;
        }
        // The plane was filled with ones, so clear bits here show that the pass also clears the
        // padding beyond the 37 pixels of a row.
        for (int x = w; x < plane.bytesPerLine * 8; ++x)
            EXPECT_FALSE(GetBit(plane, x, y));
    }
    // Colour mode over the same pixels.
    const CThresholdRange c[] = {{0, 30, 64, 101}};
    CThresholder tc(false);
    tc.SetRanges(c, 1, false);
    // Runs into the plane left by the intensity pass, so bits of that result must be overwritten
    // too.
    ASSERT_EQ(tc.ApplyThreshold(src, plane), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = src.row(y) + 3 * x;
            EXPECT_EQ(GetBit(plane, x, y), tc.IsColorInRanges(p[2], p[1], p[0]));
        }
}

TEST_F(ThresholdTest, PalettedAndThirtyTwoBitSourcesMatchTheirColours)
{
    std::mt19937 rng(9);
    const int w = 70, h = 5;
    KitBitmap idx = MakeRecord(w, h, 8);
    idx.palette.resize(256);
    for (auto& q : idx.palette)
        q = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), 0};
    KitBitmap rgb = MakeRecord(w, h, 24), rgbx = MakeRecord(w, h, 32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t i = std::uint8_t(rng());
            idx.row(y)[x] = i;
            const KitRgbQuad q = idx.palette[i];
            std::uint8_t* p = rgb.row(y) + 3 * x;
            p[0] = q.blue, p[1] = q.green, p[2] = q.red;
            // The fourth byte carries no colour; a value other than 0 shows that it does not
            // influence the result.
            std::uint8_t* p4 = rgbx.row(y) + 4 * x;
            p4[0] = q.blue, p4[1] = q.green, p4[2] = q.red, p4[3] = 0xAB;
        }
    const CThresholdRange ri[] = {{60, 0, 150, 0}};
    const CThresholdRange rc[] = {{20, 10, 200, 90}};
    for (bool intensity : {true, false}) {
        CThresholder t(intensity);
        t.SetRanges(intensity ? ri : rc, 1, true);
        KitBitmap a = MakeRecord(w, h, 1), b = MakeRecord(w, h, 1), c = MakeRecord(w, h, 1);
        ASSERT_EQ(t.ApplyThreshold(idx, a), 0);
        ASSERT_EQ(t.ApplyThreshold(rgb, b), 0);
        ASSERT_EQ(t.ApplyThreshold(rgbx, c), 0);
        EXPECT_EQ(a.data, b.data) << intensity;
        EXPECT_EQ(c.data, b.data) << intensity;
        // At least one byte must be non-zero, or the planes could agree merely by being empty.
        EXPECT_NE(std::count(b.data.begin(), b.data.end(), 0), std::ptrdiff_t(b.data.size())) << intensity;
    }
    // A grey ramp turns ranges into runs of indexes, several of them here.
    for (int i = 0; i < 256; ++i)
        idx.palette[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t i = idx.row(y)[x];
            std::uint8_t* p = rgb.row(y) + 3 * x;
            p[0] = p[1] = p[2] = i;
        }
    // With the grey palette an index is its own intensity, so the ranges become the index runs 0
    // to 3, 40 to 90, 100 alone and 250 to 255. The loop uses the first one, three or four of
    // them.
    const CThresholdRange several[] = {{0, 0, 3, 0}, {40, 0, 90, 0}, {100, 0, 100, 0}, {250, 0, 255, 0}};
    for (int count : {1, 3, 4}) {
        CThresholder t(true);
        t.SetRanges(several, count, true);
        KitBitmap a = MakeRecord(w, h, 1), b = MakeRecord(w, h, 1);
        ASSERT_EQ(t.ApplyThreshold(idx, a), 0);
        ASSERT_EQ(t.ApplyThreshold(rgb, b), 0);
        EXPECT_EQ(a.data, b.data) << count;
    }
    // An 8-bit grey image without a palette reads as its grey ramp.
    KitBitmap grey = MakeRecord(9, 1, 8);
    // The pixels hold 98 to 106, so the range of 100 alone picks x = 2.
    for (int x = 0; x < 9; ++x)
        grey.row(0)[x] = std::uint8_t(98 + x);
    KitBitmap plane = MakeRecord(9, 1, 1);
    CThresholder t(true);
    const CThresholdRange r100[] = {{100, 0, 100, 0}};
    t.SetRanges(r100, 1, true);
    ASSERT_EQ(t.ApplyThreshold(grey, plane), 0);
    for (int x = 0; x < 9; ++x)
        EXPECT_EQ(GetBit(plane, x, 0), x == 2);
}

TEST_F(ThresholdTest, RefusesWhatItCannotRead)
{
    CThresholder t(true);
    const CThresholdRange r[] = {{0, 0, 255, 0}};
    t.SetRanges(r, 1, true);
    KitBitmap plane = MakeRecord(4, 4, 1);
    KitBitmap deep = MakeRecord(4, 4, 16);
    EXPECT_EQ(t.ApplyThreshold(deep, plane), 10002);
    KitBitmap small = MakeRecord(3, 4, 24);
    EXPECT_EQ(t.ApplyThreshold(small, plane), 10002);
    KitBitmap notPlane = MakeRecord(4, 4, 8);
    KitBitmap rgb = MakeRecord(4, 4, 24);
    EXPECT_EQ(t.ApplyThreshold(rgb, notPlane), 10002);
    KitBitmap cut = MakeRecord(4, 4, 24);
    // Four rows of 4 pixels at 3 bytes need at least 48 bytes; 20 end inside the second row.
    cut.data.resize(20);
    EXPECT_EQ(t.ApplyThreshold(cut, plane), 10002);
    // The range takes in every intensity from 0 to 255, so a refused call that had thresholded
    // pixels would have left set bits.
    EXPECT_TRUE(std::all_of(plane.data.begin(), plane.data.end(), [](std::uint8_t b) { return b == 0; }));
}

// The road from pixels to worksheet rows: threshold a plane, then measure its objects.
TEST_F(ThresholdTest, ThresholdedObjectsAreMeasured)
{
    const int w = 12, h = 6;
    FakeImage image(w, h);
    KitBitmap src = MakeRecord(w, h, 24);
    // Paints both the bitmap that is thresholded and the image that is measured, so the two agree.
    auto paint = [&](int x, int y, int v) {
        std::uint8_t* p = src.row(y) + 3 * x;
        p[0] = p[1] = p[2] = std::uint8_t(v);
        image.SetGrey(x, y, v);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            paint(x, y, 10);
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 4; ++x)
            paint(x, y, 200); // 4 x 3 bright block
    paint(9, 4, 180);          // a bright pixel
    paint(10, 5, 190);         // touching it at a corner
    const CThresholdRange bright[] = {{150, 0, 255, 0}};
    CThresholder t(true);
    t.SetRanges(bright, 1, true);
    // Writes straight into plane 0 of the image, which FindObjects reads below, so this has to
    // come first.
    ASSERT_EQ(t.ApplyThreshold(src, *image.Plane(0)), 0);

    Select({kMeasArea, 12, 13, 14, kMeasObjectCount});
    CObjectMap map(&ctx);
    map.SetDocument(&image);
    int error = 0;
    // Two objects: the block, and the pixels at (9, 4) and (10, 5), which meet only at a corner
    // and still count as one.
    ASSERT_EQ(map.FindObjects(0, false, &error), 2);
    EXPECT_DOUBLE_EQ(sheet.At(0, 0), 12);
    EXPECT_DOUBLE_EQ(sheet.At(1, 0), 200);
    EXPECT_DOUBLE_EQ(sheet.At(2, 0), 2); // (1+2+3+4) * 3 / 12 = 2.5, truncated
    // (1 + 2 + 3) * 4 / 12 = 2 for the rows of the block. For the pair, 185 below is (180 + 190) /
    // 2.
    EXPECT_DOUBLE_EQ(sheet.At(3, 0), 2);
    EXPECT_DOUBLE_EQ(sheet.At(0, 1), 2);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1), 185);
    EXPECT_DOUBLE_EQ(sheet.At(4, 1), 2);
    EXPECT_FALSE(sheet.Has(0, 2));
}
