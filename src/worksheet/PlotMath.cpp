#include "PlotMath.h"

#include "WorksheetCells.h"

#include "core/OptionTable.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

void RegressionAccumulator::Add(double x, double y)
{
    m_sx += x;
    m_sy += y;
    m_sxy += x * y;
    m_sxx += x * x;
    ++m_n;
}

bool RegressionAccumulator::Compute(double* slope, double* intercept) const
{
    *slope = *intercept = 0;
    if (m_n == 0)
        return false;
    const double denominator = m_sxx - m_sx * m_sx / m_n;
    if (denominator == 0) {
        // A vertical line: an intercept from the largest slope would overflow.
        *slope = DBL_MAX;
        return true;
    }
    *slope = (m_sxy - m_sx * m_sy / m_n) / denominator;
    *intercept = (m_sy - m_sx * *slope) / m_n;
    return false;
}

AxisRange EmptyAxis(bool logarithmic)
{
    return logarithmic ? AxisRange{1, 1000, 1, true} : AxisRange{0, 100, 20, false};
}

namespace {

// Wide enough for spans and steps of doubles near their limits.
using Real = long double;
static_assert(std::numeric_limits<Real>::max_exponent10 > std::numeric_limits<double>::max_exponent10 + 2,
              "axes need a wider type than double");

int decade(double v) { return int(std::floor(std::log10(v))); }
Real power(int e) { return std::pow(Real(10), Real(e)); }

// An axis limit as a double: past the largest double it is the largest double.
double limit(Real v) { return double(std::clamp(v, Real(-DBL_MAX), Real(DBL_MAX))); }

AxisRange linearSteps(double minimum, double maximum)
{
    if (maximum - minimum <= 0) {
        const double v = minimum;
        const double by = v == 0 ? 1.0 : std::pow(10.0, decade(std::fabs(v)));
        minimum = v - by;
        maximum = v + by;
    }
    const double range = maximum - minimum;
    const double unit = std::pow(10.0, decade(range)) * 0.1;
    double step = 100 * unit;
    for (double k : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0})
        if (range / (k * unit) < 6) {
            step = k * unit;
            break;
        }
    double low = std::trunc(minimum / step) * step;
    if (low == minimum || minimum < 0)
        low -= step;
    double high = std::trunc((maximum + step) / step) * step;
    if (high == maximum)
        high += step;
    return {low, high, step, false};
}

// Data near the largest doubles would overflow the steps, and data among the smallest ones
// would lose their digits: such data is worked out shifted by its power of ten and the
// limits shifted back, held at the largest double where they pass it.
AxisRange linearAxis(double minimum, double maximum)
{
    const double magnitude = std::max(std::fabs(minimum), std::fabs(maximum));
    if (!(magnitude > 1e300 || (magnitude > 0 && magnitude < 1e-290)))
        return linearSteps(minimum, maximum);
    const Real shift = power(decade(magnitude));
    const AxisRange a = linearSteps(double(minimum / shift), double(maximum / shift));
    return {limit(a.low * shift), limit(a.high * shift), limit(a.step * shift), false};
}

AxisRange logAxis(double minimum, double maximum)
{
    if (minimum <= 0)
        minimum = 1;
    if (maximum <= 0)
        maximum = 1;
    const int eMin = decade(minimum) - 1, eMax = decade(maximum) + 1;
    double low = limit(power(eMin)), high = limit(power(eMax));
    if (low == 0)
        low = 0.1;
    if (high == 0)
        high = 0.1;
    const int decades = eMax - eMin + 1;
    int step = 1;
    while (decades / step > 6)
        ++step;
    return {low, high, double(step), true};
}

