/*
 * Keeps one measurement running from click to click: the points live in the shared measurement
 * context, while the handler holds the image, kind, start row, plane and rubber band. A left click
 * adds a point and runs the selected measurements; a right click draws the segments into the
 * plane, closes a traced area and finishes. Esc and Backspace take clicks back by clearing the
 * rows written since the start, resetting the tally and passing the clicks that remain through
 * OnLButtonDown again. The Recorded functions write the macro call before they act, and the replay
 * bypasses them so that it adds nothing to the recording.
 */
#include "ManualClickHandler.h"

#include "ImageDoc.h"
#include "ImageDocMeasuredImage.h"
#include "ImageViewMode.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "analysis/MeasurementSink.h"
#include "analysis/ObjectMeasurer.h"
#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/Recorder.h"
#include "framework/FrameworkHost.h"

#include <algorithm>

namespace {

constexpr int kModeTrace = 3;

CMeasurementContext& ctx() { return TheMeasurementContext(); }

// The kind follows the selection as it stands, also after a macro changed it.
int currentKind()
{
    // MaxTraceKind leaves its result in the context, so it has to run before the field is read.
    MaxTraceKind(ctx());
    return ctx().maxTraceKind;
}

// QRect built from two corners includes both, so (10,4) and (3,9) give the corners (3,4) and
// (10,9), 8 pixels wide and 6 high, whichever way the line was drawn.
QRect spanning(const QPoint& a, const QPoint& b)
{
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))};
}

// Index 0 of the context is the newest click, so callers must make sure that at least one point
// exists.
QPoint lastPoint()
{
    const CIntPoint p = ctx().TracePoint(0);
    return {p.x, p.y};
}

void enterTraceMode()
{
    if (CurrentMouseMode() != kModeTrace)
        SetCurrentMouseMode(kModeTrace);
}

} // namespace

ManualClickHandler& ManualClickHandler::Instance()
{
    static ManualClickHandler handler;
    return handler;
}

// The provider is created on first use, so it can be set at any time; until then it is empty and
// view() returns null.
std::function<IManualMeasureView*(CImageDoc& doc)>& ManualClickHandler::ViewOf()
{
    static std::function<IManualMeasureView*(CImageDoc&)> provider;
    return provider;
}

// Null without an image, without a provider or when the image has no window. Callers test for it,
// and the measurement then runs without marks.
IManualMeasureView* ManualClickHandler::view() const
{
    return m_doc && ViewOf() ? ViewOf()(*m_doc) : nullptr;
}

// True means there is at least one click, which the painting code relies on when it takes the last
// point as the start of the rubber band.
bool ManualClickHandler::IsMultiPointIn(const CImageDoc& doc) const
{
    return m_multi && m_doc == &doc && ctx().GetTracePointCount() > 0;
}

std::vector<QPoint> ManualClickHandler::Points() const
{
    std::vector<QPoint> out;
    const int n = ctx().GetTracePointCount();
    out.reserve(std::size_t(n));
    // The context counts back from the newest click, so walking from n - 1 down to 0 gives the
    // order in which the points were clicked.
    for (int k = n - 1; k >= 0; --k) {
        const CIntPoint p = ctx().TracePoint(k);
        out.emplace_back(p.x, p.y);
    }
    return out;
}

bool ManualClickHandler::SegmentsShown() const
{
    return !(ctx().Catalogue()[kMeasLineIntensity].selected && Opt(IntOpt::LineIntenWidth) > 1);
}

// ---- Clicks ----

int ManualClickHandler::RecordedLeftClick(CImageDoc& doc, const QPoint& image, int flags)
{
    if (m_busy)
        return 0;
    // Tested before recording, so a click beside the image does not get into a macro.
    if (!doc.IsPointInImage(image.x(), image.y())) {
        Prompter().Beep();
        return 0;
    }
    // A refusal by the recorder stops the click before it changes anything, which keeps the macro
    // and the measurement in step.
    if (const int r = RecordCall2Int(doc.GetAutomationName(), QStringLiteral("MeasurementLeftClick"), image.x(), image.y()))
        return r;
    OnLButtonDown(doc, image, flags);
    return 0;
}

int ManualClickHandler::RecordedRightClick(CImageDoc& doc, const QPoint& image, int flags)
{
    if (m_busy)
        return 0;
    if (const int r = RecordCall2Int(doc.GetAutomationName(), QStringLiteral("MeasurementRightClick"), image.x(), image.y()))
        return r;
    OnRButtonDown(doc, image, flags);
    return 0;
}

