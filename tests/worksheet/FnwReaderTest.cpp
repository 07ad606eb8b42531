/*
 * Builds data files in memory, writes them to a temporary path and checks what ReadLegacyDataFile
 * puts on sheet 0. A file is a run of records with eight-byte headers: a header section from type
 * 0x8888 to type 0x8100, then column records with their numbers and cells. The reader returns 0 or
 * a message id, and the tests separate damage inside the header section, which is an error, from
 * an early end after it, which is not. ExtendedToDouble and DataSheetCells, the conversion and the
 * checked cell writes, are also tested directly.
 */
#include "core/MessageIds.h"
#include "sheet/SheetModel.h"
#include "worksheet/DataSheetCells.h"
#include "worksheet/FnwReader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Builds a data file of the earlier product record by record.
class FnwBuilder {
public:
    // The header holds the type in bytes 0 and 1, low byte first, the flags in byte 3 and the
    // length in bytes 4 to 7. For example, type 0x2001 with flags 4 begins 01 20 00 04. The length
    // is written as given and not compared with the body, which lets a test claim more or less
    // than it supplies.
    FnwBuilder& record(uint16_t type, uint8_t flags, uint32_t length, const QByteArray& body = {})
    {
        char h[8] = {char(type & 0xFF), char(type >> 8), 0, char(flags), 0, 0, 0, 0};
        std::memcpy(h + 4, &length, 4);
        m_bytes.append(h, 8);
        m_bytes.append(body);
        return *this;
    }
    // The smallest header section used here: the opening record, one record to be skipped and the
    // closing one. Bodies of 4 and 3 bytes show that records follow each other without padding.
    // The section is 12 + 11 + 8 = 31 bytes long.
    FnwBuilder& header() { return record(0x8888, 0, 4, "hdr!").record(0x1234, 0, 3, "xyz").record(0x8100, 0, 0); }
    // The column number travels in the length field of record 0x2080, which has no body. The 16
    // added to the outer length are the headers of the two inner records, so two cells give 16 +
    // 32 = 48.
    FnwBuilder& column(int number, const QList<QByteArray>& cells)
    {
        QByteArray body;
        for (const QByteArray& c : cells)
            body += c;
        // The column record's length spans the records inside it, which follow it.
        return record(0x2001, 0x04, uint32_t(16 + body.size()))
            .record(0x2080, 0, uint32_t(number))
            .record(0x2081, 0, uint32_t(body.size()), body);
    }
    FnwBuilder& raw(const QByteArray& b)
    {
        m_bytes += b;
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

    // A cell takes 16 bytes and its last byte tells its kind. For a text that byte is the length,
    // so "Hello" stores 5 there and at most 15 characters fit. Longer input must not be passed in.
    static QByteArray text(const QByteArray& t)
    {
        QByteArray c(16, '\0');
        std::memcpy(c.data(), t.constData(), size_t(t.size()));
        c[15] = char(t.size());
        return c;
    }
    // Kind 22 marks an ordinary double in the first eight bytes.
    static QByteArray real64(double v)
    {
        QByteArray c(16, '\0');
        std::memcpy(c.data(), &v, 8);
        c[15] = 22;
        return c;
    }
    // Kind 17 marks an 80-bit x87 real: eight bytes of mantissa, then two bytes with the sign in
    // the top bit and the exponent biased by 16383. Exponent 16384 with just the integer bit set
    // is 2.0.
    static QByteArray real80(bool negative, int exponent, uint64_t mantissa)
    {
        QByteArray c(16, '\0');
        std::memcpy(c.data(), &mantissa, 8);
        const uint16_t se = uint16_t((negative ? 0x8000 : 0) | (exponent & 0x7FFF));
        std::memcpy(c.data() + 8, &se, 2);
        c[15] = 17;
        return c;
    }

private:
    QByteArray m_bytes;
};

// The x87 format stores the leading 1 of the mantissa explicitly, as bit 63. A normal number must
// have it set.
constexpr uint64_t kIntegerBit = uint64_t(1) << 63;

// The file is closed before the reader opens it, so that the bytes are flushed. Opening is checked
// with EXPECT_TRUE because a fatal assertion cannot be used in a function that returns a value.
int readBytes(const QByteArray& bytes, SheetModel& book)
{
    const QString path = testsupport::freshDir("fnw") + "/data.fnw";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    return ReadLegacyDataFile(path, book);
}

double convert(const QByteArray& cell) { return ExtendedToDouble(reinterpret_cast<const unsigned char*>(cell.constData())); }

} // namespace

