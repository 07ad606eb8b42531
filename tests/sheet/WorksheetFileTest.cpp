/*
 * Runs workbooks through WorksheetFile as Excel 5, Excel 4 and two kinds of tabbed text, and
 * checks what comes back. The round trips start from fillFixture, written by writeFile or bytesOf
 * and read into a second model. The damaged and foreign inputs are cut from such bytes or put
 * together from record, words and numberBody. Failing reads into a workbook start from
 * fillSentinel, and expectSentinel then shows that the target was left alone. The last test hands
 * the written files to an independent reader, so that a mistake shared by writer and reader still
 * shows.
 */
#include "sheet/Biff.h"
#include "sheet/OleStorage.h"
#include "sheet/WorksheetFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <cstring>

namespace {

// At 300 characters it exceeds the 255 that the Excel types hold, so they must cut it while the
// text types keep it whole.
const QString kLongText = QString(300, 'L');

// A Data sheet with what the files must carry: numbers of every size, texts with code-page
// characters, formats on filled and on empty cells, and column widths.
void fillFixture(SheetModel& m)
{
    m.setSheetName(0, "Data");
    // These fill rows 0 to 7 of column 0. 1/3 and 0.1 have no exact binary form and show lost
    // digits; -4.9e-324 is the denormal nearest to zero and shows a flush to zero.
    const double numbers[] = {0.0, 1.0, -2.5, 1.0 / 3.0, 1e300, -4.9e-324, 123456789.123456789, 0.1};
    for (int i = 0; i < 8; ++i)
        m.setNumber(0, i, 0, numbers[i]);
    m.setText(0, 0, 1, QString::fromUtf8("Area é€"));
    m.setText(0, 1, 1, "12");  // a text that looks like a number
    m.setText(0, 2, 1, kLongText);
    // This is the last cell of the sheet, so row and column limits that are off by one lose it.
    m.setNumber(0, 16383, 255, 42.0);
    // The range is rows 0 to 3 of column 2. Numbers go into rows 0 and 1 below, which leaves rows
    // 2 and 3 as formatted blanks.
    m.setFormat(0, {0, 2, 3, 2}, "0.000");
    m.setNumber(0, 0, 2, 1.5);
    // With three decimals this displays as 0.000, which lets the tests tell a stored value from a
    // displayed one.
    m.setNumber(0, 1, 2, -0.0004);
    m.setFormat(0, SheetRange::Cell(4, 3), "0.00%");
    m.setNumber(0, 4, 3, 0.25);
    m.setColumnWidth(0, 1, 5120);
}

// Uses EXPECT because ASSERT needs a function returning void; after a failure the caller still
// gets the path. The QFile closes as the function returns, so the bytes are flushed before the
// caller opens the file.
QString writeFile(const SheetModel& m, int type, const QString& name)
{
    const QString path = testsupport::freshDir("sheetfile") + "/" + name;
    QByteArray bytes;
    EXPECT_EQ(WorksheetFile::WriteBytes(m, 0, type, &bytes), WorksheetFile::Result::Ok);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

QByteArray bytesOf(const SheetModel& m, int type)
{
    QByteArray b;
    EXPECT_EQ(WorksheetFile::WriteBytes(m, 0, type, &b), WorksheetFile::Result::Ok);
    return b;
}

// A workbook whose state shows whether a failed read touched it.
void fillSentinel(SheetModel& m)
{
    // A successful read leaves one sheet, so a count of two shows that the old workbook is still
    // there.
    m.setSheetCount(2);
    m.setSheetName(1, "Statistics");
    m.setText(0, 5, 5, "keep me");
}

// The last row must still be 5: a half-loaded fixture would have cells far below it even if the
// kept text survived.
void expectSentinel(const SheetModel& m, const char* what)
{
    EXPECT_EQ(m.sheetCount(), 2) << what;
    EXPECT_EQ(m.text(0, 5, 5), "keep me") << what;
    EXPECT_EQ(m.lastRow(0), 5) << what;
}

// Builds one BIFF record: two bytes of id, two of body length, then the body, so kEof is 0A 00 00
// 00. The header is copied in the machine's own byte order, and the files are little-endian, so
// this and the helpers below count on a little-endian host.
QByteArray record(uint16_t id, const QByteArray& body)
{
    QByteArray r(4, '\0');
    const uint16_t head[2] = {id, uint16_t(body.size())};
    std::memcpy(r.data(), head, 4);
    return r + body;
}

QByteArray words(std::initializer_list<uint16_t> ws)
{
    QByteArray b;
    for (uint16_t w : ws)
        b.append(reinterpret_cast<const char*>(&w), 2);
    return b;
}

// Gives the 14 bytes of a NUMBER body: three words, then the eight bytes of the double. Row 16384
// and column 256 still fit in a word, so the helper can also express cells outside the sheet.
QByteArray numberBody(int row, int column, double v)
{
    QByteArray b = words({uint16_t(row), uint16_t(column), 15});
    b.append(reinterpret_cast<const char*>(&v), 8);
    return b;
}

// The second word gives the kind of stream: 0x0010 is a worksheet, while the test of unsupported
// files puts 0x0100 there for a workbook.
const QByteArray kBiff4Bof = record(0x0409, words({0, 0x0010, 0}));
const QByteArray kEof = record(0x000A, {});

// The local t takes the type when the caller does not ask for it, so ReadBytes gets a valid
// pointer in either case.
WorksheetFile::Result readInto(const QByteArray& bytes, SheetModel& m, int* type = nullptr)
{
    int t = 0;
    return WorksheetFile::ReadBytes(bytes, m, type ? type : &t);
}

} // namespace

TEST(WorksheetFile, BiffFilesKeepEveryValueTextFormatAndWidth)
{
    for (int type : {WorksheetFile::Excel5, WorksheetFile::Excel4}) {
        SCOPED_TRACE(type);
        SheetModel m;
        fillFixture(m);
        SheetModel back;
        int readType = 0;
        ASSERT_EQ(WorksheetFile::Read(writeFile(m, type, "book.xls"), back, &readType), WorksheetFile::Result::Ok);
        EXPECT_EQ(readType, type);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(back.cellType(0, r, 0), CellType::Number) << r;
            EXPECT_EQ(back.number(0, r, 0), m.number(0, r, 0)) << r;
        }
        EXPECT_TRUE(std::signbit(back.number(0, 5, 0)));
        EXPECT_EQ(back.text(0, 0, 1), QString::fromUtf8("Area é€"));
        EXPECT_EQ(back.cellType(0, 1, 1), CellType::Text);
        // The cut is silent here, as the write still returns Ok; the test of cut texts below
        // covers how the cell is named.
        EXPECT_EQ(back.text(0, 2, 1), kLongText.left(255)) << "a cell text holds 255 characters";
        EXPECT_EQ(back.number(0, 16383, 255), 42.0);
        EXPECT_EQ(back.text(0, 0, 2), "1.500");
        EXPECT_EQ(back.text(0, 1, 2), "0.000");
        EXPECT_EQ(back.formatCode(0, 3, 2), "0.000") << "a format on an empty cell";
        EXPECT_EQ(back.cellType(0, 3, 2), CellType::Empty);
        EXPECT_EQ(back.text(0, 4, 3), "25.00%");
        EXPECT_EQ(back.formatCode(0, 0, 0), "General");
        EXPECT_EQ(back.columnWidth(0, 1), 5120);
        EXPECT_EQ(back.columnWidth(0, 0), Sheet::kDefaultColumnWidth);
        EXPECT_EQ(back.lastRow(0), 16383);
        EXPECT_EQ(back.lastColumn(0), 255);
        // A BIFF4 worksheet is a bare stream without a list of sheets, so the name is checked for
        // Excel 5 alone.
        if (type == WorksheetFile::Excel5) {
            EXPECT_EQ(back.sheetName(0), "Data");
        }
    }
}

