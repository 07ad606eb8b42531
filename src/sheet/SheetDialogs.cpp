/*
 * Builds the spreadsheet's small dialogs and turns what their controls hold into values such as
 * sort keys or a shift direction. The constructors create the controls as children of the dialog,
 * so Qt deletes them with it, and the getters read the live controls instead of a stored copy. A
 * caller runs a dialog, checks that it was accepted and then asks for the answer. Nothing here
 * changes a workbook.
 */
#include "SheetDialogs.h"

#include "CellReference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A dialog of one labelled field above OK and Cancel.
void singleField(QDialog* dialog, const QString& label, QWidget* field)
{
    auto* layout = new QVBoxLayout(dialog);
    auto* text = new QLabel(label, dialog);
    // The buddy is what makes the "&" letter in the label move the focus to the field.
    text->setBuddy(field);
    layout->addWidget(text);
    layout->addWidget(field);
    layout->addWidget(okCancel(dialog));
}

} // namespace

CSheetSortDialog::CSheetSortDialog(const SheetRange& range, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Sort"));
    // A negative first column stands for whole rows, so the boxes then offer the full width of the
    // sheet, A to IV, instead of the range's own columns.
    const bool rows = range.column1 < 0;
    m_firstColumn = rows ? 0 : range.column1;
    const int lastColumn = rows ? SheetModel::kColumns - 1 : range.column2;
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    static const char* const kLabels[] = {"Sort &by", "&Then by", "Then b&y"};
    for (int k = 0; k < 3; ++k) {
        m_column[k] = new QComboBox(this);
        // Only the second and third box can be left unused. The first starts on the range's first
        // column, the other two on "(none)", whose data of -1 tells Keys() to pass over them.
        if (k > 0)
            m_column[k]->addItem(tr("(none)"), -1);
        for (int c = m_firstColumn; c <= lastColumn; ++c)
            m_column[k]->addItem(tr("Column %1").arg(CellReference::ColumnLetters(c)), c);
        m_descending[k] = new QCheckBox(tr("Descending"), this);
        auto* row = new QHBoxLayout;
        row->addWidget(m_column[k], 1);
        row->addWidget(m_descending[k]);
        auto* label = new QLabel(tr(kLabels[k]), this);
        label->setBuddy(m_column[k]);
        form->addRow(label, row);
    }
    layout->addLayout(form);
    m_header = new QCheckBox(tr("The first row holds &headings"), this);
    layout->addWidget(m_header);
    layout->addWidget(okCancel(this));
}

// Collects the keys in the order of the boxes, which is their order of precedence. With B, (none)
// and D chosen the result holds columns 1 and 3, so a gap in the middle does no harm.
std::vector<SortKey> CSheetSortDialog::Keys() const
{
    std::vector<SortKey> keys;
    for (int k = 0; k < 3; ++k) {
        const int column = m_column[k]->currentData().toInt();
        if (column >= 0)
            keys.push_back({column, !m_descending[k]->isChecked()});
    }
    return keys;
}

bool CSheetSortDialog::HasHeaderRow() const { return m_header->isChecked(); }

CSheetShiftDialog::CSheetShiftDialog(bool inserting, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(inserting ? tr("Insert Cells") : tr("Delete Cells"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(inserting ? tr("Insert") : tr("Delete"), this);
    auto* inner = new QVBoxLayout(group);
    const QString labels[4] = {inserting ? tr("Shift cells &right") : tr("Shift cells &left"),
                               inserting ? tr("Shift cells &down") : tr("Shift cells &up"), tr("Entire &row"),
                               tr("Entire &column")};
    for (int i = 0; i < 4; ++i) {
        m_choice[i] = new QRadioButton(labels[i], group);
        inner->addWidget(m_choice[i]);
    }
    // Inserting starts on shifting down, deleting on shifting left. The labels above stand in the
    // order of the Choice values, because the enum value is used as the index of its button.
    m_choice[inserting ? Vertically : Sideways]->setChecked(true);
    layout->addWidget(group);
    layout->addWidget(okCancel(this));
}

CSheetShiftDialog::Choice CSheetShiftDialog::Selected() const
{
    for (int i = 0; i < 4; ++i)
        if (m_choice[i]->isChecked())
            return Choice(i);
    return Vertically;
}

void CSheetShiftDialog::Choose(Choice c) { m_choice[c]->setChecked(true); }

// Translates the choice for an insertion; Vertically takes the default branch and becomes Down. In
// AsDelete() it is Sideways that takes the default and becomes Left.
InsertShift CSheetShiftDialog::AsInsert() const
{
    switch (Selected()) {
    case Sideways: return InsertShift::Right;
    case EntireRow: return InsertShift::EntireRow;
    case EntireColumn: return InsertShift::EntireColumn;
    default: return InsertShift::Down;
    }
}

DeleteShift CSheetShiftDialog::AsDelete() const
{
    switch (Selected()) {
    case Vertically: return DeleteShift::Up;
    case EntireRow: return DeleteShift::EntireRow;
    case EntireColumn: return DeleteShift::EntireColumn;
    default: return DeleteShift::Left;
    }
}

CSheetGoToDialog::CSheetGoToDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Go To"));
    m_edit = new QLineEdit(this);
    m_edit->setMaxLength(8);
    singleField(this, tr("&Reference:"), m_edit);
}

QString CSheetGoToDialog::Reference() const { return m_edit->text(); }

CSheetFormatDialog::CSheetFormatDialog(const QString& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Format Cells"));
    m_codes = new QComboBox(this);
    // This has to come before setCurrentText(): a box that can't be edited would accept only text
    // from its list, and a cell's custom code would not be shown.
    m_codes->setEditable(true);
    m_codes->addItems({"General", "0", "0.0", "0.00", "0.000", "#,##0", "#,##0.00", "0%", "0.00%", "0.00E+00"});
    m_codes->setCurrentText(current.isEmpty() ? QStringLiteral("General") : current);
    singleField(this, tr("&Number format:"), m_codes);
}

// A field left blank or holding only spaces counts as "General", just as the constructor shows an
// empty code as "General".
QString CSheetFormatDialog::Code() const
{
    const QString code = m_codes->currentText().trimmed();
    return code.isEmpty() ? QStringLiteral("General") : code;
}
