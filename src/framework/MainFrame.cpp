/*
 * Builds the main window around an MDI area and connects menus, toolbars and status bar to one
 * command router. The router asks the active view, its document, the child frame, this frame and
 * the application's target, in a chain made anew for each request. m_menusEnabled is the lock that
 * the router queries, while the greying of the menu titles may follow later. Closing first passes
 * QueryClose, then stores the layout, asks the remaining documents to save and closes them. Window
 * placement and bar layout travel through the settings as text.
 */
#include "MainFrame.h"

#include "ChildFrame.h"
#include "CommandIds.h"
#include "CommandRouter.h"
#include "CommandTable.h"
#include "ContextHelp.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FrameworkHost.h"
#include "MacroDocument.h"
#include "MagnifyingGlass.h"
#include "QuibToolBar.h"
#include "RecentFileList.h"
#include "TeskDocument.h"
#include "ToolbarIcons.h"
#include "View.h"

#include "core/ErrorReport.h"
#include "core/MacroState.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/ProgressThrottle.h"
#include "core/GeneralUtilities.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/StringTable.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>

#include <algorithm>

namespace {
// Window > the list of document windows.
constexpr int kMaxListedWindows = 9;

// Pairs a menu command with the number handed to SetAnnotationTool.
struct AnnotationTool {
    int id;
    int value;
};
// The values skip 9, so a tool's number cannot be derived from its position in this table.
constexpr AnnotationTool kAnnotationTools[] = {
    {kCmdToolsAnnotationSelect, 0},   {kCmdToolsAnnotationLine, 1},      {kCmdToolsAnnotationRectangle, 2},
    {kCmdToolsAnnotationEllipse, 3},  {kCmdToolsAnnotationPolylines, 4}, {kCmdToolsAnnotationPolygon, 5},
    {kCmdToolsAnnotationArrow, 6},    {kCmdToolsAnnotationFreehand, 7},  {kCmdToolsAnnotationHighlight, 8},
    {kCmdToolsAnnotationText, 10},    {kCmdToolsAnnotationNote, 11},
};
constexpr int kAnnotationMode = 7;
} // namespace

CMainFrame::CMainFrame(CFrameworkHost* app, CCmdTarget* appCommands, QWidget* parent)
    : QMainWindow(parent), m_app(app), m_appCommands(appCommands), m_mdi(new QMdiArea(this)), m_router(new CCommandRouter(this))
{
    setWindowTitle(StringTable::Get(kTextProductName));
    ToolbarIcons::InstallFallbackTheme();
    setWindowIcon(ToolbarIcons::ProgramIcon());
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // The bars' own popup replaces the main window's list of bars.
    setContextMenuPolicy(Qt::NoContextMenu);

    // Armed by SetMenusEnabled(false). On expiry it applies the lock's current state instead of
    // assuming grey.
    m_greyTimer = new QTimer(this);
    m_greyTimer->setSingleShot(true);
    connect(m_greyTimer, &QTimer::timeout, this, [this] { showTitlesEnabled(m_menusEnabled); });
    m_router->SetLockQuery([this] { return !m_menusEnabled; });
    // Built at each call, so the chain holds no pointer to a view or document that has since gone.
    // A document that is closing is left out, though its view still takes part.
    m_router->SetChain([this] {
        std::vector<const CCmdTarget*> chain;
        CChildFrame* child = ActiveChild();
        CView* view = child ? child->GetActiveView() : nullptr;
        if (view) {
            chain.push_back(view);
            if (CDocument* doc = view->GetDocument(); doc && !doc->IsClosing())
                chain.push_back(doc);
        }
        if (child)
            chain.push_back(child);
        chain.push_back(this);
        if (m_appCommands)
            chain.push_back(m_appCommands);
        return chain;
    });

    RegisterCommands();
    BuildMenus();
    BuildToolbars();
    BuildStatusBar();
    // The signal also arrives with null when no window is active, hence the test. The unique
    // connection keeps repeated activations of one window from stacking up calls to UpdateTitle.
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        // A document renamed while active renames the main window too.
        if (w)
            connect(w, &QWidget::windowTitleChanged, this, &CMainFrame::UpdateTitle, Qt::UniqueConnection);
        UpdateTitle();
        m_router->ScheduleUpdate();
    });
    // Toolbar buttons follow their commands' state while the program idles.
    auto* idle = new QTimer(this);
    idle->setInterval(400);
    connect(idle, &QTimer::timeout, this, [this] {
        if (isVisible())
            m_router->UpdateAll();
    });
    idle->start();
    // Installed on the application, so that key releases in dialogs and document windows reach the
    // lock indicators too.
    qApp->installEventFilter(this);
    m_router->UpdateAll();
    resize(1024, 720);
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // The document windows go before this frame; their activation news must not reach it.
    m_mdi->disconnect(this);
}