// Lines every `step` from low (k from `first` on) that stay within the axis; counted, so
// rounding never drops the last, and never more than a screenful. A limit held at the
// largest double is no step of the axis: the lines then keep to the steps of the axis as
// it would have been, between the limits.
std::vector<double> linesEvery(const AxisRange& a, Real step, int first)
{
    std::vector<double> out;
    if (!(step > 0))
        return out;
    const bool held = a.low == -DBL_MAX || a.high == DBL_MAX;
    const Real from = held ? std::floor(a.low / step) * step : Real(a.low);
    const Real n = std::min(std::floor((Real(a.high) - from) / step + Real(1e-9)), Real(100000));
    // Spans past the largest double are stepped in the wider type.
    const bool wide = held || Real(a.high) - a.low > Real(DBL_MAX);
    for (int k = first; k <= int(n); ++k) {
        const double v = wide ? limit(from + k * step) : a.low + k * double(step);
        if (held && (v < a.low || v > a.high))
            continue;
        // Steps finer than a double can tell apart give one line.
        if (out.empty() || v > out.back())
            out.push_back(v);
    }
    return out;
}

} // namespace

AxisRange AxisFor(double minimum, double maximum, bool logarithmic)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum > maximum)
        return EmptyAxis(logarithmic);
    return logarithmic ? logAxis(minimum, maximum) : linearAxis(minimum, maximum);
}

std::vector<double> MajorGrid(const AxisRange& a)
{
    std::vector<double> out;
    if (a.logarithmic) {
        for (int e = decade(a.low); e <= decade(a.high); ++e)
            out.push_back(limit(power(e)));
        return out;
    }
    out = linesEvery(a, a.step, 0);
    // Limits held at the largest double end the lines, so that they reach past the data.
    if (a.low == -DBL_MAX && (out.empty() || out.front() > a.low))
        out.insert(out.begin(), a.low);
    if (a.high == DBL_MAX && out.back() < a.high)
        out.push_back(a.high);
    return out;
}

std::vector<double> TickValues(const AxisRange& a)
{
    if (!a.logarithmic)
        return MajorGrid(a);
    std::vector<double> out;
    const int by = std::max(1, int(a.step));
    for (int e = decade(a.low); e <= decade(a.high); e += by)
        out.push_back(limit(power(e)));
    return out;
}

std::vector<double> MinorGrid(const AxisRange& a)
{
    std::vector<double> out;
    if (a.logarithmic) {
        for (int e = decade(a.low); e <= decade(a.high) - 1; ++e) {
            const Real base = power(e);
            for (int k = 0; k <= 8; ++k)
                out.push_back(limit(base + k * (power(e + 1) - base) / 9));
        }
        return out;
    }
    return linesEvery(a, Real(a.step) / 10, 1);
}

PlotRect PlotLayout(int l, int t, int r, int b)
{
    const int side = std::min(r - l, b - t);
    const int s = side * 70 / 100;
    PlotRect p;
    p.left = (l + r) / 2 - s / 2;
    p.right = p.left + s;
    p.top = (t + b) / 2 - s / 2;
    p.bottom = p.top + s;
    return p;
}

AxisScale::AxisScale(const AxisRange& axis, int origin, int length, bool vertical)
    : m_axis(axis), m_origin(origin), m_vertical(vertical)
{
    const Real span = axis.logarithmic ? std::log10(Real(axis.high)) - std::log10(Real(axis.low))
                                       : Real(axis.high) - axis.low;
    m_scale = span > 0 ? length / span : 0;
}

int AxisScale::ToPixel(double value) const
{
    Real offset;
    if (m_axis.logarithmic)
        offset = value > 0 ? std::log10(Real(value)) - std::log10(Real(m_axis.low)) : 0;
    else
        offset = Real(value) - m_axis.low;
    Real px = offset * m_scale;
    if (std::isnan(px))
        px = 0;
    // Far off the plot is still drawn towards the right side; never past what int holds.
    px = std::clamp(px, Real(-1e6), Real(1e6));
    return int(std::trunc(m_vertical ? m_origin - px + Real(0.5) : m_origin + px + Real(0.5)));
}

int TickLength(const PlotRect& p) { return p.Width() / 60; }
int SymbolSize(const PlotRect& p) { return p.Width() / 100; }
int AxisCharHeight(const PlotRect& p) { return std::max(1, p.Width() / 20); }

