/*
 * Drives the options sheet as a user would, by typing into its edits and clicking its buttons, and
 * then reads the option table to see what was stored. Options are set before a sheet is built,
 * because the pages take their contents from them, and they are compared again after accept or
 * reject. A sheet made directly is driven without a modal loop; one opened by a command or by the
 * graph blocks its caller, so a timer queued beforehand has to answer it.
 */
#include "app/OptionsSheet.h"
#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "worksheet/PlotView.h"

#include "ShellFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

class OptionsSheetTest : public ShellTest {
protected:
    // Looks a widget up by its object name. A wrong name or widget type is reported with that
    // name, and the default type lets the many line edits be fetched without a template argument.
    template <class W = QLineEdit>
    static W* Field(CTeskOptionsSheet& sheet, const char* name)
    {
        W* w = sheet.findChild<W*>(name);
        EXPECT_TRUE(w) << name;
        return w;
    }
    // Runs `command` and answers the sheet it opens with `handle`.
    void WithOpenedSheet(int command, std::function<void(CTeskOptionsSheet&)> handle)
    {
        bool seen = false;
        // The timer has to be queued before the command runs: Execute returns only when the modal
        // sheet closes, so the lambda runs inside the sheet's own event loop. The ASSERT leaves
        // only the lambda, which is why `seen` is checked again at the end.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CTeskOptionsSheet*>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            seen = true;
            handle(*sheet);
            // A handler may have closed the sheet itself. If it did not, this reject ends the
            // modal loop and lets Execute return.
            if (sheet->isVisible())
                sheet->reject();
        });
        router->Execute(command);
        EXPECT_TRUE(seen);
    }
};

TEST_F(OptionsSheetTest, OpensAtTheLastPageAndCancelStillRemembersThePage)
{
    // A requested page of -1 means the stored one. Stored 4 and -3 name no page and fall back to
    // 0, while an explicit request wins over the store: stored 1 with requested 2 opens page 2.
    const struct {
        int stored, requested, expected;
    } cases[] = {{1, -1, 1}, {2, -1, 2}, {4, -1, 0}, {-3, -1, 0}, {1, 2, 2}};
    for (const auto& c : cases) {
        Opt(IntOpt::LastOptionsTab) = c.stored;
        CTeskOptionsSheet sheet(c.requested);
        EXPECT_EQ(sheet.Tabs()->currentIndex(), c.expected) << c.stored << " " << c.requested;
    }
    Opt(IntOpt::LastOptionsTab) = 0;
    CTeskOptionsSheet sheet(-1);
    // The page is remembered even on reject, unlike the edits, which only accept stores.
    sheet.Tabs()->setCurrentIndex(2);
    sheet.reject();
    EXPECT_EQ(Opt(IntOpt::LastOptionsTab), 2);
}

TEST_F(OptionsSheetTest, ToolsOptionsAndAClickOnTheGraphOpenTheSheet)
{
    Opt(IntOpt::LastOptionsTab) = 1;
    WithOpenedSheet(kCmdToolsOptions, [](CTeskOptionsSheet& sheet) {
        EXPECT_EQ(sheet.windowTitle(), "Options");
        EXPECT_EQ(sheet.Tabs()->currentIndex(), 1);
        EXPECT_EQ(sheet.Tabs()->tabText(2), "Graph");
    });
    // Same timer pattern as WithOpenedSheet, written out because the sheet is opened here by the
    // plot view's opener, not by a command id.
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<CTeskOptionsSheet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        opened = true;
        EXPECT_EQ(sheet->Tabs()->currentIndex(), 2);
        sheet->reject();
    });
    CPlotView::OptionsSheetOpener()(2);
    EXPECT_TRUE(opened);
}

