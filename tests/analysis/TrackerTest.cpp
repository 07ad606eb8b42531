// The tracker on small synthetic images, against paths worked out by hand: the weights and
// direction codes, the line and edge rules and their ends, sampling, the Cumulative
// Distance row, manual steps and step back.
#include "analysis/Tracker.h"

#include "AnalysisFakes.h"

#include "analysis/MeasurementCatalogue.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"

#include <cmath>
#include <numbers>

namespace {

class FakeHost : public ITrackerHost {
public:
    void PathPixelChanged(int x, int y, bool now) override { changed.push_back({x, y, now}); }
    void Pause(int ms) override { pauses.push_back(ms); }
    void Pump(CTracker& tracker) override
    {
        if (++pumps == stopAtPump)
            tracker.Stop();
    }
    void Beep() override { ++beeps; }
    struct Change {
        int x, y;
        bool now;
    };
    std::vector<Change> changed;
    std::vector<int> pauses;
    int pumps = 0, stopAtPump = -1, beeps = 0;
};

class TrackerTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        Opt(IntOpt::TrackingSpeed) = 100;
        Opt(IntOpt::TrackingStability) = 50;
        Opt(IntOpt::GridSampling) = 0;
        Opt(IntOpt::SamplingFrequency) = 1;
    }
    void Fill(int v)
    {
        for (int y = 0; y < image.h; ++y)
            for (int x = 0; x < image.w; ++x)
                image.SetGrey(x, y, v);
    }
    // Runs a fresh tracker from (x, y) in (dx, dy); the path is left in `path`.
    int Track(bool edge, int x, int y, int dx, int dy)
    {
        tracker.SetHost(&host);
        EXPECT_EQ(tracker.Init(&image, 0, edge), 0);
        tracker.SetStart(x, y, dx, dy);
        const int r = tracker.Run();
        Path();
        return r;
    }
    void Path()
    {
        path.clear();
        for (int k = ctx.GetTracePointCount() - 1; k >= 0; --k)
            path.push_back(ctx.TracePoint(k));
    }
    static std::vector<CIntPoint> Row(int y, int x0, int x1)
    {
        std::vector<CIntPoint> v;
        for (int x = x0; x <= x1; ++x)
            v.push_back({x, y});
        return v;
    }
    // A ground with a one-pixel horizontal line on row y from x0 to x1.
    void HorizontalLine(int ground, int line, int y, int x0, int x1)
    {
        Fill(ground);
        for (int x = x0; x <= x1; ++x)
            image.SetGrey(x, y, line);
    }

    FakeImage image{30, 12};
    FakeHost host;
    CTracker tracker{ctx};
    std::vector<CIntPoint> path;
};

} // namespace

TEST(TrackerTables, WeightsFollowTheStability)
{
    OptionTable::DefineOptions();
    FakeImage image(4, 4);
    CMeasurementContext ctx;
    CTracker tracker(ctx);
    const int east = CTracker::StepCode(1, 0);
    const int ne = CTracker::StepCode(1, -1), north = CTracker::StepCode(0, -1);
    const int sw = CTracker::StepCode(-1, 1), west = CTracker::StepCode(-1, 0);
    struct Case {
        int stability, straight, at45, at90;
    } cases[] = {{1, 0, 0, 0}, {2, 1, 0, 0}, {50, 40, 18, 6}, {100, 80, 36, 12}, {200, 160, 72, 24}};
    for (const Case& c : cases) {
        Opt(IntOpt::TrackingStability) = c.stability;
        ASSERT_EQ(tracker.Init(&image, 0, true), 0);
        EXPECT_EQ(CTracker::Weight(east, east), c.straight) << c.stability;
        EXPECT_EQ(CTracker::Weight(east, ne), c.at45) << c.stability;
        EXPECT_EQ(CTracker::Weight(east, north), c.at90) << c.stability;
        EXPECT_EQ(CTracker::Weight(east, sw), 0) << c.stability;
        EXPECT_EQ(CTracker::Weight(east, west), 0) << c.stability;
        EXPECT_EQ(CTracker::Weight(ne, CTracker::StepCode(1, 1)), c.at90) << c.stability;
    }
    for (int code : {3, 5, 7})
        for (int other = 0; other < CTracker::kCodes; ++other) {
            EXPECT_EQ(CTracker::BaseWeight(code, other), 0);
            EXPECT_EQ(CTracker::BaseWeight(other, code), 0);
        }
}