TEST(WorksheetFile, ValuesOnlyTextKeepsFullPrecisionAndEveryText)
{
    SheetModel m;
    fillFixture(m);
    // These characters are outside code page 1252, so the file must be UTF-8, and the tab and
    // quotes inside force the field to be quoted.
    m.setText(0, 3, 1, QString::fromUtf8("中文 \"quoted\"\tand tab"));
    SheetModel back;
    int type = 0;
    ASSERT_EQ(WorksheetFile::Read(writeFile(m, WorksheetFile::TabValues, "values.txt"), back, &type),
              WorksheetFile::Result::Ok);
    EXPECT_EQ(type, WorksheetFile::TabText) << "a text file reads as tabbed text";
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(back.number(0, r, 0), m.number(0, r, 0)) << r;
    EXPECT_EQ(back.text(0, 2, 1), kLongText);
    EXPECT_EQ(back.text(0, 3, 1), QString::fromUtf8("中文 \"quoted\"\tand tab"));
    EXPECT_EQ(back.cellType(0, 1, 1), CellType::Text);
    EXPECT_EQ(back.number(0, 1, 2), -0.0004) << "raw values, not the format's display";
    EXPECT_EQ(back.number(0, 16383, 255), 42.0);
}

TEST(WorksheetFile, TabbedTextHoldsTheDisplayedTexts)
{
    SheetModel m;
    fillFixture(m);
    const QByteArray bytes = bytesOf(m, WorksheetFile::TabText);
    // The piece after the final line feed is empty, which makes 16385 pieces of 16384 rows, and
    // each row keeps its carriage return. This works because no text of the fixture contains a
    // line feed.
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 16385) << "16384 rows, each ending in CRLF";
    EXPECT_TRUE(lines[0].startsWith("0\tArea \xc3\xa9\xe2\x82\xac\t1.500\t\t")) << lines[0].left(40).constData();
    // The text 12 goes out in quotes, since a bare 12 would read back as a number, and -0.0004
    // shows as 0.000 without its minus sign.
    EXPECT_TRUE(lines[1].startsWith("1\t\"12\"\t0.000\t")) << lines[1].left(40).constData();
    EXPECT_TRUE(lines[4].startsWith("1E+300\t\t\t25.00%\t")) << lines[4].left(40).constData();
    for (const QByteArray& line : lines.mid(0, 16384))
        ASSERT_TRUE(line.endsWith('\r'));
    // 255 tabs stand before the value in column 255, the empty cells of the row included.
    EXPECT_EQ(lines[16383].count('\t'), 255);
    SheetModel back;
    ASSERT_EQ(readInto(bytes, back), WorksheetFile::Result::Ok);
    EXPECT_EQ(back.number(0, 0, 2), 1.5);
    // The General display of 1/3 has ten decimals, so the rest is lost in this type; the
    // values-only type returns the exact double.
    EXPECT_EQ(back.number(0, 3, 0), 0.3333333333);
    EXPECT_EQ(back.cellType(0, 4, 3), CellType::Text) << "\"25.00%\" is no number any more";
    EXPECT_EQ(back.text(0, 4, 3), "25.00%");
    EXPECT_EQ(back.cellType(0, 1, 1), CellType::Text);
    EXPECT_EQ(back.number(0, 16383, 255), 42.0);
}