TEST_F(OptionsSheetTest, WhiteBlackAndDefaultTouchOnlyTheirOwnEdits)
{
    // Values unlike anything the buttons write, so that an edit touched by the wrong button shows
    // up.
    Opt(IntOpt::BackgroundRed) = 10;
    Opt(IntOpt::RedWeighting) = 7;
    Opt(IntOpt::DefaultWidth) = 321;
    CTeskOptionsSheet sheet(0);
    Field<QPushButton>(sheet, "white")->click();
    for (const char* e : {"background0", "background1", "background2"})
        EXPECT_EQ(Field(sheet, e)->text(), "255");
    EXPECT_EQ(Field(sheet, "weight0")->text(), "7");
    Field<QPushButton>(sheet, "black")->click();
    EXPECT_EQ(Field(sheet, "background2")->text(), "0");
    // An unsaved 55 in the edit proves that the defaults button replaces what was typed, not only
    // what was stored. The defaults are 100, 130 and 146.
    Field(sheet, "weight1")->setText("55");
    Field<QPushButton>(sheet, "defaultWeights")->click();
    EXPECT_EQ(Field(sheet, "weight0")->text(), "100");
    EXPECT_EQ(Field(sheet, "weight1")->text(), "130");
    EXPECT_EQ(Field(sheet, "weight2")->text(), "146");
    EXPECT_EQ(Field(sheet, "background0")->text(), "0");
    sheet.accept();
    // Accept stores what the edits hold at the end: 0 from the black button, 146 from the default
    // weights. The width was never edited and comes back as the 321 it was.
    EXPECT_EQ(Opt(IntOpt::BackgroundRed), 0);
    EXPECT_EQ(Opt(IntOpt::BlueWeighting), 146);
    EXPECT_EQ(Opt(IntOpt::DefaultWidth), 321);
}

TEST_F(OptionsSheetTest, Y3BringsY2AndClearingY2ClearsY3)
{
    Opt(IntOpt::PlotNumSeriesUsed) = 1;
    CTeskOptionsSheet sheet(2);
    auto* y2 = Field<QCheckBox>(sheet, "y2");
    auto* y3 = Field<QCheckBox>(sheet, "y3");
    // The series are used in order, so a third cannot be on without the second. Checking y3
    // therefore checks y2, and clearing y2 takes y3 with it.
    y3->click();
    EXPECT_TRUE(y2->isChecked());
    EXPECT_TRUE(y3->isChecked());
    y2->click();
    EXPECT_FALSE(y2->isChecked());
    EXPECT_FALSE(y3->isChecked());
    // From both boxes clear, this one click turns on two series. With the first, which has no box
    // here, the stored count is 3.
    y3->click();
    sheet.accept();
    EXPECT_EQ(Opt(IntOpt::PlotNumSeriesUsed), 3);
}

TEST_F(OptionsSheetTest, ARefusedOkChangesNothingAndKeepsTheSheetOnTheField)
{
    // Three series plotted against an X column make every column edit count, so the bad name in
    // column3 is reached by the check.
    Opt(IntOpt::PlotNumSeriesUsed) = 3;
    Opt(IntOpt::PlotYVsRow) = 0;
    Opt(IntOpt::PlotXColumn) = 1;
    Opt(IntOpt::Plot0YColumn) = 2;
    Opt(IntOpt::Plot2YColumn) = 4;
    Opt(IntOpt::BackgroundGreen) = 9;
    CTeskOptionsSheet sheet(0);
    sheet.show();
    // A valid edit on another page. It must not be stored either when the sheet is refused.
    Field(sheet, "background1")->setText("77");
    sheet.Tabs()->setCurrentIndex(2);
    Field(sheet, "column0")->setText("C");
    Field(sheet, "column1")->setText("D");
    Field(sheet, "column3")->setText("ABC");
    // Leaves the page with the bad name, so that finding page 2 current after accept proves the
    // sheet turned back to it.
    sheet.Tabs()->setCurrentIndex(0);
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.Tabs()->currentIndex(), 2);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].messageId, kMsgBadColumnName);
    EXPECT_TRUE(prompter.shown[0].text.contains("'ABC'"));
    // Nothing of the pages has been stored, not even what came before the bad name.
    EXPECT_EQ(Opt(IntOpt::PlotXColumn), 1);
    EXPECT_EQ(Opt(IntOpt::Plot0YColumn), 2);
    EXPECT_EQ(Opt(IntOpt::BackgroundGreen), 9);
    sheet.reject();
    EXPECT_EQ(Opt(IntOpt::Plot2YColumn), 4);
    // The remembered page is the one the refusal turned to, not page 0, from which OK was pressed.
    EXPECT_EQ(Opt(IntOpt::LastOptionsTab), 2);
}

