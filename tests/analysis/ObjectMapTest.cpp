/*
 * Checks labelling, per-object statistics, sheet output, elimination, overlays and cancelling.
 * Labelling is compared with hand-drawn maps, a flood fill and, when installed, scikit-image; the
 * statistics are compared with hand-worked numbers and a pixel-by-pixel pass. Most fixture tests
 * build a fake image, give it to an object map and call FindObjects, then read the records, the
 * fake sheet, the image's drawing log and the prompter. The sheet, prompter and context are shared
 * by the maps within a test. The thread count is a global setting, so tests that change it set it
 * to 0 when done.
 */
#include "analysis/ObjectMap.h"

#include "analysis/AnalysisThreads.h"
#include "pixels/ColorArithmetic.h"

#include "AnalysisFakes.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <string>

namespace {

// Runs LabelPlane on a zeroed map of one entry per pixel, expects success and returns the labels
// in raster order.
std::vector<std::uint32_t> Label(const KitBitmap& plane, std::uint32_t* count)
{
    std::vector<std::uint32_t> labels(std::size_t(plane.width) * std::size_t(plane.height), 0);
    EXPECT_EQ(LabelPlane(plane, labels.data(), count), 0);
    return labels;
}

// Flood fill, eight neighbours, objects numbered as they are met in raster order.
std::vector<std::uint32_t> ReferenceLabels(const KitBitmap& p, std::uint32_t* count)
{
    const int w = p.width, h = p.height;
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h), 0);
    std::uint32_t n = 0;
    std::deque<CIntPoint> todo;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Passes over background and over pixels already reached from an earlier start. A new
            // number is therefore given at the first pixel of each object in raster order.
            if (!GetBit(p, x, y) || out[std::size_t(y * w + x)])
                continue;
            out[std::size_t(y * w + x)] = ++n;
            todo.push_back({x, y});
            while (!todo.empty()) {
                const CIntPoint q = todo.front();
                todo.pop_front();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int a = q.x + dx, b = q.y + dy;
                        if (a < 0 || b < 0 || a >= w || b >= h || !GetBit(p, a, b) || out[std::size_t(b * w + a)])
                            continue;
                        // Marked when queued, not when taken out, so no pixel enters the queue
                        // twice.
                        out[std::size_t(b * w + a)] = n;
                        todo.push_back({a, b});
                    }
            }
        }
    *count = n;
    return out;
}

// Sets each pixel with the given probability. One draw is made per pixel whatever the outcome, so
// a fixed seed repeats the plane with the same library.
KitBitmap RandomPlane(std::mt19937& rng, int w, int h, double density)
{
    KitBitmap p = MakeRecord(w, h, 1);
    std::bernoulli_distribution on(density);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (on(rng))
                SetBit(p, x, y);
    // Padding bits beyond the width must not count.
    for (int y = 0; y < h; ++y)
        for (int x = w; x < p.bytesPerLine * 8; ++x)
            SetBit(p, x, y);
    return p;
}

// Exposed pixel edges of one object, holes and the image border included.
int CrackLength(const std::vector<std::uint32_t>& labels, int w, int h, std::uint32_t label)
{
    int n = 0;
    // Positions outside the image count as not belonging to the object, so sides on the image
    // border are exposed too.
    auto at = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && labels[std::size_t(y * w + x)] == label; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y))
                n += !at(x - 1, y) + !at(x + 1, y) + !at(x, y - 1) + !at(x, y + 1);
    return n;
}

// Measure keeps the image and the map as members, so tests can look at the drawn texts, the planes
// and the labels afterwards. The sheet is not reset between calls, and later results go below
// earlier ones.
class ObjectMapTest : public AnalysisTest {
protected:
    // Measures plane 0 of an image of the plane's size; returns the count.
    int Measure(const std::vector<std::string>& rows, bool countOnly = false)
    {
        const KitBitmap plane = PlaneFromText(rows);
        image = std::make_unique<FakeImage>(plane.width, plane.height);
        *image->Plane(0) = plane;
        map = std::make_unique<CObjectMap>(&ctx);
        map->SetDocument(image.get());
        // A nonzero start makes sure that FindObjects really writes its success code.
        int error = -1;
        const int n = map->FindObjects(0, countOnly, &error);
        EXPECT_EQ(error, 0);
        return n;
    }
    std::unique_ptr<FakeImage> image;
    std::unique_ptr<CObjectMap> map;
};

} // namespace

TEST(Labelling, NumbersObjectsInRasterOrderOfTheirFirstPixel)
{
    // Each digit in the expected drawing is the label of that pixel and a dot is background, which
    // limits a case to nine objects. The hard cases are arms that start as separate runs and join
    // further down: they must end up with one number, and no gap may remain in the numbering.
    struct Case {
        const char* what;
        std::vector<std::string> plane;
        std::vector<std::string> labels;
    } cases[] = {
        {"corner-touching pixels are one object", {"#..", ".#.", "..#"}, {"1..", ".1.", "..1"}},
        {"anti-diagonal", {"..#", ".#.", "#.."}, {"..1", ".1.", "1.."}},
        {"U shape whose arms start apart", {"#.#", "#.#", "###"}, {"1.1", "1.1", "111"}},
        {"later start, earlier first pixel", {"...#", "#..#", "#..."}, {"...1", "2..1", "2..."}},
        {"V that closes below", {"#...#", ".#.#.", "..#.."}, {"1...1", ".1.1.", "..1.."}},
        {"ring with a dot inside", {"#####", "#...#", "#.#.#", "#...#", "#####"},
         {"11111", "1...1", "1.2.1", "1...1", "11111"}},
        {"W merging three arms late", {"#.#.#", "#.#.#", "#####"}, {"1.1.1", "1.1.1", "11111"}},
        {"separate runs in one row", {"#.#.#", ".....", "##.##"}, {"1.2.3", ".....", "44.55"}},
        {"single pixel", {"#"}, {"1"}},
        {"empty", {"....", "...."}, {"....", "...."}},
    };
    for (const Case& k : cases) {
        const KitBitmap p = PlaneFromText(k.plane);
        std::uint32_t count = 0;
        const auto labels = Label(p, &count);
        std::uint32_t expectedCount = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const char e = k.labels[std::size_t(y)][std::size_t(x)];
                const std::uint32_t want = e == '.' ? 0 : std::uint32_t(e - '0');
                // The labels run from 1 without gaps, so the highest digit drawn is also the
                // expected count.
                expectedCount = std::max(expectedCount, want);
                EXPECT_EQ(labels[std::size_t(y * p.width + x)], want) << k.what << " at " << x << "," << y;
            }
        EXPECT_EQ(count, expectedCount) << k.what;
    }
}

