/*
 * Shows the settings model as a dialog with five tabs and carries the user's edits back to it. The
 * option tabs take their values from the model when they are built and are read back together on
 * OK, whereas ticks and columns in the measurement list go to the model as they are made. List
 * items carry their catalogue index under Qt::UserRole, which ties a row to its entry whatever the
 * sort order. While the sheet itself changes the list, m_filling is set so that the list's signals
 * are not taken for user edits.
 */
#include "MeasurementSettingsSheet.h"

#include "ColumnSelectDialog.h"
#include "Measurement.h"
#include "OverlayCombo.h"

#include "core/ErrorReport.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"
#include "framework/MainFrame.h"
#include "pixels/TeskOverlay.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

constexpr int kCaption = 32798;
// The page's enum value is added to this, so Trace, value 3, takes text 26103. The enum and the
// texts must keep the same order.
constexpr int kPageNames = 26100; // 26100..26104: the five page names in order

QString T(int id) { return StringTable::Get(id); }

// Radio buttons of the texts, valued 0, 1, ... in the order given, in a box of their own.
QButtonGroup* radios(QWidget* owner, QBoxLayout* into, std::initializer_list<int> textIds)
{
    // `owner` owns the group. The buttons start without a parent and get one from the layout, at
    // the latest when that layout is added to the page's own.
    auto* group = new QButtonGroup(owner);
    int value = 0;
    for (int id : textIds) {
        auto* b = new QRadioButton(T(id));
        // The id is the position in the list, so reordering the texts changes the value each
        // button stands for.
        group->addButton(b, value++);
        into->addWidget(b);
    }
    return group;
}

void check(QButtonGroup* group, int value)
{
    // A value without a button leaves the group as it was. Checking from code does not raise
    // idClicked, so setting the sort buttons here does not run SetSortType.
    if (QAbstractButton* b = group->button(value))
        b->setChecked(true);
}

QSpinBox* spin(int lo, int hi, int value)
{
    auto* s = new QSpinBox;
    // The range goes first because a new spin box allows only 0 to 99 and setValue limits to the
    // range: a level of 128 would end up as 99.
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

// A label whose mnemonic takes the focus to `buddy`.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

QComboBox* overlayCombo(int selected)
{
    auto* c = new QComboBox;
    FillOverlayCombo(c, selected);
    return c;
}

bool defaultColumnPrompt(QWidget* parent, const QString& name, int* column)
{
    // Opens on the column passed in. On Cancel `*column` is left untouched and false tells
    // ChooseColumn to fall back on the column it offered.
    CColumnSelectDialog dialog(name, *column, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *column = dialog.Column();
    return true;
}

} // namespace

std::function<bool(QWidget*, const QString&, int*)>& CMeasurementSettingsSheet::ColumnPrompt()
{
    // Starts as the modal dialog. The reference lets a caller put another prompt in its place for
    // every sheet.
    static std::function<bool(QWidget*, const QString&, int*)> prompt = defaultColumnPrompt;
    return prompt;
}

CMeasurementSettingsSheet::CMeasurementSettingsSheet(int startPage, QWidget* parent)
    : QDialog(parent), m_model(TheMeasurementContext()), m_tabs(new QTabWidget)
{
    setWindowTitle(T(kCaption));
    // Tabs are added in the order of the Page enum, because the tab index is used as the page
    // number by pageShown, StartPage and Closed.
    m_tabs->addTab(makeMeasurementsPage(), T(kPageNames + CMeasurementSettingsModel::Measurements));
    m_tabs->addTab(makeOverlaysPage(), T(kPageNames + CMeasurementSettingsModel::Overlays));
    m_tabs->addTab(makeFillPage(), T(kPageNames + CMeasurementSettingsModel::Fill));
    m_tabs->addTab(makeTracePage(), T(kPageNames + CMeasurementSettingsModel::Trace));
    m_tabs->addTab(makeTrackingPage(), T(kPageNames + CMeasurementSettingsModel::Tracking));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    // The start page is announced by hand: tab 0 is already current after the first addTab, so
    // selecting it would raise no signal. Connecting last keeps any other start page from being
    // announced twice.
    const int start = CMeasurementSettingsModel::StartPage(startPage);
    m_tabs->setCurrentIndex(start);
    pageShown(start);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CMeasurementSettingsSheet::pageShown);
}

