/*
 * Collects a classification request in three steps and runs it on the document. The constructor
 * fills the entries from the stored options and ties the optional boxes together. On OK, accept
 * turns the entries into a request, checks it, sends the user to the refused entry or runs the
 * classification, and stores the entries only after success. Request gives just what is ticked,
 * while settings also keeps what is not, so the two must not be swapped.
 */
#include "ClassifyDialog.h"

#include "WorksheetDoc.h"

#include "core/StringTable.h"
#include "framework/ToolDialog.h"
#include "sheet/SheetModel.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kTitle = 76000;
constexpr int kStep1 = 76001, kStep2 = 76002, kStep3 = 76003;
constexpr int kStep1Text = 76004, kStep2Text = 76005, kStep3Text = 76006;
constexpr int kColumnsLabel = 76007;
constexpr int kAnd2 = 76008, kAnd3 = 76009;
constexpr int kClass1Label = 76010, kClass2Label = 76011;
constexpr int kClass3Box = 76012, kClass4Box = 76013;
constexpr int kTo = 76014;
constexpr int kRowsLabel = 76015;
constexpr int kResultsLabel = 76016;
constexpr int kColumnChars = 2;

// Shows a column index as letters; Request and settings read the text back, and settings parses it
// to an index again.
QLineEdit* columnEdit(int column, QWidget* parent)
{
    auto* e = new QLineEdit(ColumnLetters(column), parent);
    e->setMaxLength(kColumnChars);
    // Room for the widest name, "WW", and no more.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
    return e;
}

// The range is set before the value, since a spin box clamps to the range it has at that time. A
// stored row of 0 is shown as 1, so a ticked class 3 or 4 never sends the 0 that would mean it is
// left out.
QSpinBox* rowSpin(int row, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setRange(1, SheetModel::kRows);
    s->setValue(row);
    return s;
}

// Adding the layout to the box also moves the entries in it under the box, though they were made
// with the dialog as parent.
QGroupBox* step(int title, int text, QLayout* entries, QWidget* parent)
{
    auto* box = new QGroupBox(StringTable::Get(title), parent);
    auto* layout = new QVBoxLayout(box);
    auto* label = new QLabel(StringTable::Get(text), box);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addLayout(entries);
    return box;
}

// The buddy receives the focus when the label's shortcut key is pressed, so each label must be
// given the entry it describes.
QLabel* buddyLabel(int text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(StringTable::Get(text), parent);
    label->setBuddy(buddy);
    return label;
}

// A range "first to last" in the cells of a grid row.
void addRange(QGridLayout* grid, int row, QSpinBox* first, QSpinBox* last, QWidget* parent)
{
    // Grid column 0 is left to the caller for its label or box; the callers stretch column 4 to
    // keep the range at the left.
    grid->addWidget(first, row, 1);
    grid->addWidget(new QLabel(StringTable::Get(kTo), parent), row, 2);
    grid->addWidget(last, row, 3);
}

} // namespace

