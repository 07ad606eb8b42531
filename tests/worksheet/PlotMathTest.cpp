/*
 * Checks the arithmetic behind the graph without painting anything. ReadSeries takes points from
 * the worksheet, AxesFor and AxisFor choose limits and step, TickValues and the grid functions
 * derive positions from them, and AxisScale turns values into pixels. RegressionFor fits a line
 * and samples it within the axes. Expected numbers are worked out by hand, and a separate test
 * runs the axis code at the limits of a double.
 */
#include "sheet/SheetModel.h"
#include "worksheet/PlotMath.h"
#include "worksheet/WorksheetCells.h"

#include "core/OptionTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The minimum and maximum are the data's extremes, and the other numbers are the expected axis. On
// a logarithmic axis low and high are values, not exponents, while step counts decades between
// labels.
struct AxisCase {
    const char* name;
    double minimum, maximum;
    bool logarithmic;
    double low, high, step;
};

} // namespace

TEST(PlotAxis, LimitsAndSteps)
{
    // For 0 to 50 the step is 10. Low is trunc(0 / 10) * 10 = 0, which equals the minimum and so
    // moves down to -10, and high is trunc((50 + 10) / 10) * 10 = 60. For 0.1 to 0.9 low is
    // trunc(0.1 / 0.2) * 0.2 = 0, already below the minimum, so it stays.
    const AxisCase cases[] = {
        // range 50: unit 1, first step with 50 / step < 6 is 10; low equals min, one lower.
        {"0 to 50", 0, 50, false, -10, 60, 10},
        // range 7: unit 0.1; 7 / 2 < 6; low trunc(3 / 2) * 2 = 2; high trunc(12 / 2) * 2 = 12.
        {"3 to 10", 3, 10, false, 2, 12, 2},
        // a negative minimum always gets a step below: trunc(-7 / 5) * 5 = -5, then -10.
        {"negative minimum", -7, 12, false, -10, 15, 5},
        // high lands on max: trunc((20 + 5) / 5) * 5 = 25 is not 20, so no extra step.
        {"max on a step", 5, 20, false, 0, 25, 5},
        // range 0.8: unit 0.01; 0.8 / 0.2 < 6.
        {"fractional range", 0.1, 0.9, false, 0, 1.0, 0.2},
        // all values 5: widened to 4..6, range 2, step 0.5, low 4 equals min -> 3.5.
        {"equal values", 5, 5, false, 3.5, 6.5, 0.5},
        {"equal zeros", 0, 0, false, -1.5, 1.5, 0.5},
        // decades -1..3 -> 0.1 to 1000, D = 5 decades, one label per decade.
        {"log 3 to 250", 3, 250, true, 0.1, 1000, 1},
        // min at or below 0 becomes 1: 0.1 to 100000, D = 7, step 2.
        {"log with non-positive min", -4, 20000, true, 0.1, 100000, 2},
        // decades -4..7: D = 12, 12 / 2 = 6.
        {"log wide", 0.002, 5e6, true, 1e-4, 1e7, 2},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisRange a = AxisFor(c.minimum, c.maximum, c.logarithmic);
        // The tolerance grows with the limit but does not shrink below 1e-12: a limit of 1e7 may
        // be off by 1e-5, one near zero by 1e-12.
        EXPECT_NEAR(a.low, c.low, 1e-12 * std::max(1.0, std::fabs(c.low)));
        EXPECT_NEAR(a.high, c.high, 1e-12 * std::max(1.0, std::fabs(c.high)));
        EXPECT_NEAR(a.step, c.step, 1e-12);
        EXPECT_EQ(a.logarithmic, c.logarithmic);
    }
}

TEST(PlotAxis, EmptyAxesAndGrid)
{
    const AxisRange lin = EmptyAxis(false), lg = EmptyAxis(true);
    EXPECT_EQ(lin.low, 0);
    EXPECT_EQ(lin.high, 100);
    EXPECT_EQ(lin.step, 20);
    EXPECT_EQ(TickValues(lin), (std::vector<double>{0, 20, 40, 60, 80, 100}));
    // Five major intervals of ten minor steps give 50 lines, because the line at the upper limit
    // is not included.
    EXPECT_EQ(MinorGrid(lin).size(), 50u);
    EXPECT_EQ(lg.low, 1);
    EXPECT_EQ(lg.high, 1000);
    EXPECT_EQ(TickValues(lg), (std::vector<double>{1, 10, 100, 1000}));
    // Each decade contributes the multiples 1 to 9 of its power of ten. Three decades give 27
    // lines, so index 9 starts the second decade at 10 and index 26 is 9 * 100.
    const std::vector<double> minor = MinorGrid(lg);
    ASSERT_EQ(minor.size(), 27u);
    EXPECT_EQ(minor[0], 1);
    EXPECT_EQ(minor[8], 9);
    EXPECT_EQ(minor[9], 10);
    EXPECT_EQ(minor[26], 900);
}