void CMainFrame::RegisterCommands()
{
    for (const CommandTable::ToolbarInfo& bar : CommandTable::Toolbars()) {
        const int barId = bar.barId;
        // The bar is looked up when the command runs or updates, not now: the toolbars are built
        // only after the commands are registered. A bar that does not exist leaves its command
        // disabled.
        OnCommand(bar.toggleId, [this, barId] { ToggleBar(barId); }, [this, barId](CCmdUI& ui) {
            CQuibToolBar* b = Toolbar(barId);
            ui.Enable(b != nullptr);
            // isHidden() tells the bar's own state. isVisible() would also be false while the
            // whole frame is hidden, and the check mark would be wrong.
            ui.SetCheck(b && !b->isHidden());
        });
        OnCommand(bar.customizeId, [this, barId] { CustomizeBar(barId); });
    }
    OnCommand(kCmdViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); },
              [this](CCmdUI& ui) {
                  ui.Enable();
                  ui.SetCheck(!statusBar()->isHidden());
              });
    OnCommand(kCmdWindowCloseAll, [this] { OnCloseAll(); });
    OnCommand(kCmdWindowCascade, [this] { CascadeWindows(); });
    OnCommand(kCmdWindowTile, [this] { m_mdi->tileSubWindows(); });
    OnCommand(kCmdWindowArrangeIcons, [this] {
        // Minimised windows line up along the bottom edge.
        int x = 0;
        for (QMdiSubWindow* w : m_mdi->subWindowList())
            if (w->isMinimized()) {
                // Each window starts where the previous one ended: two minimised windows 160 wide
                // go to x 0 and 160, with their bottoms on the viewport's lower edge.
                w->move(x, m_mdi->viewport()->height() - w->height());
                x += w->width();
            }
    });
    m_contextHelp = new CContextHelp([](int context) { ShowHelpContext(context); }, this);
    OnCommand(kCmdHelpContext, [this] { m_contextHelp->Begin(); });
    for (const AnnotationTool& t : kAnnotationTools) {
        const int value = t.value;
        OnCommand(t.id,
                  [this, value] {
                      if (!m_app)
                          return;
                      m_app->SetMouseMode(kAnnotationMode);
                      m_app->SetAnnotationTool(value);
                  },
                  [this, value](CCmdUI& ui) {
                      ui.Enable(m_app != nullptr);
                      ui.SetCheck(m_app && m_app->GetAnnotationTool() == value);
                  });
    }
    toggleMagnifier = [this] { return CMagnifyingGlassDialog::Toggle(this); };
    magnifierOpen = [] { return CMagnifyingGlassDialog::Instance() != nullptr; };
    // The two tool windows toggle alike; a window that cannot be made reports kMsgNoMemory.
    auto toolWindow = [this](int id, std::function<int()> CMainFrame::*toggle, std::function<bool()> CMainFrame::*open) {
        // The functions are passed as pointers to members and read when the command runs, so one
        // assigned after registration still counts. While a toggle is empty its command is
        // disabled.
        OnCommand(id, [this, toggle] {
            if ((this->*toggle) && (this->*toggle)() != 0)
                ReportError(kMsgNoMemory);
        }, [this, toggle, open](CCmdUI& ui) {
            ui.Enable(bool(this->*toggle));
            ui.SetCheck((this->*open) && (this->*open)());
        });
    };
    toolWindow(kCmdToolsMagnifyingGlass, &CMainFrame::toggleMagnifier, &CMainFrame::magnifierOpen);
    toolWindow(kCmdToolsKeyboardPointer, &CMainFrame::toggleKeyboardPointer, &CMainFrame::keyboardPointerOpen);
    // The offset from the first id is the macro's zero-based index.
    OnCommandRange(kCmdFirstLibraryMacro, kCmdLastLibraryMacro,
                   [this](int id) {
                       if (runLibraryMacro)
                           runLibraryMacro(id - kCmdFirstLibraryMacro);
                   },
                   [this](CCmdUI& ui) {
                       // With three macros the offsets 0 to 2 are enabled and 3 onwards disabled.
                       // Both callbacks must be set, or the whole range stays disabled.
                       ui.Enable(runLibraryMacro && macroCount
                                 && ui.Id() - kCmdFirstLibraryMacro < macroCount());
                   });
}