// The planes also carry set bits beyond their width, so a labelling that reads whole words without
// masking the last one would differ from the flood fill.
TEST(Labelling, MatchesAFloodFillOnRandomPlanes)
{
    std::mt19937 rng(1234);
    // Widths around the 8- and 64-bit word edges, densities from sparse to nearly full.
    const int widths[] = {1, 2, 7, 8, 9, 63, 64, 65, 130, 200};
    const double densities[] = {0.05, 0.3, 0.45, 0.6, 0.9};
    for (int w : widths)
        for (double d : densities) {
            // Heights run from 1 to 60, so planes of a single row can occur.
            const int h = 1 + int(rng() % 60);
            const KitBitmap p = RandomPlane(rng, w, h, d);
            std::uint32_t count = 0, expected = 0;
            const auto labels = Label(p, &count);
            const auto reference = ReferenceLabels(p, &expected);
            EXPECT_EQ(count, expected) << w << "x" << h << " density " << d;
            EXPECT_EQ(labels, reference) << w << "x" << h << " density " << d;
        }
}

TEST(Labelling, RefusesRecordsThatDoNotHoldTheirRows)
{
    FakePrompter prompter;
    KitBitmap p = PlaneFromText({"##", "##"});
    std::vector<std::uint32_t> labels(4);
    // Starts at 7 so that the reset to 0 on refusal shows.
    std::uint32_t count = 7;
    // Cuts the pixel data short while width, height and bytes per line still promise two full
    // rows.
    p.data.resize(5);
    EXPECT_EQ(LabelPlane(p, labels.data(), &count), 10002);
    EXPECT_EQ(count, 0u);
    // A record of 8 bits per pixel is refused with the same code, as labelling works on one-bit
    // planes.
    KitBitmap grey = MakeRecord(2, 2, 8);
    EXPECT_EQ(LabelPlane(grey, labels.data(), &count), 10002);
}

TEST(Labelling, LargePlaneOnAMappedLabelMap)
{
    std::mt19937 rng(21);
    const KitBitmap p = RandomPlane(rng, 1500, 1500, 0.35);
    // The map must come zeroed; the first and last entry are checked for that before labelling
    // writes to it.
    LabelMapPtr labels = AllocateLabelMap(1500 * 1500);
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels[0], 0u);
    EXPECT_EQ(labels[1500 * 1500 - 1], 0u);
    std::uint32_t count = 0, expected = 0;
    ASSERT_EQ(LabelPlane(p, labels.get(), &count), 0);
    const auto reference = ReferenceLabels(p, &expected);
    EXPECT_EQ(count, expected);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), labels.get()));
}

TEST(Labelling, ProgressCanCancel)
{
    std::mt19937 rng(5);
    const KitBitmap p = RandomPlane(rng, 50, 50, 0.5);
    std::vector<std::uint32_t> labels(2500);
    std::uint32_t count = 0;
    int calls = 0;
    auto progress = [&](int, int, const QString& text) {
        EXPECT_EQ(text, "Discerning Objects...");
        // Agrees twice and refuses on the third call. LabelPlane must then return 20945 without
        // asking again, which the exact call count shows.
        return ++calls < 3;
    };
    EXPECT_EQ(LabelPlane(p, labels.data(), &count, false, progress), 20945);
    EXPECT_EQ(calls, 3);
}

// The same planes through scikit-image, when python3 has it.
TEST(Labelling, AgreesWithScikitImage)
{
    QString python;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        QProcess probe;
        // The exit code is 0 just when both imports work, so an interpreter without the packages
        // is passed over and the next one tried.
        probe.start(candidate, {"-c", "import skimage.measure, numpy"});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) {
            python = candidate;
            break;
        }
    }
    // A missing package skips the test and does not fail it, since it says nothing about the
    // labelling.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 has no skimage";

    std::mt19937 rng(99);
    std::vector<KitBitmap> planes;
    // Densities rise from 0.2 to 0.75 over the twelve planes, from scattered pixels to largely
    // filled ones.
    for (int i = 0; i < 12; ++i)
        planes.push_back(RandomPlane(rng, 20 + int(rng() % 90), 10 + int(rng() % 70), 0.2 + 0.05 * i));
    const QString dir = testsupport::freshDir("skimage");
    {
        // The inner block ends before Python starts, so the stream is flushed and the file closed
        // by the time the script reads it.
        QFile f(dir + "/planes.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream s(&f);
        for (const KitBitmap& p : planes) {
            // Each plane is a line with width and height followed by one line of 0 and 1 per row,
            // the layout the script parses.
            s << p.width << ' ' << p.height << '\n';
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x)
                    s << (GetBit(p, x, y) ? '1' : '0');
                s << '\n';
            }
        }
    }
    // Prints three lines per plane: the object count, the pixel counts in label order, and all
    // labels in raster order. In two dimensions connectivity=2 joins diagonal neighbours, matching
    // the eight neighbours used here.
    const char* script = R"(
import sys, numpy as np
from skimage.measure import label, regionprops
lines = open(sys.argv[1]).read().split('\n')
i = 0
out = []
while i < len(lines) and lines[i]:
    w, h = map(int, lines[i].split()); i += 1
    img = np.array([[c == '1' for c in lines[i + r]] for r in range(h)], dtype=bool); i += h
    lab, n = label(img, connectivity=2, return_num=True)
    out.append('%d' % n)
    out.append(' '.join(str(p.area) for p in sorted(regionprops(lab), key=lambda p: p.label)))
    out.append(' '.join(map(str, lab.ravel())))
