/*
 * Relays left-button presses, drags and releases in an image view to the tracking dialog of that
 * view's document; without such a dialog they are ignored.
 */
#include "TrackingMode.h"

#include "ImageDoc.h"
#include "ImageView.h"
#include "TrackingDialog.h"

namespace {

CTrackingDialog* dialogOf(CImageView& view)
{
    CImageDoc* doc = view.GetDocument();
    // qobject_cast gives null for a null pointer as well as for a dialog of another class.
    return doc ? qobject_cast<CTrackingDialog*>(doc->TrackingDlg()) : nullptr;
}

} // namespace

void CTrackingMode::OnLButtonDown(const CViewMouse& m)
{
    if (CTrackingDialog* d = dialogOf(m_view))
        d->SetStartPoint({m.image.x(), m.image.y()});
}

void CTrackingMode::OnMouseMove(const CViewMouse& m)
{
    // Moves without the button held must not turn the direction.
    if (!(m.flags & viewmouse::LButton))
        return;
    if (CTrackingDialog* d = dialogOf(m_view))
        d->DragTo({m.image.x(), m.image.y()});
}

void CTrackingMode::OnLButtonUp(const CViewMouse&)
{
    if (CTrackingDialog* d = dialogOf(m_view))
        d->ButtonReleased();
}

void InstallTrackingMouseMode()
{
    CImageView::SetModeFactory(kMouseModeTracking, [](CImageView& view) { return std::make_unique<CTrackingMode>(view); });
}
