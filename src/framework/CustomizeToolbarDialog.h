#pragma once
#include <QDialog>

class CQuibToolBar;
class QListWidget;
class QPushButton;

// Chooses the buttons of one toolbar: what can be added on the left, what the bar shows
// on the right. Changes apply to the bar at once.
class CCustomizeToolbarDialog : public QDialog {
    Q_OBJECT
public:
    explicit CCustomizeToolbarDialog(CQuibToolBar* bar, QWidget* parent = nullptr);

    QListWidget* AvailableList() const { return m_available; }
    QListWidget* CurrentList() const { return m_current; }

    void AddSelected();
    void RemoveSelected();
    void MoveSelected(int delta);
    void ResetBar();

private:
    void Fill();

    CQuibToolBar* m_bar;
    QListWidget* m_available;
    QListWidget* m_current;
};