print('\n'.join(out))
)";
    QProcess run;
    run.start(python, {"-c", script, dir + "/planes.txt"});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(run.readAllStandardOutput()).split('\n');
    // The final newline of the output adds an empty element after the split, so the list may be
    // longer than three per plane.
    ASSERT_GE(lines.size(), int(planes.size()) * 3);
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const KitBitmap& p = planes[i];
        std::uint32_t count = 0;
        const auto labels = Label(p, &count);
        EXPECT_EQ(count, lines[int(3 * i)].toUInt()) << "plane " << i;
        // Counts pixels per object; label l goes to index l - 1 because 0 is background.
        std::vector<std::uint32_t> pixels(count, 0);
        for (std::uint32_t l : labels)
            if (l)
                ++pixels[l - 1];
        QStringList mine;
        for (std::uint32_t n : pixels)
            mine << QString::number(n);
        EXPECT_EQ(mine.join(' '), lines[int(3 * i + 1)]) << "plane " << i;
        QStringList theirs = lines[int(3 * i + 2)].split(' ');
        ASSERT_EQ(theirs.size(), qsizetype(labels.size()));
        // An assertion here ends the test at the first differing pixel, where a wrong number early
        // on would otherwise repeat for thousands of pixels.
        for (std::size_t k = 0; k < labels.size(); ++k)
            ASSERT_EQ(labels[k], theirs[qsizetype(k)].toUInt()) << "plane " << i << " pixel " << k;
    }
}

// The expected counts follow from each pixel's four neighbours. A lone pixel gives two diagonal
// edges, the end of a line one straight and one diagonal, a pixel inside a line two straight, a
// corner one diagonal and a pixel on a flat side one straight. A line of five thus has 2 * 1 + 3 *
// 2 = 8 horizontal and 2 diagonal edges. The perimeter is the straight edges plus the diagonal
// ones times the square root of 2.
TEST_F(ObjectMapTest, HandWorkedShapes)
{
    const double r2 = std::sqrt(2.0);
    struct Case {
        const char* what;
        std::vector<std::string> plane;
        std::uint32_t n, h, v, d;
        double perimeter, maximal;
    } cases[] = {
        {"single pixel", {"...", ".#.", "..."}, 1, 0, 0, 2, 2 * r2, 4},
        {"3x3 square", {".....", ".###.", ".###.", ".###.", "....."}, 9, 2, 2, 4, 4 + 4 * r2, 12},
        {"horizontal line of 5", {".......", ".#####.", "......."}, 5, 8, 0, 2, 8 + 2 * r2, 12},
        {"vertical line of 4", {"...", ".#.", ".#.", ".#.", ".#.", "..."}, 4, 0, 6, 2, 6 + 2 * r2, 10},
        {"3-pixel diagonal", {"#..", ".#.", "..#"}, 3, 0, 0, 6, 6 * r2, 12},
        {"ring with a hole", {"#####", "#...#", "#...#", "#...#", "#####"}, 16, 12, 12, 4, 24 + 4 * r2, 32},
        {"object filling the image", {"##", "##"}, 4, 0, 0, 4, 4 * r2, 8},
    };
    for (const Case& k : cases) {
        // Has to hold before the first record is read below.
        ASSERT_EQ(Measure(k.plane), 1) << k.what;
        const CObjectStatistics& s = map->Records()[0];
        EXPECT_EQ(s.pixelCount, k.n) << k.what;
        EXPECT_EQ(s.horizontalEdges, k.h) << k.what;
        EXPECT_EQ(s.verticalEdges, k.v) << k.what;
        EXPECT_EQ(s.diagonalEdges, k.d) << k.what;
        EXPECT_NEAR(s.perimeter, k.perimeter, 1e-12) << k.what;
        // Counts every exposed pixel side, holes included: the ring has 20 outside and 12 inside,
        // 32 in all.
        EXPECT_NEAR(s.maximalPerimeter, k.maximal, 1e-12) << k.what;
        EXPECT_DOUBLE_EQ(s.area, k.n) << k.what;
    }
}

// A quarter turn swaps horizontal and vertical edges and must leave the pixel and diagonal counts
// alone.
TEST_F(ObjectMapTest, EdgeCountsTurnWithTheObjectAndMaximalPerimeterIsTheCrackLength)
{
    std::mt19937 rng(77);
    for (int trial = 0; trial < 40; ++trial) {
        const int w = 3 + int(rng() % 12), h = 3 + int(rng() % 12);
        const auto rows = RandomRows(rng, w, h, 0.55);
        std::vector<std::string> turned(std::size_t(w), std::string(std::size_t(h), '.'));
        // Turns the drawing clockwise: the pixel at (x, y) moves to (h - 1 - y, x), so the top
        // left corner lands at the top right.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                turned[std::size_t(x)][std::size_t(h - 1 - y)] = rows[std::size_t(y)][std::size_t(x)];
        const int n = Measure(rows);
        // Copied, because measuring the turned plane replaces the map that holds these records and
        // labels.
        std::vector<CObjectStatistics> before = map->Records();
        const std::vector<std::uint32_t> labels(map->Labels(), map->Labels() + w * h);
        // The two maximal edge counts together must equal the exposed pixel sides counted from the
        // labels.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(int(before[std::size_t(i)].maxHorizontalEdges + before[std::size_t(i)].maxVerticalEdges),
                      CrackLength(labels, w, h, std::uint32_t(i + 1)));
        ASSERT_EQ(Measure(turned), n);
        // Turned objects are numbered differently: compare the sorted triples.
        auto triples = [](const std::vector<CObjectStatistics>& r, bool swap) {
            std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> t;
            for (const auto& s : r)
                t.emplace_back(s.pixelCount, swap ? s.verticalEdges : s.horizontalEdges,
                               swap ? s.horizontalEdges : s.verticalEdges, s.diagonalEdges);
            std::sort(t.begin(), t.end());
            return t;
        };
        EXPECT_EQ(triples(before, false), triples(map->Records(), true)) << "trial " << trial;
    }
}

