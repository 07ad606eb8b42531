/*
 * Holds the document templates and finds, opens, saves and closes documents across them. It keeps
 * no document list of its own: Documents gathers one from the templates at each call.
 * SaveAllModified and CloseAllDocuments walk guarded copies, whose entries turn null when a
 * document is deleted meanwhile.
 */
#include "DocManager.h"

#include "ChildFrame.h"
#include "DocTemplate.h"
#include "Document.h"
#include "View.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>

CDocManager::CDocManager()
{
    promptSaveFileName = [](CDocument* doc) {
        // Suggests the document's present path, or its title while it has none.
        return QFileDialog::getSaveFileName(nullptr, QString(), doc->GetPathName().isEmpty() ? doc->GetTitle()
                                                                                             : doc->GetPathName());
    };
}

// Defined here because destroying the unique_ptrs needs the complete CDocTemplate, which the
// header only declares.
CDocManager::~CDocManager() = default;

CDocTemplate* CDocManager::AddTemplate(int id, const QString& docString)
{
    m_templates.push_back(std::make_unique<CDocTemplate>(id, docString, this));
    // The template lives on the heap, so this pointer stays valid when the vector grows.
    return m_templates.back().get();
}

CDocTemplate* CDocManager::Template(int id) const
{
    for (const auto& t : m_templates)
        if (t->Id() == id)
            return t.get();
    return nullptr;
}

QList<CDocument*> CDocManager::Documents() const
{
    QList<CDocument*> all;
    for (const auto& t : m_templates)
        all += t->Documents();
    return all;
}

// Canonical paths resolve symbolic links but are empty for a file that does not exist; the
// absolute paths are compared then. An empty path equals nothing, so untitled documents do not
// match each other.
bool CDocManager::SamePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

CDocument* CDocManager::FindOpenDocument(const QString& path) const
{
    // A document that is closing is passed over, so it is not brought to the front again.
    for (CDocument* d : Documents())
        if (!d->IsClosing() && SamePath(d->GetPathName(), path))
            return d;
    return nullptr;
}

void CDocManager::ActivateDocument(CDocument* doc)
{
    CView* v = doc ? doc->GetFirstView() : nullptr;
    CChildFrame* f = v ? v->GetParentFrame() : nullptr;
    if (!f)
        return;
    if (QMdiArea* mdi = f->mdiArea()) {
        // A document opened with makeVisible false has a frame that was not shown yet.
        if (f->isHidden())
            f->show();
        mdi->setActiveSubWindow(f);
    }
}

CDocument* CDocManager::OpenDocumentFile(CDocTemplate* tmpl, const QString& path)
{
    if (CDocument* open = FindOpenDocument(path)) {
        ActivateDocument(open);
        return open;
    }
    return tmpl ? tmpl->OpenDocumentFile(path) : nullptr;
}

QList<QPointer<CDocument>> CDocManager::GuardedDocuments() const
{
    QList<QPointer<CDocument>> out;
    for (CDocument* d : Documents())
        out << d;
    return out;
}

bool CDocManager::SaveAllModified()
{
    // A question runs an event loop, and what it serves may close a document of the list.
    for (const QPointer<CDocument>& d : GuardedDocuments())
        if (d && !d->SaveModified())
            return false;
    return true;
}

void CDocManager::CloseAllDocuments()
{
    for (const QPointer<CDocument>& d : GuardedDocuments())
        if (d)
            d->OnCloseDocument();
}
