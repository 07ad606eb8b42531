/*
 * Ties a view to its document for as long as both live, and gives all views one printer and one
 * pair of replaceable print prompts.
 */
#include "View.h"

#include "ChildFrame.h"
#include "Document.h"
#include "FrameworkHost.h"

#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

CView::CView(CDocument* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
{
    if (doc)
        doc->AddView(this);
}

CView::~CView()
{
    // m_doc is a QPointer, so it is null here if the document was destroyed first, and nothing is
    // left to unregister from.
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

QPrinter& CView::ProgramPrinter()
{
    if (CFrameworkHost* app = FrameworkHost())
        if (QPrinter* p = app->Printer())
            return *p;
    // Made on the first call without a host printer and then reused, so settings made on it last.
    static QPrinter fallback;
    return fallback;
}

CView::PrintPrompt& CView::PrintDialogPrompt()
{
    static PrintPrompt prompt = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    return prompt;
}

CView::PreviewPrompt& CView::PreviewRunner()
{
    static PreviewPrompt run = [](QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint) {
        QPrintPreviewDialog dialog(&printer, parent);
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
        dialog.exec();
    };
    return run;
}
