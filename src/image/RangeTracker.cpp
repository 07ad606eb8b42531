/*
 * Keeps a selection rectangle on a map of cells, translates it to and from ranges of hue and
 * saturation or of intensity, and lets the mouse resize or move it. A drag runs from BeginTrack or
 * BeginRubberBand through TrackTo to EndTrack; m_tracking names the dragged part and is HitNothing
 * once the drag has ended. AdjustRect fits the rectangle to the map and its cell grid for both
 * SetRange and TrackTo. Edges may be inverted during a drag, so code that reads the rectangle
 * normalizes it first.
 */
#include "RangeTracker.h"

#include <algorithm>
#include <utility>

CRangeRect CRangeRect::Normalized() const
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

void CRangeTracker::SetRange(int hue1, int sat1, int intensity1, int hue2, int sat2, int intensity2)
{
    const CRangeTrackerSettings& s = *m_settings;
    CRangeRect r = m_rect;
    if (s.intensityMode) {
        r.left = intensity1 * s.cellWidth + s.left;
        r.right = (intensity2 + 1) * s.cellWidth + s.left;
    } else {
        r.left = hue1 * s.cellWidth + s.left;
        // The last cell belongs to the range, so the right edge lies one cell further. With left
        // 10 and cells 4 wide, hues 3 to 5 give edges 22 and 34, and GetRange returns (34 - 10) /
        // 4 - 1 = 5.
        r.right = (hue2 + 1) * s.cellWidth + s.left;
        // Saturation grows upwards from the bottom, and sat1 is the upper end here. With bottom
        // 100 and cells 5 high, sat1 = 8 and sat2 = 2 give top 55 and bottom 90, which GetRange
        // reads back as 2 to 8.
        r.bottom = s.bottom - sat2 * s.cellHeight;
        r.top = s.bottom - (sat1 + 1) * s.cellHeight;
    }
    AdjustRect(&r);
    m_rect = r;
}

CRangeValues CRangeTracker::GetRange() const
{
    const CRangeTrackerSettings& s = *m_settings;
    const CRangeRect r = m_rect.Normalized();
    CRangeValues v;
    if (s.intensityMode) {
        v.intensityFrom = (r.left - s.left) / s.cellWidth;
        v.intensityTo = (r.right - s.left) / s.cellWidth - 1;
    } else {
        v.hueFrom = (r.left - s.left) / s.cellWidth;
        v.hueTo = (r.right - s.left) / s.cellWidth - 1;
        v.satFrom = (s.bottom - r.bottom) / s.cellHeight;
        v.satTo = (s.bottom - r.top) / s.cellHeight - 1;
    }
    return v;
}

void CRangeTracker::AdjustRect(CRangeRect* r) const
{
    const CRangeTrackerSettings& s = *m_settings;
    r->left = std::clamp(r->left, s.left, s.right);
    r->right = std::clamp(r->right, s.left, s.right);
    if (s.intensityMode) {
        // In intensity mode the vertical extent is fixed by the band, whatever a drag did to it.
        r->top = s.bottom - s.bandHeight - 2;
        r->bottom = s.bottom;
    } else {
        r->top = std::clamp(r->top, s.top, s.bottom);
        r->bottom = std::clamp(r->bottom, s.top, s.bottom);
    }
    // A width of zero at a border opens one cell inwards. Elsewhere it stays zero, and EndTrack
    // then rejects the result.
    if (r->left == r->right) {
        if (r->left == s.left)
            r->left = s.left + s.cellWidth;
        else if (r->right == s.right)
            r->right = s.right - s.cellWidth;
    }
    if (r->top == r->bottom) {
        if (r->top == s.top)
            r->top = s.top + s.cellHeight;
        else if (r->bottom == s.bottom)
            r->bottom = s.bottom - s.cellHeight;
    }
    // Edges lie on the cell grid of the map; every edge is at or after the map's origin.
    const auto snapX = [&](int x) { return s.left + (x - s.left) / s.cellWidth * s.cellWidth; };
    const auto snapY = [&](int y) { return s.top + (y - s.top) / s.cellHeight * s.cellHeight; };
    // Snapping rounds down towards the origin: with left 10 and cells 4 wide, 19 becomes 18. Two
    // edges inside one cell can therefore meet.
    r->left = snapX(r->left);
    r->right = snapX(r->right);
    r->top = snapY(r->top);
    r->bottom = snapY(r->bottom);
}

