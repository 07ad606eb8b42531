// The fill's region and level: 8-connected regions, pixels exactly at the level, the
// level rules, every pixel depth read alike, a stop, and OpenCV's floodFill on the same
// pixels.
#include "analysis/FloodFill.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "kit/Kit.h"
#include "pixels/TeskBitmap.h"
#include "pixels/TeskOverlay.h"

#include "PlaneArt.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

using planetest::Art;
using planetest::ArtOf;
using planetest::Show;

// A grey image from rows of values.
void GreyImage(CTeskBitmap& image, const std::vector<std::vector<int>>& rows, int bpp = 0)
{
    // The width comes from the first row, so there must be at least one row and the others must be
    // as long.
    const int h = int(rows.size()), w = int(rows[0].size());
    // A bpp of 0 goes with the grey order, other depths with BGR. A failing ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(KitCreateBitmap(image.Record(), 0, w, h, bpp, bpp == 0 ? kit::OrderGray : kit::OrderBgr), kit::Ok);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int v = rows[std::size_t(y)][std::size_t(x)];
            KitPutPixel(image.Record(), y, x, KitRgb(v, v, v));
        }
}

// The outcome of one fill, with the overlay turned into text because the overlay itself ends with
// Fill().
struct Filled {
    int result = -1;
    Art art;
    KitRect bounds;
};

// Runs one fill on a fresh overlay of the image's size, so no earlier region can show up in the
// result. In the art, # is a filled pixel and . an empty one.
Filled Fill(const CTeskBitmap& image, int x, int y, bool dark, int level)
{
    CTeskOverlay work;
    EXPECT_EQ(work.Create(image.Width(), image.Height()), kit::Ok);
    CFloodFill fill(image, work);
    Filled out;
    out.result = fill.Run(x, y, dark, std::uint16_t(level));
    out.art = ArtOf(work);
    out.bounds = fill.Bounds();
    return out;
}

class FloodFillTest : public ::testing::Test {
protected:
    void SetUp() override { OptionTable::DefineOptions(); }
};

} // namespace

TEST_F(FloodFillTest, DarkObjectsTouchingAtACornerAreOneRegion)
{
    CTeskBitmap image;
    // The block, (3, 3) and (4, 4) touch only at corners and must join. The 10s in the last column
    // are dark too, but the bright column 5 cuts them off, so they must stay empty.
    GreyImage(image, {
                         {200, 200, 200, 200, 200, 200, 200},
                         {200, 10, 10, 200, 200, 200, 200},
                         {200, 10, 10, 200, 200, 200, 200},
                         {200, 200, 200, 20, 200, 200, 200},
                         {200, 200, 200, 200, 30, 200, 10},
                         {200, 200, 200, 200, 200, 200, 10},
                     });
    const Filled f = Fill(image, 1, 1, true, 100);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.art, (Art{".......", ".##....", ".##....", "...#...", "....#..", "......."})) << Show(f.art);
    EXPECT_EQ(f.bounds.left, 1);
    EXPECT_EQ(f.bounds.top, 1);
    // Right and bottom are one past the last filled pixel: column 4 and row 4 give 5 and 5.
    EXPECT_EQ(f.bounds.right, 5);
    EXPECT_EQ(f.bounds.bottom, 5);
}

TEST_F(FloodFillTest, PixelsExactlyAtTheLevelAreInside)
{
    // Row 1's run starts with a pixel at the level right after a gap.
    CTeskBitmap image;
    GreyImage(image, {
                         {50, 50, 50, 50, 50, 50},
                         {50, 90, 100, 50, 50, 90},
                         {90, 90, 90, 90, 90, 90},
                     });
    // A dark fill takes values up to and including the level, a light fill values from the level
    // upwards. At level 50 the two 50s in the middle of row 1 join through row 0; at level 90 the
    // lone 90 at the end of row 1 joins through row 2.
    const Filled dark = Fill(image, 0, 0, true, 50);
    EXPECT_EQ(dark.art, (Art{"######", "#..##.", "......"})) << Show(dark.art);
    const Filled light = Fill(image, 1, 2, false, 90);
    EXPECT_EQ(light.art, (Art{"......", ".##..#", "######"})) << Show(light.art);
}

