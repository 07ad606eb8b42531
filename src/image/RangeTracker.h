#pragma once
// One range of the threshold dialog as a rectangle on its map: the values are derived from
// the rectangle, which snaps to the map's 2-pixel cells. Move and resize by handles, as the
// user drags them; no widgets here, so the geometry is tested headless.
#include "analysis/ThresholdStorage.h"

#include <QPoint>
#include <Qt>

// Right and bottom exclusive, as the map's cells are counted.
struct CRangeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    CRangeRect Normalized() const;
    bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    bool operator==(const CRangeRect&) const = default;
};

// What every tracker of one dialog shares: the extended map edges and the mode.
struct CRangeTrackerSettings {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool intensityMode = false;
    int cellWidth = 2, cellHeight = 2;
    int bandHeight = 19;
};

class CRangeTracker {
public:
    enum Hit { HitNothing = -1, HitTopLeft, HitTopRight, HitBottomRight, HitBottomLeft,
               HitTop, HitRight, HitBottom, HitLeft, HitMiddle };
    static constexpr int kHandleSize = 5;

    explicit CRangeTracker(const CRangeTrackerSettings* settings) : m_settings(settings) {}

    // Six values in file order; colour: hue 1, saturation 1 (to), -, hue 2, saturation 2 (from).
    void SetRange(int hue1, int sat1, int intensity1, int hue2, int sat2, int intensity2);
    void SetRange(const CRangeValues& v)
    {
        SetRange(v.hueFrom, v.satTo, v.intensityFrom, v.hueTo, v.satFrom, v.intensityTo);
    }
    CRangeValues GetRange() const;
    void AdjustRect(CRangeRect* r) const;
    // Only the side handles in intensity mode.
    unsigned GetHandleMask() const { return m_settings->intensityMode ? 0xA0u : 0xFFu; }

    const CRangeRect& Rect() const { return m_rect; }
    void SetRect(const CRangeRect& r) { m_rect = r; }

    Hit HitTest(QPoint p) const;
    // The handle's own square (outside the rectangle).
    CRangeRect HandleRect(Hit handle) const;
    static Qt::CursorShape CursorFor(Hit hit);

    // A drag: from the press, every move re-derives the rectangle from where it started,
    // so pushing against an edge and back restores it. Edges may cross while dragging.
    void BeginTrack(Hit hit, QPoint at);
    void BeginRubberBand(QPoint at);
    void TrackTo(QPoint at);
    // True when the drag changed the rectangle and left it non-empty.
    bool EndTrack();
    bool IsTracking() const { return m_tracking != HitNothing; }

private:
    const CRangeTrackerSettings* m_settings;
    CRangeRect m_rect;
    Hit m_tracking = HitNothing;
    CRangeRect m_start;
    QPoint m_from;
    bool m_rubberBand = false;
};
