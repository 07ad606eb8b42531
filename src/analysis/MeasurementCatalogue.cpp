/*
 * Defines the table of measurements, the functions that compute them and the rules for assigning
 * them to sheet columns. Plain entries run through CMeasurement with a function from kDefs, which
 * reads either the last clicked points or the current object record. Entries that count,
 * accumulate or write several rows have classes of their own, chosen by index in the constructor.
 * The functions at the end work on the selected flag and column of the entries, and turn them into
 * the option text and back.
 */
#include "MeasurementCatalogue.h"

#include "Calibration.h"
#include "LineWalk.h"
#include "MeasuredImage.h"
#include "MeasurementSink.h"
#include "ObjectMap.h"
#include "ObjectStatistics.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/Numbers.h"
#include "core/OptionTable.h"
#include "pixels/ColorArithmetic.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Columns are held from 0 to 255, while the assignment text counts them from 1 to 256.
constexpr int kMaxColumns = 256;
// Stands for a value that cannot be determined. The compute functions still return 0 with it, so
// the row is written rather than broken off.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The band of a line intensity measurement, in pixels: a stored width outside 1..50 is held
// at the nearer end.
int LineIntensityWidth() { return OptWithin(IntOpt::LineIntenWidth, 1, 50); }

constexpr unsigned T = kModeTrace, K = kModeTrack, F = kModeFill, A = kModeAuto;
constexpr int kPoint = 20725, kLine = 20513, kArea = 20038, kSpecial = 20815;

using Ctx = CMeasurementContext;

// The point p1 (the last click) calibrated; false without a click.
bool lastPoint(Ctx& c, CDoublePoint* p)
{
    if (c.GetTracePointCount() < 1)
        return false;
    *p = c.CalibratedTracePoint(0);
    return true;
}

// Channels of the pixel under p1; false without a click or outside the image.
bool lastPixel(Ctx& c, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b)
{
    if (c.GetTracePointCount() < 1 || !c.measuredDocument)
        return false;
    const CIntPoint p = c.TracePoint(0);
    if (!c.measuredDocument->IsPointInImage(p.x, p.y))
        return false;
    // The end column is exclusive, so p.x to p.x + 1 reads a single pixel.
    c.measuredDocument->GetRowRgb(p.y, p.x, p.x + 1, r, g, b);
    return true;
}

// A value of the current record; nothing without one.
template <class F>
int fromRecord(Ctx& c, double* v, F f)
{
    // The comma expression stores NaN and then returns 0, so a missing record is not reported as a
    // failure.
    if (!c.currentRecord)
        return *v = kNaN, 0;
    *v = f(*c.currentRecord);
    return 0;
}

CDoublePoint binaryCentre(Ctx& c, const CObjectStatistics& r)
{
    if (!r.pixelCount)
        return {kNaN, kNaN};
    // The mean position is cut to a whole pixel before calibration: a sumX of 37 over 10 pixels
    // gives column 3, not 3.7.
    return c.Calibrated({int(r.sumX / r.pixelCount), int(r.sumY / r.pixelCount)});
}

CDoublePoint grayCentre(Ctx& c, const CObjectStatistics& r)
{
    // Without any intensity there is no weighting to divide by, so the unweighted centre is used.
    if (r.intensitySum == 0)
        return binaryCentre(c, r);
    const double gx = std::trunc(r.sumXI / r.intensitySum), gy = std::trunc(r.sumYI / r.intensitySum);
    // Converting a double beyond the range of int is undefined, so such values are turned away
    // before the cast. The bound of 2e9 lies just under the largest 32-bit int.
    if (!std::isfinite(gx) || !std::isfinite(gy) || std::fabs(gx) > 2e9 || std::fabs(gy) > 2e9)
        return {kNaN, kNaN};
    return c.Calibrated({int(gx), int(gy)});
}

