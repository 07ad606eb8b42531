/*
 * Draws lines, frames, polygons, flood fills and text through a COverlayDC onto one-bit
 * CTeskOverlay planes and checks which pixels end up set. The fixture supplies a clear 40 by 30
 * plane, and tests that loop over cases create their own. Expected results come either from pixel
 * blocks worked out by hand or from geometry recomputed independently for random shapes. Drawing
 * in the plane's colour sets pixels and drawing in black clears them, so erasing goes through the
 * same calls. Other tests cover clipping, planes without pixels, and the modified flag and extent
 * after drawing.
 */
#include "analysis/OverlayDC.h"
#include "pixels/TeskOverlay.h"

#include "PlanePixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using planetest::Block;
using planetest::Pixels;
using planetest::SetPixels;

// This equals the colour of a plane whose default colour is 0, as one test below asserts. Tests
// that choose another default colour, or none, take dc.GetColor() instead, so that they still draw
// in the plane's own colour.
constexpr KitColorRef kRed = KitRgb(255, 0, 0);
constexpr KitColorRef kBlack = KitRgb(0, 0, 0);

class OverlayDCTest : public ::testing::Test {
protected:
    // ASSERT rather than EXPECT, because a failed Create ends the set-up and the test body is then
    // not run.
    void SetUp() override
    {
        ASSERT_EQ(plane.Create(40, 30), kit::Ok);
        plane.SetDefaultColor(0);
    }
    CTeskOverlay plane;
};

TEST_F(OverlayDCTest, DotsAreDiscsOfThePensWidth)
{
    // A line whose two ends coincide leaves a single pen print at (20, 15). The counts are those
    // of the full square less its cut corners: width 4 gives 16 - 4 = 12 and width 5 gives 25 - 4
    // = 21. Even widths have no centre pixel and reach one pixel further up and left, so width 2
    // covers columns 19 and 20.
    struct Case {
        int width;
        std::size_t count;
        Pixels sample; // a few that must be there
        Pixels absent;
    } cases[] = {
        {1, 1, {{20, 15}}, {{19, 15}, {21, 15}}},
        {2, 4, Block(19, 14, 20, 15), {{21, 15}, {20, 16}}},
        {3, 9, Block(19, 14, 21, 16), {{22, 15}}},
        {4, 12, Block(19, 13, 20, 16), {{18, 13}, {21, 16}, {18, 16}, {21, 13}}}, // corners cut
        {5, 21, Block(18, 14, 22, 16), {{18, 13}, {22, 17}}},
    };
    for (const Case& c : cases) {
        CTeskOverlay p;
        ASSERT_EQ(p.Create(40, 30), kit::Ok);
        p.SetDefaultColor(1);
        {
            COverlayDC dc(&p);
            ASSERT_EQ(dc.GetStatus(), 0);
            const QPoint at(20, 15);
            dc.DrawLine(&at, &at, c.width, dc.GetColor());
            EXPECT_EQ(dc.GetStatus(), 0);
        }
        const Pixels got = SetPixels(p);
        EXPECT_EQ(got.size(), c.count) << c.width;
        for (const auto& px : c.sample)
            EXPECT_TRUE(got.count(px)) << c.width << ": " << px.first << "," << px.second;
        for (const auto& px : c.absent)
            EXPECT_FALSE(got.count(px)) << c.width << ": " << px.first << "," << px.second;
        // Symmetric about the pen's centre (half a pixel up and left for even widths).
        const int twice = c.width % 2 ? 40 : 39;
        // Mirroring uses doubled centres to stay in integers: for width 2, x = 19 maps to 39 - 19
        // = 20 and y = 14 to 29 - 14 = 15.
        for (const auto& [x, y] : got)
            EXPECT_TRUE(got.count({twice - x, (c.width % 2 ? 30 : 29) - y})) << c.width;
        EXPECT_TRUE(p.IsModified());
    }
}