// Drops whatever was in progress and starts with no points. A kind above 0 also gets the
// bookkeeping that taking clicks back needs; kind 0 marks single pixels and has none.
void ManualClickHandler::beginMeasurement(CImageDoc& doc, int kind)
{
    // Must come before m_doc changes, because view() still has to find the window of the old image
    // to remove its marks there.
    if (m_multi)
        endMultiPoint();
    else if (IManualMeasureView* v = view())
        v->InvalidateMarks();
    m_rubberShown = false;
    m_busy = false;
    if (!m_replaying)
        m_scrollAfter = true;
    m_active = true;
    m_doc = &doc;
    m_kind = kind;
    ctx().ClearTracePoints();
    ctx().SetMeasuredDocument(&CImageDocMeasuredImage::For(doc));
    if (kind > 0)
        beginMultiPoint(doc);
}

void ManualClickHandler::beginMultiPoint(CImageDoc& doc)
{
    m_multi = true;
    // Marks where this measurement's rows begin, so that clearMeasurementRows leaves earlier
    // results alone.
    m_startRow = LastUsedMeasurementRow(ctx());
    // Taking back a click replays the others: they must count from here again.
    m_savedTally = ctx().Catalogue()[kMeasTally].GetCount();
    // Fixed for the whole measurement: the lines go into this plane even if the option changes
    // between clicks.
    m_planeIndex = OptClamped(IntOpt::SourceOverlay, 0, 4);
    if (!doc.GetOverlay(m_planeIndex))
        ReportError(kMsgNoMemory);
}

void ManualClickHandler::endMultiPoint()
{
    // Erased while the points still exist, because the band's area is worked out from the last
    // click.
    eraseRubberBand();
    m_multi = false;
    m_active = false;
    ctx().ClearTracePoints();
    if (IManualMeasureView* v = view())
        v->InvalidateMarks();
}

void ManualClickHandler::OnLButtonDown(CImageDoc& doc, const QPoint& image, int)
{
    if (m_busy)
        return;
    if (!doc.IsPointInImage(image.x(), image.y())) {
        Prompter().Beep();
        return;
    }
    const int kind = currentKind();
    // The first click, a click on another image or a changed kind starts afresh; otherwise the
    // point joins the measurement in progress.
    if (ctx().GetTracePointCount() == 0 || m_doc != &doc || kind != m_kind)
        beginMeasurement(doc, kind);
    // The band starts at the last click, so it must go before the new point takes that place.
    eraseRubberBand();
    // Read before the point is added; afterwards lastPoint() would return the new click and the
    // segment would have no length.
    const QPoint previous = ctx().GetTracePointCount() > 0 ? lastPoint() : image;
    if (ctx().AddTracePoint({image.x(), image.y()}))
        return;
    bool drawn = true;
    if (m_kind == 0)
        drawn = setTracePixel(doc, image, true);
    else if (ctx().GetTracePointCount() >= 2)
        showSegment(previous, image);
    if (drawn)
        runManualMeasurements();
    else
        EndMeasurement();
}

void ManualClickHandler::OnMouseMove(CImageDoc& doc, const QPoint& image, int flags)
{
    if (m_busy || m_doc != &doc || ctx().GetTracePointCount() == 0)
        return;
    // Without movement to another pixel there is nothing to redraw, and continuous collecting
    // would add the same point twice in a row.
    if (image == lastPoint())
        return;
    if (m_multi)
        showRubberBand(image);
    // Dragging collects points where the pointer passes over the image.
    if (Opt(IntOpt::XYContinuous) && doc.IsPointInImage(image.x(), image.y())) {
        if (flags & viewmouse::LButton)
            RecordedLeftClick(doc, image, flags);
        else if (flags & viewmouse::RButton)
            RecordedRightClick(doc, image, flags);
    }
}

void ManualClickHandler::OnRButtonDown(CImageDoc& doc, const QPoint& image, int flags)
{
    if (m_busy)
        return;
    // Clicks that belong to another image do not count as points here.
    const int n = m_doc == &doc ? ctx().GetTracePointCount() : 0;
    // A click on another image leaves the measurement in progress alone.
    if (m_doc != &doc) {
        setTracePixel(doc, image, false);
        return;
    }
    const int kind = n > 0 ? m_kind : currentKind();
    // Read before the closing click below, whose own measurements can use a further row.
    const int row = LastUsedMeasurementRow(ctx());
    // Three clicks give two lines in the plane. If drawing fails, the clicks stay and the
    // measurement is still in progress.
    if (n >= 2 && kind >= 1)
        if (drawSegmentsIntoPlane(doc) != 0)
            return;
    if (n >= 2 && kind == kTraceArea) {
        const std::vector<QPoint> points = Points();
        // Clicking the first point once more closes the outline. This has to happen before m_busy
        // is set, since OnLButtonDown returns at once while it is.
        OnLButtonDown(doc, points.front(), flags | viewmouse::LButton);
        // Clicks, moves and keys that arrive while the area is being measured are ignored.
        m_busy = true;
        CImageDocMeasuredImage::For(doc);
        ObjectMeasurer measurer(row, &doc.ObjectMap(), doc.GetOverlay(m_planeIndex));
        measurer.MeasureTracedArea();
        doc.UpdateDocument(imagedoc::UpdatePlanes);
    } else {
        setTracePixel(doc, image, false);
    }
    m_busy = false;
    if (kind > 0)
        endMultiPoint();
    m_active = false;
    ctx().ClearTracePoints();
}

