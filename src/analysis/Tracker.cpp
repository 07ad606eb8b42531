/*
 * Grows a path pixel by pixel, choosing each automatic step from the eight neighbours by image
 * content plus a bonus for keeping the recent direction. Init must bind an image and plane first,
 * and SetStart gives the first pixel and direction. Run and SingleStep share one automatic step,
 * while ManualStep takes the caller's direction; both ways end in addPoint, which stores the point
 * in the measurement context, writes its measurements and marks its pixel. The context holds the
 * points, newest at index 0, and the tracker holds the matching directions, so StepBack has to
 * undo both together. The weight table is shared by all trackers.
 */
#include "Tracker.h"

#include "MeasuredImage.h"
#include "Measurement.h"
#include "MeasurementCatalogue.h"
#include "MeasurementSink.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

using Table = std::array<std::array<int, CTracker::kCodes>, CTracker::kCodes>;

bool isStepCode(int code) { return code >= 0 && code < CTracker::kCodes && code != 3 && code != 5 && code != 7; }

// 40 straight on, 18 at 45 degrees, 6 at 90, nothing further round.
Table makeBaseTable()
{
    Table t{};
    for (int a = 0; a < CTracker::kCodes; ++a)
        for (int b = 0; b < CTracker::kCodes; ++b) {
            if (!isStepCode(a) || !isStepCode(b))
                continue;
            // Undoes StepCode: code 9 gives 9 / 4 - 1 = 1 and 9 % 4 - 1 = 0, the step (1, 0).
            const int ax = a / 4 - 1, ay = a % 4 - 1, bx = b / 4 - 1, by = b % 4 - 1;
            // Between two of the eight steps the sign of the dot product tells 45 from 90
            // from anything further round.
            const int dot = ax * bx + ay * by;
            if (a == b)
                t[a][b] = 40;
            else if (dot > 0)
                t[a][b] = 18;
            else if (dot == 0)
                t[a][b] = 6;
        }
    return t;
}

const Table& baseTable()
{
    static const Table t = makeBaseTable();
    return t;
}

// One table for the whole process: each successful Init rescales it for every tracker, including
// one in the middle of a path.
Table& weights()
{
    static Table t = baseTable();
    return t;
}

int signOf(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The step must not be (0, 0), which would divide by zero. The automatic step cannot choose it
// because its weight is 0.
CDoublePoint unit(int sx, int sy)
{
    const double len = std::hypot(double(sx), double(sy));
    return {sx / len, sy / len};
}

} // namespace

// An axis part counts as zero when it is under half the other. (0.3, 1) gives 4 + 2 = 6, the step
// (0, 1); (0.6, 1) gives 8 + 2 = 10, the diagonal.
int CTracker::DirectionCode(double x, double y)
{
    const int xpart = std::abs(x) < std::abs(y) / 2 ? 4 : (x >= 0 ? 8 : 0);
    const int ypart = std::abs(y) < std::abs(x) / 2 ? 1 : (y >= 0 ? 2 : 0);
    return xpart + ypart;
}

int CTracker::BaseWeight(int predicted, int candidate) { return baseTable()[predicted][candidate]; }
int CTracker::Weight(int predicted, int candidate) { return weights()[predicted][candidate]; }

CTracker::CTracker(CMeasurementContext& ctx) : m_ctx(ctx) { Reset(); }

// The points live in the context and would otherwise outlast the tracker; the marked pixels stay
// in the plane.
CTracker::~CTracker()
{
    m_stop = true;
    m_ctx.ClearTracePoints();
}

int CTracker::Init(IMeasuredImage* image, int plane, bool edgeMode)
{
    m_image = image;
    m_edge = edgeMode;
    m_planeIndex = plane;
    m_width = image ? image->Width() : 0;
    m_height = image ? image->Height() : 0;
    m_plane = image && plane >= 0 && plane < 5 ? image->Plane(plane) : nullptr;
    // With no plane, later automatic and manual steps return kMsgNoActionTaken.
    if (!m_plane)
        return ReportError(kMsgNoMemory);
    // Integer division can bring a weight to 0, which bars that turn altogether: at stability 8
    // the 90-degree weight is 6 * 8 / 50 = 0, at 50 it is 6, and at 200 it is 24.
    const int stability = OptWithin(IntOpt::TrackingStability, 1, 200);
    for (int a = 0; a < kCodes; ++a)
        for (int b = 0; b < kCodes; ++b)
            weights()[a][b] = baseTable()[a][b] * stability / 50;
    return 0;
}