TEST(PlotAxis, LastGridLineSurvivesRounding)
{
    // Adding 0.1 seven times overshoots 0.7; counted steps keep the line at the top.
    const AxisRange a{0, 0.7, 0.1, false};
    const std::vector<double> major = MajorGrid(a);
    // Lines at 0, 0.1 and so on up to 0.7 make eight. Losing the top one to rounding would leave
    // seven.
    ASSERT_EQ(major.size(), 8u);
    EXPECT_NEAR(major.back(), 0.7, 1e-12);
    EXPECT_EQ(MinorGrid(a).size(), 70u);
}

TEST(PlotAxis, LogTicksFollowStepButGridEveryDecade)
{
    // The limits are 1e-4 and 1e7, twelve decades counting both ends, with a label on every second
    // one. The labels run from 1e-4 to 1e6, so the last stays one decade below the top.
    const AxisRange a = AxisFor(0.002, 5e6, true);
    EXPECT_EQ(MajorGrid(a).size(), 12u);
    const std::vector<double> ticks = TickValues(a);
    ASSERT_EQ(ticks.size(), 6u);
    EXPECT_NEAR(ticks[1], 1e-2, 1e-15);
    EXPECT_NEAR(ticks[5], 1e6, 1e-6);
}

TEST(PlotAxis, DataNearTheLimitsOfADoubleGetsSaneTicks)
{
    // At these extremes simple arithmetic fails: the span from -DBL_MAX to DBL_MAX is itself
    // infinite, and adding a step above DBL_MAX overflows. The results must still be finite and
    // enclose the data, so an axis whose data reaches DBL_MAX has to end exactly there.
    const struct {
        const char* name;
        double minimum, maximum;
    } cases[] = {
        {"near 1e308", 1e308, 1.7e308},
        {"up to the largest double", 1.5e308, DBL_MAX},
        {"all the largest double", DBL_MAX, DBL_MAX},
        {"near -1e308", -DBL_MAX, -1e308},
        {"all -1.7e308", -1.7e308, -1.7e308},
        {"spanning both", -DBL_MAX, DBL_MAX},
        {"spanning 1e308", -1e308, 1e308},
        {"smallest normals", DBL_MIN, 4 * DBL_MIN},
        {"all the smallest normal", DBL_MIN, DBL_MIN},
        {"around zero by the smallest normal", -DBL_MIN, DBL_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AxisRange a = AxisFor(c.minimum, c.maximum, false);
        ASSERT_TRUE(std::isfinite(a.low) && std::isfinite(a.high) && std::isfinite(a.step));
        EXPECT_GT(a.step, 0);
        EXPECT_LE(a.low, c.minimum);
        EXPECT_GE(a.high, c.maximum);
        const std::vector<double> ticks = TickValues(a);
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_LE(ticks.size(), 12u);
        // Strict growth also catches a step so small beside the limits that adding it changes
        // nothing.
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_TRUE(std::isfinite(ticks[i])) << i;
            if (i > 0) {
                EXPECT_GT(ticks[i], ticks[i - 1]) << i;
            }
        }
        EXPECT_LE(ticks.front(), c.minimum);
        EXPECT_GE(ticks.back(), c.maximum);
        const std::vector<double> minor = MinorGrid(a);
        for (size_t i = 1; i < minor.size(); ++i)
            EXPECT_GT(minor[i], minor[i - 1]) << i;
        // The data lands on the plot, the limits on its edges.
        const AxisScale scale(a, 100, 500, false);
        // The scale starts at pixel 100 and is 500 long, so the upper limit falls on 600.
        EXPECT_EQ(scale.ToPixel(a.low), 100);
        EXPECT_EQ(scale.ToPixel(a.high), 600);
        EXPECT_GE(scale.ToPixel(c.minimum), 100);
        EXPECT_LE(scale.ToPixel(c.maximum), 600);
        EXPECT_LE(scale.ToPixel(c.minimum), scale.ToPixel(c.maximum));
    }
    // Logarithmic axes over the same positive extremes.
    for (const auto& range : {std::pair{1e308, DBL_MAX}, std::pair{DBL_MIN, 1e-300}, std::pair{DBL_MIN, DBL_MAX}}) {
        const AxisRange a = AxisFor(range.first, range.second, true);
        ASSERT_TRUE(std::isfinite(a.low) && std::isfinite(a.high));
        EXPECT_GT(a.low, 0);
        EXPECT_LE(a.low, range.first);
        // The next decade above 1e308 is not representable as a double, so the top cannot be a
        // whole power of ten here. The allowance covers the rounding of a limit computed through
        // logarithms.
        EXPECT_GE(a.high, range.second * (1 - 1e-15));
        const std::vector<double> ticks = TickValues(a);
        ASSERT_GE(ticks.size(), 2u);
        for (size_t i = 1; i < ticks.size(); ++i)
            EXPECT_GT(ticks[i], ticks[i - 1]);
        const AxisScale scale(a, 500, 400, true);
        // With the last argument true the axis grows upwards: pixel 500 is the low end and 500 -
        // 400 = 100 the high end.
        EXPECT_EQ(scale.ToPixel(a.low), 500);
        EXPECT_EQ(scale.ToPixel(a.high), 100);
    }
}