// Turns the flat menu table into nested menus. The stack holds the menus still open, and an
// entry's level says how many of them enclose it.
void CMainFrame::BuildMenus()
{
    QList<QMenu*> stack;
    for (const CommandTable::MenuItem& m : CommandTable::MainMenu()) {
        // Closes menus deeper than the entry. After a top menu and a submenu the stack holds two;
        // an entry of level 1 drops the submenu and lands in the top menu.
        while (stack.size() > m.level)
            stack.removeLast();
        QMenu* parent = stack.isEmpty() ? nullptr : stack.last();
        if (m.id == 0) {
            QMenu* menu = parent ? parent->addMenu(QString::fromUtf8(m.text)) : menuBar()->addMenu(QString::fromUtf8(m.text));
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { m_router->UpdateMenu(menu); });
            if (m.level == 0) {
                const QString title = QString::fromUtf8(m.text);
                // The table has to keep these three titles exactly, ampersands included, because
                // the connections below use the pointers found here.
                if (title == QLatin1String("&File"))
                    m_fileMenu = menu;
                else if (title == QLatin1String("&Window"))
                    m_windowMenu = menu;
                else if (title == QLatin1String("M&acro"))
                    m_macroMenu = menu;
            }
            stack << menu;
            continue;
        }
        if (!parent)
            continue;
        if (m.id == CommandTable::kSeparator) {
            parent->addSeparator();
            continue;
        }
        // One table entry stands for the whole range of recent files. All actions are added here,
        // and UpdateRecentFileItems shows only those in use.
        if (m.id == kCmdFirstRecentFile) {
            for (int id = kCmdFirstRecentFile; id <= kCmdLastRecentFile; ++id)
                parent->addAction(m_router->Action(id));
            continue;
        }
        parent->addAction(m_router->Action(m.id));
    }
    // Shortcuts must fire (and beep) even while the menus are grey, also those of commands
    // on no menu (F1, Shift+F1).
    for (const CommandTable::Accelerator& acc : CommandTable::ExtraAccelerators())
        m_router->Action(acc.id);
    for (QAction* a : m_router->Actions())
        if (!a->shortcuts().isEmpty())
            addAction(a);

    connect(m_fileMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateRecentFileItems);
    connect(m_windowMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateWindowMenu);
    // The general handler connected above has already updated this menu when this one runs. The
    // second update covers the items buildMacroMenu has just put in.
    connect(m_macroMenu, &QMenu::aboutToShow, this, [this] {
        if (buildMacroMenu)
            buildMacroMenu(m_macroMenu);
        m_router->UpdateMenu(m_macroMenu);
    });
    UpdateRecentFileItems();
}

void CMainFrame::BuildToolbars()
{
    for (const CommandTable::ToolbarInfo& info : CommandTable::Toolbars()) {
        auto* bar = new CQuibToolBar(m_router, this);
        bar->Create(info.barId, info.buttons, info.defaultCount, info.nameId);
        // Each bar docks in a row of its own along the top.
        if (!m_bars.isEmpty())
            addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, bar);
        m_bars << bar;
    }
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar59393");
    for (int i = 0; i < 3; ++i) {
        m_indicators[i] = new QLabel(this);
        const QString text = StringTable::Get(59137 + i);
        // Reserves room for the full text, since the label is emptied when its lock is off;
        // otherwise the panes would shift with each key.
        m_indicators[i]->setMinimumWidth(m_indicators[i]->fontMetrics().horizontalAdvance(text) + 8);
        m_indicators[i]->setAlignment(Qt::AlignCenter);
        m_indicators[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(m_indicators[i]);
    }
    // The idle text sits under every prompt, so a cleared prompt shows it again.
    auto* idle = new QLabel(StringTable::Get(57345), this);
    idle->setObjectName("IdleMessage");
    bar->insertWidget(0, idle, 1);
}

