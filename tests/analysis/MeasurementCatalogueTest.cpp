/*
 * Checks the catalogue of 55 measurements, from the plane geometry and line walking beneath it to
 * the text in which a selection is stored. Most tests put trace points or an object record into a
 * shared context, have a catalogue entry measure, and read the number back from a fake sheet at
 * the entry's column and the given row. An entry that still lacks points returns 0 and writes no
 * cell, so success alone does not prove a value. Points, cells, calibration and entry columns
 * persist within a test, which is why the steps clear points or change rows between measurements.
 */
#include "analysis/MeasurementCatalogue.h"

#include "AnalysisFakes.h"

#include "analysis/LineWalk.h"
#include "analysis/ObjectStatistics.h"

#include <QSet>
#include <cmath>
#include <numbers>

namespace {

// Four fields and 51 more make 55, one for each entry, each closed by a comma: 8 + 102 = 110
// characters. An x leaves an entry unselected, and columns are stored counting from 1, so entries
// 2 and 3 get columns 0 and 1.
const QString kDefaultList = "x,x,1,2," + QString("x,").repeated(51);

class CatalogueTest : public AnalysisTest {
protected:
    void SetUp() override
    {
        AnalysisTest::SetUp();
        ctx.SetMeasuredDocument(&image);
    }
    // Points are added to those already traced; a test that starts a new shape must call
    // ClearTracePoints first.
    void Click(std::initializer_list<CIntPoint> points)
    {
        for (const CIntPoint& p : points)
            ctx.AddTracePoint(p);
    }
    // Measures one entry into column 7 and returns the cell, or -12345 if the cell is empty. Cells
    // are not cleared between calls, so to see that an entry wrote nothing a test must pass a row
    // that no earlier call filled.
    double Manual(int entry, int row = 0)
    {
        CMeasurement& m = ctx.Catalogue()[entry];
        m.selected = true;
        m.column = 7;
        EXPECT_EQ(m.MeasureManual(ctx, row), 0);
        return sheet.Has(7, row) ? sheet.At(7, row) : -12345.0;
    }
    FakeImage image{20, 20};
};

} // namespace

TEST(PlaneGeometry, SlopesDirectionsAndAngles)
{
    // Equal x gives NaN instead of an infinite slope, so a vertical line has no slope.
    EXPECT_TRUE(std::isnan(Slope({1, 5}, {1, 9})));
    EXPECT_DOUBLE_EQ(Slope({3, 4}, {1, 0}), 2.0);
    const double pi = std::numbers::pi;
    // The direction is that of a as seen from b, in radians. Straight left is pi and not -pi, and
    // points below the axis in y give negative values.
    struct Case {
        CDoublePoint a, b;
        double direction;
    } cases[] = {{{1, 0}, {0, 0}, 0}, {{0, 1}, {0, 0}, pi / 2}, {{0, -1}, {0, 0}, -pi / 2},
                 {{-1, 0}, {0, 0}, pi}, {{-1, -1}, {0, 0}, -3 * pi / 4}, {{-1, 1}, {0, 0}, 3 * pi / 4}};
    for (const Case& k : cases)
        EXPECT_NEAR(Direction(k.a, k.b), k.direction, 1e-12);
    EXPECT_NEAR(VertexAngle({10, 0}, {0, 0}, {0, 10}), pi / 2, 1e-12);
    // The arms point to -3 pi / 4 and 3 pi / 4. Their plain difference is 3 pi / 2, so the result
    // has to be folded back to the smaller angle, pi / 2.
    EXPECT_NEAR(VertexAngle({-1, -1}, {0, 0}, {-1, 1}), pi / 2, 1e-12); // across the pi seam
    EXPECT_NEAR(VertexAngle({1, 0}, {0, 0}, {-1, 0}), pi, 1e-12);
    EXPECT_DOUBLE_EQ(PixelDistance({0, 0}, {3, 4}), 5.0);
}