// Meant for an empty path: the start and its direction are read only while there are no points,
// but the current position moves at once.
void CTracker::SetStart(int x, int y, int dx, int dy)
{
    m_start = m_current = {x, y};
    m_startDir = m_lastStep = {dx, dy};
}

void CTracker::Reset()
{
    m_ctx.ClearTracePoints();
    m_history.clear();
    m_history.reserve(200);
    // An inverted box contains nothing, and the first point added sets all four sides.
    m_minX = std::numeric_limits<int>::max();
    m_maxY = 0;
    m_maxX = 0;
    m_minY = std::numeric_limits<int>::max();
}

int CTracker::PathLength() const { return m_ctx.GetTracePointCount(); }

// Pixels outside the image read as 0, so the 5 by 5 window can be filled at the border without
// special cases.
int CTracker::intensity(int x, int y) const
{
    return x >= 0 && y >= 0 && x < m_width && y < m_height ? m_image->GetPixelValue(x, y) : 0;
}

bool CTracker::cumulativeSelected() const { return m_ctx.Catalogue()[kMeasCumulativeDistance].selected; }

void CTracker::shiftDirections(const CDoublePoint& d)
{
    m_d2 = m_d1;
    m_d1 = m_d0;
    m_d0 = d;
}

int CTracker::endTrack()
{
    if (m_host)
        m_host->Beep();
    return kMsgTrackEnded;
}

