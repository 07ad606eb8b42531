/*
 * Links a macro document to the editor in its first view. Saving, running, pausing and halting all
 * pass through SendEngineCommand. The editor holds the text and reads and writes the files, while
 * the document keeps the path, the modified flag and the macro folder in step with it. The editor
 * is looked up anew on each call and may be null, so every use is preceded by a test.
 */
#include "MacroDoc.h"

#include "MacroList.h"
#include "MacroView.h"

#include "basic/MacroEditor.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/SafeFile.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiArea>

namespace {
constexpr int kTextNoEngineVersion = 119;

// ".obm" and ".cls" files are read as text only; a file with NUL bytes is none.
bool looksLikeText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KB are examined, so a NUL byte further on goes unnoticed. An empty file
    // passes as text.
    return !f.read(64 * 1024).contains('\0');
}
} // namespace

CMacroDoc::CMacroDoc()
{
    OnCommand(kCmdMacroStartResume, [this] { OnMacroStart(); });
    OnCommand(kCmdFileSave, [this] { OnFileSave(CmdSave); });
    OnCommand(kCmdFileSaveAs, [this] { OnFileSave(CmdSaveAs); });
}

basic::MacroEditor* CMacroDoc::Editor() const
{
    auto* view = qobject_cast<CMacroView*>(GetFirstView());
    return view ? view->Editor() : nullptr;
}

int CMacroDoc::SendEngineCommand(int command)
{
    basic::MacroEditor* ed = Editor();
    // 0 stands for failure, which OnFileSave relies on; an unknown command gives the same result.
    if (!ed)
        return 0;
    const QString folder = Opt(StrOpt::MacroDirectory);
    switch (command) {
    case CmdSave:
        // An untitled macro asks for its name in the macro folder.
        return ed->fileName().isEmpty() ? ed->saveAs(folder) : ed->save();
    case CmdSaveAs: return ed->saveAs(folder);
    case CmdRun: return ed->run();
    case CmdPause: return ed->pause();
    case CmdHalt: return ed->halt();
    default: return 0;
    }
}

void CMacroDoc::OnMacroStart()
{
    // One run at a time: only a paused run of this macro goes on. Refused before the locks
    // below would give the running macro's disabled windows back.
    if (basic::MacroRunner::active() && !IsPaused()) {
        // The beep tells that another macro holds the run. Starting this one again while it runs
        // is ignored silently.
        if (!IsRunning())
            Prompter().Beep();
        return;
    }
    // Both guards live until the function returns, so the locks cover the whole run call.
    CMenuLockGuard menus;
    CFrameLockGuard frames;
    // This has to follow the frame lock, which would otherwise disable the macro's own window
    // again.
    if (QWidget* own = GetFrame(this))
        own->setEnabled(true);
    SendEngineCommand(CmdRun);
}

void CMacroDoc::Pause() { SendEngineCommand(CmdPause); }

void CMacroDoc::Halt()
{
    SendEngineCommand(CmdHalt);
    Prompter().MessageBox(StringTable::Get(kMsgMacroHalted), QString(), CPrompter::Buttons::Ok,
                          CPrompter::Icon::Information, false);
}

bool CMacroDoc::IsRunning() const
{
    basic::MacroEditor* ed = Editor();
    return ed && ed->isRunning();
}

bool CMacroDoc::IsPaused() const
{
    basic::MacroEditor* ed = Editor();
    return ed && ed->isPaused();
}

void CMacroDoc::SetReadOnly(bool readOnly)
{
    if (basic::MacroEditor* ed = Editor())
        ed->setReadOnly(readOnly);
}

void CMacroDoc::SetScriptText(const QString& text)
{
    if (basic::MacroEditor* ed = Editor())
        ed->setCode(text);
}

// Accepts a null document or one without a view and returns null for both.
QWidget* CMacroDoc::GetFrame(const CDocument* doc)
{
    CView* v = doc ? doc->GetFirstView() : nullptr;
    return v ? v->GetParentFrame() : nullptr;
}

QString CMacroDoc::GetMacroEngineAboutText()
{
    CFrameworkHost* app = FrameworkHost();
    auto* doc = app ? qobject_cast<CMacroDoc*>(app->GetMacroDoc()) : nullptr;
    basic::MacroEditor* ed = doc ? doc->Editor() : nullptr;
    if (!ed)
        return StringTable::Get(kTextNoEngineVersion);
    return "\r\n" + ed->evaluate(QStringLiteral("Format(0, \"AboutEngine\")")) + "\r\n";
}

bool CMacroDoc::OnNewDocument()
{
    if (!CMacroDocument::OnNewDocument())
        return false;
    if (basic::MacroEditor* ed = Editor()) {
        ed->setPlainText(QString());
        // This comes after the text is set, so that a new macro starts out unmodified.
        ed->document()->setModified(false);
    }
    return true;
}

// The checks depend on their order: the path is tested before looksLikeText opens it, and loadFile
// runs last, so a file refused earlier leaves the editor's text alone.
bool CMacroDoc::OnOpenDocument(const QString& path)
{
    basic::MacroEditor* ed = Editor();
    // A pipe or a device would block the program in the open.
    if (!ed || SafeFile::CheckOpen(path) != SafeFile::Status::Ok || !looksLikeText(path) || !ed->loadFile(path))
        return false;
    MacroLibrary::Instance().Invalidate();
    SetPathName(path, false);
    SetModifiedFlag(false);
    if (auto* frame = qobject_cast<CChildFrame*>(GetFrame(this))) {
        // A minimized frame is restored first, so that the activated window is also visible.
        if (frame->isMinimized())
            frame->showNormal();
        if (QMdiArea* mdi = frame->mdiArea())
            mdi->setActiveSubWindow(frame);
    }
    return true;
}

// The engine writes macro files itself.
bool CMacroDoc::OnSaveDocument(const QString&) { return true; }

bool CMacroDoc::DoFileSave() { return OnFileSave(CmdSave); }

bool CMacroDoc::OnFileSave(int command)
{
    MacroLibrary::Instance().Invalidate();
    basic::MacroEditor* ed = Editor();
    if (!ed || SendEngineCommand(command) == 0)
        return false;
    // Reached only when the engine reported a non-zero result; a failed save keeps the modified
    // flag.
    SetModifiedFlag(false);
    const QString file = ed->fileName();
    // A code without a file: the dialog was cancelled.
    if (file.isEmpty() || file.startsWith('?'))
        return true;
    SetPathName(file, false);
    // SendEngineCommand reads this option as the folder for the next save dialog. absolutePath
    // gives no trailing slash here, so /macros/a.cls is stored as /macros/.
    Opt(StrOpt::MacroDirectory) = QFileInfo(file).absolutePath() + '/';
    return true;
}

// True lets the document close. An answer of 0 allows it, a negative one reports the running
// macro, and a positive one refuses without a message. A missing editor is reported but does not
// block closing.
bool CMacroDoc::SaveModified()
{
    basic::MacroEditor* ed = Editor();
    if (!ed) {
        ReportError(kMsgInternal);
        return true;
    }
    const int answer = ed->queryClose();
    if (answer < 0) {
        ReportError(kMsgMacroStillRunning);
        return false;
    }
    return answer == 0;
}

// The second argument is ignored: the base class receives false whatever the caller passes.
void CMacroDoc::SetPathName(const QString& path, bool) { CMacroDocument::SetPathName(path, false); }
