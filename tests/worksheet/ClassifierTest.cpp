/*
 * Checks the classification of worksheet rows by calling ClassifyObjects on cells directly,
 * without a dialog. Tests write features into columns, build a ClassifierRequest, often from
 * twoClasses, and read the class numbers back from column E. A request counts rows from 1 but the
 * cell calls count from 0, so row 5 of a request is result(4). Refusals are checked through the
 * returned message number and the messages gathered in prompter. The last test covers storing the
 * settings in the options instead.
 */
#include "ReportingTest.h"

#include "sheet/SheetModel.h"
#include "worksheet/Classifier.h"
#include "worksheet/WorksheetCells.h"

#include "core/ErrorReport.h"
#include "core/OptionTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class ClassifierTest : public ReportingTest {
protected:
    // Writes the values downwards from the 0-based firstRow and leaves other cells alone, so a
    // second call can replace the top of a column or go on below a gap.
    void column(int c, std::initializer_list<double> values, int firstRow = 0)
    {
        int r = firstRow;
        for (double v : values)
            cells.PutCellNumber(c, r++, v);
    }
    // Class 1 examples in rows 1..2, class 2 in rows 3..4; rows from 5 on are classified.
    ClassifierRequest twoClasses(int lastRow) const
    {
        ClassifierRequest r;
        r.columns = {"A", "", ""};
        // The zeros leave classes 3 and 4 unused. Class 1 has no such reading: a first row of 0
        // there is taken as a row and fails as A0.
        r.classFirst = {1, 3, 0, 0};
        r.classLast = {2, 4, 0, 0};
        r.firstRow = 5;
        r.lastRow = lastRow;
        r.resultsColumn = "E";
        return r;
    }
    // Column 4 is E counted from 0, so this must agree with the resultsColumn a test asks for.
    double result(int row) const { return cells.GetCellNumber(4, row); }
    SheetModel book;
    // Built from book, so it has to be declared after it: members are initialised in order of
    // declaration.
    CWorksheetCells cells{book};
};

} // namespace

TEST_F(ClassifierTest, NearestClassByStandardisedDistance)
{
    // Class 1: 10, 12 (mean 11, sd sqrt(2)); class 2: 20, 22 (mean 21, sd sqrt(2)).
    // 15: (4^2)/2 = 8 against (6^2)/2 = 18 -> class 1; 17: 18 against 8 -> class 2.
    column(0, {10, 12, 20, 22, 15, 17, 16});
    ASSERT_EQ(ClassifyObjects(cells, twoClasses(7)), 0);
    EXPECT_EQ(result(4), 1);
    EXPECT_EQ(result(5), 2);
    EXPECT_EQ(result(6), 1); // 16 lies midway: the tie goes to the lower class
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ClassifierTest, SpreadOfTheExamplesWeighsTheDistance)
{
    // Class 1: 0, 10 (mean 5, sd 7.07); class 2: 14, 14.2 (mean 14.1, sd 0.1414).
    // 13: (8/7.07)^2 = 1.28 against (1.1/0.1414)^2 = 60.5 -> class 1, though nearer class 2's mean.
    column(0, {0, 10, 14, 14.2, 13});
    ASSERT_EQ(ClassifyObjects(cells, twoClasses(5)), 0);
    EXPECT_EQ(result(4), 1);
}

TEST_F(ClassifierTest, SingleExampleAndEqualExamplesGetUnitDeviation)
{
    // Class 1: a single 0; class 2: 3, 3 (sd 0 -> 1). 1.4: 1.96 against 2.56 -> class 1;
    // 1.6: 2.56 against 1.96 -> class 2.
    ClassifierRequest r = twoClasses(5);
    // Row 1 alone is class 1, and rows 2 and 3 are class 2. Neither has a spread to divide by, so
    // with a deviation of 1 the distance is the plain square of the difference.
    r.classFirst = {1, 2, 0, 0};
    r.classLast = {1, 3, 0, 0};
    r.firstRow = 4;
    column(0, {0, 3, 3, 1.4, 1.6});
    ASSERT_EQ(ClassifyObjects(cells, r), 0);
    EXPECT_EQ(result(3), 1);
    EXPECT_EQ(result(4), 2);
}

