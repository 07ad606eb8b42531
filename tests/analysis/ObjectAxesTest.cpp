/*
 * Checks the search for an object's major and minor axes, the volume built from its chords, and
 * the angle windows that decide which chords count as perpendicular. The fixture turns a drawn or
 * random plane into a fake image, runs an object map over it and hands back the records. Tests
 * then ask the same map for boundary points and repeat the search with slow loops over pairs.
 * Those loops must keep the pair order, because ties go to the first pair met and a pixel serves
 * one chord of the volume. The calculator and angle helpers are also tested alone on hand-worked
 * input.
 */
#include "analysis/ObjectAxes.h"

#include "AnalysisFakes.h"

#include "analysis/ObjectMap.h"
#include "analysis/Volume.h"

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace {

// Image and map stay alive as members after Measure returns, so a test can still query the map for
// labels and boundary points.
class AxesTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        Select({kMeasVolume}); // asks for the axis search
        Opt(IntOpt::DrawObjNumbers) = 0;
    }
    // The returned reference points into the current map. The next call replaces that map, so a
    // test that needs two results at once must copy the first, as the ellipse test does.
    const std::vector<CObjectStatistics>& Measure(const std::vector<std::string>& rows)
    {
        return Measure(PlaneFromText(rows));
    }
    const std::vector<CObjectStatistics>& Measure(const KitBitmap& plane)
    {
        image = std::make_unique<FakeImage>(plane.width, plane.height);
        *image->Plane(0) = plane;
        map = std::make_unique<CObjectMap>(&ctx);
        map->SetDocument(image.get());
        // Starts nonzero, so a FindObjects that left the error unset would fail the check below.
        int error = -1;
        map->FindObjects(0, false, &error);
        EXPECT_EQ(error, 0);
        return map->Records();
    }
    // Draws a filled ellipse with one background cell on every side. Ellipse(20, 10) gives 43
    // columns and 23 rows with the centre at (21, 11); the outermost pixels of the long axis are
    // (1, 11) and (41, 11), 40 apart.
    std::vector<std::string> Ellipse(int a, int b)
    {
        std::vector<std::string> rows(std::size_t(2 * b + 3), std::string(std::size_t(2 * a + 3), '.'));
        for (int y = -b; y <= b; ++y)
            for (int x = -a; x <= a; ++x)
                if (double(x) * x / (a * a) + double(y) * y / (b * b) <= 1.0)
                    rows[std::size_t(y + b + 1)][std::size_t(x + a + 1)] = '#';
        return rows;
    }
    // Declared before the map, so at teardown the map, which was given this pointer, is destroyed
    // first.
    std::unique_ptr<FakeImage> image;
    std::unique_ptr<CObjectMap> map;
};

} // namespace

TEST_F(AxesTest, BoundaryIncludesBorderPixels)
{
    Measure({"###..", "###..", "###..", ".....", "....."});
    map->CollectBoundary(0);
    // The centre has all four neighbours; every other pixel touches background or the border.
    EXPECT_EQ(map->BoundaryPoints().size(), 8u);
    // The object fills the image, so its outer pixels have no background neighbour and count
    // through the image border alone.
    Measure({"###", "###", "###"});
    map->CollectBoundary(0);
    EXPECT_EQ(map->BoundaryPoints().size(), 8u);
    // Of 16 pixels the inner 2x2 block has all four neighbours, which leaves 12. The first is (0,
    // 0) because points are collected row by row.
    Measure({"####", "####", "####", "####"});
    map->CollectBoundary(0);
    EXPECT_EQ(map->BoundaryPoints().size(), 12u);
    EXPECT_EQ(map->BoundaryPoints().front(), (CIntPoint{0, 0}));
}

TEST_F(AxesTest, SinglePixelAndTies)
{
    const auto& one = Measure({"...", "..#", "..."});
    // One boundary point forms no pair, so all four axis ends fall on the pixel itself and the
    // volume has no chord to integrate.
    EXPECT_EQ(one[0].majorEnd1, (CIntPoint{2, 1}));
    EXPECT_EQ(one[0].majorEnd2, (CIntPoint{2, 1}));
    EXPECT_EQ(one[0].minorEnd1, (CIntPoint{2, 1}));
    EXPECT_EQ(one[0].minorEnd2, (CIntPoint{2, 1}));
    EXPECT_TRUE(std::isnan(one[0].volume));
    // Both diagonals of a square are longest: the first pair met wins.
    const auto& square = Measure({"##", "##"});
    // The points come as (0,0), (1,0), (0,1), (1,1). The pair (0,0)-(1,1) reaches squared length 2
    // first, and (1,0)-(0,1) only equals it, so it does not take over.
    EXPECT_EQ(square[0].majorEnd1, (CIntPoint{0, 0}));
    EXPECT_EQ(square[0].majorEnd2, (CIntPoint{1, 1}));
    // And the other diagonal is perpendicular to it.
    EXPECT_EQ(square[0].minorEnd1, (CIntPoint{1, 0}));
    EXPECT_EQ(square[0].minorEnd2, (CIntPoint{0, 1}));
}

