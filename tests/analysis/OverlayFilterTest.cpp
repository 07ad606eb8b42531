// The overlay filters: rule tables, the word-wide passes against the table lookups they
// stand for, each kind on small hand-drawn planes, and the plain morphology kinds against
// OpenCV's.
#include "analysis/NeighbourhoodPass.h"
#include "analysis/NeighbourhoodTables.h"
#include "analysis/ObjectMap.h"
#include "analysis/OverlayFilter.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"

#include "PlaneArt.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

using namespace overlayfilter;
using planetest::Art;
using planetest::ArtOf;
using planetest::Draw;
using planetest::Show;

// Codes by their neighbours: the pixel itself and the ring bits.
constexpr int kSelf = 256, kUL = 1, kU = 2, kUR = 4, kR = 8, kLR = 16, kD = 32, kLL = 64, kL = 128;

// Packs the nine pixels round (x, y) into a table index: bits 0 to 7 run clockwise from the
// upper-left neighbour to the left one, and bit 8 is the pixel itself. dx and dy must keep the
// order of kUL to kL. A set pixel whose right neighbour is also set gives 256 + 8 = 264.
int CodeAt(const CTeskOverlay& p, int x, int y)
{
    static constexpr int dx[9] = {-1, 0, 1, 1, 1, 0, -1, -1, 0};
    static constexpr int dy[9] = {-1, -1, -1, 0, 1, 1, 1, 0, 0};
    int code = 0;
    for (int k = 0; k < 9; ++k)
        if (p.IsPixelSet(x + dx[k], y + dy[k]))
            code |= 1 << k;
    return code;
}

// The ordinary pass as the table says it, pixel by pixel.
void ReferencePass(const CNeighbourhoodTables& t, int table, const CTeskOverlay& src, CTeskOverlay& dst)
{
    ASSERT_EQ(dst.Create(src.Width(), src.Height()), kit::Ok);
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x) {
            bool v = src.IsPixelSet(x, y);
            // Only pixels whose whole ring lies in the plane are decided. A plane one or two
            // pixels wide or high has none, so it comes out as a plain copy.
            const bool inside = x >= 1 && y >= 1 && x <= src.Width() - 2 && y <= src.Height() - 2;
            // Only pixels whose value equals the table's mode are looked up; the others are
            // copied. Codes come from src and results go to dst, so no decision sees another of
            // the same pass.
            if (inside && v == t.SetPixelMode())
                v = t.Lookup(table, CodeAt(src, x, y)) != 0;
            dst.PutBit(x, y, v);
        }
}

// The sub-field pass exactly as its six-row pipeline runs.
void ReferenceSubField(const CNeighbourhoodTables& t, const CTeskOverlay& src, CTeskOverlay& dst)
{
    const int w = src.Width(), h = src.Height();
    ASSERT_EQ(dst.Create(w, h), kit::Ok);
    using Row = std::vector<int>;
    // Rows from h on come back all clear, so the buffer stays six rows deep while the last rows
    // pass through it.
    auto rowOf = [&](int y) {
        Row r(std::size_t(w), 0);
        for (int x = 0; y < h && x < w; ++x)
            r[std::size_t(x)] = src.IsPixelSet(x, y);
        return r;
    };
    // Starts with rows 1 to 6, so buf[i] is row i + 1 here. Row 0 is not needed: the first row
    // treated is row 2.
    std::vector<Row> buf;
    for (int y = 1; y <= 6; ++y)
        buf.push_back(rowOf(y));
    // First column by phase and row parity; from there a phase takes every fourth column. Even
    // rows start at 4, 3, 5 and 2, odd rows at 2, 5, 3 and 4, so the phases together visit each
    // column from 2 to w - 2 once. Adjacent rows are shifted by two, so no two pixels of one phase
    // are neighbours.
    static constexpr int first[4][2] = {{4, 2}, {3, 5}, {5, 3}, {2, 4}};
    // Runs one phase over one buffered row in place, so later phases see its results. row supplies
    // only the parity; index is the row's position in buf, and the rows above and below must be
    // there too. There is no mode check, so the table itself has to return the old value for
    // pixels it does not treat.
    auto apply = [&](int phase, int index, int row) {
        for (int x = first[phase][row & 1]; x <= w - 2; x += 4) {
            int code = 0;
            const int bits[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {0, 0}};
            for (int k = 0; k < 9; ++k)
                if (buf[std::size_t(index + bits[k][1])][std::size_t(x + bits[k][0])])
                    code |= 1 << k;
            buf[std::size_t(index)][std::size_t(x)] = t.Lookup(0, code);
        }
    };
    // Brings the buffer into the staggered state the main loop expects: rows 2 to 4 have had phase
    // 0, rows 2 and 3 phase 1, row 2 phase 2. A phase reads the row below, which must already have
    // had the phase before.
    for (int row = 2; row <= 4; ++row)
        apply(0, row - 1, row);
    for (int row = 2; row <= 3; ++row)
        apply(1, row - 1, row);
    apply(2, 1, 2);
    // Starts from a copy because the loop below writes only rows 2 to h - 2; rows 0, 1 and h - 1
    // keep the source's pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dst.PutBit(x, y, src.IsPixelSet(x, y));
    // At the start of each turn buf[0] is row k - 1, already finished, and buf[1] is row k. Each
    // phase works one row above the one before it: with k = 2, phase 0 takes row 5, phase 1 row 4,
    // phase 2 row 3 and phase 3 row 2.
    for (int k = 2; k <= h - 2; ++k) {
        apply(0, 4, k + 3);
        apply(1, 3, k + 2);
        apply(2, 2, k + 1);
        apply(3, 1, k);
        // Row k has now had its four phases. The bottom row also goes through phases 0 to 2 in the
        // buffer and can influence row h - 2, but its changes never reach dst.
        for (int x = 0; x < w; ++x)
            dst.PutBit(x, k, buf[1][std::size_t(x)] != 0);
        // Slides the window down: row k stays as the finished row above the next one, and row k +
        // 5 joins untreated.
        buf.erase(buf.begin());
        buf.push_back(rowOf(k + 5));
    }
}

