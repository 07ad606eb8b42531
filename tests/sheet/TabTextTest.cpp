/*
 * Checks code page 1252 conversion and the reading and writing of tab-separated text. Several
 * tests are tables whose rows run through one call, so a new case is a new row. The later tests
 * join the two directions: numbers and texts go out through FormatNumber or Write and must come
 * back unchanged through ParseNumber or Read. The last test pins the edges of the sheet, 16384
 * rows by 256 columns.
 */
#include "sheet/Cp1252.h"
#include "sheet/TabText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Cp1252, DecodesTheHighHalfAndEncodesBack)
{
    // The first four bytes lie in 0x80 to 0x9F, where the code page differs from Latin-1 (0x80 is
    // U+20AC); the last three stand for the code points of the same value.
    const QByteArray bytes("\x80\x85\x92\x9f\xa0\xe9\xff", 7);
    const QString text = Cp1252::Decode(bytes);
    EXPECT_EQ(text, QString::fromUtf8("€…’Ÿ\u00a0éÿ"));
    EXPECT_EQ(Cp1252::Encode(text), bytes);
    // What the code page cannot hold becomes one '?' per character, a pair of surrogates included.
    EXPECT_EQ(Cp1252::Encode(QString::fromUtf8("a\u4e2db\U0001F600c")), QByteArray("a?b?c"));
}

