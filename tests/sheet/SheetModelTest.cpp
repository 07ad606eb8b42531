/*
 * Drives a SheetModel directly and checks what it stores, what it refuses and what it signals.
 * Typically a test writes cells with setNumber and setText, runs a command and reads the result
 * back through text, number, cellType or the extent queries, while signal tests attach a
 * QSignalSpy before the change. Positions are zero-based in the order sheet, row, column, and
 * ranges are first row, first column, last row, last column with both ends included. The edges
 * 16383 and 255 recur because a new sheet has 16384 rows and 256 columns.
 */
#include "sheet/SheetModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>

namespace {
// A column of values from the top of a sheet: numbers as numbers, the rest as texts.
void fillColumn(SheetModel& m, int column, std::initializer_list<QVariant> values, int sheet = 0)
{
    int row = 0;
    for (const QVariant& v : values) {
        // A null QVariant writes nothing but still uses up its row: {1.5, "two", QVariant(), 4.0}
        // leaves row 2 as it was and puts 4 in row 3. The results of the writes are not checked
        // here, so a refused one only shows in the calling test.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int)
            m.setNumber(sheet, row, column, v.toDouble());
        else if (!v.isNull())
            m.setText(sheet, row, column, v.toString());
        ++row;
    }
}

QStringList columnTexts(const SheetModel& m, int column, int rows, int sheet = 0)
{
    // Collects the shown texts, with each cell's format applied, so 2 under the code 0.000
    // compares as "2.000" and an empty cell as "".
    QStringList out;
    for (int r = 0; r < rows; ++r)
        out << m.text(sheet, r, column);
    return out;
}
} // namespace

TEST(SheetModel, WritesInsideTheSheetAndRefusesOutside)
{
    SheetModel m;
    // Takes the two far corners of the sheet and a position just past each of its four edges.
    const struct { int row, column; bool ok; } cases[] = {
        {0, 0, true}, {16383, 255, true}, {16384, 0, false}, {0, 256, false}, {-1, 0, false}, {0, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.setNumber(0, c.row, c.column, 1.5), c.ok) << c.row << "," << c.column;
        EXPECT_EQ(m.setText(0, c.row, c.column, "x"), c.ok) << c.row << "," << c.column;
    }
    EXPECT_FALSE(m.setNumber(1, 0, 0, 1.0)) << "no second sheet";
    // The text was written after the 1.5 in the same cell and has replaced it.
    EXPECT_EQ(m.cellType(0, 16383, 255), CellType::Text);
    // Reading outside the sheet is allowed and reports an empty cell, unlike writing, which
    // returns false.
    EXPECT_EQ(m.cellType(0, 16384, 0), CellType::Empty);
}

TEST(SheetModel, RefusesNumbersThatAreNotFinite)
{
    SheetModel m;
    m.setNumber(0, 0, 0, 4.0);
    for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(m.setNumber(0, 0, 0, v));
    // The 4.0 was there first, so this shows that a refused write leaves the old value in place
    // instead of emptying the cell.
    EXPECT_EQ(m.number(0, 0, 0), 4.0);
}

TEST(SheetModel, CellTypesNumbersAndTexts)
{
    SheetModel m;
    m.setNumber(0, 2, 3, 2.5);
    m.setText(0, 3, 3, "abc");
    EXPECT_EQ(m.cellType(0, 2, 3), CellType::Number);
    EXPECT_EQ(m.cellType(0, 3, 3), CellType::Text);
    EXPECT_EQ(m.cellType(0, 4, 3), CellType::Empty);
    EXPECT_EQ(m.text(0, 2, 3), "2.5");
    EXPECT_EQ(m.number(0, 3, 3), 0.0) << "a text has no number";
    EXPECT_EQ(m.text(0, 4, 3), "");
    // A text over a number and a number over a text replace it.
    m.setText(0, 2, 3, "now text");
    EXPECT_EQ(m.cellType(0, 2, 3), CellType::Text);
    // The earlier 2.5 must not show through once the cell holds a text.
    EXPECT_EQ(m.number(0, 2, 3), 0.0);
    m.setNumber(0, 3, 3, -1.0);
    EXPECT_EQ(m.text(0, 3, 3), "-1");
    // An empty text empties the cell.
    m.setText(0, 3, 3, "");
    EXPECT_EQ(m.cellType(0, 3, 3), CellType::Empty);
}

