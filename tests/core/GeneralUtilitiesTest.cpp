/*
 * Exercises the general helpers: range and rectangle checks that report to the user, number
 * rounding and grouping, intensity mapping, window placement, printable area, paths, versions,
 * help contexts and dialog filters. Tests that can raise a message run on the fixture, whose
 * FakePrompter collects the messages in its shown list. They clear that list before the call they
 * want to count. The other tests call the helpers directly, and those that change process-wide
 * state, such as the default locale or the help handler, put it back before they end.
 */
#include "core/AppString.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"

#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <climits>

// The visibility query is process-wide, so TearDown replaces it with an empty one and no later
// test sees this answer.
class UtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionTable::DefineOptions();
        SetMainWindowVisibleQuery([] { return true; });
    }
    void TearDown() override { SetMainWindowVisibleQuery({}); }
    FakePrompter prompter;
};

TEST_F(UtilitiesTest, CheckRange)
{
    struct Case { int b1, b2, value, result; };
    // The bounds may come in either order and both ends count as inside: with 5 and 1, the value 0
    // fails and 1 passes. Equal bounds still accept their single value, here -3.
    const Case cases[] = {{5, 1, 0, 2040}, {1, 5, 6, 2040}, {5, 1, 1, 0}, {1, 5, 5, 0}, {-3, -3, -3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CheckRangeText("x", c.b1, c.b2, c.value), c.result) << c.value;
    // The failing cases above also report, so their messages must go before one is counted.
    prompter.shown.clear();
    // The label is cleaned for the message: the ampersand and the colon of "&Neighborhood Size:"
    // are dropped. The bounds 5 and 1 are shown in rising order.
    EXPECT_EQ(CheckRangeText("&Neighborhood Size:", 5, 1, 0), 2040);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "You specified a value of '0' for the parameter 'Neighborhood Size.'  That value is invalid because it is "
              "out of range.  Please specify a value between 1 and 5 (inclusive).");
    // IsInRange takes the value first, while CheckRangeText takes it after the bounds. Here too
    // the bounds may be reversed: 3 lies between 5 and 1.
    EXPECT_FALSE(IsInRange(9, 1, 5, 0));
    EXPECT_TRUE(IsInRange(3, 5, 1, 2040));
}

TEST_F(UtilitiesTest, CheckRectangle)
{
    struct Case { int l, t, r, b; bool point; int result; };
    // For a 100 by 100 area the coordinates run from 0 to 99, so a bottom or right of 100 is
    // already outside. Swapped corners such as 5,5,0,0 are accepted. A rectangle without extent,
    // 10,20,10,20, passes only when the point flag is set.
    const Case cases[] = {
        {10, 20, 10, 20, false, 2047}, {10, 20, 10, 20, true, 0}, {0, -1, 5, 5, false, 2047},
        {0, 0, 5, 100, false, 2047}, {5, 5, 0, 0, false, 0}, {0, 0, 99, 99, false, 0}, {0, 0, 100, 99, false, 2047},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRectangle(c.l, c.t, c.r, c.b, 100, 100, c.point), c.result) << c.l << "," << c.t << "," << c.r << "," << c.b;
    prompter.shown.clear();
    // Left 50 and right 10 are put in order before the message is built, while the bottom of 200
    // is reported as given.
    CheckRectangle(50, 60, 10, 200, 100, 100, false);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The rectangular coordinates you supplied (Left=10, Top=60, Right=50, Bottom=200) are invalid."));
}

TEST(Utilities, NumbersAndGrouping)
{
    // Halves round away from zero on both sides: -0.5 gives -1 and 2.5 gives 3.
    EXPECT_EQ(RoundToInt(-0.5), -1);
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(2.49), 2);
    // The group separator comes from the default locale, so the test sets one and doesn't depend
    // on the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(CAppString::FromNumber(1234567, 10, true), "1,234,567");
    // Negative numbers stay ungrouped even when grouping is asked for.
    EXPECT_EQ(CAppString::FromNumber(-1234567, 10, true), "-1234567");
    EXPECT_EQ(CAppString::FromNumber(999, 10, true), "999");
    EXPECT_EQ(CAppString::FromNumber(1000, 10, true), "1,000");
    EXPECT_EQ(CAppString::FromNumber(0, 10, true), "0");
    EXPECT_EQ(CAppString::FromNumber(255, 16, false), "ff");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CAppString::FromNumber(1234567, 10, true), "1.234.567");
    QLocale::setDefault(QLocale::c());
    CAppString s("a-b-c");
    // ReplaceChar changes the string in place and returns how many characters it replaced.
    EXPECT_EQ(s.ReplaceChar('-', '+'), 2);
    EXPECT_EQ(s, "a+b+c");
    EXPECT_EQ(RemoveSpaces(" a b "), "ab");
}

