/*
 * Edits a toolbar's button list through two list widgets. The bar holds the state: adding,
 * removing and moving each copy m_bar->Current(), change the copy, hand it back with SetCurrent
 * and call Fill to rebuild both lists. Rows of the right-hand list match positions in Current(),
 * so a row can index the vector directly. Fill destroys the items and the selection, so rows are
 * read before it and set again after it.
 */
#include "CustomizeToolbarDialog.h"

#include "QuibToolBar.h"
#include "ToolbarIcons.h"

#include "core/GeneralUtilities.h"
#include "core/StringTable.h"

#include <QGridLayout>
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Role under which an item keeps its index in the bar's button table, or kFreeSeparator; it is not
// a command id.
constexpr int kIndexRole = Qt::UserRole + 1;

// TableId is asked only for indexes other than kFreeSeparator. Id 0 means a separator, which gets
// a text from the string table and no icon.
QListWidgetItem* makeItem(const CQuibToolBar* bar, int index)
{
    const int id = index == CQuibToolBar::kFreeSeparator ? 0 : bar->TableId(index);
    auto* item = new QListWidgetItem(id ? CQuibToolBar::ButtonInfoText(id) : StringTable::Get(22001));
    if (id)
        item->setIcon(ToolbarIcons::IconFor(id));
    item->setData(kIndexRole, index);
    return item;
}
} // namespace

CCustomizeToolbarDialog::CCustomizeToolbarDialog(CQuibToolBar* bar, QWidget* parent)
    : QDialog(parent), m_bar(bar), m_available(new QListWidget), m_current(new QListWidget)
{
    setWindowTitle(StringTable::Get(22002) + " - " + bar->Name());
    auto* grid = new QGridLayout(this);
    auto* availableLabel = new QLabel(StringTable::Get(22003));
    auto* currentLabel = new QLabel(StringTable::Get(22004));
    availableLabel->setBuddy(m_available);
    currentLabel->setBuddy(m_current);
    grid->addWidget(availableLabel, 0, 0);
    grid->addWidget(currentLabel, 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addWidget(m_current, 1, 2);
    auto* middle = new QVBoxLayout;
    auto* add = new QPushButton(StringTable::Get(22005));
    auto* remove = new QPushButton(StringTable::Get(22006));
    middle->addStretch();
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    auto* side = new QVBoxLayout;
    auto* close = new QPushButton(StringTable::Get(22007));
    auto* reset = new QPushButton(StringTable::Get(22008));
    auto* help = new QPushButton(StringTable::Get(22009));
    auto* up = new QPushButton(StringTable::Get(22010));
    auto* down = new QPushButton(StringTable::Get(22011));
    for (QPushButton* b : {close, reset, help, up, down})
        side->addWidget(b);
    side->addStretch();
    grid->addLayout(side, 1, 3);
    // Enter closes the dialog unless another button has the focus, as push buttons in a dialog are
    // auto-default.
    close->setDefault(true);
    m_available->setMinimumWidth(320);
    m_current->setMinimumWidth(320);

    connect(add, &QPushButton::clicked, this, &CCustomizeToolbarDialog::AddSelected);
    connect(remove, &QPushButton::clicked, this, &CCustomizeToolbarDialog::RemoveSelected);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(reset, &QPushButton::clicked, this, &CCustomizeToolbarDialog::ResetBar);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(CQuibToolBar::kHelpContext); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The first press of a double click makes the item current, so the slots can work from the
    // current row and need no item argument.
    connect(m_available, &QListWidget::itemDoubleClicked, this, &CCustomizeToolbarDialog::AddSelected);
    connect(m_current, &QListWidget::itemDoubleClicked, this, &CCustomizeToolbarDialog::RemoveSelected);
    Fill();
}

// The free separator heads the left list however many are in use. Separators of the table itself
// are left out there, and so are buttons already shown, which keeps a button from being added
// twice. With four table entries, a separator at index 2 and Current() holding 0 and 3, the left
// list gets the free separator and button 1.
void CCustomizeToolbarDialog::Fill()
{
    m_available->clear();
    m_current->clear();
    const std::vector<int>& shown = m_bar->Current();
    m_available->addItem(makeItem(m_bar, CQuibToolBar::kFreeSeparator));
    for (int i = 0; i < m_bar->ButtonCount(); ++i)
        if (m_bar->TableId(i) != 0 && std::find(shown.begin(), shown.end(), i) == shown.end())
            m_available->addItem(makeItem(m_bar, i));
    for (int i : shown)
        m_current->addItem(makeItem(m_bar, i));
}

void CCustomizeToolbarDialog::AddSelected()
{
    QListWidgetItem* item = m_available->currentItem();
    if (!item)
        return;
    std::vector<int> shown = m_bar->Current();
    // The new button goes in before the current row on the right, or at the end when there is
    // none. With row 1 current it lands at 1 and the old row 1 moves to 2.
    const int at = m_current->currentRow() < 0 ? int(shown.size()) : m_current->currentRow();
    shown.insert(shown.begin() + at, item->data(kIndexRole).toInt());
    m_bar->SetCurrent(shown);
    const int availRow = m_available->currentRow();
    Fill();
    m_current->setCurrentRow(at);
    // Adding a button takes its row off the left list, so the row is clamped: from row 4 of five,
    // row 3 of the remaining four is selected.
    m_available->setCurrentRow(qMin(availRow, m_available->count() - 1));
}

void CCustomizeToolbarDialog::RemoveSelected()
{
    const int row = m_current->currentRow();
    std::vector<int> shown = m_bar->Current();
    if (row < 0 || row >= int(shown.size()))
        return;
    shown.erase(shown.begin() + row);
    m_bar->SetCurrent(shown);
    Fill();
    // The next button moves up into the removed row and is selected; after the last row the new
    // last one is. An emptied list gives -1, no selection.
    m_current->setCurrentRow(qMin(row, m_current->count() - 1));
}

void CCustomizeToolbarDialog::MoveSelected(int delta)
{
    const int row = m_current->currentRow();
    std::vector<int> shown = m_bar->Current();
    const int to = row + delta;
    // Without a selection row is -1, and a delta of 1 would give 0, which looks valid; hence the
    // separate test of row.
    if (row < 0 || to < 0 || to >= int(shown.size()))
        return;
    std::swap(shown[std::size_t(row)], shown[std::size_t(to)]);
    m_bar->SetCurrent(shown);
    Fill();
    // The selection follows the moved button, so repeated clicks carry it further.
    m_current->setCurrentRow(to);
}

void CCustomizeToolbarDialog::ResetBar()
{
    m_bar->Reset();
    Fill();
}
