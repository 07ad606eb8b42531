/*
 * Checks the text building blocks: printf-style formatting of messages, C-like number parsing,
 * locale-free number output and shortening of long texts. The formatting tests run tables of
 * format, arguments and expected text. A recurring rule is that bad input gives a defined result:
 * unfilled placeholders stay visible, unreadable numbers become 0 and oversized ones stop at the
 * limits.
 */
#include "core/MessageFormat.h"
#include "core/Numbers.h"

#include <gtest/gtest.h>

#include <QLocale>

// One row of the formatting table. The switch in the test handles one to four arguments, so a row
// with more needs another case there.
struct FormatCase {
    const char* format;
    std::vector<FmtArg> args;
    const char* expected;
};

TEST(MessageFormat, FillsPlaceholdersLikePrintf)
{
    // Precision is a minimum number of digits: %-3.3d turns 7 into 007 but leaves 1000 whole. The
    // sign counts towards the width, so -42 with %05d is -0042. %g keeps six significant digits,
    // which gives 1.23457e+08.
    const std::vector<FormatCase> cases = {
        {"Error%-3.3d", {7}, "Error007"},
        {"Error%-3.3d", {1000}, "Error1000"},
        {" Version %d.%-2.2d.%-2.2d.%-4.4d  ", {2, 1, 0, 3981}, " Version 2.01.00.3981  "},
        {"%5d|%-5d|%05d", {42, 42, -42}, "   42|42   |-0042"},
        {"%+d % d %u", {5, 5, 7u}, "+5  5 7"},
        {"%x %X %o", {255, 255, 8}, "ff FF 10"},
        {"%.4f", {3.14159265}, "3.1416"},
        {"%g %g %g", {0.0001, 123456789.0, 2.5}, "0.0001 1.23457e+08 2.5"},
        {"%8.2f|%-8.2f|", {-1.5, 1.5}, "   -1.50|1.50    |"},
        {"%.3s|%5s|%-5s|", {"abcdef", "ab", "ab"}, "abc|   ab|ab   |"},
        {"100%% of %s", {"it"}, "100% of it"},
        {"%ld and %lu", {-3L, 4ul}, "-3 and 4"},
        {"%c", {65}, "A"},
    };
    for (const auto& c : cases) {
        QString out;
        // The arguments are passed as a braced list, whose length is fixed when compiling, so a
        // vector has to be unpacked by its size.
        switch (c.args.size()) {
        case 1: out = FormatMessageText(c.format, {c.args[0]}); break;
        case 2: out = FormatMessageText(c.format, {c.args[0], c.args[1]}); break;
        case 3: out = FormatMessageText(c.format, {c.args[0], c.args[1], c.args[2]}); break;
        case 4: out = FormatMessageText(c.format, {c.args[0], c.args[1], c.args[2], c.args[3]}); break;
        }
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.format;
    }
}

TEST(MessageFormat, BadTextsStayLiteral)
{
    // A placeholder without an argument, or of the wrong kind, is left as it stands.
    EXPECT_EQ(FormatMessageText("a %d b %s", {5}), "a 5 b %s");
    EXPECT_EQ(FormatMessageText("value %s", {12}), "value %s");
    // The mismatched %d stays, while %% after it still becomes a single percent sign.
    EXPECT_EQ(FormatMessageText("%d%%", {"text"}), "%d%");
    EXPECT_EQ(FormatMessageText("trailing %", {1}), "trailing %");
    EXPECT_EQ(FormatMessageText("%q odd", {1}), "%q odd");
    // Taken literally, this width would ask for nearly 100 million characters, so the formatter
    // has to bound it.
    EXPECT_EQ(FormatMessageText("%99999999d", {1}).size() < 20000, true);
}

TEST(Numbers, AtoIAndAtoFFollowTheCLibrary)
{
    // Leading blanks are skipped and reading stops at the first character that is no digit.
    EXPECT_EQ(Numbers::AtoI(u"  -42xyz"), -42);
    EXPECT_EQ(Numbers::AtoI(u"+7"), 7);
    EXPECT_EQ(Numbers::AtoI(u"abc"), 0);
    EXPECT_EQ(Numbers::AtoI(u""), 0);
    // Values too large for an int stop at its limits instead of wrapping.
    EXPECT_EQ(Numbers::AtoI(u"99999999999"), 2147483647);
    // The lower limit is written as a subtraction because 2147483648 doesn't fit an int literal.
    EXPECT_EQ(Numbers::AtoI(u"-99999999999"), -2147483647 - 1);
    EXPECT_DOUBLE_EQ(Numbers::AtoF(u" 1.5e3kg"), 1500.0);
    EXPECT_DOUBLE_EQ(Numbers::AtoF(u"-.25"), -0.25);
    // An exponent mark without digits is ignored, so the 3 before it still counts.
    EXPECT_DOUBLE_EQ(Numbers::AtoF(u"3e"), 3.0);
    // The comma is never a decimal point here, so reading stops at it.
    EXPECT_DOUBLE_EQ(Numbers::AtoF(u"1,5"), 1.0);
    EXPECT_DOUBLE_EQ(Numbers::AtoF(u"junk"), 0.0);
    double v = 0;
    EXPECT_TRUE(Numbers::ParseDouble(u" 2.5 ", &v));
    EXPECT_DOUBLE_EQ(v, 2.5);
    // Unlike AtoF, ParseDouble demands that the whole text be a number. Only blanks around it are
    // allowed, as in the check above.
    EXPECT_FALSE(Numbers::ParseDouble(u"2.5x", &v));
    EXPECT_FALSE(Numbers::ParseDouble(u"--", &v));
}

TEST(Numbers, OutputIgnoresTheLocale)
{
    // German writes a decimal comma, so any use of the default locale would show in the results.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Numbers::FormatFixed(1234.5, 4), "1234.5000");
    EXPECT_EQ(Numbers::FormatG(0.5), "0.5");
    EXPECT_DOUBLE_EQ(Numbers::AtoF(u"0.75"), 0.75);
    QLocale::setDefault(QLocale::c());
}

TEST(MessageFormat, LongTextsLoseTheirMiddle)
{
    // The path has 6 + 1000 + 10 = 1016 characters, well over the limit of 300.
    const QString path = "/home/" + QString(1000, 'd') + "/cells.tif";
    const QString shown = ElideMiddle(path, 300);
    EXPECT_EQ(shown.size(), 300);
    EXPECT_TRUE(shown.startsWith("/home/ddd"));
    EXPECT_TRUE(shown.endsWith("ddd/cells.tif"));
    EXPECT_EQ(shown.count("..."), 1);
    struct Case {
        QString text;
        qsizetype max;
        QString expected;
    };
    // The limit includes the three dots. With 11 characters and a limit of 10, seven are kept,
    // four in front and three behind. A limit of 3 leaves no room for text beside dots, so the
    // text is just cut. In the last case three units in front would split the surrogate pair, so
    // only "ab" is kept there and the end gets three.
    const Case cases[] = {
        {"short", 300, "short"},
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghijk", 10, "abcd...ijk"},
        {"abcdefghijk", 3, "abc"},
        // A character beyond the 16-bit range is never split in two.
        {"ab" + QString::fromUtf8("\xF0\x9F\x98\x80") + "cdefgh", 8, "ab...fgh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElideMiddle(c.text, c.max), c.expected) << c.text.toStdString();
}
