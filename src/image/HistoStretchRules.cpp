/*
 * Pure calculations on stretch values, with no state of their own: positions become levels, typed
 * values are repaired, and a palette is mapped. Levels are in the image's own scale, 256 or 4096;
 * PreviewPalette alone reduces them to 8 bits.
 */
#include "HistoStretchRules.h"

#include "Histogram.h"

#include "core/GeneralUtilities.h"

#include <algorithm>
#include <cstdlib>

namespace histostretch {

int LevelFromX(int x, int barLeft, int scale, int levels)
{
    // Two pixels make one bin: 101 pixels in gives level 50 at scale 1 and 808 at scale 16.
    return std::clamp((x - barLeft) * scale / 2, 0, levels - 1);
}

bool TakesEnd(int v, int start, int end) { return std::abs(v - end) <= std::abs(v - start); }

CStretchValues Normalised(CStretchValues v, int levels)
{
    if (IsValidStretchRange(v.oldStart, v.oldEnd, v.newStart, v.newEnd, levels))
        return v;
    // Drops surplus digits: 2550 becomes 255 for 256 levels.
    while (v.newStart >= levels)
        v.newStart /= 10;
    for (int* p : {&v.oldStart, &v.oldEnd, &v.newStart, &v.newEnd})
        *p = std::clamp(*p, 0, levels - 1);
    if (v.oldStart >= v.oldEnd) {
        // Keeps Old Start from becoming -1.
        if (v.oldEnd == 0)
            v.oldEnd = 1;
        v.oldStart = v.oldEnd - 1;
    }
    return v;
}

CStretchValues MaximumContrast(const CHistogram& histogram, int scale, int levels)
{
    return {histogram.GetLowestLevel() * scale, histogram.GetHighestLevel() * scale, 0, levels - 1};
}

CStretchValues DefaultContrast(int levels) { return {0, levels - 1, 0, levels - 1}; }

std::array<KitRgbQuad, 256> PreviewPalette(const std::array<KitRgbQuad, 256>& kept, const CStretchValues& v, int scale)
{
    // Old Start equal to Old End would divide by zero, so test the range first. The slope needs no
    // scaling, as scale cancels out.
    const double slope = double(v.newEnd - v.newStart) / double(v.oldEnd - v.oldStart);
    const int a = v.oldStart / scale, b = v.oldEnd / scale, c = v.newStart / scale, d = v.newEnd / scale;
    std::array<KitRgbQuad, 256> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const KitRgbQuad& q = kept[i];
        // Blue is the lowest byte; the unpacking below must mirror this order.
        const std::uint32_t packed = std::uint32_t(q.blue) | (std::uint32_t(q.green) << 8) | (std::uint32_t(q.red) << 16)
                                     | (std::uint32_t(q.reserved) << 24);
        const std::uint32_t m = MapColorLinear(packed, a, b, c, d, slope, 256);
        out[i] = {std::uint8_t(m & 255), std::uint8_t((m >> 8) & 255), std::uint8_t((m >> 16) & 255),
                  std::uint8_t(m >> 24)};
    }
    return out;
}

} // namespace histostretch
