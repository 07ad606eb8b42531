/*
 * Paints the histogram or colour map with the ranges over it and passes left-button work to the
 * dialog. The widget keeps no range state: each paint reads the dialog, and mouse points go back
 * to it in widget coordinates. The current range is drawn last, so its outline and handles lie on
 * top.
 */
#include "ThresholdMap.h"

#include "ThresholdDialog.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QColor toColor(KitColorRef c) { return QColor(KitRed(c), KitGreen(c), KitBlue(c)); }

// CRangeRect leaves out its right and bottom edges, QRect's corners are inclusive: left 10, right
// 20 becomes columns 10 to 19.
QRect toQRect(const CRangeRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

void drawRange(QPainter& painter, const CRangeTracker& range, bool intensityMode, bool selected, const QColor& colour)
{
    const CRangeRect r = range.Rect().Normalized();
    if (intensityMode)
        painter.fillRect(toQRect(r), colour);
    if (selected) {
        painter.setPen(QPen(Qt::black, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
        // Handle numbers run on from HitTopLeft to HitLeft, and bit h of the mask tells whether
        // handle h is drawn.
        for (int h = CRangeTracker::HitTopLeft; h <= CRangeTracker::HitLeft; ++h)
            if (range.GetHandleMask() >> h & 1u)
                painter.fillRect(toQRect(range.HandleRect(CRangeTracker::Hit(h))), Qt::black);
    } else if (!intensityMode) {
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws one past a QRect's right and bottom, so for left 10, right 20 the
        // lines fall on columns 9 and 21, just outside those of the selected outline at 10 and 20.
        painter.drawRect(QRect(QPoint(r.left - 1, r.top - 1), QPoint(r.right, r.bottom)));
    }
}

} // namespace

CThresholdMap::CThresholdMap(CThresholdDialog& dialog) : QWidget(&dialog), m_dialog(dialog)
{
    setFixedSize(kMapWidth + 2 * kMargin, kMapHeight + 2 * kMargin);
    // Moves must arrive with no button held, or the cursor would not change on hovering.
    setMouseTracking(true);
}

void CThresholdMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect map = MapRect();
    const QRect frame = map.adjusted(-6, -6, 6, 6);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (!m_dialog.m_bInitialised)
        return;
    const bool intensity = m_dialog.IsIntensityMode();
    const QColor colour = toColor(m_dialog.RangeColor());
    if (intensity) {
        painter.fillRect(map, palette().color(QPalette::Base));
        const std::array<bool, 256> selected = m_dialog.SelectedLevels();
        m_dialog.Histogram().Draw(painter, selected.data(), m_dialog.RangeColor());
    } else if (m_dialog.ColorMap().IsBuilt()) {
        painter.drawImage(map.topLeft(), m_dialog.ColorMap().Image());
    }
    for (int i = 0; i < m_dialog.RangeCount(); ++i)
        if (i != m_dialog.Current())
            drawRange(painter, m_dialog.Range(i), intensity, false, colour);
    // With no ranges Current() and RangeCount() can both be 0; the test keeps Range() from
    // indexing an empty vector.
    if (m_dialog.Current() < m_dialog.RangeCount())
        drawRange(painter, m_dialog.Range(m_dialog.Current()), intensity, true, colour);
}

void CThresholdMap::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dialog.PressAt(e->position().toPoint());
}

void CThresholdMap::mouseMoveEvent(QMouseEvent* e)
{
    m_dialog.DragTo(e->position().toPoint());
    setCursor(m_dialog.CursorAt(e->position().toPoint()));
}

void CThresholdMap::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_dialog.ReleaseAt(e->position().toPoint());
}