bool ManualClickHandler::OnKeyDown(CImageDoc& doc, int key)
{
    // With no clicks on this image the key is left to the caller.
    if (m_doc != &doc || ctx().GetTracePointCount() == 0 || m_busy)
        return false;
    if (key == Qt::Key_Escape) {
        EndMeasurement();
        return true;
    }
    if (key == Qt::Key_Backspace) {
        MeasurementBackspace();
        return true;
    }
    return false;
}

void ManualClickHandler::OnFocusChange(CImageDoc& doc, bool gained)
{
    // The rubber band is erased when the window loses the focus, and the next move brings it back;
    // gaining it repaints all marks.
    if (!m_multi || m_busy || m_doc != &doc)
        return;
    if (gained) {
        if (IManualMeasureView* v = view())
            v->InvalidateMarks();
    } else {
        eraseRubberBand();
    }
}

void ManualClickHandler::DocumentClosing(CImageDoc& doc)
{
    if (m_doc != &doc)
        return;
    // Resets the flags directly instead of calling endMultiPoint, which would ask the closing
    // image for its window.
    m_multi = m_active = m_rubberShown = false;
    ctx().ClearTracePoints();
    m_doc = nullptr;
}

// ---- Drawing ----

bool ManualClickHandler::setTracePixel(CImageDoc& doc, const QPoint& image, bool set)
{
    // Takes the plane from the option at each click, not from m_planeIndex, which is set for kinds
    // above 0.
    CTeskOverlay* plane = doc.GetOverlay(OptClamped(IntOpt::SourceOverlay, 0, 4));
    if (!plane)
        return false;
    if (set)
        plane->SetPixel(image.x(), image.y());
    else
        plane->ClearPixel(image.x(), image.y());
    doc.UpdateDocument(0);
    return true;
}

void ManualClickHandler::showSegment(const QPoint& from, const QPoint& to)
{
    if (!SegmentsShown())
        return;
    if (IManualMeasureView* v = view())
        v->InvalidateImageArea(spanning(from, to));
}

int ManualClickHandler::drawSegmentsIntoPlane(CImageDoc& doc)
{
    CTeskOverlay* plane = doc.GetOverlay(m_planeIndex);
    if (!plane)
        return kMsgNoMemory;
    const std::vector<QPoint> points = Points();
    for (std::size_t i = 1; i < points.size(); ++i)
        if (const int rc = plane->DrawLine(&points[i - 1], &points[i], true))
            return ReportKitError(rc);
    doc.UpdateDocument(imagedoc::UpdatePlanes);
    return 0;
}

void ManualClickHandler::eraseRubberBand()
{
    if (!m_rubberShown)
        return;
    // Cleared first, so that a repaint of the area no longer draws the band. With no point left
    // its start is unknown, and all marks are repainted.
    m_rubberShown = false;
    if (IManualMeasureView* v = view(); v && ctx().GetTracePointCount() > 0)
        v->InvalidateImageArea(spanning(lastPoint(), m_rubberEnd));
    else if (v)
        v->InvalidateMarks();
}

// Needs at least one click, from which the band is drawn.
void ManualClickHandler::showRubberBand(const QPoint& end)
{
    eraseRubberBand();
    m_rubberEnd = end;
    m_rubberShown = true;
    if (IManualMeasureView* v = view())
        v->InvalidateImageArea(spanning(lastPoint(), end));
}

// ---- Measuring and taking back ----

int ManualClickHandler::runManualMeasurements()
{
    CMeasurementContext& c = ctx();
    MeasurementCatalogue& cat = c.Catalogue();
    // Read once before the loop, so that all selected measurements of one click get the same row.
    const int row = LastUsedMeasurementRow(c);
    int first = 0;
    // A failure does not stop the others; the first one is kept and returned.
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected)
            if (const int r = cat[i].MeasureManual(c, row); r && !first)
                first = r;
    // A full sheet is the one failure the cells do not tell themselves.
    if (first == kMsgBadRow || first == kMsgBadColumn)
        ReportError(first);
    if (m_scrollAfter)
        if (IMeasurementSink* sheet = c.Sheet(false))
            sheet->ScrollToRow(LastUsedMeasurementRow(c) + 1);
    return first;
}

