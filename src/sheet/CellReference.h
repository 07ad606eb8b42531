#pragma once
#include <QString>

// Column letters A..IV and cell references such as "B12" for the sheet's 256 columns.
namespace CellReference {

// 0 -> "A", 25 -> "Z", 26 -> "AA", 255 -> "IV"; an empty text outside 0..255.
QString ColumnLetters(int column);
// "B12" (letters case-insensitive, blanks around allowed) -> zero-based row 11, column 1.
// False for anything else, for row 0 and for a cell beyond the given size.
bool Parse(QStringView text, int* row, int* column, int rows = 16384, int columns = 256);

} // namespace CellReference