CMeasurementSettingsSheet::~CMeasurementSettingsSheet() = default;

QWidget* CMeasurementSettingsSheet::makeMeasurementsPage()
{
    auto* page = new QWidget;
    m_list = new QTreeWidget;
    m_list->setObjectName("list");
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({T(26106), T(26107), T(26108), T(26109)});
    m_list->setRootIsDecorated(false);
    // The order belongs to the model. Sorting in the widget would make updateItems see a different
    // order and ask for a rebuild.
    m_list->setSortingEnabled(false);
    m_list->header()->setSectionsClickable(false);
    m_list->setMinimumWidth(460);
    auto* sortBox = new QGroupBox(T(26110));
    auto* sortLayout = new QHBoxLayout(sortBox);
    // The button ids 0, 1 and 2 are the model's sort types: name, category and column.
    m_sort = radios(page, sortLayout, {26111, 26112, 26113});
    auto* all = new QPushButton(T(26114));
    auto* none = new QPushButton(T(26115));
    auto* column = new QPushButton(T(26116));
    all->setObjectName("selectAll");
    none->setObjectName("selectNone");
    column->setObjectName("column");
    auto* side = new QHBoxLayout;
    side->addWidget(sortBox);
    side->addStretch();
    side->addWidget(all);
    side->addWidget(none);
    side->addWidget(column);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_list);
    layout->addLayout(side);

    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int col) {
        // Only column 0 has the check box. The signal is also raised for text changes, including
        // those made by fillList and updateItems, which m_filling keeps out.
        if (m_filling || col != 0)
            return;
        m_model.SetChecked(item->data(0, Qt::UserRole).toInt(), item->checkState(0) == Qt::Checked);
        updateItems();
    });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The new current item can be null when the list has none.
        if (m_filling || !item)
            return;
        const int entry = item->data(0, Qt::UserRole).toInt();
        // Passes the entry its own tick again, which makes tick and column agree: a ticked entry
        // without a column gets one, and an unticked entry that still has a column loses it.
        m_model.SetChecked(entry, m_model.IsChecked(entry));
        updateItems();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { chooseColumn(); });
    connect(column, &QPushButton::clicked, this, [this] { chooseColumn(); });
    connect(all, &QPushButton::clicked, this, [this] {
        m_model.SelectAll();
        updateItems();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        m_model.SelectNone();
        updateItems();
    });
    connect(m_sort, &QButtonGroup::idClicked, this, [this](int sort) {
        m_model.SetSortType(sort);
        // Can rebuild directly, as the signal comes from the sort buttons and not from an item
        // that the rebuild deletes.
        fillList();
    });
    return page;
}

QWidget* CMeasurementSettingsSheet::makeOverlaysPage()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_source = overlayCombo(m_model.sourceOverlay);
    m_majMin = overlayCombo(m_model.majMinOverlay);
    m_labeling = overlayCombo(m_model.labelingOverlay);
    m_source->setObjectName("sourceOverlay");
    m_majMin->setObjectName("majMinOverlay");
    m_labeling->setObjectName("labelingOverlay");
    // Shared by both parts of the grid: combos in rows 0 to 2, checks in rows 3 and 4, and row 5
    // takes the spare height.
    int row = 0;
    for (auto [id, combo] : {std::pair{26120, m_source}, std::pair{26121, m_majMin}, std::pair{26122, m_labeling}}) {
        grid->addWidget(buddyLabel(T(id), combo), row, 0);
        grid->addWidget(combo, row++, 1);
    }
    m_numbers = new QCheckBox(T(26123));
    m_axes = new QCheckBox(T(26124));
    m_numbers->setObjectName("drawNumbers");
    m_axes->setObjectName("drawAxes");
    m_numbers->setChecked(m_model.drawNumbers);
    m_axes->setChecked(m_model.drawAxes);
    grid->addWidget(m_numbers, row++, 0, 1, 2);
    grid->addWidget(m_axes, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* CMeasurementSettingsSheet::makeFillPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* mode = new QHBoxLayout;
    // Manual Threshold is FloodAbsolute on: value 1 for the first button.
    m_floodAbsolute = radios(page, mode, {26140, 26141});
    layout->addLayout(mode);
    auto* levels = new QGridLayout;
    // The level has no range in the model's table, so the spin box takes the full int range and
    // shows the stored value unchanged.
    m_manualLevel = spin(INT_MIN, INT_MAX, m_model.floodManualLevel);
    m_autoLevel = spin(INT_MIN, INT_MAX, m_model.floodAutoLevel);
    m_manualLevel->setObjectName("floodManualLevel");
    m_autoLevel->setObjectName("floodAutoLevel");
    levels->addWidget(new QLabel(T(26142)), 0, 0);
    levels->addWidget(m_manualLevel, 0, 1);
    levels->addWidget(new QLabel(T(26143)), 1, 0);
    levels->addWidget(m_autoLevel, 1, 1);
    layout->addLayout(levels);
    auto* dark = new QHBoxLayout;
    dark->addWidget(new QLabel(T(26144)));
    m_floodDark = radios(page, dark, {26145, 26146});
    dark->addWidget(new QLabel(T(26147)));
    layout->addLayout(dark);
    layout->addStretch();
    // Both groups are inverted, with the first button meaning on: floodDark 1 checks button 0.
    // readControls turns this back with checkedId() == 0, so the two places must change together.
    check(m_floodAbsolute, m_model.floodAbsolute ? 0 : 1);
    check(m_floodDark, m_model.floodDark ? 0 : 1);
    return page;
}

