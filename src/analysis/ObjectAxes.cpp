#include "ObjectAxes.h"

#include "Calibration.h"
#include "MeasuredImage.h"
#include "ObjectMap.h"
#include "PlaneRuns.h"
#include "Volume.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
constexpr int kProgressMajor = 20983;
constexpr int kProgressMinor = 20984;
constexpr double kDegrees = 180.0 / std::numbers::pi;

int pairStep(std::size_t n)
{
    return n > 2000 ? int(n / 2000 + 5) : 1;
}
} // namespace

void PerpendicularWindow(const CIntPoint& a, const CIntPoint& b, double* lower, double* upper)
{
    const int dx = a.x - b.x, dy = a.y - b.y;
    const int length = std::abs(dx) + std::abs(dy);
    const double tolerance = length <= 50 ? 8.0 : length <= 200 ? 3.0 : 0.8;
    const double direction = dx == 0 ? 90.0 : std::atan2(double(dy), double(dx)) * kDegrees;
    double p = direction + 90;
    if (p > 180)
        p -= 180;
    if (p < 0)
        p += 180;
    *lower = p - tolerance;
    *upper = p + tolerance;
}

double ChordAngle(int dx, int dy)
{
    const double a = std::atan2(double(dy), double(dx)) * kDegrees;
    return a < 0 ? a + 180 : a;
}

bool IsAngleInWindow(double angle, double lower, double upper)
{
    // Chords have no direction, so a window reaching past 0 or 180 degrees continues on
    // the other side; otherwise vertical axes would see fewer chords than horizontal ones.
    return (lower <= angle && angle <= upper) || (lower + 180 <= angle && angle <= upper + 180)
        || (lower - 180 <= angle && angle <= upper - 180);
}

void CObjectMap::CollectBoundary(int index)
{
    m_boundary.clear();
    const CObjectStatistics& s = m_records[std::size_t(index)];
    const KitBitmap* plane = m_labels ? labelledPixels() : nullptr;
    if (!plane)
        return;
    const auto label = std::uint32_t(index + 1);
    const int w = m_width, h = m_height, bytes = (w + 7) / 8;
    const int x0 = std::max(s.minX, 0), x1 = std::min(s.maxX + 1, w);
    std::vector<PlaneRun> runs;
    for (int y = std::max(s.minY, 0); y <= s.maxY && y < h; ++y) {
        const std::uint8_t* row = plane->row(y);
        FindPlaneRuns(row, bytes, x0, x1, runs);
        const std::uint32_t* labels = m_labels.get() + std::size_t(y) * std::size_t(w);
        // A set four-neighbour always belongs to the same object, so within a run only
        // the rows above and below tell the boundary; the run's ends and the image's
        // border always are.
        const bool borderRow = y == 0 || y == h - 1;
        const std::uint8_t* above = borderRow ? nullptr : plane->row(y - 1);
        const std::uint8_t* below = borderRow ? nullptr : plane->row(y + 1);
        for (const PlaneRun& run : runs) {
            if (labels[run.x0] != label)
                continue;
            // The image's first and last columns are the ends of the runs that reach them.
            for (int base = run.x0; base < run.x1; base += 64) {
                const int valid = std::min(64, run.x1 - base);
                std::uint64_t exposed = borderRow ? ~std::uint64_t(0)
                                                  : ~(PlaneBits(above, bytes, base) & PlaneBits(below, bytes, base));
                if (base == run.x0)
                    exposed |= std::uint64_t(1) << 63;
                if (base + valid == run.x1)
                    exposed |= std::uint64_t(1) << (64 - valid);
                if (valid < 64)
                    exposed &= ~(~std::uint64_t(0) >> valid);
                while (exposed) {
                    const int k = std::countl_zero(exposed);
                    exposed &= ~(std::uint64_t(1) << (63 - k));
                    m_boundary.push_back({base + k, y});
                }
            }
        }
    }
}

int CObjectMap::FindAxes(int index)
{
    if (!m_labels)
        return 0;
    CollectBoundary(index);
    const std::size_t n = m_boundary.size();
    m_boundaryX.resize(n);
    m_boundaryY.resize(n);
    m_scratch.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        m_boundaryX[k] = m_boundary[k].x;
        m_boundaryY[k] = m_boundary[k].y;
    }
    int r = findMajorAxis(index);
    if (!r)
        r = findMinorAxis(index);
    m_boundary.clear();
    return r;
}

