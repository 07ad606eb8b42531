#include "ColorArithmetic.h"

#include "core/OptionTable.h"

#include <algorithm>
#include <cmath>

namespace {
// Values beyond the scales would take a channel below 0 or above 255, and a negative
// double does not convert to an unsigned channel.
std::uint16_t channel(double v) { return std::uint16_t(std::clamp(std::trunc(v), 0.0, 255.0)); }
} // namespace

void HlsToRgb(int hue, int saturation, int lightness, bool grey,
              std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue)
{
    if (saturation == 0 || grey) {
        *red = *green = *blue = std::uint16_t(std::clamp(lightness, 0, 255));
        return;
    }
    // The odd factors are the program's own scales; thresholds and colour maps rely on them.
    const double h = hue * 1.4062499999999805;
    const double l = lightness / 255.0;
    const double s = saturation / 101.0;
    const double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double m1 = 2 * l - m2;
    *red = channel(255 * HueToValue(m1, m2, h + 120) + 0.5);
    *green = channel(255 * HueToValue(m1, m2, h) + 0.5);
    *blue = channel(255 * HueToValue(m1, m2, h - 120) + 0.5);
}

double HueToValue(double m1, double m2, double hue)
{
    if (!std::isfinite(hue))
        return m1;
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

double RgbToHue(std::uint16_t r, std::uint16_t g, std::uint16_t b, bool* grey)
{
    if (r == g && g == b) {
        *grey = true;
        return 0;
    }
    *grey = false;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double d = mx - mn;
    const double rc = (mx - r) / d, gc = (mx - g) / d, bc = (mx - b) / d;
    double h;
    if (r == mx)
        h = bc - gc;
    else if (g == mx)
        h = 2 + rc - bc;
    else
        h = 4 + gc - rc;
    h *= 60;
    if (h < 0)
        h += 360;
    h *= 0.7111111111111111;
    return h > 255 ? 255 : h;
}

double RgbToSaturation(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    if (r == g && g == b)
        return 0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    if (mx + mn <= 255)
        return (mx - mn) / (mx + mn) * 100;
    return (mx - mn) / (510 - mx - mn) * 100;
}

CIntensityWeights CIntensityWeights::Current()
{
    // A negative weight counts as 0 and weights summing to 0 count as equal, so the
    // result always lies between the smallest and the largest channel.
    CIntensityWeights w;
    if (OptionTable::IntOptions().size() < std::size_t(kIntOptionCount)) {
        // Before the options are defined the defaults hold.
        w.red = 100;
        w.green = 130;
        w.blue = 146;
        w.sum = 376;
        return w;
    }
    w.red = std::max(0, Opt(IntOpt::RedWeighting));
    w.green = std::max(0, Opt(IntOpt::GreenWeighting));
    w.blue = std::max(0, Opt(IntOpt::BlueWeighting));
    w.sum = w.red + w.green + w.blue;
    if (w.sum <= 0) {
        w.red = w.green = w.blue = 1;
        w.sum = 3;
    }
    return w;
}

int RgbToIntensity(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    return CIntensityWeights::Current().Apply(r, g, b);
}