int cIntensity(Ctx& c, double* v)
{
    if (c.GetTracePointCount() < 1 || !c.measuredDocument)
        return *v = kNaN, 0;
    const CIntPoint p = c.TracePoint(0);
    *v = c.measuredDocument->ReadoutIntensity(p.x, p.y);
    return 0;
}
int cX(Ctx& c, double* v)
{
    CDoublePoint p;
    *v = lastPoint(c, &p) ? p.x : kNaN;
    return 0;
}
int cY(Ctx& c, double* v)
{
    CDoublePoint p;
    *v = lastPoint(c, &p) ? p.y : kNaN;
    return 0;
}
// The points are passed in the order they were clicked, so the middle click is the second
// argument. Fewer than three clicks give NaN.
int cAngleRadians(Ctx& c, double* v)
{
    *v = c.GetTracePointCount() < 3 ? kNaN
                                    : VertexAngle(c.CalibratedTracePoint(2), c.CalibratedTracePoint(1), c.CalibratedTracePoint(0));
    return 0;
}
int cAngleDegrees(Ctx& c, double* v)
{
    // The result is scaled in place: pi / 2 becomes 90, and NaN stays NaN through the
    // multiplication.
    cAngleRadians(c, v);
    *v *= 180 / std::numbers::pi;
    return 0;
}
int cDistance(Ctx& c, double* v)
{
    *v = c.GetTracePointCount() < 2 ? kNaN : Distance(c.CalibratedTracePoint(0), c.CalibratedTracePoint(1));
    return 0;
}
int cSlope(Ctx& c, double* v)
{
    *v = c.GetTracePointCount() < 2 ? kNaN : Slope(c.CalibratedTracePoint(0), c.CalibratedTracePoint(1));
    return 0;
}
int cChannel(Ctx& c, double* v, int which)
{
    // The array is filled only if lastPixel succeeds, and it is read only in that case.
    std::uint16_t rgb[3];
    *v = lastPixel(c, &rgb[0], &rgb[1], &rgb[2]) ? rgb[which] : kNaN;
    return 0;
}
int cRed(Ctx& c, double* v) { return cChannel(c, v, 0); }
int cGreen(Ctx& c, double* v) { return cChannel(c, v, 1); }
int cBlue(Ctx& c, double* v) { return cChannel(c, v, 2); }
int cHue(Ctx& c, double* v)
{
    std::uint16_t r, g, b;
    // Starts as true so that a missing pixel ends as NaN by the same test as a grey one, which has
    // no hue.
    bool grey = true;
    const double h = lastPixel(c, &r, &g, &b) ? RgbToHue(r, g, b, &grey) : 0;
    *v = grey ? kNaN : h;
    return 0;
}
int cSaturation(Ctx& c, double* v)
{
    std::uint16_t r, g, b;
    *v = lastPixel(c, &r, &g, &b) ? RgbToSaturation(r, g, b) : kNaN;
    return 0;
}
int cObjectCount(Ctx& c, double* v)
{
    *v = c.objectCount;
    return 0;
}

// Makes a compute function from an expression over the record r. The context is captured for the
// expressions that calibrate a centre, and the cast to void keeps the others from leaving it
// unused. A comma in the expression has to stand inside parentheses, or the macro would see a
// third argument.
#define RECORD(name, expr)                                                                    \
    int name(Ctx& c, double* v)                                                               \
    {                                                                                         \
        return fromRecord(c, v, [&c](const CObjectStatistics& r) { (void)c; return (expr); }); \
    }
