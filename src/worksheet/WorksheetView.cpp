/*
 * Shows a worksheet document's workbook in a spreadsheet widget and runs the clipboard, dialog and
 * print commands on it. The program's own changes are bracketed by beginUpdating and endUpdating,
 * which keep a count here and pass every level on to the document, so that they do not count as
 * the user's. Sheet switches come in through onSheetActivated, which refreshes the statistics and
 * carries the horizontal position over. All printing goes through PrintTo.
 */
#include "WorksheetView.h"

#include "ColumnStatistics.h"
#include "WorksheetDoc.h"

#include "core/ErrorReport.h"
#include "core/MacroState.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/ProgressWnd.h"
#include "pixels/WaitCursor.h"

#include <QApplication>
#include <QPrinter>
#include <QVBoxLayout>
#include <memory>

namespace {

constexpr int kTextUpdatingStatistics = 108;
// Has to match the mark the document puts after its title, since PrintSettings strips exactly this
// text.
const QString kModifiedMark = QStringLiteral(" *");

// Program-wide, as every worksheet window shares them.
int g_lastSheet = CWorksheetCells::kDataSheet;
int g_leftColumn = 0;

} // namespace

// Both values go back together, because the column is meaningful only with the sheet it was read
// from.
void CWorksheetView::ResetSheetMemory()
{
    g_lastSheet = CWorksheetCells::kDataSheet;
    g_leftColumn = 0;
}

// qobject_cast gives null for a null document as well as for one of another class, so both end in
// the reported message.
CView* CWorksheetView::Create(CDocument* doc)
{
    auto* sheet = qobject_cast<CWorksheetDoc*>(doc);
    if (!sheet) {
        ReportError(kMsgWorksheetNotCreated);
        return nullptr;
    }
    return new CWorksheetView(sheet);
}

CWorksheetView::CWorksheetView(CWorksheetDoc* doc, QWidget* parent) : CView(doc, parent)
{
    // Whatever the set-up changes in the workbook is bracketed as the program's own, and
    // onSheetActivated ignores signals until endUpdating.
    beginUpdating();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet = new CSheetWidget(doc->GetBook(), this);
    layout->addWidget(m_sheet);
    setFocusProxy(m_sheet);
    connect(m_sheet, &CSheetWidget::sheetActivated, this, &CWorksheetView::onSheetActivated);
    connect(m_sheet, &CSheetWidget::editRefused, this, [] { QApplication::beep(); });
    // Both hooks capture this view, so they may be called only while it lives; the destructor
    // empties them.
    doc->visibleRows = [this] { return m_sheet->VisibleRows(CWorksheetCells::kDataSheet); };
    doc->endCellEdit = [this] { m_sheet->EndCellEdit(); };
    endUpdating();

    OnCommand(kCmdEditCopySelection, [this] { m_sheet->Copy(); });
    OnCommand(kCmdEditCutSelection, [this] { m_sheet->Cut(); });
    // The column labels are rebuilt only when Paste returns true.
    OnCommand(kCmdEditPasteToActiveWindow, [this] {
        if (m_sheet->Paste())
            GetWorksheetDoc()->BuildColumnLabels();
    });
    OnCommand(kCmdEditClearSelection, [this] { m_sheet->ClearSelection(); });
    OnCommand(kCmdWorksheetSortSelection, [this] { m_sheet->SortDialog(); });
    OnCommand(kCmdWorksheetInsertCells, [this] { m_sheet->InsertCellsDialog(); });
    OnCommand(kCmdWorksheetDeleteCells, [this] { m_sheet->DeleteCellsDialog(); });
    OnCommand(kCmdWorksheetGoTo, [this] { m_sheet->GoToDialog(); });
    OnCommand(kCmdWorksheetFormatCells, [this] { OnFormatCells(); });
    OnCommand(kCmdFilePrint, [this] { OnFilePrint(); });
    OnCommand(kCmdFilePrintPreview, [this] { OnFilePrintPreview(); });
}

CWorksheetView::~CWorksheetView()
{
    // A window that goes mid-change must not leave its document ignoring changes.
    while (IsUpdating())
        endUpdating();
    // The document may live on after its window, and a hook left set would then call into a
    // destroyed view.
    if (CWorksheetDoc* doc = GetWorksheetDoc()) {
        doc->visibleRows = {};
        doc->endCellEdit = {};
    }
}

CWorksheetDoc* CWorksheetView::GetWorksheetDoc() const { return qobject_cast<CWorksheetDoc*>(GetDocument()); }

void CWorksheetView::OnInitialUpdate()
{
    // A worksheet a running macro opens stays out of the user's hands until it ends.
    if (MacroState::IsMacroRunning() && !MacroState::IsMacroPaused())
        if (CChildFrame* frame = GetParentFrame())
            frame->setEnabled(false);
}

void CWorksheetView::focusInEvent(QFocusEvent* e)
{
    CView::focusInEvent(e);
    m_sheet->setFocus();
}

void CWorksheetView::showEvent(QShowEvent* e)
{
    CView::showEvent(e);
    if (CWorksheetDoc* doc = GetWorksheetDoc())
        doc->UpdateTitle();
}

