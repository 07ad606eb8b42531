// The ranges' rectangles: values to rectangle and back, the clamping and snapping to the
// map's cells, and dragging by handles.
#include "image/RangeTracker.h"

#include <gtest/gtest.h>

namespace {

// A map at (10, 10), 512 by 202, as the dialog lays it out: extended edges right + 2 and
// bottom + 2.
CRangeTrackerSettings settings(bool intensity)
{
    CRangeTrackerSettings s;
    s.left = 10;
    s.top = 10;
    s.right = 10 + 511 + 2;
    s.bottom = 10 + 201 + 2;
    s.intensityMode = intensity;
    return s;
}

} // namespace

TEST(RangeTrackerTest, ColourValuesRoundTripThroughTheRectangle)
{
    const CRangeTrackerSettings s = settings(false);
    struct Case {
        CRangeValues set, expected;
    };
    // hueFrom, satTo, -, hueTo, satFrom, -
    const Case cases[] = {
        {{10, 40, 0, 20, 30, 0}, {10, 40, 0, 20, 30, 0}},
        {{0, 100, 0, 255, 0, 0}, {0, 100, 0, 255, 0, 0}},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{255, 100, 0, 255, 100, 0}, {255, 100, 0, 255, 100, 0}},
        // Inverted input: the rectangle is normalised when read.
        {{20, 30, 0, 10, 40, 0}, {11, 39, 0, 19, 31, 0}},
        // Beyond the map: clamped to its edges.
        {{-5, 150, 0, 300, -3, 0}, {0, 100, 0, 255, 0, 0}},
        // The New button's shape: hues h..h+32, saturations s+1..s+11.
        {{40, 20, 128, 72, 32, 128}, {40, 31, 0, 72, 21, 0}},
    };
    for (const Case& c : cases) {
        CRangeTracker t(&s);
        t.SetRange(c.set);
        EXPECT_EQ(t.GetRange(), c.expected) << c.set.hueFrom << "," << c.set.satTo << "," << c.set.hueTo << ","
                                            << c.set.satFrom;
    }
}

TEST(RangeTrackerTest, IntensityValuesRoundTripOnTheBand)
{
    const CRangeTrackerSettings s = settings(true);
    struct Case {
        int from, to, expectedFrom, expectedTo;
    };
    const Case cases[] = {{0, 255, 0, 255}, {100, 100, 100, 100}, {7, 9, 7, 9}, {224, 256, 224, 255}, {-4, 3, 0, 3}};
    for (const Case& c : cases) {
        CRangeTracker t(&s);
        t.SetRange(0, 0, c.from, 0, 0, c.to);
        EXPECT_EQ(t.GetRange(), (CRangeValues{0, 0, c.expectedFrom, 0, 0, c.expectedTo})) << c.from << ".." << c.to;
        // A band 21 pixels high at the foot of the map, snapped.
        EXPECT_EQ(t.Rect().top, s.top + (s.bottom - 21 - s.top) / 2 * 2);
        EXPECT_EQ(t.Rect().bottom, s.top + (s.bottom - s.top) / 2 * 2);
    }
}

TEST(RangeTrackerTest, AdjustingClampsSnapsAndWidensEmptyRectanglesAtTheEdges)
{
    const CRangeTrackerSettings s = settings(false);
    CRangeTracker t(&s);
    struct Case {
        CRangeRect in, out;
    };
    const Case cases[] = {
        {{13, 15, 27, 41}, {12, 14, 26, 40}},        // snapped down to the cells
        {{0, 0, 900, 900}, {10, 10, 522, 212}},      // clamped, then snapped
        {{10, 50, 10, 60}, {12, 50, 10, 60}},        // zero width on the left edge
        {{523, 50, 523, 60}, {522, 50, 520, 60}},    // zero width on the right edge
        {{40, 10, 50, 10}, {40, 12, 50, 10}},        // zero height on the top edge
        {{40, 213, 50, 213}, {40, 212, 50, 210}},    // zero height on the bottom edge
    };
    for (const Case& c : cases) {
        CRangeRect r = c.in;
        t.AdjustRect(&r);
        EXPECT_EQ(r, c.out) << c.in.left << "," << c.in.top << "," << c.in.right << "," << c.in.bottom;
    }
}

TEST(RangeTrackerTest, HandlesFollowTheMode)
{
    const CRangeTrackerSettings colour = settings(false), intensity = settings(true);
    CRangeTracker c(&colour), i(&intensity);
    c.SetRange(10, 40, 0, 20, 30, 0);
    i.SetRange(0, 0, 10, 0, 0, 20);
    EXPECT_EQ(c.GetHandleMask(), 0xFFu);
    EXPECT_EQ(i.GetHandleMask(), 0xA0u);
    const CRangeRect r = c.Rect();
    EXPECT_EQ(c.HitTest({r.left - 2, r.top - 2}), CRangeTracker::HitTopLeft);
    EXPECT_EQ(c.HitTest({r.right + 2, (r.top + r.bottom) / 2}), CRangeTracker::HitRight);
    EXPECT_EQ(c.HitTest({r.left + 3, r.top + 3}), CRangeTracker::HitMiddle);
    EXPECT_EQ(c.HitTest({r.right + 40, r.top}), CRangeTracker::HitNothing);
    const CRangeRect b = i.Rect();
    // No corner handles on the band.
    EXPECT_EQ(i.HitTest({b.left - 2, b.top - 2}), CRangeTracker::HitNothing);
    EXPECT_EQ(i.HitTest({b.left - 2, (b.top + b.bottom) / 2}), CRangeTracker::HitLeft);
}

TEST(RangeTrackerTest, DraggingMovesResizesAndInvertsFromWhereItStarted)
{
    const CRangeTrackerSettings s = settings(true);
    CRangeTracker t(&s);
    t.SetRange(0, 0, 10, 0, 0, 19);
    const int y = t.Rect().top + 5;
    // Moved against the left edge and back: the width comes back.
    const int x = t.Rect().left + 4;
    t.BeginTrack(CRangeTracker::HitMiddle, {x, y});
    t.TrackTo({x - 100, y});
    EXPECT_EQ(t.GetRange().intensityFrom, 0);
    t.TrackTo({x, y});
    EXPECT_FALSE(t.EndTrack());
    EXPECT_EQ(t.GetRange().intensityFrom, 10);
    EXPECT_EQ(t.GetRange().intensityTo, 19);
    // The right handle dragged past the left edge turns the range over.
    const int right = t.Rect().right;
    t.BeginTrack(CRangeTracker::HitRight, {right, y});
    t.TrackTo({right - 40, y}); // to x = left - 20
    EXPECT_TRUE(t.EndTrack());
    EXPECT_EQ(t.GetRange().intensityFrom, 0);
    EXPECT_EQ(t.GetRange().intensityTo, 9);
}

TEST(RangeTrackerTest, ARubberBandWithoutAnExtentYieldsNothing)
{
    const CRangeTrackerSettings s = settings(false);
    CRangeTracker t(&s);
    t.BeginRubberBand({100, 100});
    EXPECT_FALSE(t.EndTrack());
    t.BeginRubberBand({100, 100});
    t.TrackTo({101, 101}); // inside one cell
    EXPECT_FALSE(t.EndTrack());
    t.BeginRubberBand({100, 100});
    t.TrackTo({120, 80}); // drawn upwards
    EXPECT_TRUE(t.EndTrack());
    EXPECT_EQ(t.Rect(), (CRangeRect{100, 80, 120, 100}));
}