// The shape values are derived from area and perimeter. rFeret is the diameter of a circle with
// the same area, about 11.28 for an area of 100. For a circle rCompactness is 4 pi, about 12.57,
// and rShapeFactor is 1; as the outline grows longer for the same area, the first rises and the
// second falls.
RECORD(rArea, r.area)
RECORD(rAvgIntensity, r.intensitySum / r.pixelCount)
RECORD(rCmBinX, binaryCentre(c, r).x)
RECORD(rCmBinY, binaryCentre(c, r).y)
RECORD(rCmGrayX, grayCentre(c, r).x)
RECORD(rCmGrayY, grayCentre(c, r).y)
RECORD(rCompactness, r.perimeter * r.perimeter / r.area)
RECORD(rFeret, std::sqrt(r.area * 4 / std::numbers::pi))
RECORD(rMaj1x, r.calMajorEnd1.x)
RECORD(rMaj1y, r.calMajorEnd1.y)
RECORD(rMaj2x, r.calMajorEnd2.x)
RECORD(rMaj2y, r.calMajorEnd2.y)
RECORD(rMajLen, Distance(r.calMajorEnd1, r.calMajorEnd2))
RECORD(rMajSlope, Slope(r.calMajorEnd1, r.calMajorEnd2))
RECORD(rMin1x, r.calMinorEnd1.x)
RECORD(rMin1y, r.calMinorEnd1.y)
RECORD(rMin2x, r.calMinorEnd2.x)
RECORD(rMin2y, r.calMinorEnd2.y)
RECORD(rMinLen, Distance(r.calMinorEnd1, r.calMinorEnd2))
RECORD(rMinSlope, Slope(r.calMinorEnd1, r.calMinorEnd2))
RECORD(rPixels, double(r.pixelCount))
RECORD(rPerimeter, r.perimeter)
RECORD(rShapeFactor, 4 * std::numbers::pi * r.area / (r.perimeter * r.perimeter))
RECORD(rMaxPerimeter, r.maximalPerimeter)
RECORD(rSumX, r.calSumX)
RECORD(rSumY, r.calSumY)
RECORD(rSumXX, r.calSumXX)
RECORD(rSumYY, r.calSumYY)
RECORD(rSumXY, r.calSumXY)
RECORD(rPerimH, r.perimeterH)
RECORD(rPerimV, r.perimeterV)
RECORD(rPerimD, r.perimeterD)
RECORD(rAvgRed, r.redSum / r.pixelCount)
RECORD(rAvgGreen, r.greenSum / r.pixelCount)
RECORD(rAvgBlue, r.blueSum / r.pixelCount)
RECORD(rVolume, r.volume)
RECORD(rTotalIntensity, r.intensitySum)
#undef RECORD

using M = MeasForm;
// L and G hold an entry back until there are two or three clicks. CW runs at once, so the
// functions used with it have to cope with missing points themselves.
constexpr M N = M::Nothing, CW = M::ComputeWrite, L = M::Line, G = M::Angle, R = M::Area;

