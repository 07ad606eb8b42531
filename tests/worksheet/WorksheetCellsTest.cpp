/*
 * Exercises the cell layer on a bare SheetModel of two sheets, with no document around it. Free
 * functions turn column names into indexes and back. The other tests call CWorksheetCells and then
 * look into the model, so a write that reaches the wrong sheet shows. Columns run from 0 to 255
 * and rows from 0 to 16383. Writes answer with a code and show nothing, whereas GetCellNumber and
 * GetCellText report a bad position and return a neutral value.
 */
#include "ReportingTest.h"

#include "sheet/SheetModel.h"
#include "worksheet/WorksheetCells.h"

#include "core/ErrorReport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CellsTest : public ReportingTest {
protected:
    void SetUp() override
    {
        ReportingTest::SetUp();
        book.setSheetCount(2);
    }

    // Members are initialised in the order of declaration, so the book has to stand before the
    // cells that are built on it.
    SheetModel book;
    CWorksheetCells cells{book};
};

} // namespace

TEST(ColumnNames, LettersAndParsing)
{
    // The letters have no zero digit, so AA follows Z. IV is 9 * 26 + 22 = 256, which is index
    // 255.
    const std::pair<int, const char*> letters[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {255, "IV"}};
    for (auto [column, text] : letters)
        EXPECT_EQ(ColumnLetters(column), text) << column;

    // Names made of letters that lie past IV are held at 255, and names with anything but the
    // letters A to Z give 0. Both results are also valid columns, so the error alone tells a bad
    // name from a good one.
    struct Case {
        QString text;
        int column, error;
    } cases[] = {
        {"a", 0, 0},     {"Z", 25, 0},    {"aa", 26, 0},    {"iv", 255, 0},  {"IW", 255, 2037}, {"ZZ", 255, 2037},
        {"ABC", 255, 2037}, {"A1", 0, 2037}, {"1A", 0, 2037}, {"1", 0, 2037},  {"", 0, 2037},    {" A", 0, 2037},
        {"\u00e9", 0, 2037},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that a success writes 0 and does not merely leave the variable
        // alone.
        int error = -1;
        EXPECT_EQ(ParseColumnName(c.text, &error), c.column) << c.text.toStdString();
        EXPECT_EQ(error, c.error) << c.text.toStdString();
        EXPECT_EQ(ParseColumnName(c.text, nullptr), c.column); // the error may be dropped
    }
    for (int column = 0; column < 256; ++column) {
        int error = -1;
        ASSERT_EQ(ParseColumnName(ColumnLetters(column), &error), column);
        ASSERT_EQ(error, 0);
    }
}

TEST_F(CellsTest, WritesCheckRowThenColumn)
{
    // With both coordinates bad, as in 256 and 16384, the row's code 20491 wins over the column's
    // 20471.
    struct Case {
        int column, row, result;
    } cases[] = {
        {255, 16383, 0}, {0, 0, 0}, {0, 16384, 20491}, {256, 0, 20471}, {256, 16384, 20491}, {-1, 5, 20471}, {3, -1, 20491},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        EXPECT_EQ(cells.PutCellNumber(c.column, c.row, 1.5), c.result);
        EXPECT_EQ(cells.PutCellText(c.column, c.row, "t"), c.result);
        EXPECT_EQ(cells.ClearCell(c.column, c.row), c.result);
    }
    EXPECT_TRUE(prompter.shown.empty()); // writes never report
    EXPECT_EQ(cells.ClearRow(16384), 20491);
    EXPECT_EQ(cells.ClearRow(-1), 20491);
}

TEST_F(CellsTest, NotANumberBecomesDashes)
{
    // Both infinities are treated like NaN: the write succeeds with 0, but the cell holds text
    // until a finite number replaces it.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        ASSERT_EQ(cells.PutCellNumber(2, 7, bad), 0);
        EXPECT_FALSE(cells.IsCellNumber(2, 7));
        EXPECT_EQ(cells.GetCellText(2, 7), "--");
    }
    cells.PutCellNumber(2, 7, 0.25);
    EXPECT_TRUE(cells.IsCellNumber(2, 7));
    EXPECT_EQ(cells.GetCellNumber(2, 7), 0.25);
}