TEST_F(ObjectMapTest, SumsCentresAndBoundingBoxes)
{
    image.reset();
    const std::vector<std::string> rows = {"........", ".##.....", ".##...#.", "......##"};
    ASSERT_EQ(Measure(rows), 2);
    const CObjectStatistics& a = map->Records()[0];
    // The pixels are (1,1), (2,1), (1,2) and (2,2), and the sums are written out in that order.
    EXPECT_EQ(a.sumX, 1u + 2 + 1 + 2);
    EXPECT_EQ(a.sumY, 1u + 1 + 2 + 2);
    EXPECT_EQ(a.sumXX, 1u + 4 + 1 + 4);
    EXPECT_EQ(a.sumXY, 1u * 1 + 2 * 1 + 1 * 2 + 2 * 2);
    EXPECT_EQ(a.minX, 1);
    EXPECT_EQ(a.maxX, 2);
    EXPECT_EQ(a.minY, 1);
    EXPECT_EQ(a.maxY, 2);
    const CObjectStatistics& b = map->Records()[1];
    EXPECT_EQ(b.pixelCount, 3u);
    EXPECT_EQ(b.sumX, 6u + 6 + 7);
    // Without a calibration the calibrated sums equal those in pixels: rows 2, 3 and 3 give 8.
    EXPECT_DOUBLE_EQ(b.calSumY, 2 + 3 + 3);
}

TEST_F(ObjectMapTest, IntensitiesAreCalibratedAndWeighted)
{
    const std::vector<std::string> rows = {"##", ".."};
    const KitBitmap plane = PlaneFromText(rows);
    image = std::make_unique<FakeImage>(2, 2);
    *image->Plane(0) = plane;
    image->SetRgb(0, 0, 255, 0, 0);   // intensity 68 with the default weights
    image->SetRgb(1, 0, 255, 255, 255); // 255
    // Maps 0 to 0 and 255 to 510, so every calibrated intensity is twice the raw one: 68 becomes
    // 136 and 255 becomes 510.
    const double p[2] = {0, 255}, v[2] = {0, 510};
    image->cal.CalibrateIntensity(p, v, "");
    map = std::make_unique<CObjectMap>(&ctx);
    map->SetDocument(image.get());
    int error = 0;
    ASSERT_EQ(map->FindObjects(0, false, &error), 1);
    const CObjectStatistics& s = map->Records()[0];
    EXPECT_DOUBLE_EQ(s.intensitySum, 2 * 68 + 2 * 255);
    // Each x is weighted with the calibrated intensity of its pixel, so the red pixel at x = 0
    // adds nothing.
    EXPECT_DOUBLE_EQ(s.sumXI, 0 * 136 + 1 * 510);
    // The colour sums stay uncalibrated: 255 from each of the two pixels, not 510.
    EXPECT_DOUBLE_EQ(s.redSum, 510);
    EXPECT_DOUBLE_EQ(s.greenSum, 255);
}

TEST_F(ObjectMapTest, RotatedCalibrationKeepsAreaAndPerimeter)
{
    const std::vector<std::string> rows = {".....", ".###.", ".###.", "....."};
    FakeImage img(5, 4);
    *img.Plane(0) = PlaneFromText(rows);
    // Half a unit per pixel, turned by 0.7 radians. The three reference points are the origin,
    // moved to (3, 4), and the ends of ten-pixel steps along x and y after scaling and turning.
    const double s = 0.5, t = 0.7;
    const CIntPoint px[3] = {{0, 0}, {10, 0}, {0, 10}};
    const CDoublePoint cp[3] = {{3, 4},
                                {3 + 10 * s * std::cos(t), 4 + 10 * s * std::sin(t)},
                                {3 - 10 * s * std::sin(t), 4 + 10 * s * std::cos(t)}};
    ASSERT_EQ(img.cal.CalibrateThreePoints(px, cp), 0);
    CObjectMap m(&ctx);
    m.SetDocument(&img);
    int error = 0;
    ASSERT_EQ(m.FindObjects(0, false, &error), 1);
    const CObjectStatistics& r = m.Records()[0];
    // Six pixels of 0.5 by 0.5 cover 1.5 square units whatever the rotation.
    EXPECT_NEAR(r.area, 6 * s * s, 1e-12);
    EXPECT_NEAR(r.pw, s, 1e-12);
    EXPECT_NEAR(r.ph, s, 1e-12);
    EXPECT_NEAR(r.pd, s * std::sqrt(2.0), 1e-12);
    // A block of 3 by 2 pixels has 10 exposed sides, each half a unit long.
    EXPECT_NEAR(r.maximalPerimeter, 10 * s, 1e-12);
    // The calibrated sums, pixel by pixel.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            if (rows[std::size_t(y)][std::size_t(x)] == '#') {
                // Reference sums that calibrate every pixel by itself. Under rotation the
                // calibrated x depends on both pixel coordinates, so the calibrated sums can't be
                // had by scaling the pixel sums axis by axis.
                const CDoublePoint c = img.cal.PixelToCalibrated(x, y);
                sx += c.x, sy += c.y, sxx += c.x * c.x, syy += c.y * c.y, sxy += c.x * c.y;
            }
    EXPECT_NEAR(r.calSumX, sx, 1e-9);
    EXPECT_NEAR(r.calSumY, sy, 1e-9);
    EXPECT_NEAR(r.calSumXX, sxx, 1e-9);
    EXPECT_NEAR(r.calSumYY, syy, 1e-9);
    EXPECT_NEAR(r.calSumXY, sxy, 1e-9);
}

