#pragma once
#include "SheetModel.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QDialog;
class QPagedPaintDevice;
class QPainter;
class QStackedWidget;
class QTabBar;
class QTableView;

// One sheet of the workbook as a table: cells read straight from the sparse store, so a
// full 16384 x 256 sheet costs nothing until it is shown. Edits go through the workbook,
// which refuses them on a protected sheet.
class CSheetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CSheetTableModel(SheetModel& book, int sheet, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int Sheet() const { return m_sheet; }

    // What a typed entry becomes: a finite number in "." notation is a number, anything
    // else (words such as "inf" among them) a text; blanks alone empty the cell.
    static bool WriteEntry(SheetModel& book, int sheet, int row, int column, const QString& entry);

private:
    void onCellsChanged(int sheet, int row1, int column1, int row2, int column2);

    SheetModel& m_book;
    int m_sheet;
};

// Page settings of a printout, in inches.
struct SheetPrintSettings {
    double left = 0.5, top = 0.75, right = 0.5, bottom = 0.75, header = 0.5, footer = 0.5;
    bool gridLines = true;
    bool headings = true;
    QString headerText;
};

// Which rows and columns one printed page holds (zero-based, inclusive).
struct SheetPage {
    int row1 = 0, row2 = 0, column1 = 0, column2 = 0;
};

// Pages of the used part of a sheet, down the rows first and then across; at least one.
// `dpi` and the page size are the device's; the margins come from the settings.
std::vector<SheetPage> PaginateSheet(const SheetModel& book, int sheet, int dpi, int pageWidth, int pageHeight,
                                     const SheetPrintSettings& settings);
// Paints one page; the painter's origin is the top left corner of the paper.
void PaintSheetPage(QPainter& painter, const SheetModel& book, int sheet, int dpi, int pageWidth, int pageHeight,
                    const SheetPrintSettings& settings, const SheetPage& page);
// Prints the used part of a sheet; the number of pages, 0 when the device would not paint.
int PrintSheet(QPagedPaintDevice& device, const SheetModel& book, int sheet, const SheetPrintSettings& settings);

// The spreadsheet's window: a table per sheet with tabs below them, three-line column
// headings, editing, the clipboard and the sheet dialogs (sort, insert, delete, go to,
// format cells), all on the workbook.
class CSheetWidget : public QWidget {
    Q_OBJECT
public:
    explicit CSheetWidget(SheetModel& book, QWidget* parent = nullptr);
    ~CSheetWidget() override;

    SheetModel& Book() const { return m_book; }
    QTableView* Table(int sheet) const;
    QTableView* CurrentTable() const { return Table(m_book.activeSheet()); }
    QTabBar* Tabs() const { return m_tabs; }

    // The bounding range of the active sheet's selection, or its current cell; whole rows
    // when whole rows are selected.
    SheetRange Selection() const;
    void Select(const SheetRange& range);
    // Ends a cell edit in progress, keeping what was typed.
    void EndCellEdit();
    // Rows and columns whose top left corner shows in a sheet's table (-1: the active one).
    int VisibleRows(int sheet = -1) const;
    int VisibleColumns(int sheet = -1) const;

    // Clipboard and clear of the selection; false (and nothing changes) on a protected sheet.
    bool Copy();
    bool Cut();
    bool Paste();
    bool ClearSelection();
    // "B12": selects and shows that cell; false for anything else.
    bool GoTo(const QString& reference);

    // The dialogs, each on the selection; true when the user confirmed and it was applied.
    bool SortDialog();
    bool InsertCellsDialog();
    bool DeleteCellsDialog();
    bool GoToDialog();
    bool FormatCellsDialog();

    // Runs a modal dialog: exec() unless replaced (tests fill in and accept).
    static std::function<int(QDialog&)>& DialogRunner();

signals:
    // The user or the program brought another sheet to the front (or the same one back).
    void sheetActivated(int sheet);
    // A cell edit was refused because the sheet is protected.
    void editRefused();

private:
    void rebuild();
    void syncActive();
    void applyWidths(int sheet);
    static int pixelWidth(const QTableView& table, int width);
    void applyScroll(int sheet);
    void noteScroll(int sheet);
    bool refuseOnProtected();
    bool shiftDialog(bool inserting);

    SheetModel& m_book;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::vector<QPointer<QTableView>> m_tables;
    int m_syncing = 0;
};
