#include "FnwReader.h"

#include "DataSheetCells.h"

#include "core/MessageIds.h"
#include "sheet/Cp1252.h"
#include "sheet/SheetModel.h"

#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

enum : uint16_t {
    kFileStart = 0x8888,
    kHeaderEnd = 0x8100,
    kColumnStart = 0x2001,
    kColumnNumber = 0x2080,
    kCells = 0x2081,
};
constexpr uint8_t kNoBody = 0x04;
constexpr int kCellSize = 16;
constexpr int kEof = 3021; // internal: the stream ended

struct Header {
    uint16_t type = 0;
    uint8_t flags = 0;
    uint32_t length = 0;
};

class RecordStream {
public:
    explicit RecordStream(QFile& f) : m_f(f) {}

    // 0, kEof when fewer than a whole header is left, or the read error.
    int next(Header* h)
    {
        unsigned char b[8];
        const qint64 got = m_f.read(reinterpret_cast<char*>(b), 8);
        if (got < 0)
            return kMsgReadError;
        if (got < 8)
            return kEof; // a header cut short is the end of the file as well
        h->type = uint16_t(b[0] | b[1] << 8);
        h->flags = b[3];
        h->length = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
        return 0;
    }

    // Passes over the body of a record that has one; past the end of the file is the end.
    int skip(const Header& h)
    {
        if (h.flags & kNoBody || h.type == kColumnNumber)
            return 0;
        return skipBytes(h.length);
    }

    int skipBytes(qint64 n)
    {
        if (m_f.pos() + n > m_f.size()) {
            m_f.seek(m_f.size());
            return kEof;
        }
        return m_f.seek(m_f.pos() + n) ? 0 : kMsgReadError;
    }

    // 0 with a whole cell, kEof when the file ends inside it.
    int cell(unsigned char* b)
    {
        const qint64 got = m_f.read(reinterpret_cast<char*>(b), kCellSize);
        if (got < 0)
            return kMsgReadError;
        return got < kCellSize ? kEof : 0;
    }

private:
    QFile& m_f;
};

int writeCell(SheetModel& book, int column, int row, const unsigned char* b)
{
    const int kind = b[15];
    if (kind <= 15)
        return DataSheetCells::PutText(book, column, row, Cp1252::Decode(QByteArrayView(b, kind)));
    double v;
    if (kind == 17) {
        v = ExtendedToDouble(b);
    } else if (kind == 22) {
        std::memcpy(&v, b, 8);
    } else {
        return 0;
    }
    if (!std::isfinite(v))
        return DataSheetCells::PutText(book, column, row, QString());
    return DataSheetCells::PutNumber(book, column, row, v);
}

// The cells of one 0x2081 record, rows from 0; a remainder short of a cell is passed over.
int readCells(RecordStream& in, SheetModel& book, int column, uint32_t length)
{
    const uint32_t count = length / kCellSize;
    unsigned char b[kCellSize];
    for (uint32_t i = 0; i < count; ++i) {
        if (int r = in.cell(b))
            return r;
        // Rows past the sheet fail in the write, so a huge count stops at row 16384.
        const int row = i > uint32_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(i);
        if (int r = writeCell(book, column, row, b))
            return r;
    }
    return in.skipBytes(length % kCellSize);
}

int readFile(QFile& f, SheetModel& book)
{
    RecordStream in(f);
    Header h;
    int r = in.next(&h);
    if (r == kEof || (r == 0 && h.type != kFileStart))
        return kMsgNotLegacyDataFile;
    if (r)
        return r;
    // The file header, up to its end record.
    for (;;) {
        r = in.skip(h);
        if (r == 0)
            r = in.next(&h);
        if (r == kEof)
            return kMsgNotLegacyDataFile;
        if (r)
            return r;
        if (h.type == kHeaderEnd)
            break;
    }
    r = in.skip(h);
    // The body: columns until the end of the file.
    while (r == 0) {
        r = in.next(&h);
        if (r)
            break;
        if (h.type != kColumnStart) {
            r = in.skip(h);
            continue;
        }
        r = in.skip(h);
        int column = -1;
        while (r == 0) {
            r = in.next(&h);
            if (r)
                break;
            if (h.type == kColumnNumber) {
                column = h.length > uint32_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                            : int(h.length);
            } else if (h.type == kCells) {
                r = readCells(in, book, column, h.length);
                break;
            } else {
                r = in.skip(h);
            }
        }
    }
    return r == kEof ? 0 : r;
}

} // namespace

double ExtendedToDouble(const unsigned char* b)
{
    uint64_t mantissa;
    std::memcpy(&mantissa, b, 8);
    const int exponent = (b[8] | b[9] << 8) & 0x7FFF;
    const bool negative = b[9] & 0x80;
    const double sign = negative ? -1.0 : 1.0;
    if (exponent == 0)
        return sign * 0.0;
    if (exponent == 0x7FFF) {
        if ((mantissa & ~(uint64_t(1) << 63)) == 0)
            return sign * std::numeric_limits<double>::infinity();
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (!(mantissa >> 63))
        return std::numeric_limits<double>::quiet_NaN(); // an unnormal: no valid number
    const int e = exponent - 16383 + 1023;
    if (e >= 0x7FF)
        return sign * std::numeric_limits<double>::infinity();
    if (e <= 0)
        return sign * 0.0;
    const uint64_t bits = uint64_t(negative) << 63 | uint64_t(e) << 52 | ((mantissa >> 11) & ((uint64_t(1) << 52) - 1));
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

int ReadLegacyDataFile(const QString& path, SheetModel& book)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return kMsgWorksheetOpenFailed;
    return readFile(f, book);
}
