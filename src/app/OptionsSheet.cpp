/*
 * Shows the program's options on three tabs and moves their values between the widgets and a
 * COptionsSheetModel. A page is filled from the model the first time it is shown, and only pages
 * that have been shown are read back on OK. The model then accepts the values or names the page
 * and field that failed, in which case the sheet stays open with that field selected. Since tabs,
 * string ids and the switches all use the model's page numbers, their order has to stay in step.
 */
#include "OptionsSheet.h"

#include "core/AppString.h"
#include "core/StringTable.h"
#include "framework/DialogHelp.h"
#include "framework/FrameworkHost.h"
#include "framework/MainFrame.h"
#include "framework/RadioGroup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using M = COptionsSheetModel;

constexpr int kCaption = 32777;
// The page number is added to this id to get the tab's title, so the three strings must follow the
// model's page order.
constexpr int kPageNames = 42500; // General, Acquisitions, Graph
constexpr int kFlagTexts = 42515; // the nine check boxes of General, in their order
// Only the first two serve as labels. The last two rows have check boxes in the label's place, and
// these carry the same text ids.
constexpr int kColumnTexts[4] = {42541, 42542, 42527, 42528};
constexpr int kMaxColumnChars[4] = {2, 2, 2, 3};

QString T(int id) { return StringTable::Get(id); }

// A limit of 0 leaves Qt's default maximum length in place.
QLineEdit* edit(int maxChars = 0)
{
    auto* e = new QLineEdit;
    if (maxChars > 0)
        e->setMaxLength(maxChars);
    return e;
}

// A label with a mnemonic that gives its field the focus.
QLabel* buddy(int textId, QWidget* field)
{
    auto* label = new QLabel(T(textId));
    label->setBuddy(field);
    return label;
}

} // namespace