TEST(LineWalk, ExcludesTheEndAndPinsTies)
{
    std::vector<CIntPoint> p;
    WalkLine({0, 0}, {3, 0}, p);
    EXPECT_EQ(p, (std::vector<CIntPoint>{{0, 0}, {1, 0}, {2, 0}}));
    // The vector still holds three points from the walk before; an empty result shows that
    // WalkLine replaces its content and that a line without length has no pixels.
    WalkLine({2, 2}, {2, 2}, p);
    EXPECT_TRUE(p.empty());
    // At x = 1 the exact y is 0.5 and at x = 3 it is 1.5; both ties go to the larger y, towards
    // the end. Walked back from (4, 2), the same ties go to the smaller y. A line and its reverse
    // therefore visit different pixels.
    WalkLine({0, 0}, {4, 2}, p);
    EXPECT_EQ(p, (std::vector<CIntPoint>{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));
    WalkLine({4, 2}, {0, 0}, p);
    EXPECT_EQ(p, (std::vector<CIntPoint>{{4, 2}, {3, 1}, {2, 1}, {1, 0}}));
    // Here y is the longer axis and x falls by 0.4 a step: -0.4, -0.8, -1.2 and -1.6 round to 0,
    // -1, -1 and -2.
    WalkLine({0, 0}, {-2, 5}, p);
    EXPECT_EQ(p, (std::vector<CIntPoint>{{0, 0}, {0, 1}, {-1, 2}, {-1, 3}, {-2, 4}}));
}

TEST(Catalogue, HoldsTheFiftyFiveEntries)
{
    MeasurementCatalogue cat;
    ASSERT_EQ(cat.Count(), 55);
    // The modes are a set of bits that can be combined. The kind is 0 for point entries, 1 for
    // distances, 2 for angles and 3 for areas and the object count.
    struct Row {
        int index;
        const char *name, *header, *unit, *category;
        unsigned modes;
        int kind;
    } rows[] = {
        {0, "Intensity", "Inten", "graylev", "Point", kModeTrace | kModeTrack, 0},
        {4, "Angle in Radians", "Angle", "radians", "Line", kModeTrace, 2},
        {5, "Angle in Degrees", "Angle", "degrees", "Line", kModeTrace, 2},
        {11, "Area", "Area", "sq pixels", "Area", kModeTrace | kModeFill | kModeAuto, 3},
        {18, "Cumulative Distance", "C Dist", "pixels", "Line", kModeTrace | kModeTrack, 1},
        {32, "Number of Pixels", "# Pixels", "--", "Area", kModeTrace | kModeFill | kModeAuto, 3},
        {35, "Number of Objects", "Obj Count", "--", "Special", kModeAuto, 3},
        {39, "Sum of X Squared", "Sum x^2", "sq pixels", "Area", kModeTrace | kModeFill | kModeAuto, 3},
        {49, "Saturation Value", "Sat", "percent", "Point", kModeTrace | kModeTrack, 0},
        {53, "Volume", "Volume", "cubic pix", "Area", kModeTrace | kModeFill | kModeAuto, 3},
        {54, "Total Intensity", "Tot Inten", "graylev", "Area", kModeTrace | kModeFill | kModeAuto, 3},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(cat[r.index].Name(), r.name) << r.index;
        EXPECT_EQ(cat[r.index].Header(), r.header) << r.index;
        EXPECT_EQ(cat[r.index].GetUnitText(), r.unit) << r.index;
        EXPECT_EQ(cat[r.index].Category(), r.category) << r.index;
        EXPECT_EQ(cat[r.index].Modes(), r.modes) << r.index;
        EXPECT_EQ(cat[r.index].TraceKind(), r.kind) << r.index;
    }
    // A set drops duplicates, so a size of 55 proves that the names are all different.
    QSet<QString> names;
    for (int i = 0; i < cat.Count(); ++i) {
        EXPECT_FALSE(cat[i].Header().isEmpty()) << i;
        EXPECT_FALSE(cat[i].GetUnitText().isEmpty()) << i;
        names.insert(cat[i].Name());
    }
    EXPECT_EQ(names.size(), 55);
    EXPECT_FALSE(names.contains(QString()));
}

// The record is filled by hand with small, mostly distinct numbers, so that an entry reading the
// wrong field gives a wrong value. No image pixels are involved.
TEST_F(CatalogueTest, ObjectEntriesFromOneRecord)
{
    CObjectStatistics r;
    r.pixelCount = 4;
    r.sumX = 7; // integer centre 1
    r.sumY = 10; // 2
    r.intensitySum = 0;
    r.redSum = 40;
    r.greenSum = 60;
    r.blueSum = 100;
    r.perimeter = 8;
    r.area = 4;
    r.maximalPerimeter = 10;
    r.perimeterH = 1;
    r.perimeterV = 2;
    r.perimeterD = 3;
    r.calSumX = 11;
    r.calSumXX = 12;
    r.calSumXY = 13;
    r.volume = 99;
    r.calMajorEnd1 = {0, 0};
    r.calMajorEnd2 = {3, 4};
    r.calMinorEnd1 = {1, 1};
    r.calMinorEnd2 = {1, 3};
    ctx.currentRecord = &r;
    const double pi = std::numbers::pi;
    // Centres divide in whole numbers: 7 / 4 gives 1 and 10 / 4 gives 2. The weighted centres, 15
    // and 16, fall back to the same values because the intensity sum is 0. Entry 17 is the squared
    // perimeter over the area, 64 / 4 = 16, and the colour means are 40 / 4, 60 / 4 and 100 / 4.
    struct Case {
        int entry;
        double value;
    } cases[] = {
        {11, 4},      {12, 0},  {13, 1},        {14, 2},  {15, 1}, {16, 2},         {17, 16},
        {19, std::sqrt(16 / pi)}, {24, 5}, {25, 4.0 / 3}, {30, 2}, {32, 4}, {33, 8}, {34, 4 * pi * 4 / 64},
        {36, 10},     {37, 11}, {39, 12},       {41, 13}, {42, 1}, {43, 2},         {44, 3},
        {50, 10},     {51, 15}, {52, 25},       {53, 99}, {54, 0}, {22, 3},         {23, 4},
    };
    for (const Case& k : cases) {
        CMeasurement& m = ctx.Catalogue()[k.entry];
        m.selected = true;
        m.column = 0;
        // The entry number doubles as the row, so each value has its own cell in column 0 and
        // cannot be mistaken for an earlier one.
        ASSERT_EQ(m.MeasureObject(ctx, k.entry), 0) << k.entry;
        EXPECT_NEAR(sheet.At(0, k.entry), k.value, 1e-12) << "entry " << k.entry;
    }
    // If Compute fails the expression yields 0, which is not NaN, so an error cannot pass as the
    // missing slope of the vertical minor axis.
    EXPECT_TRUE(std::isnan(ctx.Catalogue()[31].Compute(ctx) == 0 ? ctx.Catalogue()[31].value : 0)); // vertical minor
    // Weighted centre: truncated, then calibrated.
    r.intensitySum = 10;
    r.sumXI = 19; // 1.9 -> 1
    r.sumYI = 37; // 3.7 -> 3
    // Two pixels now make one unit. The truncated centres 1 and 3 become 0.5 and 1.5; calibrating
    // before truncating would give other values, since 1.9 / 2 is 0.95.
    image.cal.CalibrateScaling(2, 1);
    ASSERT_EQ(ctx.Catalogue()[15].Compute(ctx), 0);
    EXPECT_DOUBLE_EQ(ctx.Catalogue()[15].value, 0.5);
    ASSERT_EQ(ctx.Catalogue()[16].Compute(ctx), 0);
    EXPECT_DOUBLE_EQ(ctx.Catalogue()[16].value, 1.5);
    ASSERT_EQ(ctx.Catalogue()[13].Compute(ctx), 0);
    EXPECT_DOUBLE_EQ(ctx.Catalogue()[13].value, 0.5);
    // No pixels: no centre.
    r.pixelCount = 0;
    ctx.Catalogue()[13].Compute(ctx);
    EXPECT_TRUE(std::isnan(ctx.Catalogue()[13].value));
}

TEST_F(CatalogueTest, AreaEntriesWaitForAnOutlineInTraceMode)
{
    CObjectStatistics r;
    r.area = 3;
    ctx.currentRecord = &r;
    CMeasurement& area = ctx.Catalogue()[kMeasArea];
    area.column = 0;
    // In trace mode three points are not yet an outline: the call succeeds but leaves the cell
    // empty, and the fourth point releases the value. In another mouse mode the record is written
    // with no points at all.
    image.mouseMode = kMouseModeTrace;
    Click({{0, 0}, {1, 0}, {1, 1}});
    EXPECT_EQ(area.MeasureObject(ctx, 0), 0);
    EXPECT_FALSE(sheet.Has(0, 0));
    Click({{0, 1}});
    EXPECT_EQ(area.MeasureObject(ctx, 0), 0);
    EXPECT_DOUBLE_EQ(sheet.At(0, 0), 3);
    image.mouseMode = 9;
    ctx.ClearTracePoints();
    EXPECT_EQ(area.MeasureObject(ctx, 1), 0);
    EXPECT_DOUBLE_EQ(sheet.At(0, 1), 3);
}

TEST_F(CatalogueTest, PointLineAndAngleEntries)
{
    image.SetRgb(4, 5, 200, 100, 100);
    image.SetGrey(6, 6, 90);
    image.cal.CalibrateScaling(2, 1);
    Click({{4, 5}});
    EXPECT_DOUBLE_EQ(Manual(kMeasX), 2.0);
    EXPECT_DOUBLE_EQ(Manual(kMeasY), 2.5);
    EXPECT_DOUBLE_EQ(Manual(45), 200);
    EXPECT_DOUBLE_EQ(Manual(47), 100);
    // The largest channel is 200 and the smallest 100. Their sum, 300, is above 255, so the spread
    // of 100 is divided by 510 - 300 = 210 and scaled to percent.
    EXPECT_NEAR(Manual(49), 100.0 / 210 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(Manual(48), 0.0); // pure red
    // Lines and angles wait for their points.
    EXPECT_DOUBLE_EQ(Manual(6, 1), -12345.0);
    ctx.ClearTracePoints();
    // Without the scaling set above, the distance below comes out in pixels: 10, not 5.
    image.cal.UncalibrateXY();
    Click({{10, 0}, {0, 0}, {0, 10}});
    EXPECT_NEAR(Manual(5), 90.0, 1e-12);
    EXPECT_NEAR(Manual(4), std::numbers::pi / 2, 1e-12);
    EXPECT_DOUBLE_EQ(Manual(6), 10.0);
    EXPECT_TRUE(std::isnan(Manual(10)));
    ctx.ClearTracePoints();
    Click({{6, 6}});
    EXPECT_TRUE(std::isnan(Manual(48))); // grey has no hue
    EXPECT_DOUBLE_EQ(Manual(kMeasIntensity), 90);
}

TEST_F(CatalogueTest, TallyAndCumulativeDistance)
{
    CMeasurement& tally = ctx.Catalogue()[kMeasTally];
    tally.column = 0;
    Click({{1, 1}});
    // Each measurement raises the count before writing it, so the second call writes 2 and the
    // first one after SetCount(0) writes 1.
    tally.MeasureManual(ctx, 0);
    tally.MeasureManual(ctx, 1);
    EXPECT_DOUBLE_EQ(sheet.At(0, 1), 2);
    EXPECT_EQ(tally.SetCount(0), 0);
    tally.MeasureManual(ctx, 2);
    EXPECT_DOUBLE_EQ(sheet.At(0, 2), 1);

    ctx.ClearTracePoints();
    CMeasurement& cd = ctx.Catalogue()[kMeasCumulativeDistance];
    cd.column = 1;
    Click({{0, 0}});
    EXPECT_EQ(cd.MeasureManual(ctx, 0), 0);
    EXPECT_FALSE(sheet.Has(1, 0));
    Click({{3, 4}});
    cd.MeasureManual(ctx, 0);
    EXPECT_DOUBLE_EQ(sheet.At(1, 0), 5);
    // The new leg from (3, 4) to (3, 10) is 6 long and is added to the 5 already travelled.
    Click({{3, 10}});
    cd.MeasureManual(ctx, 1);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1), 11);
    // The entry takes the last leg off while that point is still in the context: 11 - 6 = 5. Only
    // then is the point itself removed, so the entry can still measure the leg it gives back.
    EXPECT_EQ(cd.RemoveLastPoint(ctx, 1), 0);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1), 5);
    ctx.RemoveLastTracePoints(1);
    // The cell is emptied to show that Rewrite really writes. It takes no row, and the value
    // returns to row 1, where the last one stood.
    sheet.cells.erase({1, 1});
    EXPECT_EQ(cd.Rewrite(ctx), 0);
    EXPECT_DOUBLE_EQ(sheet.At(1, 1), 5);

    // Entries without their own slots refuse them.
    CMeasurement& area = ctx.Catalogue()[kMeasArea];
    // The three point calls return 20465 and SetCount returns 20403, yet the message shown is
    // 20403 for each, hence four of them.
    EXPECT_EQ(area.Rewrite(ctx), 20465);
    EXPECT_EQ(area.RemoveLastPoint(ctx, 0), 20465);
    EXPECT_EQ(area.PointAdded(ctx), 20465);
    EXPECT_EQ(area.SetCount(3), 20403);
    EXPECT_EQ(ShownCount(prompter, 20403), 4);
    // Removing zero points is refused, while asking for more than the two that remain simply
    // empties the trace.
    EXPECT_EQ(ctx.RemoveLastTracePoints(0), 20403);
    EXPECT_EQ(ctx.RemoveLastTracePoints(10), 0);
    EXPECT_EQ(ctx.GetTracePointCount(), 0);
}

