/*
 * Turns chords drawn across an object into disks and sums them into a volume. SetAxis has to run
 * before the first chord, because AddDisk places each disk where the chord's line meets the stored
 * axis. AddChord filters chords by their pixel ends and converts those ends when a calibration is
 * present; AddDisk then keeps the samples sorted by position, the order IntegrateVolume depends
 * on.
 */
#include "Volume.h"

#include "Calibration.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

CVolumeCalculator::CVolumeCalculator(const CCalibration* calibration) : m_calibration(calibration) {}

bool CVolumeCalculator::LineThrough(const CDoublePoint& a, const CDoublePoint& b, double* slope, double* intercept)
{
    // Equal x would divide by zero below, so the outputs stay untouched and the caller must handle
    // the line as x = a.x.
    if (a.x == b.x)
        return true;
    *slope = (a.y - b.y) / (a.x - b.x);
    *intercept = a.y - a.x * *slope;
    return false;
}

void CVolumeCalculator::SetAxis(const CDoublePoint& end1, const CDoublePoint& end2)
{
    m_axisStart = end1;
    m_axisVertical = LineThrough(end1, end2, &m_axisSlope, &m_axisIntercept);
}

int CVolumeCalculator::AddChord(int x1, int y1, int x2, int y2)
{
    if ((x1 == x2 && y1 == y2) || m_ends.count(key(x1, y1)) || m_ends.count(key(x2, y2)))
        return 0;
    try {
        m_ends.insert(key(x1, y1));
        m_ends.insert(key(x2, y2));
    } catch (const std::bad_alloc&) {
        ReportError(kMsgNoMemoryCloseApplications);
        return 0;
    }
    const CDoublePoint c1 = m_calibration ? m_calibration->PixelToCalibrated(x1, y1) : CDoublePoint{double(x1), double(y1)};
    const CDoublePoint c2 = m_calibration ? m_calibration->PixelToCalibrated(x2, y2) : CDoublePoint{double(x2), double(y2)};
    const int r = AddDisk(c1, c2);
    return r ? ReportError(r) : 0;
}

int CVolumeCalculator::AddDisk(const CDoublePoint& c1, const CDoublePoint& c2)
{
    double slope = 0, intercept = 0;
    const bool vertical = LineThrough(c1, c2, &slope, &intercept);
    CDoublePoint cross;
    if (vertical && m_axisVertical)
        return 0;
    if (vertical) {
        cross = {c1.x, m_axisSlope * c1.x + m_axisIntercept};
    } else if (m_axisVertical) {
        cross = {m_axisStart.x, slope * m_axisStart.x + intercept};
    } else {
        if (slope == m_axisSlope)
            return 0;
        cross.x = (m_axisIntercept - intercept) / (slope - m_axisSlope);
        cross.y = slope * cross.x + intercept;
    }
    // The chord is the disk's diameter: ends 3 apart in x and 4 in y give pi/4 * 25, about 19.6,
    // with no square root needed.
    const double dx = c1.x - c2.x, dy = c1.y - c2.y;
    const Sample s{std::numbers::pi / 4 * (dx * dx + dy * dy), Distance(m_axisStart, cross)};
    try {
        const auto at = std::upper_bound(m_samples.begin(), m_samples.end(), s.position,
                                         [](double p, const Sample& e) { return p < e.position; });
        m_samples.insert(at, s);
    } catch (const std::bad_alloc&) {
        return kMsgNoMemoryCloseApplications;
    }
    return 0;
}

double CVolumeCalculator::IntegrateVolume() const
{
    const std::size_t n = m_samples.size();
    if (n < 2)
        return std::numeric_limits<double>::quiet_NaN();
    // The first disk has no predecessor and borrows the gap to the second. Areas 1, 2, 3 at
    // positions 0, 2, 5 give 1*2 + 2*2 + 3*3 = 15.
    double v = m_samples[0].area * (m_samples[1].position - m_samples[0].position);
    for (std::size_t i = 1; i < n; ++i)
        v += m_samples[i].area * (m_samples[i].position - m_samples[i - 1].position);
    return v;
}