TEST_F(AxesTest, MajorAxisIsTheLongestPixelDistance)
{
    std::mt19937 rng(3);
    for (int trial = 0; trial < 25; ++trial) {
        const auto rows = RandomRows(rng, 16, 12, 0.6);
        const auto& recs = Measure(rows);
        for (std::size_t i = 0; i < recs.size(); ++i) {
            // Gathers all pixels of the object, not just its boundary, so the test also shows that
            // searching the boundary alone loses no longer distance.
            std::vector<CIntPoint> pixels;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x)
                    if (map->GetLabelAt(x, y) == i + 1)
                        pixels.push_back({x, y});
            double best = 0;
            for (const auto& a : pixels)
                for (const auto& b : pixels)
                    best = std::max(best, PixelDistance(a, b));
            // Lengths are compared instead of end points, because several pairs can share the
            // longest distance.
            EXPECT_DOUBLE_EQ(PixelDistance(recs[i].majorEnd1, recs[i].majorEnd2), best) << trial << "/" << i;
        }
    }
}

// The minor-axis search against a plain transcription: angles through atan2, every pair.
TEST_F(AxesTest, MinorAxisAndVolumeMatchAPlainSearch)
{
    std::mt19937 rng(11);
    for (int trial = 0; trial < 30; ++trial) {
        const auto rows = RandomRows(rng, 18, 14, 0.7);
        const auto recs = Measure(rows);
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const CObjectStatistics& s = recs[i];
            // Refills the map's boundary points for this object, so it has to run before
            // BoundaryPoints is read.
            map->CollectBoundary(int(i));
            const auto& p = map->BoundaryPoints();
            double lo = 0, hi = 0;
            PerpendicularWindow(s.majorEnd1, s.majorEnd2, &lo, &hi);
            CVolumeCalculator v(&image->cal);
            // The axis is given in calibrated coordinates, while the chords added below are in
            // pixels.
            v.SetAxis(s.calMajorEnd1, s.calMajorEnd2);
            // Without a chord in the window both minor ends stay at the lower right corner of the
            // bounding box. For a single pixel that corner is the pixel.
            CIntPoint e1{s.maxX, s.maxY}, e2 = e1;
            int best = 0;
            for (std::size_t a = 0; a < p.size(); ++a)
                for (std::size_t b = a + 1; b < p.size(); ++b) {
                    const int dx = p[a].x - p[b].x, dy = p[a].y - p[b].y;
                    if (!IsAngleInWindow(ChordAngle(dx, dy), lo, hi))
                        continue;
                    // Each chord in the window goes to the volume, not just the longest one. The
                    // order matters, as a chord is skipped when one of its ends was used before.
                    v.AddChord(p[a].x, p[a].y, p[b].x, p[b].y);
                    if (dx * dx + dy * dy > best) {
                        best = dx * dx + dy * dy;
                        e1 = p[a];
                        e2 = p[b];
                    }
                }
            EXPECT_EQ(s.minorEnd1, e1) << trial << "/" << i;
            EXPECT_EQ(s.minorEnd2, e2) << trial << "/" << i;
            // NaN compares unequal even to itself, so a missing volume needs its own branch.
            const double want = v.IntegrateVolume();
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(s.volume));
            else
                EXPECT_DOUBLE_EQ(s.volume, want) << trial << "/" << i;
        }
    }
}