// The handles lie outside the rectangle, against its corners and the middles of its sides. A hit
// that is not a handle gets a default rectangle.
CRangeRect CRangeTracker::HandleRect(Hit handle) const
{
    const CRangeRect r = m_rect.Normalized();
    const int h = kHandleSize;
    const int cx = (r.left + r.right - h) / 2, cy = (r.top + r.bottom - h) / 2;
    int x = 0, y = 0;
    switch (handle) {
    case HitTopLeft: x = r.left - h; y = r.top - h; break;
    case HitTopRight: x = r.right; y = r.top - h; break;
    case HitBottomRight: x = r.right; y = r.bottom; break;
    case HitBottomLeft: x = r.left - h; y = r.bottom; break;
    case HitTop: x = cx; y = r.top - h; break;
    case HitRight: x = r.right; y = cy; break;
    case HitBottom: x = cx; y = r.bottom; break;
    case HitLeft: x = r.left - h; y = cy; break;
    default: return {};
    }
    return {x, y, x + h, y + h};
}

CRangeTracker::Hit CRangeTracker::HitTest(QPoint p) const
{
    // Handles are tried before the inside. The loop needs their enum values to be consecutive, and
    // each value is also the handle's bit number in the mask.
    for (int handle = HitTopLeft; handle <= HitLeft; ++handle)
        if ((GetHandleMask() >> handle & 1u) && HandleRect(Hit(handle)).Contains(p))
            return Hit(handle);
    return m_rect.Normalized().Contains(p) ? HitMiddle : HitNothing;
}

Qt::CursorShape CRangeTracker::CursorFor(Hit hit)
{
    switch (hit) {
    case HitTopLeft:
    case HitBottomRight: return Qt::SizeFDiagCursor;
    case HitTopRight:
    case HitBottomLeft: return Qt::SizeBDiagCursor;
    case HitTop:
    case HitBottom: return Qt::SizeVerCursor;
    case HitLeft:
    case HitRight: return Qt::SizeHorCursor;
    case HitMiddle: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

void CRangeTracker::BeginTrack(Hit hit, QPoint at)
{
    m_tracking = hit;
    m_rubberBand = false;
    // Ordered edges make the handle names fit the sides they move; m_start also serves EndTrack
    // for comparison.
    m_start = m_rect.Normalized();
    m_rect = m_start;
    m_from = at;
}

void CRangeTracker::BeginRubberBand(QPoint at)
{
    m_rect = {at.x(), at.y(), at.x(), at.y()};
    m_start = m_rect;
    // The band starts with no size and its bottom right corner follows the mouse, so a drag up or
    // to the left inverts it.
    m_tracking = HitBottomRight;
    m_rubberBand = true;
    m_from = at;
}

void CRangeTracker::TrackTo(QPoint at)
{
    if (m_tracking == HitNothing)
        return;
    const int dx = at.x() - m_from.x(), dy = at.y() - m_from.y();
    // Every move starts again from m_start with the whole distance; adding small steps to a
    // snapped rectangle would lose those shorter than a cell.
    CRangeRect r = m_start;
    const bool left = m_tracking == HitTopLeft || m_tracking == HitBottomLeft || m_tracking == HitLeft;
    const bool right = m_tracking == HitTopRight || m_tracking == HitBottomRight || m_tracking == HitRight;
    const bool top = m_tracking == HitTopLeft || m_tracking == HitTopRight || m_tracking == HitTop;
    const bool bottom = m_tracking == HitBottomLeft || m_tracking == HitBottomRight || m_tracking == HitBottom;
    if (m_tracking == HitMiddle) {
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    } else {
        if (left)
            r.left += dx;
        if (right)
            r.right += dx;
        if (top)
            r.top += dy;
        if (bottom)
            r.bottom += dy;
    }
    // The clamping works on ordered edges; an inverted drag keeps its inversion.
    const bool flipX = r.left > r.right, flipY = r.top > r.bottom;
    CRangeRect n = r.Normalized();
    AdjustRect(&n);
    // Dragging the left edge of 20 to 40 by 30 gives 50 and 40. It is adjusted as 40 to 50 and
    // swapped back, so left remains the moving edge.
    if (flipX)
        std::swap(n.left, n.right);
    if (flipY)
        std::swap(n.top, n.bottom);
    m_rect = n;
}

bool CRangeTracker::EndTrack()
{
    if (m_tracking == HitNothing)
        return false;
    m_tracking = HitNothing;
    m_rect = m_rect.Normalized();
    const bool empty = m_rect.right <= m_rect.left || m_rect.bottom <= m_rect.top;
    // True is returned only for a rectangle that differs from the start and has an area. Otherwise
    // the new rectangle still stays in m_rect, so a caller that wants the old one must restore it.
    const bool changed = !(m_rect == m_start);
    return changed && !empty;
}
