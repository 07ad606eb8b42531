/*
 * Computes the statistics of each data column and writes them into the same column of the
 * statistics sheet. UpdateStatisticsSheet drives the work: it creates the sheet when needed, then
 * builds a CColumnStatistics per column and has it write its rows. Each value carries a valid
 * flag, and the writer clears the cell of a value without one. Columns are numbered from 1 in
 * these calls and from 0 in the workbook.
 */
#include "ColumnStatistics.h"

#include "DataSheetCells.h"

#include "core/StringTable.h"
#include "sheet/SheetModel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace StatisticsSheet;

namespace {

bool isNumeric(CellType t) { return t == CellType::Number; }

} // namespace

// Approximates Student's t for nu degrees of freedom from the normal quantile z, by a series in 1
// / nu. For z = 1.96 and nu = 10 the terms run 1.96 + 0.237 + 0.028 + 0.003, about 2.228. The
// value nears z as nu grows; nu must not be 0.
double StudentT(double z, int nu)
{
    const double z2 = z * z, z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2, z11 = z9 * z2;
    const double g1 = (z3 + z) / 4;
    const double g2 = (5 * z5 + 16 * z3 + 3 * z) / 96;
    const double g3 = (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / 384;
    const double g4 = (79 * z9 + 776 * z7 + 1482 * z5 - 1920 * z3 - 945 * z) / 92160;
    const double g5 = (27 * z11 + 339 * z9 + 930 * z7 - 1782 * z5 - 765 * z3 + 17955 * z) / 368640;
    const double v = nu;
    return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v) + g5 / (v * v * v * v * v);
}

CColumnStatistics::CColumnStatistics(const SheetModel& book, int column)
{
    const int c = column - 1;
    m_width = book.columnWidth(kDataSheet, c);
    const int last = DataSheetCells::ColumnLength(book, c);
    double sum = 0, minimum = DBL_MAX, maximum = -DBL_MAX, minPositive = DBL_MAX;
    int n = 0, nonNumbers = 0;
    if (last >= 1) {
        // Both counts are valid as soon as the column has any length, so a column of text alone
        // shows a count of 0.
        m_valid[Count] = m_valid[NonNumbers] = true;
        for (int row = 0; row < last; ++row) {
            if (!isNumeric(book.cellType(kDataSheet, row, c))) {
                ++nonNumbers;
                continue;
            }
            const double x = book.number(kDataSheet, row, c);
            sum += x;
            ++n;
            maximum = std::max(maximum, x);
            minimum = std::min(minimum, x);
            if (x > 0) {
                m_valid[MinPositive] = true;
                minPositive = std::min(minPositive, x);
            }
        }
    }
    m_values[Count] = n;
    m_values[NonNumbers] = nonNumbers;
    m_values[MinPositive] = minPositive;
    m_values[Min] = minimum;
    m_values[Max] = maximum;
    // Without a number, minimum and maximum still hold their DBL_MAX starting values; leaving the
    // flags unset keeps those out of the sheet.
    if (n >= 1) {
        m_values[Mean] = sum / n;
        m_valid[Mean] = m_valid[Min] = m_valid[Max] = true;
    }
    // The deviations need the finished mean, hence a second pass with the same test for numbers.
    // From 2, 4 and 6 come a deviation of 2 and a standard error of 2 / sqrt(3), about 1.155. Two
    // numbers are the least that keep n - 1 above 0.
    if (n >= 2) {
        double squares = 0;
        for (int row = 0; row < last; ++row)
            if (isNumeric(book.cellType(kDataSheet, row, c))) {
                const double d = book.number(kDataSheet, row, c) - m_values[Mean];
                squares += d * d;
            }
        const double sd = std::sqrt(squares / (n - 1));
        const double root = std::sqrt(double(n));
        m_values[StdDev] = sd;
        m_values[StdErr] = sd / root;
        m_values[Conf95] = StudentT(1.96, n - 1) * sd / root;
        m_values[Conf99] = StudentT(2.576, n - 1) * sd / root;
        m_valid[StdDev] = m_valid[StdErr] = m_valid[Conf95] = m_valid[Conf99] = true;
    }
}

void CColumnStatistics::WriteStatistics(SheetModel& book, int column) const
{
    const int c = column - 1;
    book.setColumnWidth(kStatisticsSheet, c, m_width);
    for (int r = 0; r < kRows; ++r) {
        // An overflowed sum has no number to show, and must not leave the last one standing.
        if (m_valid[size_t(r)] && std::isfinite(m_values[size_t(r)]))
            book.setNumber(kStatisticsSheet, r, c, m_values[size_t(r)]);
        else
            book.clear(kStatisticsSheet, SheetRange::Cell(r, c), ClearKind::Contents);
    }
}

void InitStatisticsSheet(SheetModel& book)
{
    if (book.sheetCount() < 2)
        book.setSheetCount(2);
    // Heading ids run in step with the row numbers, so a reordered row needs its string moved too.
    for (int r = 0; r < CColumnStatistics::kRows; ++r)
        book.setRowHeading(kStatisticsSheet, r, StringTable::Get(kFirstHeadingId + r));
    book.setRowCount(kStatisticsSheet, CColumnStatistics::kRows);
    // The counts keep the default format.
    const QString fixed3 = QStringLiteral("0.000");
    // The ranges rely on the rows from Mean to Conf99, and from Min to MinPositive, being
    // neighbours.
    book.setFormat(kStatisticsSheet, {CColumnStatistics::Mean, 0, CColumnStatistics::Conf99, SheetModel::kColumns - 1}, fixed3);
    book.setFormat(kStatisticsSheet, {CColumnStatistics::Min, 0, CColumnStatistics::MinPositive, SheetModel::kColumns - 1}, fixed3);
}

void UpdateStatisticsSheet(SheetModel& book, const std::function<void(int, int)>& progress)
{
    if (book.sheetCount() < 2)
        InitStatisticsSheet(book);
    // Covers the wider of the two sheets, so statistics left from a data column that has since
    // been emptied are cleared. With last indices 5 and 3, six columns are visited.
    const int n = std::max(book.lastColumn(kStatisticsSheet), book.lastColumn(kDataSheet)) + 1;
    for (int column = 1; column <= n; ++column) {
        if (progress)
            progress(column, n);
        CColumnStatistics(book, column).WriteStatistics(book, column);
    }
    book.setActiveSheet(kStatisticsSheet);
    book.setTopRow(kStatisticsSheet, 0);
}