// name, category, header, unit, modes, kind, slot 0, slot 1, value.
const MeasurementDef kDefs[MeasurementCatalogue::kCount] = {
    {20720, kPoint, 20331, 20927, T | K, 0, CW, N, cIntensity},
    {20866, kPoint, 20344, 20932, T | K, 0, CW, N, nullptr},
    {20726, kPoint, 20334, 20926, T | K, 0, CW, N, cX},
    {20727, kPoint, 20335, 20926, T | K, 0, CW, N, cY},
    {20021, kLine, 20293, 20905, T, 2, G, N, cAngleRadians},
    {20020, kLine, 20292, 20904, T, 2, G, N, cAngleDegrees},
    {20280, kLine, 20306, 20926, T, 1, L, N, cDistance},
    {20511, kLine, 20336, 20927, T, 1, N, N, nullptr},
    {20514, kLine, 20309, 20926, T, 1, N, N, nullptr},
    {20515, kLine, 20310, 20926, T, 1, N, N, nullptr},
    {20813, kLine, 20338, 20931, T, 1, L, N, cSlope},
    {20037, kArea, 20294, 20906, T | F | A, 3, N, R, rArea},
    {20046, kArea, 20297, 20927, T | F | A, 3, N, R, rAvgIntensity},
    {20189, kArea, 20299, 20926, T | F | A, 3, N, R, rCmBinX},
    {20190, kArea, 20300, 20926, T | F | A, 3, N, R, rCmBinY},
    {20191, kArea, 20301, 20926, T | F | A, 3, N, R, rCmGrayX},
    {20192, kArea, 20302, 20926, T | F | A, 3, N, R, rCmGrayY},
    {20224, kArea, 20303, 20911, T | F | A, 3, N, R, rCompactness},
    {20248, kLine, 20304, 20926, T | K, 1, L, N, nullptr},
    {20379, kArea, 20307, 20926, T | F | A, 3, N, R, rFeret},
    {20530, kArea, 20311, 20926, T | F | A, 3, N, R, rMaj1x},
    {20531, kArea, 20313, 20926, T | F | A, 3, N, R, rMaj1y},
    {20532, kArea, 20312, 20926, T | F | A, 3, N, R, rMaj2x},
    {20533, kArea, 20314, 20926, T | F | A, 3, N, R, rMaj2y},
    {20534, kArea, 20315, 20926, T | F | A, 3, N, R, rMajLen},
    {20535, kArea, 20316, 20931, T | F | A, 3, N, R, rMajSlope},
    {20554, kArea, 20318, 20926, T | F | A, 3, N, R, rMin1x},
    {20555, kArea, 20320, 20926, T | F | A, 3, N, R, rMin1y},
    {20556, kArea, 20319, 20926, T | F | A, 3, N, R, rMin2x},
    {20557, kArea, 20321, 20926, T | F | A, 3, N, R, rMin2y},
    {20558, kArea, 20322, 20926, T | F | A, 3, N, R, rMinLen},
    {20559, kArea, 20323, 20931, T | F | A, 3, N, R, rMinSlope},
    {20654, kArea, 20327, 20925, T | F | A, 3, N, R, rPixels},
    {20713, kArea, 20326, 20926, T | F | A, 3, N, R, rPerimeter},
    {20808, kArea, 20337, 20930, T | F | A, 3, N, R, rShapeFactor},
    {20650, kSpecial, 20324, 20922, A, 3, N, CW, cObjectCount},
    {20544, kArea, 20317, 20926, T | F | A, 3, N, R, rMaxPerimeter},
    {20850, kArea, 20339, 20926, T | F | A, 3, N, R, rSumX},
    {20853, kArea, 20342, 20926, T | F | A, 3, N, R, rSumY},
    {20851, kArea, 20340, 20906, T | F | A, 3, N, R, rSumXX},
    {20854, kArea, 20343, 20906, T | F | A, 3, N, R, rSumYY},
    {20852, kArea, 20341, 20906, T | F | A, 3, N, R, rSumXY},
    {20428, kArea, 20308, 20926, T | F | A, 3, N, R, rPerimH},
    {20951, kArea, 20346, 20926, T | F | A, 3, N, R, rPerimV},
    {20269, kArea, 20305, 20926, T | F | A, 3, N, R, rPerimD},
    {20723, kPoint, 20332, 20910, T | K, 0, CW, N, cRed},
    {20719, kPoint, 20329, 20910, T | K, 0, CW, N, cGreen},
    {20718, kPoint, 20328, 20910, T | K, 0, CW, N, cBlue},
    {kTextHue, kPoint, 20330, 20914, T | K, 0, CW, N, cHue},
    {20724, kPoint, 20333, 20929, T | K, 0, CW, N, cSaturation},
    {20048, kArea, 20298, 20910, T | F | A, 3, N, R, rAvgRed},
    {20044, kArea, 20296, 20910, T | F | A, 3, N, R, rAvgGreen},
    {20043, kArea, 20295, 20910, T | F | A, 3, N, R, rAvgBlue},
    {20953, kArea, 20347, 20933, T | F | A, 3, N, R, rVolume},
    {20888, kArea, 20345, 20927, T | F | A, 3, N, R, rTotalIntensity},
};

