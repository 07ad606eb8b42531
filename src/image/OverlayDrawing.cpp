#include "OverlayDrawing.h"

#include "ImageDoc.h"
#include "ImageView.h"

#include "analysis/OverlayDC.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "pixels/WaitCursor.h"

#include <QRect>
#include <algorithm>

namespace {

constexpr KitColorRef kBlack = KitRgb(0, 0, 0);

CImageView* firstImageView(CImageDoc& doc) { return dynamic_cast<CImageView*>(doc.GetFirstView()); }

// The image rectangle spanned by two points and grown by `grow`, cut to the image first, so
// that far-away macro coordinates never reach the view's arithmetic.
void invalidate(CImageDoc& doc, long long x1, long long y1, long long x2, long long y2, int grow)
{
    CImageView* view = firstImageView(doc);
    if (!view)
        return;
    const long long w = doc.GetWidth(), h = doc.GetHeight();
    const long long left = std::max(std::min(x1, x2) - grow, 0LL), right = std::min(std::max(x1, x2) + grow, w - 1);
    const long long top = std::max(std::min(y1, y2) - grow, 0LL), bottom = std::min(std::max(y1, y2) + grow, h - 1);
    if (left > right || top > bottom)
        return;
    view->InvalidateImageRect(QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom))));
}

// The positions first + k * step (k >= 0, increasing when step > 0) that lie in [lo, hi],
// found without walking from a far-away start.
template <class F>
void eachPosition(long long first, long long step, long long lo, long long hi, F draw)
{
    long long k = 0;
    if (step > 0 && first < lo)
        k = (lo - first + step - 1) / step;
    else if (step < 0 && first > hi)
        k = (first - hi + (-step) - 1) / (-step);
    for (long long p = first + k * step; p >= lo && p <= hi; p += step)
        draw(int(p));
}

} // namespace

int OverlayPenWidth() { return 2 * OptClamped(IntOpt::CursorWindowSize, 0, 9); }

int DrawLineOnOverlay(CImageDoc& doc, int x1, int y1, int x2, int y2, int overlay, bool draw)
{
    if (const int r = CheckRange(kTextOverlay, 1, kOverlayCount, overlay))
        return r;
    if (const int r = RecordCall5IntBool(doc.GetAutomationName(), "DrawLineOnOverlay", x1, y1, x2, y2, overlay, draw))
        return r;
    CTeskOverlay* plane = doc.GetOverlay(overlay - 1);
    if (!plane)
        return kMsgNoMemory;
    const int width = OverlayPenWidth();
    const QPoint from(x1, y1), to(x2, y2);
    if (width >= 2) {
        COverlayDC dc(plane);
        if (dc.GetStatus())
            return ReportError(dc.GetStatus());
        dc.DrawLine(&from, &to, width, draw ? dc.GetColor() : kBlack);
        if (dc.GetStatus())
            return ReportError(dc.GetStatus());
    } else if (const int rc = plane->DrawLine(&from, &to, draw)) {
        return ReportKitError(rc);
    }
    invalidate(doc, x1, y1, x2, y2, width / 2);
    return 0;
}

int DrawOnOverlay(CImageDoc& doc, int x, int y, int overlay, bool draw)
{
    return DrawLineOnOverlay(doc, x, y, x, y, overlay, draw);
}

int ApplyOverlayGrid(CImageDoc& doc, int x1, int y1, int x2, int y2, int overlay, int width)
{
    CWaitCursor wait;
    if (const int r = CheckRange(kTextOverlay, 1, kOverlayCount, overlay))
        return r;
    const long long left = std::min(x1, x2), right = std::max(x1, x2);
    const long long top = std::min(y1, y2), bottom = std::max(y1, y2);
    const long long cw = right - left, ch = bottom - top;
    // Refused before it is recorded, so that a recording never holds a call that fails.
    if (cw < 1 || ch < 1)
        return ReportError(kMsgGridTooNarrow);
    if (const int r = RecordCall6Int(doc.GetAutomationName(), "ApplyOverlayGrid", x1, y1, x2, y2, overlay, width))
        return r;
    // Before the plane is made, so that Undo takes a plane the grid made away again.
    doc.SnapshotForUndo(false);
    CTeskOverlay* plane = doc.GetOverlay(overlay - 1);
    if (!plane)
        return kMsgNoMemory;
    COverlayDC dc(plane);
    if (dc.GetStatus())
        return ReportError(dc.GetStatus());
    const int w = doc.GetWidth(), h = doc.GetHeight();
    // Lines reach the plane only from within a pen's width of it. Neighbouring lines of a
    // pen wider than about twice the spacing already cover every pixel between and beside
    // them, so a narrower pen draws the same plane.
    auto drawLines = [&](long long spacing, long long near, long long far, int extent, bool vertical) {
        const int pen = int(std::min<long long>(std::max(width, 0), 3 * spacing + 4));
        const long long reach = pen / 2 + 2;
        auto line = [&](int p) {
            const QPoint a = vertical ? QPoint(p, 0) : QPoint(0, p);
            const QPoint b = vertical ? QPoint(p, h - 1) : QPoint(w - 1, p);
            dc.DrawLine(&a, &b, pen, dc.GetColor());
        };
        // From the far edge onwards while inside, and from the near edge backwards.
        eachPosition(far, spacing, -reach, extent - 1, line);
        eachPosition(near, -spacing, 0, extent - 1 + reach, line);
    };
    drawLines(cw, left, right, w, true);
    drawLines(ch, top, bottom, h, false);
    if (dc.GetStatus())
        return ReportError(dc.GetStatus());
    if (CImageView* view = firstImageView(doc))
        view->Viewport()->update();
    return 0;
}