namespace {

std::int64_t cross(const CIntPoint& o, const CIntPoint& a, const CIntPoint& b)
{
    return std::int64_t(a.x - o.x) * (b.y - o.y) - std::int64_t(a.y - o.y) * (b.x - o.x);
}

std::int64_t squaredLength(const CIntPoint& a, const CIntPoint& b)
{
    const std::int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The first longest chord between points given in raster order (sorted by y, then x):
// only corners of their convex hull can end one, and every corner is kept, so the first
// longest pair among the corners is the first among all points.
void LongestChord(const std::vector<CIntPoint>& p, std::vector<int>& hull, std::size_t* first, std::size_t* second)
{
    *first = *second = 0;
    const std::size_t n = p.size();
    // Raster order is already the monotone chain's order.
    hull.clear();
    const auto chain = [&](auto begin, auto end) {
        const std::size_t base = hull.size();
        for (auto k = begin; k != end; ++k) {
            while (hull.size() >= base + 2
                   && cross(p[std::size_t(hull[hull.size() - 2])], p[std::size_t(hull.back())], p[std::size_t(*k)]) <= 0)
                hull.pop_back();
            hull.push_back(*k);
        }
    };
    std::vector<int> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = int(k);
    chain(order.begin(), order.end());
    chain(order.rbegin(), order.rend());
    std::sort(hull.begin(), hull.end());
    hull.erase(std::unique(hull.begin(), hull.end()), hull.end());
    std::int64_t best = 0;
    for (std::size_t a = 0; a < hull.size(); ++a)
        for (std::size_t b = a + 1; b < hull.size(); ++b) {
            const std::int64_t d = squaredLength(p[std::size_t(hull[a])], p[std::size_t(hull[b])]);
            if (d > best) {
                best = d;
                *first = std::size_t(hull[a]);
                *second = std::size_t(hull[b]);
            }
        }
}

} // namespace

int CObjectMap::findMajorAxis(int index)
{
    CObjectStatistics& s = m_records[std::size_t(index)];
    const std::vector<CIntPoint>& p = m_boundary;
    const std::size_t n = p.size();
    const int step = pairStep(n);
    std::size_t bi = 0, bj = 0;
    if (step == 1) {
        if (n > 20 && !reportProgress(0, int(n), kProgressMajor, index))
            return ReportError(kMsgCancelled);
        LongestChord(p, m_hull, &bi, &bj);
    } else {
        // Every step-th point against the points one past them: the pairs no longer all
        // meet, so the hull cannot stand in for them.
        const double* __restrict px = m_boundaryX.data();
        const double* __restrict py = m_boundaryY.data();
        double* __restrict dist = m_scratch.data();
        double best = 0; // squared lengths are whole numbers, exact in doubles
        for (std::size_t i = 0; i < n; i += std::size_t(step)) {
            if (!reportProgress(int(i), int(n), kProgressMajor, index))
                return ReportError(kMsgCancelled);
            const double xi = px[i], yi = py[i];
            double longest = 0;
            for (std::size_t j = i + 1; j < n; j += std::size_t(step)) {
                const double dx = xi - px[j], dy = yi - py[j];
                dist[j] = dx * dx + dy * dy;
                longest = dist[j] > longest ? dist[j] : longest;
            }
            // Only a strictly longer chord replaces the best: the first pair met keeps a tie.
            if (longest > best) {
                std::size_t j = i + 1;
                while (dist[j] != longest)
                    j += std::size_t(step);
                best = longest;
                bi = i;
                bj = j;
            }
        }
    }
    if (n) {
        s.majorEnd1 = p[bi];
        s.majorEnd2 = p[bj];
    }
    const CCalibration& cal = m_document->Calibration();
    s.calMajorEnd1 = cal.PixelToCalibrated(s.majorEnd1);
    s.calMajorEnd2 = cal.PixelToCalibrated(s.majorEnd2);
    return 0;
}

int CObjectMap::findMinorAxis(int index)
{
    CObjectStatistics& s = m_records[std::size_t(index)];
    const CCalibration& cal = m_document->Calibration();
    CVolumeCalculator volume(&cal);
    volume.SetAxis(s.calMajorEnd1, s.calMajorEnd2);
    s.minorEnd1 = s.minorEnd2 = {s.maxX, s.maxY};
    double lower = 0, upper = 0;
    PerpendicularWindow(s.majorEnd1, s.majorEnd2, &lower, &upper);
    // A chord lies in the window when its direction is within the half-width of the
    // window's centre, modulo 180 degrees: |cos(angle - centre)| >= cos(half-width). Only
    // chords within rounding of an edge take the angle itself.
    const double centre = (lower + upper) / 2 / kDegrees, half = (upper - lower) / 2 / kDegrees;
    const double cx = std::cos(centre), cy = std::sin(centre), c2 = std::cos(half) * std::cos(half);
    const std::vector<CIntPoint>& p = m_boundary;
    const std::size_t n = p.size();
    const int step = pairStep(n);
    std::int64_t best = 0;
    // Each boundary pixel serves the first chord offered to it; pixels are unique, so
    // their indexes stand for their coordinates.
    m_used.assign(n, 0);
    std::uint8_t* used = m_used.data();
    // 3 inside, 1 too close to an edge to tell without the angle, 0 outside. Plain
    // pointers that cannot alias let the judging loop run on vectors.
    m_verdict.assign(n, 0);
    const double* __restrict px = m_boundaryX.data();
    const double* __restrict py = m_boundaryY.data();
    std::uint8_t* __restrict pv = m_verdict.data();
    for (std::size_t i = 0; i < n; i += std::size_t(step)) {
        if (n > 20 && !reportProgress(int(i), int(n), kProgressMinor, index))
            return ReportError(kMsgCancelled);
        const int xi = p[i].x, yi = p[i].y;
        const double fx = xi, fy = yi;
        for (std::size_t j = i + 1; j < n; j += std::size_t(step)) {
            const double dx = fx - px[j], dy = fy - py[j];
            const double dot = dx * cx + dy * cy, len2 = dx * dx + dy * dy;
            const double q = dot * dot - c2 * len2, e = 1e-9 * len2;
            pv[j] = std::uint8_t((q > e) * 2 | (q >= -e));
        }
        for (std::size_t j = i + 1; j < n; j += std::size_t(step)) {
            const std::uint8_t v = pv[j];
            if (!v)
                continue;
            const int dx = xi - p[j].x, dy = yi - p[j].y;
            if (v == 1 && !IsAngleInWindow(ChordAngle(dx, dy), lower, upper))
                continue;
            if (!used[i] && !used[j]) {
                used[i] = used[j] = 1;
                if (const int r = volume.AddDisk(cal.PixelToCalibrated(p[i]), cal.PixelToCalibrated(p[j])))
                    return r;
            }
            const std::int64_t d = std::int64_t(dx) * dx + std::int64_t(dy) * dy;
            if (d > best) {
                best = d;
                s.minorEnd1 = p[i];
                s.minorEnd2 = p[j];
            }
        }
    }
    s.volume = volume.IntegrateVolume();
    return 0;
}