// The seed fixes the plane, so a failing case can be run again. Only set pixels are written; the
// clear ones rest on Create giving an empty plane.
void RandomPlane(CTeskOverlay& p, int w, int h, double density, unsigned seed)
{
    ASSERT_EQ(p.Create(w, h), kit::Ok);
    std::mt19937 rng(seed);
    std::bernoulli_distribution on(density);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (on(rng))
                p.SetPixel(x, y);
}

// Draws the plane, runs one filter and returns the outcome as text rows. A failed run or a missing
// result gives an empty Art, which cannot equal a drawn plane; the return code goes to result if
// the caller passes a pointer.
Art Filtered(int kind, const Art& in, int iterations = 1, int edgeSpeed = 2, int* result = nullptr)
{
    CTeskOverlay source;
    Draw(source, in);
    COverlayFilter filter(kind, &source, iterations, edgeSpeed);
    const int r = filter.Run();
    if (result)
        *result = r;
    return r == 0 && filter.GetResult() ? ArtOf(*filter.GetResult()) : Art{};
}

int ObjectCount(const CTeskOverlay& p)
{
    std::vector<std::uint32_t> labels(std::size_t(p.Width()) * std::size_t(p.Height()));
    std::uint32_t count = 0;
    LabelPlane(*p.Record(), labels.data(), &count);
    return int(count);
}

// Set pixels become 255 and clear ones 0, so the minimum and maximum taken by erode and dilate act
// as on a binary plane.
cv::Mat MatOf(const CTeskOverlay& p)
{
    cv::Mat m(p.Height(), p.Width(), CV_8U);
    for (int y = 0; y < p.Height(); ++y)
        for (int x = 0; x < p.Width(); ++x)
            m.at<std::uint8_t>(y, x) = p.IsPixelSet(x, y) ? 255 : 0;
    return m;
}

} // namespace

// Each run of set neighbours adds two changes, one at its start and one at its end, so half the
// count is the number of separate groups: U and D give 4, four lone corners give 8. The pixel
// itself is not part of the ring.
TEST(NeighbourhoodTablesTest, TransitionsCountTheChangesRoundTheRing)
{
    EXPECT_EQ(CNeighbourhoodTables::Transitions(0), 0);
    EXPECT_EQ(CNeighbourhoodTables::Transitions(255), 0);
    EXPECT_EQ(CNeighbourhoodTables::Transitions(kSelf | kU), 2);
    EXPECT_EQ(CNeighbourhoodTables::Transitions(kU | kUR | kR), 2);
    EXPECT_EQ(CNeighbourhoodTables::Transitions(kU | kD), 4);
    EXPECT_EQ(CNeighbourhoodTables::Transitions(kL | kUL), 2); // the ring closes from left to upper-left
    EXPECT_EQ(CNeighbourhoodTables::Transitions(kUL | kUR | kLR | kLL), 8);
}