// Builds the widgets first and couples the boxes last. The entries start from m_loaded, which is
// kept for settings to fall back on.
CClassifyDialog::CClassifyDialog(CWorksheetDoc& doc, QWidget* parent)
    : QDialog(parent), m_doc(&doc), m_loaded(ClassifierSettings::FromOptions())
{
    setWindowTitle(StringTable::Get(kTitle));
    // Both signals are needed: a document may be closed while the object lives on, or be destroyed
    // without a close. Either one ends the dialog as Cancel does.
    connect(&doc, &CDocument::closed, this, &QDialog::reject);
    connect(&doc, &QObject::destroyed, this, &QDialog::reject);
    const ClassifierSettings& s = m_loaded;

    // Step 1: the columns.
    auto* columns = new QHBoxLayout;
    // Column 1 gets a label where the others get a box, so m_columnBox[0] stays null and loops
    // over the boxes must start at 1.
    for (size_t i = 0; i < 3; ++i) {
        m_column[i] = columnEdit(s.columns[i], this);
        if (i == 0) {
            columns->addWidget(buddyLabel(kColumnsLabel, m_column[0], this));
        } else {
            m_columnBox[i] = new QCheckBox(StringTable::Get(i == 1 ? kAnd2 : kAnd3), this);
            m_columnBox[i]->setChecked(s.columnUsed[i]);
            columns->addSpacing(8);
            columns->addWidget(m_columnBox[i]);
        }
        columns->addWidget(m_column[i]);
    }
    columns->addStretch(1);

    // Step 2: the examples of each class.
    auto* classes = new QGridLayout;
    // Classes 1 and 2 are required and get labels; m_classBox is null for them, so loops over
    // those boxes start at 2.
    for (size_t c = 0; c < 4; ++c) {
        m_classFirst[c] = rowSpin(s.classFirst[c], this);
        m_classLast[c] = rowSpin(s.classLast[c], this);
        const int row = int(c);
        if (c < 2) {
            classes->addWidget(buddyLabel(c == 0 ? kClass1Label : kClass2Label, m_classFirst[c], this), row, 0);
        } else {
            m_classBox[c] = new QCheckBox(StringTable::Get(c == 2 ? kClass3Box : kClass4Box), this);
            m_classBox[c]->setChecked(s.classUsed[c]);
            classes->addWidget(m_classBox[c], row, 0);
        }
        addRange(classes, row, m_classFirst[c], m_classLast[c], this);
    }
    classes->setColumnStretch(4, 1);

    // Step 3: the rows to classify and where their classes go.
    auto* results = new QGridLayout;
    m_firstRow = rowSpin(s.firstRow, this);
    m_lastRow = rowSpin(s.lastRow, this);
    results->addWidget(buddyLabel(kRowsLabel, m_firstRow, this), 0, 0);
    addRange(results, 0, m_firstRow, m_lastRow, this);
    m_results = columnEdit(s.resultsColumn, this);
    results->addWidget(buddyLabel(kResultsLabel, m_results, this), 1, 0);
    results->addWidget(m_results, 1, 1);
    results->setColumnStretch(4, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_help = buttons->button(QDialogButtonBox::Help);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { ShowDialogHelp(kTemplateId); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step(kStep1, kStep1Text, columns, this));
    layout->addWidget(step(kStep2, kStep2Text, classes, this));
    layout->addWidget(step(kStep3, kStep3Text, results, this));
    layout->addWidget(buttons);

    // A later entry needs the earlier one: column 3 needs column 2, class 4 needs class 3.
    auto couple = [this](QCheckBox* earlier, QCheckBox* later) {
        // With column 3 ticked, clearing column 2 clears column 3 as well.
        connect(earlier, &QCheckBox::toggled, this, [later](bool on) {
            if (!on)
                later->setChecked(false);
        });
        // The other direction: ticking column 3 ticks column 2. The two handlers cannot chase each
        // other, because setChecked emits toggled only when the state changes.
        connect(later, &QCheckBox::toggled, this, [earlier](bool on) {
            if (on)
                earlier->setChecked(true);
        });
    };
    couple(m_columnBox[1], m_columnBox[2]);
    couple(m_classBox[2], m_classBox[3]);
    for (QCheckBox* box : {m_columnBox[1], m_columnBox[2], m_classBox[2], m_classBox[3]})
        connect(box, &QCheckBox::toggled, this, &CClassifyDialog::updateEnabled);
    // The stored ticks were set before the boxes were connected, so no signal has reached
    // updateEnabled yet; this call brings the entries in line with them.
    updateEnabled();
    m_column[0]->setFocus();
    m_column[0]->selectAll();
}

// Disabling leaves the text and numbers in place, so ticking a box again brings back what was
// there.
void CClassifyDialog::updateEnabled()
{
    for (size_t i = 1; i < 3; ++i)
        m_column[i]->setEnabled(m_columnBox[i]->isChecked());
    for (size_t c = 2; c < 4; ++c) {
        m_classFirst[c]->setEnabled(m_classBox[c]->isChecked());
        m_classLast[c]->setEnabled(m_classBox[c]->isChecked());
    }
}

// Leaves unticked entries at the request's defaults, an empty name or rows 0 and 0, which the
// classifier reads as left out. Names go as typed, unchecked; accept checks them.
ClassifierRequest CClassifyDialog::Request() const
{
    ClassifierRequest r;
    for (size_t i = 0; i < 3; ++i)
        if (i == 0 || m_columnBox[i]->isChecked())
            r.columns[i] = m_column[i]->text();
    for (size_t c = 0; c < 4; ++c) {
        if (c >= 2 && !m_classBox[c]->isChecked())
            continue;
        r.classFirst[c] = m_classFirst[c]->value();
        r.classLast[c] = m_classLast[c]->value();
    }
    r.firstRow = m_firstRow->value();
    r.lastRow = m_lastRow->value();
    r.resultsColumn = m_results->text();
    return r;
}

// Takes rows and columns whether ticked or not, unlike Request. It starts from m_loaded so that
// each column has an earlier index to fall back on.
ClassifierSettings CClassifyDialog::settings() const
{
    ClassifierSettings s = m_loaded;
    // A column whose box is off may hold anything; a name that is none keeps the last column.
    auto column = [](const QLineEdit* edit, int kept) {
        int error = 0;
        const int c = ParseColumnName(edit->text(), &error);
        return error ? kept : c;
    };
    for (size_t i = 0; i < 3; ++i) {
        // The second argument is still the loaded index here: with "D" loaded and an unreadable
        // name in an unticked column, "D" is stored again.
        s.columns[i] = column(m_column[i], s.columns[i]);
        if (i > 0)
            s.columnUsed[i] = m_columnBox[i]->isChecked();
    }
    for (size_t c = 0; c < 4; ++c) {
        s.classFirst[c] = m_classFirst[c]->value();
        s.classLast[c] = m_classLast[c]->value();
        if (c >= 2)
            s.classUsed[c] = m_classBox[c]->isChecked();
    }
    s.firstRow = m_firstRow->value();
    s.lastRow = m_lastRow->value();
    s.resultsColumn = column(m_results, s.resultsColumn);
    return s;
}

// A class or row range is refused as a whole, so the focus goes to its first row.
void CClassifyDialog::focusEntry(ClassifierEntry entry)
{
    QWidget* w = nullptr;
    switch (entry) {
    case ClassifierEntry::None: return;
    case ClassifierEntry::Column1: w = m_column[0]; break;
    case ClassifierEntry::Column2: w = m_column[1]; break;
    case ClassifierEntry::Column3: w = m_column[2]; break;
    case ClassifierEntry::Results: w = m_results; break;
    case ClassifierEntry::Class1: w = m_classFirst[0]; break;
    case ClassifierEntry::Class2: w = m_classFirst[1]; break;
    case ClassifierEntry::Class3: w = m_classFirst[2]; break;
    case ClassifierEntry::Class4: w = m_classFirst[3]; break;
    case ClassifierEntry::Rows: w = m_firstRow; break;
    }
    // Every entry but None has set w by now; a new ClassifierEntry needs a case above, or this
    // would use a null pointer.
    w->setFocus();
    // Selecting the content lets the next key typed replace the refused value.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QSpinBox*>(w))
        spin->selectAll();
}

void CClassifyDialog::accept()
{
    const ClassifierRequest r = Request();
    // The ticks are passed along because Request gives an empty name both for an unticked column
    // and for a ticked one left blank. With them the blank one is refused; without them it would
    // be skipped silently.
    const ClassifierRefusal refusal =
        CheckClassifierRequest(r, {true, m_columnBox[1]->isChecked(), m_columnBox[2]->isChecked()});
    if (refusal.id) {
        ReportClassifierRefusal(refusal);
        focusEntry(refusal.entry);
        return;
    }
    // m_doc turns null by itself when the document is destroyed. Reporting a refusal can come
    // before this test only because that path does not use the document.
    if (!m_doc || m_doc->IsClosing())
        return reject();
    // Classes go as pairs of first and last row, in class order. A result other than 0 leaves the
    // dialog open with its entries, so they can be corrected.
    if (m_doc->ClassifyObjects(r.columns[0], r.columns[1], r.columns[2], r.classFirst[0], r.classLast[0],
                              r.classFirst[1], r.classLast[1], r.classFirst[2], r.classLast[2], r.classFirst[3],
                              r.classLast[3], r.firstRow, r.lastRow, r.resultsColumn))
        return;
    // Stored before the dialog closes and only after a successful run, so a cancelled or failed
    // attempt does not change what the next opening shows.
    settings().StoreInOptions();
    QDialog::accept();
}