TEST(Utilities, IntensityMapping)
{
    // Values outside the input range 10 to 200 go to the ends of the output range: 5 gives 0 and
    // 250 gives 255.
    EXPECT_EQ(MapIntensityLinear(5, 10, 200, 0, 255, 1.0, 256), 0);
    EXPECT_EQ(MapIntensityLinear(250, 10, 200, 0, 255, 1.0, 256), 255);
    EXPECT_EQ(MapIntensityLinear(200, 10, 200, 0, 255, 2.0, 256), 255); // capped at levels - 1
    // The factor is a slope from the lower input bound, not a scaling to the whole output range:
    // (20 - 10) * 1.0 - 50 = -40.
    EXPECT_EQ(MapIntensityLinear(20, 10, 200, -50, 255, 1.0, 256), -40);
    // The fraction is cut off, not rounded: (15 - 10) * 1.5 = 7.5 gives 7.
    EXPECT_EQ(MapIntensityLinear(15, 10, 200, 0, 255, 1.5, 256), 7);
    // Each of the three low bytes is mapped on its own, 0x20 to 0x40, 0x10 to 0x20 and 0x40 to
    // 0x80. The top byte 0xAA passes through unchanged.
    EXPECT_EQ(MapColorLinear(0xAA201040u, 0, 255, 0, 255, 2.0, 256), 0xAA402080u);
    EXPECT_TRUE(IsValidStretchRange(0, 1, 0, 255, 256));
    // An input range without width is refused, and so, in the next check, is an upper output of
    // 256, because 256 levels end at 255.
    EXPECT_FALSE(IsValidStretchRange(5, 5, 0, 255, 256));
    EXPECT_FALSE(IsValidStretchRange(0, 1, 0, 256, 256));
}

TEST(Utilities, PlaceBesideRules)
{
    const UtilRect desk {0, 0, 1000, 770};
    struct Case { UtilRect other; int w, h; UtilPoint expected; };
    // The sides are tried in the order right, left, below, above. In the second case 900 + 200
    // passes the desk's right edge at 1000, so the window goes left to 500 - 200 = 300. In the
    // fourth, 700 + 300 passes the bottom at 770, so it goes above to 500 - 300 = 200. Without
    // room it takes a desk corner: 1000 - 500 = 500 and 770 - 500 = 270.
    const Case cases[] = {
        {{100, 100, 500, 400}, 200, 100, {500, 100}},   // right
        {{500, 100, 900, 400}, 200, 100, {300, 100}},   // left
        {{50, 100, 900, 400}, 200, 100, {50, 400}},     // below
        {{50, 500, 900, 700}, 200, 300, {50, 200}},     // above
        {{10, 10, 900, 700}, 500, 500, {500, 270}},     // no room: bottom-right corner
        {{200, 200, 990, 760}, 500, 500, {0, 0}},       // no room, more room top-left
    };
    for (const Case& c : cases) {
        UtilPoint p = ComputePlaceBeside(c.w, c.h, c.other, desk);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }
}