CTeskOptionsSheet::CTeskOptionsSheet(int startPage, QWidget* parent) : QDialog(parent), m_tabs(new QTabWidget)
{
    setWindowTitle(T(kCaption));
    // The tabs are added in the order of the model's page numbers, because a tab index is used as
    // a page number everywhere else in this class.
    m_tabs->addTab(makeGeneralPage(), T(kPageNames + M::General));
    m_tabs->addTab(makeAcquisitionsPage(), T(kPageNames + M::Acquisitions));
    m_tabs->addTab(makeGraphPage(), T(kPageNames + M::Graph));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The template is picked inside the lambda and not here, so that Help follows the tab that is
    // current when it is asked for.
    buttons->addButton(MakeDialogHelpButton(this, [this] { return M::kTemplates[std::size_t(m_tabs->currentIndex())]; }),
                       QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
    const int start = M::StartPage(startPage);
    m_tabs->setCurrentIndex(start);
    // The start page is filled by hand because the signal is connected only afterwards. Connecting
    // earlier would count General as shown even when the sheet opens on another page, since adding
    // the first tab makes it current and emits currentChanged.
    pageShown(start);
    connect(m_tabs, &QTabWidget::currentChanged, this, &CTeskOptionsSheet::pageShown);
}

QWidget* CTeskOptionsSheet::makeGeneralPage()
{
    auto* page = new QWidget;
    auto* background = new QGroupBox(T(42503));
    auto* bg = new QGridLayout(background);
    auto* weights = new QGroupBox(T(42509));
    auto* wg = new QGridLayout(weights);
    for (int i = 0; i < 3; ++i) {
        m_background[i] = edit(3);
        m_weights[i] = edit(6);
        m_background[i]->setObjectName(QStringLiteral("background%1").arg(i));
        m_weights[i]->setObjectName(QStringLiteral("weight%1").arg(i));
        bg->addWidget(buddy(42504 + i, m_background[i]), i, 0);
        bg->addWidget(m_background[i], i, 1);
        // The weights reuse the texts of the background labels. These labels have no buddy, so
        // QLabel would print the ampersand as it stands, and it is removed.
        wg->addWidget(new QLabel(T(42504 + i).remove('&')), i, 0);
        wg->addWidget(m_weights[i], i, 1);
    }
    auto* white = new QPushButton(T(42507));
    auto* black = new QPushButton(T(42508));
    auto* defaults = new QPushButton(T(42510));
    white->setObjectName("white");
    black->setObjectName("black");
    defaults->setObjectName("defaultWeights");
    bg->addWidget(white, 0, 2);
    bg->addWidget(black, 1, 2);
    wg->addWidget(defaults, 0, 2);
    // Makes a click handler for a model method that changes the background. The edits are copied
    // to the model first, so the method works on what is typed, and the result is copied back. The
    // inner lambda holds set by value because it outlives this call.
    auto background3 = [this](void (M::*set)()) {
        return [this, set] {
            for (int i = 0; i < 3; ++i)
                m_model.general.background[i] = m_background[i]->text();
            (m_model.*set)();
            for (int i = 0; i < 3; ++i)
                m_background[i]->setText(m_model.general.background[i]);
        };
    };
    connect(white, &QPushButton::clicked, this, background3(&M::SetWhiteBackground));
    connect(black, &QPushButton::clicked, this, background3(&M::SetBlackBackground));
    // Unlike the background buttons, this does not read the weight edits first; they are simply
    // overwritten with the model's values.
    connect(defaults, &QPushButton::clicked, this, [this] {
        m_model.SetDefaultWeights();
        for (int i = 0; i < 3; ++i)
            m_weights[i]->setText(m_model.general.weights[i]);
    });

    auto* image = new QGroupBox(T(42511));
    auto* ig = new QGridLayout(image);
    m_width = edit(6);
    m_height = edit(6);
    m_depth = new QComboBox;
    m_depth->setObjectName("depth");
    // Only the listed depths can be chosen: a typed one could name none the images have.
    for (int bpp : M::kDepths)
        m_depth->addItem(CAppString::FromNumber(bpp, 10, true));
    ig->addWidget(buddy(42512, m_width), 0, 0);
    ig->addWidget(m_width, 0, 1);
    ig->addWidget(buddy(42513, m_height), 0, 2);
    ig->addWidget(m_height, 0, 3);
    ig->addWidget(buddy(42514, m_depth), 1, 0, 1, 2);
    ig->addWidget(m_depth, 1, 2, 1, 2);

    auto* top = new QHBoxLayout;
    top->addWidget(background);
    top->addWidget(weights);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(image);
    // One index selects the text, the check box and the model's flag, so a new flag needs its
    // string at the matching place: flag 2 takes the text kFlagTexts + 2.
    for (int i = 0; i < M::GeneralFlagCount; ++i) {
        m_flags[i] = new QCheckBox(T(kFlagTexts + i));
        layout->addWidget(m_flags[i]);
    }
    layout->addStretch();
    return page;
}

// Only creates the widgets; their values arrive through showValues when the page is first shown.
QWidget* CTeskOptionsSheet::makeAcquisitionsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_deviceUi = new QCheckBox(T(42524));
    m_showStatus = new QCheckBox(T(42525));
    m_native = new QCheckBox(T(42526));
    layout->addWidget(m_deviceUi);
    layout->addWidget(m_showStatus);
    layout->addWidget(m_native);
    layout->addStretch();
    return page;
}

