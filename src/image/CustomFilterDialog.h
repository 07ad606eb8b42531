#pragma once
// The Custom Filter dialog: a kernel of 2 x 2 to 9 x 9 typed into a grid, a divisor and an
// offset, applied to the active image as often as asked.
#include "ApplyDialog.h"

#include <QString>
#include <array>
#include <vector>

class QLineEdit;
class QSpinBox;

class CCustomFilterDialog : public CApplyDialog {
    Q_OBJECT
public:
    static constexpr int kGrid = 9;
    // What the dialog keeps from one opening to the next while the program runs.
    struct Memory {
        Memory();
        std::array<QString, kGrid * kGrid> texts; // row by row
        int width = 5;
        int divisor = 1;
        int offset = 0;
    };
    static Memory& Remembered();

    explicit CCustomFilterDialog(QWidget* parent = nullptr);

    QSpinBox* IterationsBox() const { return m_iterations; }
    QSpinBox* DivisorBox() const { return m_divisor; }
    QSpinBox* WidthBox() const { return m_width; }
    QSpinBox* OffsetBox() const { return m_offset; }
    QLineEdit* Cell(int row, int column) const { return m_cells[std::size_t(row * kGrid + column)]; }
    // The first row and column of the block a width enables.
    static int FirstCell(int width) { return (10 - width) / 2; }
    // The integer a kernel text begins with: blanks skipped, a sign, then digits; 0 when
    // there are none.
    static int LeadingInteger(const QString& text);
    // The enabled cells' values, row by row.
    std::vector<std::int32_t> Kernel() const;
    void reject() override;

protected:
    bool Apply(CImageDoc& doc) override;

private:
    void EnableBlock();
    void KeepTexts();

    QSpinBox* m_iterations = nullptr;
    QSpinBox* m_divisor = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_offset = nullptr;
    std::array<QLineEdit*, kGrid * kGrid> m_cells{};
};
