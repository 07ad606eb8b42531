#pragma once
#include "Sheet.h"

#include <QByteArray>
#include <QByteArrayView>

// The records of Excel 5 (BIFF5, the "Book" stream of a compound file) and Excel 4
// (BIFF4, a single worksheet stream) files: values, texts in code page 1252, number
// formats and column widths of one sheet.
namespace Biff {

enum class Version { Biff4, Biff5 };
enum class ReadResult { Ok, Corrupt, Unsupported };

// A label record holds at most 255 bytes of text.
constexpr int kMaxLabel = 255;
// The first cell, by row and then column, whose text the records had to cut; row -1 when none.
struct CutCell {
    int row = -1;
    int column = -1;
};
QByteArray Write(const Sheet& sheet, Version version, CutCell* cut = nullptr);

// Reads the first worksheet of a BIFF4 or BIFF5 stream into an empty sheet. Formulas,
// BIFF8 (Excel 97 and later), BIFF2/3 and BIFF4 workbooks are Unsupported; truncated or
// malformed records and cells beyond the sheet are Corrupt.
ReadResult Read(QByteArrayView stream, Sheet* sheet);

// True when the bytes begin with a BIFF beginning-of-file record of any version.
bool StartsWithBof(QByteArrayView bytes);

} // namespace Biff