// The window is centred at right angles to the axis and narrows as the axis grows: 8 degrees
// either way at length 50, 3 at 51 and 200, 0.8 at 201. The slanted case has length 36 and an
// angle of 33.69 degrees, so its centre is 123.69 and its window 115.69 to 131.69.
TEST(ObjectAxes, PerpendicularWindows)
{
    struct Case {
        CIntPoint a, b;
        double lower, upper;
    } cases[] = {
        {{0, 0}, {50, 0}, 82, 98},     {{0, 0}, {51, 0}, 87, 93},      {{0, 0}, {200, 0}, 87, 93},
        {{0, 0}, {201, 0}, 89.2, 90.8}, {{0, 0}, {0, 30}, 172, 188},    {{30, 20}, {0, 0}, 115.69, 131.69},
    };
    for (const Case& k : cases) {
        double lo = 0, hi = 0;
        PerpendicularWindow(k.a, k.b, &lo, &hi);
        EXPECT_NEAR(lo, k.lower, 0.01);
        EXPECT_NEAR(hi, k.upper, 0.01);
    }
    EXPECT_DOUBLE_EQ(ChordAngle(1, 0), 0);
    // The same horizontal line gives 0 or 180 depending on the order of its ends, so the window
    // test has to treat both as one direction.
    EXPECT_DOUBLE_EQ(ChordAngle(-1, 0), 180);
    EXPECT_DOUBLE_EQ(ChordAngle(0, -1), 90);
    EXPECT_DOUBLE_EQ(ChordAngle(-1, -1), 45);
    // A window past 180 degrees continues at 0, as chords have no direction.
    EXPECT_TRUE(IsAngleInWindow(179, 172, 188));
    // 2 degrees is the same direction as 182, which lies between 172 and 188.
    EXPECT_TRUE(IsAngleInWindow(2, 172, 188));
    EXPECT_TRUE(IsAngleInWindow(5, -3, 3) == false);
    // The wrap also works downwards: 178 is the same direction as -2.
    EXPECT_TRUE(IsAngleInWindow(178, -3, 3));
    EXPECT_FALSE(IsAngleInWindow(100, 82, 98));
    EXPECT_TRUE(IsAngleInWindow(98, 82, 98));
}

TEST_F(AxesTest, UprightAndLyingEllipsesMeasureAlike)
{
    const auto lying = Measure(Ellipse(20, 10));
    ASSERT_EQ(lying.size(), 1u);
    const auto standing = Measure([&] {
        const auto rows = Ellipse(20, 10);
        std::vector<std::string> t(rows[0].size(), std::string(rows.size(), '.'));
        // Swaps rows and columns, so the 43 by 23 drawing becomes 23 wide and 43 tall.
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < rows[0].size(); ++x)
                t[x][y] = rows[y][x];
        return t;
    }());
    ASSERT_EQ(standing.size(), 1u);
    EXPECT_DOUBLE_EQ(PixelDistance(lying[0].majorEnd1, lying[0].majorEnd2), 40);
    EXPECT_DOUBLE_EQ(PixelDistance(standing[0].majorEnd1, standing[0].majorEnd2), 40);
    EXPECT_DOUBLE_EQ(PixelDistance(lying[0].minorEnd1, lying[0].minorEnd2),
                     PixelDistance(standing[0].minorEnd1, standing[0].minorEnd2));
    // Boundary order differs once turned, and each pixel serves the first chord offered.
    EXPECT_NEAR(lying[0].volume, standing[0].volume, 2e-3 * lying[0].volume);
    // A body of revolution about the long axis: roughly 4/3 pi a b^2, chords between centres.
    const double analytic = 4.0 / 3 * std::numbers::pi * 20 * 10 * 10;
    EXPECT_NEAR(lying[0].volume, analytic, 0.25 * analytic);
}