void CMainFrame::SetStatusPaneText(const QString& text)
{
    if (auto* idle = statusBar()->findChild<QLabel*>(QStringLiteral("IdleMessage"))) {
        idle->setText(text);
        // Paints at once instead of waiting for the event loop, so the text appears even while a
        // long job keeps the loop from running.
        idle->repaint();
    }
}

QString CMainFrame::StatusPaneText() const
{
    const auto* idle = statusBar()->findChild<QLabel*>(QStringLiteral("IdleMessage"));
    return idle ? idle->text() : QString();
}

// The bits mean this only under X11, so other platforms leave the panes alone. A state of 0x12 has
// both bits set and fills both panes.
void CMainFrame::UpdateLockIndicators(quint32 native)
{
    // X11 key state: Lock is Caps Lock, Mod2 is Num Lock; Scroll Lock has no fixed bit.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    m_indicators[0]->setText((native & 0x02) ? StringTable::Get(59137) : QString());
    m_indicators[1]->setText((native & 0x10) ? StringTable::Get(59138) : QString());
}

bool CMainFrame::eventFilter(QObject*, QEvent* e)
{
    // Only watches the lock keys; every event goes on.
    if (e->type() == QEvent::KeyRelease)
        UpdateLockIndicators(static_cast<QKeyEvent*>(e)->nativeModifiers());
    return false;
}

namespace {
// Holds back the menu bar's news of its titles' changes: for each one it would measure
// every title again, though greying moves none of them.
class TitleChangeSilencer : public QObject {
protected:
    // Returning true swallows the event before the menu bar sees it; all other events pass.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::ActionChanged; }
};
} // namespace

// Changes lock and titles at once and drops a pending delayed greying. The returned former state
// lets a caller put back what it found, so nested uses do not unlock too early.
bool CMainFrame::EnableMenus(bool enable)
{
    const bool previous = m_menusEnabled;
    m_menusEnabled = enable;
    m_greyTimer->stop();
    showTitlesEnabled(enable);
    return previous;
}

// Locks at once but greys the titles late: a job that ends before the timer does never makes the
// menu bar flicker. Switching on takes effect immediately.
void CMainFrame::SetMenusEnabled(bool on)
{
    if (on) {
        EnableMenus(true);
        return;
    }
    m_menusEnabled = false;
    // A timer already running is not restarted, so repeated calls during one job cannot keep
    // pushing the greying back.
    if (!m_titlesGrey && !m_greyTimer->isActive())
        m_greyTimer->start(ProgressThrottle::Interval());
}

void CMainFrame::showTitlesEnabled(bool enable)
{
    // Nothing to do when the titles already look as asked, which makes repeated calls cheap.
    if (m_titlesGrey == !enable)
        return;
    m_titlesGrey = !enable;
    QMenuBar* bar = menuBar();
    // A menu bar of the desktop's own hears of its items through those events.
    TitleChangeSilencer silencer;
    // The filter is a local object that works for this one pass only. It is taken off again below,
    // before later changes to the menus need their events.
    if (!bar->isNativeMenuBar())
        bar->installEventFilter(&silencer);
    for (QAction* top : bar->actions())
        top->setEnabled(enable);
    bar->removeEventFilter(&silencer);
    // With the single notices swallowed, the bar has to be told once to repaint.
    bar->update();
}

CQuibToolBar* CMainFrame::Toolbar(int barId) const
{
    for (CQuibToolBar* b : m_bars)
        if (b->BarId() == barId)
            return b;
    return nullptr;
}