TEST_F(ClassifierTest, TwoFeaturesAndFourClasses)
{
    // Features A and B; classes by single rows at (0,0), (10,0), (0,10), (10,10).
    column(0, {0, 10, 0, 10, 9, 1, 8});
    // Row 5 is (9,1): its squared distances to the four classes are 82, 2, 162 and 82, so class 2
    // wins. Rows 6 and 7 lie as close to classes 3 and 4.
    column(1, {0, 0, 10, 10, 1, 9, 9});
    ClassifierRequest r;
    r.columns = {"a", "b", ""};
    r.classFirst = {1, 2, 3, 4};
    r.classLast = {1, 2, 3, 4};
    r.firstRow = 5;
    r.lastRow = 7;
    r.resultsColumn = "E";
    ASSERT_EQ(ClassifyObjects(cells, r), 0);
    EXPECT_EQ(result(4), 2);
    EXPECT_EQ(result(5), 3);
    EXPECT_EQ(result(6), 4);
}

TEST_F(ClassifierTest, TieBetweenClassesTwoAndThreeGoesToTwo)
{
    // With single examples the deviation is 1, so 6 is 36 from class 1 and 4 from both others. An
    // equal distance must not displace the lower class already found.
    column(0, {0, 4, 8, 6});
    ClassifierRequest r = twoClasses(4);
    r.classFirst = {1, 2, 3, 0};
    r.classLast = {1, 2, 3, 0};
    r.firstRow = 4;
    ASSERT_EQ(ClassifyObjects(cells, r), 0);
    EXPECT_EQ(result(3), 2);
}

TEST_F(ClassifierTest, LeftOutColumnTwoAndClassThreeStillWork)
{
    // Column C without B is a second feature; class 4 without class 3 keeps its number.
    column(0, {0, 10, 0, 1});
    column(2, {0, 10, 0, 1});
    ClassifierRequest r;
    r.columns = {"A", "", "C"};
    r.classFirst = {1, 0, 0, 2};
    // Puts class 2 on row 3 and leaves class 3 at 0, so the positions in use are 1, 2 and 4.
    r.classFirst[1] = 3;
    r.classLast = {1, 3, 0, 2};
    r.firstRow = 4;
    r.lastRow = 4;
    r.resultsColumn = "E";
    // Class 1 row 1 (0,0), class 2 row 3 (0,0), class 4 row 2 (10,10): 1,1 ties 1 and 2 -> 1.
    ASSERT_EQ(ClassifyObjects(cells, r), 0);
    EXPECT_EQ(result(3), 1);
    // Moves row 4 to (9,9), at a squared distance of 2 from class 4 against 162 from the others.
    // The answer is 4, the position in the request, not 3 for the third class in use. The second
    // run overwrites the earlier result.
    cells.PutCellNumber(0, 3, 9);
    cells.PutCellNumber(2, 3, 9);
    ASSERT_EQ(ClassifyObjects(cells, r), 0);
    EXPECT_EQ(result(3), 4);
}