QWidget* CMeasurementSettingsSheet::makeTracePage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* points = new QGroupBox(T(26130));
    auto* pointsLayout = new QVBoxLayout(points);
    m_xyContinuous = radios(page, pointsLayout, {26131, 26132});
    // Here the button id is the option value itself, without inversion.
    check(m_xyContinuous, m_model.xyContinuous);
    layout->addWidget(points);
    auto* line = new QGroupBox(T(26133));
    auto* lineLayout = new QHBoxLayout(line);
    // The same limits as the line width's row in the model's table. A narrower range here would
    // alter the value merely by showing it.
    m_lineWidth = spin(1, 50, m_model.lineWidth);
    m_lineWidth->setObjectName("lineWidth");
    lineLayout->addWidget(buddyLabel(T(26134), m_lineWidth));
    lineLayout->addWidget(m_lineWidth);
    layout->addWidget(line);
    auto* tally = new QPushButton(T(26135));
    tally->setObjectName("resetTally");
    connect(tally, &QPushButton::clicked, this, [this] { m_model.ResetTally(); });
    layout->addWidget(tally, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

QWidget* CMeasurementSettingsSheet::makeTrackingPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* config = new QGroupBox(T(26150));
    auto* configLayout = new QVBoxLayout(config);
    // These buttons and the sampling buttons end up in the same group box. Separate button groups
    // keep the two choices independent of each other.
    m_blackOnWhite = radios(page, configLayout, {26151, 26152});
    auto* every = new QHBoxLayout;
    // Begins with a single button, id 0, which shares its row with the frequency box. The
    // alternative sits in another layout and is added to the group by hand as id 1, which keeps
    // the two exclusive.
    m_gridSampling = radios(page, every, {26153});
    m_frequency = spin(1, 100, m_model.samplingFrequency);
    m_frequency->setObjectName("samplingFrequency");
    every->addWidget(m_frequency);
    every->addWidget(new QLabel(T(26154)));
    configLayout->addLayout(every);
    auto* crossings = new QRadioButton(T(26155));
    m_gridSampling->addButton(crossings, 1);
    configLayout->addWidget(crossings);
    layout->addWidget(config);

    auto* grid = new QGroupBox(T(26156));
    auto* gridLayout = new QGridLayout(grid);
    m_originX = spin(INT_MIN, INT_MAX, m_model.gridOriginX);
    m_originY = spin(INT_MIN, INT_MAX, m_model.gridOriginY);
    m_spacingX = spin(INT_MIN, INT_MAX, m_model.gridSpacingX);
    m_spacingY = spin(INT_MIN, INT_MAX, m_model.gridSpacingY);
    gridLayout->addWidget(buddyLabel(T(26157), m_originX), 0, 0);
    gridLayout->addWidget(new QLabel(T(26158)), 0, 1);
    gridLayout->addWidget(m_originX, 0, 2);
    gridLayout->addWidget(new QLabel(T(26159)), 0, 3);
    gridLayout->addWidget(m_originY, 0, 4);
    gridLayout->addWidget(buddyLabel(T(26160), m_spacingX), 1, 0);
    gridLayout->addWidget(new QLabel(T(26158)), 1, 1);
    gridLayout->addWidget(m_spacingX, 1, 2);
    gridLayout->addWidget(new QLabel(T(26159)), 1, 3);
    gridLayout->addWidget(m_spacingY, 1, 4);
    layout->addWidget(grid);

    m_quickStart = new QCheckBox(T(26161));
    m_quickStart->setChecked(m_model.quickStart);
    layout->addWidget(m_quickStart);
    auto* tuning = new QGridLayout;
    // Speed and stability repeat the limits of their rows in the model's table, 1 to 100 and 1 to
    // 200.
    m_speed = spin(1, 100, m_model.trackingSpeed);
    m_stability = spin(1, 200, m_model.trackingStability);
    m_speed->setObjectName("trackingSpeed");
    m_stability->setObjectName("trackingStability");
    tuning->addWidget(buddyLabel(T(26162), m_speed), 0, 0);
    tuning->addWidget(m_speed, 0, 1);
    tuning->addWidget(new QLabel(T(26163)), 0, 2);
    tuning->addWidget(buddyLabel(T(26164), m_stability), 1, 0);
    tuning->addWidget(m_stability, 1, 1);
    tuning->addWidget(new QLabel(T(26165)), 1, 2);
    layout->addLayout(tuning);
    layout->addStretch();
    check(m_blackOnWhite, m_model.blackOnWhite);
    // Has to follow the adding of button 1. Before that, a gridSampling of 1 would find no button
    // and leave the choice empty.
    check(m_gridSampling, m_model.gridSampling);
    return page;
}

