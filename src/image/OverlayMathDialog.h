#pragma once
// "Overlay Math": combines two planes into a third with AND, OR or XOR, or inverts or copies
// one, through the automation methods a macro would call. Apply keeps the dialog open;
// Undo undoes the image's last operation. The choices are remembered for the program run.
#include "OverlayToolDialog.h"

class CImageDoc;
class QButtonGroup;
class QComboBox;

class COverlayMathDialog : public COverlayToolDialog {
    Q_OBJECT
public:
    enum Operation { And, Or, Xor, Not, Copy };

    explicit COverlayMathDialog(CImageDoc* doc, QWidget* parent = nullptr);

    QComboBox* Source1() const { return m_source1; }
    QComboBox* Source2() const { return m_source2; }
    QComboBox* Destination() const { return m_destination; }
    QButtonGroup* Operations() const { return m_operations; }

    void done(int result) override;

protected:
    int ApplyTo(CImageDoc& doc) override;

private:
    void Remember();

    QComboBox* m_source1;
    QComboBox* m_source2;
    QComboBox* m_destination;
    QButtonGroup* m_operations;
};