// Tally: each click counts one more.
class CTally : public CMeasurement {
public:
    using CMeasurement::CMeasurement;
    int Compute(CMeasurementContext&) override
    {
        // Each call counts, so Compute must run once per click. After SetCount(5) the next click
        // gives 6.
        value = ++m_counter;
        return 0;
    }
    int SetCount(int count) override
    {
        // Only the counter changes; value and the sheet keep the old number until the next
        // Compute.
        m_counter = count;
        return 0;
    }
    int GetCount() const override { return m_counter; }

private:
    int m_counter = 0;
};

// The running length of a traced path, rewritten in place as points come and go.
class CCumulativeDistance : public CMeasurement {
public:
    using CMeasurement::CMeasurement;
    int Compute(CMeasurementContext& ctx) override
    {
        // Only the newest segment is added, so this must run once for each point added. Segments
        // of 3 and 4 give 3 at the second point and 7 at the third.
        if (ctx.GetTracePointCount() < 2)
            return 0;
        const double d = Distance(ctx.CalibratedTracePoint(0), ctx.CalibratedTracePoint(1));
        // With exactly two points a new path has begun, and the total of the previous one is
        // dropped.
        value = ctx.GetTracePointCount() >= 3 ? value + d : d;
        return 0;
    }
    // The row written is where a later PointAdded rewrites the total.
    int MeasureManual(CMeasurementContext& ctx, int row) override
    {
        m_savedRow = row;
        return CMeasurement::MeasureManual(ctx, row);
    }
    int RemoveLastPoint(CMeasurementContext& ctx, int row) override
    {
        m_savedRow = row;
        // Subtracts the segment between the last two points, so the point being removed must still
        // be in the context. A total of 7 whose last segment is 4 goes back to 3.
        if (ctx.GetTracePointCount() >= 2)
            value -= Distance(ctx.CalibratedTracePoint(0), ctx.CalibratedTracePoint(1));
        return WriteValue(ctx, m_savedRow);
    }
    int Rewrite(CMeasurementContext& ctx) override { return rewrite(ctx); }
    int PointAdded(CMeasurementContext& ctx) override { return rewrite(ctx); }

private:
    // Writes the total as it stands and computes nothing, so Compute must have taken in the new
    // point already. With fewer than two points there is no length and the cell is left alone.
    int rewrite(CMeasurementContext& ctx)
    {
        return ctx.GetTracePointCount() >= 2 ? WriteValue(ctx, m_savedRow) : 0;
    }
    int m_savedRow = 0;
};

// Line x and Line y: one row per pixel of the last segment.
class CLinePixels : public CMeasurement {
public:
    CLinePixels(const MeasurementDef& def, bool y) : CMeasurement(def), m_y(y) {}
    int MeasureManual(CMeasurementContext& ctx, int row) override
    {
        if (ctx.GetTracePointCount() < 2)
            return 0;
        std::vector<CIntPoint> pixels;
        try {
            // Goes from the earlier click to the last one, which is not listed itself: a level
            // segment from x 10 to x 13 fills three rows, for 10, 11 and 12.
            WalkLine(ctx.TracePoint(1), ctx.TracePoint(0), pixels);
        } catch (const std::bad_alloc&) {
            return ReportError(kMsgNoMemoryCloseApplications);
        }
        for (std::size_t k = 0; k < pixels.size(); ++k) {
            const CDoublePoint c = ctx.Calibrated(pixels[k]);
            value = m_y ? c.y : c.x;
            // A failed write ends the walk; the rows written before it remain.
            if (const int r = WriteValue(ctx, row + int(k)))
                return r;
        }
        return 0;
    }

private:
    bool m_y;
};