TEST_F(FloodFillTest, EveryDepthIsReadAsItsIntensity)
{
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> v(0, 255);
    std::vector<std::vector<int>> rows(40, std::vector<int>(70));
    for (auto& r : rows)
        for (int& p : r)
            p = v(rng);
    CTeskBitmap grey, bgr, bgrx, falling;
    GreyImage(grey, rows);
    GreyImage(bgr, rows, 24);
    GreyImage(bgrx, rows, 32);
    // Eight bits through a palette that darkens as the index rises: index 255 - v is grey v.
    std::vector<KitRgbQuad> palette(256);
    // Grey 10 is stored as index 245, and entry 245 holds 255 - 245 = 10. A fill that compared raw
    // indices instead of looking them up would find a different region.
    for (int i = 0; i < 256; ++i)
        palette[std::size_t(i)] = {std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i), 0};
    ASSERT_EQ(KitCreateBitmap(falling.Record(), 0, 70, 40, 8, kit::OrderBgr, palette.data()), kit::Ok);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 70; ++x)
            falling.Record()->row(y)[x] = std::uint8_t(255 - rows[std::size_t(y)][std::size_t(x)]);
    for (int level : {60, 128, 200})
        for (bool dark : {true, false}) {
            const int x = dark ? 10 : 20, y = 10, v = rows[std::size_t(y)][std::size_t(x)];
            // The level is moved to the seed's value where the seed would lie outside, since such
            // a fill is empty and the comparison would show nothing. With a seed of 130, a dark
            // level of 60 becomes 130, and so does a light level of 200.
            const int l = dark ? std::max(level, v) : std::min(level, v);
            // The grey image gives the reference. This shows that the depths agree; whether the
            // region itself is right is for the comparison with OpenCV.
            const Art want = Fill(grey, x, y, dark, l).art;
            EXPECT_EQ(Fill(bgr, x, y, dark, l).art, want) << level;
            EXPECT_EQ(Fill(bgrx, x, y, dark, l).art, want) << level;
            EXPECT_EQ(Fill(falling, x, y, dark, l).art, want) << level;
        }
}

TEST_F(FloodFillTest, RegionsAreOpenCvsEightConnectedFloodFill)
{
    // Smooth noise: blurred random values make regions of every shape.
    cv::Mat noise(300, 400, CV_8U);
    cv::randu(noise, 0, 256);
    cv::GaussianBlur(noise, noise, {0, 0}, 4);
    // Blurring pulls the values towards the middle, so they are stretched back over 0 to 255.
    cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
    std::vector<std::vector<int>> rows(std::size_t(noise.rows), std::vector<int>(std::size_t(noise.cols)));
    for (int y = 0; y < noise.rows; ++y)
        for (int x = 0; x < noise.cols; ++x)
            rows[std::size_t(y)][std::size_t(x)] = noise.at<std::uint8_t>(y, x);
    CTeskBitmap image;
    GreyImage(image, rows);
    std::mt19937 rng(11);
    for (int i = 0; i < 12; ++i) {
        const int x = int(rng() % 400), y = int(rng() % 300);
        const int s = rows[std::size_t(y)][std::size_t(x)];
        const bool dark = i % 2 == 0;
        // The level lies 25 beyond the seed on the side that lets more pixels in, so the seed is
        // always inside. The limits keep it within 8 bits: a dark seed of 240 gets 255, not 265.
        const int level = dark ? std::min(255, s + 25) : std::max(0, s - 25);
        // OpenCV wants a mask one pixel larger on each side, and nonzero mask pixels stop its
        // fill, so each seed needs a new, empty one.
        cv::Mat mask = cv::Mat::zeros(noise.rows + 2, noise.cols + 2, CV_8U);
        // The fixed range compares each pixel with the seed, not with its neighbour, so the two
        // differences can spell out the level. For a seed of 100, dark at level 125 allows 0 to
        // 125 and light at level 75 allows 75 to 255. Writing only the mask leaves the noise
        // unchanged for the next seed.
        cv::floodFill(noise, mask, {x, y}, 0, nullptr, dark ? s : s - level, dark ? level - s : 255 - s,
                      8 | cv::FLOODFILL_FIXED_RANGE | cv::FLOODFILL_MASK_ONLY | (1 << 8));
        Art want(std::size_t(noise.rows), std::string(std::size_t(noise.cols), '.'));
        for (int yy = 0; yy < noise.rows; ++yy)
            for (int xx = 0; xx < noise.cols; ++xx)
                if (mask.at<std::uint8_t>(yy + 1, xx + 1))
                    want[std::size_t(yy)][std::size_t(xx)] = '#';
        EXPECT_EQ(Fill(image, x, y, dark, level).art, want) << "seed " << x << "," << y << " level " << level;
    }
}