TEST(PlotLayout, CentredSquareAndSizes)
{
    const PlotRect p = PlotLayout(0, 0, 400, 300);
    // side 300 -> 210; left 200 - 105.
    EXPECT_EQ(p.left, 95);
    // The plot takes 0.7 of the shorter side and is centred both ways: 200 + 105 = 305 across, 150
    // - 105 = 45 and 150 + 105 = 255 down.
    EXPECT_EQ(p.right, 305);
    EXPECT_EQ(p.top, 45);
    EXPECT_EQ(p.bottom, 255);
    EXPECT_EQ(TickLength(p), 3);
    EXPECT_EQ(SymbolSize(p), 2);
    EXPECT_EQ(AxisCharHeight(p), 10);
    EXPECT_EQ(AxisCharHeight(PlotLayout(0, 0, 10, 10)), 1); // a tiny window still has a font
}

TEST(PlotScale, ValueToPixel)
{
    // 70 units over 700 pixels make 10 pixels per unit, so 0 lies at 100 + 100. Rounding adds 0.5
    // and truncates, which is why 0.05, at 200.5, moves on to 201.
    const AxisScale x({-10, 60, 10, false}, 100, 700, false);
    EXPECT_EQ(x.ToPixel(-10), 100);
    EXPECT_EQ(x.ToPixel(0), 200);
    EXPECT_EQ(x.ToPixel(60), 800);
    EXPECT_EQ(x.ToPixel(0.04), 200); // 200.4 + 0.5 truncates to 200
    EXPECT_EQ(x.ToPixel(0.05), 201);
    const AxisScale y({0.1, 1000, 1, true}, 500, 400, true); // 4 decades: 100 px each
    EXPECT_EQ(y.ToPixel(0.1), 500);
    EXPECT_EQ(y.ToPixel(10), 300);
    EXPECT_EQ(y.ToPixel(1000), 100);
    EXPECT_EQ(y.ToPixel(0), 500);  // at or below 0: the bottom edge
    EXPECT_EQ(y.ToPixel(-3), 500);
    // Values that are not finite or far off never overflow the conversion.
    EXPECT_EQ(x.ToPixel(std::nan("")), 100);
    // The distance from the start of the axis is limited to a million pixels either way. On the
    // negative side, truncation towards zero turns -999899.5 into -999899.
    EXPECT_EQ(x.ToPixel(DBL_MAX), 100 + 1000000);
    EXPECT_EQ(x.ToPixel(-DBL_MAX), -999899); // trunc(100 - 1e6 + 0.5)
}

