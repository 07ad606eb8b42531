/*
 * Averages the pixels around the cursor once, in the constructor, and keeps the results as plain
 * fields that StatusText later formats. The window is cut to the image, and in round mode a mask
 * table drops the corners. A point outside the image leaves count and the means at zero, with
 * `inside` telling the two cases apart. Building a readout can change the image's calibration,
 * because GetCalibratedIntensity switches the intensity calibration off at a value beyond its
 * table.
 */
#include "CursorReadout.h"

#include "Calibration.h"
#include "MeasuredImage.h"
#include "ObjectMap.h"

#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "pixels/ColorArithmetic.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Bit r of kRoundMask[|dx|][|dy|] keeps the pixel in the round window of half-size r.
constexpr std::uint16_t kRoundMask[10][10] = {
    {0x3FF, 0x3FE, 0x3FC, 0x3F8, 0x3F0, 0x3E0, 0x3C0, 0x380, 0x300, 0x100},
    {0x3FE, 0x3FE, 0x3FC, 0x3F8, 0x3F0, 0x3E0, 0x3C0, 0x380, 0x300, 0x100},
    {0x3FC, 0x3FC, 0x3F8, 0x3F0, 0x3E0, 0x3E0, 0x3C0, 0x380, 0x300, 0x100},
    {0x3F8, 0x3F8, 0x3F0, 0x3F0, 0x3E0, 0x3C0, 0x380, 0x300, 0x100, 0x000},
    {0x3F0, 0x3F0, 0x3E0, 0x3E0, 0x3C0, 0x3C0, 0x380, 0x300, 0x100, 0x000},
    {0x3E0, 0x3E0, 0x3E0, 0x3C0, 0x3C0, 0x380, 0x300, 0x100, 0x100, 0x000},
    {0x3C0, 0x3C0, 0x3C0, 0x380, 0x380, 0x300, 0x300, 0x100, 0x000, 0x000},
    {0x380, 0x380, 0x380, 0x300, 0x300, 0x100, 0x100, 0x000, 0x000, 0x000},
    {0x300, 0x300, 0x300, 0x100, 0x100, 0x100, 0x000, 0x000, 0x000, 0x000},
    {0x100, 0x100, 0x100, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000, 0x000},
};

// The arguments pass as C varargs, so their number and types must match the conversions in the
// text of that id.
QString format(int id, auto... args) { return QString::asprintf(StringTable::Get(id).toUtf8().constData(), args...); }

} // namespace

bool CCursorReadout::InRoundWindow(int dx, int dy, int r)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    // Must come before the lookup: the table has ten entries each way, and r is used as a shift
    // count.
    if (r < 0 || r > kMaxWindowSize || dx > kMaxWindowSize || dy > kMaxWindowSize)
        return false;
    return (kRoundMask[dx][dy] >> r & 1) != 0;
}

CCursorReadout::CCursorReadout(IMeasuredImage& image, int px, int py, int windowSize, bool round)
    : x(px), y(py), width(image.Width()), height(image.Height())
{
    inside = image.IsPointInImage(x, y);
    if (!inside)
        return;
    const int r = std::clamp(windowSize, 0, kMaxWindowSize);
    CCalibration& cal = image.Calibration();
    // A 19 x 19 window of 16-bit values needs more than 16 bits, well within 64.
    std::uint64_t sumI = 0, sumR = 0, sumG = 0, sumB = 0;
    double sumCal = 0, sumX = 0, sumY = 0;
    // At the image border the window shrinks instead of moving: x = 2 with r = 5 covers columns 0
    // to 7.
    const int x0 = std::max(x - r, 0), x1 = std::min(x + r, width - 1);
    const int y0 = std::max(y - r, 0), y1 = std::min(y + r, height - 1);
    // The largest window is 2 * 9 + 1 = 19 pixels wide. The buffers start at column x0, hence the
    // index xx - x0 below.
    std::uint16_t rs[2 * kMaxWindowSize + 1], gs[2 * kMaxWindowSize + 1], bs[2 * kMaxWindowSize + 1];
    for (int yy = y1; yy >= y0; --yy) {
        image.GetRowRgb(yy, x0, x1 + 1, rs, gs, bs);
        for (int xx = x1; xx >= x0; --xx) {
            if (round && !InRoundWindow(xx - x, yy - y, r))
                continue;
            const std::size_t k = std::size_t(xx - x0);
            const int i = RgbToIntensity(rs[k], gs[k], bs[k]);
            sumI += std::uint64_t(i);
            sumR += rs[k];
            sumG += gs[k];
            sumB += bs[k];
            // The calibration's own value: the readout must not raise the macro-time
            // refusal on every mouse move.
            sumCal += cal.GetCalibratedIntensity(i);
            const CDoublePoint c = cal.PixelToCalibrated(xx, yy);
            sumX += c.x;
            sumY += c.y;
            ++count;
        }
    }
    if (count == 0)
        return;
    // The integer means round down: a sum of 11 over 4 pixels gives 2.
    intensity = std::uint16_t(sumI / std::uint64_t(count));
    red = std::uint16_t(sumR / std::uint64_t(count));
    green = std::uint16_t(sumG / std::uint64_t(count));
    blue = std::uint16_t(sumB / std::uint64_t(count));
    // This is the mean of the calibrated values, not the calibrated mean, and the two differ when
    // the table is not linear: entries 1 and 4 average to 2.5 whatever the entry between them
    // says.
    calibratedIntensity = sumCal / count;
    // In a window cut by the border the mean position moves off the cursor: uncalibrated, x = 0
    // with a square window of r = 2 averages columns 0 to 2 and gives 1.
    calibratedX = sumX / count;
    calibratedY = sumY / count;
}

QString CCursorReadout::StatusText(bool xyCalibrated, bool intensityCalibrated, bool displayUncalibrated,
                                   const CObjectMap* map) const
{
    if (!inside)
        return format(kTextReadoutOutside, x, y, width, height);
    QString text;
    // Raw values appear when there is no calibration or when they are asked for, so with
    // displayUncalibrated both forms can follow each other.
    if (!xyCalibrated || displayUncalibrated)
        text += format(kTextReadoutXY, x, y);
    if (xyCalibrated)
        text += format(kTextReadoutCalXY, calibratedX, calibratedY);
    text += format(kTextReadoutRgb, int(red), int(green), int(blue));
    if (!intensityCalibrated || displayUncalibrated)
        text += format(kTextReadoutUncalIntensity, int(intensity));
    if (intensityCalibrated)
        text += format(kTextReadoutIntensity, calibratedIntensity);
    // Object rows count from 0 in the map and from 1 in the text.
    if (map && map->HasLabels() && map->IsObjectAt(x, y))
        text += format(kTextReadoutObject, map->GetObjectRowAt(x, y) + 1);
    return text;
}