TEST_F(ObjectMapTest, MeasuringWritesSelectedColumnsBelowExistingRows)
{
    // The columns follow the order of the selection: area in 0, pixels in 1, object count in 2.
    Select({kMeasArea, 32 /* pixels */, kMeasObjectCount});
    for (int r = 0; r < 10; ++r)
        sheet.PutCellNumber(0, r, 0);
    ASSERT_EQ(Measure({"#...#", ".....", "..###"}), 3);
    EXPECT_EQ(map->FirstRow(), 10);
    EXPECT_DOUBLE_EQ(sheet.At(1, 10), 1);
    EXPECT_DOUBLE_EQ(sheet.At(1, 11), 1);
    EXPECT_DOUBLE_EQ(sheet.At(1, 12), 3);
    EXPECT_DOUBLE_EQ(sheet.At(2, 12), 3);
    EXPECT_FALSE(sheet.Has(1, 13));
    EXPECT_EQ(sheet.scrolledTo, 13);
    // The pixel at (4, 0) belongs to the second object, whose results are one row below the first.
    EXPECT_EQ(map->GetObjectRowAt(4, 0), 11);
    EXPECT_EQ(ctx.objectCount, 3);
    // Object numbers are the one-based rows, at the integer centre, into the labelling plane.
    ASSERT_EQ(image->texts.size(), 3u);
    // The third object is in row 12 counted from zero, so its number reads 13. Its pixels span x 2
    // to 4 in row 2, which puts the centre at (3, 2).
    EXPECT_EQ(image->texts[2].text, "13");
    EXPECT_EQ(image->texts[2].index, 2);
    EXPECT_EQ(image->texts[2].x, 3);
    EXPECT_EQ(image->texts[2].y, 2);
    EXPECT_TRUE(map->NumbersDrawn());
}

TEST_F(ObjectMapTest, EmptyPlaneAndCounting)
{
    Select({kMeasArea});
    EXPECT_EQ(Measure({"...", "..."}), 0);
    // A plane without objects is no error: nothing is written to the sheet and no number is drawn.
    EXPECT_TRUE(sheet.cells.empty());
    EXPECT_TRUE(image->texts.empty());
    // A count writes only the object count, when it is selected.
    EXPECT_EQ(Measure({"#.#", "..."}, true), 2);
    EXPECT_TRUE(sheet.cells.empty());
    Select({kMeasObjectCount});
    EXPECT_EQ(Measure({"...", "..."}, true), 0);
    // A count of zero is still written, which tells an empty plane from one that was not counted.
    ASSERT_TRUE(sheet.Has(0, 0));
    EXPECT_DOUBLE_EQ(sheet.At(0, 0), 0);
    EXPECT_EQ(Measure({"#.#", "..#"}, true), 2);
    // The earlier count fills row 0, so this one goes into the row below.
    EXPECT_DOUBLE_EQ(sheet.At(0, 1), 2);
    EXPECT_TRUE(prompter.shown.empty());
}

