#include "MacroSupport.h"

#include "MacroChildFrame.h"
#include "MacroDoc.h"
#include "MacroHost.h"
#include "MacroList.h"
#include "MacroView.h"

#include "app/DocTemplate.h"
#include "app/Guards.h"
#include "app/MacroState.h"
#include "app/MainFrame.h"
#include "app/TeskApp.h"
#include "basic/MacroRunner.h"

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
        for (QMdiSubWindow* w : mdi->subWindowList())
            if (!m_before.contains(w) && !w->isEnabled())
                w->setEnabled(FrameShouldBeEnabled(w));
    }

private:
    static QMdiArea* area()
    {
        CTeskApp* app = TeskApp();
        return app && app->MainFrame() ? app->MainFrame()->MdiArea() : nullptr;
    }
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
    if (QFileInfo::exists(path))
        return path;
    QString p = path;
    return p.replace('\\', '/');
}

void InstallDocuments(CTeskApp& app)
{
    if (CDocTemplate* t = app.MacroTemplate())
        t->SetFactories([]() -> CDocument* { return new CMacroDoc; },
                        [](CDocument* doc) -> CView* { return new CMacroView(doc); },
                        []() -> CChildFrame* { return new CMacroMDIChild; });
    app.loadMacroFile = [&app](const QString& path) { return app.OpenMacroFile(MacroPath(path)); };
    app.runMacroFile = [&app](const QString& path) { return app.RunMacroFile(MacroPath(path)); };
}

void InstallHooks(CTeskApp& app)
{
    MacroState::Hooks hooks = MacroState::GetHooks();
    hooks.isRunning = [] { return basic::MacroRunner::active() != nullptr; };
    hooks.isPaused = [] {
        const basic::MacroRunner* r = basic::MacroRunner::active();
        return r && r->isPaused();
    };
    hooks.endAll = [] {
        if (CTeskApp* a = TeskApp())
            a->OnMacroEnd();
    };
    MacroState::SetHooks(hooks);

    if (CMainFrame* frame = app.MainFrame()) {
        MacroLibrary::Instance().SetRouter(frame->Router());
        MacroLibrary::Instance().Invalidate();
        frame->buildMacroMenu = [](QMenu* menu) { MacroLibrary::Instance().BuildMacroMenu(menu); };
        frame->macroCount = [] { return MacroLibrary::Instance().GetMacroCount(); };
        frame->runLibraryMacro = [](int index) { MacroLibrary::Instance().RunLibraryMacro(index); };
    }
}

} // namespace MacroSupport
