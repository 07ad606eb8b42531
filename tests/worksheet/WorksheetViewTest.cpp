/*
 * Drives a worksheet view inside a real child frame and checks what reaches the sheet model, the
 * modified mark in the title, and printed PDF files. The base fixture builds document, view and
 * frame together, and tests then act through sheet tabs, command ids, the Qt item model or the
 * measurement sink. Dialogs, the print prompt and the preview go through static hooks, which tests
 * replace with lambdas and TearDown puts back. A derived fixture adds macro recording and a filled
 * column for the print tests.
 */
#include "RecordingScope.h"
#include "ReportingTest.h"
#include "TestSupport.h"

#include "worksheet/WorksheetDoc.h"
#include "worksheet/WorksheetView.h"

#include "analysis/MeasurementSink.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "framework/ChildFrame.h"
#include "sheet/SheetDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <cmath>
#include <memory>

namespace {

constexpr int kData = CWorksheetCells::kDataSheet;
constexpr int kStats = CWorksheetCells::kStatisticsSheet;

class WorksheetViewTest : public ReportingTest {
protected:
    // The three runners are static and outlive a test, so they are saved here before a test body
    // can replace them.
    void SetUp() override
    {
        ReportingTest::SetUp();
        OptionTable::DefineOptions();
        CWorksheetView::ResetSheetMemory();
        savedRunner = CSheetWidget::DialogRunner();
        savedPrompt = CWorksheetView::PrintDialogPrompt();
        savedPreview = CWorksheetView::PreviewRunner();
        makeWorksheet();
        dir = testsupport::freshDir("wsview");
    }
    // A new worksheet in a window of its own, in place of the one there was.
    void makeWorksheet()
    {
        CWorksheetView::ResetSheetMemory();
        // The old frame has to go before the next line replaces the document, because the view was
        // built on a raw pointer to it. On the first call the frame is null and the delete does
        // nothing.
        delete frame.data();
        doc = std::make_unique<CWorksheetDoc>();
        // Columns count from zero, so this labels column D. The paste test expects exactly this
        // label and unit back in the heading.
        doc->columnLabels = [] { return std::vector<ColumnLabel>{{3, "Area", "mm^2"}}; };
        doc->OnNewDocument();
        doc->SetTitle("Worksheet1");
        frame = new CChildFrame;
        view = new CWorksheetView(doc.get());
        frame->setWidget(view);
        frame->resize(800, 500);
        frame->show();
    }
    void TearDown() override
    {
        // Same order as in makeWorksheet: the window goes first, then the document its view points
        // to.
        delete frame.data();
        doc.reset();
        CSheetWidget::DialogRunner() = savedRunner;
        CWorksheetView::PrintDialogPrompt() = savedPrompt;
        CWorksheetView::PreviewRunner() = savedPreview;
        // Empty hooks keep the running and paused answers of the macro test from reaching later
        // tests.
        MacroState::SetHooks({});
        ReportingTest::TearDown();
    }
    SheetModel& book() { return doc->GetBook(); }
    // Goes through the tab bar, so the view reacts as it does to a click. Qt signals only a real
    // change of index: asking for the sheet already in front triggers nothing.
    void showSheet(int sheet) { view->Sheet()->Tabs()->setCurrentIndex(sheet); }
    // The row picks the statistic and the column is the data column it describes. The rows checked
    // below are 0 mean, 1 standard deviation, 2 standard error, 5 count of numbers, 6 minimum, 7
    // maximum, 8 smallest positive value and 9 count of non-numbers.
    double stat(int row, int column) { return book().number(kStats, row, column); }
    // Tests the cell type and not the value, so a cleared cell is told apart from a statistic that
    // happens to be zero.
    bool hasStat(int row, int column) { return book().cellType(kStats, row, column) == CellType::Number; }
    // Calls the handler straight from the view's command table. The assertion leaves only this
    // helper when the id is unknown; the calling test carries on.
    void run(int id)
    {
        const CCmdTarget::Entry* e = view->FindCommand(id);
        ASSERT_NE(e, nullptr) << id;
        e->run();
    }
    // Writes through the item model with the edit role, the way a cell editor commits. It takes
    // row before column, while the document's cell calls take column before row. False means the
    // model refused the edit.
    bool userEdit(int sheet, int row, int column, const QString& text)
    {
        QAbstractItemModel* m = view->Sheet()->Table(sheet)->model();
        return m->setData(m->index(row, column), text, Qt::EditRole);
    }
    // A file that can't be opened gives an empty array, so a check for the PDF signature fails for
    // a missing file too.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<CWorksheetDoc> doc;
    // Becomes null by itself when the frame is destroyed, so deleting through it twice is
    // harmless.
    QPointer<CChildFrame> frame;
    CWorksheetView* view = nullptr;
    QString dir;
    std::function<int(QDialog&)> savedRunner;
    std::function<bool(QPrinter&, QWidget*)> savedPrompt;
    std::function<void(QPrinter&, QWidget*, const std::function<void(QPrinter*)>&)> savedPreview;
};

struct Expected {
    double mean, sd;
    int numbers, nonNumbers;
};

// Mean and standard deviation the plain way, for comparison.
Expected direct(const std::vector<double>& x, int nonNumbers)
{
    double sum = 0;
    for (double v : x)
        sum += v;
    const double mean = sum / double(x.size());
    double sq = 0;
    for (double v : x)
        sq += (v - mean) * (v - mean);
    // Divides by n - 1, the sample form: 1, 2, 3 have mean 2 and squares summing to 2, so the
    // result is sqrt(2 / 2) = 1. It needs at least two values, since one would give 0 / 0.
    return {mean, std::sqrt(sq / double(x.size() - 1)), int(x.size()), nonNumbers};
}

TEST_F(WorksheetViewTest, StatisticsAreRecomputedOnEverySwitchToThemAndNotOnTheWayBack)
{
    const std::vector<double> a = {1, 2, 3}, c = {4.5, 6, 10, -2};
    for (size_t i = 0; i < a.size(); ++i)
        doc->PutCellNumber(0, int(i), a[i]);
    // Text raises the non-number count of column 0 to 1 and must leave its mean at 2. Column 1
    // stays empty on purpose for the check further down.
    doc->PutCellText(0, 3, "x");
    for (size_t i = 0; i < c.size(); ++i)
        doc->PutCellNumber(2, int(i), c[i]);
    showSheet(kStats);
    ASSERT_EQ(book().activeSheet(), kStats);
    struct Column {
        int column;
        Expected e;
        // The smallest positive value differs from the minimum in column 2: -2 is the minimum, but
        // 4.5 is the least value above zero.
        double min, max, minPos;
    } columns[] = {{0, direct(a, 1), 1, 3, 1}, {2, direct(c, 0), -2, 10, 4.5}};
    for (const Column& col : columns) {
        SCOPED_TRACE(col.column);
        EXPECT_DOUBLE_EQ(stat(0, col.column), col.e.mean);
        EXPECT_NEAR(stat(1, col.column), col.e.sd, 1e-12);
        EXPECT_NEAR(stat(2, col.column), col.e.sd / std::sqrt(double(col.e.numbers)), 1e-12);
        EXPECT_EQ(stat(5, col.column), col.e.numbers);
        EXPECT_EQ(stat(6, col.column), col.min);
        EXPECT_EQ(stat(7, col.column), col.max);
        EXPECT_EQ(stat(8, col.column), col.minPos);
        EXPECT_EQ(stat(9, col.column), col.e.nonNumbers);
    }
    for (int r = 0; r < 10; ++r)
        EXPECT_FALSE(hasStat(r, 1)) << "an empty column shows nothing, row " << r;
    EXPECT_EQ(book().text(kStats, 0, 0), "2.000");

    showSheet(kData);
    // Turns 1, 2, 3 into 10, 2, 3. The stored mean stays 2 until the statistics are shown again,
    // and then becomes 15 / 3 = 5.
    doc->PutCellNumber(0, 0, 10);
    EXPECT_DOUBLE_EQ(stat(0, 0), 2) << "going back to the data leaves the statistics alone";
    showSheet(kStats);
    EXPECT_DOUBLE_EQ(stat(0, 0), 5);
}

TEST_F(WorksheetViewTest, AColumnEmptiedSinceTheLastSwitchIsCleared)
{
    doc->PutCellNumber(0, 0, 1);
    doc->PutCellNumber(4, 0, 2);
    doc->PutCellNumber(4, 1, 3);
    showSheet(kStats);
    ASSERT_TRUE(hasStat(0, 4));
    showSheet(kData);
    // Column 4 had results from the earlier switch, so the next one must erase them and not merely
    // pass over an empty column. Column 0 keeps its number and must keep its statistics.
    doc->ClearCells(4, 0, 2);
    showSheet(kStats);
    for (int r = 0; r < 10; ++r)
        EXPECT_FALSE(hasStat(r, 4)) << r;
    EXPECT_TRUE(hasStat(0, 0));
}

TEST_F(WorksheetViewTest, TheHorizontalPositionCarriesOverToTheOtherSheet)
{
    book().setLeftColumn(kData, 12);
    showSheet(kStats);
    EXPECT_EQ(book().leftColumn(kStats), 12);
    // The model's left column alone would not prove that the visible table moved, so the scroll
    // bar is checked as well.
    EXPECT_GT(view->Sheet()->Table(kStats)->horizontalScrollBar()->value(), 0);
    book().setLeftColumn(kStats, 3);
    showSheet(kData);
    EXPECT_EQ(book().leftColumn(kData), 3);
}

TEST_F(WorksheetViewTest, TheFirstUserEditMarksTheWorksheetModifiedOnce)
{
    QSignalSpy titles(doc.get(), &CDocument::titleChanged);
    ASSERT_FALSE(doc->IsModified());
    ASSERT_TRUE(userEdit(kData, 0, 0, "1.5"));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "Worksheet1 *");
    ASSERT_TRUE(userEdit(kData, 1, 0, "2"));
    // The second edit finds the document already modified, so the title changes once and gets no
    // second mark.
    EXPECT_EQ(titles.count(), 1);
    EXPECT_EQ(doc->GetTitle(), "Worksheet1 *");
}

