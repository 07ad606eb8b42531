#pragma once
#include "basic/TextSearch.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The modeless Find and Replace dialogs of the macro editor; Replace has no direction and
// always searches down. The dialog only collects the request: `MacroFind` does the work.
class CFindDialog : public QDialog {
    Q_OBJECT
public:
    enum Mode { FindMode, ReplaceMode };
    CFindDialog(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setRequest(const QString& what, const QString& with, const basic::SearchOptions& options);
    QString what() const;
    QString with() const;
    basic::SearchOptions options() const;

    QLineEdit* whatEdit() const { return m_what; }
    QPushButton* findNextButton() const { return m_findNext; }
    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* replaceAllButton() const { return m_replaceAll; }

signals:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    void updateButtons();

    Mode m_mode;
    QLineEdit* m_what = nullptr;
    QLineEdit* m_with = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_word = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QPushButton* m_findNext = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
};
