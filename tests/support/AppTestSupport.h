#pragma once
// For test programs that start the whole application object (they link the program's code).
#include "app/DocManager.h"
#include "app/Document.h"
#include "app/MacroState.h"
#include "app/TeskApp.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <memory>

namespace testsupport {

// Lets deleted documents and windows go, and delivers what they posted.
inline void FlushEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Ends a test's application without questions: every document is closed unsaved, the
// options are written, and the program-wide state is as a fresh start finds it.
inline void ShutDownApp(std::unique_ptr<CTeskApp>& app)
{
    for (CDocument* d : app->DocManager().Documents())
        d->SetModifiedFlag(false);
    app->DocManager().CloseAllDocuments();
    FlushEvents();
    app->ExitInstance();
    app.reset();
    FlushEvents();
    MacroState::SetHooks({});
    clearSettings();
}

} // namespace testsupport