TEST_F(FloodFillTest, ASeedThatIsNotInsideFillsNothing)
{
    CTeskBitmap image;
    GreyImage(image, {{10, 200}, {10, 10}});
    // The seed is 200, above the level, while its neighbours are dark. The fill must not start
    // from them, and the empty result is a success, not an error.
    const Filled f = Fill(image, 1, 0, true, 100);
    EXPECT_EQ(f.result, 0);
    EXPECT_EQ(f.art, (Art{"..", ".."}));
}

TEST_F(FloodFillTest, AStopEndsTheFill)
{
    // Column 0 stays 0 in each row and links the 100 odd rows, which are 0 throughout. At level 0
    // the whole of it is one dark region, large enough for progress to be reported more than once.
    std::vector<std::vector<int>> rows(200, std::vector<int>(200, 0));
    for (int y = 0; y < 200; y += 2)
        for (int x = 1; x < 200; ++x)
            rows[std::size_t(y)][std::size_t(x)] = 255; // a long serpentine region
    CTeskBitmap image;
    GreyImage(image, rows);
    CTeskOverlay work;
    ASSERT_EQ(work.Create(200, 200), kit::Ok);
    CFloodFill fill(image, work);
    int calls = 0;
    // Returning false asks for the stop: the first call lets the fill go on, the second ends it.
    fill.SetProgress([&](int position, int range, const QString& text) {
        EXPECT_LT(position, range);
        EXPECT_EQ(text, "Filling...");
        return ++calls < 2;
    });
    EXPECT_EQ(fill.Run(0, 0, true, 0), kMsgCancelled);
    // Exactly two calls also shows that progress is not reported again after the stop.
    EXPECT_EQ(calls, 2);
}

TEST_F(FloodFillTest, TheLevelFollowsTheOptions)
{
    CTeskBitmap image;
    // One row whose darkest value is 10 and brightest 200, the two ends the automatic levels are
    // worked out from. Each case picks its seed by x.
    GreyImage(image, {{101, 40, 60, 45, 200, 190, 10}});
    // The request holds dark, manual, the manual level and the range in percent. Automatic dark
    // goes from the seed towards the brightest: 40 + 160 * 50 / 100 = 120. Automatic light starts
    // at the darkest: 10 + 190 * 25 / 100 = 57 in whole numbers. Manual levels are first brought
    // into 0 to 255, then the seed is tested against them. A refusal still reports the level, and
    // a question comes with result 0, leaving the choice to the caller.
    struct Case {
        const char* name;
        int x;
        CFillLevelRequest request;
        int result, level, question;
    } cases[] = {
        {"manual, dark, seed above the level", 0, {true, true, 100, 50}, kMsgAboveManualThreshold, 100, 0},
        {"manual, dark, seed at the level", 0, {true, true, 101, 50}, 0, 101, 0},
        {"manual, light, seed below the level", 1, {false, true, 41, 50}, kMsgBelowManualThreshold, 41, 0},
        {"a manual level below 0 counts as 0", 1, {true, true, -5, 50}, kMsgAboveManualThreshold, 0, 0},
        {"automatic, dark: seed plus half its way to the row's brightest", 1, {true, false, 0, 50}, 0, 40 + 160 / 2, 0},
        {"a range of 0 is taken as 50", 1, {true, false, 0, 0}, 0, 40 + 160 / 2, 0},
        {"a range over 100 is taken as 100", 1, {true, false, 0, 250}, 0, 200, 0},
        {"light, a range over 100 keeps the seed inside", 4, {false, false, 0, 250}, 0, 200, 0},
        {"a manual level above 255 is the brightest of 8 bits", 4, {true, true, 300, 50}, 0, 255, 0},
        {"light, a manual level above 255", 4, {false, true, 300, 50}, kMsgBelowManualThreshold, 255, 0},
        {"automatic, dark, close to the brightest asks", 5, {true, false, 0, 30}, 0, 190 + 10 * 30 / 100, kMsgFillRangeSmallDark},
        {"automatic, light: the darkest plus part of the seed's way to it", 4, {false, false, 0, 25}, 0, 10 + 190 * 25 / 100, 0},
        {"automatic, light, close to the darkest asks", 6, {false, false, 0, 50}, 0, 10, kMsgFillRangeSmallLight},
    };
    for (const Case& c : cases) {
        std::uint16_t level = 0;
        // No case expects -1, so a call that leaves the question unset fails.
        int question = -1;
        EXPECT_EQ(ComputeFillLevel(image, c.x, 0, c.request, &level, &question), c.result) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
        EXPECT_EQ(question, c.question) << c.name;
    }
}
