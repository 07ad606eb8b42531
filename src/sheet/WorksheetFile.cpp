/*
 * Turns file content into a one-sheet workbook and one sheet back into file bytes. Read loads the
 * file and hands its bytes to ReadBytes, which picks a parser from the type DetectType finds in
 * the content. The parser fills a sheet of its own, and the workbook and the caller's type are
 * touched only after it succeeds. WriteBytes goes the other way but only builds the bytes, so
 * putting them on disk stays with its caller.
 */
#include "WorksheetFile.h"

#include "Biff.h"
#include "CellReference.h"
#include "Cp1252.h"
#include "OleStorage.h"
#include "TabText.h"

#include <QFile>
#include <QFileInfo>

namespace WorksheetFile {

namespace {
// A full sheet of numbers as text is under 100 MB; anything far larger is no worksheet.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

// Earlier data files begin with this record type; they are never taken for text.
bool isLegacyDataFile(QByteArrayView b)
{
    return b.size() >= 2 && uint8_t(b[0]) == 0x88 && uint8_t(b[1]) == 0x88;
}

Result fromBiff(Biff::ReadResult r)
{
    switch (r) {
    case Biff::ReadResult::Ok: return Result::Ok;
    case Biff::ReadResult::Unsupported: return Result::Unsupported;
    case Biff::ReadResult::Corrupt: break;
    }
    return Result::OpenFailed;
}
} // namespace

bool IsValidType(int type) { return type == Excel4 || type == TabText || type == Excel5 || type == TabValues; }

int DetectType(QByteArrayView b)
{
    // The compound-file signature holds control characters no text has; a BIFF record
    // header holds a NUL byte.
    if (OleStorage::IsOle(b))
        return Excel5;
    // Must come before the NUL test below: a BIFF header holds a NUL byte, so that test would turn
    // an Excel 4 file away with 0.
    if (Biff::StartsWithBof(b))
        return Excel4;
    if (isLegacyDataFile(b) || b.contains('\0'))
        return 0;
    return TabText;
}

Result ReadBytes(QByteArrayView bytes, SheetModel& book, int* type)
{
    auto sheet = std::make_unique<Sheet>();
    // Stands when DetectType gives 0, since none of the branches below then runs.
    Result result = Result::NotRecognised;
    const int detected = DetectType(bytes);
    if (detected == Excel5) {
        QByteArray stream;
        const char* name = nullptr;
        switch (OleStorage::ReadStream(bytes, {"Book", "Workbook"}, &stream, &name)) {
        case OleStorage::Result::Ok:
            result = fromBiff(Biff::Read(stream, sheet.get()));
            break;
        case OleStorage::Result::NoStream: result = Result::Unsupported; break; // another program's document
        case OleStorage::Result::NotOle:
        case OleStorage::Result::Corrupt: result = Result::OpenFailed; break;
        }
    } else if (detected == Excel4) {
        // A bare BIFF5 stream reads as Excel 5.
        result = fromBiff(Biff::Read(bytes, sheet.get()));
    } else if (detected == TabText) {
        sheet->name = QStringLiteral("Sheet1");
        result = TabText::Read(Cp1252::DecodeUtf8OrCp1252(bytes), sheet.get()) ? Result::Ok : Result::OpenFailed;
    }
    if (result != Result::Ok)
        return result;
    // DetectType gives Excel4 (2) for a bare stream of either version; one that opens with 09 08
    // is passed back as Excel5 (4).
    if (detected == Excel4 && bytes.size() >= 2 && uint8_t(bytes[0]) == 0x09 && uint8_t(bytes[1]) == 0x08)
        *type = Excel5;
    else
        *type = detected;
    std::vector<std::unique_ptr<Sheet>> sheets;
    sheets.push_back(std::move(sheet));
    book.replaceSheets(std::move(sheets));
    return Result::Ok;
}

Result Read(const QString& path, SheetModel& book, int* type)
{
    QFileInfo info(path);
    if (!info.exists())
        return Result::NotFound;
    // A directory exists but is no file, so it ends here and not as NotFound. The size is tested
    // before readAll so that a huge file is never loaded into memory.
    if (!info.isFile() || info.size() > kMaxFileSize)
        return Result::OpenFailed;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result::OpenFailed;
    const QByteArray bytes = f.readAll();
    // readAll has no failure result of its own; a read that breaks off shows only in error().
    if (f.error() != QFileDevice::NoError)
        return Result::OpenFailed;
    return ReadBytes(bytes, book, type);
}

Result WriteBytes(const SheetModel& book, int sheetIndex, int type, QByteArray* bytes, QString* cutCell)
{
    // Cleared before the checks, so a refused call does not leave the caller with an earlier
    // reference.
    if (cutCell)
        cutCell->clear();
    if (!IsValidType(type))
        return Result::BadType;
    if (!book.isSheet(sheetIndex))
        return Result::WriteFailed;
    const Sheet& sheet = book.sheet(sheetIndex);
    Biff::CutCell cut;
    Result result = Result::Ok;
    switch (type) {
    case Excel5:
        if (!OleStorage::WriteSingleStream(Biff::Write(sheet, Biff::Version::Biff5, &cut), "Book", bytes))
            result = Result::WriteFailed;
        break;
    case Excel4: *bytes = Biff::Write(sheet, Biff::Version::Biff4, &cut); break;
    // Both text types end here, told apart by the last argument of Write. A sheet without cells
    // has a last row below 0 and gives an empty file.
    default: {
        const int lastRow = sheet.cells().lastRow(), lastColumn = sheet.cells().lastColumn();
        *bytes = lastRow < 0 ? QByteArray()
                             : TabText::Write(sheet, 0, 0, lastRow, lastColumn, type == TabText).toUtf8();
        break;
    }
    }
    // Rows count from 0 inside and from 1 in a reference: row 2 of column B becomes "B3".
    if (cutCell && cut.row >= 0)
        *cutCell = CellReference::ColumnLetters(cut.column) + QString::number(cut.row + 1);
    return result;
}

} // namespace WorksheetFile
