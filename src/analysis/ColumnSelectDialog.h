#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;

// Column Selection: the worksheet column of one measurement. The name is typed as letters;
// the arrows (buttons or Up and Down keys) step from whatever name is typed.
class CColumnSelectDialog : public QDialog {
    Q_OBJECT
public:
    // The index is limited to 0..255 and shown as letters.
    CColumnSelectDialog(const QString& measurementName, int column, QWidget* parent = nullptr);

    int Column() const { return m_column; }
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* UpButton() const { return m_up; }
    QToolButton* DownButton() const { return m_down; }
    // The typed name (bad names count as the parser reads them) moved by `steps`, shown.
    void Step(int steps);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLabel* m_name = nullptr;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
    int m_column = 0;
};
