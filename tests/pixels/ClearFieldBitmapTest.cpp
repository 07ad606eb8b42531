// The pseudo clear field: the grid, the interpolation and extrapolation rules on hand-worked
// images, and the refusals of what would not fit the grid.
#include "core/OptionTable.h"
#include "pixels/ClearFieldBitmap.h"

#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ClearFieldBitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        OptionTable::DefineOptions();
    }
    // A 32-bit image whose red, green and blue are red(x, y); the fourth byte is set, so
    // that a result that kept it would show.
    static void Make(CTeskBitmap& b, int w, int h, const std::function<int(int, int)>& red)
    {
        ASSERT_EQ(KitCreateBitmap(b.Record(), 0, w, h, 32), kit::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = b.Record()->row(y) + 4 * x;
                p[0] = p[1] = p[2] = std::uint8_t(red(x, y));
                p[3] = 0x77;
            }
    }
    // The value of the field at (x, y), failing the test when its channels differ or its
    // fourth byte is not 0.
    static int At(const CTeskBitmap& b, int x, int y)
    {
        const std::uint8_t* p = b.Record()->row(y) + 4 * x;
        EXPECT_TRUE(p[0] == p[2] && p[1] == p[2] && p[3] == 0) << x << "," << y;
        return p[2];
    }
    FakePrompter prompter;
};

