/*
 * Turns a left-button drag into a call of ApplyOverlayGrid. The press stores the anchor and arms
 * the mode, each move replaces the band through SetBand, and the release clears the band before
 * the two corners are converted to image coordinates. PaintMarks only reads the band, so SetBand
 * has to invalidate both its old and its new place.
 */
#include "OverlayGridMode.h"

#include "ImageDoc.h"
#include "ImageView.h"
#include "OverlayDrawing.h"

#include "core/OptionTable.h"

#include <QPainter>
#include <QRegion>

namespace {
QRect spanning(const QPoint& a, const QPoint& b)
{
    // QRect's two-corner form includes both points and wants them ordered: (10,20) and (4,25) give
    // (4,20) to (10,25), 7 by 6 pixels.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}
} // namespace

void COverlayGridMode::SetBand(const QRect& band)
{
    if (!m_band.isNull())
        m_view.Viewport()->update(m_band.adjusted(-1, -1, 1, 1));
    m_band = band;
    if (!m_band.isNull())
        m_view.Viewport()->update(m_band.adjusted(-1, -1, 1, 1));
}

void COverlayGridMode::OnLButtonDown(const CViewMouse& m)
{
    CImageDoc* doc = m_view.GetDocument();
    if (!doc)
        return;
    m_anchor = m.client;
    m_active = true;
    doc->ObjectMap().FreeLabels();
    SetBand(QRect());
}

void COverlayGridMode::OnMouseMove(const CViewMouse& m)
{
    if (!m_active || !(m.flags & (viewmouse::LButton | viewmouse::RButton)))
        return;
    // Nothing shows while both corners are one point.
    SetBand(m.client == m_anchor ? QRect() : spanning(m_anchor, m.client));
}

void COverlayGridMode::OnLButtonUp(const CViewMouse& m)
{
    if (!m_active)
        return;
    m_active = false;
    SetBand(QRect());
    CImageDoc* doc = m_view.GetDocument();
    if (!doc)
        return;
    const QPoint a = m_view.ClientToImage(m_anchor), b = m_view.ClientToImage(m.client);
    // The option is held to 0 to 4, while the planes count from 1.
    ApplyOverlayGrid(*doc, a.x(), a.y(), b.x(), b.y(), OptClamped(IntOpt::SourceOverlay, 0, 4) + 1, OverlayPenWidth());
}

void COverlayGridMode::Abandon()
{
    m_active = false;
    SetBand(QRect());
}

void COverlayGridMode::PaintMarks(QPainter& painter, const QRect& clip)
{
    if (m_band.isNull() || !clip.intersects(m_band.adjusted(-1, -1, 1, 1)))
        return;
    // One-pixel edges that invert what lies under them, each pixel once.
    const QRegion edges = QRegion(m_band) - QRegion(m_band.adjusted(1, 1, -1, -1));
    // Taking the inside away keeps the corners from being inverted twice, which would restore
    // them.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const QRect& r : edges & QRegion(clip))
        painter.drawRect(r);
    painter.restore();
}