// Counted, so that a nested change cannot end the outer one early nor leave the document
// deaf to the user's changes for good.
void CWorksheetView::beginUpdating()
{
    // The document hears one true for each begin and one false for each end, so it has to count
    // the levels as well.
    ++m_updating;
    if (CWorksheetDoc* doc = GetWorksheetDoc(); doc && doc->setUpdating)
        doc->setUpdating(true);
}

void CWorksheetView::endUpdating()
{
    // A surplus end is ignored; otherwise the count would go negative and the next begin would not
    // register as updating.
    if (m_updating == 0)
        return;
    --m_updating;
    if (CWorksheetDoc* doc = GetWorksheetDoc(); doc && doc->setUpdating)
        doc->setUpdating(false);
}

// Example: the Data sheet is scrolled to column 5 and the user picks Statistics. The 5 is read
// from the sheet being left, the statistics are recomputed, Statistics is scrolled to column 5 and
// becomes the remembered sheet.
void CWorksheetView::onSheetActivated(int sheet)
{
    // Switches during the program's own changes leave the shared sheet memory alone.
    if (IsUpdating())
        return;
    // The remembered sheet may stem from another window's workbook, hence the isSheet check before
    // its column is read.
    SheetModel& book = GetWorksheetDoc()->GetBook();
    if (sheet == g_lastSheet) {
        g_leftColumn = book.leftColumn(sheet);
        return;
    }
    // The sheet we leave may have scrolled since the last switch.
    if (book.isSheet(g_lastSheet))
        g_leftColumn = book.leftColumn(g_lastSheet);
    beginUpdating();
    if (sheet == CWorksheetCells::kStatisticsSheet) {
        UpdateStatistics();
        GetWorksheetDoc()->BuildColumnLabels();
    }
    book.setLeftColumn(sheet, g_leftColumn);
    endUpdating();
    // Stored last, because the steps above still need the index of the sheet being left.
    g_lastSheet = sheet;
}

void CWorksheetView::UpdateStatistics()
{
    CWaitCursor wait;
    beginUpdating();
    // Hidden from painting rather than hidden, which would take the focus away.
    setUpdatesEnabled(false);
    {
        // The inner block destroys the progress window before painting is switched on again.
        CProgressWnd progress(false);
        UpdateStatisticsSheet(GetWorksheetDoc()->GetBook(), [&](int column, int count) {
            progress.SetProgressId(column, count, kTextUpdatingStatistics, false);
        });
        progress.Finish();
    }
    setUpdatesEnabled(true);
    endUpdating();
}

SheetPrintSettings CWorksheetView::PrintSettings() const
{
    SheetPrintSettings s;
    s.header = Opt(IntOpt::MarginTop) / 1000.0;
    s.top = 0.25 + Opt(IntOpt::MarginTop) / 1000.0;
    s.left = Opt(IntOpt::MarginLeft) / 1000.0;
    s.right = Opt(IntOpt::MarginRight) / 1000.0;
    s.bottom = 0.25 + Opt(IntOpt::MarginBottom) / 1000.0;
    s.footer = Opt(IntOpt::MarginBottom) / 1000.0;
    s.gridLines = true;
    s.headings = true;
    QString title = GetWorksheetDoc() ? GetWorksheetDoc()->GetTitle() : QString();
    if (title.endsWith(kModifiedMark))
        title.chop(kModifiedMark.size());
    s.headerText = title;
    return s;
}

int CWorksheetView::PrintTo(QPrinter& target)
{
    // The user's edit is the user's change, not one of the printout's settings.
    m_sheet->EndCellEdit();
    beginUpdating();
    const SheetModel& book = GetWorksheetDoc()->GetBook();
    const int pages = PrintSheet(target, book, book.activeSheet(), PrintSettings());
    endUpdating();
    return pages;
}

void CWorksheetView::OnFilePrint()
{
    QPrinter& p = ProgramPrinter();
    // An unset prompt counts as a cancelled dialog: nothing is printed and nothing is recorded.
    if (!PrintDialogPrompt() || !PrintDialogPrompt()(p, this))
        return;
    PrintTo(p);
    RecordCall(CWorksheetDoc::kRecordedName, QStringLiteral("Print"));
}

void CWorksheetView::OnFilePrintPreview()
{
    // The preview draws its pages through PrintTo, so it shows what a printout would hold, but it
    // records no call.
    if (PreviewRunner())
        PreviewRunner()(ProgramPrinter(), this, [this](QPrinter* p) {
            if (p)
                PrintTo(*p);
        });
}

void CWorksheetView::PrintDirect() { PrintTo(ProgramPrinter()); }

// A protected sheet is unlocked for the dialog and gets its former state back afterwards. Only the
// two protection changes are bracketed as updates; the dialog runs between them, so the formats
// chosen there still count as the user's change.
void CWorksheetView::OnFormatCells()
{
    SheetModel& book = GetWorksheetDoc()->GetBook();
    const int sheet = book.activeSheet();
    const bool wasProtected = book.isProtected(sheet);
    beginUpdating();
    book.setProtected(sheet, false);
    endUpdating();
    m_sheet->FormatCellsDialog();
    beginUpdating();
    book.setProtected(sheet, wasProtected);
    endUpdating();
}