int CTracker::step()
{
    if (!m_plane)
        return kMsgNoActionTaken;
    const int n = PathLength();
    int row = 5; // no step: every weight 0
    if (n == 0) {
        // The start pixel itself is not added here; an automatic path begins with the pixel after
        // it, whereas ManualStep records the start too.
        m_current = m_start;
        if (!m_edge)
            m_reference = intensity(m_start.x, m_start.y);
        if (m_startDir.x != 0 || m_startDir.y != 0) {
            m_d0 = unit(m_startDir.x, m_startDir.y);
            row = DirectionCode(m_d0.x, m_d0.y);
        }
    } else if (n == 1) {
        row = DirectionCode((m_d0.x + m_d1.x) / 2, (m_d0.y + m_d1.y) / 2);
    } else {
        // Averaging the last three directions keeps a single stray step from turning the
        // prediction fully.
        row = DirectionCode((m_d0.x + m_d1.x + m_d2.x) / 3, (m_d0.y + m_d1.y + m_d2.y) / 3);
    }

    // The window reaches two pixels out because edge mode takes a 3 by 3 gradient around each
    // neighbour one pixel away.
    for (int ox = -2; ox <= 2; ++ox)
        for (int oy = -2; oy <= 2; ++oy)
            m_nb[std::size_t(5 * (ox + 2) + oy + 2)] = intensity(m_current.x + ox, m_current.y + oy);
    const auto at = [this](int ox, int oy) { return m_nb[std::size_t(5 * (ox + 2) + oy + 2)]; };

    const int speed = OptWithin(IntOpt::TrackingSpeed, 1, 100);
    // Speed 50 waits 200 ms per step, speed 99 waits 4 ms, and speed 100 does not wait.
    if (speed < 100 && m_host)
        m_host->Pause(400 - 4 * speed);

    const Table& w = weights();
    int bestX = 0, bestY = 0;
    bool found = false;
    int chosen = 0;
    if (m_edge) {
        double best = -1e10;
        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = -1; sy <= 1; ++sy) {
                const int weight = w[row][StepCode(sx, sy)];
                if (weight == 0)
                    continue;
                // Left column minus right column here, and the rows likewise below. The signs do
                // not matter, as both differences are squared.
                const int gx = at(sx - 1, sy - 1) + at(sx - 1, sy) + at(sx - 1, sy + 1) - at(sx + 1, sy - 1) -
                               at(sx + 1, sy) - at(sx + 1, sy + 1);
                const int gy = at(sx - 1, sy + 1) + at(sx, sy + 1) + at(sx + 1, sy + 1) - at(sx - 1, sy - 1) -
                               at(sx, sy - 1) - at(sx + 1, sy - 1);
                const double score = std::sqrt(double(gx) * gx + double(gy) * gy) + weight;
                if (score > best) {
                    best = score;
                    bestX = sx;
                    bestY = sy;
                    found = true;
                }
            }
        // The limit includes the weight: at base weights a step straight on needs a gradient of
        // 60, a 45-degree turn one of 82.
        if (!found || best < 100)
            return endTrack();
    } else {
        const bool dark = Opt(IntOpt::BlackOnWhite) != 0;
        double best = dark ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        for (int sx = -1; sx <= 1; ++sx)
            for (int sy = -1; sy <= 1; ++sy) {
                const int weight = w[row][StepCode(sx, sy)];
                if (weight == 0)
                    continue;
                const int v = at(sx, sy);
                // The weight makes a candidate look darker or lighter than it is. When following
                // dark, 50 straight on scores 10 and beats 30 at 45 degrees, which scores 12.
                const double score = dark ? double(v) - weight : double(v) + weight;
                if (dark ? score < best : score > best) {
                    best = score;
                    bestX = sx;
                    bestY = sy;
                    found = true;
                }
            }
        if (!found)
            return endTrack();
        chosen = at(bestX, bestY);
        // The stop test uses the bare intensity against the previous pixel's, without the weight.
        // Since the reference moves along with the path, a gradual change does not end the track.
        const int diff = chosen - m_reference;
        if (dark ? diff > 30 : diff < -30)
            return endTrack();
    }

    const CIntPoint next{m_current.x + bestX, m_current.y + bestY};
    m_lastStep = {bestX, bestY};
    // The bounds come first because isOnPath reads the plane at that position. Meeting the path's
    // own pixels ends the track, which also keeps a run from circling for good.
    if (next.x < 0 || next.y < 0 || next.x >= m_width || next.y >= m_height || isOnPath(next.x, next.y))
        return endTrack();
    m_current = next;
    shiftDirections(unit(bestX, bestY));
    if (!m_edge)
        m_reference = chosen;
    if (const int r = addPoint(next.x, next.y)) {
        if (m_host)
            m_host->Beep();
        return r;
    }
    scrollWorksheet();
    return pushHistory(m_d0);
}

int CTracker::pushHistory(const CDoublePoint& d)
{
    try {
        m_history.push_back(d);
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    return 0;
}

// Cheap tests go first. A set bit proves little, as the plane may hold marks from earlier paths,
// and the box is not shrunk by StepBack, so only the search through the points decides.
bool CTracker::isOnPath(int x, int y) const
{
    if (!((m_plane->row(y)[x >> 3] >> (7 - (x & 7))) & 1))
        return false;
    if (x < m_minX || x > m_maxX || y < m_minY || y > m_maxY)
        return false;
    const CIntPoint p{x, y};
    for (int k = 0, n = PathLength(); k < n; ++k)
        if (m_ctx.TracePoint(k) == p)
            return true;
    return false;
}

int CTracker::addPoint(int x, int y)
{
    if (PathLength() == 0) {
        m_ctx.Sheet(true);
        m_ctx.SetMeasuredDocument(m_image);
    }
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return kMsgNoActionTaken;
    // The point must be stored before recordPoint, which takes its number from the path length.
    if (const int r = m_ctx.AddTracePoint({x, y}))
        return r;
    recordPoint(x, y);
    setPathPixel(x, y, true, false);
    // From speed 75 up the dialog is not refreshed for each point, only when a run or step
    // finishes.
    if (OptWithin(IntOpt::TrackingSpeed, 1, 100) < 75)
        updateDialog();
    m_minX = std::min(m_minX, x);
    m_maxX = std::max(m_maxX, x);
    m_minY = std::min(m_minY, y);
    m_maxY = std::max(m_maxY, y);
    m_current = {x, y};
    return 0;
}

void CTracker::recordPoint(int x, int y)
{
    const int n = PathLength();
    MeasurementCatalogue& cat = m_ctx.Catalogue();
    // The path's running distance keeps to the row taken at its first point, sampled or
    // not, and follows every point so that sampling does not drop segments from it.
    if (cumulativeSelected()) {
        if (n == 1)
            m_savedRow = LastUsedMeasurementRow(m_ctx);
        cat[kMeasCumulativeDistance].MeasureManual(m_ctx, m_savedRow);
    }
    if (!isSamplePoint(x, y, n))
        return;
    // Fetched once, before anything is written: the entries lengthen their columns, and asking
    // again for each would spread one point over several rows.
    const int row = pointRow();
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected && cat[i].TraceKind() == kTracePoint)
            cat[i].MeasureManual(m_ctx, row);
}