TEST(Regression, Compute)
{
    RegressionAccumulator acc;
    // The starting values of 9 show that an empty fit overwrites both results with 0 instead of
    // leaving them alone.
    double slope = 9, intercept = 9;
    EXPECT_FALSE(acc.Compute(&slope, &intercept));
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 0);

    for (double x : {1.0, 2.0, 3.0, 4.0})
        acc.Add(x, 2 * x + 1);
    EXPECT_FALSE(acc.Compute(&slope, &intercept));
    EXPECT_NEAR(slope, 2, 1e-12);
    EXPECT_NEAR(intercept, 1, 1e-12);

    // (0,0), (1,1), (2,3): Sxx = 5 - 9/3 = 2, Sxy = 7 - 3*4/3 = 3; slope 1.5, intercept (4 - 4.5)/3.
    acc.Reset();
    // The accumulator keeps its sums after Compute, so without the Reset above the four earlier
    // points would still take part in this fit.
    acc.Add(0, 0);
    acc.Add(1, 1);
    acc.Add(2, 3);
    EXPECT_FALSE(acc.Compute(&slope, &intercept));
    EXPECT_NEAR(slope, 1.5, 1e-12);
    EXPECT_NEAR(intercept, -1.0 / 6, 1e-12);

    acc.Reset();
    acc.Add(3, 1);
    acc.Add(3, 5);
    // True means that the x values are equal and no finite slope exists. MeanX then tells where
    // the vertical line stands.
    EXPECT_TRUE(acc.Compute(&slope, &intercept));
    EXPECT_EQ(slope, DBL_MAX);
    EXPECT_EQ(acc.MeanX(), 3);
}

TEST(Regression, LineSamplesStayInsideTheYAxis)
{
    const AxisRange x{0, 10, 2, false}, y{0, 10, 2, false};
    // The samples span the whole x axis and not just the data: 200 steps of 0.05 from 0 to 10,
    // with both ends included.
    const RegressionLine line = RegressionFor({{1, 1}, {2, 2}, {3, 3}}, x, y);
    EXPECT_FALSE(line.vertical);
    ASSERT_EQ(line.samples.size(), 201u);
    EXPECT_NEAR(line.samples.front().x, 0, 1e-12);
    EXPECT_NEAR(line.samples.back().x, 10, 1e-12);
    for (const PlotPoint& p : line.samples)
        EXPECT_NEAR(p.y, p.x, 1e-9);

    // y = 2x: only x up to 5 stays within 0..10 (samples every 0.05).
    const RegressionLine steep = RegressionFor({{1, 2}, {2, 4}}, x, y);
    // At x = 5 the line reaches y = 10, the edge of the axis, which still counts as inside. From 0
    // to 5 that is 100 steps and 101 samples.
    ASSERT_EQ(steep.samples.size(), 101u);
    EXPECT_NEAR(steep.samples.back().x, 5, 1e-9);
}

TEST(Regression, VerticalAndEmptyFits)
{
    const AxisRange x{0, 10, 2, false}, y{0, 10, 2, false};
    // One point has no spread in x, so it is treated like a column of equal x values.
    const RegressionLine one = RegressionFor({{4, 7}}, x, y);
    EXPECT_TRUE(one.vertical);
    EXPECT_EQ(one.x, 4);
    EXPECT_TRUE(one.samples.empty());
    EXPECT_FALSE(RegressionFor({{40, 7}, {40, 8}}, x, y).vertical); // off the axis: nothing
    const RegressionLine none = RegressionFor({}, x, y);
    EXPECT_FALSE(none.vertical);
    EXPECT_TRUE(none.samples.empty());
}

TEST(Regression, PointsAtOrBelowZeroOnLogAxesAreLeftOut)
{
    const AxisRange x{0, 10, 2, false}, ylog{0.1, 1000, 1, true};
    EXPECT_FALSE(IsPlottable({1, 0}, x, ylog));
    // A negative x is accepted because the x axis is linear, and lying outside its limits does not
    // exclude a point.
    EXPECT_TRUE(IsPlottable({-1, 5}, x, ylog));
    // Without (3, 0) the fit through (1, 1), (2, 2) is y = x; with it the slope would fall.
    const RegressionLine line = RegressionFor({{1, 1}, {2, 2}, {3, 0}}, x, ylog);
    // With (3, 0) included, Sxy = 5 - 6 * 3 / 3 = -1 and Sxx = 14 - 6 * 6 / 3 = 2, so the slope
    // would be -0.5 and the samples would leave y = x.
    ASSERT_FALSE(line.samples.empty());
    for (const PlotPoint& p : line.samples) {
        EXPECT_NEAR(p.y, p.x, 1e-9);
        EXPECT_GT(p.y, 0);
    }
}

class PlotSeries : public ::testing::Test {
protected:
    void column(int c, std::initializer_list<double> values)
    {
        int r = 0;
        for (double v : values)
            cells.PutCellNumber(c, r++, v);
    }
    SheetModel book;
    // Built from book, which therefore has to be declared first: members are initialised in the
    // order of their declaration.
    CWorksheetCells cells{book};
};

