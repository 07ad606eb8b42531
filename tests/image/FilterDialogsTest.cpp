// The Filter, Custom Filter and image chooser dialogs, worked through their controls.
#include "ImageFiltersFixture.h"

#include "image/CustomFilterDialog.h"
#include "image/FilterDialog.h"
#include "image/ImageChooserDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace imagedoctest;

namespace {

// Works the filter, custom filter and image chooser dialogs through their own controls, shown
// without a modal loop so that a test can go on using them. In the filter dialog the chosen row
// decides the labels, ranges and visibility of two shared parameter boxes, and Apply turns the row
// into a method call on the active image, which the tests read from the recorded script. The
// filter dialogs keep their last settings in static data that outlives them, so SetUp has to clear
// it before each test. The chooser is tested on its lists and the choices it returns.
class FilterDialogsTest : public ImageFiltersTest {
protected:
    void SetUp() override
    {
        ImageFiltersTest::SetUp();
        // Without this reset the settings that an earlier test left would replace the
        // first-opening defaults that the tests expect.
        CFilterDialog::Remembered() = {};
        CCustomFilterDialog::Remembered() = {};
    }
    static void Choose(QComboBox* box, const QString& text)
    {
        // findText gives -1 for a missing text, and setting that index would silently clear the
        // selection.
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }
    static void Type(QSpinBox* box, int value)
    {
        // Selecting first makes the typed digits replace the old number instead of joining it.
        // interpretText then commits the text without waiting for the box to lose focus.
        box->selectAll();
        QTest::keyClicks(box, QString::number(value));
        box->interpretText();
    }
};

TEST_F(FilterDialogsTest, FirstOpeningShowsAddNoiseAndTheRowsSetUpTheParameters)
{
    Image();
    CFilterDialog d;
    d.show();
    ASSERT_EQ(d.FilterBox()->count(), 41);
    EXPECT_EQ(d.FilterBox()->currentText(), "Add Noise");
    EXPECT_EQ(d.FilterBox()->itemText(40), "Sobel (Vertical)");
    EXPECT_EQ(d.IterationsBox()->value(), 1);
    EXPECT_EQ(d.IterationsBox()->maximum(), 1000);
    EXPECT_EQ(d.ParamLabel(1)->text(), "&Percentage:");
    EXPECT_EQ(d.ParamBox(1)->value(), 0);
    EXPECT_EQ(d.ParamBox(1)->maximum(), 100);
    EXPECT_EQ(d.ParamLabel(2)->text(), "&Channel (0=All, 1=Red, 2=Green, 3=Blue):");
    EXPECT_EQ(d.ParamBox(2)->value(), 0);
    EXPECT_EQ(d.ParamBox(2)->maximum(), 3);
    EXPECT_FALSE(d.UndoButton()->isEnabled());

    Choose(d.FilterBox(), "Average (Smoothing)");
    EXPECT_EQ(d.ParamLabel(1)->text(), "&Neighborhood Size:");
    // The value is carried from row to row and moved only when the new range excludes it, so the 0
    // from Add Noise becomes the minimum of 3.
    EXPECT_EQ(d.ParamBox(1)->value(), 3) << "0 lies outside 3 to 30";
    EXPECT_TRUE(d.ParamBox(2)->isHidden());
    EXPECT_TRUE(d.ParamLabel(2)->text().isEmpty());

    Choose(d.FilterBox(), "Despeckle");
    EXPECT_TRUE(d.ParamBox(1)->isHidden());
    EXPECT_TRUE(d.ParamBox(2)->isHidden());

    Choose(d.FilterBox(), "Sharpen");
    // The 3 came through Despeckle, where the box was hidden, and lies within Sharpen's range.
    EXPECT_EQ(d.ParamBox(1)->value(), 3) << "a value inside the range stays";
    EXPECT_EQ(d.ParamBox(1)->minimum(), -100);
}

TEST_F(FilterDialogsTest, ApplyCallsTheRowsMethodOnTheActiveImageAndUndoFollowsIt)
{
    // p1 is typed only for rows that show the first parameter, so the 0 in the other rows is
    // unused. Several rows share one method and differ by a fixed number: Emboss (Southwest)
    // passes its own 5 before the typed 250, and the SpatialFilter rows pass 10, 23 and 32.
    struct Case {
        const char* filter;
        int iterations, p1;
        const char* recorded;
    } cases[] = {
        {"Despeckle", 2, 0, ".Despeckle(2)"},
        {"Emboss (Southwest)", 1, 250, ".Emboss(1, 5, 250)"},
        {"Gradient (East)", 1, 0, ".SpatialFilter(1, 10)"},
        {"Sobel (Vertical)", 1, 0, ".SpatialFilter(1, 23)"},
        {"Line Segment Detection (Right-to-Left)", 1, 0, ".SpatialFilter(1, 32)"},
        {"Median", 3, 4, ".MedianFilter(3, 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Each row gets a fresh image, so that its undo history holds nothing but this one filter.
        CImageDoc* doc = Image();
        CFilterDialog d;
        d.show();
        Choose(d.FilterBox(), c.filter);
        Type(d.IterationsBox(), c.iterations);
        // A hidden box takes no part in the call and cannot be typed into like a visible one.
        if (!d.ParamBox(1)->isHidden())
            Type(d.ParamBox(1), c.p1);
        const QString script = Recorded([&] { QTest::mouseClick(d.ApplyButton(), Qt::LeftButton); });
        EXPECT_TRUE(script.contains(doc->GetAutomationName() + c.recorded)) << script.toStdString();
        EXPECT_TRUE(d.UndoButton()->isEnabled());
        EXPECT_TRUE(d.isVisible());
        // Undo takes back the only step. Nothing is left to undo, and the button must follow by
        // turning itself off.
        QTest::mouseClick(d.UndoButton(), Qt::LeftButton);
        EXPECT_FALSE(doc->CanUndo());
        EXPECT_FALSE(d.UndoButton()->isEnabled());
        CloseAll();
    }
}

TEST_F(FilterDialogsTest, CloseKeepsTheFilterAndParametersForTheNextOpening)
{
    Image();
    {
        CFilterDialog d;
        d.show();
        Choose(d.FilterBox(), "Mosaic");
        Type(d.ParamBox(1), 17);
        Choose(d.FilterBox(), "Despeckle"); // the hidden value stays
        // Closing by reject still stores the settings, although nothing was applied.
        d.reject();
    }
    CFilterDialog again;
    again.show();
    EXPECT_EQ(again.FilterBox()->currentText(), "Despeckle");
    Choose(again.FilterBox(), "Posterize");
    // 17 was typed for Mosaic, stayed hidden under Despeckle and was remembered across the two
    // dialogs.
    EXPECT_EQ(again.ParamBox(1)->value(), 17);
    EXPECT_EQ(again.IterationsBox()->value(), 1);
}

TEST_F(FilterDialogsTest, TheCommandsOpenTheirDialogsOverTheMainWindow)
{
    CImageDoc* doc = Image();
    CImageDocDialogs saved = CImageDoc::Dialogs();
    QStringList titles;
    // The hook stands in for running the dialog modally, which would block the test. It only notes
    // the title and answers as if the user had cancelled.
    CImageDoc::Dialogs().modal = [&](QDialog& d) {
        titles << d.windowTitle();
        return int(QDialog::Rejected);
    };
    RunCommand(doc, kCmdImageFilterStandard);
    RunCommand(doc, kCmdImageFilterCustom);
    // Put back before the test ends, because the hook refers to the local titles list and would
    // outlive it.
    CImageDoc::Dialogs() = saved;
    EXPECT_EQ(titles, (QStringList{"Filter", "Custom Filter"}));
}

TEST_F(FilterDialogsTest, CustomFilterStartsWithTheCentreOneAndPassesTheEnabledBlock)
{
    CImageDoc* doc = Image();
    CCustomFilterDialog d;
    d.show();
    EXPECT_EQ(d.WidthBox()->value(), 5);
    EXPECT_EQ(d.DivisorBox()->value(), 1);
    EXPECT_EQ(d.OffsetBox()->value(), 0);
    EXPECT_EQ(d.IterationsBox()->value(), 1);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            EXPECT_EQ(d.Cell(r, c)->text(), r == 4 && c == 4 ? "1" : "0");
            // The grid is always 9 x 9 and the width enables a centred block: for 5 that is rows
            // and columns 2 to 6 around cell (4, 4).
            EXPECT_EQ(d.Cell(r, c)->isEnabled(), r >= 2 && r <= 6 && c >= 2 && c <= 6) << r << "," << c;
        }
    EXPECT_FALSE(d.UndoButton()->isEnabled());
    const QString script = Recorded([&] { QTest::mouseClick(d.ApplyButton(), Qt::LeftButton); });
    // 5 x 5 gives 25 values written row by row, so the centre, row 2 and column 2 of the block,
    // has index 2 x 5 + 2 = 12.
    EXPECT_TRUE(script.contains("Dim Array0(25) As Long")) << script.toStdString();
    EXPECT_TRUE(script.contains("Array0(12) = 1"));
    EXPECT_FALSE(script.contains("Array0(11) = 1"));
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".CustomFilter(1, 5, 1, 0, Array0)"));
    EXPECT_TRUE(d.UndoButton()->isEnabled());
}