// Ampersands are ignored on both sides, so "File" and "&File" find the same menu.
QMenu* CMainFrame::TopMenu(const QString& title) const
{
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text().remove('&') == QString(title).remove('&'))
            return a->menu();
    return nullptr;
}

void CMainFrame::ToggleBar(int barId)
{
    if (CQuibToolBar* b = Toolbar(barId))
        b->setVisible(b->isHidden());
}

void CMainFrame::CustomizeBar(int barId)
{
    CQuibToolBar* b = Toolbar(barId);
    if (!b)
        return;
    if (b->isHidden())
        b->show();
    b->Customize();
}

// The current window, unlike the active one, stays set while a dialog or another program has the
// focus, so commands and title keep their document.
CChildFrame* CMainFrame::ActiveChild() const { return qobject_cast<CChildFrame*>(m_mdi->currentSubWindow()); }

CView* CMainFrame::GetActiveView() const
{
    CChildFrame* c = ActiveChild();
    return c ? c->GetActiveView() : nullptr;
}

CDocument* CMainFrame::GetActiveDocument() const
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

// Both the template and the class must fit; a document made from another template gives null even
// if it is of this class.
CTeskDocument* CMainFrame::GetActiveImageDoc() const
{
    CDocument* d = GetActiveDocument();
    if (!d || !d->GetDocTemplate() || d->GetDocTemplate()->Id() != kImageTemplate)
        return nullptr;
    return qobject_cast<CTeskDocument*>(d);
}

// A null document, or one without a view or frame, leaves the activation as it is.
void CMainFrame::ActivateDocumentFrame(CDocument* doc)
{
    CView* v = doc ? doc->GetFirstView() : nullptr;
    if (CChildFrame* f = v ? v->GetParentFrame() : nullptr)
        m_mdi->setActiveSubWindow(f);
}

void CMainFrame::OnCloseAll()
{
    if (!m_app)
        return;
    // One refusal, not one per image, while a macro waits on its documents.
    if (MacroState::IsMacroPaused()) {
        ReportError(kMsgMacroPaused);
        return;
    }
    CDocManager& docs = m_app->DocManager();
    // A cancel here leaves all documents open; closing starts only after the saving has gone
    // through.
    if (!docs.SaveAllModified())
        return;
    docs.CloseAllDocuments();
}

// Gives each window the same size and shifts it by one step right and down, starting over at the
// corner when the room runs out. Without windows the list is empty.
QList<QRect> CMainFrame::CascadePlaces(const QSize& room, int count, int step)
{
    QList<QRect> places;
    if (count < 1)
        return places;
    // The step is a divisor below, so it must not be zero.
    step = std::max(step, 1);
    const int stepped = (count - 1) * step;
    // Wants the room left after all steps, but no less than the working size and no more than the
    // room. For 1000 by 700, ten windows and step 25, this leaves 775 by 475; a working size of
    // 900 by 600 would raise it to that.
    const QSize used = (room - QSize(stepped, stepped)).expandedTo(CDocTemplate::WorkingSize(room)).boundedTo(room);
    // Counts the places before the cascade starts over. In that example 100 pixels remain each
    // way, so 100 / 25 + 1 = 5 windows fit and the sixth is back at the corner.
    const int fit = std::max(1, std::min((room.width() - used.width()) / step, (room.height() - used.height()) / step) + 1);
    for (int i = 0; i < count; ++i) {
        const int at = (i % fit) * step;
        places << QRect(QPoint(at, at), used);
    }
    return places;
}

void CMainFrame::CascadeWindows()
{
    // Bottom to top, so that the window in front stays in front.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdi->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    QStyleOptionTitleBar option;
    option.initFrom(windows.first());
    // Stepping by the height of a title bar keeps the title of each covered window in view.
    const int step = windows.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, windows.first());
    const QList<QRect> places = CascadePlaces(CDocTemplate::FreeRoom(m_mdi), int(windows.size()), step);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximised window has to return to normal first, or the geometry set next would not be
        // the one it shows.
        if (w->isMaximized())
            w->showNormal();
        // A window whose contents need more than the planned size gets it, and then reaches beyond
        // its place.
        w->setGeometry(QRect(places[i].topLeft(), places[i].size().expandedTo(w->minimumSizeHint())));
        w->raise();
    }
    // Gives the activation back to the window that had it, whatever the moves and raises did to
    // it.
    if (active)
        m_mdi->setActiveSubWindow(active);
}

