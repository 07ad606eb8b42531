// Whole-image pixel operations on small hand-worked bitmaps.
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "kit/KitPaint.h"
#include "pixels/BitmapPixelOps.h"
#include "pixels/ColorArithmetic.h"

#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test starts from cleared settings and freshly defined options, because options are shared
// by the whole program and the mask test changes three of them. The prompter records the messages
// shown, so a test can check both that one came and that none did. Make, Put and Rgb let the tests
// work in red, green, blue order whatever the bitmap's own byte order is.
class BitmapPixelOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        OptionTable::DefineOptions();
    }
    // bpp 8 is grey; 12 is deep grey; 24 and 32 colour.
    static void Make(CTeskBitmap& b, int w, int h, int bpp)
    {
        const int order = bpp == 24 || bpp == 32 ? kit::OrderBgr : kit::OrderGray;
        ASSERT_EQ(KitCreateBitmap(b.Record(), 0, w, h, bpp, order), kit::Ok);
    }
    static void Put(CTeskBitmap& b, int x, int y, int r, int g, int bl) { b.SetPixel(x, y, r, g, bl); }
    static std::vector<int> Rgb(const CTeskBitmap& b, int x, int y)
    {
        // Channels are 16 bits wide because deep grey goes up to 4095.
        std::uint16_t r, g, bl;
        b.GetPixel(x, y, &r, &g, &bl);
        return {r, g, bl};
    }
    FakePrompter prompter;
};

TEST_F(BitmapPixelOpsTest, CompareTellsHowTwoImagesDiffer)
{
    // Each bitmap after same differs from a in one respect, so each result code has a single
    // cause. The pixels of a and same are not written, so the 0 for them also relies on new
    // bitmaps starting out alike.
    CTeskBitmap a, same, onePixel, wider, deeper, otherPalette;
    Make(a, 4, 3, 8);
    Make(same, 4, 3, 8);
    Make(onePixel, 4, 3, 8);
    Put(onePixel, 2, 1, 9, 9, 9);
    Make(wider, 5, 3, 8);
    Make(deeper, 4, 3, 24);
    Make(otherPalette, 4, 3, 8);
    // The quad is in blue, green, red order. Only palette entry 200 changes and the pixel values
    // stay as in a, yet the images must count as different.
    KitRgbQuad red{0, 0, 255, 0};
    ASSERT_EQ(KitSetPalette(otherPalette.Record(), 200, 1, &red), kit::Ok);
    struct Case {
        const CTeskBitmap* other;
        int result;
        int differing;
    } cases[] = {{&same, 0, 0}, {&onePixel, 103, 1}, {&wider, 104, 0}, {&deeper, 105, 0}, {&otherPalette, 106, 0}};
    for (const Case& c : cases) {
        // Starting at -1 shows whether the count is written even when the result is 0 or the
        // images cannot be compared pixel by pixel.
        int differing = -1;
        EXPECT_EQ(BitmapCompare(a, *c.other, &differing), c.result);
        EXPECT_EQ(differing, c.differing);
    }
    EXPECT_TRUE(prompter.shown.empty()) << "the caller shows the result";
}

TEST_F(BitmapPixelOpsTest, StretchMapsLinearlyAndCuts)
{
    CTeskBitmap b;
    Make(b, 4, 1, 24);
    Put(b, 0, 0, 50, 0, 40);
    Put(b, 1, 0, 150, 255, 10);
    // Inputs 0 to 100 spread over 0 to 255, each channel by itself, with fractions dropped: 50
    // gives 127.5 and so 127, 40 gives 102, 10 gives 25.5 and so 25. 150 would give 382 and is cut
    // to 255.
    ASSERT_EQ(BitmapStretchHistogram(b, 0, 100, 0, 255), kit::Ok);
    EXPECT_EQ(Rgb(b, 0, 0), (std::vector<int>{127, 0, 102}));
    EXPECT_EQ(Rgb(b, 1, 0), (std::vector<int>{255, 255, 25}));

    CTeskBitmap deep;
    Make(deep, 2, 1, 12);
    Put(deep, 0, 0, 90, 90, 90);
    Put(deep, 1, 0, 10, 10, 10);
    // 90 * 5000 / 100 is 4500, above what 12 bits hold, so it is cut to 4095; 10 gives 500.
    ASSERT_EQ(BitmapStretchHistogram(deep, 0, 100, 0, 5000), kit::Ok);
    EXPECT_EQ(Rgb(deep, 0, 0)[0], 4095) << "deep grey stops at 4095";
    EXPECT_EQ(Rgb(deep, 1, 0)[0], 500);
}

TEST_F(BitmapPixelOpsTest, StretchOfAnEmptyInputRangeIsAStep)
{
    CTeskBitmap b;
    Make(b, 3, 1, 24);
    Put(b, 0, 0, 99, 99, 99);
    Put(b, 1, 0, 100, 100, 100);
    Put(b, 2, 0, 101, 101, 101);
    // With equal input limits there is no slope to divide by: values below 100 take the low
    // output, and 100 itself already takes the high one.
    ASSERT_EQ(BitmapStretchHistogram(b, 100, 100, 20, 200), kit::Ok);
    EXPECT_EQ(Rgb(b, 0, 0)[0], 20);
    EXPECT_EQ(Rgb(b, 1, 0)[0], 200);
    EXPECT_EQ(Rgb(b, 2, 0)[0], 200);
}

