/*
 * Lets the document decide whether its window may go: closeEvent asks CanCloseFrame, closes the
 * whole document with its last view, and passes each accepted close to acceptClose.
 */
#include "ChildFrame.h"

#include "Document.h"
#include "ToolbarIcons.h"
#include "View.h"

#include <QCloseEvent>

CChildFrame::CChildFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(ToolbarIcons::ProgramIcon());
}

CView* CChildFrame::GetActiveView() const { return qobject_cast<CView*>(widget()); }

CDocument* CChildFrame::GetActiveDocument() const
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CChildFrame::UpdateTitle()
{
    if (CDocument* d = GetActiveDocument())
        setWindowTitle(d->GetTitle());
}

void CChildFrame::acceptClose(QCloseEvent* e)
{
    if (!isMinimized() && !isMaximized())
        emit closingAtSize(size());
    QMdiSubWindow::closeEvent(e);
}

void CChildFrame::closeEvent(QCloseEvent* e)
{
    CDocument* doc = GetActiveDocument();
    // A window without a document, or whose document is already closing, goes without a second
    // question.
    if (!doc || doc->IsClosing()) {
        acceptClose(e);
        return;
    }
    if (!doc->CanCloseFrame(this)) {
        e->ignore();
        return;
    }
    if (doc->Views().size() <= 1) {
        // The last window takes the document with it, unless the document refuses to go.
        m_closing = true;
        // The document must outlive this call, because IsClosing is read from it next to tell a
        // refusal.
        doc->OnCloseDocument();
        if (!doc->IsClosing()) {
            m_closing = false;
            e->ignore();
            return;
        }
    }
    acceptClose(e);
}
