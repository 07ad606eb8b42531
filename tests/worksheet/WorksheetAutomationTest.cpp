/*
 * Drives a worksheet document through the calls a macro can make, first directly in C++ and then
 * from BASIC source run against an object registered by program id. A shared fixture builds a
 * fresh document for a test, and the tests compare return codes, cell contents and the error ids
 * that the prompter was shown. The named-cell methods count rows from one, while PutCell and
 * GetCell count columns and rows from zero, so several cells are checked through both. The last
 * tests go through the document's data sheet object, which counts rows and columns from one.
 */
#include "AppTestSupport.h"
#include "ReportingTest.h"
#include "TestSupport.h"

#include "worksheet/DataSheetAutomation.h"
#include "worksheet/WorksheetAutomation.h"
#include "worksheet/WorksheetDoc.h"

#include "BasicTestSupport.h"

#include "basic/BasicHost.h"
#include "basic/BasicValue.h"
#include "core/OptionTable.h"
#include "sheet/WorksheetFile.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QMetaMethod>
#include <cmath>
#include <limits>
#include <memory>

namespace {

class WorksheetAutomationTest : public ReportingTest {
protected:
    void SetUp() override
    {
        ReportingTest::SetUp();
        OptionTable::DefineOptions();
        // The label source is swapped for an empty one before OnNewDocument runs, so labels built
        // from then on do not depend on the state of the measurement catalogue.
        doc = std::make_unique<CWorksheetDoc>();
        doc->columnLabels = [] { return std::vector<ColumnLabel>{}; };
        doc->OnNewDocument();
        doc->SetTitle("Worksheet1");
    }
    std::unique_ptr<CWorksheetDoc> doc;
};

TEST_F(WorksheetAutomationTest, EveryMethodIsReachableByName)
{
    const char* names[] = {"GetCell",       "PutCell",         "SetCellValue",        "GetCellValue",
                           "IsValidCell",   "GetCellText",     "SetCellText",         "SetCellValues",
                           "ClassifyObjects", "RefreshColumnLabels", "Save",          "SaveAs",
                           "Print",         "Show",            "MakePermanent",       "GetColumnName"};
    // methodOffset skips what the base classes declare, so a name counts if CWorksheetDoc itself
    // declares it. The type test turns signals and slots away. These names are looked up at run
    // time, so dropping Q_INVOKABLE from one of them would still compile.
    const QMetaObject* mo = doc->metaObject();
    for (const char* name : names) {
        bool found = false;
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i)
            found |= mo->method(i).name() == name && mo->method(i).methodType() == QMetaMethod::Method;
        EXPECT_TRUE(found) << name;
    }
}

