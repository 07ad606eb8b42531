/*
 * Lets the user pick a worksheet column as letters and hands it back as an index. The line edit
 * holds the working value: buttons and arrow keys both go through Step, which parses the text,
 * moves it and writes it back. The index behind Column() changes only when accept() finds a usable
 * name, so after Cancel it is still the one given at construction.
 */
#include "ColumnSelectDialog.h"

#include "ColumnNames.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kTitle = 41700;
constexpr int kUnknown = 41701;
constexpr int kColumnLabel = 41702;
constexpr int kMeasurementLabel = 41703;
constexpr int kLastColumn = 255;

QToolButton* arrow(Qt::ArrowType type, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(type);
    b->setAutoRepeat(true);
    // Clicking an arrow leaves the keyboard focus in the line edit, so typing and the Up and Down
    // keys go on working.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}
} // namespace

CColumnSelectDialog::CColumnSelectDialog(const QString& measurementName, int column, QWidget* parent)
    : QDialog(parent), m_column(std::clamp(column, 0, kLastColumn))
{
    setWindowTitle(StringTable::Get(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLabel(measurementName.isEmpty() ? StringTable::Get(kUnknown) : measurementName, this);
    form->addRow(StringTable::Get(kMeasurementLabel), m_name);
    m_edit = new QLineEdit(ColumnLetters(m_column), this);
    m_edit->setMaxLength(2);
    // The key presses of the line edit reach eventFilter before the edit handles them.
    m_edit->installEventFilter(this);
    m_up = arrow(Qt::UpArrow, this);
    m_down = arrow(Qt::DownArrow, this);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_edit, 1);
    row->addWidget(m_up);
    row->addWidget(m_down);
    auto* label = new QLabel(StringTable::Get(kColumnLabel), this);
    label->setBuddy(m_edit);
    form->addRow(label, row);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void CColumnSelectDialog::Step(int steps)
{
    // Errors are ignored here, since the parser's fallback is a usable start: "1" reads as 0 and
    // steps up to "B", while "ZZ" reads as 255 and steps down to "IU".
    const int column = ParseColumnName(m_edit->text().toUpper(), nullptr);
    m_edit->setText(ColumnLetters(std::clamp(column + steps, 0, kLastColumn)));
    m_edit->selectAll();
}

bool CColumnSelectDialog::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_edit && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed, so neither the edit nor the dialog acts on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void CColumnSelectDialog::accept()
{
    // Upper case makes a typed "a" pass the comparison with "A" below.
    const QString text = m_edit->text().toUpper();
    const int column = ParseColumnName(text, nullptr);
    // Only "A" itself may come out as the first column; anything else there was no name.
    if (column == 0 && text != QLatin1String("A")) {
        ReportErrorWithText(kMsgBadColumnName, m_edit->text());
        // The dialog stays open with the typed text, and m_column keeps its earlier value.
        return;
    }
    m_column = column;
    QDialog::accept();
}