void CMainFrame::UpdateTitle()
{
    const QString app = StringTable::Get(kTextProductName);
    CDocument* doc = GetActiveDocument();
    setWindowTitle(doc ? FormatMessageText("%s - [%s]", {app, doc->GetTitle()}) : app);
}

// With two files the first two items show and the rest are hidden. With none the first item stays
// visible and carries a placeholder text.
void CMainFrame::UpdateRecentFileItems()
{
    const int count = m_app ? m_app->RecentFiles().Size() : 0;
    for (int i = 0; i < CRecentFileList::kSize; ++i) {
        QAction* a = m_router->Action(kCmdFirstRecentFile + i);
        if (i < count)
            a->setText(m_app->RecentFiles().MenuText(i));
        else if (i == 0)
            a->setText(StringTable::Get(kCmdFirstRecentFile).isEmpty()
                           ? QStringLiteral("Recent File")
                           : CCommandRouter::TooltipOf(kCmdFirstRecentFile));
        a->setVisible(i < count || i == 0);
    }
}

void CMainFrame::UpdateWindowMenu()
{
    // m_windowItems holds just what the last call added, so the menu's fixed entries survive the
    // rebuild.
    for (QAction* a : m_windowItems) {
        m_windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowItems.clear();
    const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowItems << m_windowMenu->addSeparator();
    auto* group = new QActionGroup(m_windowMenu);
    for (int i = 0; i < windows.size() && i < kMaxListedWindows; ++i) {
        QMdiSubWindow* w = windows[i];
        // The digit after the ampersand is the item's access key, which is why the direct list
        // ends at nine.
        QAction* a = m_windowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdi->currentSubWindow());
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, w] { m_mdi->setActiveSubWindow(w); });
        m_windowItems << a;
    }
    if (windows.size() > kMaxListedWindows) {
        QAction* more = m_windowMenu->addAction(StringTable::Get(57346));
        connect(more, &QAction::triggered, this, [this] {
            QStringList titles;
            const QList<QMdiSubWindow*> all = m_mdi->subWindowList();
            for (QMdiSubWindow* w : all)
                titles << w->windowTitle();
            bool ok = false;
            const QString chosen = QInputDialog::getItem(this, CCommandRouter::TooltipOf(57346), QString(), titles,
                                                         0, false, &ok);
            const qsizetype at = titles.indexOf(chosen);
            if (ok && at >= 0)
                m_mdi->setActiveSubWindow(all[at]);
        });
        m_windowItems << more;
    }
}

// Asks whether the program may end and closes nothing itself. The checks run from the lock through
// recording and a running macro to unsaved macro documents, and the first refusal ends it.
bool CMainFrame::QueryClose()
{
    // A Yes only passes this check; a recording or running macro still refuses the exit further
    // down.
    if (!m_menusEnabled) {
        if (Prompter().MessageBox(StringTable::Get(kMsgExitWhileBusy), StringTable::Get(kTextProductName),
                                  CPrompter::Buttons::YesNo, CPrompter::Icon::Question, false)
            != CPrompter::Yes)
            return false;
    }
    if (MacroState::IsRecording()) {
        ReportError(kMsgExitWhileRecording);
        return false;
    }
    if (MacroState::IsMacroRunning()) {
        ReportError(kMsgMacroStillRunning);
        return false;
    }
    // Each macro editor may still hold unsaved work; its cancel stays silently.
    if (m_app)
        for (CDocument* d : m_app->MacroDocuments())
            if (!d->SaveModified())
                return false;
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!QueryClose()) {
        e->ignore();
        return;
    }
    // A minimised window stores neither placement nor bars, so the values from an earlier close
    // stay in force.
    if (!isMinimized()) {
        SavePlacement();
        SaveBarState();
    }
    if (m_app) {
        // The macro editors had their question above.
        for (CDocument* d : m_app->DocManager().Documents())
            if (d->GetDocTemplate() != m_app->DocManager().Template(kMacroTemplate) && !d->SaveModified()) {
                e->ignore();
                return;
            }
        // Reached only when every document has agreed, so a cancel in any save question leaves all
        // of them open.
        m_app->DocManager().CloseAllDocuments();
        m_app->SaveRecentFiles();
    }
    for (CQuibToolBar* b : m_bars)
        b->SaveState();
    e->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    e->acceptProposedAction();
    OpenDroppedUrls(urls);
}