TEST_F(WorksheetAutomationTest, NamedCellMethodsCheckTheirNameAndRow)
{
    // The table is one sequence, not a set of independent cases: "GetCellValue A1" reads the 2.5
    // that the first entry stored, and the checks after the loop read the same cells. The result
    // and the report are separate expectations: SetCellValue with row 0 returns 20491 and shows
    // it, while SetCellText with row 16385 returns 20491 and shows nothing.
    struct Case {
        const char* what;
        std::function<double()> call;
        double result;
        std::vector<int> reported;
    } cases[] = {
        {"SetCellValue A1", [&] { return doc->SetCellValue("A", 1, 2.5); }, 0, {}},
        {"SetCellValue row 0", [&] { return doc->SetCellValue("A", 0, 1); }, 20491, {20491}},
        {"SetCellValue bad name", [&] { return doc->SetCellValue("1A", 1, 1); }, 2037, {2037}},
        {"GetCellValue A1", [&] { return doc->GetCellValue("a", 1); }, 2.5, {}},
        {"GetCellValue bad name", [&] { return doc->GetCellValue("1A", 1); }, 2037, {2037}},
        {"IsValidCell IV16384", [&] { return double(doc->IsValidCell("IV", 16384)); }, 1, {}},
        {"IsValidCell IW1", [&] { return double(doc->IsValidCell("IW", 1)); }, 0, {}},
        {"IsValidCell A16385", [&] { return double(doc->IsValidCell("A", 16385)); }, 0, {}},
        {"IsValidCell A0", [&] { return double(doc->IsValidCell("A", 0)); }, 0, {}},
        {"SetCellText B2", [&] { return doc->SetCellText("B", 2, "hello"); }, 0, {}},
        {"SetCellText row 16385", [&] { return doc->SetCellText("B", 16385, "x"); }, 20491, {}},
        {"SetCellText bad name", [&] { return doc->SetCellText("", 1, "x"); }, 2037, {2037}},
        {"RefreshColumnLabels", [&] { return doc->RefreshColumnLabels(); }, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter collects messages until it is cleared, and the ids are compared as a whole
        // list, so an earlier case would otherwise leak into this one.
        prompter.shown.clear();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(shownIds(), c.reported);
    }
    // Name "A" with row 1 is column 0, row 0 here. The next line reads with a lower-case name what
    // was written under "B".
    EXPECT_EQ(doc->GetCellNumber(0, 0), 2.5);
    EXPECT_EQ(doc->GetCellText("b", 2), "hello");
    EXPECT_EQ(doc->GetCellText("1A", 2), "");
    prompter.shown.clear();
    EXPECT_EQ(doc->GetCellText("B", 0), "") << "a bad row reads as empty, reported by the cell interface";
}

QVariant longArray(std::initializer_list<int> values) { return testsupport::LongArray(values); }

// A macro may pass any long as a row: the extremes are bad rows, never an overflow.
TEST_F(WorksheetAutomationTest, ExtremeRowsAreBadRows)
{
    // Turning a one-based row into an index subtracts 1, which the lowest int cannot hold, and
    // stepping on from the highest int overflows too, so both ends are tried.
    constexpr int lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    for (int row : {lowest, highest}) {
        SCOPED_TRACE(row);
        prompter.shown.clear();
        EXPECT_EQ(doc->SetCellValue("A", row, 1), 20491);
        EXPECT_EQ(doc->GetCellValue("A", row), 0);
        EXPECT_FALSE(doc->IsValidCell("A", row));
        EXPECT_EQ(doc->GetCellText("A", row), "");
        EXPECT_EQ(doc->SetCellText("A", row, "x"), 20491);
        EXPECT_EQ(doc->SetCellValues("A", row, 3, longArray({1, 2, 3})), 20491);
        // Six calls give four reports: IsValidCell and SetCellText stay silent on a bad row, as in
        // the table of named-cell cases.
        EXPECT_EQ(shownIds(), (std::vector<int>{20491, 20491, 20491, 20491}));
    }
    // The last rows of the sheet are written before the first row past it fails.
    EXPECT_EQ(doc->SetCellValues("B", 16383, 3, longArray({7, 8, 9})), 20491);
    // Rows 16383 and 16384 are indexes 16382 and 16383, which take the 7 and the 8. The 9 would
    // need index 16384. What was written before the error stays in place.
    EXPECT_EQ(doc->GetCellNumber(1, 16382), 7);
    EXPECT_EQ(doc->GetCellNumber(1, 16383), 8);
    EXPECT_EQ(doc->GetColumnLength(0), 0) << "nothing was written by the extreme rows";
}

TEST_F(WorksheetAutomationTest, PutCellWritesNumbersTextsOrError)
{
    // PutCell goes by the type of the variant. Short, int, float and double become numbers and a
    // string becomes text. The date, the bool and the 64-bit integer leave the word Error in the
    // cell, even though 5 would fit a number.
    struct Case {
        QVariant value;
        bool number;
        double n;
        const char* text;
    } cases[] = {
        {QVariant::fromValue<short>(-7), true, -7, ""},
        {QVariant(40000), true, 40000, ""},
        {QVariant(1.5f), true, 1.5, ""},
        {QVariant(2.25), true, 2.25, ""},
        {QVariant(QString("abc")), false, 0, "abc"},
        {QVariant(QDate(2020, 1, 1)), false, 0, "Error"},
        {QVariant(true), false, 0, "Error"},
        {QVariant(qlonglong(5)), false, 0, "Error"},
    };
    // A fresh row per case keeps the result of one case from passing for that of the next.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.typeName());
        doc->PutCell(3, row, c.value);
        EXPECT_EQ(doc->IsCellNumber(3, row), c.number);
        if (c.number)
            EXPECT_EQ(doc->GetCellNumber(3, row), c.n);
        else
            EXPECT_EQ(doc->GetCellText(3, row), c.text);
        ++row;
    }
    // Bad coordinates are dropped without a report.
    doc->PutCell(3, 16384, QVariant(1));
    // Column 256 is the first index past the sheet, as row 16384 is in the line before, because
    // both count from zero here.
    doc->PutCell(256, 0, QVariant(1));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(WorksheetAutomationTest, GetCellGivesNumbersTextsOrNothing)
{
    doc->PutCellNumber(0, 0, 3.5);
    doc->PutCellText(1, 0, "t");
    EXPECT_EQ(doc->GetCell(0, 0), QVariant(3.5));
    // QVariant compares numbers of different types by value, so the stored type needs a check of
    // its own.
    EXPECT_EQ(doc->GetCell(0, 0).typeId(), QMetaType::Double);
    EXPECT_EQ(doc->GetCell(1, 0), QVariant(QString("t")));
    // An empty cell inside the sheet gives a valid variant with an empty string, while a position
    // outside the sheet gives an invalid one. isValid therefore tells the two apart.
    EXPECT_EQ(doc->GetCell(2, 0), QVariant(QString()));
    EXPECT_EQ(doc->GetCell(2, 0).typeId(), QMetaType::QString);
    for (const auto& [c, r] : {std::pair{-1, 0}, {256, 0}, {0, -1}, {0, 16384}})
        EXPECT_FALSE(doc->GetCell(c, r).isValid()) << c << "," << r;
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(WorksheetAutomationTest, ColumnNamesAreOneBased)
{
    // The argument runs from 1 to 256, so 1 is A and 256 is IV. The neighbours 0 and 257 each give
    // an empty name and one report of 20471.
    EXPECT_EQ(doc->GetColumnName(1), "A");
    EXPECT_EQ(doc->GetColumnName(256), "IV");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(doc->GetColumnName(257), "");
    EXPECT_EQ(doc->GetColumnName(0), "");
    EXPECT_EQ(shownIds(), (std::vector<int>{20471, 20471}));
}

TEST_F(WorksheetAutomationTest, ValuesToReadNeverExceedOneBeyondTheSheet)
{
    // A negative count reads nothing and a huge one is held at 16385, one more than the 16384
    // rows. Even from row 1, that many values reach the first row past the sheet, where the write
    // fails, so reading further could not change the result.
    EXPECT_EQ(AutomationValuesToRead(-5), 0);
    EXPECT_EQ(AutomationValuesToRead(0), 0);
    EXPECT_EQ(AutomationValuesToRead(10), 10);
    EXPECT_EQ(AutomationValuesToRead(2000000000), 16385);
}

// Runs BASIC source against the fixture's own document: the factory hands out that document
// instead of making a new one, so a test can prepare cells before the macro and inspect them in
// C++ afterwards.
class WorksheetMacroTest : public WorksheetAutomationTest {
protected:
    void SetUp() override
    {
        WorksheetAutomationTest::SetUp();
        dir = testsupport::freshDir("wsmacro");
        CWorksheetDoc* d = doc.get();
        basic::ProgIds::Register("Velmora.Worksheet", [d]() -> QObject* { return d; });
    }
    void TearDown() override
    {
        // The factory holds a plain pointer to the document, so the entry has to go before the
        // fixture destroys it. A later CreateObject would otherwise hand out a dangling pointer.
        basic::ProgIds::Unregister("Velmora.Worksheet");
        WorksheetAutomationTest::TearDown();
    }
    // Wraps the body in Sub Main with W set to the document, and returns what the run printed. The
    // body starts on the third line of the source, which helps when reading a reported parse line.
    // A parse failure does not stop the test, so callers assert the number of printed lines before
    // indexing them.
    basictest::RunOutcome run(const QString& body)
    {
        const QString code = "Sub Main\n Set W = CreateObject(\"Velmora.Worksheet\")\n" + body + "\nEnd Sub\n";
        basictest::RunOutcome out = basictest::RunMain(code);
        EXPECT_TRUE(out.parsed) << out.parseError.toStdString() << " line " << out.parseLine;
        return out;
    }
    QString dir;
};

TEST_F(WorksheetMacroTest, AMacroPutsAndGetsCells)
{
    const auto out = run(" r = W.SetCellValue(\"A\", 1, 2.5)\n"
                         " Debug.Print r\n"
                         " W.PutCell 1, 0, \"label\"\n"
                         " W.PutCell 2, 0, 40000\n"
                         " Debug.Print W.GetCellValue(\"A\", 1)\n"
                         " Debug.Print W.GetCell(1, 0)\n"
                         " Debug.Print W.GetCellText(\"C\", 1)\n"
                         " Debug.Print W.IsValidCell(\"IV\", 16384)\n"
                         " Debug.Print W.GetColumnName(28)\n"
                         " Dim a(2) As Long\n"
                         " a(0) = 7\n a(1) = 8\n a(2) = 9\n"
                         " Debug.Print W.SetCellValues(\"D\", 2, 3, a)\n"
                         " Debug.Print W.SetCellValues(\"D\", 10, 5, a)\n"
                         " Debug.Print W.SetCellValues(\"D\", 16384, 3, a)\n");
    // Nine lines come from nine Debug.Print statements. PutCell 2, 0 and GetCellText("C", 1)
    // address the same cell, so the number 40000 comes back as text.
    ASSERT_EQ(out.printed.size(), 9) << out.printed.join('|').toStdString();
    EXPECT_EQ(out.printed[0].trimmed(), "0");
    EXPECT_EQ(out.printed[1].trimmed(), "2.5");
    EXPECT_EQ(out.printed[2].trimmed(), "label");
    EXPECT_EQ(out.printed[3].trimmed(), "40000");
    EXPECT_EQ(out.printed[4].trimmed(), "True");
    EXPECT_EQ(out.printed[5].trimmed(), "AB");
    EXPECT_EQ(out.printed[6].trimmed(), "0");
    // Dim a(2) has the indexes 0 to 2, so three elements cannot serve a count of 5.
    EXPECT_EQ(out.printed[7].trimmed(), "4046") << "too few elements";
    EXPECT_EQ(out.printed[8].trimmed(), "20491") << "the write past the last row";
    // The first SetCellValues started at D2, so 7, 8 and 9 are at indexes 1 to 3 of column 3.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(doc->GetCellNumber(3, 1 + r), 7 + r);
    EXPECT_EQ(doc->GetCellNumber(3, 16383), 7) << "rows up to the last are written";
    EXPECT_EQ(doc->GetCellNumber(2, 0), 40000);
}

TEST_F(WorksheetMacroTest, AMacroSavesEveryFileType)
{
    doc->SetCellValue("A", 1, 2.5);
    doc->SetCellText("B", 1, "name");
    struct Case {
        const char* file;
        int type;
    } cases[] = {{"e5.xls", 4}, {"e4.xls", 2}, {"tab.txt", 3}, {"values.txt", 6}};
    // One SaveAs line is built per file type, and the macro prints each result code, so printed
    // line i belongs to cases[i]. The last argument, 1, overwrites without asking.
    QString body;
    for (const Case& c : cases)
        body += QString(" Debug.Print W.SaveAs(\"%1/%2\", %3, 1)\n").arg(dir, c.file).arg(c.type);
    const auto out = run(body);
    ASSERT_EQ(out.printed.size(), 4) << out.printed.join('|').toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(out.printed[i].trimmed(), "0");
        SheetModel back;
        int type = 0;
        ASSERT_EQ(WorksheetFile::Read(dir + '/' + cases[i].file, back, &type), WorksheetFile::Result::Ok);
        // Both text forms read back as tabbed text.
        EXPECT_EQ(type, cases[i].type == 6 ? 3 : cases[i].type);
        // The model takes sheet, row, column, whereas the document's calls take column, row: B1 is
        // text(0, 0, 1).
        EXPECT_EQ(back.number(0, 0, 0), 2.5);
        EXPECT_EQ(back.text(0, 0, 1), "name");
    }
    EXPECT_FALSE(doc->IsModified());
}

} // namespace

