/*
 * Tests the measurement settings twice over: as a model that holds pending ticks and columns, and
 * as the tabbed sheet of widgets that edits it. Choices start from the catalogue of the program's
 * shared context and stay pending until they are accepted, when they go to the catalogue, the
 * stored options and the labels of an open sheet. A few things act at once, such as the sort order
 * and the tally reset. A page has to be shown before its widgets count, so the tests switch tabs
 * deliberately before changing values. Options and context outlive each test, so the fixture
 * restores them at both ends.
 */
#include "analysis/MeasurementSettingsSheet.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "core/OptionTable.h"

#include "AnalysisFakes.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The sheet works on the program's context; each test starts from the stored defaults.
class MeasurementSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: with the settings cleared first, DefineOptions finds no stored values
        // and falls back to the defaults, and the list parsed next is then the default one.
        testsupport::clearSettings();
        OptionTable::DefineOptions();
        ParseAssignmentString(cat(), Opt(StrOpt::MeasurementsList));
        // Stands in for the sheet window: a caller that asks for creation gets the sheet in any
        // case, while one that only looks gets null when sheetOpen is false.
        TheMeasurementContext().sheetProvider = [this](bool create) { return create || sheetOpen ? &sheet : nullptr; };
        savedPrompt = CMeasurementSettingsSheet::ColumnPrompt();
    }
    void TearDown() override
    {
        // The context and the static hooks outlive the test, and the functions placed in them
        // refer to the fixture or to local variables. They must be dropped here, or a later call
        // would use destroyed objects.
        CMeasurementSettingsSheet::ColumnPrompt() = savedPrompt;
        CMeasurementSettingsModel::EndManualMeasurement() = {};
        TheMeasurementContext().sheetProvider = {};
        DefaultAssignment(cat());
        testsupport::clearSettings();
    }
    static MeasurementCatalogue& cat() { return TheMeasurementContext().Catalogue(); }
    // Returns -1 when no entry has the name. Callers use the result directly as an index, so they
    // must pass a name that exists.
    static int entryNamed(const QString& name)
    {
        for (int i = 0; i < cat().Count(); ++i)
            if (cat()[i].Name() == name)
                return i;
        return -1;
    }
    // The entries that are ticked, with their pending columns.
    static std::vector<std::pair<int, int>> ticked(const CMeasurementSettingsModel& m)
    {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < cat().Count(); ++i)
            if (m.IsChecked(i))
                out.emplace_back(i, m.PendingColumn(i));
        return out;
    }

    FakePrompter prompter;
    FakeSheet sheet;
    bool sheetOpen = true;
    std::function<bool(QWidget*, const QString&, int*)> savedPrompt;
};

TEST_F(MeasurementSettingsTest, TheStartPageIsClampedToTheSheetsOwnPages)
{
    struct Case {
        // A request of -1 means the page stored last. Pages run from 0 to 4 and anything else
        // opens page 0: a request for 9 does so even though the stored page, 1, is valid.
        int requested, lastTab, page;
    } const cases[] = {{-1, 3, 3}, {-1, 4, 4}, {-1, 5, 0}, {-1, -2, 0}, {2, 4, 2}, {4, 0, 4}, {9, 1, 0}};
    for (const Case& c : cases) {
        Opt(IntOpt::LastOptionsTab) = c.lastTab;
        EXPECT_EQ(CMeasurementSettingsModel::StartPage(c.requested), c.page) << c.requested << " " << c.lastTab;
    }
    Opt(IntOpt::LastOptionsTab) = 7;
    CMeasurementSettingsSheet sheetWidget(-1);
    EXPECT_EQ(sheetWidget.Tabs()->count(), 5);
    EXPECT_EQ(sheetWidget.Tabs()->currentIndex(), 0);
    EXPECT_EQ(sheetWidget.windowTitle(), "Measurement Settings");
}

TEST_F(MeasurementSettingsTest, ClosingRemembersTheActivePageEvenOnCancel)
{
    for (bool ok : {false, true}) {
        CMeasurementSettingsSheet s(0);
        s.Tabs()->setCurrentIndex(3);
        ok ? s.accept() : s.reject();
        EXPECT_EQ(Opt(IntOpt::LastOptionsTab), 3) << ok;
        // Cleared so that the second pass has to store page 3 itself and cannot pass on the value
        // left by the first.
        Opt(IntOpt::LastOptionsTab) = 0;
    }
}

