#pragma once
#include "Sheet.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Tab-separated text: one row a line, TAB between cells, CRLF line ends. A text holding
// a TAB, a line break or a leading quote, or one that would read back as a number, is
// written in double quotes with inner quotes doubled, so every text comes back as it was.
namespace TabText {

// A whole field that is a finite number in the C locale ("1.5", "-2e-3"); no blanks,
// no "inf" or "nan", no hexadecimal.
bool ParseNumber(QStringView field, double* value);
// The shortest text that reads back as the same double.
QString FormatNumber(double value);

// Calls cell(row, column, field, quoted) for every non-empty field; false from the
// callback stops the walk and gives false. Lines end in CRLF, LF or CR.
bool Parse(QStringView text, const std::function<bool(int, int, QStringView, bool)>& cell);

// Rows 0..last used row and columns 0..last used column of a range of the sheet,
// displayed texts (type 3) or raw values at full precision (type 6).
QString Write(const Sheet& sheet, int row1, int column1, int row2, int column2, bool displayed);

// Fills an empty sheet from text; false when a cell lies beyond the sheet.
bool Read(QStringView text, Sheet* sheet);

} // namespace TabText
