#include "WorksheetAutomation.h"

#include "DataSheetAutomation.h"
#include "DataSheetCells.h"
#include "WorksheetDoc.h"
#include "WorksheetView.h"

#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/ObjectHandles.h"

#include <QMdiArea>
#include <algorithm>
#include <new>
#include <vector>

namespace {

constexpr int kTextErrorCell = 2038;

// A column name's index, or the reported message id in *error.
int parseReported(const QString& name, int* error)
{
    const int column = ParseColumnName(name, error);
    if (*error)
        ReportErrorWithText(*error, name);
    return column;
}

// A macro's 1-based row, zero-based; a row no sheet holds stays outside the sheet.
int zeroBasedRow(long long row) { return int(std::clamp(row - 1, -1LL, (long long)CellStore::kRows)); }

} // namespace

AutomationCellValue ClassifyAutomationValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double: return AutomationCellValue::Number;
    case QMetaType::QString: return AutomationCellValue::Text;
    default: return AutomationCellValue::Other;
    }
}

int AutomationValuesToRead(int count) { return std::clamp(count, 0, CellStore::kRows + 1); }

QVariant CWorksheetDoc::GetCell(int column, int row) const
{
    // A macro reads Empty; a client on the bus learns why.
    if (ReportToCapture(DataSheetCells::CheckCell(column, row)))
        return {};
    if (IsCellNumber(column, row))
        return GetCellNumber(column, row);
    return GetCellText(column, row);
}

void CWorksheetDoc::PutCell(int column, int row, const QVariant& value)
{
    switch (ClassifyAutomationValue(value)) {
    case AutomationCellValue::Number: PutCellNumber(column, row, value.toDouble()); break;
    case AutomationCellValue::Text: PutCellText(column, row, value.toString()); break;
    case AutomationCellValue::Other: PutCellText(column, row, StringTable::Get(kTextErrorCell)); break;
    }
}

int CWorksheetDoc::SetCellValue(const QString& name, int row, double value)
{
    int error = 0;
    const int column = parseReported(name, &error);
    if (error)
        return error;
    if (const int r = PutCellNumber(column, zeroBasedRow(row), value))
        return ReportError(r);
    return 0;
}

double CWorksheetDoc::GetCellValue(const QString& name, int row) const
{
    int error = 0;
    const int column = parseReported(name, &error);
    if (error)
        return error;
    return GetCellNumber(column, zeroBasedRow(row));
}

bool CWorksheetDoc::IsValidCell(const QString& name, int row) const
{
    int error = 0;
    const int column = ParseColumnName(name, &error);
    return !error && row >= 1 && row <= CellStore::kRows && column >= 0 && column < CellStore::kColumns;
}

QString CWorksheetDoc::GetCellText(const QString& name, int row) const
{
    int error = 0;
    const int column = ParseColumnName(name, &error);
    return error ? QString() : GetCellText(column, zeroBasedRow(row));
}

int CWorksheetDoc::SetCellText(const QString& name, int row, const QString& text)
{
    int error = 0;
    const int column = parseReported(name, &error);
    if (error)
        return error;
    return PutCellText(column, zeroBasedRow(row), text);
}

int CWorksheetDoc::SetCellValues(const QString& name, int firstRow, int count, const QVariant& values)
{
    int error = 0;
    const int column = parseReported(name, &error);
    if (error)
        return error;
    // A count beyond the sheet must not decide how much is allocated.
    const int n = AutomationValuesToRead(count);
    if (n == 0)
        return 0;
    std::vector<int32_t> buffer;
    try {
        buffer.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    if (const int r = GetValuesFromArray(values, buffer.data(), n))
        return r;
    for (int i = 0; i < n; ++i)
        if (const int r = PutCellNumber(column, zeroBasedRow((long long)firstRow + i), buffer[size_t(i)]))
            return ReportError(r);
    return 0;
}

int CWorksheetDoc::RefreshColumnLabels()
{
    BuildColumnLabels();
    return 0;
}

int CWorksheetDoc::Print()
{
    for (CView* v : Views())
        if (auto* view = qobject_cast<CWorksheetView*>(v)) {
            view->PrintDirect();
            break;
        }
    return 0;
}

int CWorksheetDoc::Show()
{
    CView* view = GetFirstView();
    CChildFrame* frame = view ? view->GetParentFrame() : nullptr;
    if (!frame)
        return 0;
    if (frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
    if (QMdiArea* mdi = frame->mdiArea())
        mdi->setActiveSubWindow(frame);
    return 0;
}

int CWorksheetDoc::MakePermanent()
{
    // Released by its last automation holder, it stays open for the user.
    CObjectHandles::Instance().MarkShown(this);
    return 0;
}

QObject* CWorksheetDoc::DataSheetObject()
{
    if (!m_dataSheet)
        m_dataSheet = new CDataSheetAutomation(*this);
    return m_dataSheet;
}

QString CWorksheetDoc::GetColumnName(int column) const
{
    if (column < 1 || column > CellStore::kColumns) {
        ReportError(kMsgBadColumn);
        return {};
    }
    return ColumnLetters(column - 1);
}