TEST(Volume, IntegratesDisksAlongTheAxis)
{
    const double pi = std::numbers::pi;
    CVolumeCalculator none(nullptr);
    // Neither an empty calculator nor one with a single chord has a gap between samples, so no
    // disk gets a thickness and the result is NaN.
    none.SetAxis({0, 0}, {10, 0});
    EXPECT_TRUE(std::isnan(none.IntegrateVolume()));
    none.AddChord(5, -1, 5, 1);
    EXPECT_TRUE(std::isnan(none.IntegrateVolume()));

    CVolumeCalculator v(nullptr);
    v.SetAxis({0, 0}, {10, 0});
    EXPECT_EQ(v.AddChord(5, -2, 5, 2), 0);
    EXPECT_EQ(v.AddChord(2, -1, 2, 1), 0); // arrives later, sorts first
    EXPECT_EQ(v.AddChord(7, 1, 7, -1), 0);
    // A skipped chord still returns 0. Of the six chords offered, three become samples.
    EXPECT_EQ(v.AddChord(0, 3, 9, 3), 0);   // parallel: skipped
    EXPECT_EQ(v.AddChord(5, 2, 6, -9), 0);  // an end already used: skipped
    EXPECT_EQ(v.AddChord(4, 4, 4, 4), 0);   // one point: skipped
    EXPECT_EQ(v.SampleCount(), 3);
    // Sorted along the axis the chords lie at 2, 5 and 7 with diameters 2, 4 and 2. The first disk
    // takes the gap to the second as its thickness, each later one the gap before it: pi * 3, 4 pi
    // * 3 and pi * 2.
    EXPECT_NEAR(v.IntegrateVolume(), pi * 3 + 4 * pi * 3 + pi * 2, 1e-12);

    CVolumeCalculator same(nullptr);
    same.SetAxis({0, 0}, {10, 0});
    same.AddChord(3, -1, 3, 1);
    same.AddChord(3, -2, 3, 2);
    // Two samples at one position leave a gap of zero, which gives a volume of 0 and not NaN.
    EXPECT_DOUBLE_EQ(same.IntegrateVolume(), 0);

    // A vertical axis, an oblique chord, and a chord behind the axis start (folded).
    CVolumeCalculator up(nullptr);
    up.SetAxis({0, 0}, {0, 10});
    up.AddChord(-2, 4, 2, 4);
    up.AddChord(-1, -3, 1, -3);
    EXPECT_EQ(up.SampleCount(), 2);
    // The chord at -3 counts as position 3 and sorts before the one at 4, so both disks are 1
    // thick, with diameters 2 and 4.
    EXPECT_NEAR(up.IntegrateVolume(), pi / 4 * 4 * 1 + pi / 4 * 16 * 1, 1e-12);

    // Calibrated lengths make the disks.
    CCalibration cal;
    // Two pixels make one unit. Each chord of 4 pixels becomes a diameter of 2, and positions 2
    // and 6 become 1 and 3, so both disks are 2 thick.
    cal.CalibrateScaling(2, 1);
    CVolumeCalculator scaled(&cal);
    scaled.SetAxis({0, 0}, {5, 0});
    scaled.AddChord(2, -2, 2, 2);
    scaled.AddChord(6, -2, 6, 2);
    EXPECT_NEAR(scaled.IntegrateVolume(), pi / 4 * 4 * 2 * 2, 1e-12);
}

namespace {

// Plain transcriptions of the design's searches, pair by pair, thinned as it thins them.
int Step(std::size_t n) { return n > 2000 ? int(n / 2000 + 5) : 1; }

// Yields the points row by row, the order the pair loops depend on when distances tie.
std::vector<CIntPoint> PlainBoundary(const CObjectMap& m, const CObjectStatistics& s, std::uint32_t label, int w, int h)
{
    std::vector<CIntPoint> out;
    for (int y = s.minY; y <= s.maxY; ++y)
        for (int x = s.minX; x <= s.maxX; ++x) {
            if (m.GetLabelAt(x, y) != label)
                continue;
            // Tested first, so the neighbour lookups below run just for pixels whose four
            // neighbours lie inside the plane.
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            if (border || m.GetLabelAt(x - 1, y) != label || m.GetLabelAt(x + 1, y) != label
                || m.GetLabelAt(x, y - 1) != label || m.GetLabelAt(x, y + 1) != label)
                out.push_back({x, y});
        }
    return out;
}

// Needs at least one point; a single point comes back as both ends. With 2001 to 3999 points the
// step is 6: the outer index runs 0, 6, 12 and so on, and the inner one starts at i + 1 and also
// moves by 6.
std::pair<CIntPoint, CIntPoint> PlainMajor(const std::vector<CIntPoint>& p)
{
    const std::size_t n = p.size(), step = std::size_t(Step(n));
    long long best = 0;
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < n; i += step)
        for (std::size_t j = i + 1; j < n; j += step) {
            const long long dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
            if (dx * dx + dy * dy > best) {
                best = dx * dx + dy * dy;
                bi = i;
                bj = j;
            }
        }
    return {p[bi], p[bj]};
}

