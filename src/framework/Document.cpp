/*
 * Keeps a document's path, title, modified flag and views in step as it is opened, saved and
 * closed. Saving runs from DoFileSave through DoSave to the overridable OnSaveDocument, and a save
 * changes the path only after that has succeeded. The close command asks through SaveModified
 * first and only then calls OnCloseDocument, which does not ask about unsaved data itself.
 */
#include "Document.h"

#include "ChildFrame.h"
#include "CommandIds.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "FrameworkHost.h"
#include "View.h"

#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "core/StringTable.h"

#include <QFileInfo>

CDocument::CDocument()
{
    OnCommand(kCmdFileClose, [this] {
        if (SaveModified())
            OnCloseDocument();
    });
    OnCommand(kCmdFileSave, [this] { DoFileSave(); });
    OnCommand(kCmdFileSaveAs, [this] { DoSave(QString()); });
}

CDocument::~CDocument()
{
    if (m_template)
        m_template->RemoveDocument(this);
}

void CDocument::SetPathName(const QString& path, bool addToRecentFiles)
{
    m_path = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(path).fileName());
    if (addToRecentFiles)
        if (CFrameworkHost* app = FrameworkHost())
            app->AddToRecentFileList(m_path);
}

CDocument* CDocument::FromAutomationObject(QObject* object)
{
    if (auto* doc = qobject_cast<CDocument*>(object))
        return doc;
    // A kind's own automation object is a child of its document.
    auto* doc = object ? qobject_cast<CDocument*>(object->parent()) : nullptr;
    return doc && doc->AutomationObject() == object ? doc : nullptr;
}

void CDocument::SetTitle(const QString& title)
{
    m_title = title;
    emit titleChanged();
}

QString CDocument::GetDisplayName() const { return m_path.isEmpty() ? m_title : QFileInfo(m_path).fileName(); }

void CDocument::SetModifiedFlag(bool modified) { m_modified = modified; }

QList<CView*> CDocument::Views() const
{
    // The result is a copy without the entries whose view has been destroyed, so a loop over it is
    // not upset when closing a window changes m_views.
    QList<CView*> out;
    for (const QPointer<CView>& v : m_views)
        if (v)
            out << v.data();
    return out;
}

CView* CDocument::GetFirstView() const
{
    const QList<CView*> v = Views();
    return v.isEmpty() ? nullptr : v.first();
}

void CDocument::AddView(CView* view) { m_views.append(view); }
void CDocument::RemoveView(CView* view) { m_views.removeAll(view); }

bool CDocument::OnNewDocument()
{
    m_path.clear();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const QString&)
{
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const QString&)
{
    SetModifiedFlag(false);
    return true;
}

bool CDocument::DoSave(const QString& path)
{
    QString target = path;
    if (target.isEmpty()) {
        CDocManager* mgr = m_template ? m_template->Manager() : nullptr;
        if (!mgr || !mgr->promptSaveFileName)
            return false;
        target = mgr->promptSaveFileName(this);
        if (target.isEmpty())
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    // Saving to the same file skips this, so no titleChanged goes out; a new name is set without
    // entering the recent-file list.
    if (!DocManagerSame(target))
        SetPathName(target, false);
    return true;
}

bool CDocument::DocManagerSame(const QString& path) const { return CDocManager::SamePath(m_path, path); }

bool CDocument::DoFileSave() { return DoSave(m_path); }

bool CDocument::SaveModified()
{
    if (!IsModified())
        return true;
    switch (Prompter().MessageBox(FormatMessageText(StringTable::Get(kMsgSaveChanges), {SaveQuestionName()}), QString(),
                                  CPrompter::Buttons::YesNoCancel, CPrompter::Icon::Warning, false)) {
    case CPrompter::Yes:
        // By default a failed save or a cancelled file name gives false here, so the caller stops
        // closing and the data stays.
        return SaveBeforeClose();
    case CPrompter::No:
        return true;
    default:
        return false;
    }
}

bool CDocument::CanCloseFrame(CChildFrame* frame)
{
    // With views in frames A and B, closing A meets B's view and needs no question; with all views
    // in A, or none at all, SaveModified decides.
    for (CView* v : Views())
        if (v->GetParentFrame() != frame)
            return true; // another window stays open
    return SaveModified();
}

void CDocument::OnCloseDocument()
{
    if (m_closing)
        return;
    // Set before the windows close, so a call that comes back here meanwhile returns at once.
    m_closing = true;
    for (CView* v : Views())
        if (CChildFrame* f = v->GetParentFrame(); f && !f->IsClosing())
            f->close();
    if (m_template)
        m_template->RemoveDocument(this);
    emit closed(this);
    // Deletion waits for the event loop, so the receivers of closed and the callers still on the
    // stack have a live object.
    deleteLater();
}
