/*
 * Keeps a macro window from closing, and the session from ending, while its macro runs. Both paths
 * ask the document in the frame; without a macro document neither is held back here.
 */
#include "MacroChildFrame.h"

#include "MacroDoc.h"

#include "basic/MacroEditor.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>

CMacroMDIChild::CMacroMDIChild(QWidget* parent) : CChildFrame(parent)
{
    // Passing this as context ends the connection when the frame is destroyed.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (!QueryEndSession())
            manager.cancel();
    });
}

CMacroDoc* CMacroMDIChild::MacroDoc() const { return qobject_cast<CMacroDoc*>(GetActiveDocument()); }

bool CMacroMDIChild::QueryEndSession()
{
    CMacroDoc* doc = MacroDoc();
    basic::MacroEditor* ed = doc ? doc->Editor() : nullptr;
    if (!ed)
        return true;
    const int answer = ed->queryClose();
    // Only a negative answer gets a message; a positive one refuses silently.
    if (answer < 0)
        ReportError(kMsgMacroStillRunning);
    return answer == 0;
}

void CMacroMDIChild::closeEvent(QCloseEvent* e)
{
    // The editor's save question comes from the document's close rules below.
    CMacroDoc* doc = MacroDoc();
    if (doc && !doc->IsClosing() && doc->IsRunning()) {
        ReportError(kMsgMacroStillRunning);
        e->ignore();
        return;
    }
    CChildFrame::closeEvent(e);
}
