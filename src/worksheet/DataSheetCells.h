#pragma once
#include <QString>

class SheetModel;

// The checks and writes of the worksheet's cell interface on its Data sheet (sheet index 0),
// zero-based: a bad row gives kMsgBadRow, then a bad column kMsgBadColumn; a number that is not
// finite is written as the text "--". The worksheet document and the data-file reader share
// them.
namespace DataSheetCells {

constexpr int kDataSheet = 0;

int CheckCell(int column, int row);
// A macro's 1-based row, zero-based; a row no sheet holds stays just outside the sheet (-1 or
// the row count), so it is refused, or named, as the row it was.
int ZeroBasedRow(long long row);
int PutNumber(SheetModel& book, int column, int row, double value);
int PutText(SheetModel& book, int column, int row, const QString& text);
// The 1-based last row of the column whose text is not empty; 0 for an empty or bad column.
int ColumnLength(const SheetModel& book, int column);

} // namespace DataSheetCells
