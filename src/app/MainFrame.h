#pragma once
#include <QMainWindow>

class CTeskApp;
class QMdiArea;

// The program's main window.
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(CTeskApp* app, QWidget* parent = nullptr);

    // False while a menu lock is held.
    bool MenusEnabled() const { return m_menusEnabled; }
    void SetMenusEnabled(bool on) { m_menusEnabled = on; }
    bool CloseAllowed() const { return m_closeAllowed; }
    void SetCloseAllowed(bool on) { m_closeAllowed = on; }

    // The close rules: 0 when the program may close now.
    bool QueryClose();
    void SavePlacement();
    void RestorePlacement();
    // "WindowPos": "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
    QString PlacementText() const;
    bool ApplyPlacementText(const QString& text);
    void OnFirstRun();

    QMdiArea* MdiArea() const { return m_mdi; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    CTeskApp* m_app;
    QMdiArea* m_mdi;
    bool m_menusEnabled = true;
    bool m_closeAllowed = true;
};