TEST_F(FilterDialogsTest, EvenWidthsSitTowardTheLowerRightAndTextsSurviveTheRing)
{
    // first and last are the inclusive bounds of the enabled rows and columns. Cell 4 is the
    // middle; an even width puts its extra cell after it, so width 2 covers 4 to 5 and width 8
    // covers 1 to 8.
    struct Case {
        int width, first, last;
    } cases[] = {{2, 4, 5}, {3, 3, 5}, {8, 1, 8}, {9, 0, 8}};
    Image();
    CCustomFilterDialog d;
    d.show();
    d.Cell(2, 2)->setText("7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        d.WidthBox()->setValue(c.width);
        for (int r = 0; r < 9; ++r)
            for (int col = 0; col < 9; ++col)
                ASSERT_EQ(d.Cell(r, col)->isEnabled(), r >= c.first && r <= c.last && col >= c.first && col <= c.last)
                    << r << "," << col;
    }
    // Width 3 covers cells 3 to 5, so the 7 in cell (2, 2) is disabled and left out of the kernel
    // but not erased. At width 5 that cell is the first of the block.
    d.WidthBox()->setValue(3);
    EXPECT_EQ(d.Kernel().size(), 9u);
    d.WidthBox()->setValue(5);
    EXPECT_EQ(d.Kernel().front(), 7) << "the ring's texts come back into use";
}

