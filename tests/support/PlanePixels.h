#pragma once
// The set pixels of a plane as (x, y) pairs, for comparing drawings with what they must be.
#include "pixels/TeskOverlay.h"

#include <set>
#include <utility>

namespace planetest {

using Pixels = std::set<std::pair<int, int>>;

inline Pixels SetPixels(const CTeskOverlay& p)
{
    Pixels out;
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            if (p.IsPixelSet(x, y))
                out.insert({x, y});
    return out;
}

// Every pixel of a block, right and bottom included.
inline Pixels Block(int l, int t, int r, int b)
{
    Pixels out;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x)
            out.insert({x, y});
    return out;
}

} // namespace planetest