TEST_F(ClassifierTest, ValidationFailuresInOrderWriteNothing)
{
    column(0, {10, 12, 20, 22, 15});
    using E = ClassifierEntry;
    // Each case spoils a request that is otherwise valid. Two cases break two rules at once to fix
    // the order: a bad name with a reversed class gives 2037, and rows 9..5 with results over
    // column A give 20472, so names come first, then ranges, then the overlap. IW is the first
    // name past IV, the last column.
    struct Case {
        const char* name;
        void (*change)(ClassifierRequest&);
        int id;
        ClassifierEntry entry;
    } cases[] = {
        {"bad column 1", [](ClassifierRequest& r) { r.columns[0] = "A1"; }, 2037, E::Column1},
        {"empty column 1", [](ClassifierRequest& r) { r.columns[0] = ""; }, 2037, E::Column1},
        {"bad column 2", [](ClassifierRequest& r) { r.columns[1] = "?"; }, 2037, E::Column2},
        {"bad column 3", [](ClassifierRequest& r) { r.columns[2] = "IW"; }, 2037, E::Column3},
        {"bad results column", [](ClassifierRequest& r) { r.resultsColumn = ""; }, 2037, E::Results},
        {"bad name before bad range", [](ClassifierRequest& r) { r.columns[0] = "1"; r.classLast[0] = 0; }, 2037, E::Column1},
        {"reversed class 1", [](ClassifierRequest& r) { r.classLast[0] = 0; }, 20472, E::Class1},
        {"reversed class range", [](ClassifierRequest& r) { r.classFirst[1] = 4; r.classLast[1] = 3; }, 20472, E::Class2},
        {"reversed data range", [](ClassifierRequest& r) { r.firstRow = 6; }, 20472, E::Rows},
        {"used class 3 reversed", [](ClassifierRequest& r) { r.classFirst[2] = 2; r.classLast[2] = 1; }, 20472, E::Class3},
        {"used class 4 reversed", [](ClassifierRequest& r) { r.classFirst[3] = -1; r.classLast[3] = -2; }, 20472, E::Class4},
        {"results over column 1", [](ClassifierRequest& r) { r.resultsColumn = "a"; }, 20761, E::Results},
        {"results over column 3", [](ClassifierRequest& r) { r.columns[2] = "E"; }, 20761, E::Results},
        {"range before results", [](ClassifierRequest& r) { r.resultsColumn = "A"; r.firstRow = 9; }, 20472, E::Rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        ClassifierRequest r = twoClasses(5);
        c.change(r);
        // The check alone must name the entry at fault, while the full call must return and show
        // the same message number exactly once.
        EXPECT_EQ(CheckClassifierRequest(r).entry, c.entry);
        EXPECT_EQ(ClassifyObjects(cells, r), c.id);
        EXPECT_EQ(shownIds(), std::vector<int>{c.id});
        // The cells are not emptied between cases, so a result written by one would also fail the
        // later ones.
        EXPECT_EQ(cells.GetColumnLength(4), 0);
    }
    prompter.shown.clear();
    ClassifierRequest r = twoClasses(5);
    r.columns[0] = "ZZ";
    ClassifyObjects(cells, r);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("'ZZ'")) << prompter.shown[0].text.toStdString();
    // An unused class's rows are not looked at.
    r = twoClasses(5);
    // Class 3 still has 0 as its first row, which marks it unused, so 0..-3 is not treated as a
    // reversed range.
    r.classLast[2] = -3;
    EXPECT_EQ(CheckClassifierRequest(r).id, 0);
}

TEST_F(ClassifierTest, RowsOutsideTheSheetAreNamedAsCellsThatHoldNoNumber)
{
    // Every row of the sheet holds a number, so only the rows beyond it can fail.
    for (int row = 0; row < SheetModel::kRows; ++row)
        cells.PutCellNumber(0, row, row < 2 ? 10 + 2 * row : 20 + 2 * (row % 2));
    // The extremes of int are passed as row numbers. The message still names the nearest row
    // outside the sheet: A0 for a class that starts at kMin, and A16385 for rows that run to kMax.
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case {
        const char* name;
        void (*change)(ClassifierRequest&);
        const char* cell;
        // It is 0 when an example or the first row to classify fails, and 16384 when every row of
        // the sheet from 5 on was classified before the first row beyond it was reached.
        int resultsTo; // the last row written before the failure, 1-based
    } cases[] = {
        {"class 1 from row 0", [](ClassifierRequest& r) { r.classFirst[0] = 0; }, "A0", 0},
        {"class 3 from the lowest row", [](ClassifierRequest& r) { r.classFirst[2] = kMin; r.classLast[2] = 2; }, "A0", 0},
        {"class 2 beyond the last row", [](ClassifierRequest& r) { r.classLast[1] = 16385; }, "A16385", 0},
        {"rows to classify from row 0", [](ClassifierRequest& r) { r.firstRow = 0; }, "A0", 0},
        {"rows to classify to the highest row", [](ClassifierRequest& r) { r.lastRow = kMax; }, "A16385", 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        // Keeps the length checked below this case's own, whatever order the cases run in.
        cells.ClearCells(4, 0, SheetModel::kRows);
        ClassifierRequest r = twoClasses(6);
        c.change(r);
        EXPECT_EQ(ClassifyObjects(cells, r), 20438);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // The words around the address keep a short one such as A0 from matching inside a longer
        // one.
        EXPECT_TRUE(prompter.shown[0].text.contains(QString(" at ") + c.cell + " is"))
            << prompter.shown[0].text.toStdString();
        EXPECT_EQ(cells.GetColumnLength(4), c.resultsTo);
    }
}

TEST_F(ClassifierTest, LargeValuesWithASmallSpreadKeepTheirDeviation)
{
    // Class 1: 0, 10 (sd 7.07); class 2: 14, 14.2 (sd 0.1414); 13 is class 1 (1.28 against
    // 60.5). A sum of squares of values near 1e9 cancels both deviations to nothing (1.0),
    // which would make it class 2 (64 against 1.21).
    for (double offset : {0.0, 1e6, 1e9}) {
        SCOPED_TRACE(offset);
        // Adding one offset to every value leaves all differences as they were, so the class may
        // not change. At 1e9 the squares are near 1e18, where neighbouring doubles lie 128 apart,
        // far more than the 50 and 0.02 that the squared deviations of the two classes add up to.
        column(0, {offset, offset + 10, offset + 14, offset + 14.2, offset + 13});
        ASSERT_EQ(ClassifyObjects(cells, twoClasses(5)), 0);
        EXPECT_EQ(result(4), 1);
    }
}

TEST_F(ClassifierTest, TextCellNamesTheCellAndKeepsEarlierResults)
{
    column(0, {10, 12, 20, 22, 15, 21});
    cells.PutCellText(0, 6, "n/a");
    // Row 8 holds a number again, so its empty result shows that the run stops at the text in row
    // 7 and does not skip it.
    column(0, {11}, 7);
    EXPECT_EQ(ClassifyObjects(cells, twoClasses(8)), 20438);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              "The value of the cell at A7 is not numeric.  For this operation, only numeric values may be used.");
    EXPECT_EQ(result(4), 1);
    EXPECT_EQ(result(5), 2);
    EXPECT_FALSE(cells.IsCellNumber(4, 6));
    EXPECT_FALSE(cells.IsCellNumber(4, 7));
}

