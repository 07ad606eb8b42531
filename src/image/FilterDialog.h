#pragma once
// The Filter dialog: one of the standard filters with its parameters, applied to the
// active image as often as asked.
#include "ApplyDialog.h"

struct FilterRow;
class QComboBox;
class QLabel;
class QSpinBox;

class CFilterDialog : public CApplyDialog {
    Q_OBJECT
public:
    // What the dialog keeps from one opening to the next while the program runs.
    struct Memory {
        int index = 0; // in the sorted list
        int param1 = 0;
        int param2 = 0;
    };
    static Memory& Remembered();

    explicit CFilterDialog(QWidget* parent = nullptr);

    QComboBox* FilterBox() const { return m_filter; }
    QSpinBox* IterationsBox() const { return m_iterations; }
    QSpinBox* ParamBox(int n) const { return n == 1 ? m_param1 : m_param2; }
    QLabel* ParamLabel(int n) const { return n == 1 ? m_label1 : m_label2; }
    // Close and Esc keep the choice for the next opening.
    void reject() override;

protected:
    bool Apply(CImageDoc& doc) override;

private:
    void OnSelChange();
    void ReadControls();
    const FilterRow* SelectedRow() const;
    void SetUpParameter(QLabel* label, QSpinBox* box, int labelId, int minimum, int maximum, int* value);

    QComboBox* m_filter = nullptr;
    QSpinBox* m_iterations = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    QSpinBox* m_param1 = nullptr;
    QSpinBox* m_param2 = nullptr;
    int m_value1 = 0;
    int m_value2 = 0;
    const FilterRow* m_shown = nullptr; // whose parameters the boxes hold

};