// The first free row of the point entries. The running distance is written from the
// path's second point on, before any sample point perhaps: its row must not push the
// path's points below it.
int CTracker::pointRow()
{
    const MeasurementCatalogue& cat = m_ctx.Catalogue();
    // The longest column wins, so that no entry overwrites a value: lengths 5 and 7 with a saved
    // row of 3 give row 7.
    int row = cumulativeSelected() ? m_savedRow : 0;
    if (IMeasurementSink* sheet = m_ctx.Sheet(true))
        for (int i = 0; i < cat.Count(); ++i)
            if (i != kMeasCumulativeDistance && cat[i].selected && cat[i].column >= 0)
                row = std::max(row, sheet->GetColumnLength(cat[i].column));
    return row;
}

bool CTracker::isSamplePoint(int x, int y, int n) const
{
    if (!Opt(IntOpt::GridSampling)) {
        // With a frequency of 5, points 1, 6 and 11 are sampled. A frequency of 1 needs its own
        // test because n % 1 is never 1.
        const int every = std::max(1, Opt(IntOpt::SamplingFrequency));
        return every == 1 || n % every == 1;
    }
    // The difference is taken in 64 bits so that it cannot overflow. Origin 3 and spacing 10 match
    // 3, 13 and 23; a spacing of 0 matches nothing. Lying on a line of either direction is enough.
    const auto onLine = [](int v, int origin, int spacing) {
        return spacing != 0 && (std::int64_t(v) - origin) % spacing == 0;
    };
    return onLine(x, Opt(IntOpt::TrackingGridOriginX), Opt(IntOpt::TrackingGridSpacingX)) ||
           onLine(y, Opt(IntOpt::TrackingGridOriginY), Opt(IntOpt::TrackingGridSpacingY));
}

// The position must lie inside the image, as nothing is checked here. For x = 10 the byte is 1 and
// the mask 0x80 >> 2 = 0x20.
void CTracker::setPathPixel(int x, int y, bool set, bool now)
{
    std::uint8_t& byte = m_plane->row(y)[x >> 3];
    const auto mask = std::uint8_t(0x80 >> (x & 7));
    byte = set ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
    m_image->PlaneChanged(m_planeIndex);
    if (m_host)
        m_host->PathPixelChanged(x, y, now);
}

void CTracker::scrollWorksheet()
{
    if (OptWithin(IntOpt::TrackingSpeed, 1, 100) >= 100)
        return;
    // The worksheet of the path's first point may have been closed since: take the one open.
    if (IMeasurementSink* sheet = m_ctx.Sheet(false))
        sheet->ScrollToRow(std::uint16_t(LastUsedMeasurementRow(m_ctx) + 1));
}

void CTracker::updateDialog()
{
    if (m_dialog)
        m_dialog->ShowTrackerPosition(m_current, m_lastStep);
}