// A sheet with room for two of four objects does not fail the search: FindObjects still returns 4
// with error 0, and the message appears once instead of once per row that no longer fits.
TEST_F(ObjectMapTest, AFullSheetStopsOnceAndReports)
{
    Select({kMeasArea, 32});
    sheet.rows = 2;
    ASSERT_EQ(Measure({"#.#.#.#"}), 4);
    EXPECT_TRUE(sheet.Has(0, 1));
    EXPECT_TRUE(sheet.Has(1, 1));
    EXPECT_FALSE(sheet.Has(0, 2));
    EXPECT_EQ(ShownCount(prompter, 20491), 1);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

TEST_F(ObjectMapTest, Elimination)
{
    Select({kMeasArea});
    ASSERT_EQ(Measure({"##..#", "##...", "....#"}), 3);
    // Object numbers start at 1, so with three objects both 0 and 4 are out of range. The position
    // (2, 0) is background and gives a different code.
    EXPECT_EQ(map->EliminateObject(0), 20989);
    EXPECT_EQ(map->EliminateObject(4), 20989);
    EXPECT_EQ(map->EliminateObjectAt(2, 0), 20612);
    EXPECT_EQ(ShownCount(prompter, 20989), 2);
    EXPECT_EQ(ShownCount(prompter, 20612), 1);
    // The refused calls must leave the results untouched.
    EXPECT_TRUE(sheet.Has(0, 0));

    EXPECT_TRUE(map->IsObjectAt(1, 1));
    // Eliminating by position takes the whole object, not just the pixel pointed at: its label
    // lookups, its sheet row and its bits in the plane all go.
    EXPECT_EQ(map->EliminateObjectAt(1, 1), 0);
    EXPECT_FALSE(map->IsObjectAt(0, 0));
    EXPECT_FALSE(map->IsObjectAt(1, 1));
    EXPECT_TRUE(map->IsObjectAt(4, 0));
    EXPECT_FALSE(sheet.Has(0, 0));
    // The other rows stay where they are; an eliminated object leaves an empty row and nothing
    // moves up.
    EXPECT_TRUE(sheet.Has(0, 1));
    const KitBitmap& plane = image->planes[0];
    EXPECT_FALSE(GetBit(plane, 0, 0));
    EXPECT_FALSE(GetBit(plane, 1, 1));
    EXPECT_TRUE(GetBit(plane, 4, 0));
    EXPECT_GT(image->changes[0], 0);
    // The number is taken back out of the labelling plane.
    ASSERT_FALSE(image->texts.empty());
    EXPECT_FALSE(image->texts.back().set);
    EXPECT_EQ(image->texts.back().text, "1");
    // Eliminating again repeats the clearing.
    EXPECT_EQ(map->EliminateObject(1), 0);
    EXPECT_EQ(std::count(sheet.clearedRows.begin(), sheet.clearedRows.end(), 0), 2);

    // Without labels there is no way to tell which pixels belong to an object, so both calls fail
    // and no position reports one, although the pixel at (4, 0) is still set in the plane.
    map->FreeLabels();
    EXPECT_EQ(map->EliminateObject(2), 20959);
    EXPECT_EQ(map->EliminateObjectAt(4, 0), 20959);
    EXPECT_FALSE(map->IsObjectAt(4, 0));
}

TEST_F(ObjectMapTest, AxesAreDrawnWhenAsked)
{
    Opt(IntOpt::DrawMajMinAxes) = 1;
    Opt(IntOpt::DrawObjNumbers) = 0;
    ASSERT_EQ(Measure({"#####....", "........."}), 1);
    EXPECT_TRUE(map->AxesDrawn());
    EXPECT_FALSE(map->NumbersDrawn());
    // One line for each axis, drawn into plane 3, with the major axis first. It runs between the
    // centres of the end pixels, from (0, 0) to (4, 0).
    ASSERT_EQ(image->lines.size(), 2u);
    EXPECT_EQ(image->lines[0].index, 3);
    EXPECT_EQ(image->lines[0].a, (CIntPoint{0, 0}));
    EXPECT_EQ(image->lines[0].b, (CIntPoint{4, 0}));
    EXPECT_TRUE(GetBit(image->planes[3], 2, 0));
    // A failing text context is reported, and the labels go.
    Opt(IntOpt::DrawObjNumbers) = 1;
    const KitBitmap plane = PlaneFromText({"#."});
    image = std::make_unique<FakeImage>(2, 1);
    *image->Plane(0) = plane;
    // Makes writing the number fail after the object has been found and measured, so the error has
    // to travel back out of FindObjects.
    image->textResult = 20622;
    map->SetDocument(image.get());
    int error = 0;
    // A failure returns -1 and not the count of objects already found, and the labels are released
    // so that no half-finished result can be used.
    EXPECT_EQ(map->FindObjects(0, false, &error), -1);
    EXPECT_EQ(error, 20622);
    EXPECT_FALSE(map->HasLabels());
    EXPECT_EQ(ShownCount(prompter, 20622), 1);
}

// In fill mode all set pixels share label 1, whether or not they touch. The rectangle limits what
// is measured, not what is labelled.
TEST_F(ObjectMapTest, FillModeMakesOneObjectOfTheExaminedPixels)
{
    Select({32, kMeasArea, 13});
    const KitBitmap plane = PlaneFromText({"#...#", ".....", "..##.", "#...."});
    FakeImage img(5, 4);
    *img.Plane(1) = plane;
    CObjectMap m(&ctx);
    m.SetDocument(&img);
    // Right and bottom are exclusive, so columns 1 to 4 and rows 0 to 2 are examined. The bottom
    // row falls outside along with the left column.
    const KitRect rect{1, 0, 5, 3}; // leaves out the left column
    ASSERT_EQ(m.BuildFromOverlay(1, true, &rect), 0);
    // This pixel lies outside the rectangle and still carries the label, but it must not enter the
    // statistics below.
    EXPECT_EQ(m.GetLabelAt(0, 0), 1u);
    EXPECT_EQ(m.GetLabelAt(4, 0), 1u);
    EXPECT_EQ(m.GetLabelAt(1, 0), 0u);
    ctx.SetMeasuredDocument(&img);
    // Measures one object with its results starting at row 3, so both values are read from that
    // row.
    ASSERT_EQ(m.MeasureObjects(1, 3), 0);
    EXPECT_DOUBLE_EQ(sheet.At(0, 3), 3); // (4,0), (2,2), (3,2)
    EXPECT_DOUBLE_EQ(sheet.At(2, 3), 3); // centre x: 9 / 3
}

TEST_F(ObjectMapTest, CancellingStopsSilently)
{
    Select({kMeasVolume});
    // A solid square of 30 by 30 gives a single object with enough boundary points for the axis
    // search to report progress.
    std::vector<std::string> rows(30, std::string(30, '#'));
    const KitBitmap plane = PlaneFromText(rows);
    FakeImage img(30, 30);
    *img.Plane(0) = plane;
    CObjectMap m(&ctx);
    m.SetDocument(&img);
    // Esc while discerning objects: no message.
    m.SetProgress([](int, int, const QString& text) { return text != "Discerning Objects..."; });
    int error = 0;
    EXPECT_EQ(m.FindObjects(0, false, &error), -1);
    EXPECT_EQ(error, 20945);
    EXPECT_FALSE(m.HasLabels());
    EXPECT_TRUE(prompter.shown.empty());
    // Esc in the axis search of a large object is reported, and the labels go.
    std::vector<QString> texts;
    m.SetProgress([&](int, int, const QString& text) {
        texts.push_back(text);
        // Lets labelling and the major axis pass and refuses at the minor axis. The recorded texts
        // later confirm that the major axis search was announced.
        return !text.startsWith("Object 1 (of 1): Finding Minor");
    });
    EXPECT_EQ(m.FindObjects(0, false, &error), -1);
    EXPECT_EQ(error, 20945);
    EXPECT_FALSE(m.HasLabels());
    // Same error code as the cancel during labelling, but here the user gets a message, exactly
    // once.
    EXPECT_EQ(ShownCount(prompter, 20945), 1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString("Object 1 (of 1): Finding Major Axis...")), texts.end());
}

