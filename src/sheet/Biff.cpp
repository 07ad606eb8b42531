/*
 * Serializes one sheet into a BIFF4 or BIFF5 record stream and rebuilds a sheet from such a
 * stream. Writing collects the formats in use, emits them as format records and then as XF
 * records, and lets the cells refer to those XFs by position. Reading goes the other way: a Reader
 * cuts the stream into records, and a SheetBuilder gathers formats and XFs, then uses them while
 * placing cells. In both directions formats and XFs must come before the cells that use them.
 * BIFF5 keeps them in a globals substream ahead of the worksheet, BIFF4 in the worksheet stream
 * itself.
 */
#include "Biff.h"

#include "Cp1252.h"

#include <QHash>
#include <cmath>
#include <cstring>
#include <vector>

namespace Biff {

namespace {

// The same kind of record can have a different id in each version, such as 0x0031 and 0x0231 for
// fonts, so the writer picks the id by version.
enum Record : uint16_t {
    kFormula2 = 0x0006, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kFont5 = 0x0031,
    kColinfo = 0x007D, kBoundsheet = 0x0085, kMulrk = 0x00BD, kMulblank = 0x00BE, kRstring = 0x00D6,
    kXf5 = 0x00E0, kArray = 0x0021, kBof2 = 0x0009, kDimensions = 0x0200, kBlank = 0x0201, kNumber = 0x0203,
    kLabel = 0x0204, kBoolerr = 0x0205, kFormula3 = 0x0206, kString = 0x0207, kBof3 = 0x0209, kFont4 = 0x0231,
    kArray3 = 0x0221, kWindow2 = 0x023E, kXf3 = 0x0243, kRk = 0x027E, kStyle = 0x0293, kBof4 = 0x0409,
    kFormula4 = 0x0406, kFormat = 0x041E, kXf4 = 0x0443, kShrfmla = 0x04BC, kBof5 = 0x0809, kFormat2 = 0x001E,
    kLabelSst = 0x00FD, kSst = 0x00FC,
};
constexpr uint16_t kSheetType = 0x0010;
// Index of the first cell XF. It holds because Write puts exactly this many style XFs in front of
// it.
constexpr int kDefaultXf = 15;
constexpr int kFirstCustomFormat = 164;
// BIFF4 holds a format index in one byte; more distinct formats than this show as General.
constexpr size_t kMaxFormats = 200;

// ---- writing ----

class Writer {
public:
    explicit Writer(QByteArray& out) : m_out(out) {}
    void begin(uint16_t id)
    {
        // Remembers where the header starts so that end() can fill in the length. There is one
        // such slot, so records cannot be nested.
        m_start = m_out.size();
        u16(id);
        u16(0);
    }
    void end()
    {
        // The length leaves out the four header bytes and has 16 bits, so a body must stay below
        // 65536 bytes. A record closed right after begin() gets length 0.
        const auto len = uint16_t(m_out.size() - m_start - 4);
        std::memcpy(m_out.data() + m_start + 2, &len, 2);
    }
    void u8(uint8_t v) { m_out.append(char(v)); }
    void u16(uint16_t v) { put(&v, 2); }
    void u32(uint32_t v) { put(&v, 4); }
    void f64(double v) { put(&v, 8); }
    void bytes(const QByteArray& b) { m_out.append(b); }
    // Numbers are copied in the machine's byte order. BIFF is little-endian, so this counts on a
    // little-endian machine.
    void put(const void* p, int n) { m_out.append(static_cast<const char*>(p), n); }
    void record(uint16_t id, std::initializer_list<uint16_t> words)
    {
        begin(id);
        for (uint16_t w : words)
            u16(w);
        end();
    }
    qsizetype size() const { return m_out.size(); }

private:
    QByteArray& m_out;
    qsizetype m_start = 0;
};

QByteArray shortText(const QString& text, int maxBytes)
{
    // The cut comes after encoding, so the limit is in bytes; code page 1252 uses one byte per
    // character, so no character is split.
    return Cp1252::Encode(text).left(maxBytes);
}

void writeFonts(Writer& w, Version v)
{
    // Four fonts: readers skip index 4, so no XF may ever point there.
    for (int i = 0; i < 4; ++i) {
        w.begin(v == Version::Biff5 ? kFont5 : kFont4);
        w.u16(200);                           // 10 points
        w.u16(i == 1 || i == 3 ? 0x0001 : 0); // bold
        w.u16(0x7FFF);                        // automatic colour
        // BIFF5 states boldness twice, as the flag above and as a weight of 400 or 700, and the
        // two have to agree.
        if (v == Version::Biff5) {
            w.u16(i == 1 || i == 3 ? 700 : 400);
            w.u16(0);
            w.u8(0);
            w.u8(0);
            w.u8(0);
            w.u8(0);
        }
        const QByteArray name("Arial");
        w.u8(uint8_t(name.size()));
        w.bytes(name);
        w.end();
    }
}

// The format is the index used in the file, not the sheet's own format index; Write translates
// between them through biffFormat.
void writeXf(Writer& w, Version v, bool style, int format)
{
    if (v == Version::Biff5) {
        w.begin(kXf5);
        w.u16(0);
        w.u16(uint16_t(format));
        w.u16(style ? 0xFFF5 : 0x0001); // locked; style XFs have no parent
        w.u8(0x20);                     // bottom aligned
        w.u8(style ? 0x00 : 0x04);      // a cell XF sets its own number format
        w.u32(0x000020C0);              // automatic pattern colours
        w.u32(0);
        w.end();
    } else {
        w.begin(kXf4);
        w.u8(0);
        // One byte is enough because kMaxFormats limits the custom formats to positions 1 to 200.
        w.u8(uint8_t(format));
        w.u16(style ? 0xFFF5 : 0x0001);
        w.u8(0x20);
        w.u8(style ? 0x00 : 0x04);
        w.u16(0xCE00); // automatic pattern colours
        w.u32(0);
        w.end();
    }
}

void writeCells(Writer& w, const Sheet& sheet, const std::vector<uint16_t>& xfOfFormat, Version v, CutCell* cut)
{
    // The row bounds are simply the first and last row visited, so they depend on forEachCell
    // going through rows in ascending order. Columns are compared one by one, as they start over
    // with each row.
    int r1 = -1, r2 = -1, c1 = 256, c2 = -1;
    sheet.cells().forEachCell([&](int r, int c, CellType, double, const QString&) {
        if (r1 < 0)
            r1 = r;
        r2 = r;
        c1 = std::min(c1, c);
        c2 = std::max(c2, c);
    });
    w.begin(kDimensions);
    if (r1 < 0) {
        w.u16(0), w.u16(0), w.u16(0), w.u16(0);
    } else {
        // The upper bounds are one past the last used cell: cells in rows 2 to 5 and columns 1 to
        // 3 give 2, 6, 1, 4.
        w.u16(uint16_t(r1)), w.u16(uint16_t(r2 + 1)), w.u16(uint16_t(c1)), w.u16(uint16_t(c2 + 1));
    }
    w.u16(0);
    w.end();

    for (int c = 0; c < Sheet::kColumns; ++c) {
        if (!sheet.hasColumnWidth(c))
            continue;
        w.begin(kColinfo);
        // Each column with a width of its own gets a separate record, with the same column as
        // first and last of the range.
        w.u16(uint16_t(c)), w.u16(uint16_t(c)), w.u16(uint16_t(sheet.columnWidth(c))), w.u16(kDefaultXf);
        w.u16(0), w.u16(0);
        w.end();
    }
    (void)v;

    const CellStore& cells = sheet.cells();
    sheet.cells().forEachCell([&](int r, int c, CellType t, double number, const QString& text) {
        const uint16_t xf = xfOfFormat[cells.format(r, c)];
        if (t == CellType::Number) {
            // One record of 18 bytes, put in one piece: this loop writes millions.
            char rec[18];
            // The body is 14 bytes: row, column and XF at two bytes each, then the eight-byte
            // double. With the id and length in front, the head takes 10 bytes and the number
            // starts at offset 10.
            const uint16_t head[5] = {kNumber, 14, uint16_t(r), uint16_t(c), xf};
            std::memcpy(rec, head, 10);
            std::memcpy(rec + 10, &number, 8);
            w.put(rec, 18);
        } else if (t == CellType::Text) {
            const QByteArray full = Cp1252::Encode(text);
            const QByteArray b = full.left(kMaxLabel);
            // Keeps the smallest position by row, then column, whatever the visiting order. After
            // cuts at row 4, column 0 and row 2, column 7, the result is row 2, column 7.
            if (cut && b.size() < full.size() && (cut->row < 0 || r < cut->row || (r == cut->row && c < cut->column)))
                *cut = {r, c};
            w.begin(kLabel);
            w.u16(uint16_t(r)), w.u16(uint16_t(c)), w.u16(xf), w.u16(uint16_t(b.size()));
            w.bytes(b);
            w.end();
        } else {
            // A cell that holds neither number nor text still gets a record, since its format
            // would be lost otherwise.
            w.record(kBlank, {uint16_t(r), uint16_t(c), xf});
        }
    });
}

void writeWindow2(Writer& w)
{
    w.begin(kWindow2);
    w.u16(0x00B6); // gridlines, headings, zeros, automatic grid colour, outline symbols
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.end();
}

} // namespace

QByteArray Write(const Sheet& sheet, Version v, CutCell* cut)
{
    // Reset first, so that a caller's old value cannot be mistaken for a cut made in this run.
    if (cut)
        *cut = {};
    QByteArray out;
    out.reserve(qsizetype(1024 + sheet.cells().bytesUsed() / 2));
    Writer w(out);

    // Formats in use, by sheet format index; General is format 0 and XF 15.
    std::vector<uint16_t> xfOfFormat(size_t(sheet.formatCount()), kDefaultXf);
    // Sheet format indexes in order of first use. The position in this list fixes both the file's
    // format index and the XF index.
    std::vector<int> used;
    {
        std::vector<bool> seen(size_t(sheet.formatCount()), false);
        const CellStore& cells = sheet.cells();
        cells.forEachCell([&](int r, int c, CellType, double, const QString&) {
            const uint16_t f = cells.format(r, c);
            // Format 0 is skipped because General is already served by XF 15. A format beyond the
            // limit is not listed either, so its cells keep XF 15 from the initial fill.
            if (f != 0 && !seen[f] && used.size() < kMaxFormats) {
                seen[f] = true;
                used.push_back(f);
            }
        });
    }

    // A BIFF5 stream opens with the workbook globals, and its worksheet gets a second BOF further
    // down. In BIFF4 this one BOF already starts the worksheet.
    if (v == Version::Biff5) {
        w.record(kBof5, {0x0500, 0x0005, 0x096C, 0x07C9});
    } else {
        w.record(kBof4, {0x0000, kSheetType, 0x0000});
    }
    w.record(kCodepage, {1252});
    if (v == Version::Biff5)
        w.record(kWindow1, {0x0168, 0x001E, 0x3A2C, 0x2328, 0x0038, 0, 0, 1, 0x0258});
    writeFonts(w, v);

    // Formats: BIFF5 numbers custom ones from 164; in BIFF4 the position is the index.
    std::vector<int> biffFormat(size_t(sheet.formatCount()), 0);
    // Takes position 0, so that the custom formats below start at 1.
    if (v == Version::Biff4) {
        w.begin(kFormat);
        w.u16(0);
        w.u8(7);
        w.bytes("General");
        w.end();
    }
    for (size_t i = 0; i < used.size(); ++i) {
        const QByteArray code = shortText(sheet.numberFormat(uint16_t(used[i])).code(), 255);
        // If the sheet's formats 7 and 3 are used in that order, they become 164 and 165 in BIFF5,
        // or 1 and 2 in BIFF4.
        const int index = v == Version::Biff5 ? kFirstCustomFormat + int(i) : 1 + int(i);
        biffFormat[size_t(used[i])] = index;
        w.begin(kFormat);
        w.u16(v == Version::Biff5 ? uint16_t(index) : 0);
        w.u8(uint8_t(code.size()));
        w.bytes(code);
        w.end();
    }
    // Cells name an XF by its position among the XF records, so this order is fixed: style XFs 0
    // to 14, the General cell XF at 15, then one for each used format.
    for (int i = 0; i < kDefaultXf; ++i)
        writeXf(w, v, true, 0);
    writeXf(w, v, false, 0);
    for (size_t i = 0; i < used.size(); ++i) {
        writeXf(w, v, false, biffFormat[size_t(used[i])]);
        // The first used format gets XF 16, the second 17. This has to be filled in before
        // writeCells, which looks up each cell here.
        xfOfFormat[size_t(used[i])] = uint16_t(kDefaultXf + 1 + i);
    }
    w.record(kStyle, {0x8000, 0xFF00});

    if (v == Version::Biff5) {
        const QByteArray name = shortText(sheet.name.isEmpty() ? QStringLiteral("Sheet1") : sheet.name, 31);
        w.begin(kBoundsheet);
        // Kept as an offset rather than a pointer, because later appends can move the array's
        // memory.
        const qsizetype offsetAt = w.size();
        w.u32(0); // patched below
        w.u8(0);  // visible
        w.u8(0);  // worksheet
        w.u8(uint8_t(name.size()));
        w.bytes(name);
        w.end();
        w.record(kEof, {});
        // The position counts from the start of the whole stream, which is how readBiff5 uses it.
        // It is known only now, after the globals have been closed by their EOF.
        const auto sheetStart = uint32_t(w.size());
        std::memcpy(out.data() + offsetAt, &sheetStart, 4);
        w.record(kBof5, {0x0500, kSheetType, 0x096C, 0x07C9});
    }
    writeCells(w, sheet, xfOfFormat, v, cut);
    writeWindow2(w);
    w.record(kEof, {});
    return out;
}

namespace {

// ---- reading ----

struct Rec {
    // The body is a view into the stream, so a record is usable only while the stream's bytes
    // exist.
    uint16_t id = 0;
    QByteArrayView body;
};

class Reader {
public:
    explicit Reader(QByteArrayView s, qsizetype pos = 0) : m_s(s), m_pos(pos) {}
    // False at the end of the stream; *bad when a record runs past it.
    bool next(Rec* r, bool* bad)
    {
        // Stopping exactly at the end is a clean finish; one to three leftover bytes cannot form a
        // header and count as bad.
        if (m_pos + 4 > m_s.size()) {
            *bad = m_pos != m_s.size();
            return false;
        }
        uint16_t head[2];
        std::memcpy(head, m_s.data() + m_pos, 4);
        // Checked before the body is sliced, so the view handed out lies within the stream.
        if (m_pos + 4 + head[1] > m_s.size()) {
            *bad = true;
            return false;
        }
        r->id = head[0];
        r->body = m_s.sliced(m_pos + 4, head[1]);
        m_pos += 4 + head[1];
        return true;
    }

private:
    QByteArrayView m_s;
    qsizetype m_pos;
};

// These helpers do no bounds check; the caller must have tested the size first. They copy the
// bytes because a field can start at an odd address.
uint16_t u16at(QByteArrayView b, qsizetype at)
{
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}
uint32_t u32at(QByteArrayView b, qsizetype at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
double f64at(QByteArrayView b, qsizetype at)
{
    double v;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

// Unpacks a number stored in 32 bits. Bit 1 selects a signed 30-bit integer over the top 30 bits
// of a double, and bit 0 asks for a division by 100. For example, 49383 has both bits set: shifted
// right by two it is 12345, which gives 123.45. With both bits clear, 0x3FF00000 becomes the upper
// half of a double and gives 1.0.
double rkValue(uint32_t rk)
{
    double d;
    if (rk & 2) {
        // The cast to a signed type comes before the shift so that negative values survive:
        // 0xFFFFFFFE gives -1.
        d = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, 8);
    }
    return rk & 1 ? d / 100 : d;
}

// Codes for format indexes that a BIFF5 file may use without defining them. formatOf asks here
// only when the file has no format record for the index; an index not listed is shown as General.
QString builtinFormat(int index)
{
    switch (index) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;-#,##0");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;-#,##0.00");
    case 48: return QStringLiteral("##0.0E+0");
    default: return QStringLiteral("General");
    }
}

// Holds what has been read of formats and XFs and applies it to cells as they arrive. One builder
// must serve both the globals and the worksheet of a BIFF5 stream, or the cells would find no XFs.
class SheetBuilder {
public:
    SheetBuilder(Sheet* sheet, Version v) : m_sheet(sheet), m_v(v) {}

