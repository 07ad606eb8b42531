/*
 * Holds the worksheet document: its two sheets, its modified state and title, and its opening,
 * saving and closing. Edits arrive through onCellsChanged or, from the measurements, through Sink
 * and NoteDataWritten; both can set the modified flag, which UpdateTitle shows as a mark in the
 * title. Save and Save As meet in DoSave, which writes through OnSaveDocument and only then takes
 * over the path. InitSheets runs on creation, after opening and after each write attempt, to put
 * sheet names, Statistics and headings back in order.
 */
#include "WorksheetDoc.h"

#include "ClassifyDialog.h"
#include "ColumnStatistics.h"
#include "FnwReader.h"

#include "analysis/MeasurementCatalogue.h"
#include "analysis/MeasurementSink.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MacroState.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/Recorder.h"
#include "core/SafeFile.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "framework/View.h"
#include "sheet/WorksheetFile.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr int kSheetNameData = 2035;
constexpr int kSheetNameStatistics = 2036;
constexpr int kSaveAsFilter = 57610;
const QString kModifiedMark = QStringLiteral(" *");

// The measurement road writes through this face of the worksheet.
class Sink : public IMeasurementSink {
public:
    explicit Sink(CWorksheetDoc& doc) : m_doc(doc) {}
    int PutCellNumber(int column, int row, double value) override
    {
        // A successful write marks the document modified here even when onCellsChanged held back,
        // as it does during the program's own updates. The result passes through unchanged.
        return m_doc.NoteDataWritten(m_doc.PutCellNumber(column, row, value));
    }
    int PutCellText(int column, int row, const QString& text) override
    {
        return m_doc.NoteDataWritten(m_doc.PutCellText(column, row, text));
    }
    void ClearRow(int row) override { m_doc.NoteDataWritten(m_doc.ClearRow(row)); }
    void ClearCell(int column, int row) override { m_doc.NoteDataWritten(m_doc.ClearCells(column, row, 1)); }
    void ScrollToRow(int row) override { m_doc.ScrollToRow(row); }
    int GetColumnLength(int column) const override { return m_doc.GetColumnLength(column); }
    bool IsCellNumber(int column, int row) const override { return m_doc.IsCellNumber(column, row); }
    double GetCellNumber(int column, int row) const override { return m_doc.GetCellNumber(column, row); }
    void RebuildColumnLabels() override
    {
        m_doc.SetSheet(1);
        m_doc.BuildColumnLabels();
    }

private:
    CWorksheetDoc& m_doc;
};

// The extension of the n-th (1-based) filter: "xls" or "txt".
QString filterExtension(const QString& filter, int index)
{
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    // The filter string alternates description and pattern. For "Book|*.xls|Text|*.txt" and index
    // 2 this gives 3, the pattern "*.txt", and so "txt". An index out of range falls back to
    // "xls".
    const int at = 2 * (index - 1) + 1;
    if (index < 1 || at >= parts.size())
        return QStringLiteral("xls");
    const QString pattern = parts[at];
    const qsizetype dot = pattern.lastIndexOf('.');
    return dot < 0 ? QStringLiteral("xls") : pattern.mid(dot + 1);
}

// On entry *index is the type to preselect, on acceptance the type chosen. A cancelled dialog
// returns an empty path and leaves *index alone.
QString defaultSaveAsPrompt(const QString& filter, const QString& folder, const QString& proposed, int* index)
{
    QFileDialog dialog(nullptr, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = FileDialogNameFilters(filter);
    dialog.setNameFilters(filters);
    if (*index >= 1 && *index <= filters.size())
        dialog.selectNameFilter(filters[*index - 1]);
    dialog.setDefaultSuffix(filterExtension(filter, *index));
    // The proposed name follows the chosen type.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        // A filter that is not in the list gives -1 + 1 = 0, for which filterExtension falls back
        // to "xls".
        dialog.setDefaultSuffix(filterExtension(filter, int(filters.indexOf(chosen)) + 1));
    });
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    *index = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return dialog.selectedFiles().first();
}

