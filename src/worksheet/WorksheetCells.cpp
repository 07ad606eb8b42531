/*
 * Reads, writes, clears and labels cells of the Data sheet in a SheetModel owned elsewhere.
 * Coordinates are checked through DataSheetCells before the model is touched; writes hand the
 * message id back to the caller, while the two value reads report it themselves. Three optional
 * callbacks link the class to its surroundings: the visible row count, the wanted column labels
 * and a bracket around heading changes.
 */
#include "WorksheetCells.h"

#include "DataSheetCells.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "sheet/CellReference.h"
#include "sheet/SheetModel.h"

#include <algorithm>

int CWorksheetCells::PutCellNumber(int column, int row, double value)
{
    if (int bad = DataSheetCells::PutNumber(*m_book, column, row, value))
        return bad;
    // Reached only after a successful write; a refused one leaves the shown sheet as it is.
    m_book->setActiveSheet(kDataSheet);
    return 0;
}

int CWorksheetCells::PutCellText(int column, int row, const QString& text)
{
    if (int bad = DataSheetCells::PutText(*m_book, column, row, text))
        return bad;
    m_book->setActiveSheet(kDataSheet);
    return 0;
}

double CWorksheetCells::GetCellNumber(int column, int row) const
{
    if (int bad = DataSheetCells::CheckCell(column, row)) {
        ReportError(bad, kIconExclamation);
        return 0.0;
    }
    // The model takes the row before the column, the reverse of this interface.
    return m_book->number(kDataSheet, row, column);
}

QString CWorksheetCells::GetCellText(int column, int row) const
{
    if (int bad = DataSheetCells::CheckCell(column, row)) {
        ReportError(bad, kIconExclamation);
        return {};
    }
    return m_book->text(kDataSheet, row, column);
}

bool CWorksheetCells::IsCellNumber(int column, int row) const
{
    // Bad coordinates give false with no message, unlike the two reads above.
    return DataSheetCells::CheckCell(column, row) == 0 && m_book->cellType(kDataSheet, row, column) == CellType::Number;
}

int CWorksheetCells::GetColumnLength(int column) const { return DataSheetCells::ColumnLength(*m_book, column); }

int CWorksheetCells::ClearCell(int column, int row)
{
    if (int bad = DataSheetCells::CheckCell(column, row))
        return bad;
    m_book->clear(kDataSheet, SheetRange::Cell(row, column), ClearKind::Contents);
    return 0;
}

int CWorksheetCells::ClearRow(int row)
{
    // Column 0 stands in here, so that only the row can fail the check.
    if (int bad = DataSheetCells::CheckCell(0, row))
        return bad;
    m_book->clear(kDataSheet, SheetRange::Rows(row, row), ClearKind::Contents);
    return 0;
}

int CWorksheetCells::ClearCells(int column, int firstRow, int count)
{
    for (int i = 0; i < count; ++i)
        if (ClearCell(column, firstRow + i))
            break;
    return 0;
}

void CWorksheetCells::ScrollToRow(int row)
{
    const int visible = visibleRows ? visibleRows() : 1;
    // With row 50 and 20 visible rows the top becomes 32, so rows 32 to 51 show and 50 is the next
    // to last. Near the start the result would be negative and is held at 0.
    m_book->setTopRow(kDataSheet, std::max(row - visible + 2, 0));
}

int CWorksheetCells::SetSheet(int sheet)
{
    // Any number but 2 selects the Data sheet.
    m_book->setActiveSheet(sheet == 2 ? kStatisticsSheet : kDataSheet);
    return 0;
}

int CWorksheetCells::SetColumnLabel(int column, const QString& name, const QString& units)
{
    if (column < 0 || column >= SheetModel::kColumns)
        return kMsgBadColumn;
    QString heading = ColumnLetters(column);
    if (!name.isEmpty() || !units.isEmpty()) {
        // The name's line is added even when only units are given, which leaves it blank, so the
        // units stay on the third line.
        heading += '\n' + name;
        if (!units.isEmpty())
            heading += "\n(" + units + ')';
    }
    // BuildColumnLabels may run inside a bracket its caller has opened, so the callback has to
    // count nested calls rather than keep a single flag.
    if (setUpdating)
        setUpdating(true);
    m_book->setColumnHeading(column, heading);
    if (setUpdating)
        setUpdating(false);
    return 0;
}

void CWorksheetCells::BuildColumnLabels()
{
    // Resetting every heading first removes labels that the catalogue no longer asks for.
    for (int c = 0; c < SheetModel::kColumns; ++c)
        SetColumnLabel(c, {}, {});
    if (columnLabels)
        for (const ColumnLabel& l : columnLabels())
            SetColumnLabel(l.column, l.name, l.units);
}
