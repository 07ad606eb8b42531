/*
 * Converts between text pictures and overlay planes, so a test can Draw its input, run an
 * operation and compare ArtOf with the expected rows, using Show for failure messages.
 */
#pragma once
// Small planes drawn as text, one string per row: '#' a set pixel, anything else clear.
#include "pixels/TeskOverlay.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace planetest {

using Art = std::vector<std::string>;

inline void Draw(CTeskOverlay& plane, const Art& art)
{
    // A failed ASSERT leaves only this function, which must therefore return void; the calling
    // test carries on.
    ASSERT_FALSE(art.empty());
    ASSERT_EQ(plane.Create(int(art[0].size()), int(art.size())), kit::Ok);
    plane.SetDefaultColor(0);
    for (int y = 0; y < int(art.size()); ++y) {
        ASSERT_EQ(art[std::size_t(y)].size(), art[0].size()) << "row " << y;
        for (int x = 0; x < int(art[0].size()); ++x)
            if (art[std::size_t(y)][std::size_t(x)] == '#')
                plane.SetPixel(x, y);
    }
}

inline Art ArtOf(const CTeskOverlay& plane)
{
    Art out;
    for (int y = 0; y < plane.Height(); ++y) {
        std::string row;
        for (int x = 0; x < plane.Width(); ++x)
            row += plane.IsPixelSet(x, y) ? '#' : '.';
        out.push_back(row);
    }
    return out;
}

inline std::string Show(const Art& art)
{
    // The leading newline puts the first row on its own line, so columns stay aligned.
    std::string s = "\n";
    for (const std::string& row : art)
        s += row + "\n";
    return s;
}

} // namespace planetest