TEST_F(CatalogueTest, LinePixelsAndLineIntensity)
{
    // Pixel (0, 0) now reads as (100, 200). Each pixel of the line takes one row from the starting
    // row down; the end point is left out, so three pixels fill rows 4 to 6.
    image.cal.CalibrateTranslation({0, 0}, {100, 200});
    Click({{0, 0}, {3, 0}});
    CMeasurement& lx = ctx.Catalogue()[kMeasLineX];
    lx.column = 0;
    ASSERT_EQ(lx.MeasureManual(ctx, 4), 0);
    EXPECT_DOUBLE_EQ(sheet.At(0, 4), 100);
    EXPECT_DOUBLE_EQ(sheet.At(0, 5), 101);
    EXPECT_DOUBLE_EQ(sheet.At(0, 6), 102);
    EXPECT_FALSE(sheet.Has(0, 7));
    CMeasurement& ly = ctx.Catalogue()[kMeasLineY];
    ly.column = 1;
    ASSERT_EQ(ly.MeasureManual(ctx, 0), 0);
    EXPECT_DOUBLE_EQ(sheet.At(1, 2), 200);

    // Width 3 across a horizontal line: the mean of the column, inside the image.
    ctx.ClearTracePoints();
    // In column x the three rows hold 10, 20 + x and 60, so each position along the line has its
    // own mean: 92 / 3 at x = 2 and 94 / 3 at x = 4.
    for (int x = 0; x < 20; ++x) {
        image.SetGrey(x, 0, 10);
        image.SetGrey(x, 1, 20 + x);
        image.SetGrey(x, 2, 60);
    }
    Opt(IntOpt::LineIntenWidth) = 3;
    Click({{2, 1}, {5, 1}});
    CMeasurement& li = ctx.Catalogue()[kMeasLineIntensity];
    li.column = 2;
    ASSERT_EQ(li.MeasureManual(ctx, 0), 0);
    EXPECT_DOUBLE_EQ(sheet.At(2, 0), (10 + 22 + 60) / 3.0);
    EXPECT_DOUBLE_EQ(sheet.At(2, 2), (10 + 24 + 60) / 3.0);
    EXPECT_FALSE(sheet.Has(2, 3));
    const KitBitmap& plane = image.planes[0];
    // The pixels that were averaged are also set in the first overlay plane: columns 2 to 4 over
    // rows 0 to 2. The end column, 5, was not measured and stays clear.
    for (int x = 2; x <= 4; ++x)
        for (int y = 0; y <= 2; ++y)
            EXPECT_TRUE(GetBit(plane, x, y)) << x << "," << y;
    EXPECT_FALSE(GetBit(plane, 5, 1));
    // At the top edge only the pixels inside count.
    ctx.ClearTracePoints();
    Click({{2, 0}, {4, 0}});
    ASSERT_EQ(li.MeasureManual(ctx, 10), 0);
    // The band would cover rows -1 to 1. The row outside is left out of both the sum and the
    // divisor, so two pixels are divided by 2 and not by 3.
    EXPECT_DOUBLE_EQ(sheet.At(2, 10), (10 + 22) / 2.0);
    // Width 1 reads the pixel itself and draws the segment.
    Opt(IntOpt::LineIntenWidth) = 1;
    ctx.ClearTracePoints();
    Click({{0, 5}, {0, 8}});
    ASSERT_EQ(li.MeasureManual(ctx, 20), 0);
    EXPECT_DOUBLE_EQ(sheet.At(2, 20), 0);
    ASSERT_FALSE(image.lines.empty());
    // The drawn segment reaches the end point, although that pixel gets no row in the sheet.
    EXPECT_EQ(image.lines.back().b, (CIntPoint{0, 8}));
}