TEST(FnwReader, ColumnsOfNumbersAndTextsFillTheDataSheetInRowOrder)
{
    SheetModel book;
    // Column 2 comes before column 0 to show that the stored number, not the order in the file,
    // decides where cells go. Rows count from 0 within each column. The byte 0xE9 is a single-byte
    // é and has to arrive as that character.
    const QByteArray file = FnwBuilder()
                                .header()
                                .record(0x7777, 0, 2, "zz") // an unknown record between columns
                                .column(2, {FnwBuilder::real64(1.5), FnwBuilder::real80(false, 16383 + 1, kIntegerBit),
                                            FnwBuilder::real64(-0.25), FnwBuilder::text("Hello")})
                                .column(0, {FnwBuilder::text(QByteArray("caf\xe9", 4)), FnwBuilder::real64(7)})
                                .bytes();
    ASSERT_EQ(readBytes(file, book), 0);
    EXPECT_EQ(book.number(0, 0, 2), 1.5);
    EXPECT_EQ(book.number(0, 1, 2), 2.0);
    EXPECT_EQ(book.number(0, 2, 2), -0.25);
    EXPECT_EQ(book.text(0, 3, 2), "Hello");
    EXPECT_EQ(book.lastRowInColumn(0, 2), 3);
    EXPECT_EQ(book.text(0, 0, 0), QString::fromUtf8("café"));
    EXPECT_EQ(book.number(0, 1, 0), 7.0);
    EXPECT_EQ(book.lastColumn(0), 2);
}

TEST(FnwReader, SpecialCellsWriteEmptyTextsOrNothing)
{
    SheetModel book;
    book.setText(0, 0, 0, "old"); // shows which cells the reader wrote
    book.setText(0, 1, 0, "old");
    book.setText(0, 2, 0, "old");
    book.setText(0, 3, 0, "old");
    // Kind 30 is neither a text length from 0 to 15 nor one of the two number kinds, 17 and 22.
    QByteArray other(16, '\0');
    other[15] = 30;
    const QByteArray file =
        FnwBuilder()
            .header()
            .column(0, {FnwBuilder::real64(std::numeric_limits<double>::infinity()), FnwBuilder::text(""), other,
                        FnwBuilder::real80(true, 0x7FFF, kIntegerBit | 1)})
            .bytes();
    // Writing an empty text clears the cell, so "old" disappears where the reader wrote one and
    // survives where it wrote nothing.
    ASSERT_EQ(readBytes(file, book), 0);
    EXPECT_EQ(book.cellType(0, 0, 0), CellType::Empty) << "an infinity is an empty text";
    EXPECT_EQ(book.cellType(0, 1, 0), CellType::Empty) << "kind 0 is an empty text";
    EXPECT_EQ(book.text(0, 2, 0), "old") << "an unknown kind writes nothing";
    EXPECT_EQ(book.cellType(0, 3, 0), CellType::Empty) << "an 80-bit NaN is an empty text";
}

TEST(FnwReader, ExtendedRealsConvertExactlyByTruncation)
{
    const double inf = std::numeric_limits<double>::infinity();
    // A double keeps 53 of the 64 mantissa bits, so bits 0 to 10 are dropped. At exponent 16383,
    // bit 11 is worth 2^-52 and bit 10 is worth 2^-53. In the case of 0.1 bit 10 is set, so
    // rounding would go up to the nearest double; truncation ends one unit lower, and a unit there
    // is 2^-4 * 2^-52 = 2^-56. Minus three is 1.5 (bits 63 and 62) times 2.
    const struct { const char* what; bool negative; int exponent; uint64_t mantissa; double expected; } cases[] = {
        {"one", false, 16383, kIntegerBit, 1.0},
        {"1 + 2^-52 + 2^-53 truncates to 1 + 2^-52", false, 16383, kIntegerBit | (uint64_t(1) << 11) | (uint64_t(1) << 10),
         1.0 + std::ldexp(1.0, -52)},
        {"low bits all set are dropped", false, 16383, kIntegerBit | 0x7FF, 1.0},
        {"minus three", true, 16384, kIntegerBit | (uint64_t(1) << 62), -3.0},
        {"0.1 as x87 holds it", false, 16379, 0xCCCCCCCCCCCCCCCDull, 0.1 - std::ldexp(1.0, -56)},
        {"largest double", false, 16383 + 1023, ~uint64_t(0), std::numeric_limits<double>::max()},
        {"smallest normal double", false, 16383 - 1022, kIntegerBit, std::numeric_limits<double>::min()},
        {"zero", false, 0, 0, 0.0},
        {"denormal flushes to zero", false, 0, 12345, 0.0},
        {"overflow", false, 16383 + 1024, kIntegerBit, inf},
        {"negative overflow", true, 30000, kIntegerBit, -inf},
        {"underflow", false, 16383 - 1023, kIntegerBit, 0.0},
        {"infinity", true, 0x7FFF, kIntegerBit, -inf},
    };
    for (const auto& c : cases) {
        const double got = convert(FnwBuilder::real80(c.negative, c.exponent, c.mantissa));
        EXPECT_EQ(got, c.expected) << c.what;
    }
    // The table cannot cover these: 0.0 compares equal to -0.0, and a NaN compares equal to
    // nothing.
    EXPECT_TRUE(std::signbit(convert(FnwBuilder::real80(true, 0, 0)))) << "negative zero keeps its sign";
    EXPECT_TRUE(std::isnan(convert(FnwBuilder::real80(false, 0x7FFF, kIntegerBit | 5))));
    EXPECT_TRUE(std::isnan(convert(FnwBuilder::real80(false, 16383, 1)))) << "no integer bit: invalid";
}

