/*
 * Offers the filters in a sorted list, fits two parameter boxes to the chosen one and calls its
 * table row's apply function on the document. The boxes are shared by all filters, so m_value1 and
 * m_value2 hold the parameters apart from them, and ReadControls brings these up to date before a
 * change of filter, an application or closing.
 */
#include "FilterDialog.h"

#include "FilterTable.h"
#include "ImageDoc.h"
#include "SortedCombo.h"

#include "core/StringTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {
constexpr int kTemplate = 144;
constexpr int kMaxIterations = 1000;
} // namespace

CFilterDialog::Memory& CFilterDialog::Remembered()
{
    static Memory memory;
    return memory;
}

CFilterDialog::CFilterDialog(QWidget* parent)
    : CApplyDialog(kTemplate, QStringLiteral("Filter"), parent), m_value1(Remembered().param1),
      m_value2(Remembered().param2)
{
    m_filter = new QComboBox(this);
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const FilterRow& row : FilterTable())
        InsertSorted(m_filter, StringTable::Get(row.name));
    m_iterations = new QSpinBox(this);
    m_iterations->setRange(1, kMaxIterations);
    m_iterations->setValue(1);
    m_label1 = new QLabel(QStringLiteral("Param 1"), this);
    m_label2 = new QLabel(QStringLiteral("Param 2"), this);
    m_param1 = new QSpinBox(this);
    m_param2 = new QSpinBox(this);
    m_label1->setBuddy(m_param1);
    m_label2->setBuddy(m_param2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Filter:"), m_filter);
    form->addRow(QStringLiteral("&Iterations:"), m_iterations);
    form->addRow(m_label1, m_param1);
    form->addRow(m_label2, m_param2);
    LayOut(form);

    // The clamp needs at least one filter in the list, as its upper bound would otherwise fall
    // below 0.
    m_filter->setCurrentIndex(std::clamp(Remembered().index, 0, m_filter->count() - 1));
    UndoButton()->setEnabled(false);
    // Called by hand because the signal is not connected yet. m_shown is still null, so the
    // remembered values are not overwritten from the fresh boxes.
    OnSelChange();
    connect(m_filter, &QComboBox::currentIndexChanged, this, &CFilterDialog::OnSelChange);
}

// Goes by the displayed name, since positions in the sorted list need not match the table's. Of
// two rows with the same name the first would be found.
const FilterRow* CFilterDialog::SelectedRow() const
{
    const QString name = m_filter->currentText();
    for (const FilterRow& row : FilterTable())
        if (StringTable::Get(row.name) == name)
            return &row;
    return nullptr;
}

void CFilterDialog::ReadControls()
{
    // On a change of filter the list already shows the new one, so the row last set up tells which
    // boxes hold a real value.
    if (m_shown && m_shown->label1)
        m_value1 = m_param1->value();
    if (m_shown && m_shown->label2)
        m_value2 = m_param2->value();
}

void CFilterDialog::SetUpParameter(QLabel* label, QSpinBox* box, int labelId, int minimum, int maximum, int* value)
{
    if (labelId == 0) {
        // The hidden value stays for the next filter that has the parameter.
        label->clear();
        box->hide();
        return;
    }
    label->setText(StringTable::Get(labelId));
    // A value outside the new range becomes the minimum, not the nearest bound: 50 carried into a
    // range of 1 to 9 becomes 1.
    if (*value < minimum || *value > maximum)
        *value = minimum;
    box->setRange(minimum, maximum);
    box->setValue(*value);
    box->show();
}

void CFilterDialog::OnSelChange()
{
    // Must come before the set-up below, which overwrites the boxes with the new filter's ranges
    // and values.
    ReadControls();
    const FilterRow* row = SelectedRow();
    if (!row)
        return;
    SetUpParameter(m_label1, m_param1, row->label1, row->min1, row->max1, &m_value1);
    SetUpParameter(m_label2, m_param2, row->label2, row->min2, row->max2, &m_value2);
    m_shown = row;
}

bool CFilterDialog::Apply(CImageDoc& doc)
{
    ReadControls();
    Remembered().index = m_filter->currentIndex();
    const FilterRow* row = SelectedRow();
    if (!row)
        return false;
    // The method tells its own failures.
    row->apply(doc, m_iterations->value(), m_value1, m_value2);
    return true;
}

void CFilterDialog::reject()
{
    ReadControls();
    // The order follows Memory's fields: index, param1, param2.
    Remembered() = {m_filter->currentIndex(), m_value1, m_value2};
    CApplyDialog::reject();
}
