#pragma once
// The Lookup Tables dialog: one of the predefined tables or worksheet columns, applied to
// the active image's palette.
#include "ApplyDialog.h"

#include "kit/KitBitmap.h"

#include <QString>
#include <array>

class QButtonGroup;
class QLineEdit;
class QSpinBox;

class CLookupTableDialog : public CApplyDialog {
    Q_OBJECT
public:
    // What "&Close" keeps for the next opening while the program runs.
    struct Memory {
        int kind = 0;
        int cycles = 1;
        QString mono = QStringLiteral("A"), red = QStringLiteral("B"), green = QStringLiteral("C"),
                blue = QStringLiteral("D");
    };
    static Memory& Remembered();

    explicit CLookupTableDialog(QWidget* parent = nullptr);
    // Reads the image's palette; 0 or the failure (reported), after which the dialog is not
    // shown.
    int Prepare(CImageDoc& doc);

    QButtonGroup* Kinds() const { return m_kinds; }
    QSpinBox* CyclesBox() const { return m_cycles; }
    QLineEdit* ColumnEdit(int which) const { return m_columns[std::size_t(which)]; } // mono, red, green, blue
    void reject() override;

    // The worksheet test of the dialog: every row 0..255 of the column an integer 0..255;
    // 0 or the message id (reported).
    static int CheckColumn(int column);

protected:
    bool Apply(CImageDoc& doc) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void EnableControls();

    QButtonGroup* m_kinds = nullptr;
    QSpinBox* m_cycles = nullptr;
    std::array<QLineEdit*, 4> m_columns{};
    std::array<KitRgbQuad, 256> m_palette{};
    bool m_escaped = false;
};
