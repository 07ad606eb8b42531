#pragma once
// A started program with the real macro documents, and helpers to drive a macro run from the
// points where the macro itself calls MsgBox.
#include "app/TeskApp.h"
#include "basic/MacroEditor.h"
#include "basic/MacroRunner.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "framework/CommandRouter.h"
#include "framework/DocTemplate.h"
#include "framework/MainFrame.h"
#include "macro/MacroDoc.h"
#include "macro/MacroHost.h"
#include "macro/MacroSupport.h"
#include "macro/MacroView.h"

#include "AppTestSupport.h"
#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <functional>
#include <ostream>

inline const char* kHalted = "The execution of the macro has been halted.";
inline const char* kStillRunning = "The macro is still running.";
// Macros that stop at each MsgBox, so that a test can look around, then run until halted.
inline const char* kLoop = "Sub Main\n MsgBox \"step 1\"\n Do While True\n  n = n + 1\n Loop\nEnd Sub\n";
inline const char* kSteps =
    "Sub Main\n MsgBox \"step 1\"\n MsgBox \"step 2\"\n Do While True\n  n = n + 1\n Loop\nEnd Sub\n";

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

// Calls back on every message, so a test acts at the moment the macro shows one.
class ScriptedPrompter : public FakePrompter {
public:
    int MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool parentless) override
    {
        const int answer = FakePrompter::MessageBox(text, caption, buttons, icon, parentless);
        if (onMessage)
            onMessage(text);
        return answer;
    }
    QStringList Texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
    std::function<void(const QString&)> onMessage;
};

class MacroTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        ASSERT_TRUE(StartProgram());
        dir = testsupport::freshDir("macro");
    }
    void TearDown() override
    {
        prompter.onMessage = {};
        if (basic::MacroRunner::active())
            basic::MacroRunner::active()->requestHalt();
        WaitIdle();
        for (CDocument* d : app->DocManager().Documents())
            if (auto* m = qobject_cast<CMacroDoc*>(d); m && m->Editor())
                m->Editor()->document()->setModified(false);
        testsupport::ShutDownApp(app);
    }
    static void Flush() { testsupport::FlushEvents(); }
    // Lets queued runs and notifications go until no macro runs.
    static bool WaitIdle(int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        } while ((basic::MacroRunner::active() || t.elapsed() < 20) && t.elapsed() < ms);
        Flush();
        return !basic::MacroRunner::active();
    }
    QString WriteMacro(const QString& name, const QString& code)
    {
        const QString path = dir + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(code.toUtf8());
        return path;
    }
    // Ends this program without saving anything and starts a fresh one for the same user
    // (same settings); `stopped` runs while no program is up.
    bool RestartProgram(const std::function<void()>& stopped = {})
    {
        for (CDocument* d : app->DocManager().Documents()) {
            d->SetModifiedFlag(false);
            if (auto* m = qobject_cast<CMacroDoc*>(d); m && m->Editor())
                m->Editor()->document()->setModified(false);
        }
        app->DocManager().CloseAllDocuments();
        Flush();
        app->ExitInstance();
        app.reset();
        Flush();
        if (stopped)
            stopped();
        return StartProgram();
    }
    // Writes `script` as `name`, restarts the program and runs the macro there to its end;
    // the prompter then holds only what the replay showed.
    void ReplayInFreshProgram(const QString& name, const QString& script, int ms = 10000)
    {
        const QString macro = WriteMacro(name, script);
        ASSERT_TRUE(RestartProgram());
        prompter.shown.clear();
        ASSERT_EQ(app->runMacroFile(macro), 0);
        ASSERT_TRUE(WaitIdle(ms));
    }
    CMacroDoc* NewMacro(const QString& code = QString())
    {
        auto* doc = qobject_cast<CMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString()));
        if (doc)
            NoDialogs(doc);
        if (doc && !code.isEmpty()) {
            doc->SetScriptText(code);
            doc->Editor()->document()->setModified(false);
        }
        return doc;
    }
    // Save As answers with `chosen` instead of a file dialog.
    static void NoDialogs(CMacroDoc* doc, const QString& chosen = QString())
    {
        doc->Editor()->setSaveFileChooser([chosen](const QString&) { return chosen; });
    }
    static CMacroView* ViewOf(CMacroDoc* doc) { return qobject_cast<CMacroView*>(doc->GetFirstView()); }
    bool Enabled(int id) { return router->Query(id).IsEnabled(); }
    // A program for the fixture's user, with the macro documents and hooks.
    bool StartProgram()
    {
        app = std::make_unique<CTeskApp>();
        MacroSupport::InstallDocuments(*app);
        if (!app->InitInstance(startArgs))
            return false;
        MacroSupport::InstallHooks(*app);
        frame = app->MainFrame();
        router = frame->Router();
        return true;
    }

    QStringList startArgs{"tesk"};
    ScriptedPrompter prompter;
    std::unique_ptr<CTeskApp> app;
    CMainFrame* frame = nullptr;
    CCommandRouter* router = nullptr;
    QString dir;
};
