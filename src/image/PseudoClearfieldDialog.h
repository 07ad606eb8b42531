#pragma once
// The Pseudo-Clearfield Creation dialog: the grid of cells whose maxima make the field.
#include "framework/ToolDialog.h"

class QSpinBox;

class CPseudoClearfieldDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit CPseudoClearfieldDialog(QWidget* parent = nullptr);

    QSpinBox* XBox() const { return m_x; }
    QSpinBox* YBox() const { return m_y; }
    int XDivisions() const;
    int YDivisions() const;

private:
    QSpinBox* m_x = nullptr;
    QSpinBox* m_y = nullptr;
};