TEST_F(FilterDialogsTest, KernelTextsReadAsTheirLeadingIntegerAndComeBackAsTyped)
{
    // Reading stops at the first character that does not belong to the number, gives 0 when there
    // are no digits, and holds a number that is too large at INT_MAX.
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"12ab", 12}, {"ab", 0}, {"  -3", -3}, {"+8", 8}, {"", 0}, {"-", 0}, {"99999999999", INT_MAX}, {"4 5", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(CCustomFilterDialog::LeadingInteger(c.text), c.value) << c.text;
    Image();
    {
        CCustomFilterDialog d;
        d.show();
        d.Cell(4, 3)->setText("12ab");
        d.Cell(4, 5)->setText("   ");
        d.WidthBox()->setValue(3);
        d.DivisorBox()->setValue(4);
        d.OffsetBox()->setValue(-9);
        const std::vector<std::int32_t> k = d.Kernel();
        // The block is rows and columns 3 to 5, so row 4 fills indexes 3 to 5: 12 from "12ab", the
        // default 1 in the centre, and 0 from the blanks.
        EXPECT_EQ(k, (std::vector<std::int32_t>{0, 0, 0, 12, 1, 0, 0, 0, 0}));
        d.reject();
    }
    CCustomFilterDialog again;
    again.show();
    // The text is remembered, not the number read from it.
    EXPECT_EQ(again.Cell(4, 3)->text(), "12ab");
    EXPECT_EQ(again.Cell(4, 5)->text(), "0") << "blanks alone show as 0";
    EXPECT_EQ(again.WidthBox()->value(), 3);
    EXPECT_EQ(again.DivisorBox()->value(), 4);
    EXPECT_EQ(again.OffsetBox()->value(), -9);
}

TEST_F(FilterDialogsTest, ChooserListsCutAtTheSeparatorSortedWithTheirDefaults)
{
    // A separator after the last item is optional, but an empty item between two separators is
    // kept and sorts first. Sorting ignores case, as beads before Cells shows. The default text
    // selects an item that begins with it in either case, so "T" finds "two"; without a match the
    // first item is selected.
    struct Case {
        const char* items;
        const char* defaultText;
        QStringList want;
        const char* selected;
    } cases[] = {
        {"b.tif|a.tif|", "", {"a.tif", "b.tif"}, "a.tif"},
        {"b.tif||a.tif|", "", {"", "a.tif", "b.tif"}, ""},
        {"one|two", "T", {"one", "two"}, "two"},
        {"Cells.tif|beads.png|", "CELLS", {"beads.png", "Cells.tif"}, "Cells.tif"},
        {"x|y|", "none", {"x", "y"}, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        QComboBox box;
        CImageChooserDialog::FillList(&box, c.items, c.defaultText);
        QStringList got;
        for (int i = 0; i < box.count(); ++i)
            got << box.itemText(i);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(box.currentText(), c.selected);
    }
    // The list is built with a separator after each item, the form that FillList takes.
    EXPECT_EQ(CImageChooserDialog::ItemList({"a", "b"}), "a|b|");
}

TEST_F(FilterDialogsTest, ChooserWithTwoListsPicksTheSecondItemAndGivesWhatIsShown)
{
    CImageChooserDialog d;
    d.SetCaptionId(0);
    d.SetLabels("&Top Image:", "&Bottom Image:");
    // Both lists hold the same items, so the second starts on "b" to offer two different images at
    // once.
    d.SetItems("a|b|c|", "a|b|c|");
    d.show();
    EXPECT_EQ(d.windowTitle(), "Compare Images");
    EXPECT_EQ(d.FirstLabel()->text(), "&Top Image:");
    EXPECT_FALSE(d.SecondList()->isHidden());
    EXPECT_EQ(d.FirstList()->currentText(), "a");
    EXPECT_EQ(d.SecondList()->currentText(), "b");
    // The lists can be edited, and the choice is the text shown, even when it is none of the
    // items.
    d.SecondList()->setEditText("typed");
    d.accept();
    EXPECT_EQ(d.FirstChoice(), "a");
    EXPECT_EQ(d.SecondChoice(), "typed");
}

} // namespace
