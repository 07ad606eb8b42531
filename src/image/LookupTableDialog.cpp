/*
 * Lets the user choose a predefined lookup table with a cycle count, or worksheet columns, and
 * passes the choice to the document's ApplyLookupTable. The id of the checked radio button is the
 * table kind, and it decides which inputs are enabled and which columns are tested. Apply finishes
 * its checks before it calls the document, so a refused entry leaves the image alone. One static
 * record carries the settings from one dialog to the next: the constructor reads it and reject
 * writes it, except after Escape.
 */
#include "LookupTableDialog.h"

#include "ImageDoc.h"
#include "PseudoColorTable.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"
#include "worksheet/WorksheetDoc.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

namespace {

constexpr int kTemplate = 149;
constexpr int kMaxDialogCycles = 256;
// Indexes m_columns and the column array in Apply; the edit labels and their grid positions in the
// constructor must keep this order.
enum Column { Mono, Red, Green, Blue };

} // namespace

CLookupTableDialog::Memory& CLookupTableDialog::Remembered()
{
    // Created on first use and shared by every instance until the program ends.
    static Memory memory;
    return memory;
}

CLookupTableDialog::CLookupTableDialog(QWidget* parent)
    : CApplyDialog(kTemplate, QStringLiteral("Lookup Tables"), parent)
{
    // The layouts below move the buttons into two group boxes, where Qt's own exclusivity would
    // work per box; the button group keeps one choice across both.
    m_kinds = new QButtonGroup(this);
    // The position is the table kind: 0 to 2 go under Monochrome, 3 to 7 under Pseudocolor, 8 and
    // 9 to the worksheet box. Reordering the names changes what each button applies.
    const char* names[CPseudoColorTable::kKinds] = {"S&tandard",  "&Rectangle",    "&Sawtooth",    "R&ectangle",
                                                    "Sa&wtooth",  "Red Sp&iral",   "Green Spira&l", "&Blue Spiral",
                                                    "M&onochrome", "&Pseudocolor"};
    QRadioButton* buttons[CPseudoColorTable::kKinds];
    for (int i = 0; i < CPseudoColorTable::kKinds; ++i) {
        buttons[i] = new QRadioButton(QString::fromLatin1(names[i]), this);
        m_kinds->addButton(buttons[i], i);
    }
    auto* predefined = new QGroupBox(QStringLiteral("Predefined Lookup Tables"), this);
    auto* grid = new QGridLayout(predefined);
    grid->addWidget(new QLabel(QStringLiteral("Monochrome:"), predefined), 0, 0);
    for (int i = 0; i < 3; ++i)
        grid->addWidget(buttons[i], 1 + i, 0);
    grid->addWidget(new QLabel(QStringLiteral("Pseudocolor:"), predefined), 0, 1);
    // Kinds 3 to 7 land in rows 1 to 5, which leaves row 6 free for the cycles.
    for (int i = 3; i < 8; ++i)
        grid->addWidget(buttons[i], 1 + i - 3, 1);
    m_cycles = new QSpinBox(predefined);
    // The box takes more than kMaxDialogCycles, so that Apply can refuse a larger number with a
    // message naming the limit.
    m_cycles->setRange(1, 1000);
    auto* cyclesLabel = new QLabel(QStringLiteral("C&ycles:"), predefined);
    cyclesLabel->setBuddy(m_cycles);
    grid->addWidget(cyclesLabel, 6, 0, Qt::AlignRight);
    grid->addWidget(m_cycles, 6, 1, Qt::AlignLeft);

    auto* fromSheet = new QGroupBox(QStringLiteral("From Data Worksheet Columns"), this);
    auto* sheetGrid = new QGridLayout(fromSheet);
    sheetGrid->addWidget(buttons[8], 0, 0);
    sheetGrid->addWidget(buttons[9], 1, 0);
    const char* labels[4] = {"Mo&no:", "Re&d:", "&Green:", "&Blue:"};
    for (int i = 0; i < 4; ++i) {
        auto* e = new QLineEdit(fromSheet);
        e->setMaxLength(2);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("WWW")) + 12);
        auto* l = new QLabel(QString::fromLatin1(labels[i]), fromSheet);
        l->setBuddy(e);
        // Mono beside its button; red and green beside theirs, blue under red.
        static constexpr int kRow[4] = {0, 1, 1, 2}, kColumn[4] = {1, 1, 3, 1};
        sheetGrid->addWidget(l, kRow[i], kColumn[i]);
        sheetGrid->addWidget(e, kRow[i], kColumn[i] + 1);
        m_columns[std::size_t(i)] = e;
    }
    connect(m_kinds, &QButtonGroup::idClicked, this, [this] { EnableControls(); });
    connect(m_cycles, &QSpinBox::valueChanged, this, [this] { EnableControls(); });

    auto* content = new QVBoxLayout;
    content->addWidget(predefined);
    content->addWidget(fromSheet);
    LayOut(content);

    const Memory& m = Remembered();
    // The lookup gives null for an id without a button; no button is then checked and Apply
    // returns false.
    if (QAbstractButton* b = m_kinds->button(m.kind))
        b->setChecked(true);
    m_cycles->setValue(m.cycles);
    m_columns[Mono]->setText(m.mono);
    m_columns[Red]->setText(m.red);
    m_columns[Green]->setText(m.green);
    m_columns[Blue]->setText(m.blue);
    UndoButton()->setEnabled(false);
    // Needed here because setChecked does not emit idClicked, so restoring the kind has not
    // updated the inputs.
    EnableControls();
}