// Line Intensity: calibrated intensities along the last segment, optionally averaged
// across a band that is marked in the source plane.
class CLineIntensity : public CMeasurement {
public:
    using CMeasurement::CMeasurement;
    int MeasureManual(CMeasurementContext& ctx, int row) override
    {
        IMeasuredImage* doc = ctx.measuredDocument;
        if (ctx.GetTracePointCount() < 2 || !doc)
            return 0;
        const CIntPoint p2 = ctx.TracePoint(1), p1 = ctx.TracePoint(0);
        std::vector<CIntPoint> pixels;
        try {
            WalkLine(p2, p1, pixels);
        } catch (const std::bad_alloc&) {
            return ReportError(kMsgNoMemoryCloseApplications);
        }
        // The plane only receives the marks. If it cannot be had, the intensities are still
        // measured and written.
        const int planeIndex = OptClamped(IntOpt::SourceOverlay, 0, 4);
        KitBitmap* plane = doc->Plane(planeIndex);
        CCalibration& cal = doc->Calibration();
        const int width = LineIntensityWidth();
        // The direction in which the band extends from each pixel of the line, roughly at right
        // angles to it and limited to the four pixel directions.
        CIntPoint step{0, 1};
        // A vertical segment is handled apart, as its slope would divide by zero.
        if (p1.x != p2.x) {
            // The slope in whole percent, with y growing downwards. A run of 10 with a rise of 3
            // gives 30 and a vertical band; a rise of 10 gives 100 and the diagonal {1, -1}; a
            // rise of 30 gives 300 and a horizontal band.
            const long long s = (static_cast<long long>(p1.y) - p2.y) * 100 / (static_cast<long long>(p1.x) - p2.x);
            if (s > -50 && s < 50)
                step = {0, 1};
            else if (s >= 50 && s <= 200)
                step = {1, -1};
            else if (s >= -200 && s <= -50)
                step = {1, 1};
            else
                step = {1, 0};
        } else {
            step = {1, 0};
        }
        int result = 0;
        for (std::size_t k = 0; k < pixels.size() && !result; ++k) {
            const CIntPoint q = pixels[k];
            if (width > 1) {
                // An odd width is centred on the line: 5 covers offsets -2 to 2. An even one leans
                // to the negative side: 4 covers -2 to 1.
                const int half = width / 2;
                double sum = 0;
                int n = 0;
                for (int i = 0; i < width; ++i) {
                    const int x = q.x + (i - half) * step.x, y = q.y + (i - half) * step.y;
                    // Pixels off the image count neither in the sum nor in n, so near an edge the
                    // mean is taken over the remaining ones.
                    if (!doc->IsPointInImage(x, y))
                        continue;
                    sum += cal.GetCalibratedIntensity(doc->GetPixelValue(x, y));
                    ++n;
                    // The bit is written straight into the row, so the record and both bounds are
                    // checked first. The leftmost pixel is the high bit: x 10 is byte 1, mask
                    // 0x20.
                    if (plane && IsWholeRecord(*plane, 1) && x < plane->width && y < plane->height)
                        plane->row(y)[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                }
                // A band wholly outside the image gives 0, whereas a single pixel outside gives
                // NaN.
                value = n ? sum / n : 0.0;
            } else {
                value = doc->IsPointInImage(q.x, q.y) ? cal.GetCalibratedIntensity(doc->GetPixelValue(q.x, q.y)) : kNaN;
            }
            result = WriteValue(ctx, row + int(k));
        }
        // A wide band has marked its pixels in the loop; a line one pixel wide is drawn here in
        // one go.
        if (width < 2)
            doc->DrawPlaneLine(planeIndex, p2, p1, true);
        // Reached after a failed write too, because the plane may already hold marks by then.
        doc->PlaneChanged(planeIndex);
        doc->InvalidateView();
        return result;
    }
    int MeasureObject(CMeasurementContext& ctx, int) override
    {
        // The band of a wide line is repainted; nothing is written.
        if (ctx.GetTracePointCount() >= 2 && LineIntensityWidth() != 1 && ctx.measuredDocument)
            ctx.measuredDocument->InvalidateView();
        return 0;
    }
};

} // namespace