TEST_F(OverlayDCTest, AxisLinesAreExactlyThePensWidth)
{
    {
        COverlayDC dc(&plane);
        const QPoint a(5, 10), b(30, 10), c(35, 2), d(35, 25);
        dc.DrawLine(&a, &b, 4, kRed);
        dc.DrawLine(&c, &d, 3, kRed);
    }
    // Width 4 about y = 10 covers rows 8 to 11, two above and one below the given row.
    for (int x = 5; x <= 30; ++x) {
        int count = 0;
        for (int y = 0; y < 30; ++y)
            count += plane.IsPixelSet(x, y);
        EXPECT_EQ(count, 4) << x;
        EXPECT_TRUE(plane.IsPixelSet(x, 8) && plane.IsPixelSet(x, 11)) << x;
    }
    for (int y = 2; y <= 25; ++y) {
        int count = 0;
        // Counting starts at 32 because the round end of the horizontal line reaches column 31 and
        // would otherwise be added to the vertical line's width.
        for (int x = 32; x < 40; ++x)
            count += plane.IsPixelSet(x, y);
        EXPECT_EQ(count, 3) << y;
        EXPECT_TRUE(plane.IsPixelSet(34, y) && plane.IsPixelSet(36, y)) << y;
    }
    // Round ends reach half the width past the end points, and no further.
    EXPECT_TRUE(plane.IsPixelSet(3, 9));
    EXPECT_FALSE(plane.IsPixelSet(2, 9));
    EXPECT_TRUE(plane.IsPixelSet(31, 10));
    EXPECT_FALSE(plane.IsPixelSet(32, 10));
    EXPECT_TRUE(plane.IsPixelSet(35, 1));
    EXPECT_FALSE(plane.IsPixelSet(35, 0));
}

TEST_F(OverlayDCTest, SlantedWideLineCoversWhatLiesWithinHalfItsWidth)
{
    {
        COverlayDC dc(&plane);
        const QPoint a(2, 2), b(22, 22);
        dc.DrawLine(&a, &b, 3, kRed);
    }
    // Distances from the line y = x: 0.71 and 1.41 are inside 1.5, 2.12 is not.
    EXPECT_TRUE(plane.IsPixelSet(10, 9));
    EXPECT_TRUE(plane.IsPixelSet(11, 9));
    EXPECT_FALSE(plane.IsPixelSet(12, 9));
    EXPECT_TRUE(plane.IsPixelSet(9, 11));
    EXPECT_FALSE(plane.IsPixelSet(9, 12));
    EXPECT_TRUE(plane.IsPixelSet(22, 22));
    EXPECT_TRUE(plane.IsPixelSet(2, 2));
    EXPECT_FALSE(plane.IsPixelSet(24, 24)); // 2.83 from the end
}

TEST_F(OverlayDCTest, RandomWideLinesStayWithinTheirPen)
{
    std::mt19937 random(7);
    // End points range well beyond the 40 by 30 plane, so many lines are clipped and some may miss
    // it altogether. The fixed seed keeps the cases repeatable.
    std::uniform_int_distribution<int> coord(-20, 60), width(2, 9);
    for (int round = 0; round < 300; ++round) {
        CTeskOverlay p;
        ASSERT_EQ(p.Create(40, 30), kit::Ok);
        p.SetDefaultColor(0);
        const QPoint a(coord(random), coord(random)), b(coord(random), coord(random));
        const int w = width(random);
        {
            COverlayDC dc(&p);
            dc.DrawLine(&a, &b, w, kRed);
        }
        const double ax = a.x(), ay = a.y(), dx = b.x() - ax, dy = b.y() - ay;
        const double len2 = dx * dx + dy * dy;
        // Half a diagonal either way: where an even-width pen's centre shift may move it.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // Projects the pixel onto the segment, with t clamped to 0..1 so that beyond an
                // end the distance is taken to the end point, which gives round ends. Coinciding
                // ends make len2 zero, and t is then set to 0 instead of dividing by it.
                const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
                const double d = std::hypot(x - (ax + t * dx), y - (ay + t * dy));
                // For width 4, set pixels must lie within 2.71 of the segment and clear ones at
                // least 1.29 away. Pixels between those two distances may go either way.
                if (p.IsPixelSet(x, y))
                    EXPECT_LE(d, w / 2.0 + 0.71) << round << " at " << x << "," << y;
                else
                    EXPECT_GE(d, w / 2.0 - 0.71) << round << " at " << x << "," << y;
            }
        for (const QPoint& end : {a, b}) {
            if (end.x() >= 0 && end.x() < 40 && end.y() >= 0 && end.y() < 30) {
                EXPECT_TRUE(p.IsPixelSet(end.x(), end.y())) << round;
            }
        }
    }
}