TEST_F(PlotSeries, LengthsFollowTheShorterColumn)
{
    // With four x values, the first series stops at its own two rows and the second stops at x's
    // four, dropping the 9.
    column(0, {1, 2, 3, 4});
    column(1, {10, 20});
    column(2, {5, 6, 7, 8, 9});
    PlotSettings s;
    s.xColumn = 0;
    s.yColumns[0] = 1;
    s.yColumns[1] = 2;
    s.seriesUsed = 2;
    const auto series = ReadSeries(&cells, s);
    ASSERT_EQ(series.size(), 2u);
    ASSERT_EQ(series[0].size(), 2u);
    EXPECT_EQ(series[0][1].x, 2);
    EXPECT_EQ(series[0][1].y, 20);
    ASSERT_EQ(series[1].size(), 4u);
    EXPECT_EQ(series[1][3].y, 8);

    AxisRange x, y;
    AxesFor(series, s, &x, &y);
    EXPECT_EQ(x.low, 0); // 1..4: step 1, low 1 equals min -> 0
    // The y axis spans both series together. Their values run from 5 to 20, giving step 5 and
    // trunc((20 + 5) / 5) * 5 = 25.
    EXPECT_EQ(y.high, 25);
}

TEST_F(PlotSeries, RowNumbersReplaceTheXColumn)
{
    column(0, {100});
    column(1, {10, 20, 30});
    PlotSettings s;
    // Row numbers start at 1. The x column has a single row and must not shorten the series to one
    // point.
    s.yVsRow = true;
    s.yColumns[0] = 1;
    const auto series = ReadSeries(&cells, s);
    ASSERT_EQ(series[0].size(), 3u);
    EXPECT_EQ(series[0][0].x, 1);
    EXPECT_EQ(series[0][2].x, 3);
}

TEST_F(PlotSeries, CellsWithoutANumberAreLeftOut)
{
    column(0, {1, 2, 3, 4});
    column(1, {10, 0, 30, 40});
    cells.PutCellNumber(1, 1, std::nan("")); // written as "--"
    cells.PutCellText(0, 2, "x");
    PlotSettings s;
    s.yColumns[0] = 1;
    const auto series = ReadSeries(&cells, s);
    // Row 1 lacks a y and row 2 lacks an x, and either is enough to drop the whole point. The
    // remaining points close up, so index 1 holds row 3 and an index is not a row number.
    ASSERT_EQ(series[0].size(), 2u);
    EXPECT_EQ(series[0][1].x, 4);
    EXPECT_EQ(series[0][1].y, 40);
}

TEST_F(PlotSeries, NoWorksheetOrEmptyColumnsGiveEmptyAxes)
{
    PlotSettings s;
    s.seriesUsed = 3;
    s.yLogarithmic = true;
    AxisRange x, y;
    // A missing worksheet and one without data must behave alike: one empty list per series in
    // use, and the axes that EmptyAxis gives.
    for (const CWorksheetCells* sheet : {static_cast<const CWorksheetCells*>(nullptr), static_cast<const CWorksheetCells*>(&cells)}) {
        const auto series = ReadSeries(sheet, s);
        ASSERT_EQ(series.size(), 3u);
        for (const auto& points : series)
            EXPECT_TRUE(points.empty());
        AxesFor(series, s, &x, &y);
        EXPECT_EQ(x.high, 100);
        EXPECT_EQ(y.low, 1);
        EXPECT_EQ(y.high, 1000);
    }
}

TEST(PlotSettings, SeriesCountClampedFromOptions)
{
    OptionTable::DefineOptions();
    const int saved = Opt(IntOpt::PlotNumSeriesUsed);
    // The stored number is limited to the range 1 to 3 when it is read, so 7 becomes 3 while 0 and
    // -2 become 1.
    for (auto [stored, used] : {std::pair{7, 3}, {0, 1}, {-2, 1}, {2, 2}}) {
        Opt(IntOpt::PlotNumSeriesUsed) = stored;
        EXPECT_EQ(PlotSettings::FromOptions().seriesUsed, used) << stored;
        EXPECT_EQ(ReadSeries(nullptr, PlotSettings::FromOptions()).size(), size_t(used));
    }
    // The options are shared by the whole test program, so the changed value is put back for the
    // tests that follow.
    Opt(IntOpt::PlotNumSeriesUsed) = saved;
}
