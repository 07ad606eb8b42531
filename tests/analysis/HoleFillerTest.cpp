// Hole filling: what is a hole, the border rule on all four edges, symmetry under flips,
// planes with more regions than 16 bits can count, and OpenCV's fill of the background.
#include "analysis/HoleFiller.h"
#include "core/MessageIds.h"

#include "PlaneArt.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <deque>
#include <random>

namespace {

using planetest::Art;
using planetest::ArtOf;
using planetest::Draw;
using planetest::Show;

// Each call draws onto a fresh overlay, so no pixels carry over from an earlier run. A nonzero
// result from Run is recorded as a failure without ending the test, and the plane is still read
// back for the caller to compare.
Art Filled(const Art& in)
{
    CTeskOverlay p;
    Draw(p, in);
    EXPECT_EQ(CHoleFiller(&p).Run(), 0);
    return ArtOf(p);
}

// Needs at least one row and rows of equal length, since the width is taken from row 0. Only a
// transpose swaps the sizes: art 5 wide and 3 high becomes 3 wide and 5 high, and pixel (4, 1)
// moves to (1, 4).
Art Transformed(const Art& in, int how) // 0 flip left-right, 1 flip top-bottom, 2 transpose
{
    const int h = int(in.size()), w = int(in[0].size());
    Art out = how == 2 ? Art(std::size_t(w), std::string(std::size_t(h), '.')) : in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const char c = in[std::size_t(y)][std::size_t(x)];
            if (how == 0)
                out[std::size_t(y)][std::size_t(w - 1 - x)] = c;
            else if (how == 1)
                out[std::size_t(h - 1 - y)][std::size_t(x)] = c;
            else
                out[std::size_t(x)][std::size_t(y)] = c;
        }
    return out;
}

// The seed fixes the noise, so a failing seed can be run again with the same build. The density is
// the chance that a pixel is set, drawn row by row.
Art RandomArt(int w, int h, double density, unsigned seed)
{
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    Art a(std::size_t(h), std::string(std::size_t(w), '.'));
    for (auto& row : a)
        for (char& c : row)
            c = on(rng) ? '#' : '.';
    return a;
}

// Every clear pixel that a 4-connected walk from the outermost ring cannot reach becomes
// set; the ring itself counts as reachable whatever it holds.
Art WalkFromTheBorder(Art a)
{
    const int h = int(a.size()), w = int(a[0].size());
    // One flag for each pixel in row order: (x, y) lies at y * w + x, so (2, 3) in art 10 wide is
    // flag 32.
    std::vector<char> reached(std::size_t(w) * std::size_t(h), 0);
    std::deque<std::pair<int, int>> queue;
    // Set pixels of the ring are queued too. That lets the walk step inward from behind one, which
    // keeps a clear pixel beside the outermost column open even when its neighbour in that column
    // is set.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                reached[std::size_t(y) * std::size_t(w) + std::size_t(x)] = 1;
                queue.push_back({x, y});
            }
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            char& r = reached[std::size_t(ny) * std::size_t(w) + std::size_t(nx)];
            // Inside the ring a set pixel blocks the walk. Skipping pixels already reached means
            // that none is queued twice, so the loop ends.
            if (r || a[std::size_t(ny)][std::size_t(nx)] == '#')
                continue;
            r = 1;
            queue.push_back({nx, ny});
        }
    }
    // Set pixels that were not reached are written again with the value they had, so only enclosed
    // clear pixels change.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!reached[std::size_t(y) * std::size_t(w) + std::size_t(x)])
                a[std::size_t(y)][std::size_t(x)] = '#';
    return a;
}

} // namespace