// For NormalErosion and NormalDilation the limit in these cases is edge speed + 2: speed 2 allows
// four set neighbours in erosion or four clear ones in dilation, and speed 5 allows seven clear
// ones. Among the codes, 0x3F is six neighbours, 0x7F is seven with only the left one clear, and
// 511 is all nine pixels.
TEST(NeighbourhoodTablesTest, EachKindDecidesByItsRule)
{
    struct Case {
        int kind, edgeSpeed, table, code, value;
        const char* why;
    } cases[] = {
        {NormalErosion, 2, 0, kSelf, 0, "an isolated pixel goes"},
        {NormalErosion, 2, 0, kSelf | kU | kD, 1, "a bridge between two groups stays"},
        {NormalErosion, 2, 0, kSelf | kU | kUR | kR | kLR, 0, "four neighbours in one group: edge speed 2 allows 4"},
        {NormalErosion, 2, 0, kSelf | kU | kUR | kR | kLR | kD, 1, "five are too many at edge speed 2"},
        {NormalErosion, 3, 0, kSelf | kU | kUR | kR | kLR | kD, 0, "edge speed 3 allows five"},
        {NormalErosion, 2, 0, kU, 0, "a clear pixel stays clear"},
        {KeepResidues, 2, 0, kSelf, 1, "an isolated pixel is kept"},
        {KeepResidues, 2, 0, kSelf | kU, 0, "an end pixel goes"},
        {SplitObjects, 2, 0, kSelf | kU | kD, 0, "anything not surrounded goes"},
        {SplitObjects, 2, 0, 511, 1, "a surrounded pixel stays"},
        {PreserveShapeErosion, 2, 0, kSelf | 0x3F, 1, "table 0 allows five"},
        {PreserveShapeErosion, 2, 1, kSelf | 0x3F, 0, "table 1 allows six"},
        {PreserveShapeErosion, 2, 2, kSelf | 0x7F, 0, "table 2 allows seven"},
        {PreserveShapeErosion, 2, 1, kSelf | 0x7F, 1, "table 1 refuses seven"},
        {NormalDilation, 5, 0, kU, 1, "edge speed 5: any set neighbour"},
        {NormalDilation, 2, 0, kU, 0, "edge speed 2: at most four clear neighbours"},
        {NormalDilation, 2, 0, kU | kUR | kR | kLR, 1, "four clear neighbours"},
        {NormalDilation, 2, 0, kSelf, 1, "a set pixel stays set"},
        {DilateResidues, 2, 0, kLL, 1, "one set neighbour is enough"},
        {DilateResidues, 2, 0, 0, 0, "no set neighbour"},
        {DontMerge, 2, 0, kU | kUR, 1, "one group with six clear neighbours"},
        {DontMerge, 2, 0, kU | kD, 0, "two groups are never joined"},
        {DontMerge, 2, 0, kU, 0, "seven clear neighbours are too many"},
        {DeleteResidues, 2, 0, kSelf, 0, "an isolated pixel goes"},
        {DeleteResidues, 2, 0, kSelf | kLR, 1, "a pixel with a neighbour stays"},
        {Boundary, 2, 0, 511, 0, "an inner pixel goes"},
        {Boundary, 2, 0, kSelf, 0, "so does an isolated one"},
        {Boundary, 2, 0, kSelf | 0x7F, 1, "an edge pixel stays"},
    };
    for (const Case& c : cases) {
        CNeighbourhoodTables t;
        t.Build(c.kind, c.edgeSpeed);
        EXPECT_EQ(t.Lookup(c.table, c.code), c.value) << "kind " << c.kind << ": " << c.why;
    }
    // DeleteEdgeObjects gets no rule table; after Build, IsBuilt is how a caller can tell.
    CNeighbourhoodTables edge;
    edge.Build(DeleteEdgeObjects, 2);
    EXPECT_FALSE(edge.IsBuilt());
}