TEST(SheetModel, EveryChangeIsSignalledWithItsCells)
{
    SheetModel m;
    m.setSheetCount(2);
    // Attached after the sheets are set up, so only the calls below can add to the count.
    QSignalSpy spy(&m, &SheetModel::cellsChanged);
    m.setNumber(0, 5, 6, 1.0);
    m.setText(1, 7, 8, "t");
    m.setFormat(0, {0, 0, 9, 2}, "0.000");
    m.clear(0, SheetRange::Rows(3, 4));
    m.setNumber(0, 16384, 0, 1.0); // refused: no signal
    // An ASSERT rather than an EXPECT, because indexing the spy past its last signal would be
    // invalid.
    ASSERT_EQ(spy.count(), 4);
    // The arguments are sheet, first row, first column, last row and last column; a single cell
    // has both corners equal.
    EXPECT_EQ(spy[0], (QList<QVariant>{0, 5, 6, 5, 6}));
    EXPECT_EQ(spy[1], (QList<QVariant>{1, 7, 8, 7, 8}));
    EXPECT_EQ(spy[2], (QList<QVariant>{0, 0, 0, 9, 2}));
    EXPECT_EQ(spy[3], (QList<QVariant>{0, 3, 0, 4, 255})) << "whole rows span every column";

    // The editing commands signal the cells they touched, once each.
    spy.clear();
    // The second line has one field and no line end, but the pasted block is as wide as its
    // longest line, so the signal covers rows 1 to 2 and columns 1 to 2.
    ASSERT_TRUE(m.pasteText(0, 1, 1, "1\t2\r\n3"));
    ASSERT_TRUE(m.sort(0, {1, 1, 2, 2}, {{1, false}}, false));
    ASSERT_TRUE(m.insertCells(0, SheetRange::Cell(1, 1), InsertShift::Down));
    ASSERT_TRUE(m.deleteCells(0, SheetRange::Cell(1, 1), DeleteShift::Left));
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy[0], (QList<QVariant>{0, 1, 1, 2, 2}));
    EXPECT_EQ(spy[1], (QList<QVariant>{0, 1, 1, 2, 2}));
    // A shift changes everything beyond the range too. Inserting downwards touches column 1 to the
    // last row, and deleting to the left touches row 1 to the last column.
    EXPECT_EQ(spy[2], (QList<QVariant>{0, 1, 1, 16383, 1}));
    EXPECT_EQ(spy[3], (QList<QVariant>{0, 1, 1, 1, 255}));
}

TEST(SheetModel, ChangesHeldBackAreToldOnceAsTheirRectangle)
{
    SheetModel m;
    m.setSheetCount(2);
    QSignalSpy spy(&m, &SheetModel::cellsChanged);
    m.beginChanges();
    m.setNumber(0, 5, 6, 1.0);
    m.beginChanges(); // nested: the outer end tells
    m.setNumber(0, 9, 2, 2.0);
    m.setText(1, 7, 8, "t");
    m.endChanges();
    m.clear(0, SheetRange::Rows(3, 3));
    m.setNumber(0, 16384, 0, 1.0); // refused: nothing to tell
    EXPECT_EQ(spy.count(), 0) << "held back";
    EXPECT_DOUBLE_EQ(m.number(0, 9, 2), 2.0) << "the cells change at once";
    m.endChanges();
    ASSERT_EQ(spy.count(), 2);
    // One rectangle per sheet encloses all its changes. Here cells (5,6) and (9,2) and the whole
    // of row 3 join to rows 3 to 9 and columns 0 to 255, so a receiver must expect cells in it
    // that did not change.
    EXPECT_EQ(spy[0], (QList<QVariant>{0, 3, 0, 9, 255}));
    EXPECT_EQ(spy[1], (QList<QVariant>{1, 7, 8, 7, 8}));
    spy.clear();
    m.endChanges(); // one end too many changes nothing
    m.setNumber(0, 1, 1, 3.0);
    ASSERT_EQ(spy.count(), 1) << "told at once again";
    m.beginChanges();
    m.endChanges();
    EXPECT_EQ(spy.count(), 1) << "nothing changed, nothing told";
}

