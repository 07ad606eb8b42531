/*
 * Walks the longer extent one pixel at a time and works out the other coordinate afresh from the
 * step number, so rounding errors do not add up.
 */
#include "LineWalk.h"

#include <cstdlib>

void WalkLine(const CIntPoint& a, const CIntPoint& b, std::vector<CIntPoint>& out)
{
    out.clear();
    const long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = std::llabs(static_cast<long long>(b.y) - a.y);
    const int sx = b.x >= a.x ? 1 : -1, sy = b.y >= a.y ? 1 : -1;
    const long long steps = dx > dy ? dx : dy;
    if (steps == 0)
        return;
    out.reserve(std::size_t(steps));
    for (long long i = 0; i < steps; ++i) {
        // Nearest pixel on the minor axis: (i * minor + steps / 2) / steps, exact in integers.
        if (dx >= dy) {
            // With dx 5 and dy 2, steps 0 to 4 give minor offsets 0, 0, 1, 1, 2.
            const long long m = (i * dy * 2 + steps) / (2 * steps);
            out.push_back({int(a.x + sx * i), int(a.y + sy * m)});
        } else {
            const long long m = (i * dx * 2 + steps) / (2 * steps);
            out.push_back({int(a.x + sx * m), int(a.y + sy * i)});
        }
    }
}