TEST_F(MeasurementSettingsTest, TickingTakesTheNextFreeColumnAndClearingDropsIt)
{
    CMeasurementSettingsModel m(TheMeasurementContext());
    m.PageShown(CMeasurementSettingsModel::Measurements);
    // The stored default: x in A, y in B.
    EXPECT_EQ(ticked(m), (std::vector<std::pair<int, int>>{{kMeasX, 0}, {kMeasY, 1}}));
    // The next free column is one past the highest in use: with A and B taken, Area gets 2.
    // Clearing x leaves a gap at 0, but x then gets 3 because Area still holds 2.
    m.SetChecked(kMeasArea, true);
    EXPECT_EQ(m.PendingColumn(kMeasArea), 2);
    m.SetChecked(kMeasX, false);
    EXPECT_EQ(m.PendingColumn(kMeasX), -1);
    m.SetChecked(kMeasX, true);
    EXPECT_EQ(m.PendingColumn(kMeasX), 3) << "the next free column, not the old one";
    // Running the rule again on an unchanged item changes nothing.
    m.SetChecked(kMeasX, true);
    EXPECT_EQ(m.PendingColumn(kMeasX), 3);
    EXPECT_EQ(m.ColumnText(kMeasX), "D");
    EXPECT_EQ(m.ColumnText(kMeasVolume), "--");
    // Nothing reaches the catalogue before OK.
    EXPECT_EQ(cat()[kMeasX].column, 0);
    EXPECT_FALSE(cat()[kMeasArea].selected);
}

TEST_F(MeasurementSettingsTest, SelectAllByNameGivesAlphabeticalColumns)
{
    CMeasurementSettingsModel m(TheMeasurementContext());
    m.PageShown(CMeasurementSettingsModel::Measurements);
    m.SetSortType(0);
    // Columns are handed out in the order of the list, so row k gets column k. This includes x and
    // y, which give up their default columns 0 and 1.
    m.SelectAll();
    ASSERT_EQ(m.List().size(), 55u);
    for (std::size_t k = 0; k < m.List().size(); ++k) {
        EXPECT_EQ(m.PendingColumn(m.List()[k]), int(k));
        if (k) {
            // Compared as bytes, not by the rules of a language, so every capital comes before any
            // small letter and x and y end up in columns 53 and 54.
            EXPECT_LT(m.NameText(m.List()[k - 1]).toUtf8(), m.NameText(m.List()[k]).toUtf8());
        }
    }
    EXPECT_EQ(m.NameText(m.List()[0]), "Angle in Degrees");
    EXPECT_EQ(m.Accept(), 0);
    EXPECT_EQ(cat()[entryNamed("Angle in Degrees")].column, 0);
    EXPECT_EQ(cat()[entryNamed("x")].column, 53);
    EXPECT_EQ(cat()[entryNamed("y")].column, 54) << "lower case after upper case";
    EXPECT_EQ(TheMeasurementContext().maxTraceKind, kTraceArea);
    // An x in the stored list marks an unselected entry; with all 55 selected it holds only
    // numbers and commas.
    EXPECT_FALSE(Opt(StrOpt::MeasurementsList).contains('x'));

    m.SelectNone();
    EXPECT_TRUE(ticked(m).empty());
    EXPECT_EQ(m.PendingColumn(kMeasX), -1);
}

TEST_F(MeasurementSettingsTest, SortByTypeAndByColumn)
{
    CMeasurementSettingsModel m(TheMeasurementContext());
    m.PageShown(CMeasurementSettingsModel::Measurements);
    m.SetSortType(1);
    EXPECT_EQ(Opt(IntOpt::MeasSortType), 1) << "stored at once";
    // Categories in byte order: Area, Line, Point, Special; names within them.
    EXPECT_EQ(m.CategoryText(m.List().front()), "Area");
    EXPECT_EQ(m.NameText(m.List().back()), "Number of Objects");
    // Neighbours may share a category, so equal is allowed here, unlike in the sort by name.
    for (std::size_t k = 1; k < m.List().size(); ++k)
        EXPECT_LE(m.CategoryText(m.List()[k - 1]).toUtf8(), m.CategoryText(m.List()[k]).toUtf8());

    m.SetSortType(2);
    // A and B are taken, so Volume gets C and moves up to third place at once, ahead of the
    // entries without a column.
    m.SetChecked(kMeasVolume, true); // column C
    EXPECT_EQ(m.List()[0], kMeasX);
    EXPECT_EQ(m.List()[1], kMeasY);
    EXPECT_EQ(m.List()[2], kMeasVolume);
    // Entries without a column follow, by name.
    EXPECT_EQ(m.NameText(m.List()[3]), "Angle in Degrees");
    EXPECT_EQ(m.ModesText(kMeasVolume), "Trace, Fill, Auto");
    EXPECT_EQ(m.ModesText(kMeasX), "Trace, Track");
    EXPECT_EQ(m.ModesText(kMeasObjectCount), "Auto");
}