TEST(Cp1252, TextFilesAreUtf8UnlessTheBytesSayOtherwise)
{
    // A lead byte without its continuation byte is not valid UTF-8, so the final 0xC3 of the last
    // row reads as U+00C3 in code page 1252.
    const struct { QByteArray bytes; QString text; } cases[] = {
        {QByteArray("caf\xc3\xa9"), QString::fromUtf8("café")},
        {QByteArray("\xef\xbb\xbfx"), QString("x")},                  // byte-order mark dropped
        {QByteArray("caf\xe9"), QString::fromUtf8("café")},           // not UTF-8: code page 1252
        {QByteArray("\x93q\x94"), QString::fromUtf8("“q”")},
        {QByteArray("ab\xc3"), QString::fromUtf8("abÃ")},             // cut inside a sequence
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp1252::DecodeUtf8OrCp1252(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(TabText, NumbersAreWholeFiniteFieldsInTheCLocale)
{
    // The value counts in rows with ok set and is a filler 0 elsewhere. 1e999 is well formed but
    // overflows a double, so it is refused like inf itself.
    const struct { const char* field; bool ok; double value; } cases[] = {
        {"1.5", true, 1.5},   {"-2e-3", true, -0.002}, {"+7", true, 7},      {"0", true, 0},
        {"1.", true, 1},      {".5", true, 0.5},       {"1E300", true, 1e300},
        {"1,5", false, 0},    {" 1", false, 0},        {"1 ", false, 0},     {"inf", false, 0},
        {"nan", false, 0},    {"1e999", false, 0},     {"0x10", false, 0},   {"+-1", false, 0},
        {"-", false, 0},      {"+", false, 0},         {"", false, 0},       {"1e", false, 0},
        {"--1", false, 0},    {"12abc", false, 0},
    };
    for (const auto& c : cases) {
        // No row expects -99, so a call that returns true without storing its result fails the
        // comparison below.
        double v = -99;
        EXPECT_EQ(TabText::ParseNumber(QString(c.field), &v), c.ok) << c.field;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.field;
        }
    }
}

TEST(TabText, FullPrecisionNumbersReadBackExactly)
{
    for (double v : {0.1, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 4.9e-324, 123456789012345678.0, -0.0}) {
        double back = 0;
        ASSERT_TRUE(TabText::ParseNumber(TabText::FormatNumber(v), &back)) << v;
        // -0.0 == 0.0 holds, so a lost sign would pass the comparison of values.
        EXPECT_EQ(std::signbit(back), std::signbit(v));
        EXPECT_EQ(back, v);
    }
}

TEST(TabText, ParseSplitsLinesOfEveryKindAndQuotedFields)
{
    // The defaulted operator== lets EXPECT_EQ compare whole vectors, so a missing, extra or
    // misplaced cell fails as well as a wrong text.
    struct Cell {
        int row, column;
        QString text;
        bool quoted;
        bool operator==(const Cell& o) const = default;
    };
    // Empty fields and lines report no cell but still move the position: in the third row two tabs
    // put x in column 2, and the blank line puts y in row 2.
    const struct { const char* text; std::vector<Cell> cells; } cases[] = {
        {"a\tb\r\nc", {{0, 0, "a", false}, {0, 1, "b", false}, {1, 0, "c", false}}},
        {"a\nb\rc\r\n", {{0, 0, "a", false}, {1, 0, "b", false}, {2, 0, "c", false}}},
        {"\t\tx\r\n\r\ny", {{0, 2, "x", false}, {2, 0, "y", false}}},
        {"\"a\tb\"\tc", {{0, 0, "a\tb", true}, {0, 1, "c", false}}},
        {"\"line\r\nbreak\"\r\nz", {{0, 0, "line\r\nbreak", true}, {1, 0, "z", false}}},
        {"\"say \"\"hi\"\"\"", {{0, 0, "say \"hi\"", true}}},
        {"\"12\"", {{0, 0, "12", true}}},
        {"\"open\tx", {{0, 0, "\"open", false}, {0, 1, "x", false}}}, // no closing quote: literal
        {"\"ab\"cd\te", {{0, 0, "abcd", true}, {0, 1, "e", false}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::vector<Cell> got;
        // The field arrives as a view that does not own its characters, so toString takes a copy
        // that outlives the callback.
        ASSERT_TRUE(TabText::Parse(QString(c.text), [&](int r, int col, QStringView f, bool q) {
            got.push_back({r, col, f.toString(), q});
            return true;
        }));
        EXPECT_EQ(got, c.cells) << c.text;
    }
}

TEST(TabText, EveryTextComesBackAsItWasThroughQuotes)
{
    Sheet sheet;
    // Without quotes, 12, -3.5 and 1e5 would come back as numbers, and a tab or line end inside a
    // text would split it.
    const QStringList texts = {"plain", "with\ttab", "two\r\nlines", "\"quoted\"", "12", "-3.5", "1e5",
                               "in\"side", "lone\rcr", QString::fromUtf8("ünï€")};
    for (int i = 0; i < texts.size(); ++i)
        sheet.cells().setText(i, 1, texts[i]);
    sheet.cells().setNumber(0, 0, 0.1);
    // Covers rows 0 to 9 of columns 0 and 1, both ends included.
    const QString written = TabText::Write(sheet, 0, 0, int(texts.size()) - 1, 1, false);
    Sheet back;
    ASSERT_TRUE(TabText::Read(written, &back));
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(back.cells().type(i, 1), CellType::Text) << i;
        EXPECT_EQ(back.cells().text(i, 1), texts[i]) << i;
    }
    EXPECT_EQ(back.cells().number(0, 0), 0.1);
}

TEST(TabText, ReadRefusesCellsBeyondTheSheet)
{
    // 256 tabs put y in column 256, one past the last column 255.
    Sheet wide;
    QString row = "x";
    for (int i = 0; i < 256; ++i)
        row += "\t";
    row += "y";
    EXPECT_FALSE(TabText::Read(row, &wide));
    Sheet tall;
    QString lines;
    // 16384 line ends move the position to row 16384, one past the last row 16383; the z added
    // below is what makes a cell there.
    for (int i = 0; i < 16384; ++i)
        lines += "\r\n";
    EXPECT_TRUE(TabText::Read(lines, &tall)) << "empty lines past the end hold no cell";
    EXPECT_FALSE(TabText::Read(lines + "z", &tall));
}
