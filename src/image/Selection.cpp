/*
 * Turns left-button drags on a view into a rectangle in image pixels and keeps the painted frame
 * in step with it. A press sets the anchor; moves go through Step, which scrolls, maps the last
 * client point back to the image and redraws the frame; the release hands the rectangle to the
 * document. DragTo and SetRect change the rectangle between Hide and Show, because Hide
 * invalidates the area remembered in m_frame and Show records the new one.
 */
#include "Selection.h"

#include "ImageDoc.h"
#include "ImageView.h"

#include "core/MessageIds.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>

CSelection::CSelection()
{
    // Single shot, so scrolling goes on only as long as Step restarts the timer itself.
    m_autoScroll.setSingleShot(true);
    m_autoScroll.setInterval(kAutoScrollMs);
    QObject::connect(&m_autoScroll, &QTimer::timeout, [this] { Step(); });
    Reset(nullptr);
}

CSelection::~CSelection() = default;

void CSelection::Reset(CImageView* view)
{
    m_autoScroll.stop();
    m_bFrameShown = false;
    m_bDragging = false;
    m_pView = view;
    m_rect = UtilRect();
    m_frame = QRect();
}

// Clamps a point into the image: a width of 100 allows x from 0 to 99. Without a document the size
// counts as 1 by 1, and the point becomes (0, 0).
QPoint CSelection::Held(const QPoint& p) const
{
    const CImageDoc* doc = m_pView ? m_pView->GetDocument() : nullptr;
    const int w = doc ? doc->GetWidth() : 1, h = doc ? doc->GetHeight() : 1;
    return {std::clamp(p.x(), 0, std::max(0, w - 1)), std::clamp(p.y(), 0, std::max(0, h - 1))};
}

void CSelection::StartAt(const QPoint& image)
{
    Hide();
    m_anchor = Held(image);
    m_rect = {m_anchor.x(), m_anchor.y(), m_anchor.x(), m_anchor.y()};
    // A single pixel counts as shown, though nothing is drawn.
    m_bFrameShown = true;
    m_frame = QRect();
}

void CSelection::DragTo(const QPoint& image)
{
    Hide();
    const QPoint p = Held(image);
    m_rect = {m_anchor.x(), m_anchor.y(), p.x(), p.y()};
    Show();
}

void CSelection::OnLButtonDown(const CViewMouse& m)
{
    if (!m_pView)
        return;
    m_autoScroll.stop();
    m_bDragging = true;
    m_lastClient = m.client;
    const QPoint image = m_pView->ClientToImage(m.client);
    // Shift keeps the old anchor and moves only the opposite corner.
    if ((m.flags & viewmouse::Shift) && m_bFrameShown)
        DragTo(image);
    else
        StartAt(image);
}

void CSelection::OnMouseMove(const CViewMouse& m)
{
    // Any new mouse event ends the resting auto-scroll.
    m_autoScroll.stop();
    if (!m_bDragging || !(m.flags & viewmouse::LButton) || !m_pView)
        return;
    m_lastClient = m.client;
    Step();
}

bool CSelection::Step()
{
    if (!m_bDragging || !m_pView)
        return false;
    const QPoint delta = m_pView->GetAutoScrollDelta(m_lastClient);
    // Scroll first, then map: after scrolling, the same client point lies over another image
    // pixel, and that is the one the drag must reach.
    m_pView->ScrollBy(delta.x(), delta.y());
    const QPoint image = m_pView->ClientToImage(m_lastClient);
    if (!m_bFrameShown)
        StartAt(image);
    DragTo(image);
    if (delta.isNull())
        return false;
    m_autoScroll.start();
    return true;
}

void CSelection::OnLButtonUp(const CViewMouse&)
{
    m_autoScroll.stop();
    const bool wasDragging = m_bDragging;
    // Cleared before Select, so whatever the document does in response finds no drag in progress.
    m_bDragging = false;
    if (!wasDragging || !m_pView)
        return;
    if (CImageDoc* doc = m_pView->GetDocument())
        doc->Select(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom);
}

void CSelection::Abandon()
{
    m_autoScroll.stop();
    m_bDragging = false;
}

void CSelection::SetRect(int left, int top, int right, int bottom)
{
    Hide();
    m_rect = {left, top, right, bottom};
    Show();
}

void CSelection::Clear()
{
    Hide();
    m_rect = UtilRect();
}

QRect CSelection::FrameRect() const
{
    if (!m_pView || !IsActive())
        return {};
    QRect r = m_pView->ImageToClientRect(QRect(QPoint(m_rect.left, m_rect.top), QPoint(m_rect.right, m_rect.bottom)));
    // Above 1x the frame encloses the last pixel.
    const int zoom = m_pView->GetZoom();
    // Zoom counts in 256ths: at 1024 (4x) the right and bottom edges move out by 3 pixels.
    if (zoom > 256) {
        r.setRight(r.right() + zoom / 256 - 1);
        r.setBottom(r.bottom() + zoom / 256 - 1);
    }
    return r;
}

void CSelection::InvalidateFrame()
{
    // Uses the place last painted, since a fresh FrameRect may lie elsewhere after a scroll or
    // zoom.
    if (m_pView && !m_frame.isEmpty())
        m_pView->Viewport()->update(m_frame.adjusted(-1, -1, 1, 1));
}

int CSelection::Show()
{
    if (!m_pView)
        return kMsgUnknownError;
    if (m_bFrameShown)
        Hide();
    m_frame = FrameRect();
    InvalidateFrame();
    m_bFrameShown = true;
    return 0;
}

int CSelection::Hide()
{
    if (!m_pView || !m_bFrameShown)
        return kMsgNoSelectionShown;
    InvalidateFrame();
    m_frame = QRect();
    m_bFrameShown = false;
    return 0;
}

void CSelection::PaintMarks(QPainter& painter, const QRect& clip)
{
    if (!m_bFrameShown || !IsActive())
        return;
    PaintFrame(painter, FrameRect(), clip);
}

void CSelection::PaintFrame(QPainter& painter, const QRect& f, const QRect& clip)
{
    if (f.isEmpty() || !clip.intersects(f.adjusted(-1, -1, 1, 1)))
        return;
    // Dotted bars that invert, so they show on any image; each pixel once, or the
    // inversion would cancel itself at the corners.
    const QRegion outline = QRegion(f) - QRegion(f.adjusted(1, 1, -1, -1));
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(Qt::white, Qt::Dense4Pattern));
    // A fixed origin keeps the dots of separate bars and partial repaints in one pattern.
    painter.setBrushOrigin(0, 0);
    for (const QRect& bar : outline & QRegion(clip))
        painter.drawRect(bar);
    painter.restore();
}