TEST_F(MeasurementSettingsTest, ColumnSelectionRefusesATakenColumnAndCancelStillTicks)
{
    CMeasurementSettingsModel m(TheMeasurementContext());
    m.PageShown(CMeasurementSettingsModel::Measurements);
    std::vector<int> offered;
    QStringList names;
    std::deque<int> answers{1, 5}; // B is y's: refused, then F
    // The column goes both ways: it arrives holding the suggestion and leaves holding the answer.
    // Returning false stands for Cancel, which happens here once the prepared answers run out.
    auto prompt = [&](const QString& name, int* column) {
        names << name;
        offered.push_back(*column);
        if (answers.empty())
            return false;
        *column = answers.front();
        answers.pop_front();
        return true;
    };
    m.ChooseColumn(kMeasArea, prompt);
    EXPECT_EQ(offered, (std::vector<int>{2, 1})) << "the next free column is offered, then the refused one";
    EXPECT_EQ(names, QStringList({"Area", "Area"}));
    EXPECT_EQ(ShownCount(prompter, 20545), 1);
    EXPECT_TRUE(m.IsChecked(kMeasArea));
    EXPECT_EQ(m.PendingColumn(kMeasArea), 5);

    // Cancel ticks the entry with the column offered, even after a refusal.
    answers = {0};
    // Column 0 belongs to x, so the answer is refused and 0 is offered again. The prompt then
    // cancels, and Volume gets 6, the column offered first, and not the refused one.
    offered.clear();
    m.SetChecked(kMeasVolume, false);
    m.ChooseColumn(kMeasVolume, prompt);
    EXPECT_EQ(offered, (std::vector<int>{6, 0}));
    EXPECT_TRUE(m.IsChecked(kMeasVolume));
    EXPECT_EQ(m.PendingColumn(kMeasVolume), 6);
}

TEST_F(MeasurementSettingsTest, OkWritesTheSelectionAndRebuildsOpenLabels)
{
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        sheetOpen = open;
        sheet.labelRebuilds = 0;
        // Accept changed the catalogue in the first pass; reading the list again gives both passes
        // the same start, x in 0 and y in 1.
        ParseAssignmentString(cat(), Opt(StrOpt::MeasurementsList));
        CMeasurementSettingsModel m(TheMeasurementContext());
        m.PageShown(CMeasurementSettingsModel::Measurements);
        m.SetChecked(kMeasY, false);
        // With y cleared the highest column in use is 0, so entry 35 takes column 1, the one y
        // had.
        m.SetChecked(35, true);
        EXPECT_EQ(m.Accept(), 0);
        EXPECT_FALSE(cat()[kMeasY].selected);
        EXPECT_EQ(cat()[35].column, 1);
        EXPECT_EQ(Opt(StrOpt::MeasurementsList), BuildAssignmentString(cat()));
        EXPECT_TRUE(Opt(StrOpt::MeasurementsList).startsWith("x,x,1,x,"));
        EXPECT_EQ(TheMeasurementContext().maxTraceKind, kTraceArea);
        EXPECT_EQ(sheet.labelRebuilds, open ? 1 : 0);
        // Accept stored the new selection, so the default text is put back for the next pass to
        // parse.
        Opt(StrOpt::MeasurementsList) = OptionTable::StringOptions()[std::size_t(StrOpt::MeasurementsList)].def;
    }
}

TEST_F(MeasurementSettingsTest, CancelLeavesTheCatalogueAndResetTallyStillResets)
{
    CMeasurement& tally = cat()[kMeasTally];
    // A count of 41 tells the outcomes apart: the next value is 42 if the reset did nothing and 1
    // if it worked.
    tally.SetCount(41);
    {
        CMeasurementSettingsSheet s(0);
        s.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
        s.Tabs()->setCurrentIndex(CMeasurementSettingsModel::Trace);
        // The reset acts on the catalogue's tally as soon as the button is clicked, so rejecting
        // the sheet does not undo it, while the tick set above is discarded.
        s.findChild<QPushButton*>("resetTally")->click();
        s.reject();
    }
    EXPECT_EQ(BuildAssignmentString(cat()), Opt(StrOpt::MeasurementsList));
    ASSERT_EQ(tally.Compute(TheMeasurementContext()), 0);
    EXPECT_EQ(tally.value, 1) << "counting starts again from 0";
}

