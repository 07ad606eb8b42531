/*
 * Checks how a number becomes text, through a format code and through the General form. A code
 * that is empty or not understood falls back to General, so formatting gives a text even for a
 * date code.
 */
#include "sheet/NumberFormat.h"

#include <gtest/gtest.h>


TEST(NumberFormat, FormatsValuesByCode)
{
    // 2.5 and 2.25 are exact in binary, so 3 and 2.3 show that ties round up; rounding to the even
    // digit would give 2 and 2.2.
    const struct { const char* code; double value; const char* text; } cases[] = {
        {"0.000", 2.0, "2.000"},
        {"0.000", 0.5775, "0.578"},
        {"0.000", -1.23456, "-1.235"},
        {"0.000", -0.0001, "0.000"}, // no minus sign on a shown zero
        {"0.000", 1234567.0, "1234567.000"},
        {"0", 2.5, "3"},
        {"0", 0.4, "0"},
        {"#.00", 0.5, ".50"},
        {"0.0#", 1.5, "1.5"},
        {"0.0#", 1.256, "1.26"},
        {"00.0", 3.14, "03.1"},
        {"#,##0", 1234567.0, "1,234,567"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"0%", 0.256, "26%"},
        {"0.00%", 0.5, "50.00%"},
        {"0.00E+00", 12345.0, "1.23E+04"},
        {"0.00E+00", 0.00012345, "1.23E-04"},
        {"0.0E-0", 12345.0, "1.2E4"},
        {"0.0 \"mm\"", 2.25, "2.3 mm"},
        {"\\$0.00", 3.0, "$3.00"},
        {"0.00;(0.00)", -2.0, "(2.00)"},
        {"0.00;(0.00);\"zero\"", 0.0, "zero"},
        {"General", 2.5, "2.5"},
        {"dd/mm/yyyy", 2.5, "2.5"}, // not a number format of ours: General
        {"", 7.0, "7"},
        // a percentage past the largest double still shows its digits
        {"0.00E+00%", 1.5e307, "1.50E+309%"},
        {"0.00E+00%", -1.5e307, "-1.50E+309%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat(c.code).format(c.value), QString(c.text)) << c.code << " " << c.value;
    // Multiplying by 100 would overflow a double, yet the text is 15 and 308 zeros, which is
    // 1.5e309.
    EXPECT_EQ(NumberFormat("0%").format(1.5e307), "15" + QString(308, '0') + '%');
}

TEST(NumberFormat, GeneralShowsTenSignificantDigitsAndSwitchesToExponents)
{
    // Whole numbers may exceed ten digits: 12345678901 keeps its eleven, and 1e11 is the first
    // here with an exponent. On the small side 1e-9 is still written out.
    const struct { double value; const char* text; } cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.3333333333"},
        {2.0 / 3.0, "0.6666666667"},
        {123456.789, "123456.789"},
        {12345678901.0, "12345678901"},
        {1e11, "1E+11"},
        {1.5e12, "1.5E+12"},
        {-1.5e-12, "-1.5E-12"},
        {0.001, "0.001"},
        {1e-9, "0.000000001"},
        {1.25e-10, "1.25E-10"},
        {1e100, "1E+100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::General(c.value), QString(c.text)) << c.value;
}