QWidget* CTeskOptionsSheet::makeGraphPage()
{
    auto* page = new QWidget;
    auto* columns = new QGroupBox(T(42543));
    auto* cg = new QGridLayout(columns);
    for (int c = 0; c < 4; ++c) {
        m_columns[c] = edit(kMaxColumnChars[c]);
        m_columns[c]->setObjectName(QStringLiteral("column%1").arg(c));
        m_columns[c]->setMaximumWidth(60);
        // Columns 2 and 3 get no label here, since the check boxes added below take those cells of
        // the grid.
        if (c < 2)
            cg->addWidget(buddy(kColumnTexts[c], m_columns[c]), c, 0);
        cg->addWidget(m_columns[c], c, 1);
    }
    m_y2 = new QCheckBox(T(42527));
    m_y3 = new QCheckBox(T(42528));
    m_y2->setObjectName("y2");
    m_y3->setObjectName("y3");
    cg->addWidget(m_y2, 2, 0);
    cg->addWidget(m_y3, 3, 0);
    // The model decides how Y2 and Y3 depend on each other, and each handler then refreshes the
    // other box. The signal is clicked, which setChecked does not emit, so the two handlers cannot
    // trigger each other and filling the page does not write to the model.
    connect(m_y2, &QCheckBox::clicked, this, [this](bool on) {
        m_model.SetY2(on);
        m_y3->setChecked(m_model.graph.y3);
    });
    connect(m_y3, &QCheckBox::clicked, this, [this](bool on) {
        m_model.SetY3(on);
        m_y2->setChecked(m_model.graph.y2);
    });

    auto* plot = new QGroupBox(T(42544));
    auto* pl = new QVBoxLayout(plot);
    m_against = MakeRadioGroup(this, pl, {42529, 42530});
    // Id 1 is the choice that stands for yVsRow; showValues and readValues rely on the same id.
    m_against->button(1)->setObjectName("yVsRow");
    auto* type = new QGroupBox(T(42545));
    auto* tl = new QVBoxLayout(type);
    m_plotType = MakeRadioGroup(this, tl, {42531, 42532, 42533});
    m_regression = new QCheckBox(T(42534));
    m_grid = new QCheckBox(T(42535));
    pl->addWidget(m_regression);
    pl->addWidget(m_grid);

    m_title = edit();
    m_xTitle = edit();
    m_yTitle = edit();
    m_xLog = new QCheckBox(T(42538));
    m_yLog = new QCheckBox(T(42540));
    auto* xAxis = new QGroupBox(T(42546));
    auto* xg = new QGridLayout(xAxis);
    xg->addWidget(buddy(42537, m_xTitle), 0, 0);
    xg->addWidget(m_xTitle, 0, 1);
    xg->addWidget(m_xLog, 1, 1);
    auto* yAxis = new QGroupBox(T(42547));
    auto* yg = new QGridLayout(yAxis);
    yg->addWidget(buddy(42539, m_yTitle), 0, 0);
    yg->addWidget(m_yTitle, 0, 1);
    yg->addWidget(m_yLog, 1, 1);

    auto* upper = new QHBoxLayout;
    upper->addWidget(columns);
    upper->addWidget(plot);
    upper->addWidget(type);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(buddy(42536, m_title));
    titleRow->addWidget(m_title);
    auto* axes = new QHBoxLayout;
    axes->addWidget(xAxis);
    axes->addWidget(yAxis);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(upper);
    layout->addLayout(titleRow);
    layout->addLayout(axes);
    layout->addStretch();
    return page;
}

// Fills a page on its first visit only, because filling it again would overwrite what the user has
// typed. The model is told before its values are read, and its record of shown pages later tells
// done which pages to read.
void CTeskOptionsSheet::pageShown(int page)
{
    if (m_model.WasShown(page))
        return;
    m_model.PageShown(page);
    showValues(page);
}

// Copies one page from the model to its widgets. It is the mirror of readValues, so a new option
// has to be added to both.
void CTeskOptionsSheet::showValues(int page)
{
    switch (page) {
    case M::General:
        for (int i = 0; i < 3; ++i) {
            m_background[i]->setText(m_model.general.background[i]);
            m_weights[i]->setText(m_model.general.weights[i]);
        }
        m_width->setText(m_model.general.width);
        m_height->setText(m_model.general.height);
        m_depth->setCurrentIndex(m_model.general.depthIndex);
        for (int i = 0; i < M::GeneralFlagCount; ++i)
            m_flags[i]->setChecked(m_model.general.flags[i]);
        break;
    case M::Acquisitions:
        m_deviceUi->setChecked(m_model.acquisitions.deviceUi);
        m_showStatus->setChecked(m_model.acquisitions.showStatus);
        m_native->setChecked(m_model.acquisitions.native);
        break;
    case M::Graph: {
        const M::GraphValues& g = m_model.graph;
        for (int c = 0; c < 4; ++c)
            m_columns[c]->setText(g.columns[c]);
        m_y2->setChecked(g.y2);
        m_y3->setChecked(g.y3);
        CheckRadio(m_against, g.yVsRow ? 1 : 0);
        CheckRadio(m_plotType, g.plotType);
        m_regression->setChecked(g.regression);
        m_grid->setChecked(g.grid);
        m_xLog->setChecked(g.xLog);
        m_yLog->setChecked(g.yLog);
        m_title->setText(g.title);
        m_xTitle->setText(g.xTitle);
        m_yTitle->setText(g.yTitle);
        break;
    }
    default:
        break;
    }
}

