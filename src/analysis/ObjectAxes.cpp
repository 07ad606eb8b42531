#include "ObjectAxes.h"

#include "AnalysisThreads.h"
#include "Calibration.h"
#include "MeasuredImage.h"
#include "ObjectMap.h"
#include "PlaneRuns.h"
#include "Volume.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>
#include <thread>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// ---- one object ----

void CAxisSearch::CollectBoundary(const CAxisInput& in, std::uint32_t label, const CObjectStatistics& s)
{
    m_boundary.clear();
    if (!in.labels || !in.plane)
        return;
    const int w = in.width, h = in.height, bytes = (w + 7) / 8;
    const int x0 = std::max(s.minX, 0), x1 = std::min(s.maxX + 1, w);
    const int y0 = std::max(s.minY, 0), y1 = std::min(s.maxY + 1, h);
    // The runs of every row first, and their labels asked for: they are long out of cache,
    // and asking for all of them at once waits for them once.
    m_runs.clear();
    m_rowStarts.assign(1, 0);
    for (int y = y0; y < y1; ++y) {
        FindPlaneRuns(in.plane->row(y), bytes, x0, x1, m_rowRuns);
        const std::uint32_t* labels = in.labels + std::size_t(y) * std::size_t(w);
        for (const PlaneRun& run : m_rowRuns) {
            __builtin_prefetch(labels + run.x0);
            m_runs.push_back(run);
        }
        m_rowStarts.push_back(m_runs.size());
    }
    for (int y = y0; y < y1; ++y) {
        const std::uint32_t* labels = in.labels + std::size_t(y) * std::size_t(w);
        // A set four-neighbour always belongs to the same object, so within a run only
        // the rows above and below tell the boundary; the run's ends and the image's
        // border always are.
        const bool borderRow = y == 0 || y == h - 1;
        const std::uint8_t* above = borderRow ? nullptr : in.plane->row(y - 1);
        const std::uint8_t* below = borderRow ? nullptr : in.plane->row(y + 1);
        for (std::size_t k = m_rowStarts[std::size_t(y - y0)]; k < m_rowStarts[std::size_t(y - y0) + 1]; ++k) {
            const PlaneRun& run = m_runs[k];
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
                    const int bit = std::countl_zero(exposed);
                    exposed &= ~(std::uint64_t(1) << (63 - bit));
                    m_boundary.push_back({base + bit, y});
                }
            }
        }
    }
}

int CAxisSearch::Run(const CAxisInput& in, std::uint32_t label, CObjectStatistics& s, const Progress* progress)
{
    try {
        return search(in, label, s, progress);
    } catch (const std::bad_alloc&) {
        m_boundary.clear();
        return kMsgNoMemoryCloseApplications;
    }
}

int CAxisSearch::search(const CAxisInput& in, std::uint32_t label, CObjectStatistics& s, const Progress* progress)
{
    CollectBoundary(in, label, s);
    const std::size_t n = m_boundary.size();
    m_x.resize(n);
    m_y.resize(n);
    m_scratch.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        m_x[k] = m_boundary[k].x;
        m_y[k] = m_boundary[k].y;
    }
    int r = findMajor(in, s, progress);
    if (!r)
        r = findMinor(in, s, progress);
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
void longestChord(const std::vector<CIntPoint>& p, std::vector<int>& hull, std::size_t* first, std::size_t* second)
{
    *first = *second = 0;
    const int n = int(p.size());
    // Raster order is already the monotone chain's order: lower chain forwards, upper
    // chain backwards.
    hull.clear();
    const auto add = [&](int k, std::size_t base) {
        while (hull.size() >= base + 2
               && cross(p[std::size_t(hull[hull.size() - 2])], p[std::size_t(hull.back())], p[std::size_t(k)]) <= 0)
            hull.pop_back();
        hull.push_back(k);
    };
    for (int k = 0; k < n; ++k)
        add(k, 0);
    const std::size_t upper = hull.size();
    for (int k = n - 1; k >= 0; --k)
        add(k, upper);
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

// The chords from (fx, fy) to points 0 .. count - 1: bit k of nearBits[k / 64] when
// chord k may lie in the window, of sureBits[k / 64] when it surely does. The arithmetic
// of one chord at a time, two chords at once.
void judgeChords(const double* px, const double* py, std::size_t count, double fx, double fy, double cx, double cy,
                 double c2, std::uint64_t* nearBits, std::uint64_t* sureBits)
{
#ifdef __SSE2__
    const __m128d vfx = _mm_set1_pd(fx), vfy = _mm_set1_pd(fy), vcx = _mm_set1_pd(cx), vcy = _mm_set1_pd(cy);
    const __m128d vc2 = _mm_set1_pd(c2), tiny = _mm_set1_pd(1e-9), sign = _mm_set1_pd(-0.0);
#endif
    for (std::size_t base = 0; base < count; base += 64) {
        const std::size_t end = std::min(count, base + 64);
        std::uint64_t nearWord = 0, sureWord = 0;
        std::size_t k = base;
#ifdef __SSE2__
        for (; k + 2 <= end; k += 2) {
            const __m128d dx = _mm_sub_pd(vfx, _mm_loadu_pd(px + k)), dy = _mm_sub_pd(vfy, _mm_loadu_pd(py + k));
            const __m128d dot = _mm_add_pd(_mm_mul_pd(dx, vcx), _mm_mul_pd(dy, vcy));
            const __m128d len2 = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
            const __m128d q = _mm_sub_pd(_mm_mul_pd(dot, dot), _mm_mul_pd(vc2, len2));
            const __m128d e = _mm_mul_pd(tiny, len2);
            nearWord |= std::uint64_t(_mm_movemask_pd(_mm_cmpge_pd(q, _mm_xor_pd(e, sign)))) << (k - base);
            sureWord |= std::uint64_t(_mm_movemask_pd(_mm_cmpgt_pd(q, e))) << (k - base);
        }
#endif
        for (; k < end; ++k) {
            const double dx = fx - px[k], dy = fy - py[k];
            const double dot = dx * cx + dy * cy, len2 = dx * dx + dy * dy;
            const double q = dot * dot - c2 * len2, e = 1e-9 * len2;
            nearWord |= std::uint64_t(q >= -e) << (k - base);
            sureWord |= std::uint64_t(q > e) << (k - base);
        }
        nearBits[base / 64] = nearWord;
        sureBits[base / 64] = sureWord;
    }
}

} // namespace