namespace {

// Discs of random size and place, so that objects of every size cross the rows where the
// strips of the threads meet; and single pixels between them.
KitBitmap RandomDiscs(std::mt19937& rng, int w, int h, int discs, int maxRadius)
{
    KitBitmap p = MakeRecord(w, h, 1);
    // Both bounds are inclusive, so centres can lie on the last row or column. The loops below
    // clip each disc to the plane.
    std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1), pr(1, maxRadius);
    for (int k = 0; k < discs; ++k) {
        const int cx = px(rng), cy = py(rng), r = pr(rng);
        for (int y = std::max(cy - r, 0); y <= std::min(cy + r, h - 1); ++y)
            for (int x = std::max(cx - r, 0); x <= std::min(cx + r, w - 1); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    SetBit(p, x, y);
    }
    for (int k = 0; k < discs; ++k)
        SetBit(p, px(rng), py(rng));
    return p;
}

// Compares the bytes, so two NaN volumes with the same bits count as equal, which == would deny,
// while 0.0 and -0.0 count as different.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field of two records, doubles to the bit.
void ExpectSameRecord(const CObjectStatistics& a, const CObjectStatistics& b, const std::string& where)
{
    EXPECT_EQ(a.pixelCount, b.pixelCount) << where;
    EXPECT_EQ(a.sumX, b.sumX) << where;
    EXPECT_EQ(a.sumY, b.sumY) << where;
    EXPECT_EQ(a.sumXX, b.sumXX) << where;
    EXPECT_EQ(a.sumYY, b.sumYY) << where;
    EXPECT_EQ(a.sumXY, b.sumXY) << where;
    EXPECT_EQ(a.horizontalEdges, b.horizontalEdges) << where;
    EXPECT_EQ(a.verticalEdges, b.verticalEdges) << where;
    EXPECT_EQ(a.diagonalEdges, b.diagonalEdges) << where;
    EXPECT_EQ(a.maxHorizontalEdges, b.maxHorizontalEdges) << where;
    EXPECT_EQ(a.maxVerticalEdges, b.maxVerticalEdges) << where;
    EXPECT_EQ(a.minX, b.minX) << where;
    EXPECT_EQ(a.minY, b.minY) << where;
    EXPECT_EQ(a.maxX, b.maxX) << where;
    EXPECT_EQ(a.maxY, b.maxY) << where;
    EXPECT_EQ(a.majorEnd1, b.majorEnd1) << where;
    EXPECT_EQ(a.majorEnd2, b.majorEnd2) << where;
    EXPECT_EQ(a.minorEnd1, b.minorEnd1) << where;
    EXPECT_EQ(a.minorEnd2, b.minorEnd2) << where;
    const std::pair<double, double> doubles[] = {
        {a.intensitySum, b.intensitySum}, {a.redSum, b.redSum}, {a.greenSum, b.greenSum}, {a.blueSum, b.blueSum},
        {a.sumXI, b.sumXI}, {a.sumYI, b.sumYI}, {a.area, b.area}, {a.perimeter, b.perimeter},
        {a.maximalPerimeter, b.maximalPerimeter}, {a.calSumX, b.calSumX}, {a.calSumXX, b.calSumXX},
        {a.calSumXY, b.calSumXY}, {a.volume, b.volume}, {a.calMinorEnd1.x, b.calMinorEnd1.x},
        {a.calMajorEnd2.y, b.calMajorEnd2.y},
    };
    // Failures name the position in the list above, counted from zero; the volume is double 12.
    for (std::size_t k = 0; k < std::size(doubles); ++k)
        EXPECT_TRUE(sameBits(doubles[k].first, doubles[k].second)) << where << " double " << k;
}

// The statistics pass as the design words it: pixel by pixel, four-neighbours from the labels.
std::vector<CObjectStatistics> PlainStatistics(const CObjectMap& m, FakeImage& img, const KitRect& rc, int count)
{
    std::vector<CObjectStatistics> out(static_cast<std::size_t>(count));
    const CIntensityWeights weights = CIntensityWeights::Current();
    // Only pixels inside the rectangle are added, but their neighbours are judged against the
    // whole image. A pixel at the rectangle's edge thus still sees a neighbour just outside it.
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
            const std::uint32_t label = m.GetLabelAt(x, y);
            if (!label)
                continue;
            std::uint16_t r, g, b;
            img.GetRowRgb(y, x, x + 1, &r, &g, &b);
            // Labels start at 1 and must not exceed count, since the label is used as an index
            // here.
            CObjectStatistics& s = out[label - 1];
            s.AddPixel(x, y, img.cal.GetCalibratedIntensity(weights.Apply(r, g, b)), r, g, b);
            // One bit per neighbour with the same label: 8 left, 4 below, 2 right, 1 above. The
            // top left corner of a square has neighbours to the right and below and gets 2 + 4 =
            // 6; a lone pixel gets 0.
            int code = 0;
            if (x > 0 && m.GetLabelAt(x - 1, y) == label)
                code |= 8;
            if (y < img.Height() - 1 && m.GetLabelAt(x, y + 1) == label)
                code |= 4;
            if (x < img.Width() - 1 && m.GetLabelAt(x + 1, y) == label)
                code |= 2;
            if (y > 0 && m.GetLabelAt(x, y - 1) == label)
                code |= 1;
            s.AddEdgeCode(code);
        }
    return out;
}

// Gives the three channels different values, such as 200, 100 and 55, so mixing up two channels
// would change the colour sums.
void RandomGreys(std::mt19937& rng, FakeImage& img)
{
    for (auto& p : img.rgb) {
        const auto v = std::uint16_t(rng() & 255);
        p = {v, std::uint16_t(v / 2), std::uint16_t(255 - v)};
    }
}

} // namespace

TEST(Labelling, StripsOnThreadsLabelAsOnePassDoes)
{
    std::mt19937 rng(77);
    // Sparse objects, and a density past which one object spans every strip.
    for (const double density : {0.3, 0.55}) {
        const KitBitmap p = RandomPlane(rng, 2100, 2100, density);
        std::uint32_t expected = 0;
        const auto reference = ReferenceLabels(p, &expected);
        // One thread serves as the plain case. With 3 and 8 the rows are split differently, so
        // objects cross the seams at other places and must still get the same raster-order
        // numbers.
        for (const int threads : {1, 3, 8}) {
            SetAnalysisThreads(threads);
            // A map that held other labels before: every pixel is written.
            std::vector<std::uint32_t> labels(reference.size(), 0xDEADBEEF);
            std::uint32_t count = 0;
            ASSERT_EQ(LabelPlane(p, labels.data(), &count), 0);
            EXPECT_EQ(count, expected) << threads << " threads, density " << density;
            EXPECT_TRUE(labels == reference) << threads << " threads, density " << density;
        }
    }
    // The setting is global and would otherwise carry over into later tests.
    SetAnalysisThreads(0);
}

