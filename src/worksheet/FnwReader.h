#pragma once
#include <QByteArrayView>
#include <QString>

class SheetModel;

// The earlier product's data files ("*.fnw"): a stream of records whose columns of cells
// are written into the Data sheet (sheet 0) of the given workbook, which should be a fresh
// one: the document swaps it in only on success. Returns 0, kMsgWorksheetOpenFailed,
// kMsgReadError, kMsgNotLegacyDataFile or the id of the first cell write that failed
// (kMsgBadRow, kMsgBadColumn). Every length and count in the file is checked against what
// is left.
int ReadLegacyDataFile(const QString& path, SheetModel& book);

// The 80-bit x87 extended real at `bytes` (10 bytes, little-endian) as a double, truncated
// to 52 fraction bits; zero and denormals give a signed zero, beyond the double's range an
// infinity or zero, and infinities and NaNs stay so.
double ExtendedToDouble(const unsigned char* bytes);