// Clears the cells of the selected measurements from the start row up to, but not including, the
// last used row value: with 4 and 6, rows 4 and 5. Measurements without a column are skipped.
void ManualClickHandler::clearMeasurementRows()
{
    CMeasurementContext& c = ctx();
    IMeasurementSink* sheet = c.Sheet(false);
    if (!sheet)
        return;
    const MeasurementCatalogue& cat = c.Catalogue();
    const int last = LastUsedMeasurementRow(c);
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected && cat[i].column >= 0)
            for (int row = m_startRow; row < last; ++row)
                sheet->ClearCell(cat[i].column, row);
}

// Takes back the last k clicks by undoing all of them and clicking the first n - k again. With
// five clicks and k = 1, points 0 to 3 are replayed; with k = n nothing is left and the
// measurement ends.
void ManualClickHandler::replayWithout(int k)
{
    // Copied now, because endMultiPoint empties the context that holds them.
    const std::vector<QPoint> points = Points();
    const int n = int(points.size());
    clearMeasurementRows();
    // The clicks taken back count no more; those replayed count again from here.
    ctx().Catalogue()[kMeasTally].SetCount(m_savedTally);
    if (k >= n || !m_doc) {
        endMultiPoint();
        if (IMeasurementSink* sheet = ctx().Sheet(false))
            sheet->ScrollToRow(m_startRow + 1);
        return;
    }
    CImageDoc& doc = *m_doc;
    // With the points gone, the first replayed click starts a new measurement, which takes its
    // start row from the sheet just cleared.
    endMultiPoint();
    m_replaying = true;
    for (int i = 0; i < n - k; ++i) {
        // Just the last replayed click scrolls the sheet. m_replaying keeps beginMeasurement from
        // switching scrolling back on.
        m_scrollAfter = i == n - k - 1;
        OnLButtonDown(doc, points[std::size_t(i)], viewmouse::LButton);
    }
    m_replaying = false;
    m_scrollAfter = true;
}

int ManualClickHandler::MeasurementBackspace()
{
    if (!m_doc)
        return kMsgNoActionTaken;
    if (const int r = RecordCall(m_doc->GetAutomationName(), QStringLiteral("MeasurementBackspace")))
        return r;
    // Kind 0 keeps no start row or tally to go back to, so its clicks cannot be taken back.
    if (m_kind == 0 || ctx().GetTracePointCount() == 0 || m_busy)
        return kMsgNoActionTaken;
    // Saved because the replay erases the band; afterwards it is drawn again from the click that
    // is now the last.
    const QPoint cursor = m_rubberEnd;
    const bool hadRubberBand = m_rubberShown;
    replayWithout(1);
    if (hadRubberBand && ctx().GetTracePointCount() > 0)
        showRubberBand(cursor);
    return 0;
}

// Discards the measurement: every click is taken back and its rows are cleared. Keeping the
// results is the work of OnRButtonDown.
int ManualClickHandler::EndMeasurement()
{
    if (m_doc)
        if (const int r = RecordCall(m_doc->GetAutomationName(), QStringLiteral("EndMeasurement")))
            return r;
    const int n = m_doc ? ctx().GetTracePointCount() : 0;
    const int kind = n > 0 ? m_kind : currentKind();
    // Single pixels have nothing to replay, so just their points are forgotten.
    if (kind == 0 || m_busy) {
        m_active = false;
        if (m_doc)
            ctx().ClearTracePoints();
        return kMsgNoActionTaken;
    }
    if (n == 0) {
        if (m_multi)
            endMultiPoint();
        return kMsgNoActionTaken;
    }
    replayWithout(n);
    return 0;
}

// ---- Automation ----

int MeasurementLeftClick(CImageDoc& doc, int x, int y)
{
    enterTraceMode();
    return ManualClickHandler::Instance().RecordedLeftClick(doc, {x, y}, viewmouse::LButton);
}

int MeasurementRightClick(CImageDoc& doc, int x, int y)
{
    enterTraceMode();
    return ManualClickHandler::Instance().RecordedRightClick(doc, {x, y}, viewmouse::RButton);
}

// Nothing to end or take back is no failure of a macro.
int EndMeasurement(CImageDoc&)
{
    enterTraceMode();
    const int r = ManualClickHandler::Instance().EndMeasurement();
    return r == kMsgNoActionTaken ? 0 : r;
}

// Acts on the one measurement in progress, whichever image the call names.
int MeasurementBackspace(CImageDoc&)
{
    enterTraceMode();
    const int r = ManualClickHandler::Instance().MeasurementBackspace();
    return r == kMsgNoActionTaken ? 0 : r;
}
