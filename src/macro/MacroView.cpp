/*
 * Hosts the engine's text editor as the view of a macro document and ties it to the shared runner,
 * the Edit menu and the document's title. Every view hears the signals of the one runner and acts
 * only on those that name its own editor. While its macro is active, the view may hold a menu lock
 * and a playback window, as the options say; a pause or the end releases both, and a resume takes
 * them again. Caption and modification changes flow from the editor to the document.
 */
#include "MacroView.h"

#include "MacroFind.h"
#include "MacroHost.h"
#include "MacroSupport.h"
#include "PlaybackWnd.h"

#include "basic/MacroEditor.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/ChildFrame.h"
#include "framework/Document.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"

#include <QMdiArea>
#include <QVBoxLayout>

namespace {
constexpr int kTextEditorProductName = 20034;
}

CMacroView::CMacroView(CDocument* doc, QWidget* parent) : CView(doc, parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new basic::MacroEditor(this);
    layout->addWidget(m_editor);
    // Focus given to the view lands in the editor, so typing works as soon as the window is
    // activated.
    setFocusProxy(m_editor);
    m_editor->setRunner(&MacroSupport::Runner());
    m_editor->setHost(&MacroSupport::Host());
    if (doc && !doc->GetTitle().isEmpty())
        m_editor->setUntitledName(doc->GetTitle());

    basic::MacroRunner* runner = &MacroSupport::Runner();
    // The runner is shared, so without this test a run in one macro window would lock menus and
    // open playback windows for all of them.
    auto mine = [this](QObject* d) { return d == m_editor; };
    connect(runner, &basic::MacroRunner::runStarted, this, [this, mine](QObject* d) { if (mine(d)) OnRunActive(); });
    connect(runner, &basic::MacroRunner::runResumed, this, [this, mine](QObject* d) { if (mine(d)) OnRunActive(); });
    connect(runner, &basic::MacroRunner::runPaused, this, [this, mine](QObject* d) { if (mine(d)) OnRunInactive(); });
    connect(runner, &basic::MacroRunner::runEnded, this, [this, mine](QObject* d) { if (mine(d)) OnRunEnded(); });
    connect(m_editor, &basic::MacroEditor::captionChanged, this, &CMacroView::OnCaptionChanged);
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &CMacroView::OnCaptionChanged);

    // A running macro's editor is read-only, and so out of reach of find and replace.
    auto editable = [this](CCmdUI& ui) { ui.Enable(!m_editor->isReadOnly()); };
    OnCommand(kCmdEditFind, [this] { MacroFind::OpenFind(m_editor); }, editable);
    OnCommand(kCmdEditReplace, [this] { MacroFind::OpenReplace(m_editor); }, editable);
    OnCommand(kCmdEditAgain, [this] { MacroFind::Again(m_editor); }, editable);

    // In a macro window the Edit menu's first entries act on the text.
    auto selected = [this] { return m_editor->textCursor().hasSelection(); };
    // Beyond being writable, the text must have a step to take back.
    OnCommand(kCmdEditUndo, [this] { m_editor->undo(); },
              [this](CCmdUI& ui) { ui.Enable(!m_editor->isReadOnly() && m_editor->document()->isUndoAvailable()); });
    OnCommand(kCmdEditCutSelection, [this] { m_editor->cut(); },
              [this, selected](CCmdUI& ui) { ui.Enable(!m_editor->isReadOnly() && selected()); });
    // Copying changes nothing, so it stays available while the macro runs.
    OnCommand(kCmdEditCopySelection, [this] { m_editor->copy(); },
              [selected](CCmdUI& ui) { ui.Enable(selected()); });
    // Removes the text without touching the clipboard. Edits through a text cursor ignore the
    // editor's read-only state, so the enabling test is what keeps a running macro's text
    // unchanged.
    OnCommand(kCmdEditClearSelection, [this] { m_editor->textCursor().removeSelectedText(); },
              [this, selected](CCmdUI& ui) { ui.Enable(!m_editor->isReadOnly() && selected()); });
    OnCommand(kCmdEditPasteToActiveWindow, [this] { m_editor->paste(); },
              [this](CCmdUI& ui) { ui.Enable(!m_editor->isReadOnly() && m_editor->canPaste()); });
}

CMacroView::~CMacroView()
{
    // The window is created without the view as parent, so it would outlast a view closed during a
    // run.
    if (m_pPlaybackWnd)
        m_pPlaybackWnd->deleteLater();
}

// By the rules of ParseSendKeys, "%" applies to the next key only: "%FX" is Alt+F, which opens a
// menu, then a plain X, which picks from it.
QString CMacroView::StartCode() { return QStringLiteral("Sub FileExit\rSendKeys \"%FX\"\rEnd Sub"); }

void CMacroView::OnInitialUpdate()
{
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setApplicationName(StringTable::Get(kTextEditorProductName));
    m_editor->setStartCode(StartCode());
}

// A start or resume reported twice must not leave a second lock or window behind.
void CMacroView::OnRunActive()
{
    // The two options are independent, and each is read when the run starts or resumes.
    if (Opt(IntOpt::DisableDuringMacro) && !m_pRunGuard)
        m_pRunGuard = std::make_unique<CMenuLockGuard>();
    if (Opt(IntOpt::EndMacroDialog) && !m_pPlaybackWnd) {
        m_pPlaybackWnd = new CPlaybackWnd;
        CFrameworkHost* app = FrameworkHost();
        m_pPlaybackWnd->Open(app ? app->MainFrame() : nullptr);
    }
}

void CMacroView::OnRunInactive()
{
    // Goes by what is held, not by the options, so a change of options during the run still leaves
    // nothing behind.
    m_pRunGuard.reset();
    if (m_pPlaybackWnd) {
        // Hidden at once because deletion waits for the event loop; the cleared pointer lets a
        // resume open a new window.
        m_pPlaybackWnd->hide();
        m_pPlaybackWnd->deleteLater();
        m_pPlaybackWnd = nullptr;
    }
}

void CMacroView::OnRunEnded()
{
    OnRunInactive();
    // Only the end, not a pause, brings the macro's own window back to the front, as the run may
    // have activated others.
    if (CChildFrame* frame = GetParentFrame())
        if (QMdiArea* mdi = frame->mdiArea())
            mdi->setActiveSubWindow(frame);
}

void CMacroView::OnCaptionChanged()
{
    CDocument* doc = GetDocument();
    if (!doc)
        return;
    // The title is set only when it differs, which spares the document needless updates on each
    // modification signal.
    if (doc->GetTitle() != m_editor->caption())
        doc->SetTitle(m_editor->caption());
    // Passes on only that the text was changed; an unmodified editor leaves the document's flag as
    // it is.
    if (m_editor->document()->isModified())
        doc->SetModifiedFlag(true);
}