void CMainFrame::OpenDroppedUrls(const QList<QUrl>& urls)
{
    if (!m_app)
        return;
    // Links to anything but local files are passed over.
    for (const QUrl& u : urls)
        if (u.isLocalFile())
            m_app->OpenDroppedFile(u.toLocalFile());
}

QString CMainFrame::PlacementText() const
{
    // For a maximised or minimised window the normal rectangle is stored, so that restoring it
    // later has a size to return to.
    const QRect n = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const unsigned showCmd = isMaximized() ? 3u : (isMinimized() ? 2u : 1u);
    // Right and bottom are written as one past the last pixel. A normal window at (100, 50) of 800
    // by 600 gives 0,1,-1,-1,-1,-1,100,50,900,650.
    return FormatMessageText("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d",
                             {0u, showCmd, -1, -1, -1, -1, n.left(), n.top(), n.left() + n.width(), n.top() + n.height()});
}

// Takes what PlacementText writes. Text without exactly ten whole numbers, or with unusable
// corners, returns false and leaves the window untouched.
bool CMainFrame::ApplyPlacementText(const QString& text)
{
    const QStringList parts = text.split(',');
    if (text.isEmpty() || parts.size() != 10)
        return false;
    int v[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Corners far beyond any desktop come from a damaged file; they would overflow below.
    constexpr int kFar = 1 << 24;
    for (int i = 6; i < 10; ++i)
        if (v[i] < -kFar || v[i] > kFar)
            return false;
    // QRect counts its corner pixel as inside, hence the minus one: 100 and 900 become 100 to 899,
    // which is 800 wide again.
    QRect r(QPoint(v[6], v[7]), QPoint(v[8] - 1, v[9] - 1));
    if (r.width() < 100 || r.height() < 100)
        return false;
    // Keep the window reachable when the stored screen is gone.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        // The area spans all screens of the desktop, so a window on a second screen is left alone.
        // Only one that touches none of them moves to the top left corner.
        const QRect avail = s->availableVirtualGeometry();
        if (!avail.intersects(r))
            r.moveTopLeft(avail.topLeft());
    }
    // Set before maximising, so that the window has this rectangle to go back to. The stored state
    // 2, minimised, comes back as a normal window.
    setGeometry(r);
    if (v[1] == 3)
        showMaximized();
    return true;
}

void CMainFrame::SavePlacement()
{
    CSettings::WriteString("Settings", "WindowPos", PlacementText());
}

void CMainFrame::RestorePlacement()
{
    // With nothing stored the text is empty and is refused, so the size set in the constructor
    // stays.
    ApplyPlacementText(CSettings::GetString("Settings", "WindowPos", QString()));
}

void CMainFrame::SaveBarState()
{
    // saveState returns binary data; Base64 makes it fit for a text setting.
    CSettings::WriteString("ControlBars", "State", QString::fromLatin1(saveState().toBase64()));
}

void CMainFrame::RestoreBarState(bool firstRun)
{
    // Without a stored layout (a program that ended without closing its window, or one that
    // started hidden for automation) the bars are as on the first run, not all shown.
    const QByteArray state =
        firstRun ? QByteArray()
                 : QByteArray::fromBase64(CSettings::GetString("ControlBars", "State", QString()).toLatin1());
    // A stored state that Qt rejects is treated like a missing one: only the standard bar is
    // shown.
    if (state.isEmpty() || !restoreState(state))
        for (CQuibToolBar* b : m_bars)
            b->setVisible(b->BarId() == CommandTable::kStandardBar);
}

// Hides the recording bar whatever state it is in, and does nothing when no such bar was built.
void CMainFrame::OnFirstRun()
{
    if (CQuibToolBar* rec = Toolbar(CommandTable::kRecordingBar))
        rec->hide();
}