TEST(TrackerTables, DirectionCodes)
{
    struct Case {
        double x, y;
        int code;
    } cases[] = {{1, 0, 9},  {1, 0.5, 10}, {1, 0.49, 9}, {0, -1, 4},  {-1, -1, 0},
                 {0, 0, 10}, {-1, 0, 1},   {-1, 1, 2},   {0.4, 1, 6}, {1, -1, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(CTracker::DirectionCode(c.x, c.y), c.code) << c.x << "," << c.y;
}

TEST_F(TrackerTest, BlackOnWhiteLineIsFollowedToItsEnd)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    EXPECT_EQ(Track(false, 3, 5, 1, 0), 0);
    EXPECT_EQ(path, Row(5, 4, 20)); // the start point is not part of an automatic path
    EXPECT_EQ(host.beeps, 1);
    for (const CIntPoint& p : path)
        EXPECT_TRUE(GetBit(image.planes[0], p.x, p.y));
    EXPECT_FALSE(GetBit(image.planes[0], 3, 5));
    EXPECT_GT(image.changes[0], 0);
}

TEST_F(TrackerTest, WhiteOnBlackEndsAtMoreThanThirtyDarker)
{
    Opt(IntOpt::BlackOnWhite) = 0;
    struct Case {
        int dip, lastX;
    } cases[] = {{69, 5}, {70, 10}};
    for (const Case& c : cases) {
        HorizontalLine(0, 100, 5, 2, 10);
        image.SetGrey(6, 5, c.dip);
        tracker.Reset();
        EXPECT_EQ(Track(false, 2, 5, 1, 0), 0);
        EXPECT_EQ(path, Row(5, 3, c.lastX)) << c.dip;
    }
}

TEST_F(TrackerTest, PlanePixelsSetBeforehandDoNotEndTheTrack)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    KitBitmap* plane = image.Plane(0);
    for (int x = 0; x < image.w; ++x)
        SetBit(*plane, x, 5);
    Track(false, 3, 5, 1, 0);
    EXPECT_EQ(path, Row(5, 4, 20));
}