TEST_F(MeasurementSettingsTest, TheListWidgetEditsThePendingSelection)
{
    CMeasurementSettingsSheet s(CMeasurementSettingsModel::Measurements);
    QTreeWidget* list = s.List();
    ASSERT_EQ(list->topLevelItemCount(), 55);
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    QTreeWidgetItem* area = s.ItemOf(kMeasArea);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->text(0), "Area");
    EXPECT_EQ(area->text(1), "--");
    EXPECT_EQ(area->text(2), "Area");
    EXPECT_EQ(area->text(3), "Trace, Fill, Auto");
    EXPECT_EQ(s.ItemOf(kMeasX)->text(1), "A");

    area->setCheckState(0, Qt::Checked);
    EXPECT_EQ(s.ItemOf(kMeasArea)->text(1), "C");

    // Sorted by column, the list is rebuilt with the new order.
    s.Model().SetSortType(2);
    // Clearing y changes the order. Events are processed before the list is read so that a queued
    // rebuild can run, and items are looked up again because a rebuild may have replaced them.
    s.ItemOf(kMeasY)->setCheckState(0, Qt::Unchecked);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->topLevelItem(0)->data(0, Qt::UserRole).toInt(), kMeasX);
    EXPECT_EQ(list->topLevelItem(1)->data(0, Qt::UserRole).toInt(), kMeasArea);

    // Answers in place of the column dialog, which would otherwise wait for a user. Column 7 is
    // free, so one answer is enough, and it is shown as H.
    CMeasurementSettingsSheet::ColumnPrompt() = [](QWidget*, const QString&, int* column) {
        *column = 7;
        return true;
    };
    // The column button works on the current item, so Volume has to be made current before the
    // click. Choosing a column also ticks the entry.
    list->setCurrentItem(s.ItemOf(kMeasVolume));
    s.findChild<QPushButton*>("column")->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(s.ItemOf(kMeasVolume)->text(1), "H");
    EXPECT_EQ(s.ItemOf(kMeasVolume)->checkState(0), Qt::Checked);

    // Area kept column 2 although y gave up column 1 in the meantime: clearing one entry does not
    // move the others.
    s.accept();
    EXPECT_TRUE(cat()[kMeasArea].selected);
    EXPECT_EQ(cat()[kMeasArea].column, 2);
    EXPECT_FALSE(cat()[kMeasY].selected);
    EXPECT_EQ(cat()[kMeasVolume].column, 7);
}

TEST_F(MeasurementSettingsTest, OnlyPagesThatWereShownStoreTheirOptions)
{
    Opt(IntOpt::LineIntenWidth) = 7;
    Opt(IntOpt::SourceOverlay) = 1;
    Opt(IntOpt::TrackingSpeed) = 40;
    bool ended = false;
    // Stands in for the code that ends a manual measurement, so the test can see when the
    // Measurements page calls it.
    CMeasurementSettingsModel::EndManualMeasurement() = [&] { ended = true; };
    {
        CMeasurementSettingsSheet s(CMeasurementSettingsModel::Overlays);
        EXPECT_FALSE(ended) << "the Measurements page was not opened";
        auto* source = s.findChild<QComboBox*>("sourceOverlay");
        ASSERT_TRUE(source);
        EXPECT_EQ(source->currentIndex(), 1);
        EXPECT_EQ(source->count(), 5);
        EXPECT_EQ(source->itemText(4), "Overlay 5 (Aqua)");
        EXPECT_EQ(s.findChild<QComboBox*>("labelingOverlay")->currentIndex(), 2);
        EXPECT_TRUE(s.findChild<QCheckBox*>("drawNumbers")->isChecked());
        source->setCurrentIndex(4);
        s.findChild<QCheckBox*>("drawAxes")->setChecked(true);
        // These two widgets exist although their pages have not been shown, so they can be found
        // and changed, but such a change must not be stored. The speed is set again after its page
        // is shown, so 80 is expected and not 90.
        s.findChild<QSpinBox*>("lineWidth")->setValue(3);
        s.findChild<QSpinBox*>("trackingSpeed")->setValue(90);
        s.Tabs()->setCurrentIndex(CMeasurementSettingsModel::Tracking);
        s.findChild<QSpinBox*>("trackingSpeed")->setValue(80);
        s.accept();
    }
    EXPECT_EQ(Opt(IntOpt::SourceOverlay), 4);
    EXPECT_EQ(Opt(IntOpt::DrawMajMinAxes), 1);
    EXPECT_EQ(Opt(IntOpt::LineIntenWidth), 7) << "the Trace page was never shown";
    EXPECT_EQ(Opt(IntOpt::TrackingSpeed), 80);
    // OK wrote the options to the settings.
    OptionTable::DefineOptions();
    EXPECT_EQ(Opt(IntOpt::SourceOverlay), 4);
    EXPECT_EQ(Opt(IntOpt::TrackingSpeed), 80);

    {
        CMeasurementSettingsSheet s(CMeasurementSettingsModel::Trace);
        QSpinBox* width = s.findChild<QSpinBox*>("lineWidth");
        EXPECT_EQ(width->minimum(), 1);
        EXPECT_EQ(width->maximum(), 50);
        width->setValue(3);
        // Only switching to the Measurements page ends the manual measurement; opening the
        // Overlays and Trace pages did not.
        s.Tabs()->setCurrentIndex(CMeasurementSettingsModel::Measurements);
        EXPECT_TRUE(ended);
        s.accept();
    }
    EXPECT_EQ(Opt(IntOpt::LineIntenWidth), 3);
}