// Clear-field rows are B, G, R, X.
TEST_F(BitmapPixelOpsTest, ClearFieldPixelRule)
{
    // Each channel becomes image * 255 / field, cut at 255; in the plain case 40 * 255 / 51 is
    // 200. A zero in one channel replaces the whole field pixel, not just that channel: in the
    // mid-row case green is divided by 30, the average of 20 and 40, which gives 170, although its
    // own field value is 10. When no usable neighbour is left, the result is 20053 and the pixel
    // keeps its value.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> field; // BGRX per pixel
        int x;
        int result;
        std::vector<std::uint8_t> pixel; // the image pixel after, BGR
    } cases[] = {
        {"plain", {51, 102, 255, 0, 0, 0, 0, 0}, 0, 0, {200, 50, 50}},
        {"zero mid-row takes the average of its neighbours", {10, 20, 30, 0, 10, 10, 0, 0, 30, 40, 50, 0}, 1, 0,
         {255, 170, 255}},
        {"zero at x = 0 takes the right neighbour", {0, 10, 10, 0, 255, 255, 255, 0}, 0, 0, {40, 20, 50}},
        {"zero at the right end takes the left neighbour", {255, 255, 255, 0, 0, 9, 9, 0}, 1, 0, {40, 20, 50}},
        {"one pixel wide", {0, 10, 10, 0}, 0, 20053, {40, 20, 50}},
        {"neighbours zero too", {0, 5, 5, 0, 0, 10, 10, 0, 0, 5, 5, 0}, 1, 20053, {40, 20, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image row is as wide as the field row, and only the pixel under test is filled.
        std::vector<std::uint8_t> image(c.field.size(), 0);
        image[4 * c.x] = 40;
        image[4 * c.x + 1] = 20;
        image[4 * c.x + 2] = 50;
        image[4 * c.x + 3] = 77;
        EXPECT_EQ(EqualizeClearFieldPixel(image.data(), c.field.data(), c.x, int(c.field.size() / 4)), c.result);
        EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 4 * c.x, image.begin() + 4 * c.x + 3), c.pixel);
        EXPECT_EQ(image[4 * c.x + 3], 77) << "the reserved byte stays";
    }
}

TEST_F(BitmapPixelOpsTest, ASmallerClearFieldDividesOnlyTheOverlap)
{
    CTeskBitmap image, field;
    Make(image, 3, 2, 32);
    Make(field, 2, 1, 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            Put(image, x, y, 100, 100, 100);
    Put(field, 0, 0, 200, 200, 200);
    Put(field, 1, 0, 255, 100, 50);
    // The field covers just (0, 0) and (1, 0). At (0, 0) 100 * 255 / 200 gives 127; at (1, 0) red
    // stays 100, while green reaches 255 and blue is cut from 510. The last two checks lie outside
    // the field, one by column and one by row.
    ASSERT_EQ(BitmapEqualizeClearField(image, field), 0);
    EXPECT_EQ(Rgb(image, 0, 0), (std::vector<int>{127, 127, 127}));
    EXPECT_EQ(Rgb(image, 1, 0), (std::vector<int>{100, 255, 255}));
    EXPECT_EQ(Rgb(image, 2, 0), (std::vector<int>{100, 100, 100}));
    EXPECT_EQ(Rgb(image, 0, 1), (std::vector<int>{100, 100, 100}));
}

TEST_F(BitmapPixelOpsTest, MaskAndBurnInOnEveryKindOfImage)
{
    Opt(IntOpt::BackgroundRed) = 0;
    Opt(IntOpt::BackgroundGreen) = 200;
    Opt(IntOpt::BackgroundBlue) = 0;
    for (int bpp : {24, 8, 12}) {
        SCOPED_TRACE(bpp);
        // What the image holds after a colour is written into one of its pixels.
        auto stored = [bpp](int r, int g, int b) {
            // Writing the colour through SetPixel at the same depth gives the expected value
            // without repeating the palette or intensity conversion here.
            CTeskBitmap one;
            Make(one, 1, 1, bpp);
            one.SetPixel(0, 0, r, g, b);
            return Rgb(one, 0, 0);
        };
        CTeskOverlay plane;
        ASSERT_EQ(plane.Create(4, 3), kit::Ok);
        ASSERT_EQ(plane.SetColor(KitRgb(255, 0, 0)), kit::Ok);
        plane.SetPixel(1, 1);
        plane.SetPixel(3, 0);
        const std::vector<int> grey = stored(100, 100, 100);

        CTeskBitmap masked, burnt;
        Make(masked, 4, 3, bpp);
        Make(burnt, 4, 3, bpp);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                Put(masked, x, y, 100, 100, 100);
                Put(burnt, x, y, 100, 100, 100);
            }
        // The mask keeps the pixels set in the plane and paints the others in the background
        // colour; burning in does the reverse, painting the set pixels in the plane's colour and
        // keeping the others.
        EXPECT_EQ(BitmapMask(masked, plane), kit::Ok);
        EXPECT_EQ(BitmapAddOverlay(burnt, plane), kit::Ok);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool set = plane.IsPixelSet(x, y);
                EXPECT_EQ(Rgb(masked, x, y), set ? grey : stored(0, 200, 0)) << x << "," << y;
                EXPECT_EQ(Rgb(burnt, x, y), set ? stored(255, 0, 0) : grey) << x << "," << y;
            }
        if (bpp == 12) {
            // With the default weights this is 68, from 25500 / 376 rounded.
            EXPECT_EQ(Rgb(burnt, 1, 1)[0], RgbToIntensity(255, 0, 0)) << "deep grey takes the weighted intensity";
        }
        if (bpp == 24) {
            // Checked against plain numbers, since stored would hide an error that SetPixel shares
            // with the burn-in.
            EXPECT_EQ(Rgb(burnt, 1, 1), (std::vector<int>{255, 0, 0}));
        }
    }
}

