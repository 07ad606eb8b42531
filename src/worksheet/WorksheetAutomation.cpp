/*
 * Gives macros and automation clients their calls on the worksheet document. Methods that take a
 * column name turn it into an index and their one-based row into a zero-based one, then hand over
 * to the cell methods that take indexes; GetCell and PutCell take zero-based indexes directly.
 * Most calls answer 0 or a message id. Other calls run the classifier, print, bring the window
 * forward or hand out the Data sheet's own automation object.
 */
#include "WorksheetAutomation.h"

#include "Classifier.h"
#include "DataSheetAutomation.h"
#include "DataSheetCells.h"
#include "WorksheetDoc.h"
#include "WorksheetView.h"

#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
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
    // Callers must test *error before they use the column; a bad name has already been reported by
    // then, together with the name itself.
    const int column = ParseColumnName(name, error);
    if (*error)
        ReportErrorWithText(*error, name);
    return column;
}

} // namespace

AutomationCellValue ClassifyAutomationValue(const QVariant& value)
{
    // The type held decides, not what the value could be converted to: the string "12" stays a
    // text.
    switch (value.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double: return AutomationCellValue::Number;
    case QMetaType::QString: return AutomationCellValue::Text;
    default: return AutomationCellValue::Other;
    }
}

// A negative count becomes 0, which SetCellValues takes as nothing to do.
int AutomationValuesToRead(int count) { return std::clamp(count, 0, CellStore::kRows + 1); }

QVariant CWorksheetDoc::GetCell(int column, int row) const
{
    // A macro reads Empty; a client on the bus learns why.
    if (ReportToCapture(DataSheetCells::CheckCell(column, row)))
        return {};
    // The cell's own type picks the result: a number cell gives a double, any other cell its text.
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
    // The name is checked before the row, so a call with both wrong reports the name.
    const int column = parseReported(name, &error);
    if (error)
        return error;
    if (const int r = PutCellNumber(column, DataSheetCells::ZeroBasedRow(row), value))
        return ReportError(r);
    return 0;
}

double CWorksheetDoc::GetCellValue(const QString& name, int row) const
{
    int error = 0;
    const int column = parseReported(name, &error);
    if (error)
        return error;
    return GetCellNumber(column, DataSheetCells::ZeroBasedRow(row));
}

bool CWorksheetDoc::IsValidCell(const QString& name, int row) const
{
    int error = 0;
    // Asks ParseColumnName directly instead of parseReported: this is a question, so a bad name
    // answers false without a message. Rows run from 1 to kRows here.
    const int column = ParseColumnName(name, &error);
    return !error && row >= 1 && row <= CellStore::kRows && column >= 0 && column < CellStore::kColumns;
}

QString CWorksheetDoc::GetCellText(const QString& name, int row) const
{
    int error = 0;
    const int column = ParseColumnName(name, &error);
    // A bad name quietly gives an empty string, but a bad row is still reported by the overload
    // called here.
    return error ? QString() : GetCellText(column, DataSheetCells::ZeroBasedRow(row));
}

int CWorksheetDoc::SetCellText(const QString& name, int row, const QString& text)
{
    int error = 0;
    const int column = parseReported(name, &error);
    if (error)
        return error;
    return PutCellText(column, DataSheetCells::ZeroBasedRow(row), text);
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
    // All values are converted before the first cell is written, so an array that cannot be read
    // leaves the sheet as it was. A write that fails later keeps the rows already written.
    if (const int r = GetValuesFromArray(values, buffer.data(), n))
        return r;
    // The sum is made in 64 bits because firstRow comes from the caller: 2147483647 + 1 would
    // overflow an int before ZeroBasedRow could see it.
    for (int i = 0; i < n; ++i)
        if (const int r = PutCellNumber(column, DataSheetCells::ZeroBasedRow((long long)firstRow + i), buffer[size_t(i)]))
            return ReportError(r);
    return 0;
}

int CWorksheetDoc::ClassifyObjects(const QString& column1, const QString& column2, const QString& column3,
                                   int class1First, int class1Last, int class2First, int class2Last, int class3First,
                                   int class3Last, int class4First, int class4Last, int firstRow, int lastRow,
                                   const QString& resultsColumn)
{
    ClassifierRequest r;
    r.columns = {column1, column2, column3};
    r.classFirst = {class1First, class2First, class3First, class4First};
    r.classLast = {class1Last, class2Last, class3Last, class4Last};
    r.firstRow = firstRow;
    r.lastRow = lastRow;
    r.resultsColumn = resultsColumn;
    // The leading :: picks the free function; without it the member of the same name would be
    // found. Only a run that succeeds is recorded below.
    if (const int result = ::ClassifyObjects(*this, r))
        return result;
    const std::array<int, 10> rows = {class1First, class1Last, class2First, class2Last, class3First,
                                      class3Last,  class4First, class4Last, firstRow,    lastRow};
    return RecordClassifyObjects(kRecordedName, column1, column2, column3, rows, resultsColumn);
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
            // Only the first worksheet view prints, so several views on one document do not give
            // several copies. With no such view the call still answers 0.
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
    // show() alone would leave a minimized window minimized.
    if (frame->isMinimized())
        frame->showNormal();
    else
        frame->show();
    // A frame outside an MDI area is only shown, as there is nothing to activate it in.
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
    // Made on first request and kept, so later requests get the same object while it is set.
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
    // Columns count from 1 for the caller and from 0 inside: column 1 asks for the letters of
    // index 0.
    return ColumnLetters(column - 1);
}