TEST_F(OptionsSheetTest, ColumnsThatAreNotPlottedAreNotChecked)
{
    Opt(IntOpt::PlotNumSeriesUsed) = 1;
    CTeskOptionsSheet sheet(2);
    // Plotting against the row number makes the X column in column0 irrelevant, and with one
    // series column2 is unused too. Their contents, '#' and '%%', would not do as column names but
    // raise no message.
    Field<QRadioButton>(sheet, "yVsRow")->click();
    Field(sheet, "column0")->setText("#");
    Field(sheet, "column2")->setText("%%");
    Field(sheet, "column1")->setText("iv");
    sheet.accept();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(Opt(IntOpt::PlotYVsRow), 1);
    EXPECT_EQ(Opt(IntOpt::Plot0YColumn), 255);
}

TEST_F(OptionsSheetTest, BackgroundOutOfRangeOrNotANumberIsRefusedWithItsMessage)
{
    // 256 and -1 lie just outside the range on either side and share one message; 12a is no number
    // at all and gets the other.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {{"256", "Please enter an integer between 0 and 255."},
                 {"-1", "Please enter an integer between 0 and 255."},
                 {"12a", "Please enter an integer."}};
    for (const auto& c : cases) {
        Opt(IntOpt::BackgroundBlue) = 40;
        // Emptied for each case, since exactly one message is expected per refusal.
        prompter.shown.clear();
        CTeskOptionsSheet sheet(1);
        sheet.show();
        // The background page has to be shown before its edit is used; a page that was never shown
        // keeps its options as stored.
        sheet.Tabs()->setCurrentIndex(0);
        Field(sheet, "background2")->setText(c.text);
        sheet.accept();
        EXPECT_TRUE(sheet.isVisible()) << c.text;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.text;
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_EQ(Opt(IntOpt::BackgroundBlue), 40);
        sheet.reject();
    }
}

TEST_F(OptionsSheetTest, APageNeverShownKeepsItsOptionsAsStored)
{
    Opt(IntOpt::PlotSymbols) = 0;
    Opt(IntOpt::PlotLines) = 0;
    Opt(IntOpt::DefaultBPP) = 12;
    CTeskOptionsSheet sheet(1);
    // Page 2 was not shown, so accept leaves its pair of zeros alone.
    sheet.accept();
    EXPECT_EQ(Opt(IntOpt::PlotSymbols), 0);
    EXPECT_EQ(Opt(IntOpt::PlotLines), 0);
    // Shown, the same options read back as the plot type Lines Only.
    CTeskOptionsSheet shown(2);
    // The page offers plot types, none of which stands for neither symbols nor lines. Merely
    // showing it and accepting turns the pair 0/0 into 0/1.
    shown.accept();
    EXPECT_EQ(Opt(IntOpt::PlotSymbols), 0);
    EXPECT_EQ(Opt(IntOpt::PlotLines), 1);
    CTeskOptionsSheet general(0);
    // The depth of 12 has come through two accepted sheets that never showed page 0.
    EXPECT_EQ(general.findChild<QComboBox*>("depth")->currentText(), "12");
    general.findChild<QComboBox*>("depth")->setCurrentIndex(8);
    general.accept();
    EXPECT_EQ(Opt(IntOpt::DefaultBPP), 32);
}
