/*
 * Checks the statistics computed for one data column and the sheet that displays them.
 * CColumnStatistics is built from a SheetModel and a column number and then asked, row by row,
 * whether a value is shown and what it is. InitStatisticsSheet prepares headings and number
 * formats, and UpdateStatisticsSheet fills that sheet from the data. Data lives on sheet 0 and
 * statistics on sheet 1, with one row per statistic in the order of S::Row. CColumnStatistics and
 * the progress callback count columns from 1, the model from 0.
 */
#include "core/StringTable.h"
#include "sheet/SheetModel.h"
#include "worksheet/ColumnStatistics.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using S = CColumnStatistics;
using Cell = QVariant; // double, QString, or invalid for a cell left empty

// Cells are written downwards from row 0. An invalid Cell is skipped, not cleared, so a second
// call on the same book leaves old contents in rows it has no value for. Calling it after
// InitStatisticsSheet keeps the prepared second sheet, which the update tests rely on.
SheetModel& bookWithColumn(SheetModel& book, int column, const std::vector<Cell>& cells)
{
    book.setSheetCount(2);
    for (size_t r = 0; r < cells.size(); ++r) {
        if (cells[r].typeId() == QMetaType::Double)
            book.setNumber(0, int(r), column, cells[r].toDouble());
        else if (cells[r].isValid())
            book.setText(0, int(r), column, cells[r].toString());
    }
    return book;
}

// The values stand in the order of S::Row: mean, deviation, standard error, 95% and 99%
// confidence, count, minimum, maximum, smallest positive, non-numbers.
struct Expected {
    std::optional<double> row[S::kRows]; // nullopt: the value is not shown
};

struct Case {
    const char* name;
    std::vector<Cell> cells;
    Expected expected;
};

constexpr std::nullopt_t no = std::nullopt;

// Hand-worked: 1, 2, 3: mean 2, squares 1 + 0 + 1 over 2 gives sd 1, se 1/sqrt(3);
// t(1.96, 2) = 1.96 + 0.9783 + 0.2783 + 0.0597 + 0.0058 - 0.0014 (the five terms).
const double kRoot3 = std::sqrt(3.0);
// -5, 0.5, 0.25, 9: mean 1.1875; squared deviations 38.28515625, 0.47265625, 0.87890625,
// 61.03515625 sum to 100.671875, over 3.
const double kMixedSd = std::sqrt(100.671875 / 3);

} // namespace

TEST(StudentT, FiveTermExpansionAtDocumentedPoints)
{
    // The exact quantile for two degrees is about 4.303, outside this tolerance, so the check pins
    // the expansion itself and not the true distribution.
    EXPECT_NEAR(StudentT(1.96, 2), 4.2936, 5e-4);
    EXPECT_NEAR(StudentT(1.96, 9), 2.2622, 5e-5);
    // The expansion is known to run low at one degree of freedom (true value 12.71).
    EXPECT_NEAR(StudentT(1.96, 1), 12.03, 0.01);
    // Many degrees of freedom approach the normal quantile.
    EXPECT_NEAR(StudentT(2.576, 100000), 2.576, 1e-4);
}

