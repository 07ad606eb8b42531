#pragma once
#include "Sheet.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A rectangle of cells, zero-based and inclusive. Columns of -1 on both ends mean whole rows.
struct SheetRange {
    int row1 = 0, column1 = 0, row2 = 0, column2 = 0;
    static SheetRange Cell(int row, int column) { return {row, column, row, column}; }
    static SheetRange Rows(int row1, int row2) { return {row1, -1, row2, -1}; }
};

enum class ClearKind { Contents = 1, Formats = 2, All = 3 };
enum class InsertShift { Right, Down, EntireRow, EntireColumn };
enum class DeleteShift { Left, Up, EntireRow, EntireColumn };
struct SortKey {
    int column = 0; // sheet column, inside the sorted range
    bool ascending = true;
};

// The workbook of the spreadsheet control: sheets of 16384 rows x 256 columns (A..IV),
// cells of numbers or texts with number formats, one set of column headings for all
// sheets, row headings, column widths, protection and the scroll position of each sheet.
// Sheets, rows and columns are zero-based. Every change, the program's own included, is
// signalled, so a document over the book sees measurement writes as modifications.
class SheetModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = Sheet::kRows;
    static constexpr int kColumns = Sheet::kColumns;
    static constexpr int kVersion = 0x0100; // major in the high byte: "V1.0"

    explicit SheetModel(QObject* parent = nullptr); // one empty sheet "Sheet1"
    ~SheetModel() override;

    int sheetCount() const { return int(m_sheets.size()); }
    void setSheetCount(int count); // at least 1; new sheets are empty, "SheetN"
    QString sheetName(int sheet) const;
    void setSheetName(int sheet, const QString& name);
    int activeSheet() const { return m_active; }
    void setActiveSheet(int sheet);
    bool isSheet(int sheet) const { return sheet >= 0 && sheet < sheetCount(); }
    bool contains(int sheet, int row, int column) const;

    // Writes return false and change nothing outside the sheet; a number that is not
    // finite is refused too. An empty text empties the cell. Formats are kept.
    bool setNumber(int sheet, int row, int column, double value);
    bool setText(int sheet, int row, int column, const QString& text);
    CellType cellType(int sheet, int row, int column) const;
    double number(int sheet, int row, int column) const; // 0.0 for anything but a number
    QString text(int sheet, int row, int column) const;  // the displayed text
    QString formatCode(int sheet, int row, int column) const;
    bool setFormat(int sheet, const SheetRange& range, const QString& code);
    bool clear(int sheet, const SheetRange& range, ClearKind kind = ClearKind::Contents);

    int lastRow(int sheet) const;                  // -1 for an empty sheet
    int lastColumn(int sheet) const;               // -1 for an empty sheet
    int lastRowInColumn(int sheet, int column) const;

    QString columnHeading(int column) const; // the letters unless one was set
    void setColumnHeading(int column, const QString& text);
    QString rowHeading(int sheet, int row) const;
    void setRowHeading(int sheet, int row, const QString& text);
    int columnWidth(int sheet, int column) const;
    void setColumnWidth(int sheet, int column, int width);
    int rowCount(int sheet) const;
    void setRowCount(int sheet, int rows);
    bool isProtected(int sheet) const;
    void setProtected(int sheet, bool on);
    // What the user may edit: nothing on a protected sheet. The program's own writes pass.
    bool isEditable(int sheet, int row, int column) const;
    int topRow(int sheet) const;
    void setTopRow(int sheet, int row);
    int leftColumn(int sheet) const;
    void setLeftColumn(int sheet, int column);

    // Clipboard text: tab-separated displayed texts, CRLF after each row.
    QString copyText(int sheet, const SheetRange& range) const;
    bool cut(int sheet, const SheetRange& range, QString* text);
    // Numbers become numbers, the rest texts; false when the block would leave the sheet.
    bool pasteText(int sheet, int row, int column, const QString& text);
    // Rows of the range in the order of up to three keys; numbers before texts before
    // empty cells, texts without regard to case; equal rows keep their order.
    bool sort(int sheet, const SheetRange& range, const std::vector<SortKey>& keys, bool hasHeaderRow);
    // False, and nothing moves, when cells with contents would be pushed off the sheet.
    bool insertCells(int sheet, const SheetRange& range, InsertShift shift);
    bool deleteCells(int sheet, const SheetRange& range, DeleteShift shift);

    // Cell changes between the two are told once, when the last end comes, as the
    // rectangle around those of each sheet: many writes in a row cost one redraw.
    void beginChanges();
    void endChanges();

    const Sheet& sheet(int sheet) const { return *m_sheets[size_t(sheet)]; }
    // Takes over the sheets a file reader built; the column headings stay.
    void replaceSheets(std::vector<std::unique_ptr<Sheet>> sheets);

signals:
    void cellsChanged(int sheet, int row1, int column1, int row2, int column2);
    void sheetsReset();
    void activeSheetChanged(int sheet);
    void columnHeadingChanged(int column);
    void rowHeadingChanged(int sheet, int row);
    void columnWidthChanged(int sheet, int column);
    void protectionChanged(int sheet, bool on);
    void scrollChanged(int sheet);

private:
    bool normalise(int sheet, SheetRange* range) const;
    Sheet& at(int sheet) { return *m_sheets[size_t(sheet)]; }
    void changed(int sheet, const SheetRange& r);
    void moveBlock(Sheet& s, int fromRow, int fromCol, int rows, int cols, int dRow, int dCol);
    bool shiftRange(int sheet, const SheetRange& range, bool entireRows, bool entireColumns, SheetRange* r) const;
    static void shiftWidths(Sheet& s, int from, int by);

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    std::vector<QString> m_columnHeadings;
    int m_active = 0;
    int m_changesHeld = 0;
    std::vector<std::optional<SheetRange>> m_heldChanges; // by sheet
};