TEST(NeighbourhoodPassTest, WordWidePassesMatchTheTableLookups)
{
    // Widths 63, 64 and 65 lie on either side of a 64-pixel boundary, and 130 and 200 run past
    // several. The smallest sizes have few pixels with a full ring, or none.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 5}, {3, 3}, {7, 7}, {63, 9}, {64, 8}, {65, 11}, {130, 17}, {200, 13}};
    unsigned seed = 1;
    for (int kind = 0; kind <= Boundary; ++kind)
        for (int table = 0; table < 3; ++table) {
            if (table > 0 && !(kind == PreserveShapeErosion || kind == PreserveShapeDilation))
                continue;
            for (int edgeSpeed : {1, 5})
                for (const auto& [w, h] : sizes)
                    for (double density : {0.15, 0.5, 0.85}) {
                        CNeighbourhoodTables t;
                        t.Build(kind, edgeSpeed);
                        CTeskOverlay src, got, want;
                        RandomPlane(src, w, h, density, ++seed);
                        ASSERT_EQ(got.Create(w, h), kit::Ok);
                        if (IsSubField(kind)) {
                            if (w < 7 || h < 7) {
                                // Below seven pixels either way the sub-field pass refuses, so
                                // there is no result to compare.
                                EXPECT_EQ(RunSubFieldPass(t, *src.Record(), *got.Record()), kMsgImageTooSmall);
                                continue;
                            }
                            ASSERT_EQ(RunSubFieldPass(t, *src.Record(), *got.Record()), 0);
                            ReferenceSubField(t, src, want);
                        } else {
                            ASSERT_EQ(RunOrdinaryPass(t, table, *src.Record(), *got.Record()), 0);
                            ReferencePass(t, table, src, want);
                        }
                        ASSERT_EQ(ArtOf(got), ArtOf(want))
                            << "kind " << kind << " table " << table << " " << w << "x" << h << " density " << density
                            << Show(ArtOf(src));
                    }
        }
}

// In the erosion case the corner (1, 1) has three neighbours in one group and goes, while (2, 1)
// has five, one more than edge speed 2 allows, and stays. The bridge at (4, 2) stays because its
// six neighbours form two groups.
TEST(OverlayFilterTest, HandDrawnPlanes)
{
    struct Case {
        const char* name;
        int kind, iterations, edgeSpeed;
        Art in, out;
    } cases[] = {
        {"boundary keeps the 16 border pixels of a square", Boundary, 1, 2,
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
         {".......", ".#####.", ".#...#.", ".#...#.", ".#...#.", ".#####.", "......."}},
        {"boundary also removes a single pixel", Boundary, 1, 2,
         {".....", ".....", "..#..", ".....", "....."}, {".....", ".....", ".....", ".....", "....."}},
        {"delete residues takes isolated pixels only; the border is never treated", DeleteResidues, 1, 2,
         {"#......", "...#...", ".......", ".##..#.", "......."},
         {"#......", ".......", ".......", ".##....", "......."}},
        {"erosion keeps a one-pixel bridge and removes an isolated pixel", NormalErosion, 1, 2,
         {".........", ".###.###.", ".#######.", ".###.###.", ".........", "..#......", "........."},
         {".........", "..#...#..", ".#######.", "..#...#..", ".........", ".........", "........."}},
        {"split objects is a plain erosion inside the border", SplitObjects, 1, 2,
         {"#####..", "#####..", "#####..", "###....", "......."},
         {"#####..", "####...", "##.....", "#......", "......."}},
        {"dilation at edge speed 5 grows by every neighbour", NormalDilation, 1, 5,
         {".......", ".......", "...#...", ".......", "......."},
         {".......", "..###..", "..###..", "..###..", "......."}},
        {"two dilation passes reach two pixels", DilateResidues, 2, 2,
         {".......", ".......", ".......", "...#...", ".......", ".......", "......."},
         {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        {"an odd count of passes keeps the source's first and last rows", DilateResidues, 1, 2,
         {"#......", ".......", ".......", "......#"}, {"#......", ".#.....", ".....#.", "......#"}},
        {"delete edge objects clears what touches the border, and what comes within a pixel", DeleteEdgeObjects, 1, 2,
         {"#........", "##.......", ".........", "....##...", "....##...", ".........", "......#..", "........."},
         {".........", ".........", ".........", "....##...", "....##...", ".........", ".........", "........."}},
        {"fill holes fills a ring but not a C", FillHoles, 1, 2,
         {"..........", ".###.###..", ".#.#.#....", ".###.###..", ".........."},
         {"..........", ".###.###..", ".###.#....", ".###.###..", ".........."}},
    };
    for (const Case& c : cases) {
        int r = -1;
        const Art got = Filtered(c.kind, c.in, c.iterations, c.edgeSpeed, &r);
        EXPECT_EQ(r, 0) << c.name;
        EXPECT_EQ(got, c.out) << c.name << Show(got);
    }
}

TEST(OverlayFilterTest, SpecialKindsRunOnceWhateverTheIterations)
{
    const Art in = {"........", ".######.", ".######.", ".######.", ".######.", "........"};
    EXPECT_EQ(Filtered(Boundary, in, 7), Filtered(Boundary, in, 1));
    EXPECT_EQ(Filtered(DeleteResidues, in, 4), Filtered(DeleteResidues, in, 1));
}

TEST(OverlayFilterTest, ThinningAndGrowingKeepTheObjects)
{
    // Two blobs a pixel apart and a thin line.
    Art in(40, std::string(40, '.'));
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 15; ++x)
            in[std::size_t(y)][std::size_t(x)] = '#';
    for (int y = 5; y < 20; ++y)
        for (int x = 17; x < 30; ++x)
            in[std::size_t(y)][std::size_t(x)] = '#';
    for (int x = 5; x < 35; ++x)
        in[30][std::size_t(x)] = '#';
    CTeskOverlay source;
    Draw(source, in);
    ASSERT_EQ(ObjectCount(source), 3);
    // Each filter starts again from the same source, so the iteration counts do not add up.
    for (int iterations : {1, 3, 10, 25}) {
        COverlayFilter grow(DontMerge, &source, iterations, 2);
        ASSERT_EQ(grow.Run(), 0);
        EXPECT_EQ(ObjectCount(*grow.GetResult()), 3) << "don't merge, " << iterations;
        COverlayFilter thin(KeepResidues, &source, iterations, 2);
        ASSERT_EQ(thin.Run(), 0);
        EXPECT_EQ(ObjectCount(*thin.GetResult()), 3) << "keep residues, " << iterations;
        // The blobs end at column 14 and begin again at column 17, so one plain pass sets columns
        // 15 and 16 and joins them.
        COverlayFilter plain(DilateResidues, &source, iterations, 2);
        ASSERT_EQ(plain.Run(), 0);
        EXPECT_LT(ObjectCount(*plain.GetResult()), 3) << "a plain dilation merges, " << iterations;
    }
}

TEST(OverlayFilterTest, PlainKindsAreOpenCvsErodeAndDilateInside)
{
    CTeskOverlay source;
    RandomPlane(source, 150, 97, 0.6, 7);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, {3, 3});
    // These kinds follow the 3 x 3 rectangle: SplitObjects keeps a pixel only if all eight
    // neighbours are set, and DilateResidues sets one as soon as one neighbour is. NormalDilation
    // does the same at edge speed 5.
    struct Case {
        int kind, edgeSpeed;
        bool erode;
    } cases[] = {{SplitObjects, 2, true}, {DilateResidues, 2, false}, {NormalDilation, 5, false}};
    for (const Case& c : cases)
        for (int iterations : {1, 2, 5}) {
            COverlayFilter filter(c.kind, &source, iterations, c.edgeSpeed);
            ASSERT_EQ(filter.Run(), 0);
            cv::Mat want;
            if (c.erode)
                cv::erode(MatOf(source), want, kernel, {-1, -1}, iterations);
            else
                cv::dilate(MatOf(source), want, kernel, {-1, -1}, iterations);
            // The border rows and columns are never treated, so only pixels further in
            // than the passes reach agree.
            const cv::Mat got = MatOf(*filter.GetResult());
            // An untreated border pixel can affect one pixel further in with each pass. After five
            // passes a band of five is left out on each side, so 140 x 87 of the 150 x 97 plane is
            // compared.
            const cv::Rect inner(iterations, iterations, source.Width() - 2 * iterations, source.Height() - 2 * iterations);
            EXPECT_EQ(cv::countNonZero(got(inner) != want(inner)), 0) << c.kind << ", " << iterations;
        }
}