TEST(SheetModel, FormatsShowInTheTextAndSurviveClearingContents)
{
    SheetModel m;
    m.setNumber(0, 0, 0, 2.0 / 3.0);
    EXPECT_EQ(m.text(0, 0, 0), "0.6666666667");
    ASSERT_TRUE(m.setFormat(0, {0, 0, 4, 255}, "0.000"));
    EXPECT_EQ(m.text(0, 0, 0), "0.667");
    EXPECT_EQ(m.number(0, 0, 0), 2.0 / 3.0) << "the value keeps its precision";
    // Cell (4,255) is the last corner of the range and never held a value, so formats are kept for
    // empty cells as well. Row 5 is the first one outside.
    EXPECT_EQ(m.formatCode(0, 4, 255), "0.000");
    EXPECT_EQ(m.formatCode(0, 5, 0), "General");
    m.clear(0, SheetRange::Cell(0, 0), ClearKind::Contents);
    EXPECT_EQ(m.cellType(0, 0, 0), CellType::Empty);
    EXPECT_EQ(m.formatCode(0, 0, 0), "0.000");
    // The cell was emptied but its format stayed, so a new number takes it on at once.
    m.setNumber(0, 0, 0, 1.0);
    EXPECT_EQ(m.text(0, 0, 0), "1.000");
    m.clear(0, SheetRange::Cell(0, 0), ClearKind::Formats);
    EXPECT_EQ(m.text(0, 0, 0), "1");
    m.clear(0, {0, 0, 4, 255}, ClearKind::All);
    EXPECT_EQ(m.formatCode(0, 4, 255), "General");
    EXPECT_EQ(m.lastRow(0), -1);
}

TEST(SheetModel, ClearTakesWholeRowsAndRejectsRangesOutside)
{
    SheetModel m;
    // The first, last and one middle column stand for the full width, which a range of whole rows
    // has to cover.
    for (int c : {0, 100, 255})
        for (int r = 0; r < 6; ++r)
            m.setNumber(0, r, c, r);
    EXPECT_TRUE(m.clear(0, SheetRange::Rows(2, 3)));
    for (int c : {0, 100, 255}) {
        EXPECT_EQ(m.cellType(0, 1, c), CellType::Number);
        EXPECT_EQ(m.cellType(0, 2, c), CellType::Empty);
        EXPECT_EQ(m.cellType(0, 3, c), CellType::Empty);
        EXPECT_EQ(m.cellType(0, 4, c), CellType::Number);
    }
    // The last row is one past the sheet. The range is refused as a whole instead of being cut to
    // fit, so the valid cells in it keep their contents.
    EXPECT_FALSE(m.clear(0, {0, 0, 16384, 0}));
    EXPECT_EQ(m.cellType(0, 0, 0), CellType::Number);
}

TEST(SheetModel, ExtentsFollowWritesAndClears)
{
    SheetModel m;
    EXPECT_EQ(m.lastRow(0), -1);
    EXPECT_EQ(m.lastColumn(0), -1);
    EXPECT_EQ(m.lastRowInColumn(0, 3), -1);
    m.setNumber(0, 4, 3, 1.0);
    m.setText(0, 700, 9, "far");
    EXPECT_EQ(m.lastRowInColumn(0, 3), 4);
    EXPECT_EQ(m.lastRow(0), 700);
    EXPECT_EQ(m.lastColumn(0), 9);
    m.setFormat(0, {9000, 20, 9000, 20}, "0.000");
    EXPECT_EQ(m.lastRow(0), 700) << "a format alone is no content";
    EXPECT_EQ(m.lastColumn(0), 9);
    // This cell set both extents. With it gone they must fall back to the remaining cell at row 4,
    // column 3, so they follow the present contents and not the furthest cell ever written.
    m.clear(0, SheetRange::Cell(700, 9));
    EXPECT_EQ(m.lastRow(0), 4);
    EXPECT_EQ(m.lastColumn(0), 3);
}