TEST_F(OverlayDCTest, ColoursNearerBlackClear)
{
    for (int x = 0; x < 40; ++x)
        for (int y = 8; y < 13; ++y)
            plane.SetPixel(x, y);
    // Filling the band above goes through the plane itself, so the flag is reset here to make the
    // later IsModified check speak for the drawing alone.
    plane.SetModified(false);
    {
        COverlayDC dc(&plane);
        const QPoint a(10, 10), b(30, 10), c(5, 0), d(5, 29), e(36, 0), f(36, 29);
        dc.DrawLine(&a, &b, 3, kBlack);
        // In squared RGB distance, green is 1 x 255² from black but 2 x 255² from red, while white
        // is 3 x 255² from black and 2 x 255² from red.
        dc.DrawLine(&c, &d, 2, KitRgb(0, 255, 0));    // green lies nearer black than red
        dc.DrawLine(&e, &f, 2, KitRgb(255, 255, 255)); // white nearer red
    }
    for (int x = 10; x <= 30; ++x)
        for (int y = 9; y <= 11; ++y)
            EXPECT_FALSE(plane.IsPixelSet(x, y)) << x << "," << y;
    // The band fills rows 8 to 12 and the black line of width 3 clears only 9 to 11, so the outer
    // rows must survive.
    EXPECT_TRUE(plane.IsPixelSet(10, 8));
    EXPECT_TRUE(plane.IsPixelSet(20, 12));
    EXPECT_FALSE(plane.IsPixelSet(5, 10));
    EXPECT_FALSE(plane.IsPixelSet(4, 10));
    EXPECT_TRUE(plane.IsPixelSet(36, 3));
    EXPECT_TRUE(plane.IsModified());
    // Drawing in green and white must leave the plane at one bit per pixel and its own colour
    // unchanged.
    EXPECT_EQ(plane.Record()->bitsPerPixel, 1);
    EXPECT_EQ(plane.GetColor(), kRed);
}

TEST_F(OverlayDCTest, FrameAndFloodDeleteObjectsTouchingTheBorder)
{
    const Pixels inner = Block(10, 10, 14, 14);
    for (const auto& [x, y] : Block(0, 3, 3, 6))   // touches the left border
        plane.SetPixel(x, y);
    for (const auto& [x, y] : Block(30, 25, 33, 29)) // touches the bottom border
        plane.SetPixel(x, y);
    for (const auto& [x, y] : inner)
        plane.SetPixel(x, y);
    plane.SetPixel(4, 7); // diagonal neighbour of the left object
    // Each pass works on a fresh copy, since the fill deletes objects. Pixel (4, 7) touches the
    // left object only at the corner of (3, 6), so it survives with 4-connectivity and goes with
    // 8.
    for (int connectivity : {4, 8}) {
        CTeskOverlay p;
        ASSERT_EQ(p.Copy(&plane), kit::Ok);
        {
            COverlayDC dc(&p);
            // The frame joins all objects at the border into one region, which a single fill from
            // the corner then clears. Right and bottom are exclusive: 40 and 30 put the frame on
            // column 39 and row 29.
            dc.FrameRect(KitRect{0, 0, 40, 30}, dc.GetColor());
            EXPECT_TRUE(p.IsPixelSet(39, 29));
            EXPECT_TRUE(p.IsPixelSet(20, 0));
            EXPECT_FALSE(p.IsPixelSet(20, 1));
            dc.FloodFill(0, 0, dc.GetColor(), kBlack, connectivity);
        }
        Pixels want = inner;
        if (connectivity == 4)
            want.insert({4, 7});
        EXPECT_EQ(SetPixels(p), want) << connectivity;
    }
}

