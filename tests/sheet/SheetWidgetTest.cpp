/*
 * Tests the sheet widget, its Qt table model, its dialogs and the printing code against one
 * SheetModel. Changes are checked both ways: edits and commands in the widget are read back from
 * the workbook, and writes to the workbook must reach the table models and tabs. Dialogs need no
 * user, because the widget runs them through the replaceable function DialogRunner(), which
 * answer() swaps for one that fills in the dialog and returns its result. The printing tests
 * compute pages with PaginateSheet, then look at the pixels of an image or the bytes of a PDF.
 */
#include "sheet/SheetDialogs.h"
#include "sheet/SheetWidget.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>

namespace {

constexpr int kData = 0, kStats = 1;

// Fixture that gives each test a fresh workbook of two sheets. The dialog runner is static and
// outlives the test, so it is saved before and put back afterwards; otherwise the answer of one
// test would serve the dialogs of the next.
class SheetWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        book.setSheetCount(2);
        book.setSheetName(kData, "Data");
        book.setSheetName(kStats, "Statistics");
        saved = CSheetWidget::DialogRunner();
    }
    void TearDown() override { CSheetWidget::DialogRunner() = saved; }
    // The next dialog is filled in by `fill` and confirmed.
    template <class D> void answer(std::function<void(D&)> fill)
    {
        // The runner holds its own copy of fill, since the parameter is gone by the time a dialog
        // runs. It stays in force for further dialogs until it is replaced.
        CSheetWidget::DialogRunner() = [fill](QDialog& d) {
            auto* typed = dynamic_cast<D*>(&d);
            // A dialog of another type is rejected, so the command returns false and the calling
            // test fails instead of confirming the wrong dialog.
            if (!typed)
                return int(QDialog::Rejected);
            fill(*typed);
            return int(QDialog::Accepted);
        };
    }

    SheetModel book;
    std::function<int(QDialog&)> saved;
};

