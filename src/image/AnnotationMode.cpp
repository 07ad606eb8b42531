/*
 * Passes a view's mouse, key and paint calls on to the editing object of the document's annotation
 * layer. Each call goes through Layer, which brings the layer's transform up to date first, and
 * does nothing if there is no layer.
 */
#include "AnnotationMode.h"

#include "Annotations.h"
#include "ImageDoc.h"
#include "ImageView.h"

#include "kit/KitAnn.h"

#include <QKeyEvent>
#include <QWidget>

namespace {

// Translates only Shift, Control and double click; a held left button is not among them, so
// OnMouseMove passes it as its own argument.
int kitFlags(int flags)
{
    int f = 0;
    if (flags & viewmouse::Shift)
        f |= kit::AnnMouseShift;
    if (flags & viewmouse::Control)
        f |= kit::AnnMouseControl;
    if (flags & viewmouse::DoubleClick)
        f |= kit::AnnMouseDouble;
    return f;
}

} // namespace

CAnnotations* CAnnotationMode::Layer() const
{
    CImageDoc* doc = m_view.GetDocument();
    CAnnotations* layer = doc ? CAnnotations::Of(*doc) : nullptr;
    if (layer)
        layer->UpdateTransform(m_view);
    return layer;
}

void CAnnotationMode::OnLButtonDown(const CViewMouse& m)
{
    if (CAnnotations* a = Layer())
        KitAnnMouseDown(a->Automation(), m.image, m.client, kitFlags(m.flags));
}

void CAnnotationMode::OnMouseMove(const CViewMouse& m)
{
    if (CAnnotations* a = Layer())
        KitAnnMouseMove(a->Automation(), m.image, m.client, kitFlags(m.flags), (m.flags & viewmouse::LButton) != 0);
}

void CAnnotationMode::OnLButtonUp(const CViewMouse& m)
{
    if (CAnnotations* a = Layer())
        KitAnnMouseUp(a->Automation(), m.image, m.client, kitFlags(m.flags));
}

void CAnnotationMode::OnRButtonDown(const CViewMouse& m)
{
    if (CAnnotations* a = Layer())
        KitAnnContextMenu(a->Automation(), m.image, m.client, m_view.Viewport()->mapToGlobal(m.client));
}

bool CAnnotationMode::OnKeyDown(QKeyEvent* e)
{
    CAnnotations* a = Layer();
    // True only when the kit answers 1, so an unused key, or a missing layer, reads as not
    // handled.
    return a && KitAnnKeyDown(a->Automation(), e->key(), int(e->modifiers())) == 1;
}

void CAnnotationMode::PaintMarks(QPainter& painter, const QRect&)
{
    if (CAnnotations* a = Layer())
        KitAnnPaintMarks(a->Automation(), &painter);
}
