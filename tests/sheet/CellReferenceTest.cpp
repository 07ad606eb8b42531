/*
 * Checks the conversion between zero-based cell positions and references such as B12, in both
 * directions. Parse reports success as its result and hands the position back through two
 * pointers, so positions are compared only for texts it accepts.
 */
#include "sheet/CellReference.h"

#include <gtest/gtest.h>

TEST(CellReference, ColumnLettersAtTheEdgesOfEachLetterGroup)
{
    // Letters count without a zero digit: Z is 25, 26 starts again at AA, and 52 is BA. A column
    // outside 0 to 255 gives an empty text.
    const struct { int column; const char* letters; } cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {255, "IV"}, {-1, ""}, {256, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CellReference::ColumnLetters(c.column), QString(c.letters)) << c.column;
}

TEST(CellReference, ParsesEveryColumnItsLettersName)
{
    for (int c = 0; c < 256; ++c) {
        int row = -1, column = -1;
        ASSERT_TRUE(CellReference::Parse(CellReference::ColumnLetters(c) + "7", &row, &column)) << c;
        EXPECT_EQ(column, c);
        EXPECT_EQ(row, 6);
    }
}

TEST(CellReference, ParseAcceptsOnlyReferencesInsideTheSheet)
{
    const struct { const char* text; bool ok; int row, column; } cases[] = {
        {"B12", true, 11, 1},   {" iv16384 ", true, 16383, 255}, {"a1", true, 0, 0},
        {"A0", false, 0, 0},    {"A16385", false, 0, 0},        {"IW1", false, 0, 0},
        {"ABC1", false, 0, 0},  {"12", false, 0, 0},            {"B", false, 0, 0},
        {"B1x", false, 0, 0},   {"", false, 0, 0},              {"A99999999999999", false, 0, 0},
    };
    for (const auto& c : cases) {
        int row = -1, column = -1;
        EXPECT_EQ(CellReference::Parse(QString(c.text), &row, &column), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
    int row = -1, column = -1;
    // The last argument is a row count: A11 is row index 10, one past index 9.
    EXPECT_FALSE(CellReference::Parse(u"A11", &row, &column, 10)) << "a ten-row sheet";
}