// Closing is refused while a macro is paused; true when it was.
bool refusedWhilePaused()
{
    // Shows the message itself, so callers only have to stop when it returns true.
    if (!MacroState::IsMacroPaused())
        return false;
    Prompter().MessageBox(StringTable::Get(kMsgMacroPaused), QString(), CPrompter::Buttons::Ok,
                          CPrompter::Icon::Warning, false);
    return true;
}

// A document that has no path yet, or whose file has vanished or is read-only, fails here, and
// Save then asks for a new name.
bool canWriteInPlace(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile() && info.isWritable();
}

} // namespace

std::function<QString(const QString&, const QString&, const QString&, int*)>& CWorksheetDoc::SaveAsPrompt()
{
    static std::function<QString(const QString&, const QString&, const QString&, int*)> prompt = defaultSaveAsPrompt;
    return prompt;
}

int CWorksheetDoc::FileTypeForFilter(int filterIndex)
{
    // The reverse of the switch in OnFileSaveAs; the two must change together, in the order of the
    // filter string.
    switch (filterIndex) {
    case 2: return WorksheetFile::Excel4;
    case 3: return WorksheetFile::TabText;
    case 4: return WorksheetFile::TabValues;
    default: return WorksheetFile::Excel5;
    }
}

std::vector<ColumnLabel> CatalogueColumnLabels()
{
    std::vector<ColumnLabel> labels;
    const MeasurementCatalogue& cat = TheMeasurementContext().Catalogue();
    // Catalogue order is kept on purpose, since BuildColumnLabels lets the later label win.
    for (int i = 0; i < cat.Count(); ++i)
        if (cat[i].selected)
            labels.push_back({cat[i].column, cat[i].Header(), cat[i].GetUnitText()});
    return labels;
}

QString GetSpreadsheetVersionText()
{
    // The version is packed with the minor number in the low byte: 0x0203 prints as V2.3.
    return FormatMessageText(QStringLiteral("%s V%d.%d\r\n"),
                             {"Spreadsheet Control", SheetModel::kVersion >> 8, SheetModel::kVersion & 0xFF});
}

void RegisterWorksheetTemplate(CDocTemplate& tmpl, CDocTemplate::ViewFactory view)
{
    tmpl.SetFactories([] { return new CWorksheetDoc; }, std::move(view));
}

// The cell interface only stores the address of m_book here, so it does not matter that the book
// itself is constructed later.
CWorksheetDoc::CWorksheetDoc() : CWorksheetCells(m_book), m_sink(std::make_unique<Sink>(*this))
{
    // While a worksheet exists the program stays up for its automation clients.
    if (QCoreApplication::instance())
        m_appLock = std::make_unique<QEventLoopLocker>();
    columnLabels = CatalogueColumnLabels;
    // A counter, because InitSheets opens a bracket and SetColumnLabel opens another inside it; a
    // plain flag would be cleared by the first inner close. It never drops below zero.
    setUpdating = [this](bool on) { m_updating = std::max(0, m_updating + (on ? 1 : -1)); };
    connect(&m_book, &SheetModel::cellsChanged, this, [this](int sheet) { onCellsChanged(sheet); });
    OnCommand(kCmdFileSave, [this] { Save(); });
    OnCommand(kCmdFileSaveAs, [this] { OnFileSaveAs(); });
    OnCommand(kCmdWorksheetClassifyObjects, [this] { OnClassifyObjects(); });
    // Must come after the callbacks above: InitSheets calls setUpdating without testing it and
    // needs columnLabels for the headings.
    InitSheets();
}

CWorksheetDoc::~CWorksheetDoc() = default;

void CWorksheetDoc::onCellsChanged(int sheet)
{
    // While a file loads, OnOpenDocument sends one notice at the end instead of one for each cell.
    // Changes to the Statistics sheet neither redraw the graph nor count as edits.
    if (m_loading || sheet != kDataSheet)
        return;
    emit dataChanged();
    if (CFrameworkHost* app = FrameworkHost())
        app->RedrawGraph();
    // The program's own heading changes still redraw the graph but do not make the document
    // modified.
    if (IsUpdating() || IsModified())
        return;
    setModified(true);
}