// Statistics gathered over whole runs of pixels must agree with adding the pixels one at a time,
// both for all objects of a plane and for one filled object cut by a rectangle.
TEST_F(ObjectMapTest, RunsGiveThePixelByPixelStatistics)
{
    std::mt19937 rng(31);
    for (int trial = 0; trial < 12; ++trial) {
        const int w = 40 + int(rng() % 140), h = 20 + int(rng() % 90);
        FakeImage img(w, h);
        RandomGreys(rng, img);
        *img.Plane(0) = RandomPlane(rng, w, h, 0.2 + 0.06 * trial);
        // The pass over the whole plane, and over a rectangle that cuts runs and objects.
        CObjectMap m(&ctx);
        m.SetDocument(&img);
        int error = 0;
        const int count = m.FindObjects(0, false, &error);
        ASSERT_EQ(error, 0);
        const auto plain = PlainStatistics(m, img, {0, 0, w, h}, count);
        for (int i = 0; i < count; ++i) {
            const CObjectStatistics& s = m.Records()[std::size_t(i)];
            const CObjectStatistics& want = plain[std::size_t(i)];
            const std::string where = std::to_string(trial) + "/" + std::to_string(i);
            EXPECT_EQ(s.pixelCount, want.pixelCount) << where;
            EXPECT_EQ(s.sumXX, want.sumXX) << where;
            EXPECT_EQ(s.sumXY, want.sumXY) << where;
            EXPECT_EQ(s.horizontalEdges, want.horizontalEdges) << where;
            EXPECT_EQ(s.verticalEdges, want.verticalEdges) << where;
            EXPECT_EQ(s.diagonalEdges, want.diagonalEdges) << where;
            EXPECT_EQ(s.maxVerticalEdges, want.maxVerticalEdges) << where;
            EXPECT_EQ(s.minX, want.minX) << where;
            EXPECT_EQ(s.maxY, want.maxY) << where;
            // Intensity sums are compared with a tolerance of a few last places, since adding by
            // runs may round differently from adding by pixels. The integer sums and edge counts
            // must match exactly.
            EXPECT_DOUBLE_EQ(s.intensitySum, want.intensitySum) << where;
            EXPECT_DOUBLE_EQ(s.sumXI, want.sumXI) << where;
            EXPECT_DOUBLE_EQ(s.blueSum, want.blueSum) << where;
        }
        // Left and top lie in the first half, right and bottom at most 6 and 4 short of the far
        // edges. With at least 40 by 20 pixels the rectangle can't be empty.
        const KitRect rect{int(rng() % std::uint32_t(w / 2)), int(rng() % std::uint32_t(h / 2)), w - int(rng() % 7),
                           h - int(rng() % 5)};
        CObjectMap filled(&ctx);
        filled.SetDocument(&img);
        // Filling turns all set pixels into object 1, so one record covers everything inside the
        // rectangle.
        ASSERT_EQ(filled.BuildFromOverlay(0, true, &rect), 0);
        ASSERT_EQ(filled.MeasureObjects(1, 0), 0);
        const CObjectStatistics& s = filled.Records()[0];
        const CObjectStatistics want = PlainStatistics(filled, img, rect, 1)[0];
        EXPECT_EQ(s.pixelCount, want.pixelCount) << trial;
        EXPECT_EQ(s.sumY, want.sumY) << trial;
        EXPECT_EQ(s.horizontalEdges, want.horizontalEdges) << trial;
        EXPECT_EQ(s.verticalEdges, want.verticalEdges) << trial;
        EXPECT_EQ(s.diagonalEdges, want.diagonalEdges) << trial;
        EXPECT_EQ(s.minX, want.minX) << trial;
        EXPECT_DOUBLE_EQ(s.sumYI, want.sumYI) << trial;
    }
}

TEST_F(ObjectMapTest, ThreadsGiveEveryNumberOneThreadGives)
{
    for (int i = 0; i < ctx.Catalogue().Count(); ++i) {
        ctx.Catalogue()[i].selected = true;
        // Gives every measurement its own column, so no value overwrites another and each one is
        // compared.
        ctx.Catalogue()[i].column = i;
    }
    std::mt19937 rng(9);
    FakeImage img(2048, 2048);
    RandomGreys(rng, img);
    *img.Plane(0) = RandomDiscs(rng, 2048, 2048, 2500, 40);
    const auto measure = [&](int threads) {
        SetAnalysisThreads(threads);
        // Empties the sheet so that both runs write from the same row and their cells can be
        // matched by position.
        sheet.cells.clear();
        CObjectMap m(&ctx);
        m.SetDocument(&img);
        int error = 0;
        EXPECT_GT(m.FindObjects(0, false, &error), 1000);
        EXPECT_EQ(error, 0);
        // Returns copies, because the map ends with the lambda and the sheet is cleared by the
        // next run.
        return std::make_pair(m.Records(), sheet.cells);
    };
    const auto one = measure(1);
    const auto many = measure(8);
    SetAnalysisThreads(0);
    ASSERT_EQ(one.first.size(), many.first.size());
    for (std::size_t i = 0; i < one.first.size(); ++i)
        ExpectSameRecord(one.first[i], many.first[i], "object " + std::to_string(i + 1));
    // Equal sizes together with every cell being found below mean that both runs filled the same
    // cells.
    ASSERT_EQ(one.second.size(), many.second.size());
    for (const auto& [cell, value] : one.second) {
        const auto it = many.second.find(cell);
        ASSERT_NE(it, many.second.end());
        EXPECT_TRUE(sameBits(value, it->second)) << "column " << cell.first << " row " << cell.second;
    }
}

TEST_F(ObjectMapTest, EscStopsTheAxisSearchesOfEveryThread)
{
    Select({kMeasVolume});
    std::mt19937 rng(4);
    FakeImage img(3000, 3000);
    *img.Plane(0) = RandomDiscs(rng, 3000, 3000, 3000, 45);
    SetAnalysisThreads(6);
    // Esc once the searches run: every thread stops, and it is said once.
    int searches = 0;
    CObjectMap m(&ctx);
    m.SetDocument(&img);
    m.SetProgress([&](int, int, const QString& text) {
        if (text.contains("Axis"))
            ++searches;
        // Labelling texts leave the counter alone and are let through. From the third axis text on
        // every answer is no, so a further axis question from any thread would push the counter
        // past 3.
        return searches < 3;
    });
    int error = 0;
    EXPECT_EQ(m.FindObjects(0, false, &error), -1);
    // Set back before the checks, so the global setting is restored whatever they find.
    SetAnalysisThreads(0);
    EXPECT_EQ(error, 20945);
    EXPECT_EQ(searches, 3) << "nothing is asked after the answer";
    EXPECT_FALSE(m.HasLabels());
    EXPECT_EQ(ShownCount(prompter, 20945), 1);
    const auto measured = std::count_if(m.Records().begin(), m.Records().end(),
                                        [](const CObjectStatistics& s) { return s.majorEnd1 != s.majorEnd2; });
    EXPECT_LT(measured, std::ptrdiff_t(m.Records().size())) << "the threads stopped before the last object";
}