TEST_F(ClassifierTest, TextAmongExamplesStopsBeforeAnyResult)
{
    column(0, {10, 12, 20, 22, 15});
    // A NaN stored as a number is refused just like text. Row 3 is the first example of class 2,
    // so the failure comes before row 5 could be classified.
    cells.PutCellNumber(0, 2, std::nan("")); // "--"
    EXPECT_EQ(ClassifyObjects(cells, twoClasses(5)), 20438);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("A3"));
    EXPECT_EQ(cells.GetColumnLength(4), 0);
}

TEST(ClassifierOptions, RoundTripThroughTheOptions)
{
    // The options are shared by the whole process, so the defaults are set here and put back at
    // the end for the tests that follow.
    OptionTable::DefineOptions();
    ClassifierSettings s = ClassifierSettings::FromOptions();
    // Defaults: D, E, F with only D used, class rows 1..4 one each with C and D unused, data
    // 1..2, results AA.
    EXPECT_EQ(s.columns, (std::array<int, 3>{3, 4, 5}));
    EXPECT_EQ(s.columnUsed, (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(s.classFirst, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.classLast, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(s.classUsed, (std::array<bool, 4>{true, true, false, false}));
    EXPECT_EQ(s.firstRow, 1);
    EXPECT_EQ(s.lastRow, 2);
    // Columns are stored counting from 0, so Z is 25 and AA is 26, whereas the rows above are
    // stored counting from 1.
    EXPECT_EQ(s.resultsColumn, 26);

    // These columns and rows all differ from the defaults, so one that was not stored would show.
    // 255 and 16384 are the last column and row of the sheet.
    s.columns = {1, 2, 255};
    s.columnUsed = {true, true, true};
    s.classFirst = {5, 7, 9, 11};
    s.classLast = {6, 8, 10, 12};
    s.classUsed = {true, true, true, false};
    s.firstRow = 3;
    s.lastRow = 16384;
    s.resultsColumn = 25;
    s.StoreInOptions();
    // Reading single options matters because a mix-up made alike in storing and loading would pass
    // the round trip below.
    EXPECT_EQ(Opt(IntOpt::ClassFeature2), 255);
    EXPECT_EQ(Opt(IntOpt::ClassFeat2Used), 1);
    EXPECT_EQ(Opt(IntOpt::ClassTrainCUsed), 1);
    EXPECT_EQ(Opt(IntOpt::ClassTrainDUsed), 0);
    EXPECT_EQ(Opt(IntOpt::ClassTrainDStart), 11); // kept for when class 4 is ticked again
    EXPECT_EQ(Opt(IntOpt::ClassDataEnd), 16384);
    EXPECT_EQ(Opt(IntOpt::ClassResultsCol), 25);
    const ClassifierSettings back = ClassifierSettings::FromOptions();
    EXPECT_EQ(back.columns, s.columns);
    EXPECT_EQ(back.columnUsed, s.columnUsed);
    EXPECT_EQ(back.classFirst, s.classFirst);
    EXPECT_EQ(back.classLast, s.classLast);
    EXPECT_EQ(back.classUsed, s.classUsed);
    EXPECT_EQ(back.firstRow, 3);
    EXPECT_EQ(back.resultsColumn, 25);
    OptionTable::DefineOptions();
}