int CWorksheetDoc::NoteDataWritten(int result)
{
    // Failed writes change nothing, and a document already modified needs no second title update.
    if (result == 0 && !m_loading && !IsModified())
        setModified(true);
    return result;
}

void CWorksheetDoc::setModified(bool modified)
{
    SetModifiedFlag(modified);
    UpdateTitle();
}

void CWorksheetDoc::UpdateTitle()
{
    // Can be called at any time and any number of times: the mark is added only if absent and
    // removed only if present, and SetTitle is called only on a real change. An empty title gets
    // no mark.
    QString title = GetTitle();
    if (IsModified() && !title.isEmpty() && !title.endsWith(kModifiedMark))
        title += kModifiedMark;
    else if (!IsModified() && title.endsWith(kModifiedMark))
        title.chop(kModifiedMark.size());
    if (title != GetTitle())
        SetTitle(title);
}

void CWorksheetDoc::InitSheets()
{
    // Keeps the changes made below from marking the document as modified.
    setUpdating(true);
    m_book.setSheetCount(2);
    m_book.setSheetName(kDataSheet, StringTable::Get(kSheetNameData));
    m_book.setSheetName(kStatisticsSheet, StringTable::Get(kSheetNameStatistics));
    InitStatisticsSheet(m_book);
    // Protected only after InitStatisticsSheet has filled it in.
    m_book.setProtected(kStatisticsSheet, true);
    m_book.setActiveSheet(kDataSheet);
    BuildColumnLabels();
    setUpdating(false);
}

bool CWorksheetDoc::OnNewDocument()
{
    if (!CTeskDocument::OnNewDocument())
        return false;
    InitSheets();
    UpdateTitle();
    return true;
}

bool CWorksheetDoc::OnOpenDocument(const QString& path)
{
    // Only a regular file is read: a pipe would block the program in the open for good.
    switch (SafeFile::CheckOpen(path)) {
    case SafeFile::Status::Ok: break;
    case SafeFile::Status::Missing: ReportErrorWithText(kMsgFileNotFound, path); return false;
    default: ReportErrorWithText(kMsgWorksheetOpenFailed, path); return false;
    }
    // The document is new: a failed read leaves nothing behind, as the template drops it.
    m_loading = true;
    int type = 0;
    const WorksheetFile::Result r = WorksheetFile::Read(path, m_book, &type);
    bool ok = r == WorksheetFile::Result::Ok;
    if (ok) {
        // Remembered so that Save writes the file back in the type it was read in.
        m_nFileType = type;
    } else if (r == WorksheetFile::Result::NotFound) {
        // Each way out after loading began must clear this, or later edits would go unnoticed.
        m_loading = false;
        ReportErrorWithText(kMsgFileNotFound, path);
        return false;
    } else {
        // Not a spreadsheet, so the older data format is tried. It is read into a separate model,
        // and the book is touched only once that has worked.
        SheetModel legacy;
        legacy.setSheetCount(1);
        ok = ReadLegacyDataFile(path, legacy) == 0;
        if (ok) {
            // Saving must never write a spreadsheet over the earlier product's file.
            m_importedPath = path;
            // Clears whatever the failed spreadsheet read may have put into the sheet before the
            // imported cells go in.
            m_book.clear(kDataSheet, SheetRange::Rows(0, SheetModel::kRows - 1));
            const Sheet& from = legacy.sheet(kDataSheet);
            from.cells().forEachCell([&](int row, int column, CellType t, double number, const QString& text) {
                if (t == CellType::Number)
                    m_book.setNumber(kDataSheet, row, column, number);
                else if (t == CellType::Text)
                    m_book.setText(kDataSheet, row, column, text);
            });
        }
    }
    m_loading = false;
    if (!ok) {
        ReportErrorWithText(kMsgWorksheetOpenFailed, path);
        return false;
    }
    // The read can have replaced sheets and headings, so they are set up again, and the modified
    // flag is cleared only afterwards.
    InitSheets();
    setModified(false);
    emit dataChanged();
    if (CFrameworkHost* app = FrameworkHost())
        app->RedrawGraph();
    return true;
}

