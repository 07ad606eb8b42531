/*
 * Carries a clipboard image from Begin to a paste or a cancel. Begin switches the mouse mode,
 * fetches and scales the image and installs an application-wide event filter; the mouse handlers
 * move the image through MoveTo, and the release leads to Drop. Every ending goes through End,
 * which removes the filter, repaints, frees the image and, if asked, restores the saved mode.
 * m_position is in viewport pixels and becomes an image position only in Drop.
 */
#include "Paster.h"

#include "ImageDoc.h"
#include "ImageView.h"
#include "Selection.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "framework/FrameworkHost.h"
#include "kit/KitPaint.h"
#include "pixels/TeskBitmap.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <memory>

namespace {
constexpr int kCursorPaste = 158;
} // namespace

CPaster::CPaster(CImageView& view) : m_view(view)
{
    // The floating image keeps its place in the window, so a scroll that moved the
    // painted pixels must paint them anew.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view.Viewport()->parentWidget()))
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            QObject::connect(bar, &QScrollBar::valueChanged, this, [this] {
                if (m_bActive)
                    m_view.Viewport()->update();
            });
}

CPaster::~CPaster()
{
    if (m_bActive)
        End(false);
}

int CPaster::Begin(bool overlay, int plane)
{
    // A running placement ends before the mode is saved; otherwise m_nSavedMode could take up
    // kMode itself and the old mode would be lost.
    if (m_bActive)
        End(true);
    m_nSavedMode = CurrentMouseMode();
    SetCurrentMouseMode(kMode);
    m_bOverlay = overlay;
    m_nPlane = plane;
    m_bShown = m_bFrameShown = m_bDragging = false;
    // Failures from here on call End although m_bActive is still false, because the mouse mode has
    // already been switched and must go back.
    if (!KitClipboardHasImage()) {
        End(true);
        return ReportError(kMsgClipboardUnavailable);
    }
    CTeskBitmap clip;
    if (KitPasteFromClipboard(clip.Record()) != kit::Ok || KitConvertToDDB(clip.Record(), &m_image) != kit::Ok) {
        End(true);
        return ReportError(kMsgBadClipboardData);
    }
    const double z = m_view.GetZoom() / 256.0;
    // Zoom 256 is full size. At 128 a width of 101 becomes 50.5, which the added 0.5 turns into
    // 51.
    m_shownSize = QSize(int(m_image.width() * z + 0.5), int(m_image.height() * z + 0.5));
    m_bActive = true;
    MoveTo(QPoint(0, 0), true);
    m_view.UpdateCursor();
    // Clicks elsewhere in the program end the placement, as a captured mouse would.
    qApp->installEventFilter(this);
    return 0;
}

void CPaster::MoveTo(const QPoint& position, bool withFrame)
{
    QWidget* vp = m_view.Viewport();
    // The old place must be invalidated before m_position changes, since ShownRect is computed
    // from it.
    if (m_bShown)
        vp->update(ShownRect());
    m_position = position;
    m_bShown = true;
    m_bFrameShown = withFrame;
    vp->update(ShownRect());
}

void CPaster::PaintMarks(QPainter& painter, const QRect& clip)
{
    if (!m_bActive || !m_bShown || m_shownSize.isEmpty())
        return;
    const QRect shown = ShownRect();
    if (!clip.intersects(shown))
        return;
    painter.save();
    painter.setClipRect(clip);
    if (Opt(IntOpt::MergeDragDuringPaste))
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    painter.drawImage(shown, m_image);
    painter.restore();
    if (m_bFrameShown)
        CSelection::PaintFrame(painter, shown, clip);
}

void CPaster::OnLButtonDown(const CViewMouse& m)
{
    if (!m_bActive)
        return;
    if (!ShownRect().contains(m.client)) {
        Cancel();
        return;
    }
    // The offset inside the image keeps the grabbed point under the cursor during the drag.
    m_grab = m.client - m_position;
    m_bDragging = true;
}

void CPaster::OnMouseMove(const CViewMouse& m)
{
    if (m_bActive && m_bDragging && (m.flags & viewmouse::LButton))
        MoveTo(m.client - m_grab, false);
}

void CPaster::OnLButtonUp(const CViewMouse&)
{
    if (!m_bActive || !m_bDragging)
        return;
    MoveTo(m_position, true);
    Drop();
}

void CPaster::Drop()
{
    // What the paste needs is gathered before End, and the QPointer shows whether the document
    // outlived it. End comes first so that the floating image is gone when Paste runs. Planes 0 to
    // 4 are passed on as 1 to 5.
    const QPoint at = m_view.ClientToImage(m_position);
    const bool overlay = m_bOverlay;
    const int plane = m_nPlane;
    QPointer<CImageDoc> doc = m_view.GetDocument();
    End(true);
    // The position may lie off the image; the paste clips.
    if (doc)
        doc->Paste(at.x(), at.y(), overlay, plane + 1);
}

void CPaster::Cancel()
{
    if (m_bActive)
        End(true);
}

void CPaster::Abandon()
{
    // Another mode was chosen: that one stays.
    if (m_bActive)
        End(CurrentMouseMode() == kMode);
}

void CPaster::End(bool restoreMode)
{
    qApp->removeEventFilter(this);
    if (m_bShown)
        m_view.Viewport()->update(ShownRect());
    m_bShown = m_bFrameShown = m_bDragging = m_bActive = false;
    m_image = QImage();
    if (restoreMode)
        SetCurrentMouseMode(m_nSavedMode);
    m_view.UpdateCursor();
}

bool CPaster::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_bActive)
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Cancel();
        return true;
    }
    // Presses in the viewport are left to OnLButtonDown. An outside click cancels but still
    // reaches its widget, while Esc above is swallowed.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && watched != m_view.Viewport())
        Cancel();
    return false;
}

void InstallPastePlacement()
{
    CImageView::SetModeFactory(CPaster::kMode, [](CImageView& view) { return std::make_unique<CPaster>(view); });
    CImageView::Hooks().startPaste = [](CImageView& view, bool overlay, int plane) {
        // No handler, or one of another class, gives null and is reported as an internal error.
        auto* paster = dynamic_cast<CPaster*>(view.ModeHandler(CPaster::kMode));
        return paster ? paster->Begin(overlay, plane) : ReportError(kMsgInternal);
    };
}
