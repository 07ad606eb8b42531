/*
 * Connects the macro engine to the application: it owns the shared runner and host, supplies the
 * factories for macro documents, and answers the shell's questions about running macros. The
 * runner's signals drive a record of the windows open at the start of a run, so that windows added
 * later can be enabled when it stops. InstallDocuments needs only the document templates, while
 * the menu part of InstallHooks needs the main frame to exist.
 */
#include "MacroSupport.h"

#include "MacroChildFrame.h"
#include "MacroDoc.h"
#include "MacroHost.h"
#include "MacroList.h"
#include "MacroView.h"

#include "basic/MacroRunner.h"
#include "core/MacroState.h"
#include "framework/DocManager.h"
#include "framework/DocTemplate.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace MacroSupport {

namespace {

// Image windows that a run disabled as it opened them become usable when the run pauses or
// ends; windows open before the run keep whatever state they had.
class RunFrames {
public:
    void Started()
    {
        m_before.clear();
        if (QMdiArea* mdi = area())
            for (QMdiSubWindow* w : mdi->subWindowList())
                m_before << w;
    }
    void Stopped()
    {
        QMdiArea* mdi = area();
        if (!mdi)
            return;
        // Harmless to repeat, as after a pause and then the end: windows already enabled are
        // passed over, and FrameShouldBeEnabled decides for the others.
        for (QMdiSubWindow* w : mdi->subWindowList())
            if (!m_before.contains(w) && !w->isEnabled())
                w->setEnabled(FrameShouldBeEnabled(w));
    }

private:
    static QMdiArea* area()
    {
        CFrameworkHost* app = FrameworkHost();
        return app && app->MainFrame() ? app->MainFrame()->MdiArea() : nullptr;
    }
    // Taken at the start and kept through pauses. QPointer turns null when a window goes, so a new
    // window at the same address is not mistaken for an old one.
    QList<QPointer<QMdiSubWindow>> m_before;
};

RunFrames& runFrames()
{
    static RunFrames frames;
    return frames;
}

} // namespace

CMacroHost& Host()
{
    static CMacroHost host;
    return host;
}

basic::MacroRunner& Runner()
{
    static basic::MacroRunner runner;
    static bool wired = false;
    // The connections are made on the first call only; repeated ones would run each handler
    // several times per signal.
    if (!wired) {
        wired = true;
        runner.setHost(&Host());
        QObject::connect(&runner, &basic::MacroRunner::runStarted, &runner, [] { runFrames().Started(); });
        QObject::connect(&runner, &basic::MacroRunner::runPaused, &runner, [] { runFrames().Stopped(); });
        QObject::connect(&runner, &basic::MacroRunner::runEnded, &runner, [] { runFrames().Stopped(); });
    }
    return runner;
}

QString MacroPath(const QString& path)
{
    // A path that exists as given is left alone, since a backslash can be part of a file name on
    // some systems. Otherwise "macros\crop.bas" becomes "macros/crop.bas", without a check that it
    // exists.
    if (QFileInfo::exists(path))
        return path;
    QString p = path;
    return p.replace('\\', '/');
}

void InstallDocuments(CFrameworkHost& app)
{
    if (CDocTemplate* t = app.DocManager().Template(kMacroTemplate))
        t->SetFactories([]() -> CDocument* { return new CMacroDoc; },
                        [](CDocument* doc) -> CView* { return new CMacroView(doc); },
                        []() -> CChildFrame* { return new CMacroMDIChild; });
}

void InstallHooks(CFrameworkHost& app)
{
    // Starts from the current hooks, so that those not set here survive.
    MacroState::Hooks hooks = MacroState::GetHooks();
    hooks.isRunning = [] { return basic::MacroRunner::active() != nullptr; };
    hooks.isPaused = [] {
        const basic::MacroRunner* r = basic::MacroRunner::active();
        return r && r->isPaused();
    };
    hooks.endAll = [] {
        if (CFrameworkHost* a = FrameworkHost())
            a->OnMacroEnd();
    };
    MacroState::SetHooks(hooks);

    if (CMainFrame* frame = app.MainFrame()) {
        MacroLibrary::Instance().SetRouter(frame->Router());
        // Labels are written during a search and only if a router is set, so an earlier search
        // must be repeated for this router's actions.
        MacroLibrary::Instance().Invalidate();
        frame->buildMacroMenu = [](QMenu* menu) { MacroLibrary::Instance().BuildMacroMenu(menu); };
        frame->macroCount = [] { return MacroLibrary::Instance().GetMacroCount(); };
        frame->runLibraryMacro = [](int index) { MacroLibrary::Instance().RunLibraryMacro(index); };
    }
}

} // namespace MacroSupport