void CWorksheetDoc::SetPathName(const QString& path, bool)
{
    // An imported file lends the document its name but not its path. Save therefore has no file to
    // write in place and goes through Save As.
    if (!m_importedPath.isEmpty() && path == m_importedPath) {
        SetTitle(QFileInfo(path).fileName());
        UpdateTitle();
        return;
    }
    CTeskDocument::SetPathName(path, false);
    UpdateTitle();
}

bool CWorksheetDoc::OnSaveDocument(const QString& path)
{
    // Runs before the bytes are built, so that a cell still being edited is finished first.
    if (endCellEdit)
        endCellEdit();
    m_book.setActiveSheet(kDataSheet);
    QByteArray bytes;
    QString cutCell;
    // The whole file is built in memory first. If that fails, SafeFile::Write is not called and
    // the file on disk stays as it was.
    const bool ok = WorksheetFile::WriteBytes(m_book, kDataSheet, m_nFileType, &bytes, &cutCell)
            == WorksheetFile::Result::Ok
        && SafeFile::Write(path, bytes) == SafeFile::Status::Ok;
    InitSheets();
    // Save reads this flag, because it does not look at the result of DoSave.
    m_writeFailed = !ok;
    if (!ok) {
        ReportErrorWithText(kMsgWorksheetSaveFailed, path);
        return false;
    }
    // The file was written, so this is a notice: a macro that saves goes on, with the
    // notice in the log.
    if (!cutCell.isEmpty()) {
        if (MacroState::IsMacroRunning())
            LogError(FormatMessageText(StringTable::Get(kMsgWorksheetTextCut), {cutCell}), kMsgWorksheetTextCut);
        else
            ReportErrorWithText(kMsgWorksheetTextCut, cutCell, kIconInformation);
    }
    setModified(false);
    m_bSaved = true;
    // Must be cleared before DoSave calls SetPathName: when the user saves over the imported path,
    // it would otherwise set the title only and not take the path.
    m_importedPath.clear();
    return true;
}

bool CWorksheetDoc::DoSave(const QString& path)
{
    // This cannot loop: Save comes back here only with a path that is not empty, either its own or
    // the one from the Save As dialog.
    if (path.isEmpty())
        return Save() == 0;
    if (!OnSaveDocument(path))
        return false;
    SetPathName(path);
    return true;
}

int CWorksheetDoc::Save()
{
    // Both flags describe this attempt only. A cancelled dialog sets neither: a modified document
    // then gives an error, an unmodified one gives 0.
    m_bSaved = false;
    m_writeFailed = false;
    if (canWriteInPlace(GetPathName())) {
        DoSave(GetPathName());
        RecordCall(kRecordedName, QStringLiteral("Save"));
    } else {
        OnFileSaveAs();
    }
    // A failed write is no save even when nothing had changed.
    return IsModified() || m_writeFailed ? kMsgUnknownError : 0;
}

QString CWorksheetDoc::proposedSavePath() const
{
    if (!GetPathName().isEmpty())
        return GetPathName();
    QString title = GetTitle();
    if (title.endsWith(kModifiedMark))
        title.chop(kModifiedMark.size());
    // Drops the last extension so that the one of the chosen type can take its place: "run.1.dat
    // *" proposes "run.1".
    return title.isEmpty() ? QString() : QFileInfo(title).completeBaseName();
}