TEST(ColumnStatistics, ValuesAndWhatIsShown)
{
    // The confidence rows hold t times the standard error, with one degree of freedom fewer than
    // there are numbers. Three numbers with deviation 1 therefore give t(1.96, 2) / sqrt(3).
    const double t95nu2 = StudentT(1.96, 2), t99nu2 = StudentT(2.576, 2);
    // In the gap case the numbers 4 and 6 sit in rows 0 and 4, so three rows between them count as
    // non-numbers. Their mean is 5, the squares 1 + 1 over 1 give a deviation of sqrt(2), and
    // dividing by sqrt(2) gives a standard error of 1.
    const Case cases[] = {
        {"three numbers and a text",
         {1.0, 2.0, 3.0, QString("x")},
         {{2.0, 1.0, 1 / kRoot3, t95nu2 / kRoot3, t99nu2 / kRoot3, 3.0, 1.0, 3.0, 1.0, 1.0}}},
        {"gap between filled rows counts as non-numbers",
         {4.0, Cell(), Cell(), Cell(), 6.0},
         {{5.0, std::sqrt(2.0), 1.0, StudentT(1.96, 1) * 1.0, StudentT(2.576, 1) * 1.0, 2.0, 4.0, 6.0, 4.0, 3.0}}},
        {"single positive number", {7.5}, {{7.5, no, no, no, no, 1.0, 7.5, 7.5, 7.5, 0.0}}},
        {"single zero has no smallest positive", {0.0}, {{0.0, no, no, no, no, 1.0, 0.0, 0.0, no, 0.0}}},
        {"only negatives",
         {-1.0, -3.0},
         {{-2.0, std::sqrt(2.0), 1.0, StudentT(1.96, 1), StudentT(2.576, 1), 2.0, -3.0, -1.0, no, 0.0}}},
        {"texts only", {QString("a"), QString("--")}, {{no, no, no, no, no, 0.0, no, no, no, 2.0}}},
        {"smallest positive among mixed signs",
         {-5.0, 0.5, 0.25, 9.0},
         {{1.1875, kMixedSd, kMixedSd / 2, StudentT(1.96, 3) * kMixedSd / 2, StudentT(2.576, 3) * kMixedSd / 2, 4.0,
           -5.0, 9.0, 0.25, 0.0}}},
        {"empty column", {}, {{no, no, no, no, no, no, no, no, no, no}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SheetModel book;
        bookWithColumn(book, 2, c.cells);
        // Column 2 of the model is column 3 here, because the constructor counts from 1.
        const S stats(book, 3);
        for (int r = 0; r < S::kRows; ++r) {
            SCOPED_TRACE(r);
            const auto& want = c.expected.row[r];
            // Validity comes first: a row marked as not shown has no expected number to compare. A
            // mismatch ends the whole test, so later cases do not run.
            ASSERT_EQ(stats.IsValid(S::Row(r)), want.has_value());
            if (want) {
                EXPECT_NEAR(stats.Value(S::Row(r)), *want, 1e-9);
            }
        }
    }
}

TEST(ColumnStatistics, TenNumbersGiveConfidenceFromNineDegrees)
{
    SheetModel book;
    std::vector<Cell> cells;
    for (int i = 1; i <= 10; ++i)
        cells.push_back(double(i));
    bookWithColumn(book, 0, cells);
    const S stats(book, 1);
    const double sd = std::sqrt(82.5 / 9); // squares about 5.5 sum to 82.5
    EXPECT_NEAR(stats.Value(S::StdDev), sd, 1e-12);
    // Dividing by the standard error leaves the bare t factor, which for ten numbers belongs to
    // nine degrees of freedom.
    EXPECT_NEAR(stats.Value(S::Conf95) / (sd / std::sqrt(10.0)), 2.2622, 5e-5);
}

TEST(ColumnStatistics, EmptyTextAtTheEndDoesNotExtendTheColumn)
{
    SheetModel book;
    bookWithColumn(book, 0, {1.0, 2.0});
    book.setText(0, 5, 0, QString()); // writing an empty text leaves the cell empty
    const S stats(book, 1);
    // If the empty text in row 5 extended the column, rows 2 to 5 would count as four non-numbers.
    EXPECT_EQ(stats.Value(S::NonNumbers), 0.0);
    EXPECT_EQ(stats.Value(S::Count), 2.0);
}

TEST(StatisticsSheet, InitialisationWritesHeadingsFormatsAndSize)
{
    SheetModel book;
    InitStatisticsSheet(book);
    ASSERT_EQ(book.sheetCount(), 2);
    const char* headings[] = {"Mean", "Std Dev", "Std Err", "95% Conf", "99% Conf", "# Nums", "Min", "Max", "Min Pos", "Non Num"};
    for (int r = 0; r < 10; ++r) {
        EXPECT_EQ(book.rowHeading(1, r), headings[r]);
        // The two counts are shown as plain integers, the other rows with three decimals. Column
        // 255 is the last one of the sheet, so the format has to reach across the full row.
        const bool count = r == 5 || r == 9;
        EXPECT_EQ(book.formatCode(1, r, 255), count ? "General" : "0.000") << r;
    }
    EXPECT_EQ(book.rowCount(1), 10);
}

TEST(StatisticsSheet, UpdateFillsEveryColumnAndClearsOnesEmptiedSince)
{
    SheetModel book;
    InitStatisticsSheet(book);
    bookWithColumn(book, 0, {1.0, 2.0, 3.0});
    bookWithColumn(book, 3, {10.0, QString("x")});
    book.setColumnWidth(0, 3, 5000);
    std::vector<int> seen;
    // Columns B and C are empty but still reported. The count is 4 because the data ends at column
    // D.
    UpdateStatisticsSheet(book, [&](int column, int count) {
        seen.push_back(column);
        EXPECT_EQ(count, 4);
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(book.number(1, 0, 0), 2.0);
    EXPECT_EQ(book.text(1, 0, 0), "2.000");
    EXPECT_EQ(book.text(1, 5, 0), "3");
    EXPECT_EQ(book.number(1, 9, 3), 1.0);
    EXPECT_EQ(book.cellType(1, 1, 3), CellType::Empty); // one number: no deviation
    // The width set on the data sheet is carried over, so the columns of both sheets line up.
    EXPECT_EQ(book.columnWidth(1, 3), 5000);
    EXPECT_EQ(book.activeSheet(), 1);

    // Column D emptied: its statistics go at the next update although sheet 1 ends at A.
    book.clear(0, {0, 3, 1, 3});
    // A loop bounded by the data's last column would now stop at A and leave the old figures of D
    // standing.
    UpdateStatisticsSheet(book);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(book.cellType(1, r, 3), CellType::Empty) << r;
    EXPECT_EQ(book.number(1, 0, 0), 2.0);
}

TEST(StatisticsSheet, ValuesBeyondTheLargestDoubleLeaveNoEarlierValueStanding)
{
    SheetModel book;
    InitStatisticsSheet(book);
    bookWithColumn(book, 0, {1.0, 2.0});
    UpdateStatisticsSheet(book);
    // These two assertions establish that numbers were there before, so the later checks for empty
    // cells prove a removal.
    ASSERT_EQ(book.number(1, S::Mean, 0), 1.5);
    ASSERT_EQ(book.cellType(1, S::StdDev, 0), CellType::Number);
    // The sum overflows: no mean or deviation can be shown, and the old ones must go.
    bookWithColumn(book, 0, {1e308, 1e308});
    // 1e308 + 1e308 exceeds the largest double, about 1.798e308. Everything derived from the sum
    // is lost with it, while the maximum and the count do not depend on the sum and stay.
    UpdateStatisticsSheet(book);
    for (int r : {S::Mean, S::StdDev, S::StdErr, S::Conf95, S::Conf99})
        EXPECT_EQ(book.cellType(1, r, 0), CellType::Empty) << r;
    EXPECT_EQ(book.number(1, S::Max, 0), 1e308);
    EXPECT_EQ(book.number(1, S::Count, 0), 2);
}
