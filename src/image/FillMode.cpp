/*
 * Starts a fill at the image point of a left click and, while it runs, paints the pixels found
 * over the view. Each paint asks FillInProgress anew, so the mode itself keeps no state of the
 * fill.
 */
#include "FillMode.h"

#include "FillCommand.h"
#include "ImageDoc.h"
#include "ImageView.h"

#include "kit/KitPaint.h"

#include <QRect>

void CFillMode::OnLButtonDown(const CViewMouse& m)
{
    if (CImageDoc* doc = m_view.GetDocument())
        FillFromOptions(*doc, m.image.x(), m.image.y());
}

void CFillMode::PaintMarks(QPainter& painter, const QRect& clip)
{
    const CImageDoc* doc = m_view.GetDocument();
    const CTeskOverlay* work = doc ? FillInProgress(*doc) : nullptr;
    if (!work)
        return;
    const QRect image = m_view.ImageRect().translated(-m_view.ScrollPosition());
    const QRect area = clip & image;
    if (area.isEmpty())
        return;
    // QRect's right and bottom are the last pixel, KitRect's lie one past it: 0 to 99 becomes 0 to
    // 100.
    const KitRect destination{image.left(), image.top(), image.right() + 1, image.bottom() + 1};
    const KitRect kitClip{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    KitEffectPaintBitmap(&painter, work->Record(), nullptr, &destination, &kitClip);
}