// Shapes whose boundaries run to hundreds and thousands of points: ellipses at random
// angles, rectangles (their diagonals tie), rings, and blobs of overlapping discs.
KitBitmap LargeShapes(std::mt19937& rng, int w, int h)
{
    KitBitmap p = MakeRecord(w, h, 1);
    // Clips to the plane, so shapes may reach past the edges.
    const auto set = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            SetBit(p, x, y);
    };
    std::uniform_real_distribution<double> unit(0, 1);
    // Two ellipses, one at the image's edge.
    for (const auto& [cx, cy, a, b] : {std::array<double, 4>{180, 150, 150, 60}, std::array<double, 4>{0, 520, 90, 140}}) {
        const double t = unit(rng) * 3.14159;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Turns the offset from the centre into the ellipse's own axes, where the plain
                // ellipse equation applies.
                const double u = (x - cx) * std::cos(t) + (y - cy) * std::sin(t);
                const double v = -(x - cx) * std::sin(t) + (y - cy) * std::cos(t);
                if (u * u / (a * a) + v * v / (b * b) <= 1)
                    set(x, y);
            }
    }
    for (int y = 330; y < 400; ++y)
        for (int x = 420; x < 560; ++x)
            set(x, y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - 500, y - 150);
            if (r >= 70 && r <= 100)
                set(x, y);
        }
    for (int k = 0; k < 40; ++k) {
        const int cx = 350 + int(unit(rng) * 250), cy = 480 + int(unit(rng) * 150), r = 5 + int(unit(rng) * 25);
        for (int y = cy - r; y <= cy + r; ++y)
            for (int x = cx - r; x <= cx + r; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    set(x, y);
    }
    // A wide ring whose boundary passes 2000 points: the thinned search.
    for (int y = 700; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Both the outer and the inner circle belong to this one object's boundary, which is
            // how it gets past 2000 points.
            const double r = std::hypot(x - 320, y - 1030);
            if (r >= 280 && r <= 290)
                set(x, y);
        }
    return p;
}

} // namespace

TEST_F(AxesTest, LargeShapesMatchThePlainSearches)
{
    std::mt19937 rng(19);
    for (int trial = 0; trial < 2; ++trial) {
        const KitBitmap plane = LargeShapes(rng, 640, 1340);
        const int count = int(Measure(plane).size());
        // Guards against passing on a nearly empty plane, where the comparisons below would prove
        // little.
        ASSERT_GE(count, 5);
        bool thinned = false;
        for (int i = 0; i < count; ++i) {
            const CObjectStatistics& s = map->Records()[std::size_t(i)];
            const std::string where = std::to_string(trial) + "/" + std::to_string(i);
            map->CollectBoundary(i);
            const std::vector<CIntPoint> p = map->BoundaryPoints();
            // Stops here on a mismatch, since the searches below index these points and would only
            // repeat the failure.
            ASSERT_EQ(p, PlainBoundary(*map, s, std::uint32_t(i + 1), plane.width, plane.height)) << where;
            thinned = thinned || Step(p.size()) > 1;
            const auto [end1, end2] = PlainMajor(p);
            EXPECT_EQ(s.majorEnd1, end1) << where;
            EXPECT_EQ(s.majorEnd2, end2) << where;
            // The minor axis and the volume from every (thinned) pair by its angle.
            double lo = 0, hi = 0;
            PerpendicularWindow(s.majorEnd1, s.majorEnd2, &lo, &hi);
            CVolumeCalculator v(&image->cal);
            v.SetAxis(s.calMajorEnd1, s.calMajorEnd2);
            CIntPoint e1{s.maxX, s.maxY}, e2 = e1;
            long long best = 0;
            const std::size_t step = std::size_t(Step(p.size()));
            for (std::size_t a = 0; a < p.size(); a += step)
                for (std::size_t b = a + 1; b < p.size(); b += step) {
                    const int dx = p[a].x - p[b].x, dy = p[a].y - p[b].y;
                    if (!IsAngleInWindow(ChordAngle(dx, dy), lo, hi))
                        continue;
                    v.AddChord(p[a].x, p[a].y, p[b].x, p[b].y);
                    if ((long long)dx * dx + (long long)dy * dy > best) {
                        best = (long long)dx * dx + (long long)dy * dy;
                        e1 = p[a];
                        e2 = p[b];
                    }
                }
            EXPECT_EQ(s.minorEnd1, e1) << where;
            EXPECT_EQ(s.minorEnd2, e2) << where;
            const double want = v.IntegrateVolume();
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(s.volume)) << where;
            else
                EXPECT_DOUBLE_EQ(s.volume, want) << where;
        }
        // Fails if the shapes change so that no boundary reaches the thinned search.
        EXPECT_TRUE(thinned) << "a boundary of more than 2000 points";
    }
}