TEST_F(MeasurementSettingsTest, LineWidthOutsideItsRangeOpensAtTheNearestBound)
{
    // The stored width can lie outside 1 to 50. The page must open on the nearest allowed value,
    // so 1000 shows as 50 and -8 as 1.
    for (const auto& [stored, shown] : {std::pair{1000, 50}, std::pair{51, 50}, std::pair{0, 1}, std::pair{-8, 1}}) {
        Opt(IntOpt::LineIntenWidth) = stored;
        CMeasurementSettingsSheet s(CMeasurementSettingsModel::Trace);
        EXPECT_EQ(s.findChild<QSpinBox*>("lineWidth")->value(), shown) << stored;
    }
}

} // namespace

namespace {

TEST_F(MeasurementSettingsTest, OkThatCannotWriteTheOptionsSaysSoOnce)
{
    // Saving once makes sure that the settings file exists, since removing it below has to succeed
    // before a folder can take its name.
    ASSERT_EQ(OptionTable::SaveOptions(), 0);
    const QString file = QSettings("Ambrel", "Velmora Pro").fileName();
    // A folder where the settings file should be: no write can succeed, even as root.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    {
        CMeasurementSettingsSheet s(CMeasurementSettingsModel::Trace);
        s.findChild<QSpinBox*>("lineWidth")->setValue(5);
        s.accept();
    }
    // The folder goes before the checks, so that even a failing check leaves the path free for the
    // cleanup and the tests that follow.
    QDir(file).removeRecursively();
    EXPECT_EQ(Opt(IntOpt::LineIntenWidth), 5) << "the option itself is kept";
    EXPECT_EQ(ShownCount(prompter, 10006), 1);
    EXPECT_EQ(prompter.shown.size(), 1u);
}

} // namespace

namespace {

TEST_F(MeasurementSettingsTest, EveryColumnOfTheListShowsItsWidestText)
{
    // This local widget hides the fixture's fake sheet of the same name. It has to be shown, and
    // its events processed, before the column widths can be relied on.
    CMeasurementSettingsSheet sheet(0);
    sheet.show();
    auto* list = sheet.findChild<QTreeWidget*>("list");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->topLevelItemCount(), cat().Count());
    QCoreApplication::processEvents();
    const QFontMetrics fm(list->font());
    for (int c = 0; c < list->columnCount(); ++c) {
        SCOPED_TRACE(c);
        // Starts from the header text, so a column whose entries are all narrower than its title
        // must still fit the title.
        int widest = fm.horizontalAdvance(list->headerItem()->text(c));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(list->topLevelItem(i)->text(c)));
        // The first column holds the check box before the name.
        if (c == 0)
            widest += list->style()->pixelMetric(QStyle::PM_IndicatorWidth);
        EXPECT_GE(list->columnWidth(c), widest);
    }
    // All four columns in view without scrolling sideways.
    EXPECT_LE(list->header()->length(), list->viewport()->width());
}

} // namespace