TEST(FnwReader, AZeroOfKind17IsAZeroInTheSheet)
{
    SheetModel book;
    // A zero has no integer bit either, yet it must not be taken for an invalid number, which
    // would leave an empty cell instead of 0.
    ASSERT_EQ(readBytes(FnwBuilder().header().column(1, {FnwBuilder::real80(false, 0, 0)}).bytes(), book), 0);
    EXPECT_EQ(book.cellType(0, 0, 1), CellType::Number);
    EXPECT_EQ(book.number(0, 0, 1), 0.0);
}

TEST(FnwReader, FilesThatAreNotOfTheFormat)
{
    // Until record 0x8100 has been read, running out of bytes means the file is not of this
    // format. A body length of 0xFFFFFFFF fails although a closing record follows, because the
    // length is taken at its word and reaches past the end.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"wrong first type", FnwBuilder().record(0x8889, 0, 0).record(0x8100, 0, 0).bytes()},
        {"empty file", QByteArray()},
        {"one byte", QByteArray("\x88", 1)},
        {"header never ends", FnwBuilder().record(0x8888, 0, 0).record(0x1111, 0, 4, "abcd").bytes()},
        {"header body runs past the end", FnwBuilder().record(0x8888, 0, 0xFFFFFFFF).record(0x8100, 0, 0).bytes()},
        {"header cut inside a record header", FnwBuilder().record(0x8888, 0, 0).raw("\x00\x81\x00").bytes()},
    };
    for (const auto& c : cases) {
        SheetModel book;
        EXPECT_EQ(readBytes(c.bytes, book), kMsgNotLegacyDataFile) << c.what;
    }
    SheetModel book;
    // A file that cannot be opened has its own message, distinct from a wrong format.
    EXPECT_EQ(ReadLegacyDataFile(testsupport::freshDir("fnw") + "/missing.fnw", book), kMsgWorksheetOpenFailed);
}

TEST(FnwReader, TheEndOfTheFileAnywhereAfterTheHeaderIsSuccess)
{
    const QByteArray full = FnwBuilder()
                                .header()
                                .column(0, {FnwBuilder::real64(1), FnwBuilder::real64(2)})
                                .column(1, {FnwBuilder::real64(3), FnwBuilder::real64(4), FnwBuilder::real64(5)})
                                .bytes();
    // The four bytes are the type and flags of a column record. The first such record starts at
    // byte 31, right after the header section, so searching from 40 finds the second.
    const qsizetype secondColumn = full.indexOf(QByteArray("\x01\x20\x00\x04", 4), 40);
    ASSERT_GT(secondColumn, 0);
    // Cutting five bytes off the end damages the third cell, and the two before it are kept.
    // Offset 16 lies behind the column and number records, so the column is known but has no cells
    // yet. The last cut keeps the eight bytes of the closing record and nothing after them.
    const struct { const char* what; qsizetype cut; int column1Rows; } cases[] = {
        {"whole file", full.size(), 3},
        {"cut inside the last cell", full.size() - 5, 2},
        {"cut before the cells record", secondColumn + 16, 0},
        {"cut inside a record header", secondColumn + 3, 0},
        {"cut right after the header", full.indexOf(QByteArray("\x00\x81", 2)) + 8, 0},
    };
    for (const auto& c : cases) {
        SheetModel book;
        ASSERT_EQ(readBytes(full.left(c.cut), book), 0) << c.what;
        // An empty column reports -1 as its last row, so adding 1 gives the number of rows.
        EXPECT_EQ(book.lastRowInColumn(0, 1) + 1, c.column1Rows) << c.what;
    }
}

