#pragma once
#include "SheetModel.h"

#include <QByteArray>
#include <QString>

// The workbook's files: Excel 5, Excel 4, tab-separated text (displayed texts) and
// tab-separated values only. One sheet is written; reading replaces the workbook with the
// file's sheet only when the whole file was read, so a failed open leaves it as it was.
namespace WorksheetFile {

enum Type { Excel4 = 2, TabText = 3, Excel5 = 4, TabValues = 6 };

enum class Result {
    Ok = 0,
    NotFound,      // no such file
    NotRecognised, // binary data of no format of ours (another reader may know it)
    OpenFailed,    // truncated or corrupt, or cells beyond the sheet
    Unsupported,   // Excel 97 and later, formulas, older BIFF versions
    WriteFailed,
    BadType,
};

bool IsValidType(int type);

// The type a file's content shows: Excel 5 by the compound-file signature, Excel 4 by its
// BIFF record, text when it holds no NUL byte; 0 otherwise. The name is never consulted.
int DetectType(QByteArrayView bytes);

Result ReadBytes(QByteArrayView bytes, SheetModel& book, int* type);
Result Read(const QString& path, SheetModel& book, int* type);

// The file's bytes; the caller puts them on disk. The Excel types hold at most 255
// characters of a text: `cutCell`, when given, receives the reference ("B3") of the first
// cell, by row and then column, whose text had to be cut, or an empty text.
Result WriteBytes(const SheetModel& book, int sheet, int type, QByteArray* bytes, QString* cutCell = nullptr);

} // namespace WorksheetFile