TEST(WorksheetFile, AnEmptySheetRoundTripsInEveryType)
{
    // These are the four types that can be written; the numbers beside them are refused in
    // WritingRefusesUnknownTypesAndSheets.
    for (int type : {2, 3, 4, 6}) {
        SheetModel m;
        SheetModel back;
        // The target starts filled so that the checks below prove a replacement: an empty file
        // must clear the kept text and drop the second sheet, not merge with them. A last row of
        // -1 means no cells.
        fillSentinel(back);
        int readType = 0;
        ASSERT_EQ(readInto(bytesOf(m, type), back, &readType), WorksheetFile::Result::Ok) << type;
        EXPECT_EQ(back.lastRow(0), -1) << type;
        EXPECT_EQ(back.sheetCount(), 1) << type;
    }
}

TEST(WorksheetFile, TypeComesFromTheContentNeverFromTheName)
{
    SheetModel m;
    m.setNumber(0, 0, 0, 1.0);
    // A type of 0 means not recognised. The text D0CF11E0 spells the compound file signature in
    // letters, which must not count as its bytes. In the fifth case the length word is 0x0106, or
    // 262, far from a BOF body. Literals with a zero byte need an explicit length, or QByteArray
    // stops at the zero.
    const struct { QByteArray bytes; int type; } cases[] = {
        {bytesOf(m, WorksheetFile::Excel5), WorksheetFile::Excel5},
        {bytesOf(m, WorksheetFile::Excel4), WorksheetFile::Excel4},
        {QByteArray("D0CF11E0\tBOF\r\n"), WorksheetFile::TabText},
        {QByteArray("\x09\x04"), WorksheetFile::TabText}, // too short for a record
        {QByteArray("\x09\x04\x06\x01text"), WorksheetFile::TabText}, // no BOF has that length
        {QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"), WorksheetFile::Excel5}, // a cut-off compound file
        {QByteArray(""), WorksheetFile::TabText},
        {QByteArray("\x88\x88\x00\x00\x08\x00\x00\x00", 8), 0}, // an earlier product's data file
        {QByteArray("\x88\x88zz"), 0},
        {QByteArray("text\0with nul", 13), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorksheetFile::DetectType(c.bytes), c.type) << c.bytes.toHex().constData();

    // Excel 5 bytes under a text name are still Excel 5.
    SheetModel back;
    int type = 0;
    ASSERT_EQ(WorksheetFile::Read(writeFile(m, WorksheetFile::Excel5, "looks.txt"), back, &type),
              WorksheetFile::Result::Ok);
    EXPECT_EQ(type, WorksheetFile::Excel5);
}

TEST(WorksheetFile, TextFilesFromOtherProgramsInCodePage1252)
{
    SheetModel back;
    // The literal is split after \xe4 because the c that follows is a hex digit and would be taken
    // into the escape.
    ASSERT_EQ(readInto(QByteArray("Fl\xe4" "che\t2,5\n1.25\t\x80"), back), WorksheetFile::Result::Ok);
    EXPECT_EQ(back.text(0, 0, 0), QString::fromUtf8("Fläche"));
    EXPECT_EQ(back.cellType(0, 0, 1), CellType::Text) << "a decimal comma is no number";
    EXPECT_EQ(back.number(0, 1, 0), 1.25);
    EXPECT_EQ(back.text(0, 1, 1), QString::fromUtf8("€"));
}

TEST(WorksheetFile, MissingUnreadableAndUnknownFiles)
{
    SheetModel m;
    fillSentinel(m);
    int type = 0;
    const QString dir = testsupport::freshDir("missing");
    EXPECT_EQ(WorksheetFile::Read(dir + "/none.xls", m, &type), WorksheetFile::Result::NotFound);
    // A directory exists but cannot be opened as a file, which separates OpenFailed from NotFound.
    EXPECT_EQ(WorksheetFile::Read(dir, m, &type), WorksheetFile::Result::OpenFailed);
    EXPECT_EQ(readInto(QByteArray("\x88\x88\x00\x00", 4), m), WorksheetFile::Result::NotRecognised);
    EXPECT_EQ(readInto(QByteArray("\x01\x02\x00\x03", 4), m), WorksheetFile::Result::NotRecognised);
    // One check covers the four reads above, since they share the same workbook and none may
    // change it.
    expectSentinel(m, "unknown files");
}

TEST(WorksheetFile, TruncatedBiffFilesFailAndLeaveTheWorkbookAsItWas)
{
    SheetModel m;
    fillFixture(m);
    for (int type : {WorksheetFile::Excel5, WorksheetFile::Excel4}) {
        const QByteArray full = bytesOf(m, type);
        // Excel 4 loses its last record at every cut; the compound file at cuts into its sectors.
        std::vector<qsizetype> cuts = {8, 100, full.size() / 3, full.size() / 2, full.size() - 1};
        // 511 and 513 fall on either side of the end of the 512-byte compound file header, and the
        // last cut removes one whole sector. Eight bytes leave just the signature, which is still
        // detected as Excel 5.
        if (type == WorksheetFile::Excel5)
            cuts = {8, 300, 511, 513, full.size() / 2, full.size() - 512};
        for (qsizetype cut : cuts) {
            SheetModel back;
            fillSentinel(back);
            const WorksheetFile::Result r = readInto(full.left(cut), back);
            // Which error comes back depends on where the cut falls, so the test asks for any
            // result but Ok.
            EXPECT_NE(r, WorksheetFile::Result::Ok) << type << " cut at " << cut;
            expectSentinel(back, "truncated");
        }
    }
}

TEST(WorksheetFile, DamagedBiffFilesNeverCrashAndNeverHalfLoad)
{
    SheetModel m;
    fillFixture(m);
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    QRandomGenerator rng(20261219);
    for (int type : {WorksheetFile::Excel5, WorksheetFile::Excel4}) {
        const QByteArray full = bytesOf(m, type);
        for (int i = 0; i < 150; ++i) {
            QByteArray bad = full;
            // Changes at most four bytes: a position may be drawn twice, and the new value may
            // equal the old one.
            for (int k = 0; k < 4; ++k)
                bad[rng.bounded(int(bad.size()))] = char(rng.bounded(256));
            SheetModel back;
            fillSentinel(back);
            // Ok is a fair outcome, as the damage may hit just the digits of a number or the
            // letters of a text. What is ruled out is a mixture: a failure keeps both old sheets,
            // a success leaves one.
            if (readInto(bad, back) != WorksheetFile::Result::Ok) {
                expectSentinel(back, "damaged");
            } else {
                EXPECT_EQ(back.sheetCount(), 1);
            }
        }
    }
}

TEST(WorksheetFile, MalformedRecordsAreCorrupt)
{
    // Each stream breaks one rule. The cut NUMBER promises 14 bytes and has 6; the LABEL claims 40
    // characters and has 3; the MULRK holds one value from column 0 but names 9 as its last
    // column. The sheet offset is stored low word first, so 0xFFFF, 0x7FFF is 0x7FFFFFFF.
    const struct { const char* what; QByteArray stream; } cases[] = {
        {"record past the end", kBiff4Bof + record(0x0203, numberBody(0, 0, 1.0)).left(10)},
        {"short NUMBER", kBiff4Bof + record(0x0203, words({0, 0, 15})) + kEof},
        {"row beyond the sheet", kBiff4Bof + record(0x0203, numberBody(16384, 0, 1.0)) + kEof},
        {"column beyond the sheet", kBiff4Bof + record(0x0203, numberBody(0, 256, 1.0)) + kEof},
        {"LABEL longer than its record", kBiff4Bof + record(0x0204, words({0, 0, 15, 40}) + "abc") + kEof},
        {"MULRK with a wrong last column", kBiff4Bof + record(0x00BD, words({0, 0, 15, 0, 0x4000, 9})) + kEof},
        {"no EOF", kBiff4Bof + record(0x0203, numberBody(0, 0, 1.0))},
        {"a second BOF inside the sheet", kBiff4Bof + kBiff4Bof + kEof},
        {"BIFF5 sheet offset out of range",
         record(0x0809, words({0x0500, 0x0005, 0, 0})) + record(0x0085, words({0xFFFF, 0x7FFF, 0}) + "\x01X")
             + kEof},
        {"BIFF5 without a worksheet", record(0x0809, words({0x0500, 0x0005, 0, 0})) + kEof},
    };
    for (const auto& c : cases) {
        Sheet s;
        // Biff::Read takes the bare stream, so neither type detection nor the compound file can
        // reject the input first.
        EXPECT_EQ(Biff::Read(c.stream, &s), Biff::ReadResult::Corrupt) << c.what;
    }
}

TEST(WorksheetFile, OtherProgramsRecordsReadAsValues)
{
    QByteArray rkInt = words({1, 0, 15});
    // An RK value keeps 30 bits of number above two flags: bit 1 marks an integer, bit 0 a
    // division by 100. Here -7 becomes 0xFFFFFFE6, and the reader must keep the sign when it
    // shifts back.
    const uint32_t rk = (uint32_t(-7) << 2) | 2; // integer -7
    rkInt.append(reinterpret_cast<const char*>(&rk), 4);
    QByteArray rkHundredths = words({1, 1, 15});
    // Both flags are set: 1234 becomes 4939, which reads as 1234 / 100.
    const uint32_t rk2 = (uint32_t(1234) << 2) | 3; // 12.34
    rkHundredths.append(reinterpret_cast<const char*>(&rk2), 4);
    // A MULRK body is row, first column, then pairs of a format word and an RK value, and the last
    // column at the end. Two values from column 3 make that last column 4.
    QByteArray mulrk = words({2, 3, 15});
    double one = 1.0;
    uint64_t bits;
    std::memcpy(&bits, &one, 8);
    // With both flags clear, an RK holds the upper half of a double whose lower half is zero. For
    // 1.0 that is 0x3FF00000, whose two lowest bits are free for the flags.
    const uint32_t rkOne = uint32_t(bits >> 32);
    const uint32_t rkTwo = (2u << 2) | 2;
    mulrk.append(reinterpret_cast<const char*>(&rkOne), 4);
    mulrk += words({15});
    mulrk.append(reinterpret_cast<const char*>(&rkTwo), 4);
    mulrk += words({4});
    const double inf = std::numeric_limits<double>::infinity();
    // In the two 0x0205 records the first byte is the value and the second tells an error from a
    // boolean: 01 00 is TRUE, 07 01 is error 7, #DIV/0!. The infinity is dropped without failing
    // the read, and the final 0x00BE record holds blanks, which leave no value.
    const QByteArray stream = kBiff4Bof + record(0x0208, words({0, 0, 0, 0, 0, 0, 0, 0})) // ROW: skipped
                              + record(0x027E, rkInt) + record(0x027E, rkHundredths) + record(0x00BD, mulrk)
                              + record(0x0205, words({3, 0, 15}) + QByteArray("\x01\x00", 2))
                              + record(0x0205, words({3, 1, 15}) + QByteArray("\x07\x01", 2))
                              + record(0x00D6, words({4, 0, 15, 2}) + "hi" + QByteArray("\x00\x00", 2))
                              + record(0x0203, numberBody(5, 0, inf)) + record(0x00BE, words({6, 0, 15, 15, 1}))
                              + kEof;
    Sheet s;
    ASSERT_EQ(Biff::Read(stream, &s), Biff::ReadResult::Ok);
    EXPECT_EQ(s.cells().number(1, 0), -7.0);
    EXPECT_EQ(s.cells().number(1, 1), 12.34);
    EXPECT_EQ(s.cells().number(2, 3), 1.0);
    EXPECT_EQ(s.cells().number(2, 4), 2.0);
    EXPECT_EQ(s.cells().text(3, 0), "TRUE");
    EXPECT_EQ(s.cells().text(3, 1), "#DIV/0!");
    EXPECT_EQ(s.cells().text(4, 0), "hi");
    EXPECT_EQ(s.cells().type(5, 0), CellType::Empty) << "an infinity never reaches a cell";
    EXPECT_EQ(s.cells().type(6, 0), CellType::Empty);
}

TEST(WorksheetFile, Excel97FormulasAndOldVersionsAreUnsupported)
{
    QByteArray ole;
    // The version word 0x0600 in the BOF marks BIFF8; the BIFF5 streams have 0x0500 in the same
    // place.
    const QByteArray biff8 = record(0x0809, words({0x0600, 0x0005, 0, 0, 0, 0, 0, 0})) + kEof;
    ASSERT_TRUE(OleStorage::WriteSingleStream(biff8, "Workbook", &ole));
    QByteArray otherDocument;
    ASSERT_TRUE(OleStorage::WriteSingleStream("whatever", "WordDocument", &otherDocument));
    // Unsupported means the format was known but is not read, as opposed to Corrupt. One formula
    // refuses the whole file instead of dropping its cell. For BIFF2 to BIFF4 the version is in
    // the BOF id itself: 0x0009, 0x0209, 0x0409.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"Excel 97 workbook", ole},
        {"compound file of another program", otherDocument},
        {"BIFF4 formula", kBiff4Bof + record(0x0406, QByteArray(20, '\0')) + kEof},
        {"BIFF5 formula", record(0x0809, words({0x0500, 0x0010, 0, 0})) + record(0x0006, QByteArray(22, '\0')) + kEof},
        {"BIFF4 workbook", record(0x0409, words({0, 0x0100, 0})) + kEof},
        {"BIFF3", record(0x0209, words({0, 0x0010, 0})) + kEof},
        {"BIFF2", record(0x0009, words({0, 0x0010})) + kEof},
    };
    for (const auto& c : cases) {
        SheetModel m;
        fillSentinel(m);
        EXPECT_EQ(readInto(c.bytes, m), WorksheetFile::Result::Unsupported) << c.what;
        expectSentinel(m, c.what);
    }
}

TEST(WorksheetFile, WritingRefusesUnknownTypesAndSheets)
{
    SheetModel m;
    m.setNumber(0, 0, 0, 1.0);
    const QByteArray sentinel("untouched");
    for (int type : {0, 1, 5, 7, -4}) {
        // Filled beforehand to show that a refused type leaves the caller's bytes as they were.
        QByteArray bytes = sentinel;
        EXPECT_EQ(WorksheetFile::WriteBytes(m, 0, type, &bytes), WorksheetFile::Result::BadType) << type;
        EXPECT_EQ(bytes, sentinel) << type;
    }
    QByteArray bytes;
    // Type 4 is valid, so the failure comes from the sheet index 3.
    EXPECT_EQ(WorksheetFile::WriteBytes(m, 3, 4, &bytes), WorksheetFile::Result::WriteFailed) << "no such sheet";
}

// Excel files hold 255 characters of a text; the first cell cut, in reading order, is named.
TEST(WorksheetFile, ExcelTypesNameTheFirstCellWhoseTextWasCut)
{
    SheetModel m;
    m.setText(0, 9, 0, QString(300, 'a'));
    // One character too many, in row 4 and column 7, which is H5. Reading order goes row by row,
    // so it comes before J5 and also before A10, although A10 was set first and lies in an earlier
    // column.
    m.setText(0, 4, 7, QString(256, 'b'));
    m.setText(0, 4, 9, QString(400, 'c'));
    m.setText(0, 2, 2, QString(255, 'd')); // fits exactly
    struct Case {
        int type;
        const char* cut;
    };
    for (const Case c : {Case {WorksheetFile::Excel5, "H5"}, Case {WorksheetFile::Excel4, "H5"},
                         Case {WorksheetFile::TabText, ""}, Case {WorksheetFile::TabValues, ""}}) {
        QByteArray bytes;
        // The old content must be gone after the write, also for the text types, which cut nothing
        // and report an empty name.
        QString cut = "stale";
        ASSERT_EQ(WorksheetFile::WriteBytes(m, 0, c.type, &bytes, &cut), WorksheetFile::Result::Ok) << c.type;
        EXPECT_EQ(cut, QString::fromLatin1(c.cut)) << c.type;
    }
    SheetModel fits;
    fits.setText(0, 0, 0, QString(255, 'e'));
    QByteArray bytes;
    QString cut = "stale";
    ASSERT_EQ(WorksheetFile::WriteBytes(fits, 0, WorksheetFile::Excel5, &bytes, &cut), WorksheetFile::Result::Ok);
    EXPECT_TRUE(cut.isEmpty());
}

// A real spreadsheet reader opens what we write: Debian's python3-xlrd.
TEST(WorksheetFile, ExcelFilesOpenInARealSpreadsheetReader)
{
    const QString python = "/usr/bin/python3";
    if (!QFileInfo::exists(python) || QProcess::execute(python, {"-c", "import xlrd"}) != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    // formatting_info makes xlrd report formats, column widths and formatted blanks; without it
    // the blanks would count as empty and be skipped. One JSON line on standard output carries the
    // result back.
    const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
cells = []
for r in range(sheet.nrows):
    for c, ctype in enumerate(sheet.row_types(r)):
        if ctype == xlrd.XL_CELL_EMPTY:
            continue
        cell = sheet.cell(r, c)
        fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
        cells.append([r, c, cell.ctype, cell.value, fmt])
widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
print(json.dumps({"biff": book.biff_version, "name": sheet.name, "cells": cells, "widths": widths}))
)";
    SheetModel m;
    fillFixture(m);
    for (int type : {WorksheetFile::Excel5, WorksheetFile::Excel4}) {
        SCOPED_TRACE(type);
        QProcess p;
        p.start(python, {"-c", script, writeFile(m, type, "oracle.xls")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
        const QJsonObject out = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        EXPECT_EQ(out["biff"].toInt(), type == WorksheetFile::Excel5 ? 50 : 40);
        if (type == WorksheetFile::Excel5) {
            EXPECT_EQ(out["name"].toString(), "Data");
        }
        // JSON object keys are strings, so column 1 is looked up as "1".
        EXPECT_EQ(out["widths"].toObject()["1"].toInt(), 5120);
        int seen = 0;
        for (const QJsonValue& v : out["cells"].toArray()) {
            const QJsonArray c = v.toArray();
            const int row = c[0].toInt(), column = c[1].toInt(), ctype = c[2].toInt();
            const QString fmt = c[4].toString();
            SCOPED_TRACE(QString("%1,%2").arg(row).arg(column).toStdString());
            EXPECT_EQ(fmt, m.formatCode(0, row, column));
            // The numbers are xlrd's cell types: 1 is text, 2 is a number, 6 is a blank that has a
            // format. Python writes doubles with enough digits to read back exactly, so numbers
            // can be compared without a tolerance.
            switch (m.cellType(0, row, column)) {
            case CellType::Number:
                EXPECT_EQ(ctype, 2);
                EXPECT_EQ(c[3].toDouble(), m.number(0, row, column));
                break;
            case CellType::Text:
                EXPECT_EQ(ctype, 1);
                EXPECT_EQ(c[3].toString(), m.text(0, row, column).left(255));
                break;
            case CellType::Empty: EXPECT_EQ(ctype, 6) << "a formatted blank"; break;
            }
            ++seen;
        }
        // The loop sees just the cells the reader reported, so a lost cell shows up here alone.
        // The 17 are 8 numbers in column 0, 3 texts in column 1, 4 formatted cells in column 2,
        // the percentage and the corner cell.
        EXPECT_EQ(seen, 17) << "every cell of the fixture";
    }
}