// Copies one page from its widgets to the model. Call it only for a page that has been shown: the
// widgets of any other page were never filled, and their blank state would replace the model's
// values.
void CTeskOptionsSheet::readValues(int page)
{
    switch (page) {
    case M::General:
        for (int i = 0; i < 3; ++i) {
            m_model.general.background[i] = m_background[i]->text();
            m_model.general.weights[i] = m_weights[i]->text();
        }
        m_model.general.width = m_width->text();
        m_model.general.height = m_height->text();
        m_model.general.depthIndex = m_depth->currentIndex();
        for (int i = 0; i < M::GeneralFlagCount; ++i)
            m_model.general.flags[i] = m_flags[i]->isChecked();
        break;
    case M::Acquisitions:
        m_model.acquisitions.deviceUi = m_deviceUi->isChecked();
        m_model.acquisitions.showStatus = m_showStatus->isChecked();
        m_model.acquisitions.native = m_native->isChecked();
        break;
    case M::Graph: {
        M::GraphValues& g = m_model.graph;
        for (int c = 0; c < 4; ++c)
            g.columns[c] = m_columns[c]->text();
        g.y2 = m_y2->isChecked();
        g.y3 = m_y3->isChecked();
        g.yVsRow = m_against->checkedId() == 1;
        // checkedId is -1 when no button is checked; the maximum turns that into the first plot
        // type.
        g.plotType = std::max(m_plotType->checkedId(), 0);
        g.regression = m_regression->isChecked();
        g.grid = m_grid->isChecked();
        g.xLog = m_xLog->isChecked();
        g.yLog = m_yLog->isChecked();
        g.title = m_title->text();
        g.xTitle = m_xTitle->text();
        g.yTitle = m_yTitle->text();
        break;
    }
    default:
        break;
    }
}

// Finds the edit for a field the model has refused. The tests depend on the order of the
// enumeration and on each other: a field reaches the weights test only if it lies beyond the
// backgrounds. RedWeight + 1, for example, gives m_weights[1]. A field past ColumnY3 has no widget
// and gives null.
QWidget* CTeskOptionsSheet::fieldWidget(M::Field field) const
{
    if (field <= M::BackgroundBlue)
        return m_background[field - M::BackgroundRed];
    if (field <= M::BlueWeight)
        return m_weights[field - M::RedWeight];
    if (field == M::NewWidth)
        return m_width;
    if (field == M::NewHeight)
        return m_height;
    if (field <= M::ColumnY3)
        return m_columns[field - M::ColumnX];
    return nullptr;
}

// OK, Cancel and closing the window all end here, so this is the one place that can keep the sheet
// open: returning without calling QDialog::done leaves it running.
void CTeskOptionsSheet::done(int result)
{
    if (result == QDialog::Accepted) {
        // Every page visited is read, not just the current one, so that edits made on an earlier
        // tab are passed to Accept as well.
        for (int page = 0; page < M::PageCount; ++page)
            if (m_model.WasShown(page))
                readValues(page);
        M::Failure failure;
        m_model.Accept(&failure);
        // A page number of 0 or more marks a refusal. The typed text stays in the widgets, so it
        // can be corrected and OK pressed again.
        if (failure.page >= 0) {
            // The tab is switched before the focus is set, because a widget on a hidden page
            // cannot take the focus at once.
            m_tabs->setCurrentIndex(failure.page);
            if (QWidget* w = fieldWidget(failure.field)) {
                w->setFocus();
                if (auto* e = qobject_cast<QLineEdit*>(w))
                    e->selectAll();
            }
            return;
        }
    }
    // Reached on Cancel and on an accepted OK, but not after a refusal, so the model hears of the
    // last tab only when the sheet really closes.
    M::Closed(m_tabs->currentIndex());
    QDialog::done(result);
}

void OpenOptionsSheet(int startPage)
{
    // Without a framework host the sheet opens with no parent. It lives on the stack, so exec must
    // return before it is destroyed.
    CTeskOptionsSheet sheet(startPage, FrameworkHost() ? FrameworkHost()->MainFrame() : nullptr);
    sheet.exec();
}
