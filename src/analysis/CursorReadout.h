#pragma once
// What the cursor window shows at one image point: the means of the pixels' colour,
// intensity, calibrated intensity and calibrated position over the window, and the text
// of the status bar made from them.
#include <QString>
#include <cstdint>

class CObjectMap;
class IMeasuredImage;

class CCursorReadout {
public:
    // The largest half-size of the window; a larger or negative one is taken as the
    // nearest of 0 and this.
    static constexpr int kMaxWindowSize = 9;

    // The window of half-size `windowSize` about (x, y), round (by the round mask) when
    // `round`, square otherwise; pixels outside the image are left out.
    CCursorReadout(IMeasuredImage& image, int x, int y, int windowSize, bool round);

    // Whether bit r of the round mask keeps the pixel (dx, dy) in a window of half-size r.
    static bool InRoundWindow(int dx, int dy, int r);

    // The status text: the outside text, else the pieces that the calibration and
    // `displayUncalibrated` ask for, with the object under the point when `map` has labels.
    QString StatusText(bool xyCalibrated, bool intensityCalibrated, bool displayUncalibrated,
                       const CObjectMap* map) const;

    bool inside = false;
    int x = 0, y = 0, width = 0, height = 0;
    int count = 0; // pixels in the window
    std::uint16_t intensity = 0, red = 0, green = 0, blue = 0;
    double calibratedIntensity = 0, calibratedX = 0, calibratedY = 0;
};