TEST_F(CatalogueTest, LineWidthOutsideItsRangeIsHeldAtTheNearestBound)
{
    // Across a vertical segment at x = 10 the band runs along the row: pixel x holds x * x.
    for (int y = 5; y <= 7; ++y)
        for (int x = 0; x < 20; ++x)
            image.SetGrey(x, y, x * x);
    // The squares from 0 to 19 add up to 2470. A band 50 wide around x = 10 overhangs the image on
    // both sides, so all 20 pixels count.
    const double wholeRow = 2470.0 / 20; // the mean of x * x over 0..19: a band of 50 covers the row
    const struct {
        int stored;
        double value;
        bool segmentDrawn;
    } cases[] = {
        {1000000, wholeRow, false}, {51, wholeRow, false}, {50, wholeRow, false},
        {2, (81 + 100) / 2.0, false}, {1, 100, true}, {0, 100, true}, {-3, 100, true},
    };
    CMeasurement& li = ctx.Catalogue()[kMeasLineIntensity];
    li.column = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Opt(IntOpt::LineIntenWidth) = c.stored;
        ctx.ClearTracePoints();
        Click({{10, 5}, {10, 7}});
        // Segments from earlier cases stay in the list, so only growth since this point tells
        // whether this case drew one.
        const size_t lines = image.lines.size();
        ASSERT_EQ(li.MeasureManual(ctx, 0), 0);
        EXPECT_DOUBLE_EQ(sheet.At(2, 0), c.value);
        EXPECT_EQ(image.lines.size() > lines, c.segmentDrawn);
    }
}

