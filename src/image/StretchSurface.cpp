/*
 * Paints the bars, the histogram and the connecting lines from the dialog's state, and passes
 * left-button events back to it. The surface keeps no values of its own: ReadEdits supplies them
 * for a paint, and PressAt, DragTo and Release act on them in the dialog.
 */
#include "StretchSurface.h"

#include "HistoStretchDialog.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

CStretchSurface::CStretchSurface(CHistoStretchDialog& dialog) : QWidget(&dialog), m_dialog(dialog)
{
    // Without tracking, moves arrive only while a button is down and the cursor would not change
    // on hovering.
    setMouseTracking(true);
    setFixedSize(kBarLeft + kBarWidth + 16, BottomBar().bottom() + 6);
}

QRect CStretchSurface::TopBar() { return QRect(kBarLeft, 4, kBarWidth + 1, kBarHeight); }

QRect CStretchSurface::GraphFrame() { return QRect(kBarLeft - 1, TopBar().bottom() + 8, kBarWidth + 4, kGraphHeight); }

QRect CStretchSurface::BottomBar()
{
    // The rectangles stack downwards with inclusive bottoms: top bar 4 to 17, graph 25 to 244,
    // this bar from 250.
    return QRect(kBarLeft, GraphFrame().bottom() + 6, kBarWidth + 1, kBarHeight);
}

void CStretchSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const QRect& bar : {TopBar(), BottomBar()}) {
        QLinearGradient ramp(bar.topLeft(), bar.topRight());
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        painter.fillRect(bar, ramp);
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
    }
    if (m_dialog.m_histogram.IsComputed())
        m_dialog.m_histogram.Draw(painter, nullptr, 0);
    CStretchValues v;
    // Edits that cannot be read leave out only the lines.
    if (!m_dialog.ReadEdits(&v))
        return;
    const int s = m_dialog.m_scale;
    const QRect top = TopBar(), bottom = BottomBar();
    painter.setPen(QPen(Qt::red, 1));
    // At scale 1 a level takes two pixels, so level 100 lies 200 pixels from the bar's left edge.
    painter.drawLine(QPoint(v.oldStart * 2 / s + bottom.left(), bottom.top()),
                     QPoint(v.newStart * 2 / s + top.left(), top.bottom()));
    painter.drawLine(QPoint(v.oldEnd * 2 / s + bottom.left(), bottom.top()),
                     QPoint(v.newEnd * 2 / s + top.left(), top.bottom()));
}

void CStretchSurface::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    m_dialog.NormaliseEdits();
    if (TopBar().contains(p))
        m_dialog.PressAt(p.x(), true);
    else if (BottomBar().contains(p))
        m_dialog.PressAt(p.x(), false);
}

void CStretchSurface::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    setCursor(TopBar().contains(p) || BottomBar().contains(p) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    // Passed on even outside the bars; only the press has to hit one.
    if (e->buttons() & Qt::LeftButton)
        m_dialog.DragTo(p.x());
}

void CStretchSurface::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_dialog.Release();
}
