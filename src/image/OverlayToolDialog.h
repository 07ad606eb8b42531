#pragma once
// The frame of the overlay dialogs: their fields on the left, Apply, Undo, Close and Help
// on the right. Apply runs the dialog's command and keeps it open; Undo undoes the image's
// last operation and is enabled while the image can undo.
#include "framework/ToolDialog.h"

#include <QPointer>
#include <initializer_list>
#include <utility>

class CImageDoc;
class QComboBox;
class QFormLayout;
class QLayout;
class QPushButton;
class QWidget;

class COverlayToolDialog : public CToolDialog {
    Q_OBJECT
public:
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* UndoButton() const { return m_undo; }

    // The command's result; 0 once the image has gone.
    int Apply();
    void UndoLast();

protected:
    COverlayToolDialog(int templateId, int captionId, CImageDoc* doc, QWidget* parent);
    // The command with the dialog's settings.
    virtual int ApplyTo(CImageDoc& doc) = 0;
    // `fields` above `choices` on the left, the buttons beside them.
    void Arrange(QLayout* fields, QLayout* choices);

    // The overlay drop-down list with plane `selected` (0 to 4) chosen.
    static QComboBox* PlaneCombo(int selected);
    // Each field with its label (a string id) in front of it.
    static QFormLayout* LabelledRows(std::initializer_list<std::pair<int, QWidget*>> rows);

private:
    QPointer<CImageDoc> m_doc;
    QPushButton* m_apply;
    QPushButton* m_undo;
};