// The position in kDefs is the index of an entry and has to agree with the kMeas constants used
// here. It is also the position of the entry's field in the assignment text, so moving a row
// changes what a stored text means.
MeasurementCatalogue::MeasurementCatalogue()
{
    for (int i = 0; i < kCount; ++i) {
        const MeasurementDef& d = kDefs[i];
        switch (i) {
        case kMeasTally:
            m_entries[std::size_t(i)] = std::make_unique<CTally>(d);
            break;
        case kMeasCumulativeDistance:
            m_entries[std::size_t(i)] = std::make_unique<CCumulativeDistance>(d);
            break;
        case kMeasLineX:
        // Both entries share one class, and the flag picks the coordinate that is written.
        case kMeasLineY:
            m_entries[std::size_t(i)] = std::make_unique<CLinePixels>(d, i == kMeasLineY);
            break;
        case kMeasLineIntensity:
            m_entries[std::size_t(i)] = std::make_unique<CLineIntensity>(d);
            break;
        default:
            m_entries[std::size_t(i)] = std::make_unique<CMeasurement>(d);
        }
    }
}

MeasurementCatalogue::~MeasurementCatalogue() = default;

// The trace kinds rise with the number of points they need, so the highest one selected covers the
// others: distance and area together give 3. With nothing selected the result is 0.
void MaxTraceKind(CMeasurementContext& ctx)
{
    int kind = 0;
    const MeasurementCatalogue& cat = ctx.Catalogue();
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected && cat[i].TraceKind() > kind)
            kind = cat[i].TraceKind();
    ctx.maxTraceKind = kind;
}

// Columns of unselected entries are ignored. With nothing selected the outputs stay at 32767 and
// 0, so the result must be checked before they are used. The message is returned, not reported.
int GetColumnRange(const MeasurementCatalogue& cat, int* minimum, int* maximum)
{
    *minimum = 32767;
    *maximum = 0;
    bool any = false;
    for (int i = 0; i < cat.Count(); ++i) {
        if (!cat[i].selected)
            continue;
        any = true;
        *minimum = std::min(*minimum, cat[i].column);
        *maximum = std::max(*maximum, cat[i].column);
    }
    return any ? 0 : kMsgNoMeasurementsSelected;
}

// Moves the selected columns by the width of the range they span, so that the new range lies
// directly beside the old one. Columns 3 to 5 go to 6 to 8, or to 0 to 2 on a leftward shift. The
// limits are tested before anything changes, so a refused shift leaves the assignment as it was.
int ShiftColumns(CMeasurementContext& ctx, bool rightwards)
{
    MeasurementCatalogue& cat = ctx.Catalogue();
    int lo = 0, hi = 0;
    if (GetColumnRange(cat, &lo, &hi))
        return ReportError(kMsgNothingToShift);
    int distance;
    if (rightwards) {
        distance = hi - lo + 1;
        if (distance + hi >= kMaxColumns)
            return ReportError(kMsgNoShiftRight);
    } else {
        // Negative by design: for columns 2 to 4 it is -3, which would put the first at -1, so
        // that shift is refused.
        distance = lo - hi - 1;
        if (distance + lo < 0)
            return ReportError(kMsgNoShiftLeft);
    }
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected)
            cat[i].column += distance;
    // The shift stands even without a sheet; there are then no labels to rebuild.
    if (IMeasurementSink* sheet = ctx.Sheet(true))
        sheet->RebuildColumnLabels();
    return 0;
}

// Selection is not tested, so an unselected entry that still holds a column number blocks it as
// well. The entry at index is left out, which lets it keep its own column.
bool IsColumnInUse(const MeasurementCatalogue& cat, int column, int index)
{
    for (int i = 0; i < cat.Count(); ++i)
        if (i != index && cat[i].column == column)
            return true;
    return false;
}

