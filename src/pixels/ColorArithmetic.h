#pragma once
// Colour arithmetic shared by every part of the program that shows, thresholds or measures
// colours: hue 0..255 (a full circle), saturation 0..100, lightness and channels 0..255.
#include <cstdint>

void HlsToRgb(int hue, int saturation, int lightness, bool grey,
              std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue);
double HueToValue(double m1, double m2, double hue);
double RgbToHue(std::uint16_t r, std::uint16_t g, std::uint16_t b, bool* grey);
double RgbToSaturation(std::uint16_t r, std::uint16_t g, std::uint16_t b);

// The weighted grey value of a colour, with the weights of the options RedWeighting,
// GreenWeighting and BlueWeighting as they stand at the call.
int RgbToIntensity(std::uint16_t r, std::uint16_t g, std::uint16_t b);

// The same weights taken once, for loops over many pixels.
struct CIntensityWeights {
    double red = 1, green = 1, blue = 1, sum = 3;

    static CIntensityWeights Current();
    int Apply(unsigned r, unsigned g, unsigned b) const
    {
        return int((r * red + g * green + b * blue) / sum + 0.5);
    }
};