namespace {

class DataSheetObjectTest : public WorksheetAutomationTest {
protected:
    // The object has to be cast to its class, and the result is dereferenced unchecked. The first
    // test below therefore asserts the cast before it calls sheet().
    CDataSheetAutomation& sheet() { return *qobject_cast<CDataSheetAutomation*>(doc->DataSheetObject()); }
};

TEST_F(DataSheetObjectTest, CellsOfTheDataSheetCountFromOne)
{
    ASSERT_TRUE(qobject_cast<CDataSheetAutomation*>(doc->DataSheetObject()));
    // Repeated calls give the same object, not a new one each time.
    EXPECT_EQ(doc->DataSheetObject(), doc->DataSheetObject());
    EXPECT_EQ(sheet().LastRow(), 0);
    EXPECT_EQ(sheet().LastColumn(), 0);

    // These calls take the row before the column, the reverse of the document's own: SetText(3, 2)
    // is read back as GetCellText(1, 2).
    EXPECT_EQ(sheet().SetNumber(1, 1, 2.5), 0);
    EXPECT_EQ(sheet().SetText(3, 2, "label"), 0);
    EXPECT_EQ(sheet().SetNumber(16384, 256, -1), 0);
    // NaN is accepted and stored as the text "--", which is why row 4 below has type 2 and the
    // number 0.
    EXPECT_EQ(sheet().SetNumber(4, 1, std::nan("")), 0);
    EXPECT_EQ(doc->GetCellNumber(0, 0), 2.5);
    EXPECT_EQ(doc->GetCellText(1, 2), "label");
    EXPECT_EQ(doc->GetCellNumber(255, 16383), -1);
    // One cell in the far corner is enough to set both extents, however empty the sheet is in
    // between.
    EXPECT_EQ(sheet().LastRow(), 16384);
    EXPECT_EQ(sheet().LastColumn(), 256);

    // Type 0 is an empty cell or a place outside the sheet, 1 a number and 2 a text. Reading a
    // text as a number gives 0.
    struct Read {
        int row, column;
        double number;
        const char* text;
        int type;
    } reads[] = {
        {1, 1, 2.5, "2.5", 1}, {3, 2, 0, "label", 2}, {2, 2, 0, "", 0}, {4, 1, 0, "--", 2},
        {0, 1, 0, "", 0},      {1, 0, 0, "", 0},      {16385, 1, 0, "", 0}, {1, 257, 0, "", 0},
    };
    for (const Read& r : reads) {
        EXPECT_EQ(sheet().GetNumber(r.row, r.column), r.number) << r.row << "," << r.column;
        EXPECT_EQ(sheet().GetText(r.row, r.column), r.text) << r.row << "," << r.column;
        EXPECT_EQ(sheet().GetCellType(r.row, r.column), r.type) << r.row << "," << r.column;
    }
    // Writes outside the sheet change nothing; the row is tested first. Nothing is shown.
    EXPECT_EQ(sheet().SetNumber(0, 1, 1), 20491);
    EXPECT_EQ(sheet().SetText(16385, 300, "x"), 20491);
    EXPECT_EQ(sheet().SetNumber(1, 257, 1), 20471);
    EXPECT_EQ(sheet().SetColumnHeading(0, "x"), 20471);
    EXPECT_EQ(doc->GetCellNumber(0, 0), 2.5);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(DataSheetObjectTest, HeadingsAndTheShownSheet)
{
    // A column without a heading answers with its letters. SetColumnHeading stores the text
    // exactly as given, so the caller includes the letters itself.
    EXPECT_EQ(sheet().GetColumnHeading(28), "AB");
    EXPECT_EQ(sheet().SetColumnHeading(28, "AB\nWidth"), 0);
    EXPECT_EQ(sheet().GetColumnHeading(28), "AB\nWidth");
    EXPECT_EQ(sheet().GetColumnHeading(257), "");

    EXPECT_EQ(sheet().ActiveSheet(), 1);
    // Sheets count from one here, so 2 is the Statistics sheet.
    sheet().SetActiveSheet(2);
    EXPECT_EQ(sheet().ActiveSheet(), 2);
    EXPECT_EQ(doc->GetBook().activeSheet(), CWorksheetCells::kStatisticsSheet);
    // A write lands on the Data sheet and brings it back, as every write of the worksheet does.
    EXPECT_EQ(sheet().SetNumber(2, 1, 7), 0);
    EXPECT_EQ(sheet().ActiveSheet(), 1);
    EXPECT_EQ(doc->GetBook().number(CWorksheetCells::kDataSheet, 1, 0), 7);
    // There is no ninth sheet, so the request is ignored and the Data sheet stays in front.
    sheet().SetActiveSheet(9);
    EXPECT_EQ(sheet().ActiveSheet(), 1);
    EXPECT_TRUE(doc->IsModified());
}

} // namespace
