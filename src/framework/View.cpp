#include "View.h"

#include "ChildFrame.h"
#include "Document.h"

CView::CView(CDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    if (doc)
        doc->AddView(this);
}

CView::~CView()
{
    if (m_doc)
        m_doc->RemoveView(this);
}

CChildFrame* CView::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = qobject_cast<CChildFrame*>(w))
            return f;
    return nullptr;
}
