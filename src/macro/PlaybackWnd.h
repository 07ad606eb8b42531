#pragma once
#include <QDialog>

class QMainWindow;
class QPushButton;

// "Playback in Progress...": a small window on top of everything during a macro run whose
// button (or Esc) ends every running macro. The macro view destroys it when the run stops.
class CPlaybackWnd : public QDialog {
    Q_OBJECT
public:
    explicit CPlaybackWnd(QWidget* parent = nullptr);

    // Shows the window with its top right corner at the top right of the main window's
    // client area (below the menu bar).
    void Open(QMainWindow* mainWindow);
    static QPoint TopRightOf(const QMainWindow* mainWindow);

    QPushButton* EndButton() const { return m_end; }

public slots:
    void reject() override;

private:
    QPushButton* m_end = nullptr;
};