TEST_F(TrackerTest, ARingIsFollowedRoundUntilThePathMeetsItself)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    Fill(200);
    std::vector<CIntPoint> ring;
    // Off the image counts as dark: the ring keeps a pixel from the border.
    for (int x = 5; x <= 15; ++x)
        for (int y = 1; y <= 10; ++y)
            if (x == 5 || x == 15 || y == 1 || y == 10) {
                image.SetGrey(x, y, 20);
                ring.push_back({x, y});
            }
    EXPECT_EQ(Track(false, 5, 1, 1, 0), 0);
    // Round the ring and through the start point, which an automatic path does not hold,
    // until the next step lands on the first point.
    ASSERT_EQ(path.size(), ring.size());
    EXPECT_EQ(path.front(), (CIntPoint{6, 1}));
    EXPECT_EQ(path.back(), (CIntPoint{5, 1}));
    EXPECT_EQ(tracker.LastStep(), (CIntPoint{1, 0}));
    for (const CIntPoint& p : ring)
        EXPECT_TRUE(GetBit(image.planes[0], p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(TrackerTest, EdgeOfAStepIsFollowedUpToTheBorder)
{
    // Dark left of x = 10, bright from it on: the gradient is as strong on x = 9 as on
    // x = 10, and the straight-on weight keeps the track on its column. Beside the border
    // the ground above the image counts as dark: the bright side's top corner scores best,
    // and the next step north leaves the image.
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            image.SetGrey(x, y, x < 10 ? 0 : 200);
    EXPECT_EQ(Track(true, 10, 11, 0, -1), 0);
    std::vector<CIntPoint> expected;
    for (int y = 10; y >= 1; --y)
        expected.push_back({10, y});
    expected.push_back({11, 0});
    EXPECT_EQ(path, expected);
    EXPECT_EQ(tracker.LastStep(), (CIntPoint{0, -1}));
}

TEST_F(TrackerTest, NoisyStepStaysOnTheEdge)
{
    FakeImage big(40, 60);
    for (int y = 0; y < big.h; ++y)
        for (int x = 0; x < big.w; ++x)
            big.SetGrey(x, y, (x < 20 ? 40 : 160) + (x * 7 + y * 13) % 21 - 10);
    tracker.SetHost(&host);
    ASSERT_EQ(tracker.Init(&big, 0, true), 0);
    tracker.SetStart(20, 50, 0, -1);
    tracker.Run();
    Path();
    // On the edge's two columns all the way up; at the border the last step may turn as on
    // the clean step.
    ASSERT_GE(path.size(), 50u);
    EXPECT_EQ(path.back().y, 0);
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        EXPECT_TRUE(path[i].x == 19 || path[i].x == 20) << i << ": " << path[i].x;
        if (i > 0) {
            EXPECT_LE(path[i].y, path[i - 1].y);
        }
    }
}

TEST_F(TrackerTest, RampIsFollowedOnlyWhenStrongEnough)
{
    // A ramp of s per column has a gradient of 6 s everywhere: with the straight-on 40 it
    // reaches 100 from s = 10 and runs straight to the border; below, the first step ends.
    struct Case {
        int slope;
        std::size_t points;
    } cases[] = {{10, 29 - 4}, {9, 0}};
    for (const Case& c : cases) {
        for (int y = 0; y < image.h; ++y)
            for (int x = 0; x < image.w; ++x)
                image.SetGrey(x, y, c.slope * x);
        tracker.Reset();
        host.beeps = 0;
        EXPECT_EQ(Track(true, 4, 6, 1, 0), 0);
        EXPECT_EQ(path.size(), c.points) << c.slope;
        if (!path.empty()) {
            EXPECT_EQ(path, Row(6, 5, 29));
        }
        EXPECT_EQ(host.beeps, 1);
    }
}

TEST_F(TrackerTest, DiscEdgeIsFollowedRound)
{
    FakeImage disc(33, 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 33; ++x)
            disc.SetGrey(x, y, (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 64 ? 200 : 10);
    tracker.SetHost(&host);
    ASSERT_EQ(tracker.Init(&disc, 0, true), 0);
    tracker.SetStart(24, 16, 0, -1);
    tracker.Run();
    Path();
    ASSERT_GE(path.size(), 40u);
    double turned = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const double r = std::hypot(path[i].x - 16.0, path[i].y - 16.0);
        EXPECT_GE(r, 7.0) << i;
        EXPECT_LE(r, 9.5) << i;
        if (i > 0) {
            double a = std::atan2(path[i].y - 16.0, path[i].x - 16.0) -
                       std::atan2(path[i - 1].y - 16.0, path[i - 1].x - 16.0);
            a = std::remainder(a, 2 * std::numbers::pi);
            turned += a;
        }
    }
    EXPECT_GT(std::abs(turned), 1.9 * std::numbers::pi); // all the way round
}

TEST_F(TrackerTest, TrackEndsWithoutAPoint)
{
    struct Case {
        const char* what;
        bool edge;
        int flat, stability, dx, dy;
    } cases[] = {{"flat image, edge", true, 50, 50, 1, 0},
                 {"no start direction, edge", true, -1, 50, 0, 0},
                 {"no start direction, line", false, -1, 50, 0, 0},
                 {"stability 1", false, 50, 1, 1, 0}};
    Opt(IntOpt::BlackOnWhite) = 1;
    Select({kMeasX, kMeasCumulativeDistance});
    for (const Case& c : cases) {
        if (c.flat >= 0)
            Fill(c.flat);
        else
            HorizontalLine(200, 20, 5, 3, 20);
        Opt(IntOpt::TrackingStability) = c.stability;
        tracker.Reset();
        host.beeps = 0;
        EXPECT_EQ(Track(c.edge, 3, 5, c.dx, c.dy), 0) << c.what;
        EXPECT_TRUE(path.empty()) << c.what;
        EXPECT_EQ(host.beeps, 1) << c.what;
        EXPECT_EQ(tracker.SingleStep(), kMsgTrackEnded) << c.what;
        EXPECT_TRUE(sheet.cells.empty()) << c.what; // a run that adds no point writes nothing
    }
}

TEST_F(TrackerTest, SamplePoints)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    std::vector<int> all;
    for (int x = 4; x <= 20; ++x)
        all.push_back(x);
    struct Case {
        int grid, frequency, originX, originY, spacingX, spacingY;
        std::vector<int> xs;
    } cases[] = {
        {0, 3, 0, 0, 0, 0, {4, 7, 10, 13, 16, 19}},
        {0, 0, 0, 0, 0, 0, all}, // a frequency below 1 samples every point
        {1, 1, 0, 0, 10, 10, {10, 20}},
        {1, 1, 3, 0, 5, 0, {8, 13, 18}},
        {1, 1, 0, 2, 0, 4, {}}, // a spacing of 0 draws no grid line in that direction
        {1, 1, 0, 0, 0, 5, all}, // y = 5 lies on a grid row
    };
    for (const Case& c : cases) {
        Opt(IntOpt::GridSampling) = c.grid;
        Opt(IntOpt::SamplingFrequency) = c.frequency;
        Opt(IntOpt::TrackingGridOriginX) = c.originX;
        Opt(IntOpt::TrackingGridOriginY) = c.originY;
        Opt(IntOpt::TrackingGridSpacingX) = c.spacingX;
        Opt(IntOpt::TrackingGridSpacingY) = c.spacingY;
        sheet.cells.clear();
        Select({kMeasX});
        tracker.Reset();
        Track(false, 3, 5, 1, 0);
        ASSERT_EQ(path.size(), 17u);
        std::vector<int> written;
        for (int row = 0; sheet.Has(0, row); ++row)
            written.push_back(int(sheet.At(0, row)));
        EXPECT_EQ(written, c.xs) << c.grid << " " << c.frequency << " " << c.spacingX << " " << c.spacingY;
    }
}