int CLookupTableDialog::Prepare(CImageDoc& doc)
{
    // Requests as many entries as m_palette holds, starting at entry 0.
    if (const int rc = KitGetPalette(doc.GetBitmap()->Record(), 0, 256, m_palette.data()); rc != kit::Ok)
        return ReportKitError(rc, doc.GetPathName());
    return 0;
}

void CLookupTableDialog::EnableControls()
{
    const int kind = m_kinds->checkedId();
    // The cycle count is greyed for the standard table and for both worksheet kinds.
    m_cycles->setEnabled(kind != 0 && kind != CPseudoColorTable::kMonoColumns && kind != CPseudoColorTable::kColorColumns);
    m_columns[Mono]->setEnabled(kind == CPseudoColorTable::kMonoColumns);
    for (int i : {Red, Green, Blue})
        m_columns[std::size_t(i)]->setEnabled(kind == CPseudoColorTable::kColorColumns);
}

// Stops at the first bad cell, so a column gives one message at most. It looks up the worksheet
// itself because it can also be called without Apply.
int CLookupTableDialog::CheckColumn(int column)
{
    CFrameworkHost* host = FrameworkHost();
    auto* sheet = host ? qobject_cast<CWorksheetDoc*>(host->FindWorksheetDoc()) : nullptr;
    if (!sheet)
        return ReportError(kMsgNoWorksheet);
    for (int row = 0; row < 256; ++row) {
        // A cell without a number becomes -1 and fails the range test below, so blanks and text
        // are refused like bad values. 0 and 255 pass; 256 and 12.5 do not. The message counts
        // rows from 1.
        const double v = sheet->IsCellNumber(column, row) ? sheet->GetCellNumber(column, row) : -1;
        if (v < 0 || v > 255 || v != std::floor(v))
            return ShowAndLogError(FormatMessageText(StringTable::Get(kMsgBadLookupValue), {row + 1, ColumnLetters(column)}),
                                   kMsgBadLookupValue);
    }
    return 0;
}

bool CLookupTableDialog::Apply(CImageDoc& doc)
{
    const int kind = m_kinds->checkedId();
    const int cycles = m_cycles->value();
    if (cycles > kMaxDialogCycles) {
        Prompter().MessageBox(QStringLiteral("Please enter an integer between 1 and %1.").arg(kMaxDialogCycles),
                              StringTable::Get(kTextProductName), CPrompter::Buttons::Ok, CPrompter::Icon::Warning,
                              false);
        m_cycles->setFocus();
        return false;
    }
    // checkedId is -1 when no button is checked.
    if (kind < 0)
        return false;
    int columns[4] = {};
    if (kind == CPseudoColorTable::kMonoColumns || kind == CPseudoColorTable::kColorColumns) {
        // Tested before the names are parsed, so a missing worksheet is reported first, whatever
        // the column boxes contain.
        CFrameworkHost* host = FrameworkHost();
        if (!host || !host->FindWorksheetDoc()) {
            ReportError(kMsgNoWorksheet);
            return false;
        }
        // Only the columns the kind uses are tested; leftover text in a greyed box cannot block
        // Apply.
        const std::vector<int> tested =
            kind == CPseudoColorTable::kMonoColumns ? std::vector<int>{Mono} : std::vector<int>{Red, Green, Blue};
        for (int i : tested) {
            const QString name = m_columns[std::size_t(i)]->text();
            int error = 0;
            columns[i] = ParseColumnName(name, &error);
            if (error) {
                ReportErrorWithText(error, name);
                return false;
            }
            // CheckColumn has already reported the failure, so nothing is added here.
            if (CheckColumn(columns[i]))
                return false;
        }
        // One column feeds all three channels: with C in the Mono box the document gets that
        // column as red, green and blue, which makes every entry a grey.
        if (kind == CPseudoColorTable::kMonoColumns)
            columns[Red] = columns[Green] = columns[Blue] = columns[Mono];
    }
    return doc.ApplyLookupTable(kind, cycles, ColumnLetters(columns[Red]), ColumnLetters(columns[Green]),
                                ColumnLetters(columns[Blue]))
           == 0;
}

void CLookupTableDialog::keyPressEvent(QKeyEvent* e)
{
    // Set before the base call, because QDialog's handling of Escape calls reject() from inside
    // it.
    if (e->key() == Qt::Key_Escape)
        m_escaped = true;
    CApplyDialog::keyPressEvent(e);
}

void CLookupTableDialog::reject()
{
    if (!m_escaped) {
        Memory& m = Remembered();
        // No checked button gives -1, which is stored as kind 0.
        m.kind = std::max(0, m_kinds->checkedId());
        // Clamped so that the next dialog opens with a count Apply accepts: 700 is remembered as
        // 256.
        m.cycles = std::min(m_cycles->value(), kMaxDialogCycles);
        m.mono = m_columns[Mono]->text();
        m.red = m_columns[Red]->text();
        m.green = m_columns[Green]->text();
        m.blue = m_columns[Blue]->text();
    }
    // Cleared for the next use of the same dialog object; otherwise a later Close would not store
    // its settings.
    m_escaped = false;
    CApplyDialog::reject();
}