TEST_F(CatalogueTest, ColumnUtilities)
{
    int lo = 0, hi = 0;
    // With nothing selected there is no range and nothing to shift; each function has its own
    // result for that.
    EXPECT_EQ(GetColumnRange(ctx.Catalogue(), &lo, &hi), 20636);
    EXPECT_EQ(ShiftColumns(ctx, true), 20598);
    MeasurementCatalogue& cat = ctx.Catalogue();
    // Selects three entries and puts them side by side. ShiftColumns moves such a block by its own
    // width, here 3, so columns 0 to 2 go to 3 to 5.
    auto place = [&](int a, int b, int c) {
        Select({2, 3, 11});
        cat[2].column = a;
        cat[3].column = b;
        cat[11].column = c;
    };
    // A block may end in the last column (255), not beyond it.
    place(251, 252, 253);
    EXPECT_EQ(ShiftColumns(ctx, true), 20172);
    EXPECT_EQ(cat[2].column, 251);
    place(250, 251, 252);
    EXPECT_EQ(ShiftColumns(ctx, true), 0);
    EXPECT_EQ(cat[11].column, 255);
    sheet.labelRebuilds = 0;
    place(0, 1, 2);
    EXPECT_EQ(ShiftColumns(ctx, false), 20171);
    EXPECT_EQ(ShiftColumns(ctx, true), 0);
    EXPECT_EQ(cat[2].column, 3);
    EXPECT_EQ(cat[11].column, 5);
    // The refused shift to the left did not rebuild the labels; only the one that moved the block
    // did.
    EXPECT_EQ(sheet.labelRebuilds, 1);
    EXPECT_EQ(ShiftColumns(ctx, false), 0);
    EXPECT_EQ(cat[2].column, 0);
    place(250, 251, 252);
    ASSERT_EQ(GetColumnRange(cat, &lo, &hi), 0);
    EXPECT_EQ(lo, 250);
    EXPECT_EQ(hi, 252);
    // The last argument names an entry to leave out. Column 251 belongs to entry 3, so it is taken
    // for entry 2 but not for entry 3 itself.
    EXPECT_TRUE(IsColumnInUse(cat, 251, 2));
    EXPECT_FALSE(IsColumnInUse(cat, 251, 3));
    // The first free row is below the longest selected column.
    sheet.PutCellNumber(251, 6, 1);
    sheet.PutCellNumber(9, 40, 1);
    EXPECT_EQ(LastUsedMeasurementRow(ctx), 7);
    MaxTraceKind(ctx);
    EXPECT_EQ(ctx.maxTraceKind, 3);
    Select({2, 6});
    MaxTraceKind(ctx);
    EXPECT_EQ(ctx.maxTraceKind, 1);
    EXPECT_FALSE(AxesNeeded(cat));
    Select({kMeasVolume});
    EXPECT_TRUE(AxesNeeded(cat));
    Select({25});
    EXPECT_TRUE(AxesNeeded(cat));
}

