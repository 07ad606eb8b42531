/*
 * Pairs each Basic expression with the exact text that evaluate must return, and runs every pair
 * through one parameterised test. Errors come back as text through the same call, so an expression
 * that fails is tested in the same way as one that succeeds. One table covers the language in
 * general, the other the limits of Integer and Long. The plain tests below them cover what a table
 * row cannot set up: another default locale and a long generated input.
 */
#include "basic/BasicInterpreter.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// One row of a table. Both texts are read as UTF-8, so the é in Len("héllo") counts as one
// character and the result is 5, not the 6 bytes it takes in the source.
struct Case {
    const char* expr;
    // The complete text, not a prefix. It does not show the type of a value, so rows that care
    // about the type add TypeName: CInt(32767) + 1 is expected as Long32768, the type and the
    // value joined by "&".
    const char* result;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing row would be listed as the raw bytes of two pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << c.expr; }

class ExpressionTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExpressionTest, EvaluatesAsBasicDoes)
{
    // A new interpreter for each row, so that no row depends on what another one left behind.
    basic::Interpreter in;
    EXPECT_EQ(in.evaluate(QString::fromUtf8(GetParam().expr)), QString::fromUtf8(GetParam().result))
        << GetParam().expr;
}

// Conversions, precedence, "&" with numbers, "\", Mod, comparisons of texts and numbers.
INSTANTIATE_TEST_SUITE_P(Table, ExpressionTest, ::testing::Values(
    Case{"1 + 2 * 3", "7"}, Case{"(1 + 2) * 3", "9"}, Case{"2 ^ 3 ^ 2", "64"},
    Case{"-2 ^ 2", "-4"}, Case{"2 ^ -1", "0.5"}, Case{"10 / 4", "2.5"}, Case{"10 \\ 4", "2"},
    Case{"-7 \\ 2", "-3"}, Case{"7.6 \\ 2", "4"}, Case{"10 Mod 3", "1"}, Case{"-10 Mod 3", "-1"},
    Case{"10.5 Mod 3", "1"}, Case{"1 + 2 & 3", "33"}, Case{"1 & 2 + 3", "15"},
    Case{"\"a\" & 1.5", "a1.5"}, Case{"\"3\" + 4", "7"}, Case{"\"3\" + \"4\"", "34"},
    Case{"\"3\" * \"4\"", "12"}, Case{"\"x\" + 1", "Type mismatch"}, Case{"1 / 0", "Division by zero"},
    Case{"5 Mod 0", "Division by zero"}, Case{"0.1 + 0.2", "0.3"}, Case{"1E20 * 10", "1E+21"},
    Case{"1E308 * 10", "Overflow"}, Case{"1E308 + 1E308", "Overflow"}, Case{"1E300 / 1E-300", "Overflow"},
    Case{"2 ^ 2000", "Overflow"}, Case{"CSng(3E38) * 10", "Overflow"}, Case{"CSng(1E39)", "Overflow"}, Case{"Format(1E308 * 10, \"0.00E+00\")", "Overflow"},
    Case{"1 / 3", "0.333333333333333"}, Case{"CInt(2.5)", "2"}, Case{"CInt(3.5)", "4"},
    Case{"CLng(-2.5)", "-2"}, Case{"CInt(40000)", "Overflow"}, Case{"CLng(\"12\")", "12"},
    Case{"CDbl(\"1.25\")", "1.25"}, Case{"CBool(\"True\")", "True"}, Case{"CBool(0)", "False"},
    Case{"CStr(True)", "True"}, Case{"True + 0", "-1"}, Case{"Not 0", "-1"}, Case{"Not True", "False"},
    Case{"5 And 3", "1"}, Case{"5 Or 3", "7"}, Case{"5 Xor 3", "6"}, Case{"True And False", "False"},
    Case{"3 > 2 And 2 > 1", "True"}, Case{"1 < 2 = True", "True"},
    Case{"\"abc\" < \"abd\"", "True"}, Case{"\"B\" < \"a\"", "True"}, Case{"\"10\" = 10", "True"},
    Case{"\"10\" < 9", "False"}, Case{"\"abc\" = 1", "False"}, Case{"Null = 1", "Null"},
    Case{"IsNull(Null + 1)", "True"}, Case{"Len(Null)", "Null"}, Case{"Int(-2.5)", "-3"}, Case{"Fix(-2.5)", "-2"},
    Case{"Abs(-3)", "3"}, Case{"Sgn(-0.1)", "-1"}, Case{"Sqr(16)", "4"}, Case{"Sqr(-1)", "Invalid procedure call or argument"},
    Case{"Len(\"héllo\")", "5"}, Case{"Left$(\"abcdef\", 2)", "ab"}, Case{"Right(\"abcdef\", 2)", "ef"},
    Case{"Mid(\"abcdef\", 2, 3)", "bcd"}, Case{"Mid$(\"abcdef\", 5)", "ef"}, Case{"Mid(\"abc\", 0)", "Invalid procedure call or argument"},
    Case{"InStr(\"abcabc\", \"c\")", "3"}, Case{"InStr(4, \"abcabc\", \"c\")", "6"}, Case{"InStr(\"abc\", \"z\")", "0"},
    Case{"InStr(1, \"ABC\", \"b\", 1)", "2"}, Case{"UCase(\"aB\") & LCase(\"aB\")", "ABab"},
    Case{"\"[\" & Trim(\"  a b  \") & \"]\"", "[a b]"}, Case{"\"[\" & LTrim(\"  a \") & \"]\"", "[a ]"},
    Case{"Len(Space(3))", "3"}, Case{"String(3, \"x\")", "xxx"}, Case{"Chr$(65) & Asc(\"a\")", "A97"},
    Case{"Str(5)", " 5"}, Case{"Str(-5)", "-5"}, Case{"Val(\" 12.5abc\")", "12.5"}, Case{"Val(\"&H1F\")", "31"},
    Case{"Val(\"x\")", "0"}, Case{"StrComp(\"a\", \"B\")", "1"}, Case{"StrComp(\"a\", \"A\", 1)", "0"},
    Case{"Format(1234.5, \"#,##0.00\")", "1,234.50"}, Case{"Format(0.256, \"0.0%\")", "25.6%"},
    Case{"Format(3.14159, \"0.00\")", "3.14"}, Case{"Format(-3.5, \"0\")", "-4"}, Case{"Format(0.5, \"#.##\")", ".5"},
    Case{"Format(7, \"000\")", "007"}, Case{"Format$(12345, \"0.00E+00\")", "1.23E+04"},
    Case{"Format(2, \"Fixed\")", "2.00"}, Case{"Format(0, \"AboutEngine\")", "Velmora Basic macro engine"},
    Case{"Format(45000.5, \"yyyy-mm-dd hh:nn\")", "2023-03-15 12:00"}, Case{"Format(\"abc\")", "abc"},
    Case{"Hex(255) & Oct(8)", "FF10"}, Case{"&HFF + &O10", "263"}, Case{"TypeName(1)", "Integer"},
    Case{"TypeName(100000)", "Long"}, Case{"TypeName(1.5)", "Double"}, Case{"TypeName(\"s\")", "String"},
    Case{"TypeName(Nothing)", "Nothing"}, Case{"TypeName(Empty)", "Empty"}, Case{"VarType(1&)", "3"},
    Case{"IsNumeric(\"1e3\")", "True"}, Case{"IsNumeric(\"1,000\")", "False"}, Case{"IsEmpty(Empty)", "True"},
    Case{"IIf(1 > 2, \"y\", \"n\")", "n"}, Case{"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
    Case{"UBound(Split(\"a,b,c\", \",\"))", "2"}, Case{"Join(Split(\"a b\"), \"+\")", "a+b"},
    Case{"Round(2.5) & Round(3.5) & Round(1.2345, 2)", "241.23"}, Case{"\"a\" Like \"?\"", "True"},
    Case{"\"abc1\" Like \"a*#\"", "True"}, Case{"Chr(13) = vbCr", "True"}, Case{"Len(vbCrLf)", "2"},
    Case{"1 +", "Expected: expression"}, Case{"(1", "Expected: )"}, Case{"Foo(1)", "Sub or Function not defined: Foo"},
    Case{"TypeName(Now)", "Date"}, Case{"Year(CDate(\"2024-05-01\")) & Month(CDate(\"2024-05-01\"))", "20245"},
    Case{"Format(CDate(\"2024-05-01 13:05:09\"), \"dd.mm.yyyy hh:nn:ss\")", "01.05.2024 13:05:09"},
    Case{"Weekday(CDate(\"2024-05-01\"))", "4"}, Case{"CDate(\"2024-05-01\") + 1", "2024-05-02"},
    Case{"Rnd(-5) = Rnd(-5)", "True"}, Case{"Rnd() < 1", "True"},
    Case{"2147483647 + 1", "Overflow"}, Case{"CLng(2147483647 + 1)", "Overflow"}));

// Integer arithmetic leaves no Long or Integer outside its range: what does not fit is an
// Overflow, what just fits stays exact; Integer results that leave Integer become Long.
INSTANTIATE_TEST_SUITE_P(IntegerRanges, ExpressionTest, ::testing::Values(
    Case{"CLng(2147483647) + 1", "Overflow"}, Case{"CLng(2147483646) + 1", "2147483647"},
    Case{"CLng(-2147483647) - 2", "Overflow"}, Case{"TypeName(-2147483647 - 1)", "Long"},
    Case{"CLng(46341) * 46341", "Overflow"}, Case{"CLng(65536) * -32768", "-2147483648"},
    Case{"-CInt(-32768)", "Overflow"}, Case{"-CLng(-2147483647 - 1)", "Overflow"},
    Case{"-CLng(-2147483647)", "2147483647"}, Case{"TypeName(-CInt(-32767))", "Integer"},
    Case{"TypeName(CInt(32767) + 1) & (CInt(32767) + 1)", "Long32768"},
    Case{"TypeName(CInt(-32767) - 1) & (CInt(-32767) - 1)", "Integer-32768"},
    Case{"-2147483648 \\ -1", "Overflow"}, Case{"-2147483648 \\ 1", "-2147483648"},
    Case{"-2147483648 Mod -1", "0"}, Case{"3E9 \\ 2", "Overflow"}, Case{"7 Mod 3E9", "Overflow"},
    Case{"1E10 And 1", "Overflow"}, Case{"Not 3E9", "Overflow"}, Case{"Not 2147483647", "-2147483648"},
    Case{"CInt(2 ^ 15)", "Overflow"}, Case{"CLng(2 ^ 31)", "Overflow"}, Case{"CLng(-2 ^ 31)", "-2147483648"},
    Case{"CLng(1E300)", "Overflow"}, Case{"CInt(-32768.5)", "-32768"}, Case{"CInt(-32768.6)", "Overflow"},
    Case{"Abs(CLng(-2147483647 - 1))", "Overflow"}, Case{"Abs(CInt(-32768))", "Overflow"},
    Case{"Abs(CInt(-32767)) & TypeName(Abs(CInt(-32767)))", "32767Integer"},
    Case{"Hex(1E10)", "Overflow"}, Case{"Hex(-1)", "FFFFFFFF"},
    Case{"Val(\"1e99999\")", "Overflow"}, Case{"Val(\"-1e99999\")", "Overflow"},
    Case{"Val(\"1e-99999\")", "0"}, Case{"Val(\"1e308\")", "1E+308"}, Case{"CDbl(\"1e400\")", "Overflow"},
    Case{"Len(String(2000000000, \"x\"))", "Out of memory"}, Case{"Len(Space(2000000000))", "Out of memory"},
    Case{"String(-1, \"x\")", "Invalid procedure call or argument"}));

// The parameterised suites are registered as Table/ExpressionTest and
// IntegerRanges/ExpressionTest, so this plain test can share the name without sharing the fixture.
TEST(ExpressionTest, NumbersIgnoreTheLocale)
{
    // A default-constructed QLocale is the current default, which applies to the whole process and
    // has to be put back for the tests that follow.
    const QLocale saved;
    // Set before the interpreter exists, so that its construction runs under the German locale
    // too.
    QLocale::setDefault(QLocale(QLocale::German));
    basic::Interpreter in;
    // German writes 2,5 and 1.234,5, so a number read or formatted through the default locale
    // would show up in these results. EXPECT goes on after a failure; an ASSERT would return early
    // and leave German in force.
    EXPECT_EQ(in.evaluate("1.5 + 1"), "2.5");
    EXPECT_EQ(in.evaluate("CDbl(\"0.25\")"), "0.25");
    EXPECT_EQ(in.evaluate("Format(1234.5, \"#,##0.0\")"), "1,234.5");
    QLocale::setDefault(saved);
}

TEST(ExpressionTest, DeepNestingIsRefusedNotACrash)
{
    basic::Interpreter in;
    // The brackets balance, so this is a well-formed expression with the value 1, and only its
    // depth can be the reason for the error.
    const QString deep = QString(5000, '(') + "1" + QString(5000, ')');
    EXPECT_EQ(in.evaluate(deep), "Expression too complex");
}

} // namespace