TEST_F(OverlayDCTest, FloodFillOfTheOtherColourOrOutsideDoesNothing)
{
    plane.SetPixel(5, 5);
    COverlayDC dc(&plane);
    dc.FloodFill(6, 6, dc.GetColor(), kBlack); // seed is clear, not plane colour
    dc.FloodFill(-1, 3, kBlack, kRed);
    // Row 30 is the first one below the plane, whose last row is 29.
    dc.FloodFill(3, 30, kBlack, kRed);
    dc.FloodFill(6, 6, kBlack, kBlack);
    EXPECT_EQ(SetPixels(plane), (Pixels{{5, 5}}));
    // A clear area fills in plane colour up to the set pixels around it.
    for (int x = 0; x < 40; ++x)
        plane.SetPixel(x, 20);
    // Row 20 is a wall across the full width, so a fill from the bottom left takes rows 21 to 29
    // and must not leak above it.
    dc.FloodFill(0, 29, kBlack, kRed);
    for (int y = 21; y < 30; ++y)
        EXPECT_TRUE(plane.IsPixelSet(17, y));
    EXPECT_FALSE(plane.IsPixelSet(17, 19));
}

TEST_F(OverlayDCTest, FloodFillOfALargePlane)
{
    CTeskOverlay big;
    ASSERT_EQ(big.Create(1500, 1200), kit::Ok);
    // Teeth stand on the odd columns and leave a gap alternately in the last row and the first.
    // The clear pixels thus form one winding corridor one pixel wide and about 900,000 long, which
    // a fill recursing per pixel could hardly survive.
    big.SetDefaultColor(2);
    // A comb, so the fill has to turn round often.
    for (int x = 1; x < 1500; x += 2)
        for (int y = (x % 4 == 1 ? 0 : 1); y < (x % 4 == 1 ? 1199 : 1200); ++y)
            big.SetPixel(x, y);
    {
        COverlayDC dc(&big);
        dc.FloodFill(0, 0, kBlack, dc.GetColor(), 4);
        EXPECT_EQ(dc.GetStatus(), 0);
    }
    KitRect r;
    big.GetExtent(&r);
    EXPECT_EQ(r.bottom, 1200);
    // Both steps are odd, so the samples alternate between teeth and corridors.
    for (int x = 0; x < 1500; x += 97)
        for (int y = 0; y < 1200; y += 89)
            EXPECT_TRUE(big.IsPixelSet(x, y)) << x << "," << y;
}

