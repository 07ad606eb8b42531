#pragma once
#include "CmdTarget.h"

#include <QMainWindow>
#include <QUrl>
#include <functional>

class CChildFrame;
class CCommandRouter;
class CDocument;
class CQuibToolBar;
class CCmdTarget;
class CFrameworkHost;
class CTeskDocument;
class CView;
class QLabel;
class QMdiArea;
class QMenu;

class QTimer;
class CContextHelp;

// The program's main window: menus, seven toolbars, status bar and the document windows.
class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    // Shift+F1's help on the next click, and F1 on a menu item.
    CContextHelp* ContextHelp() const { return m_contextHelp; }
    // `appCommands` is the last target of the command route.
    explicit CMainFrame(CFrameworkHost* app, CCmdTarget* appCommands = nullptr, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // False while a menu lock is held; the menu bar's titles grey with it.
    bool MenusEnabled() const { return m_menusEnabled; }
    // The menu lock's road: commands are refused at once, but the titles grey only once
    // the lock has lasted a progress interval, so that a short operation does not flash
    // the menu bar.
    void SetMenusEnabled(bool on);
    // Refuses commands and greys the titles at once; returns the previous state.
    bool EnableMenus(bool enable);
    bool CloseAllowed() const { return m_closeAllowed; }
    bool IsCloseAllowed() const { return m_closeAllowed; }
    void SetCloseAllowed(bool on) { m_closeAllowed = on; }

    // The close rules: true when the program may close now.
    bool QueryClose();
    void SavePlacement();
    void RestorePlacement();
    // "WindowPos": "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
    QString PlacementText() const;
    bool ApplyPlacementText(const QString& text);
    void OnFirstRun();
    // The layout of the bars under "ControlBars"; on a first run only Standard shows.
    void SaveBarState();
    void RestoreBarState(bool firstRun);

    QMdiArea* MdiArea() const { return m_mdi; }
    CCommandRouter* Router() const { return m_router; }
    CQuibToolBar* Toolbar(int barId) const;
    QList<CQuibToolBar*> Toolbars() const { return m_bars; }
    QMenu* TopMenu(const QString& title) const;
    QLabel* IndicatorPane(int index) const { return m_indicators[index]; }
    // Pane 0's text, painted at once; a menu prompt covers it for a while, as on any pane 0.
    void SetStatusPaneText(const QString& text);
    QString StatusPaneText() const;

    CChildFrame* ActiveChild() const;
    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    // The active window's document when it is an image.
    CTeskDocument* GetActiveImageDoc() const;
    void ActivateDocumentFrame(CDocument* doc);

    void ToggleBar(int barId);
    void CustomizeBar(int barId);
    // Window > Close All: asks to save each modified document, then closes them all.
    void OnCloseAll();
    // Window > Cascade: the document windows overlap, each showing the title bar of the one
    // behind, all at one size a person can work in.
    void CascadeWindows();
    // Where Cascade puts `count` windows in `room`: one size for all, the room less the steps
    // but at least two thirds of it, stepped by `step` down and right and starting again at
    // the top left where the next step would leave the room.
    static QList<QRect> CascadePlaces(const QSize& room, int count, int step);
    void UpdateTitle();
    void UpdateRecentFileItems();
    void UpdateWindowMenu();
    // Files dropped on the window open as images.
    void OpenDroppedUrls(const QList<QUrl>& urls);

    // Filled by the macro list once it exists: the Macro menu's entries, how many macros
    // the list holds, and running one of them.
    std::function<void(QMenu* macroMenu)> buildMacroMenu;
    std::function<int()> macroCount;
    std::function<void(int index)> runLibraryMacro;
    // Filled by the magnifying glass and the keyboard pointer; each toggles its window.
    std::function<int()> toggleMagnifier;
    std::function<bool()> magnifierOpen;
    std::function<int()> toggleKeyboardPointer;
    std::function<bool()> keyboardPointerOpen;

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showTitlesEnabled(bool enable);
    void BuildMenus();
    void BuildToolbars();
    void BuildStatusBar();
    void RegisterCommands();
    void UpdateLockIndicators(quint32 nativeModifiers);

    CFrameworkHost* m_app;
    CCmdTarget* m_appCommands;
    QMdiArea* m_mdi;
    CContextHelp* m_contextHelp = nullptr;
    CCommandRouter* m_router;
    QList<CQuibToolBar*> m_bars;
    QLabel* m_indicators[3] = {};
    QMenu* m_fileMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_macroMenu = nullptr;
    QList<QAction*> m_windowItems;
    bool m_menusEnabled = true;
    bool m_titlesGrey = false;
    QTimer* m_greyTimer = nullptr;
    bool m_closeAllowed = true;
};