    ReadResult globalRecord(const Rec& r)
    {
        switch (r.id) {
        case kFormat:
            if (m_v == Version::Biff5) {
                // The length byte is read as unsigned and must fit the body. Bytes after the text
                // are tolerated.
                if (r.body.size() < 3 || 3 + uint8_t(r.body[2]) > r.body.size())
                    return ReadResult::Corrupt;
                m_formats.insert(u16at(r.body, 0), Cp1252::Decode(r.body.sliced(3, uint8_t(r.body[2]))));
            } else {
                if (r.body.size() < 3 || 3 + uint8_t(r.body[2]) > r.body.size())
                    return ReadResult::Corrupt;
                // A BIFF4 format is numbered by its place in the stream, so the counter advances
                // for each format record.
                m_formats.insert(m_formatCount++, Cp1252::Decode(r.body.sliced(3, uint8_t(r.body[2]))));
            }
            break;
        case kXf5:
            if (r.body.size() < 4)
                return ReadResult::Corrupt;
            // Style XFs are stored as well, because a cell's XF index counts them too; leaving one
            // out would shift the formats of later XFs.
            m_xfFormat.push_back(u16at(r.body, 2));
            break;
        case kXf4:
            if (r.body.size() < 2)
                return ReadResult::Corrupt;
            m_xfFormat.push_back(uint8_t(r.body[1]));
            break;
        default: break;
        }
        return ReadResult::Ok;
    }

