#include "ObjectAxes.h"

#include "Calibration.h"
#include "MeasuredImage.h"
#include "ObjectMap.h"
#include "Volume.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"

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

void CObjectMap::prefetchLabels(int index) const
{
    if (!m_labels || index < 0 || std::size_t(index) >= m_records.size())
        return;
    const CObjectStatistics& s = m_records[std::size_t(index)];
    const std::uint32_t* map = m_labels.get();
    for (int y = s.minY; y <= s.maxY && y < m_height; ++y)
        for (int x = s.minX; x <= s.maxX && x < m_width; x += 16)
            __builtin_prefetch(map + std::size_t(y) * std::size_t(m_width) + std::size_t(x));
}

void CObjectMap::CollectBoundary(int index)
{
    m_boundary.clear();
    const CObjectStatistics& s = m_records[std::size_t(index)];
    const auto label = std::uint32_t(index + 1);
    const int w = m_width, h = m_height;
    const std::uint32_t* map = m_labels.get();
    // A set four-neighbour is always part of the same object, so the plane's bits tell
    // the boundary without touching the label rows around.
    const KitBitmap* plane = sourceBits();
    if (plane && (plane->width != w || plane->height != h || !IsWholeRecord(*plane, 1)))
        plane = nullptr;
    auto set = [plane](int x, int y) { return (plane->row(y)[x >> 3] >> (7 - (x & 7))) & 1; };
    for (int y = s.minY; y <= s.maxY && y < h; ++y) {
        const std::uint32_t* row = map + std::size_t(y) * std::size_t(w);
        for (int x = s.minX; x <= s.maxX && x < w; ++x) {
            if (row[x] != label)
                continue;
            const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
            const bool exposed = border
                || (plane ? !set(x - 1, y) || !set(x + 1, y) || !set(x, y - 1) || !set(x, y + 1)
                          : row[x - 1] != label || row[x + 1] != label || row[x - w] != label || row[x + w] != label);
            if (exposed)
                m_boundary.push_back({x, y});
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
    m_boundary.shrink_to_fit();
    return r;
}

int CObjectMap::findMajorAxis(int index)
{
    CObjectStatistics& s = m_records[std::size_t(index)];
    const std::vector<CIntPoint>& p = m_boundary;
    const std::size_t n = p.size();
    const int step = pairStep(n);
    const double* __restrict px = m_boundaryX.data();
    const double* __restrict py = m_boundaryY.data();
    double* __restrict dist = m_scratch.data();
    double best = 0; // squared lengths are whole numbers, exact in doubles
    std::size_t bi = 0, bj = 0;
    for (std::size_t i = 0; i < n; i += std::size_t(step)) {
        if (n > 20 && !reportProgress(int(i), int(n), kProgressMajor, index))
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
    std::vector<char> used(n, 0);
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