void CMeasurementSettingsSheet::pageShown(int page)
{
    // Coming back to a tab must not load it again, or the ticks and columns chosen so far would be
    // replaced by the live selection.
    if (m_model.WasShown(page))
        return;
    m_model.PageShown(page);
    // The list and sort buttons are filled here, after the model has loaded the catalogue. The
    // other tabs were given their values when they were built.
    if (page == CMeasurementSettingsModel::Measurements) {
        check(m_sort, m_model.SortType());
        fillList();
    }
}

QTreeWidgetItem* CMeasurementSettingsSheet::ItemOf(int entry) const
{
    // Searches by entry, because a row number changes with the sort order. Null when no row
    // carries the entry.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* item = m_list->topLevelItem(i); item->data(0, Qt::UserRole).toInt() == entry)
            return item;
    return nullptr;
}

void CMeasurementSettingsSheet::fillList()
{
    m_filling = true;
    QTreeWidgetItem* current = m_list->currentItem();
    // The entry number is kept and not the item, since clear() deletes the items. -1 stands for no
    // current item.
    const int currentEntry = current ? current->data(0, Qt::UserRole).toInt() : -1;
    m_list->clear();
    for (int entry : m_model.List()) {
        auto* item = new QTreeWidgetItem(
            m_list, {m_model.NameText(entry), m_model.ColumnText(entry), m_model.CategoryText(entry), m_model.ModesText(entry)});
        // Every handler finds its entry through this value, so it has to be set on each item.
        item->setData(0, Qt::UserRole, entry);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, m_model.IsChecked(entry) ? Qt::Checked : Qt::Unchecked);
    }
    // Every column as wide as its widest text, and the list wide enough to show them all.
    int total = 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_list->columnCount(); ++c) {
        m_list->resizeColumnToContents(c);
        total += m_list->columnWidth(c);
    }
    // The minimum width only grows. Narrower contents after a later refill do not shrink the list.
    m_list->setMinimumWidth(std::max(m_list->minimumWidth(), total));
    // Goes back to the entry that was current, wherever the sort has put it, or to the first row
    // if there was none.
    QTreeWidgetItem* again = currentEntry >= 0 ? ItemOf(currentEntry) : m_list->topLevelItem(0);
    if (again) {
        m_list->setCurrentItem(again);
        // Leaves ten rows visible above the current one: row 25 puts row 15 at the top, while row
        // 6 gives -4 and no scrolling is asked for.
        const int position = m_list->indexOfTopLevelItem(again) - 10;
        if (position >= 0)
            m_list->scrollToItem(m_list->topLevelItem(position), QAbstractItemView::PositionAtTop);
    }
    // Cleared after the current item is restored, so restoring it does not run SetChecked on that
    // entry.
    m_filling = false;
}