TEST_F(BitmapPixelOpsTest, BurningAnEmptyPlaneChangesNothing)
{
    CTeskBitmap b;
    Make(b, 5, 5, 24);
    Put(b, 2, 2, 9, 8, 7);
    // One plane is created but has no pixel set, the other was never created; both count as
    // nothing to burn in, not as an error.
    CTeskOverlay empty, absent;
    ASSERT_EQ(empty.Create(5, 5), kit::Ok);
    EXPECT_EQ(BitmapAddOverlay(b, empty), kit::Ok);
    EXPECT_EQ(BitmapAddOverlay(b, absent), kit::Ok);
    EXPECT_EQ(Rgb(b, 2, 2), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(Rgb(b, 0, 0), (std::vector<int>{0, 0, 0}));
}

TEST_F(BitmapPixelOpsTest, SpatialFilterRefusesUnknownNumbersOnceAndPassesTheOthersOn)
{
    CTeskBitmap b;
    Make(b, 3, 3, 8);
    std::vector<int> called;
    // The test's kernel only notes the numbers it is given, which shows what gets through to the
    // real filtering step.
    SpatialFilterKernel previous = SetSpatialFilterKernel([&](KitBitmap*, int n) {
        called.push_back(n);
        return kit::Ok;
    });
    // 33 and -1 lie just outside the accepted range of 0 to 32. Each refusal prompts once and does
    // not reach the kernel.
    EXPECT_EQ(BitmapSpatialFilter(b, 33), 2041);
    EXPECT_EQ(BitmapSpatialFilter(b, -1), 2041);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].text,
              "The filter number that you specified, 33, is invalid.  Please specify one of the standard filters.");
    EXPECT_TRUE(called.empty());
    EXPECT_EQ(BitmapSpatialFilter(b, 0), kit::Ok);
    EXPECT_EQ(BitmapSpatialFilter(b, 32), kit::Ok);
    EXPECT_EQ(called, (std::vector<int>{0, 32}));
    // The test's kernel writes into called, a local of this test, so it must not stay installed
    // after the test ends.
    SetSpatialFilterKernel(previous);
}

TEST_F(BitmapPixelOpsTest, PasteCopiesTheClipboardImageAndClipsAtTheEdges)
{
    CTeskBitmap source;
    Make(source, 4, 4, 24);
    // Each pixel's colour tells its place in the source, 10 times x and 10 times y, and the blue
    // of 1 tells a pasted black corner from an untouched pixel.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            Put(source, x, y, 10 * x, 10 * y, 1);
    ASSERT_EQ(KitCopyToClipboard(source.Record()), kit::Ok);

    CTeskBitmap target;
    Make(target, 6, 5, 24);
    // The source's corner lands on (3, 2), so target (5, 4) shows source (2, 2), and the source's
    // last column and row fall off the target.
    ASSERT_EQ(BitmapPasteFromClipboard(target, 3, 2), kit::Ok);
    EXPECT_EQ(Rgb(target, 3, 2), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(Rgb(target, 5, 4), (std::vector<int>{20, 20, 1}));
    EXPECT_EQ(Rgb(target, 2, 2), (std::vector<int>{0, 0, 0}));

    CTeskBitmap corner;
    Make(corner, 3, 3, 24);
    // A negative position cuts the source's left and top instead: target (0, 0) shows source (2,
    // 1), and (1, 2) shows source (3, 3).
    ASSERT_EQ(BitmapPasteFromClipboard(corner, -2, -1), kit::Ok);
    EXPECT_EQ(Rgb(corner, 0, 0), (std::vector<int>{20, 10, 1}));
    EXPECT_EQ(Rgb(corner, 1, 2), (std::vector<int>{30, 30, 1}));

    CTeskBitmap grey;
    Make(grey, 4, 4, 8);
    ASSERT_EQ(BitmapPasteFromClipboard(grey, 0, 0), kit::Ok);
    EXPECT_EQ(grey.BitsPerPixel(), 8) << "the paste takes the target's depth";
}

} // namespace