TEST_F(CellsTest, BadReadsAreReportedAndGiveNeutralValues)
{
    EXPECT_EQ(cells.GetCellNumber(0, 16384), 0.0);
    EXPECT_EQ(cells.GetCellText(300, 0), QString());
    EXPECT_EQ(shownIds(), (std::vector<int>{20491, 20471}));
    prompter.shown.clear();
    // Unlike the two reads above, these queries answer false or 0 for a bad column without showing
    // a message.
    EXPECT_FALSE(cells.IsCellNumber(256, 0));
    EXPECT_EQ(cells.GetColumnLength(256), 0);
    EXPECT_EQ(cells.GetColumnLength(-1), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CellsTest, EverythingAddressesTheDataSheet)
{
    // Statistics shown, as when the user looks at it while objects are measured.
    book.setActiveSheet(1);
    for (int r = 0; r < 10; ++r)
        book.setNumber(1, r, 0, r);
    EXPECT_EQ(cells.GetColumnLength(0), 0);
    EXPECT_FALSE(cells.IsCellNumber(0, 3));
    EXPECT_EQ(book.activeSheet(), 1); // reading leaves the shown sheet alone
    // The clears hit the Data sheet although Statistics is in front, so the 3 and the 4 there must
    // survive.
    EXPECT_EQ(cells.ClearRow(3), 0);
    EXPECT_EQ(cells.ClearCells(0, 0, 5), 0);
    EXPECT_EQ(book.number(1, 3, 0), 3.0);
    EXPECT_EQ(book.number(1, 4, 0), 4.0);

    EXPECT_EQ(cells.PutCellNumber(0, 0, 42), 0);
    EXPECT_EQ(book.activeSheet(), 0); // a write brings the Data sheet to the front
    EXPECT_EQ(book.number(0, 0, 0), 42.0);
    EXPECT_EQ(book.number(1, 0, 0), 0.0);
}

TEST_F(CellsTest, ColumnLengthIsTheLastRowWithText)
{
    // The length is a count, not an index: a number in row 4 gives 5. Writing an empty text takes
    // row 9 out again, and the length falls from 10 back to 5.
    cells.PutCellNumber(1, 4, 9);
    EXPECT_EQ(cells.GetColumnLength(1), 5);
    EXPECT_EQ(cells.GetColumnLength(2), 0);
    cells.PutCellText(1, 9, "x");
    EXPECT_EQ(cells.GetColumnLength(1), 10);
    cells.PutCellText(1, 9, "");
    EXPECT_EQ(cells.GetColumnLength(1), 5);
    cells.PutCellNumber(1, 16383, 1);
    EXPECT_EQ(cells.GetColumnLength(1), 16384);
}

TEST_F(CellsTest, ClearingRowsAndRuns)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 6; ++r)
            cells.PutCellNumber(c, r, 10 * c + r);
    book.setFormat(0, SheetRange::Cell(2, 1), "0.000");
    EXPECT_EQ(cells.ClearRow(2), 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(book.cellType(0, 2, c), CellType::Empty);
    EXPECT_EQ(book.formatCode(0, 2, 1), "0.000"); // contents only
    // The arguments are column, first row and count, so rows 3 and 4 go and row 5 stays. A count
    // of zero or less clears nothing and still succeeds.
    EXPECT_EQ(cells.ClearCells(1, 3, 2), 0);
    EXPECT_FALSE(cells.IsCellNumber(1, 3));
    EXPECT_FALSE(cells.IsCellNumber(1, 4));
    EXPECT_TRUE(cells.IsCellNumber(1, 5));
    EXPECT_EQ(cells.ClearCells(2, 0, 0), 0);
    EXPECT_EQ(cells.ClearCells(2, 0, -3), 0);
    EXPECT_TRUE(cells.IsCellNumber(2, 0));
    // A run past the last row stops there and still succeeds.
    cells.PutCellNumber(2, 16383, 1);
    EXPECT_EQ(cells.ClearCells(2, 16383, 5), 0);
    EXPECT_FALSE(cells.IsCellNumber(2, 16383));
}

TEST_F(CellsTest, ScrollMakesTheRowNextToLast)
{
    // With ten rows visible, the top row is the wanted row minus 8: 20 gives 12 and 100 gives 92.
    // Row 3 would give -5 and is held at 0.
    cells.visibleRows = [] { return 10; };
    cells.ScrollToRow(20);
    EXPECT_EQ(book.topRow(0), 12); // rows 12..21 visible, 20 next to last
    cells.ScrollToRow(3);
    EXPECT_EQ(book.topRow(0), 0);
    book.setActiveSheet(1);
    cells.ScrollToRow(100);
    EXPECT_EQ(book.topRow(0), 92);
    EXPECT_EQ(book.topRow(1), 0);
}

TEST_F(CellsTest, ColumnLabels)
{
    EXPECT_EQ(cells.SetColumnLabel(3, "Area", ""), 0);
    EXPECT_EQ(book.columnHeading(3), "D\nArea");
    EXPECT_EQ(cells.SetColumnLabel(3, "Area", "mm^2"), 0);
    EXPECT_EQ(book.columnHeading(3), "D\nArea\n(mm^2)");
    EXPECT_EQ(cells.SetColumnLabel(3, "", ""), 0);
    EXPECT_EQ(book.columnHeading(3), "D");
    EXPECT_EQ(cells.SetColumnLabel(256, "x", ""), 20471);
    EXPECT_EQ(cells.SetColumnLabel(-1, "x", ""), 20471);

    // The counter rises and falls with the calls. Ending at 0 means that updating was balanced,
    // and a peak of 1 that the calls were not nested.
    int updating = 0, deepest = 0;
    cells.setUpdating = [&](bool on) {
        updating += on ? 1 : -1;
        deepest = std::max(deepest, updating);
    };
    // Column 7 is absent from the list below, so its old label shows whether a rebuild resets the
    // columns that the list leaves out.
    cells.SetColumnLabel(7, "Old", "");
    cells.columnLabels = [] {
        return std::vector<ColumnLabel>{{26, "Perimeter", "mm"}, {1, "Area", "px"}, {26, "Length", ""}};
    };
    cells.BuildColumnLabels();
    EXPECT_EQ(book.columnHeading(7), "H");
    EXPECT_EQ(book.columnHeading(1), "B\nArea\n(px)");
    EXPECT_EQ(book.columnHeading(26), "AA\nLength"); // the later entry wins
    EXPECT_EQ(updating, 0);
    EXPECT_EQ(deepest, 1);
}