TEST(FnwReader, CountsAndLengthsAreCheckedBeforeUse)
{
    // A cells record that claims far more than the file holds reads what is there.
    SheetModel huge;
    // 0xFFFFFFF0 bytes would be over 268 million cells, while one is present. The column record's
    // own length is 0 here, and the records after it are read all the same.
    const QByteArray claim = FnwBuilder()
                                 .header()
                                 .record(0x2001, 0x04, 0)
                                 .record(0x2080, 0, 3)
                                 .record(0x2081, 0, 0xFFFFFFF0, FnwBuilder::real64(9))
                                 .bytes();
    ASSERT_EQ(readBytes(claim, huge), 0);
    EXPECT_EQ(huge.number(0, 0, 3), 9.0);
    EXPECT_EQ(huge.lastRow(0), 0);

    // A length that is no multiple of 16 keeps the stream aligned on the next record.
    SheetModel odd;
    // Of the 19 bytes, 16 make one cell and 3 are left over. They have to be skipped, or "abc"
    // would be read as the start of the next record header and column 1 would be lost.
    const QByteArray ragged = FnwBuilder()
                                  .header()
                                  .record(0x2001, 0x04, 0)
                                  .record(0x2080, 0, 0)
                                  .record(0x2081, 0, 19, FnwBuilder::real64(1) + "abc")
                                  .column(1, {FnwBuilder::real64(2)})
                                  .bytes();
    ASSERT_EQ(readBytes(ragged, odd), 0);
    EXPECT_EQ(odd.number(0, 0, 0), 1.0);
    EXPECT_EQ(odd.number(0, 0, 1), 2.0);

    // More rows than the sheet holds: the write past the last row fails.
    SheetModel tall;
    // 16385 cells need rows 0 to 16384, and the last valid row is 16383. Cells written before the
    // failure stay in the sheet.
    QList<QByteArray> cells;
    for (int i = 0; i < 16385; ++i)
        cells << FnwBuilder::real64(i);
    EXPECT_EQ(readBytes(FnwBuilder().header().column(0, cells).bytes(), tall), kMsgBadRow);
    EXPECT_EQ(tall.number(0, 16383, 0), 16383.0);
}

TEST(FnwReader, AColumnOutsideTheSheetFailsWithItsWrite)
{
    // The number -1 is stored as 4294967295 and must not wrap round to a usable column. Cells that
    // arrive before a column number must fail too, instead of landing in column 0.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"column 300", FnwBuilder().header().column(300, {FnwBuilder::real64(1)}).bytes()},
        {"column number beyond int", FnwBuilder().header().column(-1, {FnwBuilder::real64(1)}).bytes()},
        {"cells without a column number",
         FnwBuilder().header().record(0x2001, 0x04, 0).record(0x2081, 0, 16, FnwBuilder::real64(1)).bytes()},
    };
    for (const auto& c : cases) {
        SheetModel book;
        EXPECT_EQ(readBytes(c.bytes, book), kMsgBadColumn) << c.what;
        EXPECT_EQ(book.lastRow(0), -1) << c.what;
    }
    // A column without any cells is no write and no failure.
    SheetModel book;
    // The column is checked when a cell is written, not when its number is read.
    EXPECT_EQ(readBytes(FnwBuilder().header().column(300, {}).bytes(), book), 0);
}

TEST(DataSheetCells, RowsAreCheckedBeforeColumnsAndNonNumbersBecomeDashes)
{
    SheetModel book;
    book.setSheetCount(2);
    // 20491 reports a bad row and 20471 a bad column. With both wrong, {256, 16384}, the row's
    // message wins. The last valid position is column 255, row 16383.
    const struct { int column, row, result; } cases[] = {
        {255, 16383, 0}, {0, 0, 0}, {0, 16384, 20491}, {256, 0, 20471}, {256, 16384, 20491}, {-1, 0, 20471}, {0, -1, 20491},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataSheetCells::PutNumber(book, c.column, c.row, 1.0), c.result) << c.column << "," << c.row;
        EXPECT_EQ(DataSheetCells::PutText(book, c.column, c.row, "t"), c.result) << c.column << "," << c.row;
    }
    EXPECT_EQ(DataSheetCells::PutNumber(book, 4, 4, std::nan("")), 0);
    // SheetModel takes the row before the column, DataSheetCells the column before the row. The
    // infinity put at column 5, row 4 is therefore read back as (0, 4, 5).
    EXPECT_EQ(book.text(0, 4, 4), "--");
    EXPECT_EQ(book.cellType(0, 4, 4), CellType::Text);
    EXPECT_EQ(DataSheetCells::PutNumber(book, 5, 4, -std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(book.text(0, 4, 5), "--");
    EXPECT_EQ(book.lastRow(1), -1) << "the statistics sheet is never written";
}