TEST_F(CatalogueTest, StoredSelection)
{
    MeasurementCatalogue& cat = ctx.Catalogue();
    EXPECT_EQ(kDefaultList.size(), 110);
    EXPECT_EQ(ParseAssignmentString(cat, kDefaultList), 0);
    EXPECT_TRUE(cat[kMeasX].selected);
    EXPECT_EQ(cat[kMeasX].column, 0);
    EXPECT_EQ(cat[kMeasY].column, 1);
    EXPECT_FALSE(cat[kMeasArea].selected);
    EXPECT_EQ(BuildAssignmentString(cat), kDefaultList);

    struct Case {
        const char* what;
        QString text;
        int result;
        // An invalid field gives 20074 and one message. Columns are stored as 1 to 256, so 0 and
        // 257 both fall outside. Text without its closing comma counts as an incomplete list and
        // is replaced without a message.
        bool shown;
    } bad[] = {
        {"zero field", "x,x,0," + QString("x,").repeated(52), 20074, true},
        {"letter field", "x,x,a," + QString("x,").repeated(52), 20074, true},
        {"negative column", "x,x,-3," + QString("x,").repeated(52), 20074, true},
        {"column past the sheet", "x,x,257," + QString("x,").repeated(52), 20074, true},
        {"overflowing number", "x,x,99999999999999999999," + QString("x,").repeated(52), 20074, true},
        {"no trailing comma", "x,x,1,2" , 20809, false},
    };
    for (const Case& k : bad) {
        prompter.shown.clear();
        // The bad text is put into the option first, so the checks below show that parsing
        // replaces it with a full 55-field list matching the catalogue.
        Opt(StrOpt::MeasurementsList) = k.text;
        EXPECT_EQ(ParseAssignmentString(cat, k.text), k.result) << k.what;
        EXPECT_EQ(ShownCount(prompter, 20074), k.shown ? 1 : 0) << k.what;
        EXPECT_EQ(prompter.shown.size(), k.shown ? 1u : 0u) << k.what;
        EXPECT_EQ(Opt(StrOpt::MeasurementsList), BuildAssignmentString(cat)) << k.what;
        EXPECT_EQ(Opt(StrOpt::MeasurementsList).count(','), 55) << k.what;
    }
    // After an invalid field, the defaults with Area in C.
    ParseAssignmentString(cat, "x,x,0,");
    EXPECT_EQ(cat[kMeasArea].column, 2);
    EXPECT_TRUE(cat[kMeasArea].selected);

    // Thirty fields: those as stored, the rest from the defaults, silently.
    prompter.shown.clear();
    // Four fields and 26 more give 30. The stored 5 becomes column 4, and entry 11 lies within the
    // 30, so its x counts and the default for Area is not used.
    QString thirty = "5,x,x,x," + QString("x,").repeated(26);
    EXPECT_EQ(ParseAssignmentString(cat, thirty), 20809);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(cat[0].column, 4);
    EXPECT_FALSE(cat[kMeasX].selected);
    EXPECT_FALSE(cat[kMeasArea].selected); // field 12 said x
    EXPECT_EQ(Opt(StrOpt::MeasurementsList), "5," + QString("x,").repeated(54));
    // Only ten fields are stored, so entry 11 lies beyond them and takes the default, column 2.
    QString short10 = "x,x,x,x," + QString("x,").repeated(6);
    EXPECT_EQ(ParseAssignmentString(cat, short10), 20809);
    EXPECT_TRUE(cat[kMeasArea].selected);
    EXPECT_EQ(cat[kMeasArea].column, 2);

    // A full selection round-trips.
    QString all;
    // Every third entry is left out and the others use their own number as column, which leaves
    // gaps: x, 2, 3, x, 5, 6 and so on. The text must come back unchanged, gaps included.
    for (int i = 0; i < 55; ++i)
        all += i % 3 ? QString::number(i + 1) + "," : QString("x,");
    EXPECT_EQ(ParseAssignmentString(cat, all), 0);
    EXPECT_EQ(BuildAssignmentString(cat), all);
}