TEST(SheetModel, EmptySheetsCostNothingAndAFullSheetStaysSmall)
{
    SheetModel m;
    m.setSheetCount(2);
    // The bound only holds if storage is taken when cells are written, not when a sheet is
    // created.
    EXPECT_LT(m.sheet(0).cells().bytesUsed(), 64u);
    EXPECT_LT(m.sheet(1).cells().bytesUsed(), 64u);
    for (int c = 0; c < 256; ++c)
        for (int r = 0; r < 16384; ++r)
            m.setNumber(1, r, c, r + c * 0.5);
    EXPECT_EQ(m.number(1, 16383, 255), 16383 + 127.5);
    // The sheet has 16384 * 256 = 4194304 cells, so 60 MiB allows 15 bytes for each. The 8-byte
    // doubles alone take 32 MiB, which leaves less than 7 bytes a cell for types, formats and
    // bookkeeping.
    EXPECT_LT(m.sheet(1).cells().bytesUsed(), size_t(60) << 20);
    // Emptying it again gives everything back.
    m.clear(1, SheetRange::Rows(0, 16383), ClearKind::All);
    // The same bound as for a new sheet, so clearing must release the storage and not merely mark
    // the cells as empty.
    EXPECT_LT(m.sheet(1).cells().bytesUsed(), 64u);
}

TEST(SheetModel, ColumnHeadingsAreOneSetForAllSheets)
{
    SheetModel m;
    m.setSheetCount(2);
    EXPECT_EQ(m.columnHeading(0), "A");
    EXPECT_EQ(m.columnHeading(255), "IV");
    EXPECT_EQ(m.columnHeading(256), "");
    QSignalSpy spy(&m, &SheetModel::columnHeadingChanged);
    m.setColumnHeading(3, "D\nArea\n(mm^2)");
    m.setColumnHeading(3, "D\nArea\n(mm^2)"); // unchanged: no signal
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(m.columnHeading(3), "D\nArea\n(mm^2)");
    // A null text does not blank the heading but brings back the column's own letters.
    m.setColumnHeading(3, QString());
    EXPECT_EQ(m.columnHeading(3), "D");
}

TEST(SheetModel, SheetsNamesRowHeadingsWidthsAndRowCount)
{
    SheetModel m;
    QSignalSpy active(&m, &SheetModel::activeSheetChanged);
    m.setSheetCount(2);
    EXPECT_EQ(m.sheetName(1), "Sheet2");
    m.setSheetName(0, "Data");
    m.setSheetName(1, "Statistics");
    EXPECT_EQ(m.sheetName(0), "Data");
    m.setActiveSheet(1);
    m.setActiveSheet(5); // no such sheet
    EXPECT_EQ(m.activeSheet(), 1);
    // This removes the active sheet, so the active index must move to one that still exists.
    m.setSheetCount(1);
    EXPECT_EQ(m.activeSheet(), 0);
    // The two signals are the switch to sheet 1 and the fall back to sheet 0. The request for
    // sheet 5 is ignored without one.
    EXPECT_EQ(active.count(), 2);

    m.setSheetCount(2);
    EXPECT_EQ(m.rowHeading(1, 0), "1");
    m.setRowHeading(1, 0, "Mean");
    EXPECT_EQ(m.rowHeading(1, 0), "Mean");
    // Row headings belong to a single sheet, unlike column headings, and default to the row number
    // counted from 1.
    EXPECT_EQ(m.rowHeading(0, 0), "1");

    EXPECT_EQ(m.columnWidth(0, 7), Sheet::kDefaultColumnWidth);
    m.setColumnWidth(0, 7, 4000);
    EXPECT_EQ(m.columnWidth(0, 7), 4000);
    EXPECT_EQ(m.columnWidth(1, 7), Sheet::kDefaultColumnWidth);

    // The number at row 12 and the format at row 300 both lie past the new end of ten rows. The
    // format counts as no content but does take storage, so the size check below covers it too.
    m.setNumber(1, 12, 0, 1.0);
    m.setFormat(1, SheetRange::Cell(300, 0), "0.000");
    m.setRowCount(1, 10);
    EXPECT_LT(m.sheet(1).cells().bytesUsed(), 64u) << "nothing is kept below the end";
    EXPECT_EQ(m.rowCount(1), 10);
    EXPECT_EQ(m.cellType(1, 12, 0), CellType::Empty) << "rows past the end go";
    // Writes follow the sheet's own row count: with ten rows, index 9 is the last that is
    // accepted.
    EXPECT_FALSE(m.setNumber(1, 10, 0, 1.0));
    EXPECT_TRUE(m.setNumber(1, 9, 0, 1.0));
}

