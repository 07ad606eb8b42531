#pragma once
// The base of the image dialogs with Apply, Undo, Close and Help: each Apply works on the
// image that is active then, the dialog stays open, and Undo is enabled exactly when that
// image can undo.
#include "framework/ToolDialog.h"

class CImageDoc;
class QLayout;
class QPushButton;

class CApplyDialog : public CToolDialog {
    Q_OBJECT
public:
    CApplyDialog(int templateId, const QString& title, QWidget* parent);

    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* UndoButton() const { return m_undo; }
    void OnApply();
    void OnUndo();

    // The active image document of the main window, or nullptr.
    static CImageDoc* ActiveImage();

protected:
    // The dialog's own controls beside the column of buttons.
    void LayOut(QLayout* content);
    // Reads and checks the controls; false keeps the dialog as it is.
    virtual bool Apply(CImageDoc& doc) = 0;
    void EnableUndo();
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnHelp();

    QPushButton* m_apply = nullptr;
    QPushButton* m_undo = nullptr;
};