TEST_F(SheetWidgetTest, TypedEntriesBecomeNumbersOnlyWhenFiniteInPointNotation)
{
    // Whatever does not read as a finite number is kept as text: 1e999 overflows a double, and 1,5
    // has a comma where a point is needed. Spaces around a number are ignored, and an entry of
    // spaces alone empties the cell.
    struct Case {
        const char* typed;
        CellType type;
        double number;
        const char* text;
    } cases[] = {
        {"2.5", CellType::Number, 2.5, "2.5"},   {" -3 ", CellType::Number, -3, "-3"},
        {"1e3", CellType::Number, 1000, "1000"}, {"1,5", CellType::Text, 0, "1,5"},
        {"inf", CellType::Text, 0, "inf"},       {"-Infinity", CellType::Text, 0, "-Infinity"},
        {"nan", CellType::Text, 0, "nan"},       {"1e999", CellType::Text, 0, "1e999"},
        {"--", CellType::Text, 0, "--"},         {"   ", CellType::Empty, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The cell starts filled, so that the entry of spaces has something to remove.
        book.setText(kData, 0, 0, "old");
        ASSERT_TRUE(CSheetTableModel::WriteEntry(book, kData, 0, 0, c.typed));
        EXPECT_EQ(book.cellType(kData, 0, 0), c.type);
        EXPECT_EQ(book.number(kData, 0, 0), c.number);
        EXPECT_EQ(book.text(kData, 0, 0), c.text);
    }
}

TEST_F(SheetWidgetTest, ModelShowsCellsHeadingsAndRefusesEditsOnAProtectedSheet)
{
    CSheetTableModel data(book, kData), stats(book, kStats);
    EXPECT_EQ(data.rowCount(), 16384);
    EXPECT_EQ(data.columnCount(), 256);
    // In doubles this sum is not 0.3 but a little more, which takes 17 significant digits to tell
    // apart. An edit that started from the shown 0.3 would change the value when confirmed
    // unaltered.
    book.setNumber(kData, 2, 1, 0.1 + 0.2);
    book.setColumnHeading(3, "D\nArea\n(mm^2)");
    EXPECT_EQ(data.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "D\nArea\n(mm^2)");
    EXPECT_EQ(data.headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "E");
    EXPECT_EQ(data.headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), "3");
    // Editing starts from the full value, not the few digits shown.
    EXPECT_EQ(data.data(data.index(2, 1), Qt::EditRole).toString(), "0.30000000000000004");
    EXPECT_EQ(data.data(data.index(2, 1), Qt::DisplayRole).toString(), "0.3");

    EXPECT_TRUE(data.setData(data.index(0, 0), "7", Qt::EditRole));
    EXPECT_EQ(book.number(kData, 0, 0), 7);
    book.setProtected(kStats, true);
    EXPECT_FALSE(stats.flags(stats.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(data.flags(data.index(0, 0)) & Qt::ItemIsEditable);
    // The flags only keep a view from opening an editor. A direct setData call does not ask them,
    // so it has to refuse by itself.
    EXPECT_FALSE(stats.setData(stats.index(0, 0), "7", Qt::EditRole));
    EXPECT_EQ(book.cellType(kStats, 0, 0), CellType::Empty);
}

TEST_F(SheetWidgetTest, ProgramWritesReachTheTableOfTheirSheetOnly)
{
    CSheetTableModel data(book, kData), stats(book, kStats);
    QSignalSpy dataSpy(&data, &QAbstractItemModel::dataChanged), statsSpy(&stats, &QAbstractItemModel::dataChanged);
    book.setNumber(kData, 100, 7, 1.0);
    ASSERT_EQ(dataSpy.count(), 1);
    // The first argument of dataChanged is the top left index and the second the bottom right one;
    // for a single cell the top left is the cell itself.
    EXPECT_EQ(dataSpy[0][0].value<QModelIndex>(), data.index(100, 7));
    EXPECT_EQ(statsSpy.count(), 0);
    // Whole rows cover every column.
    book.clear(kData, SheetRange::Rows(5, 6));
    ASSERT_EQ(dataSpy.count(), 2);
    EXPECT_EQ(dataSpy[1][1].value<QModelIndex>(), data.index(6, 255));
}

TEST_F(SheetWidgetTest, TabsAndActiveSheetFollowEachOther)
{
    CSheetWidget w(book);
    QSignalSpy spy(&w, &CSheetWidget::sheetActivated);
    ASSERT_EQ(w.Tabs()->count(), 2);
    EXPECT_EQ(w.Tabs()->tabText(1), "Statistics");
    w.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(book.activeSheet(), kStats);
    EXPECT_EQ(w.CurrentTable(), w.Table(kStats));
    book.setActiveSheet(kData);
    EXPECT_EQ(w.Tabs()->currentIndex(), 0);
    // Tab bar and workbook each set the other, so a switch must not echo back: one signal for the
    // click on the tab and one for the change in the workbook.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy[0][0].toInt(), kStats);
    EXPECT_EQ(spy[1][0].toInt(), kData);
    // A new set of sheets rebuilds the tabs.
    book.setSheetCount(1);
    EXPECT_EQ(w.Tabs()->count(), 1);
    // Asking for the table of a sheet that is gone gives null, so callers have to check.
    EXPECT_EQ(w.Table(kStats), nullptr);
}

// The cell editor of the active table, opened on a cell of a shown widget.
QLineEdit* openEditor(CSheetWidget& w, int row, int column)
{
    w.resize(600, 400);
    w.show();
    QTableView* t = w.CurrentTable();
    t->setCurrentIndex(t->model()->index(row, column));
    t->edit(t->currentIndex());
    // The view creates the editor as its child when edit() is called, hence the search. It is
    // emptied so that typed keys do not add to the old text. The result is null when no editor
    // opened, which callers check first.
    auto* editor = t->findChild<QLineEdit*>();
    if (editor)
        editor->clear();
    return editor;
}

TEST_F(SheetWidgetTest, TypingIntoACellWritesTheWorkbook)
{
    CSheetWidget w(book);
    QLineEdit* editor = openEditor(w, 1, 2);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "42.5");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits through a queued call
    EXPECT_EQ(book.cellType(kData, 1, 2), CellType::Number);
    EXPECT_EQ(book.number(kData, 1, 2), 42.5);
}

TEST_F(SheetWidgetTest, EndingAnEditKeepsWhatWasTyped)
{
    CSheetWidget w(book);
    QLineEdit* editor = openEditor(w, 4, 0);
    ASSERT_NE(editor, nullptr);
    editor->setText("typed");
    // No Return key was sent, so the text is still only in the open editor, and this call has to
    // commit it. The current cell must stay where it is.
    w.EndCellEdit();
    EXPECT_EQ(book.text(kData, 4, 0), "typed");
    EXPECT_EQ(w.CurrentTable()->currentIndex(), w.CurrentTable()->model()->index(4, 0));
}

TEST_F(SheetWidgetTest, ClipboardCommandsWorkOnTheSelectionAndNotOnAProtectedSheet)
{
    CSheetWidget w(book);
    book.setNumber(kData, 0, 0, 1);
    book.setText(kData, 0, 1, "x");
    w.Select({0, 0, 0, 1});
    ASSERT_TRUE(w.Copy());
    EXPECT_EQ(QApplication::clipboard()->text(), "1\tx\r\n");
    // One selected cell is enough: it marks the top left corner, and the pasted block spreads over
    // as many cells as the clipboard text holds.
    w.Select(SheetRange::Cell(3, 2));
    ASSERT_TRUE(w.Paste());
    EXPECT_EQ(book.number(kData, 3, 2), 1);
    EXPECT_EQ(book.text(kData, 3, 3), "x");
    w.Select({3, 2, 3, 3});
    ASSERT_TRUE(w.ClearSelection());
    EXPECT_EQ(book.lastRow(kData), 0);
    w.Select({0, 0, 0, 0});
    ASSERT_TRUE(w.Cut());
    EXPECT_EQ(book.cellType(kData, 0, 0), CellType::Empty);
    EXPECT_EQ(QApplication::clipboard()->text(), "1\r\n");

    book.setProtected(kStats, true);
    // Protection does not stop a write from the program, so the protected sheet gets a value that
    // a wrongly allowed cut, paste or clear would destroy.
    book.setNumber(kStats, 0, 0, 9);
    book.setActiveSheet(kStats);
    QSignalSpy refused(&w, &CSheetWidget::editRefused);
    w.Select(SheetRange::Cell(0, 0));
    EXPECT_FALSE(w.Cut());
    EXPECT_FALSE(w.Paste());
    EXPECT_FALSE(w.ClearSelection());
    // Each refused command tells it once. Copy changes no cell and still works on a protected
    // sheet.
    EXPECT_EQ(refused.count(), 3);
    EXPECT_EQ(book.number(kStats, 0, 0), 9);
    EXPECT_TRUE(w.Copy());
}

TEST_F(SheetWidgetTest, SelectionOfWholeRowsIsARowRange)
{
    CSheetWidget w(book);
    w.Select(SheetRange::Rows(2, 4));
    const SheetRange r = w.Selection();
    EXPECT_EQ(r.row1, 2);
    EXPECT_EQ(r.row2, 4);
    // Columns of -1 mark a range of whole rows, so code that uses a selection must not take them
    // as column indices without checking.
    EXPECT_EQ(r.column1, -1);
    EXPECT_EQ(r.column2, -1);
}

TEST_F(SheetWidgetTest, SortDialogSortsTheSelectionByItsKeys)
{
    CSheetWidget w(book);
    const double values[] = {3, 1, 2};
    for (int r = 0; r < 3; ++r) {
        book.setNumber(kData, r, 0, values[r]);
        book.setNumber(kData, r, 1, 10 * values[r]);
    }
    w.Select({0, 0, 2, 1});
    answer<CSheetSortDialog>([](CSheetSortDialog& d) {
        // The list holds the columns of the sheet range in order, so index 1 is B. It holds ten
        // times the value of A, so sorting by it in descending order gives 3, 2, 1 in A.
        d.KeyColumn(0)->setCurrentIndex(1); // column B
        d.Descending(0)->setChecked(true);
    });
    ASSERT_TRUE(w.SortDialog());
    EXPECT_EQ(book.number(kData, 0, 0), 3);
    EXPECT_EQ(book.number(kData, 1, 0), 2);
    // The last row has 10 in B, the partner of the 1 in A, so rows moved as a whole.
    EXPECT_EQ(book.number(kData, 2, 1), 10);
    // Cancel changes nothing.
    CSheetWidget::DialogRunner() = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(w.SortDialog());
    EXPECT_EQ(book.number(kData, 0, 0), 3);
}

TEST_F(SheetWidgetTest, InsertAndDeleteDialogsShiftCellsTheChosenWay)
{
    CSheetWidget w(book);
    book.setNumber(kData, 0, 0, 1);
    book.setNumber(kData, 1, 0, 2);
    w.Select(SheetRange::Cell(0, 0));
    // Confirms the dialog untouched, so the insertion also shows that shifting vertically is the
    // choice it opens with.
    answer<CSheetShiftDialog>([](CSheetShiftDialog& d) { EXPECT_EQ(d.Selected(), CSheetShiftDialog::Vertically); });
    ASSERT_TRUE(w.InsertCellsDialog());
    EXPECT_EQ(book.cellType(kData, 0, 0), CellType::Empty);
    EXPECT_EQ(book.number(kData, 1, 0), 1);
    EXPECT_EQ(book.number(kData, 2, 0), 2);
    // Deletes row 0, the gap just inserted, which brings 1 and 2 back to rows 0 and 1.
    answer<CSheetShiftDialog>([](CSheetShiftDialog& d) { d.Choose(CSheetShiftDialog::EntireRow); });
    ASSERT_TRUE(w.DeleteCellsDialog());
    EXPECT_EQ(book.number(kData, 0, 0), 1);
    EXPECT_EQ(book.number(kData, 1, 0), 2);
    // Moves only row 0 sideways, so the 1 goes from column 0 to column 1.
    answer<CSheetShiftDialog>([](CSheetShiftDialog& d) { d.Choose(CSheetShiftDialog::Sideways); });
    ASSERT_TRUE(w.InsertCellsDialog());
    EXPECT_EQ(book.number(kData, 0, 1), 1);
}

TEST_F(SheetWidgetTest, GoToSelectsAValidReferenceOnly)
{
    CSheetWidget w(book);
    // Lower case is accepted: c120 is row index 119 and column index 2.
    answer<CSheetGoToDialog>([](CSheetGoToDialog& d) { d.Edit()->setText("c120"); });
    ASSERT_TRUE(w.GoToDialog());
    EXPECT_EQ(w.Selection().row1, 119);
    EXPECT_EQ(w.Selection().column1, 2);
    for (const char* bad : {"", "C0", "IW1", "A16385", "12"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(w.GoTo(bad));
        // A refused reference must leave the earlier selection alone.
        EXPECT_EQ(w.Selection().row1, 119);
    }
}

TEST_F(SheetWidgetTest, FormatDialogSetsTheSelectionsNumberFormat)
{
    CSheetWidget w(book);
    book.setNumber(kData, 0, 0, 2.0 / 3);
    w.Select(SheetRange::Cell(0, 0));
    answer<CSheetFormatDialog>([](CSheetFormatDialog& d) {
        // The dialog opens with the code the selected cell has now.
        EXPECT_EQ(d.Code(), "General");
        d.Codes()->setCurrentText("0.000");
    });
    ASSERT_TRUE(w.FormatCellsDialog());
    EXPECT_EQ(book.text(kData, 0, 0), "0.667");
}

// Settings with one margin for all four sides and the header halfway into the top one. Lengths are
// in inches: with all at 1 and 100 dots per inch, the cells start at pixel 100 or below and the
// header at pixel 50 or below.
SheetPrintSettings inches(double all)
{
    SheetPrintSettings s;
    s.left = s.top = s.right = s.bottom = all;
    s.header = all / 2;
    return s;
}

TEST_F(SheetWidgetTest, PagesCoverTheUsedCellsDownThenAcross)
{
    for (int r = 0; r < 300; ++r)
        book.setNumber(kData, r, 0, r);
    // A single cell far to the right forces pages across as well as down.
    book.setText(kData, 0, 40, "far");
    const int dpi = 100;
    // Page sizes are in dots, so 850 by 1100 at 100 dpi is a sheet of 8.5 by 11 inches.
    const auto pages = PaginateSheet(book, kData, dpi, 850, 1100, inches(0.5));
    ASSERT_GT(pages.size(), 2u);
    // Every row and column once, rows running down first.
    int rows = 0;
    // Pages further across repeat the same rows, so only those that start at column 0 are added
    // up.
    for (const SheetPage& p : pages)
        if (p.column1 == 0)
            rows += p.row2 - p.row1 + 1;
    EXPECT_EQ(rows, 300);
    EXPECT_EQ(pages[0].column1, 0);
    EXPECT_EQ(pages[1].row1, pages[0].row2 + 1);
    EXPECT_EQ(pages.back().column2, 40);
    EXPECT_EQ(pages.back().row2, 299);
    // Wider margins need more pages.
    EXPECT_GT(PaginateSheet(book, kData, dpi, 850, 1100, inches(2)).size(), pages.size());
    // An empty sheet still prints one page.
    EXPECT_EQ(PaginateSheet(book, kStats, dpi, 850, 1100, inches(0.5)).size(), 1u);
}

// Rows of `img` that hold a pixel darker than the paper.
std::vector<int> inkedRows(const QImage& img)
{
    // Rows are listed from the top and once each, since the inner loop stops at the first dark
    // pixel. The first entry is therefore the highest ink on the page.
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                rows.push_back(y);
                break;
            }
    return rows;
}

TEST_F(SheetWidgetTest, PageKeepsItsMarginsAndShowsTheHeader)
{
    book.setNumber(kData, 0, 0, 12345);
    const int dpi = 100;
    SheetPrintSettings s = inches(1);
    // Without grid lines and headings the cell's text is the only ink, so its top row can be
    // measured.
    s.gridLines = s.headings = false;
    QImage img(850, 1100, QImage::Format_RGB32);
    const auto paint = [&](const SheetPrintSettings& settings) {
        // Each painting starts on white paper, or ink from the one before would be measured again.
        // The painter ends with the lambda, before the image is read.
        img.fill(Qt::white);
        QPainter p(&img);
        PaintSheetPage(p, book, kData, dpi, img.width(), img.height(), settings,
                       PaginateSheet(book, kData, dpi, img.width(), img.height(), settings)[0]);
    };
    paint(s);
    auto rows = inkedRows(img);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 100); // nothing above the top margin
    s.headerText = "Worksheet1";
    paint(s);
    rows = inkedRows(img);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 50);
    EXPECT_LT(rows.front(), 100); // the header sits in the header margin
}

TEST_F(SheetWidgetTest, PrintsEveryPageToPdf)
{
    for (int r = 0; r < 200; ++r)
        book.setNumber(kData, r, 0, r);
    const QString path = testsupport::freshDir("sheetprint") + "/sheet.pdf";
    int pages = 0;
    {
        // The block ends the writer's life before the file is opened for reading, so the PDF is
        // complete by then.
        QPdfWriter pdf(path);
        pdf.setResolution(100);
        pages = PrintSheet(pdf, book, kData, inches(0.5));
    }
    const auto expected = PaginateSheet(book, kData, 100, 850, 1100, inches(0.5));
    EXPECT_EQ(pages, int(expected.size()));
    EXPECT_GT(pages, 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The line end in the pattern keeps the count to single pages, since /Type /Pages, the node
    // that groups them, begins with the same characters.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r"), pages);
}

} // namespace