TEST(Utilities, PrintableRect)
{
    // Letter at 600 dpi with a printable area 100 pixels smaller each way, half-inch margins.
    UtilRect r = ComputePrintableRect(5100, 6600, 5000, 6500, 600, 600, 500, 500, 500, 1000);
    // A margin of 500 is 300 pixels at 600 dpi, less the 50 pixels of unprintable edge, which is
    // half of 5100 - 5000. The right edge is 5100 - 300 - 50 = 4750. The bottom margin is 1000, a
    // full inch, so 6600 - 600 - 50 = 5950.
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 250);
    EXPECT_EQ(r.right, 4750);
    EXPECT_EQ(r.bottom, 5950);
    // Margins edited to any size keep the rectangle at the ends of the range.
    r = ComputePrintableRect(5100, 6600, 5000, 6500, 1200, 1200, INT_MAX, INT_MAX, INT_MAX, INT_MAX);
    // Margin times resolution exceeds an int here, so the edges stop at the int limits instead of
    // wrapping, and left ends up greater than right.
    EXPECT_EQ(r.left, INT_MAX);
    EXPECT_EQ(r.right, INT_MIN);
}

TEST_F(UtilitiesTest, PathsAndFiles)
{
    EXPECT_EQ(GetPathDirectory("/a/b/cells.tif"), "/a/b/");
    EXPECT_EQ(GetPathFileName("/a/b/cells.tif"), "cells.tif");
    // Only a dot in the last path component starts an extension. The dot in the folder b.c stays,
    // also when the file name has none, as the next check shows.
    EXPECT_EQ(GetPathWithoutExtension("/a/b.c/cells.x.tif"), "/a/b.c/cells.x");
    EXPECT_EQ(GetPathWithoutExtension("/a/b.c/cells"), "/a/b.c/cells");
    EXPECT_TRUE(GetProgramDirectory().endsWith('/'));
    const QString dir = testsupport::freshDir("files");
    QFile f(dir + "/x.txt");
    // Opening for writing is enough to create the file, which stays empty.
    f.open(QIODevice::WriteOnly);
    f.close();
    EXPECT_TRUE(FileExists(dir + "/x.txt"));
    EXPECT_EQ(RemoveFile(dir + "/x.txt"), 0);
    EXPECT_FALSE(FileExists(dir + "/x.txt"));
    prompter.shown.clear();
    // Removing a file that is already gone counts as a failure: it returns a message number and
    // shows one message naming the path.
    EXPECT_EQ(RemoveFile(dir + "/x.txt"), 20618);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The File " + dir + "/x.txt could not be deleted."));
}

TEST(Utilities, Versions)
{
    int a = 0, b = 0, c = 0, build = 0;
    GetProgramVersion(&a, &b, &c, &build);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(build, 3981);
    // The second and third numbers are padded to two digits, so 2, 1, 0 and 3981 read
    // 2.01.00.3981.
    EXPECT_EQ(ErrorLogVersionText(), " Version 2.01.00.3981  ");
    int ctx = 0;
    // The handler holds a reference to the local ctx, so it must be cleared before this test
    // returns.
    SetHelpHandler([&](int x) { ctx = x; });
    KitDialogHelp(5);
    EXPECT_EQ(ctx, 0x21005);
    SetHelpHandler({});
}

TEST(FileDialogFilters, EachNameShowsItsPatternsOnce)
{
    // A filter is a list of name and pattern pairs parted by bars. Patterns already in the name
    // are not added again, and semicolons become spaces, so "Images|*.bmp; *.tif||" gives "Images
    // (*.bmp *.tif)". A pair with an empty name and a name without patterns are left out.
    struct Case {
        QString filter;
        QStringList shown;
    } const cases[] = {
        {StringTable::Get(57610),
         {"Excel 5 File (*.xls)", "Excel 4 File (*.xls)", "Tabbed Text File (*.txt)", "Tabbed Text Values Only (*.txt)"}},
        {StringTable::Get(57608),
         {"Excel Files (*.xls)", "Tabbed Text Files (*.txt)", "Fenwa/Tesk 4 (*.fnw)", "All Files (*.*)"}},
        // The browser takes patterns from the parentheses, which hold no commas then.
        {StringTable::Get(11007), {"Macro Files (*.bas *.obm *.cls)", "All Files (*.*)"}},
        {"Images|*.bmp; *.tif||", {"Images (*.bmp *.tif)"}},
        {"|*.x|Named (*.y)|*.y|", {"Named (*.y)"}},
        {"", {}},
        {"Dangling name", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        EXPECT_EQ(FileDialogNameFilters(c.filter), c.shown);
    }
}
