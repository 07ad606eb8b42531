#pragma once
// "Overlay Math": combines two planes into a third with AND, OR or XOR, or inverts or copies
// one, through the automation methods a macro would call. Apply keeps the dialog open;
// Undo undoes the image's last operation. The choices are remembered for the program run.
#include "framework/ToolDialog.h"

#include <QPointer>

class CImageDoc;
class QButtonGroup;
class QComboBox;
class QPushButton;

class COverlayMathDialog : public CToolDialog {
    Q_OBJECT
public:
    enum Operation { And, Or, Xor, Not, Copy };

    explicit COverlayMathDialog(CImageDoc* doc, QWidget* parent = nullptr);

    QComboBox* Source1() const { return m_source1; }
    QComboBox* Source2() const { return m_source2; }
    QComboBox* Destination() const { return m_destination; }
    QButtonGroup* Operations() const { return m_operations; }
    QPushButton* ApplyButton() const { return m_apply; }
    QPushButton* UndoButton() const { return m_undo; }

    // The result of the method Apply called; 0 before.
    int Apply();
    void UndoLast();
    void done(int result) override;

private:
    void Remember();

    QPointer<CImageDoc> m_doc;
    QComboBox* m_source1;
    QComboBox* m_source2;
    QComboBox* m_destination;
    QButtonGroup* m_operations;
    QPushButton* m_apply;
    QPushButton* m_undo;
};