TEST(SheetModel, ProtectionStopsUserEditsButNotTheProgramsWrites)
{
    SheetModel m;
    m.setSheetCount(2);
    QSignalSpy spy(&m, &SheetModel::protectionChanged);
    m.setProtected(1, true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(m.isProtected(1));
    EXPECT_FALSE(m.isEditable(1, 0, 0));
    EXPECT_TRUE(m.isEditable(0, 0, 0));
    // Plain setNumber and clear calls ignore the protection, so code that writes on behalf of the
    // user has to ask isEditable first. The editing commands below check it themselves.
    EXPECT_TRUE(m.setNumber(1, 0, 0, 3.0));
    EXPECT_TRUE(m.clear(1, SheetRange::Cell(0, 0)));
    EXPECT_FALSE(m.pasteText(1, 0, 0, "1\t2"));
    QString cut;
    EXPECT_FALSE(m.cut(1, SheetRange::Cell(0, 0), &cut));
    EXPECT_FALSE(m.insertCells(1, SheetRange::Cell(0, 0), InsertShift::Down));
    EXPECT_FALSE(m.sort(1, {0, 0, 5, 0}, {{0, true}}, false));
}

TEST(SheetModel, ScrollPositionIsKeptPerSheetAndLimited)
{
    SheetModel m;
    m.setSheetCount(2);
    m.setTopRow(0, 500);
    m.setLeftColumn(1, 12);
    EXPECT_EQ(m.topRow(0), 500);
    EXPECT_EQ(m.topRow(1), 0);
    EXPECT_EQ(m.leftColumn(1), 12);
    // Positions out of range are moved to the nearest valid one, not refused: 99999 becomes 16383
    // and -4 becomes 0.
    m.setTopRow(0, 99999);
    m.setLeftColumn(0, -4);
    EXPECT_EQ(m.topRow(0), 16383);
    EXPECT_EQ(m.leftColumn(0), 0);
}

TEST(SheetModel, CopyAndPasteTabSeparatedText)
{
    SheetModel m;
    fillColumn(m, 0, {1.5, "two", QVariant(), 4.0});
    fillColumn(m, 1, {"a\tb", 0.25});
    m.setFormat(0, SheetRange::Cell(0, 0), "0.000");
    const QString text = m.copyText(0, {0, 0, 3, 1});
    // Copying takes the shown text, so 1.5 leaves as 1.500. A field with a tab in it is quoted,
    // since the tab would otherwise split it in two; the empty third row is a lone tab, and the
    // last line ends in a line break like the others.
    EXPECT_EQ(text, "1.500\t\"a\tb\"\r\ntwo\t0.25\r\n\t\r\n4\t\r\n");

    SheetModel other;
    ASSERT_TRUE(other.pasteText(0, 10, 5, text));
    EXPECT_EQ(other.number(0, 10, 5), 1.5);
    EXPECT_EQ(other.text(0, 10, 6), "a\tb");
    EXPECT_EQ(other.text(0, 11, 5), "two");
    EXPECT_EQ(other.cellType(0, 12, 5), CellType::Empty);
    EXPECT_EQ(other.number(0, 13, 5), 4.0);
    // A block that would leave the sheet is refused whole.
    EXPECT_FALSE(other.pasteText(0, 16382, 0, text));
    // Four rows starting at 16382 would end at 16385. The last row is still 13, so the two rows
    // that would have fitted were not written either.
    EXPECT_EQ(other.lastRow(0), 13);

    QString cut;
    ASSERT_TRUE(m.cut(0, {0, 0, 0, 1}, &cut));
    EXPECT_EQ(cut, "1.500\t\"a\tb\"\r\n");
    EXPECT_EQ(m.cellType(0, 0, 0), CellType::Empty);
    EXPECT_EQ(m.formatCode(0, 0, 0), "0.000") << "cut takes contents only";
}

TEST(SheetModel, SortOrdersRowsByKeysKeepingRowsTogether)
{
    SheetModel m;
    fillColumn(m, 0, {"Name", "b", "a", "c", "B", QVariant(), 3.0});
    fillColumn(m, 1, {"Value", 2.0, 9.0, 1.0, 2.0, 7.0, 5.0});
    // The tags are never used as a key; they name each row, so the order of tags shows where whole
    // rows went.
    fillColumn(m, 2, {"Tag", "r1", "r2", "r3", "r4", "r5", "r6"});
    // A key is a column and an ascending flag, and the final true holds row 0 in place as a
    // header. Values come out as 1, 2, 2, 5, 7, 9; Name decides only between the two rows with 2.
    ASSERT_TRUE(m.sort(0, {0, 0, 6, 2}, {{1, true}, {0, false}}, true));
    EXPECT_EQ(columnTexts(m, 2, 7), (QStringList{"Tag", "r3", "r1", "r4", "r6", "r5", "r2"}))
        << "ties on Value keep input order, since b and B compare equal";
    ASSERT_TRUE(m.sort(0, {0, 0, 6, 2}, {{0, true}}, true));
    EXPECT_EQ(columnTexts(m, 0, 7), (QStringList{"Name", "3", "a", "b", "B", "c", ""}))
        << "numbers, then texts without regard to case, empty cells last";
    // The range starts below the header, so no header flag is needed. The b stays before the B
    // here too, which means a descending sort cannot simply reverse an ascending result.
    ASSERT_TRUE(m.sort(0, {1, 0, 6, 2}, {{0, false}}, false));
    EXPECT_EQ(columnTexts(m, 0, 7), (QStringList{"Name", "c", "b", "B", "a", "3", ""}))
        << "descending still puts empty cells last";
    EXPECT_FALSE(m.sort(0, {1, 0, 6, 1}, {{2, true}}, false)) << "key outside the range";
    // A sort needs at least one key.
    EXPECT_FALSE(m.sort(0, {1, 0, 6, 2}, {}, false));
}

TEST(SheetModel, InsertCellsShiftsAndRefusesToPushContentsOffTheSheet)
{
    SheetModel m;
    fillColumn(m, 0, {1.0, 2.0, 3.0});
    fillColumn(m, 1, {10.0, 20.0, 30.0});
    m.setFormat(0, SheetRange::Cell(1, 0), "0.000");
    // Only the columns of the range shift: 2 and 3 move down in column 0 while column 1 stays
    // level.
    ASSERT_TRUE(m.insertCells(0, {1, 0, 1, 0}, InsertShift::Down));
    EXPECT_EQ(columnTexts(m, 0, 4), (QStringList{"1", "", "2.000", "3"})) << "the format moves with its cell";
    EXPECT_EQ(columnTexts(m, 1, 3), (QStringList{"10", "20", "30"}));
    ASSERT_TRUE(m.insertCells(0, {0, 0, 0, 0}, InsertShift::Right));
    EXPECT_EQ(m.text(0, 0, 1), "1");
    EXPECT_EQ(m.text(0, 0, 2), "10");
    EXPECT_EQ(m.text(0, 1, 1), "20") << "other rows stay";
    // Only the rows of the range count here, so the empty column 5 does as well as any other. The
    // 20 moves from row 1 to row 2.
    ASSERT_TRUE(m.insertCells(0, SheetRange::Cell(1, 5), InsertShift::EntireRow));
    EXPECT_EQ(m.text(0, 2, 1), "20");
    EXPECT_EQ(m.cellType(0, 1, 1), CellType::Empty);
    m.setColumnWidth(0, 1, 3000);
    ASSERT_TRUE(m.insertCells(0, SheetRange::Cell(0, 0), InsertShift::EntireColumn));
    EXPECT_EQ(m.text(0, 0, 2), "1");
    EXPECT_EQ(m.columnWidth(0, 2), 3000) << "widths move with whole columns";
    EXPECT_EQ(m.columnWidth(0, 1), Sheet::kDefaultColumnWidth);

    m.setNumber(0, 16383, 4, 9.0);
    const int before = m.lastRow(0);
    // The 9 in the last row would be pushed off the sheet, so nothing moves at all. The same rule
    // holds sideways for the text in column 255 below.
    EXPECT_FALSE(m.insertCells(0, SheetRange::Cell(0, 4), InsertShift::Down));
    EXPECT_EQ(m.number(0, 16383, 4), 9.0);
    EXPECT_EQ(m.lastRow(0), before);
    m.setText(0, 3, 255, "edge");
    EXPECT_FALSE(m.insertCells(0, SheetRange::Cell(3, 0), InsertShift::Right));
    EXPECT_EQ(m.text(0, 3, 255), "edge");
}

TEST(SheetModel, DeleteCellsShiftsTheRestBack)
{
    SheetModel m;
    fillColumn(m, 0, {1.0, 2.0, 3.0, 4.0});
    fillColumn(m, 1, {10.0, 20.0, 30.0, 40.0});
    fillColumn(m, 2, {100.0, 200.0});
    // Rows 1 and 2 of column 0 go, so the 4 rises from row 3 to row 1 and the places it leaves
    // become empty.
    ASSERT_TRUE(m.deleteCells(0, {1, 0, 2, 0}, DeleteShift::Up));
    EXPECT_EQ(columnTexts(m, 0, 4), (QStringList{"1", "4", "", ""}));
    ASSERT_TRUE(m.deleteCells(0, SheetRange::Cell(0, 0), DeleteShift::Left));
    EXPECT_EQ(m.text(0, 0, 0), "10");
    EXPECT_EQ(m.text(0, 0, 1), "100");
    EXPECT_EQ(m.cellType(0, 0, 2), CellType::Empty);
    EXPECT_EQ(m.text(0, 1, 0), "4") << "other rows stay";
    // Column 9 is empty, yet row 0 goes across the whole sheet, and the old row 1 with 4 and 20
    // takes its place.
    ASSERT_TRUE(m.deleteCells(0, SheetRange::Cell(0, 9), DeleteShift::EntireRow));
    EXPECT_EQ(m.text(0, 0, 0), "4");
    EXPECT_EQ(m.text(0, 0, 1), "20");
    m.setColumnWidth(0, 1, 5000);
    ASSERT_TRUE(m.deleteCells(0, SheetRange::Cell(0, 0), DeleteShift::EntireColumn));
    EXPECT_EQ(m.text(0, 0, 0), "20");
    EXPECT_EQ(m.columnWidth(0, 0), 5000);
    // The columns move left with their widths, and the one that comes in at the right edge starts
    // with the default width.
    EXPECT_EQ(m.columnWidth(0, 255), Sheet::kDefaultColumnWidth);
}

TEST(SheetModel, ReplaceSheetsTakesTheReadersSheetsAndKeepsHeadings)
{
    SheetModel m;
    m.setSheetCount(2);
    // Sheet 1 will not exist after the replacement, so this makes the active index have to fall
    // back to 0.
    m.setActiveSheet(1);
    m.setColumnHeading(0, "A\nArea");
    QSignalSpy reset(&m, &SheetModel::sheetsReset);
    auto s = std::make_unique<Sheet>("Data");
    // The sheet is filled before the model owns it, so the model learns of these cells only from
    // the replacement.
    s->cells().setNumber(3, 3, 8.0);
    std::vector<std::unique_ptr<Sheet>> sheets;
    sheets.push_back(std::move(s));
    // Ownership passes to the model with the vector, so neither s nor sheets may be used for the
    // sheet afterwards.
    m.replaceSheets(std::move(sheets));
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(m.sheetCount(), 1);
    EXPECT_EQ(m.activeSheet(), 0);
    EXPECT_EQ(m.number(0, 3, 3), 8.0);
    EXPECT_EQ(m.columnHeading(0), "A\nArea");
}