    ReadResult cellRecord(const Rec& r)
    {
        const QByteArrayView b = r.body;
        switch (r.id) {
        case kNumber:
            if (b.size() < 14)
                return ReadResult::Corrupt;
            return number(u16at(b, 0), u16at(b, 2), u16at(b, 4), f64at(b, 6));
        case kRk:
            if (b.size() < 10)
                return ReadResult::Corrupt;
            return number(u16at(b, 0), u16at(b, 2), u16at(b, 4), rkValue(u32at(b, 6)));
        case kMulrk: {
            // The layout is row, first column, n pairs of XF and packed number at six bytes each,
            // then the last column, so the size must be 6 + 6n. A body of 18 bytes holds two
            // cells.
            if (b.size() < 6 || (b.size() - 6) % 6 != 0)
                return ReadResult::Corrupt;
            const int row = u16at(b, 0), first = u16at(b, 2), n = int((b.size() - 6) / 6);
            // The stored last column must agree with the count: two cells starting at column 3
            // have to end at column 4.
            if (u16at(b, b.size() - 2) != first + n - 1)
                return ReadResult::Corrupt;
            for (int i = 0; i < n; ++i) {
                // Pair i has its XF at 4 + 6i and its number at 6 + 6i, so the second pair is read
                // from offsets 10 and 12.
                ReadResult res = number(row, first + i, u16at(b, 4 + 6 * i), rkValue(u32at(b, 6 + 6 * i)));
                if (res != ReadResult::Ok)
                    return res;
            }
            return ReadResult::Ok;
        }
        case kLabel:
        // Rich text has the same fields up to the end of its characters. What follows them is
        // ignored, so the text is kept without its inner formatting.
        case kRstring: {
            if (b.size() < 8 || 8 + u16at(b, 6) > b.size())
                return ReadResult::Corrupt;
            return text(u16at(b, 0), u16at(b, 2), u16at(b, 4), Cp1252::Decode(b.sliced(8, u16at(b, 6))));
        }
        case kBoolerr: {
            if (b.size() < 8)
                return ReadResult::Corrupt;
            const auto value = uint8_t(b[6]);
            QString t;
            // Byte 7 tells an error code from a truth value. Both end up as text cells, and an
            // error code not listed becomes #N/A.
            if (b[7] == 0) {
                t = value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else {
                switch (value) {
                case 0x00: t = QStringLiteral("#NULL!"); break;
                case 0x07: t = QStringLiteral("#DIV/0!"); break;
                case 0x0F: t = QStringLiteral("#VALUE!"); break;
                case 0x17: t = QStringLiteral("#REF!"); break;
                case 0x1D: t = QStringLiteral("#NAME?"); break;
                case 0x24: t = QStringLiteral("#NUM!"); break;
                default: t = QStringLiteral("#N/A"); break;
                }
            }
            return text(u16at(b, 0), u16at(b, 2), u16at(b, 4), t);
        }
        case kBlank:
            if (b.size() < 6)
                return ReadResult::Corrupt;
            return blank(u16at(b, 0), u16at(b, 2), u16at(b, 4));
        case kMulblank: {
            // Like the packed numbers, but with two bytes per cell, the XF alone: 12 bytes hold
            // three cells.
            if (b.size() < 6 || (b.size() - 6) % 2 != 0)
                return ReadResult::Corrupt;
            const int row = u16at(b, 0), first = u16at(b, 2), n = int((b.size() - 6) / 2);
            for (int i = 0; i < n; ++i) {
                ReadResult res = blank(row, first + i, u16at(b, 4 + 2 * i));
                if (res != ReadResult::Ok)
                    return res;
            }
            return ReadResult::Ok;
        }
        case kColinfo: {
            if (b.size() < 6)
                return ReadResult::Corrupt;
            // A range that runs past the sheet is shortened instead of refused, unlike a cell
            // outside the sheet. If the first column is already beyond it, the loop does nothing.
            const int first = u16at(b, 0), last = std::min<int>(u16at(b, 2), Sheet::kColumns - 1);
            for (int c = first; c <= last; ++c)
                m_sheet->setColumnWidth(c, u16at(b, 4));
            return ReadResult::Ok;
        }
        case kFormula2:
        case kFormula3:
        case kFormula4:
        case kArray:
        case kArray3:
        case kShrfmla:
        // Reading stops at the first formula record, stored results included. Cells placed before
        // it stay in the sheet.
        case kString: return ReadResult::Unsupported;
        default: return globalRecord(r); // BIFF4 keeps formats and XFs in the sheet stream
        }
    }

private:
    bool place(int row, int column) const { return m_sheet->contains(row, column); }
    // Goes from the cell's XF to the file's format index, from there to the format code, and lets
    // the sheet turn the code into its own index.
    uint16_t formatOf(int xf)
    {
        // An XF that the file never defined gives format 0 rather than an error.
        if (xf < 0 || size_t(xf) >= m_xfFormat.size())
            return 0;
        const int index = m_xfFormat[size_t(xf)];
        // The first lookup of an index is kept for the rest of the read, which spares the sheet a
        // search per cell. A format record arriving after that no longer changes the result.
        auto cached = m_sheetFormat.constFind(index);
        if (cached != m_sheetFormat.constEnd())
            return cached.value();
        auto it = m_formats.constFind(index);
        // A code from the file wins over the built-in one. BIFF4 numbers formats by position, so
        // the built-in table does not apply there.
        const QString code = it != m_formats.constEnd() ? it.value()
                                                          : (m_v == Version::Biff5 ? builtinFormat(index) : QStringLiteral("General"));
        const uint16_t f = m_sheet->formatIndex(code);
        m_sheetFormat.insert(index, f);
        return f;
    }
    ReadResult number(int row, int column, int xf, double v)
    {
        if (!place(row, column))
            return ReadResult::Corrupt;
        // Infinities and NaN are not stored; the cell is emptied but still gets its format below.
        if (std::isfinite(v))
            m_sheet->cells().setNumber(row, column, v);
        else
            m_sheet->cells().clearContents(row, column);
        m_sheet->cells().setFormat(row, column, formatOf(xf));
        return ReadResult::Ok;
    }
    ReadResult text(int row, int column, int xf, const QString& t)
    {
        if (!place(row, column))
            return ReadResult::Corrupt;
        m_sheet->cells().setText(row, column, t);
        m_sheet->cells().setFormat(row, column, formatOf(xf));
        return ReadResult::Ok;
    }
    ReadResult blank(int row, int column, int xf)
    {
        if (!place(row, column))
            return ReadResult::Corrupt;
        // Just the format is set here, with no change to the contents.
        m_sheet->cells().setFormat(row, column, formatOf(xf));
        return ReadResult::Ok;
    }

    Sheet* m_sheet;
    Version m_v;
    QHash<int, QString> m_formats;
    QHash<int, uint16_t> m_sheetFormat;
    std::vector<int> m_xfFormat;
    int m_formatCount = 0;
};

// Records of one worksheet substream after its BOF, up to its EOF.
ReadResult readCells(Reader& in, SheetBuilder& builder)
{
    Rec r;
    bool bad = false;
    while (in.next(&r, &bad)) {
        if (r.id == kEof)
            return ReadResult::Ok;
        if (r.id == kBof2 || r.id == kBof3 || r.id == kBof4 || r.id == kBof5)
            return ReadResult::Corrupt; // a substream inside the sheet: no EOF before it
        ReadResult res = builder.cellRecord(r);
        // A failure is passed on at once, and the sheet keeps the cells placed so far.
        if (res != ReadResult::Ok)
            return res;
    }
    return ReadResult::Corrupt; // truncated: the sheet never ended
}

// The beginning-of-file record a substream must start with.
bool readBof(Reader& in, uint16_t id, Rec* r)
{
    bool bad = false;
    // Four bytes are required so that callers can read the version at offset 0 and the substream
    // type at offset 2 without further checks.
    return in.next(r, &bad) && r->id == id && r->body.size() >= 4;
}

ReadResult readBiff5(QByteArrayView s, Sheet* sheet)
{
    Reader in(s);
    Rec r;
    bool bad = false;
    if (!readBof(in, kBof5, &r))
        return ReadResult::Corrupt;
    // 0x0600 marks BIFF8, which is a valid file of a kind not read here, so it is told apart from
    // a damaged one.
    if (u16at(r.body, 0) != 0x0500)
        return u16at(r.body, 0) == 0x0600 ? ReadResult::Unsupported : ReadResult::Corrupt;
    SheetBuilder builder(sheet, Version::Biff5);
    const uint16_t type = u16at(r.body, 2);
    if (type == kSheetType) // a lone worksheet stream
        return readCells(in, builder);
    if (type != 0x0005)
        return ReadResult::Unsupported;
    qsizetype sheetAt = -1;
    QString name;
    for (;;) {
        if (!in.next(&r, &bad))
            return ReadResult::Corrupt;
        if (r.id == kEof)
            break;
        if (r.id == kSst || r.id == kLabelSst)
            return ReadResult::Unsupported;
        if (r.id == kBoundsheet) {
            if (r.body.size() < 7 || 7 + uint8_t(r.body[6]) > r.body.size())
                return ReadResult::Corrupt;
            // The first entry whose type byte is 0, a worksheet, is taken; charts and the like are
            // passed over. The loop still runs on to EOF, because formats and XFs may follow this
            // record.
            if (sheetAt < 0 && uint8_t(r.body[5]) == 0) {
                sheetAt = u32at(r.body, 0);
                name = Cp1252::Decode(r.body.sliced(7, uint8_t(r.body[6])));
            }
            continue;
        }
        ReadResult res = builder.globalRecord(r);
        if (res != ReadResult::Ok)
            return res;
    }
    // The offset comes from the file, so it is checked for room for a record header before a
    // Reader starts there.
    if (sheetAt < 0 || sheetAt + 4 > s.size())
        return ReadResult::Corrupt;
    // A second Reader jumps to the sheet's absolute position, while the same builder carries the
    // formats and XFs over.
    Reader sheetIn(s, sheetAt);
    if (!readBof(sheetIn, kBof5, &r) || u16at(r.body, 2) != kSheetType)
        return ReadResult::Corrupt;
    sheet->name = name;
    return readCells(sheetIn, builder);
}

ReadResult readBiff4(QByteArrayView s, Sheet* sheet)
{
    Reader in(s);
    Rec r;
    if (!readBof(in, kBof4, &r))
        return ReadResult::Corrupt;
    if (u16at(r.body, 2) != kSheetType)
        return ReadResult::Unsupported; // BIFF4 workbooks and chart or macro sheets
    SheetBuilder builder(sheet, Version::Biff4);
    // A fixed name, since nothing read from the BIFF4 stream supplies one.
    sheet->name = QStringLiteral("Sheet1");
    return readCells(in, builder);
}

} // namespace

bool StartsWithBof(QByteArrayView b)
{
    if (b.size() < 4)
        return false;
    const uint16_t id = u16at(b, 0), len = u16at(b, 2);
    // The length is compared too, so that other data whose first two bytes happen to match an id
    // is less likely to pass. The bytes 09 08 10 00 give id 0x0809 and length 16 and are accepted.
    return (id == kBof2 || id == kBof3 || id == kBof4 || id == kBof5) && (len == 4 || len == 6 || len == 8 || len == 16);
}

ReadResult Read(QByteArrayView stream, Sheet* sheet)
{
    if (stream.size() < 4)
        return ReadResult::Corrupt;
    // The id of the first record alone selects the reader; each reader then parses that record
    // again from the start.
    switch (u16at(stream, 0)) {
    case kBof5: return readBiff5(stream, sheet);
    case kBof4: return readBiff4(stream, sheet);
    case kBof2:
    case kBof3: return ReadResult::Unsupported;
    default: return ReadResult::Corrupt;
    }
}

} // namespace Biff