// Gives the greatest length among the selected columns, so a short column does not hide a longer
// one. It is 0 without a sheet or a selected column.
int LastUsedMeasurementRow(CMeasurementContext& ctx)
{
    const MeasurementCatalogue& cat = ctx.Catalogue();
    IMeasurementSink* sheet = ctx.Sheet(true);
    if (!sheet)
        return 0;
    int row = 0;
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected && cat[i].column >= 0)
            row = std::max(row, sheet->GetColumnLength(cat[i].column));
    return row;
}

bool AxesNeeded(const MeasurementCatalogue& cat)
{
    if (Opt(IntOpt::DrawMajMinAxes))
        return true;
    // The axis entries are tested as one index range, so they must stay next to each other in
    // kDefs.
    for (int i = kMeasFirstAxis; i <= kMeasLastAxis; ++i)
        if (cat[i].selected)
            return true;
    return cat[kMeasVolume].selected;
}

// Writes one field per entry in catalogue order, each followed by a comma, the last one included.
// Entries in column 0, unselected and in column 2 give "1,x,3,".
QString BuildAssignmentString(const MeasurementCatalogue& cat)
{
    QString s;
    for (int i = 0; i < cat.Count(); ++i) {
        if (cat[i].selected && cat[i].column >= 0)
            s += QString::number(cat[i].column + 1);
        else
            s += QLatin1Char('x');
        s += QLatin1Char(',');
    }
    return s;
}

void DefaultAssignment(MeasurementCatalogue& cat)
{
    // Every entry is cleared first, so that no earlier column survives beside the three defaults.
    for (int i = 0; i < cat.Count(); ++i) {
        cat[i].selected = false;
        cat[i].column = -1;
    }
    const int defaults[3] = {kMeasX, kMeasY, kMeasArea};
    for (int k = 0; k < 3; ++k) {
        cat[defaults[k]].selected = true;
        cat[defaults[k]].column = k;
    }
}

int ParseAssignmentString(MeasurementCatalogue& cat, const QString& text)
{
    // The defaults go in first because a text that ends early leaves the remaining entries
    // untouched, and they then keep their default state.
    DefaultAssignment(cat);
    // Replaces the stored option with text built from the catalogue as it now stands, so the next
    // read finds a field for each entry. The message id is passed through to the caller.
    auto rebuild = [&](int result) {
        Opt(StrOpt::MeasurementsList) = BuildAssignmentString(cat);
        return result;
    };
    qsizetype pos = 0;
    const qsizetype size = text.size();
    for (int i = 0; i < cat.Count(); ++i) {
        if (pos >= size)
            return rebuild(kMsgAssignmentsIncomplete);
        if (text[pos] == QLatin1Char('x')) {
            cat[i].selected = false;
            cat[i].column = -1;
            // Skips the letter and the character after it without looking for a comma, so a final
            // x may lack one.
            pos += 2;
            continue;
        }
        // A column is a number from 1 to the sheet's width; anything else is corrupt.
        const int number = Numbers::AtoI(QStringView(text).mid(pos));
        if (number <= 0 || number > kMaxColumns) {
            ReportError(kMsgAssignmentsInvalid);
            // A bad number discards the fields already read, unlike a text that is merely too
            // short, whose fields are kept.
            DefaultAssignment(cat);
            return rebuild(kMsgAssignmentsInvalid);
        }
        cat[i].selected = true;
        cat[i].column = number - 1;
        const qsizetype comma = text.indexOf(QLatin1Char(','), pos);
        // A number needs its comma even in the last field. By this point the entry has already
        // taken the column, and it keeps it although the text counts as incomplete.
        if (comma < 0)
            return rebuild(kMsgAssignmentsIncomplete);
        pos = comma + 1;
    }
    return 0;
}