void CMeasurementSettingsSheet::updateItems()
{
    const std::vector<int>& order = m_model.List();
    // An edit reorders the model's list only when sorting by column. Otherwise the rows still
    // match it and can be updated in place, which keeps the items and the scroll position.
    bool sameOrder = int(order.size()) == m_list->topLevelItemCount();
    for (int i = 0; sameOrder && i < m_list->topLevelItemCount(); ++i)
        sameOrder = m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == order[std::size_t(i)];
    if (!sameOrder) {
        // Items are not deleted from inside their own signals: the list is rebuilt after.
        QMetaObject::invokeMethod(this, &CMeasurementSettingsSheet::fillList, Qt::QueuedConnection);
        return;
    }
    // Setting the text or the check state raises itemChanged, which would lead back into
    // SetChecked and this method.
    m_filling = true;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        const int entry = item->data(0, Qt::UserRole).toInt();
        // All rows are refreshed, as Select All and Select None touch every entry. Name, category
        // and modes are not edited by the sheet and stay as filled.
        item->setText(1, m_model.ColumnText(entry));
        item->setCheckState(0, m_model.IsChecked(entry) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void CMeasurementSettingsSheet::chooseColumn()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const auto& prompt = ColumnPrompt();
    m_model.ChooseColumn(item->data(0, Qt::UserRole).toInt(), [this, &prompt](const QString& name, int* column) {
        // The model is handed this lambda, which is never empty, so an unset ColumnPrompt has to
        // be caught here. It returns false and so counts as Cancel.
        return prompt && prompt(this, name, column);
    });
    updateItems();
}

void CMeasurementSettingsSheet::readControls()
{
    // The position in the combo is stored as the plane index, so the items must stay in plane
    // order.
    m_model.sourceOverlay = m_source->currentIndex();
    m_model.majMinOverlay = m_majMin->currentIndex();
    m_model.labelingOverlay = m_labeling->currentIndex();
    m_model.drawNumbers = m_numbers->isChecked();
    m_model.drawAxes = m_axes->isChecked();
    // Undoes the inversion made in makeFillPage, where button 0 stands for on.
    m_model.floodAbsolute = m_floodAbsolute->checkedId() == 0;
    m_model.floodDark = m_floodDark->checkedId() == 0;
    m_model.floodManualLevel = m_manualLevel->value();
    m_model.floodAutoLevel = m_autoLevel->value();
    // checkedId() is -1 when no button is checked. The lower limit stores that as 0.
    m_model.xyContinuous = std::max(m_xyContinuous->checkedId(), 0);
    m_model.lineWidth = m_lineWidth->value();
    m_model.blackOnWhite = std::max(m_blackOnWhite->checkedId(), 0);
    m_model.gridSampling = std::max(m_gridSampling->checkedId(), 0);
    m_model.samplingFrequency = m_frequency->value();
    m_model.gridOriginX = m_originX->value();
    m_model.gridOriginY = m_originY->value();
    m_model.gridSpacingX = m_spacingX->value();
    m_model.gridSpacingY = m_spacingY->value();
    m_model.quickStart = m_quickStart->isChecked();
    m_model.trackingSpeed = m_speed->value();
    m_model.trackingStability = m_stability->value();
}

void CMeasurementSettingsSheet::done(int result)
{
    if (result == QDialog::Accepted) {
        // Must come before Accept, which stores the model's fields and never looks at the
        // controls. All tabs are read, but fields of a tab that was not shown go no further than
        // the model.
        readControls();
        m_model.Accept();
    }
    // OK, Cancel and closing the window all arrive here, so the tab is remembered in each case. It
    // has to be read while the tab widget still exists.
    CMeasurementSettingsModel::Closed(m_tabs->currentIndex());
    QDialog::done(result);
}

void OpenMeasurementSettings(int startPage)
{
    // Without a framework host the sheet opens with no parent. exec() blocks until the sheet is
    // closed, so it can live on the stack.
    CMeasurementSettingsSheet sheet(startPage, FrameworkHost() ? FrameworkHost()->MainFrame() : nullptr);
    sheet.exec();
}