TEST_F(OverlayDCTest, PolygonsFillByTheEvenOddRule)
{
    const QPoint square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    {
        COverlayDC dc(&plane);
        dc.FillPolygon(square, 4, kRed);
    }
    EXPECT_EQ(SetPixels(plane), Block(2, 2, 5, 5)); // side squared: right and bottom edges stay out

    CTeskOverlay traced;
    ASSERT_EQ(traced.Create(40, 30), kit::Ok);
    traced.SetDefaultColor(0);
    {
        COverlayDC dc(&traced);
        // Fill plus outline gives 5 x 5 pixels where the fill alone gave 4 x 4.
        dc.Polygon(square, 4, kRed, kRed);
    }
    EXPECT_EQ(SetPixels(traced), Block(2, 2, 6, 6)); // the outline covers the far edges

    // A pentagram: the points are inside, the centre is crossed twice and stays clear.
    const QPoint star[] = {{20, 2}, {27, 24}, {9, 10}, {31, 10}, {13, 24}};
    CTeskOverlay s;
    ASSERT_EQ(s.Create(40, 30), kit::Ok);
    {
        COverlayDC dc(&s);
        dc.FillPolygon(star, 5, dc.GetColor());
    }
    // At y = 15.5 the star's edges cross the row at about x = 15.7, 16.1, 23.9 and 24.3. The
    // centre 20.5 has two crossings on its left, an even number, so it stays clear.
    EXPECT_FALSE(s.IsPixelSet(20, 15));
    EXPECT_TRUE(s.IsPixelSet(20, 6));
    EXPECT_TRUE(s.IsPixelSet(12, 11));
    // At y = 21.5 this point of the star spans roughly x = 23.8 to 26.2, so centre 25.5 is inside
    // and 26.5 is not.
    EXPECT_TRUE(s.IsPixelSet(25, 21));
    EXPECT_FALSE(s.IsPixelSet(26, 21));
    EXPECT_FALSE(s.IsPixelSet(20, 23));

    // A triangle: pixels whose centres fall inside.
    const QPoint tri[] = {{0, 0}, {8, 0}, {0, 8}};
    CTeskOverlay t;
    ASSERT_EQ(t.Create(10, 10), kit::Ok);
    {
        COverlayDC dc(&t);
        dc.FillPolygon(tri, 3, dc.GetColor());
    }
    // x + y < 7: rows of 7, 6, ..., 1; centres on the slanted edge are its right side.
    EXPECT_EQ(SetPixels(t).size(), 28u);
    // Centre (6.5, 0.5) sums to 7, inside the edge x + y = 8, while (7.5, 0.5) lies exactly on it
    // and stays out.
    EXPECT_TRUE(t.IsPixelSet(6, 0));
    EXPECT_FALSE(t.IsPixelSet(7, 0));
    EXPECT_TRUE(t.IsPixelSet(0, 6));
    EXPECT_FALSE(t.IsPixelSet(0, 7));
}

TEST_F(OverlayDCTest, RandomPolygonsAgreeWithAVerticalRayCount)
{
    // Parity of the crossings of a ray upwards from each pixel centre, where the fill
    // counts crossings along the row: the even-odd rule gives both the same answer.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coord(-5, 45), corners(3, 9);
    for (int round = 0; round < 200; ++round) {
        std::vector<QPoint> poly(std::size_t(corners(random)));
        // Scaling y by 3/4 gives -3 to 33, so corners fall a little outside the plane on all
        // sides. Polygons may cross themselves.
        for (QPoint& q : poly)
            q = QPoint(coord(random), coord(random) * 3 / 4);
        CTeskOverlay p;
        ASSERT_EQ(p.Create(40, 30), kit::Ok);
        p.SetDefaultColor(0);
        {
            COverlayDC dc(&p);
            dc.FillPolygon(poly.data(), int(poly.size()), kRed);
        }
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                bool inside = false, onEdge = false;
                for (std::size_t i = 0; i < poly.size(); ++i) {
                    const QPoint& a = poly[i];
                    const QPoint& b = poly[(i + 1) % poly.size()];
                    // Skips edges that do not span this column, vertical ones included, so the
                    // division below never has a zero divisor. Corners are integers and centres
                    // end in .5, so a ray cannot pass exactly through a corner.
                    if ((cx > a.x()) == (cx > b.x()))
                        continue;
                    const double ey = a.y() + (cx - a.x()) * double(b.y() - a.y()) / double(b.x() - a.x());
                    onEdge |= std::abs(ey - cy) < 1e-9;
                    inside ^= ey < cy;
                }
                // A centre on an edge belongs to the tie rule, tested above with the square and
                // triangle, and rounding could tip it here either way.
                if (!onEdge) {
                    EXPECT_EQ(p.IsPixelSet(x, y), inside) << round << " at " << x << "," << y;
                }
            }
    }
}

