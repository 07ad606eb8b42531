/*
 * Guards the Data sheet's cells: both writes run the address check before they touch the book, and
 * a number that cannot be stored as one is handed on to the text write.
 */
#include "DataSheetCells.h"

#include "core/MessageIds.h"
#include "sheet/SheetModel.h"

#include <algorithm>
#include <cmath>

namespace DataSheetCells {

int CheckCell(int column, int row)
{
    if (row < 0 || row >= SheetModel::kRows)
        return kMsgBadRow;
    if (column < 0 || column >= SheetModel::kColumns)
        return kMsgBadColumn;
    return 0;
}

// Clamping before the cast keeps a huge row from wrapping into a valid int: 1 gives 0, 0 gives -1,
// 20000 gives 16384.
int ZeroBasedRow(long long row) { return int(std::clamp(row - 1, -1LL, (long long)SheetModel::kRows)); }

int PutNumber(SheetModel& book, int column, int row, double value)
{
    if (int bad = CheckCell(column, row))
        return bad;
    // The graph and statistics take any cell's number; "--" keeps NaN and infinities out.
    if (!std::isfinite(value))
        return PutText(book, column, row, QStringLiteral("--"));
    book.setNumber(kDataSheet, row, column, value);
    return 0;
}

int PutText(SheetModel& book, int column, int row, const QString& text)
{
    if (int bad = CheckCell(column, row))
        return bad;
    book.setText(kDataSheet, row, column, text);
    return 0;
}

int ColumnLength(const SheetModel& book, int column)
{
    if (column < 0 || column >= SheetModel::kColumns)
        return 0;
    // The last stored cell may show an empty text, so the search walks up to the first one that
    // shows something.
    for (int row = book.lastRowInColumn(kDataSheet, column); row >= 0; --row)
        if (!book.text(kDataSheet, row, column).isEmpty())
            return row + 1;
    return 0;
}

} // namespace DataSheetCells