int CAxisSearch::findMajor(const CAxisInput& in, CObjectStatistics& s, const Progress* progress)
{
    const std::vector<CIntPoint>& p = m_boundary;
    const std::size_t n = p.size();
    const int step = pairStep(n);
    const bool reports = progress && n > 20;
    std::size_t bi = 0, bj = 0;
    if (step == 1) {
        // One step: the search is over before another position could be shown.
        if (reports && !(*progress)(0, int(n), false))
            return kMsgCancelled;
        longestChord(p, m_hull, &bi, &bj);
    } else {
        // Every step-th point against the points one past them: pairs that no longer all
        // meet, so the hull cannot stand in for them.
        const double* __restrict px = m_x.data();
        const double* __restrict py = m_y.data();
        double* __restrict dist = m_scratch.data();
        double best = 0; // squared lengths are whole numbers, exact in doubles
        for (std::size_t i = 0; i < n; i += std::size_t(step)) {
            if (reports && !(*progress)(int(i), int(n), false))
                return kMsgCancelled;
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
    s.calMajorEnd1 = in.calibration->PixelToCalibrated(s.majorEnd1);
    s.calMajorEnd2 = in.calibration->PixelToCalibrated(s.majorEnd2);
    return 0;
}

int CAxisSearch::findMinor(const CAxisInput& in, CObjectStatistics& s, const Progress* progress)
{
    const CCalibration& cal = *in.calibration;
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
    const auto step = std::size_t(pairStep(n));
    const bool reports = progress && n > 20;
    std::int64_t best = 0;
    // Each boundary pixel serves the first chord offered to it; pixels are unique, so
    // their indexes stand for their coordinates.
    m_used.assign(n, 0);
    std::uint8_t* used = m_used.data();
    m_near.resize(n / 64 + 1);
    m_sure.resize(m_near.size());
    const double* __restrict px = m_x.data();
    const double* __restrict py = m_y.data();
    // Per chord: inside the window for sure, or too close to an edge to tell without the
    // angle; anything else is outside.
    const auto judge = [&](double fx, double fy, std::size_t j, bool* sure) {
        const double dx = fx - px[j], dy = fy - py[j];
        const double dot = dx * cx + dy * cy, len2 = dx * dx + dy * dy;
        const double q = dot * dot - c2 * len2, e = 1e-9 * len2;
        *sure = q > e;
        return q >= -e;
    };
    const auto offer = [&](std::size_t i, std::size_t j, bool sure) {
        const int dx = p[i].x - p[j].x, dy = p[i].y - p[j].y;
        if (!sure && !IsAngleInWindow(ChordAngle(dx, dy), lower, upper))
            return 0;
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
        return 0;
    };
    for (std::size_t i = 0; i < n; i += step) {
        if (reports && !(*progress)(int(i), int(n), true))
            return kMsgCancelled;
        const double fx = px[i], fy = py[i];
        if (step > 1) {
            for (std::size_t j = i + 1; j < n; j += step) {
                bool sure = false;
                if (judge(fx, fy, j, &sure))
                    if (const int r = offer(i, j, sure))
                        return r;
            }
            continue;
        }
        // Every later point: the verdicts of 64 chords at a time as bits, so that the
        // many chords outside the narrow window cost no more than their arithmetic.
        const std::size_t first = i + 1, count = n - first;
        judgeChords(px + first, py + first, count, fx, fy, cx, cy, c2, m_near.data(), m_sure.data());
        for (std::size_t word = 0; word < (count + 63) / 64; ++word)
            for (std::uint64_t bits = m_near[word]; bits; bits &= bits - 1) {
                const int k = std::countr_zero(bits);
                const bool sure = (m_sure[word] >> k) & 1;
                if (const int r = offer(i, first + word * 64 + std::size_t(k), sure))
                    return r;
            }
    }
    s.volume = volume.IntegrateVolume();
    return 0;
}

// ---- the object map's searches ----

CAxisInput CObjectMap::axisInput()
{
    CAxisInput in;
    in.labels = m_labels.get();
    in.plane = m_labels ? labelledPixels() : nullptr;
    in.width = m_width;
    in.height = m_height;
    in.calibration = m_document ? &m_document->Calibration() : nullptr;
    return in;
}

void CObjectMap::CollectBoundary(int index)
{
    m_search.CollectBoundary(axisInput(), std::uint32_t(index + 1), m_records[std::size_t(index)]);
}

const std::vector<CIntPoint>& CObjectMap::BoundaryPoints() const { return m_search.Boundary(); }

int CObjectMap::FindAxes(int index)
{
    if (!m_labels)
        return 0;
    const CAxisSearch::Progress progress = [this, index](int position, int range, bool minor) {
        return reportProgress(position, range, minor ? kProgressMinor : kProgressMajor, index);
    };
    const int r = m_search.Run(axisInput(), std::uint32_t(index + 1), m_records[std::size_t(index)], &progress);
    return r ? ReportError(r) : 0;
}

namespace {
// Below this many object pixels the threads would cost more than they save.
constexpr std::uint64_t kParallelPixels = 200000;
constexpr int kObjectsPerClaim = 16;
} // namespace

int CObjectMap::findAllAxes()
{
    if (!m_labels)
        return 0;
    std::uint64_t pixels = 0;
    for (const CObjectStatistics& s : m_records)
        pixels += s.pixelCount;
    int threads = AnalysisThreads();
    if (pixels < kParallelPixels)
        threads = 1;
    threads = std::clamp(threads, 1, std::max(1, m_objectCount / kObjectsPerClaim));
    if (threads == 1) {
        for (int i = 0; i < m_objectCount; ++i)
            if (const int r = FindAxes(i))
                return r;
        return 0;
    }
    // Objects are claimed a few at a time by the threads and by this one, which alone
    // shows progress and so sees Esc, also while it waits for the others' last objects;
    // each object's numbers come out the same whichever thread measures it.
    const CAxisInput in = axisInput();
    std::atomic<int> next{0}, busy{0};
    std::atomic<bool> stop{false};
    std::vector<int> failed;
    std::vector<CAxisSearch> searches;
    try {
        failed.assign(std::size_t(m_objectCount), 0);
        searches.resize(std::size_t(threads - 1));
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemoryCloseApplications);
    }
    const CAxisSearch::Progress untilStopped = [&stop](int, int, bool) { return !stop.load(std::memory_order_relaxed); };
    const auto claim = [&](CAxisSearch& search, bool shows) {
        for (;;) {
            const int first = next.fetch_add(kObjectsPerClaim);
            if (first >= m_objectCount)
                return;
            for (int i = first; i < std::min(first + kObjectsPerClaim, m_objectCount); ++i) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                const CAxisSearch::Progress shown = [this, i](int position, int range, bool minor) {
                    return reportProgress(position, range, minor ? kProgressMinor : kProgressMajor, i);
                };
                if (const int r = search.Run(in, std::uint32_t(i + 1), m_records[std::size_t(i)], shows ? &shown : &untilStopped)) {
                    failed[std::size_t(i)] = r;
                    stop = true;
                    return;
                }
            }
        }
    };
    bool cancelledWaiting = false;
    const auto work = [&](CAxisSearch& search, bool shows) {
        ++busy;
        claim(search, shows);
        --busy;
        if (!shows)
            return;
        while (busy.load() > 0 && !stop.load()) {
            if (!reportProgress(0, 1, kProgressMajor, m_objectCount - 1)) {
                cancelledWaiting = true;
                stop = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    };
    RunOnThreads(threads, [&](int t) { work(t == 0 ? m_search : searches[std::size_t(t - 1)], t == 0); });
    for (const int r : failed)
        if (r)
            return ReportError(r);
    return cancelledWaiting ? ReportError(kMsgCancelled) : 0;
}
