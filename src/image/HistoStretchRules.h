#pragma once
// The rules of the Histogram Stretch dialog, free of widgets: levels under the mouse, the
// handle a press takes, the repair of typed values, the two contrast buttons and the
// preview palette.
#include "kit/KitBitmap.h"

#include <array>

class CHistogram;

struct CStretchValues {
    int oldStart = 0, oldEnd = 255, newStart = 0, newEnd = 255;
    bool operator==(const CStretchValues&) const = default;
};

namespace histostretch {

// The level under x with the bars starting at barLeft: (x - barLeft) x scale / 2, within
// 0..levels - 1.
int LevelFromX(int x, int barLeft, int scale, int levels);
// Which of two values a press at v takes: true for `end` (also on a tie).
bool TakesEnd(int v, int start, int end);
// Values that fail the range test made usable: New Start divided by 10 until below levels,
// all four within 0..levels - 1, and Old Start below Old End.
CStretchValues Normalised(CStretchValues v, int levels);
CStretchValues MaximumContrast(const CHistogram& histogram, int scale, int levels);
CStretchValues DefaultContrast(int levels);
// The 256 kept entries mapped through the stretch, in the 8-bit preview's terms.
std::array<KitRgbQuad, 256> PreviewPalette(const std::array<KitRgbQuad, 256>& kept, const CStretchValues& v, int scale);

} // namespace histostretch