TEST(OverlayFilterTest, SubFieldKindsNeedSevenPixels)
{
    OptionTable::DefineOptions();
    const Art small = {"......", ".####.", ".####.", ".####.", ".####.", "......"};
    int r = 0;
    Filtered(KeepResidues, small, 1, 2, &r);
    EXPECT_EQ(r, kMsgImageTooSmall);
    Filtered(DontMerge, small, 1, 2, &r);
    EXPECT_EQ(r, kMsgImageTooSmall);
    // An ordinary kind accepts the same 6 x 6 plane, so the limit belongs to the sub-field pass
    // alone.
    Filtered(SplitObjects, small, 1, 2, &r);
    EXPECT_EQ(r, 0);
}

TEST(OverlayFilterTest, AStopAsksEndsTheRunAndLeavesTheSource)
{
    CTeskOverlay source;
    RandomPlane(source, 300, 400, 0.5, 3);
    const Art before = ArtOf(source);
    for (int kind : {NormalErosion, DontMerge, FillHoles}) {
        COverlayFilter filter(kind, &source, 5, 2);
        int calls = 0;
        // Lets two progress calls through and refuses the third, so each kind has to report at
        // least three times on this plane for the stop to take effect.
        filter.SetProgress([&](int, int, const QString&) { return ++calls < 3; });
        EXPECT_EQ(filter.Run(), kMsgCancelled) << kind;
        EXPECT_EQ(ArtOf(source), before);
    }
}