TEST(HoleFillerTest, WhatIsAHole)
{
    struct Case {
        const char* name;
        Art in, out;
    } cases[] = {
        {"a ring is filled",
         {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."},
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {"a C open to the background is not",
         {".......", ".#####.", ".#.....", ".#####.", "......."},
         {".......", ".#####.", ".#.....", ".#####.", "......."}},
        {"a hole whose only way out is diagonal is filled",
         {"........", ".###....", ".#.#....", ".##.#...", "....#...", "........"},
         {"........", ".###....", ".###....", ".##.#...", "....#...", "........"}},
        {"a region whose runs meet in several places, in any order, is one region",
         {"...........", ".#########.", ".#.#.#.#.#.", ".#.#.#.#.#.", ".#.......#.", ".#########.", "..........."},
         {"...........", ".#########.", ".#########.", ".#########.", ".#########.", ".#########.", "..........."}},
        {"a comb open at the bottom is left",
         {"...........", ".#########.", ".#.#.#.#.#.", ".#.#.#.#.#.", ".#.#.#.#.#.", "..........."},
         {"...........", ".#########.", ".#.#.#.#.#.", ".#.#.#.#.#.", ".#.#.#.#.#.", "..........."}},
        {"a ring on the top edge keeps its hole", {"#####..", "#...#..", "#####..", "......."},
         {"#####..", "#...#..", "#####..", "......."}},
        {"and so does one on the bottom edge", {".......", "#####..", "#...#..", "#####.."},
         {".......", "#####..", "#...#..", "#####.."}},
        {"a hole next to the outermost column is not filled, even behind a set pixel there",
         {".......", "...####", "...#..#", "...####", "......."}, {".......", "...####", "...#..#", "...####", "......."}},
        {"a clear pixel of the first row is never filled", {".#.#.", ".###.", "....."}, {".#.#.", ".###.", "....."}},
    };
    // The second Filled call sits in the failure message and runs only when the comparison fails;
    // it shows the plane actually obtained.
    for (const Case& c : cases)
        EXPECT_EQ(Filled(c.in), c.out) << c.name << Show(Filled(c.in));
}

TEST(HoleFillerTest, FlipsAndTransposeCommuteWithFilling)
{
    // The sizes run from 38 x 25 to 49 x 47 and the densities from 0.47 to 0.69. Filling before or
    // after a flip must give the same art, so a result that depended on the scan direction would
    // show up here.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const Art in = RandomArt(37 + int(seed), 23 + int(seed) * 2, 0.45 + 0.02 * seed, seed);
        const Art filled = Filled(in);
        for (int how = 0; how < 3; ++how)
            EXPECT_EQ(Filled(Transformed(in, how)), Transformed(filled, how)) << "seed " << seed << ", " << how;
    }
}

TEST(HoleFillerTest, NoisyPlanesWithMoreRegionsThanSixteenBitsHold)
{
    // A 1200 x 1200 plane of noise has far more than 65535 background runs.
    const Art in = RandomArt(1200, 1200, 0.55, 99);
    // The expected plane comes from a pixel walk that shares no code with the filler. A region
    // number that wrapped round could join a hole to the background or the reverse, and the two
    // planes would then differ.
    EXPECT_EQ(Filled(in), WalkFromTheBorder(in));
    // Six smaller planes, 83 x 57 up to 148 x 92, go from sparse (0.37) to dense (0.72), so both
    // large open regions and many tiny holes occur.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const Art small = RandomArt(70 + 13 * int(seed), 50 + 7 * int(seed), 0.3 + 0.07 * seed, seed);
        EXPECT_EQ(Filled(small), WalkFromTheBorder(small)) << seed;
    }
}

TEST(HoleFillerTest, AgreesWithOpenCvsBackgroundFloodOnAClearBorder)
{
    Art in = RandomArt(300, 200, 0.5, 5);
    // With the whole ring clear, one flood from the corner reaches all of it. That makes a single
    // start point equal to the border rule; a set ring pixel would break the match.
    for (std::size_t y = 0; y < in.size(); ++y)
        for (std::size_t x = 0; x < in[0].size(); ++x)
            if (x == 0 || y == 0 || x + 1 == in[0].size() || y + 1 == in.size())
                in[y][x] = '.';
    cv::Mat m(int(in.size()), int(in[0].size()), CV_8U);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<std::uint8_t>(y, x) = in[std::size_t(y)][std::size_t(x)] == '#' ? 255 : 0;
    cv::Mat background = m.clone();
    // Zero tolerances keep the flood on pixels equal to the corner's 0, and the final 4 forbids
    // diagonal steps, as the filler's own rule does. Afterwards 128 is background, 255 was set
    // before and a remaining 0 is a hole, so everything but 128 is expected set.
    cv::floodFill(background, cv::Point(0, 0), 128, nullptr, 0, 0, 4);
    Art want = in;
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            want[std::size_t(y)][std::size_t(x)] = background.at<std::uint8_t>(y, x) == 128 ? '.' : '#';
    EXPECT_EQ(Filled(in), want);
}

TEST(HoleFillerTest, AStopDuringTheLabellingLeavesThePlane)
{
    CTeskOverlay p;
    const Art in = RandomArt(100, 300, 0.6, 4);
    Draw(p, in);
    CHoleFiller filler(&p);
    int calls = 0;
    // The callback agrees to go on at its first call and refuses at the second, so the run is
    // stopped after work has begun. The art read back must equal the art drawn, which shows that
    // nothing is written to the plane before that point.
    filler.SetProgress([&](int position, int range, const QString& text) {
        EXPECT_LE(position, range);
        EXPECT_EQ(text, "Filling holes...");
        return ++calls < 2;
    });
    EXPECT_EQ(filler.Run(), kMsgCancelled);
    EXPECT_EQ(ArtOf(p), in);
}
