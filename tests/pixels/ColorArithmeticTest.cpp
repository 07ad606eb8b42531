#include "core/OptionTable.h"
#include "pixels/ColorArithmetic.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class ColorArithmeticTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        OptionTable::DefineOptions();
    }
    void TearDown() override { OptionTable::DefineOptions(); }
};

struct HlsCase {
    int hue, saturation, lightness;
    bool grey;
    int r, g, b;
};

void ExpectHls(const HlsCase& c)
{
    std::uint16_t r = 999, g = 999, b = 999;
    HlsToRgb(c.hue, c.saturation, c.lightness, c.grey, &r, &g, &b);
    EXPECT_EQ(r, c.r) << c.hue << "," << c.saturation << "," << c.lightness;
    EXPECT_EQ(g, c.g) << c.hue << "," << c.saturation << "," << c.lightness;
    EXPECT_EQ(b, c.b) << c.hue << "," << c.saturation << "," << c.lightness;
}

TEST_F(ColorArithmeticTest, HlsToRgbKeepsTheProgramsScales)
{
    const HlsCase cases[] = {
        {0, 100, 128, false, 254, 2, 2},    // S is saturation / 101, not / 100
        {17, 0, 77, false, 77, 77, 77},     // no saturation: grey of the lightness
        {200, 0, 77, false, 77, 77, 77},
        {17, 50, 77, true, 77, 77, 77},     // the grey flag wins over saturation
        {0, 100, 0, false, 0, 0, 0},
        {0, 100, 255, false, 255, 255, 255},
        {85, 100, 128, false, 4, 254, 2},   // 119.5 degrees: green with a trace of red
        {171, 100, 128, false, 4, 2, 254},  // 240.47 degrees: blue with a trace of red
        {255, 100, 128, false, 254, 2, 8},  // just short of the full circle
    };
    for (const HlsCase& c : cases)
        ExpectHls(c);
}

TEST_F(ColorArithmeticTest, HlsToRgbKeepsChannelsInRangeForValuesBeyondTheScales)
{
    // Saturation above 101 or lightness outside 0..255 would take the channels below 0
    // or above 255; they must stay channel values rather than wrap round.
    const HlsCase cases[] = {
        {0, 250, 128, false, 255, 0, 0},
        {0, 100, -50, false, 0, 0, 0},
        {0, 100, 1000, false, 255, 255, 255},
        {0, 0, -50, false, 0, 0, 0},
        {0, 0, 300, false, 255, 255, 255},
        {9, 40, 400, true, 255, 255, 255},
    };
    for (const HlsCase& c : cases)
        ExpectHls(c);
}

TEST_F(ColorArithmeticTest, HueToValueWrapsEveryAngleIntoTheCircle)
{
    const double m1 = 0.2, m2 = 0.8;
    struct Case {
        double hue, value;
    } cases[] = {
        {0, 0.2}, {30, 0.5}, {60, 0.8}, {179.9, 0.8}, {210, 0.5}, {240, 0.2}, {359, 0.2},
        {-120, 0.2},  // 240
        {-330, 0.5},  // 30
        {480, 0.8},   // 120
        {360 * 5 + 30, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(HueToValue(m1, m2, c.hue), c.value, 1e-12) << c.hue;
}

TEST_F(ColorArithmeticTest, RgbToHueOnTheZeroTo255Scale)
{
    struct Case {
        int r, g, b;
        double hue;
        bool grey;
    } cases[] = {
        {255, 0, 0, 0, false},
        {0, 255, 0, 85.333333333, false},
        {0, 0, 255, 170.666666667, false},
        {255, 0, 1, 255, false},   // 359.76 degrees scales to 255.83, limited to 255
        {255, 255, 0, 42.666666667, false},
        {255, 0, 255, 213.333333333, false},
        {9, 9, 9, 0, true},
        {0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        bool grey = !c.grey;
        EXPECT_NEAR(RgbToHue(std::uint16_t(c.r), std::uint16_t(c.g), std::uint16_t(c.b), &grey), c.hue, 1e-6)
            << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(grey, c.grey);
    }
}

TEST_F(ColorArithmeticTest, RgbToSaturationSplitsAtHalfLightness)
{
    EXPECT_NEAR(RgbToSaturation(200, 100, 100), 100.0 / 210 * 100, 1e-9); // 47.62, upper half
    EXPECT_NEAR(RgbToSaturation(100, 50, 50), 50.0 / 150 * 100, 1e-9);    // lower half
    EXPECT_NEAR(RgbToSaturation(255, 0, 0), 100, 1e-9);
    EXPECT_NEAR(RgbToSaturation(128, 127, 127), 1.0 / 255 * 100, 1e-9);    // max + min = 255
    EXPECT_EQ(RgbToSaturation(40, 40, 40), 0);
}

TEST_F(ColorArithmeticTest, RgbToIntensityUsesTheWeightOptionsAtEachCall)
{
    EXPECT_EQ(RgbToIntensity(255, 0, 0), 68);  // 25500 / 376 = 67.82
    EXPECT_EQ(RgbToIntensity(0, 255, 0), 88);  // 33150 / 376 = 88.16
    EXPECT_EQ(RgbToIntensity(0, 0, 255), 99);  // 37230 / 376 = 99.02
    EXPECT_EQ(RgbToIntensity(255, 255, 255), 255);
    // Deep grey passes its values through all three channels and must get them back.
    for (int v : {0, 1, 100, 255, 4095, 65535})
        EXPECT_EQ(RgbToIntensity(std::uint16_t(v), std::uint16_t(v), std::uint16_t(v)), v) << v;

    Opt(IntOpt::RedWeighting) = 1;
    Opt(IntOpt::GreenWeighting) = 0;
    Opt(IntOpt::BlueWeighting) = 0;
    EXPECT_EQ(RgbToIntensity(200, 10, 20), 200);
    Opt(IntOpt::BlueWeighting) = 1;
    EXPECT_EQ(RgbToIntensity(200, 10, 21), 111); // 110.5 rounds up
}

TEST_F(ColorArithmeticTest, RgbToIntensityStaysInRangeWithUnusableWeights)
{
    Opt(IntOpt::RedWeighting) = 0;
    Opt(IntOpt::GreenWeighting) = 0;
    Opt(IntOpt::BlueWeighting) = 0;
    EXPECT_EQ(RgbToIntensity(30, 60, 90), 60); // equal weights
    Opt(IntOpt::RedWeighting) = -500;
    Opt(IntOpt::GreenWeighting) = 100;
    Opt(IntOpt::BlueWeighting) = 100;
    EXPECT_EQ(RgbToIntensity(255, 0, 0), 0);  // a negative weight counts as none
    EXPECT_EQ(RgbToIntensity(0, 255, 255), 255);
}

} // namespace