TEST_F(TrackerTest, CumulativeDistanceKeepsToThePathsFirstRow)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    Select({kMeasX, kMeasCumulativeDistance});
    sheet.PutCellNumber(0, 0, 1);
    sheet.PutCellNumber(1, 0, 99); // an earlier path's total
    Opt(IntOpt::GridSampling) = 1;
    Opt(IntOpt::TrackingGridSpacingX) = 10;
    Opt(IntOpt::TrackingGridSpacingY) = 10;
    Track(false, 3, 5, 1, 0);
    ASSERT_EQ(path.size(), 17u);
    // The first point (4, 5) is no sample point; the path's total still goes to row 1.
    EXPECT_EQ(sheet.At(1, 0), 99);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1), 16.0);
    EXPECT_EQ(sheet.At(0, 1), 10);
    EXPECT_EQ(sheet.At(0, 2), 20);

    // Stepping back over the sample point (20, 5) clears its row and shortens the total.
    EXPECT_EQ(tracker.StepBack(), 0);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1), 15.0);
    EXPECT_FALSE(sheet.Has(0, 2));
    EXPECT_FALSE(GetBit(image.planes[0], 20, 5));
    EXPECT_EQ(tracker.Current(), (CIntPoint{19, 5}));
    EXPECT_EQ(tracker.LastStep(), (CIntPoint{1, 0}));
    EXPECT_TRUE(host.changed.back().now);
}

TEST_F(TrackerTest, CumulativeDistanceOfEveryPointSampled)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    Select({kMeasCumulativeDistance, kMeasX});
    Track(false, 3, 5, 1, 0);
    EXPECT_DOUBLE_EQ(sheet.At(0, 0), 16.0);
    EXPECT_EQ(sheet.At(1, 0), 4);
    EXPECT_EQ(sheet.At(1, 16), 20);
}

TEST_F(TrackerTest, StepBackToNothing)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    tracker.SetHost(&host);
    ASSERT_EQ(tracker.Init(&image, 0, false), 0);
    tracker.SetStart(3, 5, 1, 0);
    EXPECT_EQ(tracker.SingleStep(), 0);
    EXPECT_EQ(tracker.PathLength(), 1);
    EXPECT_EQ(tracker.StepBack(), 0);
    EXPECT_EQ(tracker.PathLength(), 0);
    EXPECT_EQ(ShownCount(prompter, kMsgNoTrackPoints), 0);
    EXPECT_EQ(tracker.StepBack(), kMsgNoTrackPoints);
    EXPECT_EQ(ShownCount(prompter, kMsgNoTrackPoints), 1);
}

TEST_F(TrackerTest, StepBackRestoresThePrediction)
{
    // After stepping back over a turn the next automatic step predicts from the directions
    // before it: an L of dark pixels, backed off its corner, is taken round again.
    Opt(IntOpt::BlackOnWhite) = 1;
    Fill(200);
    for (int x = 2; x <= 8; ++x)
        image.SetGrey(x, 2, 20);
    for (int y = 3; y <= 9; ++y)
        image.SetGrey(8, y, 20);
    Track(false, 1, 2, 1, 0);
    const std::vector<CIntPoint> full = path;
    ASSERT_EQ(full.back(), (CIntPoint{8, 9}));
    for (int k = 0; k < 9; ++k)
        ASSERT_EQ(tracker.StepBack(), 0);
    Path();
    ASSERT_EQ(path.back(), (CIntPoint{6, 2}));
    tracker.Run();
    Path();
    EXPECT_EQ(path, full);
}

