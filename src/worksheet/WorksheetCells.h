#pragma once
#include "analysis/ColumnNames.h"

#include <QString>
#include <functional>
#include <vector>

class SheetModel;


// One column heading that the measurement catalogue asks for.
struct ColumnLabel {
    int column = 0;
    QString name, units;
};

// The worksheet's cell interface, zero-based, on the Data sheet whichever sheet is shown:
// writes return kMsgBadRow for a bad row, then kMsgBadColumn for a bad column, and bring the
// Data sheet to the front; reads report bad coordinates and give neutral values. Rows and
// columns of the Statistics sheet are never touched through it.
class CWorksheetCells {
public:
    static constexpr int kDataSheet = 0;
    static constexpr int kStatisticsSheet = 1;

    explicit CWorksheetCells(SheetModel& book) : m_book(&book) {}
    virtual ~CWorksheetCells() = default;

    int PutCellNumber(int column, int row, double value); // not finite: the text "--"
    int PutCellText(int column, int row, const QString& text);
    double GetCellNumber(int column, int row) const;
    QString GetCellText(int column, int row) const;
    bool IsCellNumber(int column, int row) const;
    // The 1-based last row with a text: the first free zero-based row. 0 for a bad column.
    int GetColumnLength(int column) const;
    int ClearCell(int column, int row);
    int ClearRow(int row);
    // Always 0; stops at the first cell that cannot be cleared.
    int ClearCells(int column, int firstRow, int count);
    // Makes `row` the next-to-last visible row of the Data sheet.
    void ScrollToRow(int row);
    // Sheet 1 (Data) or 2 (Statistics) to the front; 0.
    int SetSheet(int sheet);

    // The heading "letters", "letters\nname" or "letters\nname\n(units)"; kMsgBadColumn for a
    // bad column.
    int SetColumnLabel(int column, const QString& name, const QString& units);
    // Every heading back to its letters, then the catalogue's labels in catalogue order (a
    // later label wins a shared column).
    void BuildColumnLabels();

    SheetModel& GetBook() const { return *m_book; }

    // What the view shows; ScrollToRow counts from it. 1 without a view.
    std::function<int()> visibleRows;
    // The labels of the collected measurements.
    std::function<std::vector<ColumnLabel>()> columnLabels;
    // Set while the program itself changes headings, so views ignore the changes.
    std::function<void(bool updating)> setUpdating;

protected:
    void Rebind(SheetModel& book) { m_book = &book; }

private:
    SheetModel* m_book;
};
