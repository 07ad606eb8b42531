/*
 * Turns mouse events into strokes: a button press draws or erases one point and starts the stroke,
 * each move joins the last point to the new one, and a failed call ends the stroke.
 */
#include "OverlayDrawMode.h"

#include "ImageDoc.h"
#include "ImageView.h"
#include "OverlayDrawing.h"

#include "core/OptionTable.h"

namespace {
// The option counts from 0 and the drawing calls from 1: option 2 means overlay 3.
int sourceOverlay() { return OptClamped(IntOpt::SourceOverlay, 0, 4) + 1; }
} // namespace

void COverlayDrawMode::Start(const CViewMouse& m, bool draw)
{
    CImageDoc* doc = m_view.GetDocument();
    if (!doc)
        return;
    if (draw)
        doc->SnapshotForUndo(false);
    m_last = m.image;
    const int r = DrawOnOverlay(*doc, m.image.x(), m.image.y(), sourceOverlay(), draw);
    // The plane no longer matches the object labels.
    doc->ObjectMap().FreeLabels();
    m_drawing = r == 0;
}

void COverlayDrawMode::OnLButtonDown(const CViewMouse& m) { Start(m, true); }
void COverlayDrawMode::OnRButtonDown(const CViewMouse& m) { Start(m, false); }

void COverlayDrawMode::OnMouseMove(const CViewMouse& m)
{
    if (!m_drawing || !(m.flags & (viewmouse::LButton | viewmouse::RButton)))
        return;
    CImageDoc* doc = m_view.GetDocument();
    if (!doc || m.image == m_last)
        return;
    // With both buttons held the left one decides, and the segment is drawn.
    const bool draw = (m.flags & viewmouse::LButton) != 0;
    const int r = DrawLineOnOverlay(*doc, m_last.x(), m_last.y(), m.image.x(), m.image.y(), sourceOverlay(), draw);
    m_last = m.image;
    if (r)
        m_drawing = false;
}