TEST_F(ClearFieldBitmapTest, CellsAndCentresOfTheGrid)
{
    struct Case {
        int w, h, xDiv, yDiv, cellW, cellH;
        std::vector<int> centresX, centresY;
        int lastX, lastCellColumn;
    } cases[] = {
        {100, 80, 5, 5, 20, 16, {10, 30, 50, 70, 90}, {8, 24, 40, 56, 72}, 99, 4},
        {103, 80, 5, 5, 20, 16, {10, 30, 50, 70, 90}, {8, 24, 40, 56, 72}, 102, 4},
        {17, 9, 8, 2, 2, 4, {1, 3, 5, 7, 9, 11, 13, 15}, {2, 6}, 16, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        CTeskBitmap source;
        Make(source, c.w, c.h, [](int, int) { return 9; });
        CClearFieldBitmap field;
        ASSERT_EQ(field.Create(source, c.xDiv, c.yDiv), 0);
        const CClearFieldBitmap::Grid& g = field.Layout();
        EXPECT_EQ(g.cellWidth, c.cellW);
        EXPECT_EQ(g.cellHeight, c.cellH);
        for (int i = 0; i < c.xDiv; ++i)
            EXPECT_EQ(g.CentreX(i), c.centresX[std::size_t(i)]);
        for (int i = 0; i < c.yDiv; ++i)
            EXPECT_EQ(g.CentreY(i), c.centresY[std::size_t(i)]);
        EXPECT_EQ(g.CellColumn(c.lastX), c.lastCellColumn);
        EXPECT_EQ(g.CellRow(c.h - 1), c.yDiv - 1);
        EXPECT_EQ(field.Width(), c.w);
        EXPECT_EQ(field.Height(), c.h);
    }
}

TEST_F(ClearFieldBitmapTest, AUniformImageGivesAUniformField)
{
    CTeskBitmap source;
    Make(source, 37, 29, [](int, int) { return 200; });
    CClearFieldBitmap field;
    ASSERT_EQ(field.Create(source, 5, 5), 0);
    for (int y = 0; y < 29; ++y)
        for (int x = 0; x < 37; ++x)
            ASSERT_EQ(At(field, x, y), 200) << x << "," << y;
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ClearFieldBitmapTest, TwoCellRowsInterpolateBetweenAndExtrapolateBeyondTheirCentres)
{
    // The brightest pixel of the top cells is 100, of the bottom ones 200.
    CTeskBitmap source;
    Make(source, 10, 32, [](int x, int y) { return x % 5 == 3 ? (y < 16 ? 100 : 200) : 20; });
    CClearFieldBitmap field;
    ASSERT_EQ(field.Create(source, 2, 2), 0);
    const std::pair<int, int> rows[] = {{0, 50}, {8, 100}, {16, 150}, {24, 200}, {31, 244}, {4, 75}, {12, 125}};
    for (const auto& [y, want] : rows)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(At(field, x, y), want) << x << "," << y;
}

TEST_F(ClearFieldBitmapTest, ColumnsBeyondTheLastCentreAreExtrapolated)
{
    // 103 wide at 5 divisions: cells 20 wide, centres 10 .. 90, the brightest pixel of cell
    // column c is 40 c + 30.
    CTeskBitmap source;
    Make(source, 103, 20, [](int x, int) { return x % 20 == 7 ? 40 * std::min(x / 20, 4) + 30 : 0; });
    CClearFieldBitmap field;
    ASSERT_EQ(field.Create(source, 5, 2), 0);
    for (int y : {0, 10, 19}) {
        EXPECT_EQ(At(field, 10, y), 30);
        EXPECT_EQ(At(field, 20, y), 50);  // (10 * 70 + 10 * 30) / 20
        EXPECT_EQ(At(field, 37, y), 84);  // (7 * 110 + 13 * 70) / 20
        EXPECT_EQ(At(field, 90, y), 190);
        EXPECT_EQ(At(field, 95, y), 200); // 190 + 40 * 5 / 20 + 0.5
        EXPECT_EQ(At(field, 102, y), 214); // 190 + 40 * 12 / 20 + 0.5
        EXPECT_EQ(At(field, 0, y), 10);    // 30 - 40 * 10 / 20 + 0.5
    }
}

TEST_F(ClearFieldBitmapTest, ExtrapolationIsCutAtZeroAnd255)
{
    // Maxima 10 and 250 across two cells of 10 rows: beyond them the line leaves the range.
    CTeskBitmap source;
    Make(source, 4, 20, [](int, int y) { return y < 10 ? 10 : 250; });
    CClearFieldBitmap field;
    ASSERT_EQ(field.Create(source, 2, 2), 0);
    EXPECT_EQ(At(field, 0, 0), 0);    // 10 - 240 * 5 / 10 + 0.5
    EXPECT_EQ(At(field, 0, 19), 255); // 250 + 240 * 4 / 10 + 0.5
    EXPECT_EQ(CClearFieldBitmap::Extrapolate(0, 5, 10, 15, 250), 0);
    EXPECT_EQ(CClearFieldBitmap::Extrapolate(3, 5, 100, 15, 200), 80);
    EXPECT_EQ(CClearFieldBitmap::Interpolate(3, 100, 5, 200), 137);
}

TEST_F(ClearFieldBitmapTest, WhatDoesNotFitTheGridIsRefusedWithItsMessage)
{
    struct Case {
        const char* name;
        int w, h, bpp, xDiv, yDiv, message;
    } cases[] = {
        {"cell width 0", 6, 40, 32, 8, 5, 2008},
        {"cell height 0", 40, 3, 32, 5, 4, 2008},
        {"one division", 40, 40, 32, 1, 5, 2040},
        {"nine divisions", 40, 40, 32, 5, 9, 2040},
        {"no divisions", 40, 40, 32, 0, 0, 2040},
        {"negative", 40, 40, 32, -3, 5, 2040},
        {"24-bit source", 40, 40, 24, 5, 5, 20360},
        {"8-bit source", 40, 40, 8, 5, 5, 20360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        CTeskBitmap source;
        ASSERT_EQ(KitCreateBitmap(source.Record(), 0, c.w, c.h, c.bpp, c.bpp == 8 ? kit::OrderGray : kit::OrderBgr),
                  kit::Ok);
        CClearFieldBitmap field;
        EXPECT_EQ(field.Create(source, c.xDiv, c.yDiv), c.message);
        EXPECT_EQ(prompter.shown.size(), 1u);
        EXPECT_FALSE(field.IsAllocated());
    }
}

} // namespace