TEST_F(OverlayDCTest, TextDrawnAndErasedLeavesThePlaneAsItWas)
{
    plane.SetPixel(0, 0);
    plane.SetPixel(39, 29);
    const Pixels before = SetPixels(plane);
    {
        COverlayDC dc(&plane);
        dc.TextOut(20, 20, QStringLiteral("128"), dc.GetColor());
    }
    const Pixels drawn = SetPixels(plane);
    ASSERT_GT(drawn.size(), before.size() + 10);
    // The starting values lie outside the 40 by 30 plane, so the first new pixel replaces all
    // four.
    int left = 99, right = -1, top = 99, bottom = -1;
    for (const auto& [x, y] : drawn) {
        if (before.count({x, y}))
            continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_LE(std::abs((left + right) / 2 - 20), 2); // centred on x
    EXPECT_LE(bottom, 20);                             // digits sit on the base line
    EXPECT_GE(bottom, 18);
    EXPECT_GE(top, 20 - 13);
    {
        COverlayDC dc(&plane);
        // Erasing repeats the same text at the same place in black. The two corner pixels set
        // beforehand show that nothing else is cleared.
        dc.TextOut(20, 20, QStringLiteral("128"), kBlack);
    }
    EXPECT_EQ(SetPixels(plane), before);
}

TEST_F(OverlayDCTest, EverythingClipsToThePlane)
{
    COverlayDC dc(&plane);
    // The first line crosses the visible columns near row 19 although its ends are millions of
    // pixels away. The last point comes close to the limits of a 32-bit int, which puts the
    // distance arithmetic under strain.
    const QPoint far1(-5000000, -7), far2(5000000, 45), in(20, 15), out(-2000000000, 2000000000);
    dc.DrawLine(&far1, &far2, 6, kRed);
    dc.DrawLine(&in, &out, 5, kRed);
    dc.DrawLine(&out, &out, 9, kRed);
    // This rectangle encloses the whole plane, so none of its sides lands on it.
    dc.FrameRect(KitRect{-10, -10, 100, 100}, kRed);
    const QPoint poly[] = {{-100, -100}, {100, -100}, {100, 5}, {-100, 5}};
    dc.FillPolygon(poly, 4, kRed);
    dc.Polyline(poly, 4, kRed);
    dc.TextOut(-3, 1, QStringLiteral("99"), kRed);
    dc.TextOut(39, 29, QStringLiteral("99"), kRed);
    // Drawing partly or wholly off the plane is not an error.
    EXPECT_EQ(dc.GetStatus(), 0);
    // The polygon's lower edge is at y = 5, so row 4 is the last one its fill covers.
    for (int x = 0; x < 40; ++x)
        EXPECT_TRUE(plane.IsPixelSet(x, 4)) << x;
    EXPECT_TRUE(plane.IsPixelSet(20, 15));
    EXPECT_TRUE(plane.IsPixelSet(19, 16));
}

TEST_F(OverlayDCTest, APlaneWithoutPixelsGivesTheResourceStatus)
{
    // Create is never called, so there are no pixels to draw on. The calls below must do nothing,
    // and in particular must not bring the plane into existence.
    CTeskOverlay absent;
    COverlayDC dc(&absent);
    EXPECT_EQ(dc.GetStatus(), 20622);
    const QPoint a(1, 1);
    dc.DrawLine(&a, &a, 3, kRed);
    dc.FloodFill(0, 0, kBlack, kRed);
    dc.TextOut(1, 1, QStringLiteral("1"), kRed);
    EXPECT_FALSE(absent.Exists());
    // A null plane gives the same status as one without pixels.
    COverlayDC none(nullptr);
    EXPECT_EQ(none.GetStatus(), 20622);
}

TEST_F(OverlayDCTest, DrawingRefreshesThePlanesExtent)
{
    KitRect r;
    // Asking for the extent while the plane is still clear means that an answer kept from before
    // the drawing would fail the checks below.
    plane.GetExtent(&r);
    EXPECT_EQ(r.bottom, 0);
    {
        COverlayDC dc(&plane);
        const QPoint a(3, 12), b(30, 12);
        dc.DrawLine(&a, &b, 2, kRed);
    }
    plane.GetExtent(&r);
    // Width 2 about y = 12 covers rows 11 and 12, and bottom is exclusive, hence 13.
    EXPECT_EQ(r.top, 11);
    EXPECT_EQ(r.bottom, 13);
}

} // namespace