PlotSettings PlotSettings::FromOptions()
{
    PlotSettings s;
    s.xColumn = Opt(IntOpt::PlotXColumn);
    s.yColumns[0] = Opt(IntOpt::Plot0YColumn);
    s.yColumns[1] = Opt(IntOpt::Plot1YColumn);
    s.yColumns[2] = Opt(IntOpt::Plot2YColumn);
    s.yVsRow = Opt(IntOpt::PlotYVsRow) != 0;
    s.seriesUsed = std::clamp(Opt(IntOpt::PlotNumSeriesUsed), 1, 3);
    s.xLogarithmic = Opt(IntOpt::PlotXLogarithmic) != 0;
    s.yLogarithmic = Opt(IntOpt::PlotYLogarithmic) != 0;
    s.regression = Opt(IntOpt::PlotRegression) != 0;
    return s;
}

std::vector<std::vector<PlotPoint>> ReadSeries(const CWorksheetCells* sheet, const PlotSettings& settings)
{
    const int used = std::clamp(settings.seriesUsed, 1, 3);
    std::vector<std::vector<PlotPoint>> series(static_cast<size_t>(used));
    if (!sheet)
        return series;
    const int xLength = settings.yVsRow ? 0 : sheet->GetColumnLength(settings.xColumn);
    for (int s = 0; s < used; ++s) {
        const int yColumn = settings.yColumns[s];
        const int yLength = sheet->GetColumnLength(yColumn);
        const int n = settings.yVsRow ? yLength : std::min(xLength, yLength);
        for (int i = 0; i < n; ++i) {
            if (!sheet->IsCellNumber(yColumn, i) || (!settings.yVsRow && !sheet->IsCellNumber(settings.xColumn, i)))
                continue;
            const double x = settings.yVsRow ? i + 1 : sheet->GetCellNumber(settings.xColumn, i);
            series[size_t(s)].push_back({x, sheet->GetCellNumber(yColumn, i)});
        }
    }
    return series;
}

void AxesFor(const std::vector<std::vector<PlotPoint>>& series, const PlotSettings& settings, AxisRange* x,
             AxisRange* y)
{
    double xMin = DBL_MAX, xMax = -DBL_MAX, yMin = DBL_MAX, yMax = -DBL_MAX;
    bool any = false;
    for (const auto& points : series)
        for (const PlotPoint& p : points) {
            any = true;
            xMin = std::min(xMin, p.x);
            xMax = std::max(xMax, p.x);
            yMin = std::min(yMin, p.y);
            yMax = std::max(yMax, p.y);
        }
    *x = any ? AxisFor(xMin, xMax, settings.xLogarithmic) : EmptyAxis(settings.xLogarithmic);
    *y = any ? AxisFor(yMin, yMax, settings.yLogarithmic) : EmptyAxis(settings.yLogarithmic);
}

bool IsPlottable(const PlotPoint& p, const AxisRange& x, const AxisRange& y)
{
    return !(x.logarithmic && p.x <= 0) && !(y.logarithmic && p.y <= 0);
}

RegressionLine RegressionFor(const std::vector<PlotPoint>& points, const AxisRange& x, const AxisRange& y)
{
    RegressionAccumulator acc;
    for (const PlotPoint& p : points)
        if (IsPlottable(p, x, y))
            acc.Add(p.x, p.y);
    RegressionLine line;
    double slope, intercept;
    const bool vertical = acc.Compute(&slope, &intercept);
    if (acc.Count() == 0)
        return line; // no fit: nothing to draw
    if (vertical) {
        line.x = acc.MeanX();
        line.vertical = line.x >= x.low && line.x <= x.high && !(x.logarithmic && line.x <= 0);
        return line;
    }
    const Real by = (Real(x.high) - x.low) * Real(0.005);
    for (int i = 0; i <= 200; ++i) {
        const double sx = limit(x.low + i * by);
        const double sy = slope * sx + intercept;
        if ((x.logarithmic && sx <= 0) || (y.logarithmic && sy <= 0) || !std::isfinite(sy) || sy < y.low || sy > y.high)
            continue;
        line.samples.push_back({sx, sy});
    }
    return line;
}