void CWorksheetDoc::OnFileSaveAs()
{
    const QString filter = StringTable::Get(kSaveAsFilter);
    int index = 1;
    switch (m_nFileType) {
    case WorksheetFile::Excel4: index = 2; break;
    case WorksheetFile::TabText: index = 3; break;
    case WorksheetFile::TabValues: index = 4; break;
    default: break;
    }
    // With no prompt installed the path stays empty, which counts as cancelled.
    QString path = SaveAsPrompt() ? SaveAsPrompt()(filter, Opt(StrOpt::WorksheetDirectory), proposedSavePath(), &index)
                                  : QString();
    if (path.isEmpty())
        return;
    // The prompt may be a replacement that adds no extension, so it is made sure of here, before
    // the full path is formed.
    if (QFileInfo(path).suffix().isEmpty())
        path += '.' + filterExtension(filter, index);
    const QFileInfo info(path);
    Opt(StrOpt::WorksheetDirectory) = info.absolutePath() + '/';
    // Set before DoSave, because OnSaveDocument writes in the type held here.
    m_nFileType = FileTypeForFilter(index);
    DoSave(info.absoluteFilePath());
    RecordCallStr2Int(kRecordedName, QStringLiteral("SaveAs"), info.absoluteFilePath(), m_nFileType, 0);
}

int CWorksheetDoc::SaveAs(const QString& path, int type, int mode)
{
    // Reporting an error and then replacing the file anyway would be the worst of both.
    if (mode < 0 || mode > 2)
        return ReportError(kMsgInternal);
    if (SafeFile::IsTooLong(path))
        return ReportErrorWithText(kMsgWorksheetSaveFailed, path);
    // The mode matters only when the file already exists: 0 asks the user, 1 replaces it, 2 leaves
    // it and answers kMsgCancelled.
    if (QFileInfo::exists(path)) {
        switch (mode) {
        case 0: {
            const QString question = FormatMessageText(StringTable::Get(kMsgOverwrite), {path});
            if (Prompter().MessageBox(question, QString(), CPrompter::Buttons::YesNo, CPrompter::Icon::Question, false)
                != CPrompter::Yes)
                return kMsgCancelled;
            break;
        }
        case 1: break;
        default: return kMsgCancelled;
        }
    }
    // A type the files do not know would make every later Save fail too.
    if (!WorksheetFile::IsValidType(type))
        return ReportErrorWithText(kMsgWorksheetSaveFailed, path);
    m_nFileType = type;
    // Made absolute so the path kept for later saves does not depend on the current folder.
    const bool written = DoSave(QFileInfo(path).absoluteFilePath());
    return IsModified() || !written ? kMsgUnknownError : 0;
}

void CWorksheetDoc::OnClassifyObjects()
{
    CView* view = GetFirstView();
    // The view's window becomes the parent; without a view the dialog stands on its own.
    CClassifyDialog dialog(*this, view ? view->window() : nullptr);
    dialog.exec();
}

QString CWorksheetDoc::SaveQuestionName() const
{
    QString name = GetTitle();
    if (name.endsWith(kModifiedMark))
        name.chop(kModifiedMark.size());
    return name;
}

bool CWorksheetDoc::SaveBeforeClose()
{
    m_bSaved = false;
    Save();
    // The result of Save is not enough here: it is 0 for a cancelled dialog on an unmodified
    // document, while m_bSaved is set only by a completed write.
    return m_bSaved;
}

bool CWorksheetDoc::CanCloseFrame(CChildFrame* frame)
{
    // The paused macro is checked first, so the base class is not asked at all while one is
    // waiting.
    return !refusedWhilePaused() && CTeskDocument::CanCloseFrame(frame);
}

void CWorksheetDoc::OnCloseDocument()
{
    // The closing test comes first, so a second call during the close returns without showing the
    // message.
    if (IsClosing() || refusedWhilePaused())
        return;
    CFrameworkHost* app = FrameworkHost();
    // The host lets go of the document before it closes, so that the redraw at the end does not
    // read a closed worksheet.
    if (app)
        app->ForgetWorksheetDoc();
    CTeskDocument::OnCloseDocument();
    // Gives up this document's hold on the application, which may then quit once nothing else
    // keeps it running.
    m_appLock.reset();
    if (app)
        app->RedrawGraph();
}