TEST_F(WorksheetViewTest, WritesAfterTheProgramsOwnChangesStillMarkTheWorksheet)
{
    // Each step runs twice per case, once ahead of a sink write and once ahead of a user edit,
    // with a save between them to clear the modified state.
    struct Case {
        const char* name;
        std::function<void()> before;
    } const cases[] = {
        {"nothing", [] {}},
        {"a save", [&] { ASSERT_EQ(doc->SaveAs(dir + "/saved.xls", 4, 1), 0); }},
        {"a look at the statistics", [&] {
             showSheet(kStats);
             showSheet(kData);
         }},
        {"two looks at the statistics", [&] {
             for (int i = 0; i < 2; ++i) {
                 showSheet(kStats);
                 showSheet(kData);
             }
         }},
        {"a print", [&] {
             QPrinter printer;
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(dir + "/print.pdf");
             view->PrintTo(printer);
         }},
        {"Format Cells", [&] {
             // The dialog is turned down, so the command runs without changing a format. This
             // runner stays in place until TearDown.
             CSheetWidget::DialogRunner() = [](QDialog&) { return int(QDialog::Rejected); };
             run(34000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeWorksheet();
        // Fetched after makeWorksheet, because a sink taken from the previous document would not
        // write to this one. The lambdas in the table reach the new document too, as they go
        // through the fixture's members.
        IMeasurementSink* sink = doc->MeasurementSink();
        ASSERT_NE(sink, nullptr);
        ASSERT_EQ(doc->SaveAs(dir + "/start.xls", 4, 1), 0);
        ASSERT_FALSE(doc->IsModified());
        c.before();
        // The step itself must leave the document unmodified, or the checks after the write would
        // pass without the write having done anything.
        ASSERT_FALSE(doc->IsModified());
        // What a measurement run writes, and then what the user types.
        EXPECT_EQ(sink->PutCellNumber(0, 83, 1.5), 0);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->GetTitle().endsWith(" *")) << doc->GetTitle().toStdString();
        ASSERT_EQ(doc->SaveAs(dir + "/start.xls", 4, 1), 0);
        ASSERT_FALSE(doc->IsModified());
        c.before();
        ASSERT_TRUE(userEdit(kData, 84, 0, "2"));
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->GetTitle().endsWith(" *")) << doc->GetTitle().toStdString();
    }
}

TEST_F(WorksheetViewTest, MeasuredValuesMarkTheWorksheetEvenWhileTheViewIsUpdating)
{
    IMeasurementSink* sink = doc->MeasurementSink();
    ASSERT_NE(sink, nullptr);
    struct Case {
        const char* name;
        std::function<int()> write;
    } const cases[] = {
        {"number", [&] { return sink->PutCellNumber(0, 5, 2.5); }},
        {"text", [&] { return sink->PutCellText(1, 5, "--"); }},
        {"cleared row", [&] {
             sink->ClearRow(5);
             return 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saving clears the modified state, so each kind of write has to set it again on its own.
        ASSERT_EQ(doc->SaveAs(dir + "/start.xls", 4, 1), 0);
        doc->setUpdating(true);
        EXPECT_EQ(c.write(), 0);
        doc->setUpdating(false);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->GetTitle().endsWith(" *"));
    }
    // A write the cell interface refuses changes nothing.
    ASSERT_EQ(doc->SaveAs(dir + "/start.xls", 4, 1), 0);
    // Rows count from zero, so kRows is one past the last row and the write returns an error code.
    EXPECT_NE(sink->PutCellNumber(0, SheetModel::kRows, 1), 0);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(WorksheetViewTest, AnEditThatAPrintCommitsMarksTheWorksheet)
{
    ASSERT_EQ(doc->SaveAs(dir + "/start.xls", 4, 1), 0);
    QTableView* table = view->Sheet()->Table(kData);
    const QModelIndex cell = table->model()->index(2, 1);
    table->setCurrentIndex(cell);
    table->edit(cell);
    // The focus widget can be null or something else when the window isn't active, so the editor
    // is then looked up among the table's children.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!editor)
        editor = table->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The text is only in the open editor at this point. PrintTo has to commit it, or the cell
    // would still be empty when it is read below.
    editor->setText("7.25");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir + "/print.pdf");
    view->PrintTo(printer);
    EXPECT_EQ(doc->GetCellNumber(1, 2), 7.25);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetTitle().endsWith(" *"));
}

TEST_F(WorksheetViewTest, TheStatisticsSheetRefusesEditsButTakesFormats)
{
    doc->PutCellNumber(0, 0, 2.0 / 3);
    showSheet(kStats);
    EXPECT_FALSE(userEdit(kStats, 0, 0, "5"));
    EXPECT_NEAR(stat(0, 0), 2.0 / 3, 1e-12);
    view->Sheet()->Select(SheetRange::Cell(0, 0));
    run(57632); // clear
    EXPECT_TRUE(hasStat(0, 0));

    CSheetWidget::DialogRunner() = [](QDialog& d) {
        // Only the format dialog is accepted; a different dialog would be rejected and leave the
        // text unformatted.
        auto* f = dynamic_cast<CSheetFormatDialog*>(&d);
        if (!f)
            return int(QDialog::Rejected);
        f->Codes()->setCurrentText("0.0");
        return int(QDialog::Accepted);
    };
    run(34000);
    // The mean of the single value is 0.666..., which one decimal shows as 0.7. The sheet must
    // still be protected after taking the format.
    EXPECT_EQ(book().text(kStats, 0, 0), "0.7");
    EXPECT_TRUE(book().isProtected(kStats));
}

TEST_F(WorksheetViewTest, PasteBringsTheMeasurementHeadingsBack)
{
    doc->PutCellNumber(0, 0, 1);
    // Blanks the heading of column 3. The paste goes to column 1, so the heading's return shows
    // that paste restores labels beyond the cells it writes.
    doc->SetColumnLabel(3, QString(), QString());
    view->Sheet()->Select(SheetRange::Cell(0, 0));
    run(57634);
    view->Sheet()->Select(SheetRange::Cell(5, 1));
    run(57637);
    EXPECT_EQ(doc->GetCellNumber(1, 5), 1);
    EXPECT_EQ(book().columnHeading(3), "D\nArea\n(mm^2)");
}

TEST_F(WorksheetViewTest, ScrollToRowLeavesTheRowNextToLastInView)
{
    const int visible = view->Sheet()->VisibleRows(kData);
    ASSERT_GT(visible, 3);
    doc->ScrollToRow(100);
    // With 20 visible rows, for example, row 100 gives a top row of 82; rows 82 to 101 are then in
    // view and row 100 is next to last.
    EXPECT_EQ(book().topRow(kData), 100 - visible + 2);
    EXPECT_EQ(view->Sheet()->Table(kData)->rowAt(0), 100 - visible + 2);
    // The Statistics sheet in front does not change what the Data sheet shows.
    showSheet(kStats);
    doc->ScrollToRow(200);
    EXPECT_EQ(book().topRow(kData), 200 - visible + 2);
}

TEST_F(WorksheetViewTest, PrintSettingsComeFromTheMarginsAndTheTitleWithoutItsMark)
{
    // Margins are stored in thousandths of the unit the print settings use. The header sits at the
    // top margin and the footer at the bottom one, and the cells start 0.25 further in: 1000 gives
    // header 1.0 and top 1.25, 750 gives footer 0.75 and bottom 1.0.
    Opt(IntOpt::MarginLeft) = 250;
    Opt(IntOpt::MarginTop) = 1000;
    Opt(IntOpt::MarginRight) = 500;
    Opt(IntOpt::MarginBottom) = 750;
    // Modifies the document so that its title carries the mark, which the header text must drop.
    doc->PutCellNumber(0, 0, 1);
    ASSERT_EQ(doc->GetTitle(), "Worksheet1 *");
    const SheetPrintSettings s = view->PrintSettings();
    EXPECT_DOUBLE_EQ(s.header, 1.0);
    EXPECT_DOUBLE_EQ(s.top, 1.25);
    EXPECT_DOUBLE_EQ(s.left, 0.25);
    EXPECT_DOUBLE_EQ(s.right, 0.5);
    EXPECT_DOUBLE_EQ(s.bottom, 1.0);
    EXPECT_DOUBLE_EQ(s.footer, 0.75);
    EXPECT_TRUE(s.gridLines);
    EXPECT_TRUE(s.headings);
    EXPECT_EQ(s.headerText, "Worksheet1");
}

class WorksheetPrintTest : public WorksheetViewTest {
protected:
    void SetUp() override
    {
        WorksheetViewTest::SetUp();
        recording = std::make_unique<RecordingScope>();
        for (int r = 0; r < 120; ++r)
            doc->PutCellNumber(0, r, r * 0.5);
    }
    void TearDown() override
    {
        // Recording ends before the base class takes the worksheet down, the reverse of the order
        // in SetUp.
        recording.reset();
        WorksheetViewTest::TearDown();
    }
    QString recorded() const { return recording->Recorded(); }
    // The next print goes to `name` in the test folder.
    QString toPdf(QPrinter& p, const QString& name)
    {
        const QString path = dir + '/' + name;
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(path);
        return path;
    }
    std::unique_ptr<RecordingScope> recording;
};

TEST_F(WorksheetPrintTest, PrintWithTheDialogPrintsAndIsRecorded)
{
    QString path;
    // Takes the place of the user: it points the printer at a file and returns true for OK.
    // Returning false, as in the next test, counts as Cancel.
    CWorksheetView::PrintDialogPrompt() = [&](QPrinter& p, QWidget*) {
        path = toPdf(p, "print.pdf");
        return true;
    };
    run(57607);
    EXPECT_TRUE(contents(path).startsWith("%PDF"));
    EXPECT_TRUE(recorded().contains("Worksheet.Print")) << recorded().toStdString();
}

TEST_F(WorksheetPrintTest, CancelledDialogPrintsNothingAndRecordsNothing)
{
    CWorksheetView::PrintDialogPrompt() = [](QPrinter&, QWidget*) { return false; };
    run(57607);
    EXPECT_FALSE(recorded().contains("Print"));
}

TEST_F(WorksheetPrintTest, PreviewAndAutomationPrintNeedNoDialog)
{
    int dialogs = 0;
    QString path;
    CWorksheetView::PrintDialogPrompt() = [&](QPrinter& p, QWidget*) {
        ++dialogs;
        path = toPdf(p, "never.pdf");
        return true;
    };
    // Paints at once into a PDF through the callback the view supplies, so no preview window has
    // to open.
    CWorksheetView::PreviewRunner() = [&](QPrinter& p, QWidget*, const std::function<void(QPrinter*)>& paint) {
        path = toPdf(p, "preview.pdf");
        paint(&p);
    };
    run(57609);
    EXPECT_TRUE(contents(dir + "/preview.pdf").startsWith("%PDF"));
    QPrinter printer;
    const QString direct = toPdf(printer, "direct.pdf");
    EXPECT_GE(view->PrintTo(printer), 1);
    EXPECT_TRUE(contents(direct).startsWith("%PDF"));
    EXPECT_EQ(doc->Print(), 0);
    EXPECT_EQ(dialogs, 0);
    // Preview, PrintTo and the document's own Print leave no line in the recording; only the print
    // command with its dialog does.
    EXPECT_FALSE(recorded().contains("Print"));
}

TEST_F(WorksheetViewTest, AWorksheetOpenedDuringAMacroRunIsDisabled)
{
    // The window ends up disabled in just one of the combinations, a macro that is running and not
    // paused.
    struct Case {
        bool running, paused, enabled;
    } cases[] = {{false, false, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.running << c.paused);
        MacroState::Hooks h;
        // Captures the case by value, since the hooks stay installed after the loop variable is
        // gone.
        h.isRunning = [c] { return c.running; };
        h.isPaused = [c] { return c.paused; };
        MacroState::SetHooks(h);
        // Undoes the disabling left by the case before, so that each result comes from its own
        // call.
        frame->setEnabled(true);
        view->OnInitialUpdate();
        EXPECT_EQ(frame->isEnabled(), c.enabled);
    }
}

TEST_F(WorksheetViewTest, NoWindowIsMadeForAnotherKindOfDocument)
{
    CDocument other;
    EXPECT_EQ(CWorksheetView::Create(&other), nullptr);
    EXPECT_EQ(shownIds(), std::vector<int>{113});
    // The document already has the fixture's view, and this second one belongs to the pointer
    // here. It is destroyed when the test body ends, before TearDown frees the document.
    std::unique_ptr<CView> made(CWorksheetView::Create(doc.get()));
    EXPECT_NE(made, nullptr);
}

} // namespace