TEST_F(TrackerTest, ManualStepsTakeTheStartAndGoWhereTold)
{
    Fill(100);
    Select({kMeasX, kMeasY});
    tracker.SetHost(&host);
    ASSERT_EQ(tracker.Init(&image, 0, true), 0);
    tracker.SetStart(3, 3, 1, 0);
    EXPECT_EQ(tracker.ManualStep(0, 1), 0);
    EXPECT_EQ(tracker.ManualStep(1, 1), 0);
    Path();
    EXPECT_EQ(path, (std::vector<CIntPoint>{{3, 3}, {3, 4}, {4, 5}}));
    EXPECT_EQ(sheet.At(1, 2), 5);
    EXPECT_EQ(tracker.LastStep(), (CIntPoint{1, 1}));
    EXPECT_TRUE(host.pauses.empty());
    // Off the image a manual step is refused and nothing changes.
    tracker.SetStart(0, 0, 0, 0);
    tracker.Reset();
    EXPECT_EQ(tracker.ManualStep(-1, 0), kMsgNoActionTaken);
    EXPECT_EQ(tracker.PathLength(), 1);
    EXPECT_EQ(tracker.Current(), (CIntPoint{0, 0}));
}

TEST_F(TrackerTest, StartOutsideTheImageLetsTheManualStepIn)
{
    Fill(100);
    ASSERT_EQ(tracker.Init(&image, 0, true), 0);
    tracker.SetStart(-1, 4, 1, 0);
    EXPECT_EQ(tracker.ManualStep(1, 0), 0);
    Path();
    EXPECT_EQ(path, (std::vector<CIntPoint>{{0, 4}}));
}

TEST_F(TrackerTest, StopKeepsThePointsAndSpeedSetsThePause)
{
    Opt(IntOpt::BlackOnWhite) = 1;
    HorizontalLine(200, 20, 5, 3, 20);
    struct Case {
        int speed, pause;
    } cases[] = {{50, 200}, {99, 4}, {1, 396}, {0, 396}, {-1000000, 396}};
    for (const Case& c : cases) {
        Opt(IntOpt::TrackingSpeed) = c.speed;
        host = FakeHost();
        host.stopAtPump = 4;
        tracker.Reset();
        EXPECT_EQ(Track(false, 3, 5, 1, 0), 0);
        EXPECT_EQ(path, Row(5, 4, 6)) << c.speed;
        ASSERT_EQ(host.pauses.size(), 3u);
        EXPECT_EQ(host.pauses[0], c.pause);
        EXPECT_EQ(host.beeps, 0);
    }
}

TEST_F(TrackerTest, DialogIsToldOfProgressBySpeed)
{
    struct Dialog : ITrackerDialog {
        void ShowTrackerPosition(CIntPoint p, CIntPoint) override { shown.push_back(p); }
        std::vector<CIntPoint> shown;
    };
    Opt(IntOpt::BlackOnWhite) = 1;
    struct Case {
        int speed;
        std::size_t updates;
    } cases[] = {{74, 17 + 1}, {75, 1}, {100, 1}};
    for (const Case& c : cases) {
        HorizontalLine(200, 20, 5, 3, 20);
        Opt(IntOpt::TrackingSpeed) = c.speed;
        Dialog dialog;
        tracker.SetDialog(&dialog);
        tracker.Reset();
        Track(false, 3, 5, 1, 0);
        tracker.SetDialog(nullptr);
        EXPECT_EQ(dialog.shown.size(), c.updates) << c.speed;
        EXPECT_EQ(dialog.shown.back(), (CIntPoint{20, 5}));
    }
}

TEST_F(TrackerTest, WithoutAPlaneNothingSteps)
{
    ASSERT_EQ(tracker.Init(&image, 7, true), kMsgNoMemory);
    EXPECT_EQ(ShownCount(prompter, kMsgNoMemory), 1);
    tracker.SetStart(3, 3, 1, 0);
    EXPECT_EQ(tracker.ManualStep(1, 0), kMsgNoActionTaken);
    EXPECT_EQ(tracker.SingleStep(), kMsgNoActionTaken);
    EXPECT_EQ(tracker.Run(), 0);
    EXPECT_EQ(tracker.PathLength(), 0);
}

TEST_F(TrackerTest, DestructionEmptiesTheClickedPoints)
{
    Fill(100);
    {
        CTracker local(ctx);
        ASSERT_EQ(local.Init(&image, 0, true), 0);
        local.SetStart(3, 3, 1, 0);
        local.ManualStep(1, 0);
        EXPECT_EQ(ctx.GetTracePointCount(), 2);
    }
    EXPECT_EQ(ctx.GetTracePointCount(), 0);
    EXPECT_TRUE(GetBit(image.planes[0], 4, 3)); // the marks stay
}
