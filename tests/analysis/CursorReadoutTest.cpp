// The cursor readout's means over square and round windows, and the status texts made
// from them.
#include "analysis/CursorReadout.h"
#include "analysis/ObjectMap.h"

#include "AnalysisFakes.h"

#include <gtest/gtest.h>

namespace {

class CursorReadoutTest : public AnalysisTest {};

TEST_F(CursorReadoutTest, WindowsAverageThePixelsTheyHold)
{
    // A dark image with a bright pixel at a corner of the 5 x 5 window about (5, 5), one on
    // its edge, and one beside the image's own corner.
    FakeImage image(20, 20);
    image.SetGrey(7, 7, 250);
    image.SetGrey(7, 5, 210);
    image.SetGrey(1, 1, 90);
    // The size is a half-width: a window has 2 * size + 1 pixels a side. The sum is divided by the
    // pixels held, not by the full window, so about (0, 0), where only x and y from 0 to 2 exist,
    // the mean is 90 / 9. The round window of size 2 drops four corners, 25 - 4 = 21, and with
    // them the 250 at (7, 7).
    struct Case {
        const char* name;
        int x, y, size;
        bool round;
        int count, intensity;
    } cases[] = {
        {"the pixel alone", 7, 5, 0, false, 1, 210},
        {"square 5 x 5", 5, 5, 2, false, 25, (250 + 210) / 25},
        {"round 5 x 5 leaves out the corners", 5, 5, 2, true, 21, 210 / 21},
        {"square clipped at the image corner", 0, 0, 2, false, 9, 90 / 9},
        {"a size below 0 is the pixel alone", 7, 7, -3, false, 1, 250},
        {"a size above 9 is 9", 10, 10, 14, false, 19 * 19, (250 + 210 + 90) / 361},
        // 225 pixels, counted by hand from the mask's 0x2xx and 0x3xx entries; (1, 1) lies
        // at (-9, -9), outside the circle.
        {"round 19 x 19", 10, 10, 9, true, 225, (250 + 210) / 225},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCursorReadout r(image, c.x, c.y, c.size, c.round);
        EXPECT_TRUE(r.inside);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(r.intensity, c.intensity);
        // The pixels are grey, so the red mean must agree with the intensity.
        EXPECT_EQ(r.red, c.intensity);
    }
    // The mask is the table's: the largest circle keeps (8, 0) and (6, 6) but not (9, 0)
    // or (7, 7).
    EXPECT_TRUE(CCursorReadout::InRoundWindow(8, 0, 9));
    EXPECT_FALSE(CCursorReadout::InRoundWindow(9, 0, 9));
    EXPECT_TRUE(CCursorReadout::InRoundWindow(-6, 6, 9));
    EXPECT_FALSE(CCursorReadout::InRoundWindow(7, -7, 9));
    // An offset past the largest half-width, 9, must still get an answer, and that answer is
    // false.
    EXPECT_FALSE(CCursorReadout::InRoundWindow(10, 0, 9));
}

TEST_F(CursorReadoutTest, SumsOfDeepValuesDoNotWrap)
{
    // The image has room for the whole 19 x 19 window about (15, 15), x and y from 6 to 24. The
    // sum is 361 * 4000 = 1444000, far past the 65535 that 16 bits hold.
    FakeImage image(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            image.SetGrey(x, y, 4000);
    const CCursorReadout r(image, 15, 15, 9, false);
    EXPECT_EQ(r.count, 361);
    EXPECT_EQ(r.intensity, 4000);
    EXPECT_DOUBLE_EQ(r.calibratedIntensity, 4000.0);
}

TEST_F(CursorReadoutTest, ColourMeansAreTruncatedAndCalibratedMeansAreNot)
{
    FakeImage image(4, 4);
    image.SetRgb(1, 1, 10, 200, 31);
    image.SetRgb(2, 1, 11, 201, 30);
    // Two pixels make one unit, so position 1 becomes 0.5, which truncation would turn into 0.
    image.cal.CalibrateScaling(2.0, 1.0);
    ASSERT_TRUE(image.cal.IsXYCalibrated());
    const CCursorReadout r(image, 1, 1, 1, false);
    EXPECT_EQ(r.count, 9);
    // The seven unset pixels count as 0 in the mean: red is (10 + 11) / 9, cut to 2, and blue is
    // 61 / 9, cut to 6.
    EXPECT_EQ(r.red, 21 / 9);
    EXPECT_EQ(r.green, 401 / 9);
    EXPECT_EQ(r.blue, 61 / 9);
    // The mean position of the 3 x 3 block about (1, 1) at half a unit per pixel.
    EXPECT_DOUBLE_EQ(r.calibratedX, 0.5);
    EXPECT_DOUBLE_EQ(r.calibratedY, 0.5);
}

TEST_F(CursorReadoutTest, TheStatusTextHasThePiecesTheCalibrationAsksFor)
{
    FakeImage image(20, 20);
    image.SetRgb(5, 6, 30, 60, 90);
    const CCursorReadout r(image, 5, 6, 0, false);
    // Only the layout of the text is under test, so the intensity is taken from the readout and
    // not worked out from the colours.
    const int i = r.intensity;
    const QString rgb = "Red 0030  Green 0060  Blue 0090   ";
    const QString xy = "X 0005   Y 0006   ";
    const QString uncal = QString::asprintf("Uncal Inten %04d   ", i);
    const QString cal = QString::asprintf("Inten %08.3f   ", r.calibratedIntensity);
    const QString calXY = QString::asprintf("Cal X %08.3f  Y %08.3f   ", 5.0, 6.0);
    // Calibrated coordinates replace the pixel coordinates unless displayUncal asks for both, and
    // then the pixel ones come first. Intensity follows the same rule with its own flag, while the
    // colours stay in each text.
    struct Case {
        bool xy, intensity, displayUncal;
        QString text;
    } cases[] = {
        {false, false, false, xy + rgb + uncal},
        {true, false, false, calXY + rgb + uncal},
        {true, false, true, xy + calXY + rgb + uncal},
        {false, true, false, xy + rgb + cal},
        {true, true, true, xy + calXY + rgb + uncal + cal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.StatusText(c.xy, c.intensity, c.displayUncal, nullptr).toStdString(), c.text.toStdString());
    // The width of 8 includes the point and three decimals, which leaves four digits in front.
    // This literal pins the format that the expected strings above are built with.
    EXPECT_EQ(calXY.toStdString(), "Cal X 0005.000  Y 0006.000   ");

    // Outside the image the message replaces all the pieces. The minus sign comes on top of three
    // digits, so -3 reads -003, where a printf width of 3 would give -03.
    const CCursorReadout outside(image, 25, -3, 0, false);
    EXPECT_FALSE(outside.inside);
    EXPECT_EQ(outside.StatusText(false, false, false, nullptr).toStdString(),
              "Cursor location (X: 025  Y: -003) is outside of the image (Image dimensions: 20 x 20)");
}

TEST_F(CursorReadoutTest, AnObjectUnderThePointAddsItsNumber)
{
    FakeImage image(5, 1);
    *image.Plane(0) = PlaneFromText({"#.#.#"});
    CObjectMap map(&ctx);
    map.SetDocument(&image);
    int error = 0;
    // The gaps make each # an object of its own, so the pixel at x = 4 belongs to the third one.
    ASSERT_EQ(map.FindObjects(0, false, &error), 3);
    ASSERT_TRUE(map.HasLabels());
    const QString onThird = CCursorReadout(image, 4, 0, 0, false).StatusText(false, false, false, &map);
    EXPECT_TRUE(onThird.endsWith("   (Object #3)")) << onThird.toStdString();
    // x = 3 is a gap: a map is given, but with no object under the point the suffix is left out.
    const QString between = CCursorReadout(image, 3, 0, 0, false).StatusText(false, false, false, &map);
    EXPECT_FALSE(between.contains("Object")) << between.toStdString();
}

} // namespace
