#pragma once
#include <vector>

class CWorksheetCells;

// The graph's arithmetic, free of painting: axis limits, value-to-pixel mapping, grid and
// tick positions, the plot layout, the series read from the worksheet and the least-squares
// regression line.

// Sums of a least-squares fit.
class RegressionAccumulator {
public:
    void Reset() { *this = RegressionAccumulator(); }
    void Add(double x, double y);
    // False and (0, 0) without points. True for a vertical line (all x equal): the slope is
    // then the largest double and the intercept 0; x lies at MeanX().
    bool Compute(double* slope, double* intercept) const;
    int Count() const { return m_n; }
    double MeanX() const { return m_n ? m_sx / m_n : 0.0; }

private:
    double m_sx = 0, m_sy = 0, m_sxy = 0, m_sxx = 0;
    int m_n = 0;
};

// An axis: its limits and tick step (on a logarithmic axis, the decades between labels).
struct AxisRange {
    double low = 0, high = 100, step = 20;
    bool logarithmic = false;
};

// Limits of an axis with no data: 0 to 100 by 20, or 1 to 1000 by every decade.
AxisRange EmptyAxis(bool logarithmic);
// Limits around the data minimum and maximum. Equal values on a linear axis are widened
// first, by 1 around 0 and otherwise by the power of ten at or below the value.
AxisRange AxisFor(double minimum, double maximum, bool logarithmic);

// Lines of the major grid: every step on a linear axis, every decade on a logarithmic one.
std::vector<double> MajorGrid(const AxisRange& axis);
// Labelled ticks: the major grid, on a logarithmic axis every `step` decades.
std::vector<double> TickValues(const AxisRange& axis);
// Lines of the minor grid: tenths of the step, or 2..9 times each decade.
std::vector<double> MinorGrid(const AxisRange& axis);

struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The plot area in a window or page rectangle: a centred square of 70% of the shorter side.
PlotRect PlotLayout(int left, int top, int right, int bottom);

// Maps values of one axis to device pixels over the plot rectangle.
class AxisScale {
public:
    AxisScale() = default;
    // Horizontal axes run right from `origin`, vertical ones up from it.
    AxisScale(const AxisRange& axis, int origin, int length, bool vertical);
    // Values at or below 0 on a logarithmic axis, and NaN, map to the origin; the result is
    // kept far inside the int range.
    int ToPixel(double value) const;
    long double Scale() const { return m_scale; }
    const AxisRange& Axis() const { return m_axis; }

private:
    AxisRange m_axis;
    int m_origin = 0;
    long double m_scale = 1;  // an axis over the smallest doubles has more pixels per unit than a double holds
    bool m_vertical = false;
};

// Sizes that follow the plot width: tick length, half the symbol size, the axis font's
// character height (at least 1).
int TickLength(const PlotRect& plot);
int SymbolSize(const PlotRect& plot);
int AxisCharHeight(const PlotRect& plot);

// What the graph plots, from the options.
struct PlotSettings {
    int xColumn = 0;
    int yColumns[3] = {1, 2, 3};
    bool yVsRow = false;
    int seriesUsed = 1; // clamped to 1..3
    bool xLogarithmic = false, yLogarithmic = false;
    bool regression = false;
    static PlotSettings FromOptions();
};

struct PlotPoint {
    double x = 0, y = 0;
};

// The points of each used series: n = the Y column's length against the row number, else the
// shorter of the X and Y columns' lengths; cells that hold no number ("--" among them) are
// left out. Without a worksheet, no series has points.
std::vector<std::vector<PlotPoint>> ReadSeries(const CWorksheetCells* sheet, const PlotSettings& settings);

// Both axes over every point of every series (the empty axes when there is none).
void AxesFor(const std::vector<std::vector<PlotPoint>>& series, const PlotSettings& settings, AxisRange* x,
             AxisRange* y);

// Whether a point can be shown on the axes (nothing at or below 0 on a logarithmic axis).
bool IsPlottable(const PlotPoint& p, const AxisRange& x, const AxisRange& y);

// The regression line of one series through the points that can be shown: 201 samples from
// x low to x high, each kept when y lies within the Y axis (and above 0 on a logarithmic
// one). A vertical fit gives `vertical` with its x, when that lies on the X axis.
struct RegressionLine {
    bool vertical = false;
    double x = 0;
    std::vector<PlotPoint> samples;
};
RegressionLine RegressionFor(const std::vector<PlotPoint>& points, const AxisRange& x, const AxisRange& y);