int CTracker::Run()
{
    m_stop = false;
    const int before = PathLength();
    // Input is taken before each step, so a stop request prevents the next pixel. The end of the
    // track and a refused point both leave the loop, and the caller gets 0 either way.
    for (;;) {
        if (m_host)
            m_host->Pump(*this);
        if (m_stop || step() != 0)
            break;
    }
    // The running distance is told once for the whole run, and only if the run added points.
    if (PathLength() > 0 && PathLength() != before) {
        if (cumulativeSelected())
            m_ctx.Catalogue()[kMeasCumulativeDistance].PointAdded(m_ctx);
        if (OptWithin(IntOpt::TrackingSpeed, 1, 100) >= 100)
            if (IMeasurementSink* sheet = m_ctx.Sheet(false))
                sheet->ScrollToRow(std::uint16_t(LastUsedMeasurementRow(m_ctx) + 1));
    }
    updateDialog();
    return 0;
}

int CTracker::SingleStep()
{
    m_stop = false;
    const int r = step();
    updateDialog();
    return r;
}

int CTracker::ManualStep(int dx, int dy)
{
    if (!m_plane)
        return kMsgNoActionTaken;
    // The first manual step adds two points, the start and its neighbour, with one history entry
    // each so that the history stays as long as the path. A start outside the image is skipped,
    // and the step goes on from it.
    if (PathLength() == 0) {
        m_history.clear();
        m_current = m_start;
        const int r = addPoint(m_start.x, m_start.y);
        if (r == 0) {
            if (const int h = pushHistory({double(dx), double(dy)}))
                return h;
        } else if (r != kMsgNoActionTaken) {
            return r;
        }
    }
    const CIntPoint q{m_current.x + dx, m_current.y + dy};
    m_lastStep = {dx, dy};
    // No test for the path's own pixels here: a manual path may cross itself.
    const int r = addPoint(q.x, q.y);
    if (r != 0)
        return r;
    if (cumulativeSelected())
        m_ctx.Catalogue()[kMeasCumulativeDistance].PointAdded(m_ctx);
    updateDialog();
    scrollWorksheet();
    shiftDirections({double(dx), double(dy)});
    return pushHistory(m_d0);
}

int CTracker::StepBack()
{
    const int n = PathLength();
    if (n == 0)
        return ReportError(kMsgNoTrackPoints);
    const CIntPoint p = m_ctx.TracePoint(0);
    if (m_plane)
        setPathPixel(p.x, p.y, false, true);
    // `n` still counts the point being removed, so this gives the same answer as when it was
    // recorded. The cells must therefore be cleared before the point is dropped.
    if (isSamplePoint(p.x, p.y, n)) {
        const int row = LastUsedMeasurementRow(m_ctx);
        MeasurementCatalogue& cat = m_ctx.Catalogue();
        if (IMeasurementSink* sheet = m_ctx.Sheet(false); sheet && row > 0)
            for (int i = 0; i < cat.Count(); ++i)
                if (cat[i].selected && cat[i].TraceKind() == kTracePoint)
                    sheet->ClearCell(cat[i].column, row - 1);
        scrollWorksheet();
    }
    if (n == 1) {
        Reset();
        return 0;
    }
    if (cumulativeSelected())
        m_ctx.Catalogue()[kMeasCumulativeDistance].RemoveLastPoint(m_ctx, m_savedRow);
    if (!m_history.empty())
        m_history.pop_back();
    // The two newer directions move up and the third comes back from the history. With n = 5, four
    // points remain and their last three directions are entries 3, 2 and 1, so n - 4 = 1 is
    // fetched.
    m_d0 = m_d1;
    m_d1 = m_d2;
    if (n > 3 && std::size_t(n - 4) < m_history.size())
        m_d2 = m_history[std::size_t(n - 4)];
    m_ctx.RemoveLastTracePoints(1);
    // After the removal, index 0 is the previous point.
    m_current = m_ctx.TracePoint(0);
    // Turns a unit direction back into a pixel step: 0.707 becomes 1.
    m_lastStep = {signOf(m_d0.x), signOf(m_d0.y)};
    updateDialog();
    return 0;
}
