/*
 * Serves macro calls that address cells from 1 by shifting them to the zero-based indexes of the
 * worksheet's book. Cell and heading calls go through Check first, so a bad address yields an
 * empty result or a message id before the book is touched. Reads come straight from the book's
 * Data sheet, while cell writes go through the document's put methods.
 */
#include "DataSheetAutomation.h"

#include "DataSheetCells.h"
#include "WorksheetDoc.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "sheet/SheetModel.h"

namespace {
constexpr int kData = CWorksheetCells::kDataSheet;
}

CDataSheetAutomation::CDataSheetAutomation(CWorksheetDoc& doc) : QObject(&doc), m_doc(doc) {}

int CDataSheetAutomation::Check(int row, int column)
{
    // CheckCell takes the column first, the reverse of this method's order; row 16385 becomes
    // index 16384 and is refused.
    return ReportToCapture(DataSheetCells::CheckCell(column - 1, row - 1));
}

int CDataSheetAutomation::ActiveSheet() const
{
    return m_doc.GetBook().activeSheet() == CWorksheetCells::kStatisticsSheet ? 2 : 1;
}

void CDataSheetAutomation::SetActiveSheet(int sheet) { m_doc.SetSheet(sheet); }

// An empty sheet's last index of -1 becomes 0 here.
int CDataSheetAutomation::LastRow() const { return m_doc.GetBook().lastRow(kData) + 1; }

int CDataSheetAutomation::LastColumn() const { return m_doc.GetBook().lastColumn(kData) + 1; }

double CDataSheetAutomation::GetNumber(int row, int column) const
{
    return Check(row, column) ? 0.0 : m_doc.GetBook().number(kData, row - 1, column - 1);
}

int CDataSheetAutomation::SetNumber(int row, int column, double value)
{
    if (const int bad = Check(row, column))
        return bad;
    return m_doc.PutCellNumber(column - 1, row - 1, value);
}

QString CDataSheetAutomation::GetText(int row, int column) const
{
    return Check(row, column) ? QString() : m_doc.GetBook().text(kData, row - 1, column - 1);
}

int CDataSheetAutomation::SetText(int row, int column, const QString& text)
{
    if (const int bad = Check(row, column))
        return bad;
    return m_doc.PutCellText(column - 1, row - 1, text);
}

int CDataSheetAutomation::GetCellType(int row, int column) const
{
    return Check(row, column) ? 0 : int(m_doc.GetBook().cellType(kData, row - 1, column - 1));
}

QString CDataSheetAutomation::GetColumnHeading(int column) const
{
    // Row 1 always lies on the sheet, so just the column can fail.
    return Check(1, column) ? QString() : m_doc.GetBook().columnHeading(column - 1);
}

int CDataSheetAutomation::SetColumnHeading(int column, const QString& text)
{
    if (const int bad = Check(1, column))
        return bad;
    m_doc.GetBook().setColumnHeading(column - 1, text);
    return 0;
}
