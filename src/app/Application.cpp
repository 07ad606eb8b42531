/*
 * Carries out the application-level commands that macros and menus share, by way of the program
 * object from TeskApp(). Methods that yield an image find or create its document through the image
 * template, and those that are recorded do so before the document is activated and handed to the
 * holder. Option setters write straight into the shared option table, and the measurement methods
 * edit one shared catalogue and then rebuild what is derived from it. Where the recorder is asked
 * first, its non-zero result ends the command before it takes effect.
 */
#include "Application.h"

#include "TeskApp.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MacroState.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/DocTemplate.h"
#include "framework/MainFrame.h"
#include "framework/ObjectHandles.h"
#include "framework/View.h"

#include "analysis/MeasurementCatalogue.h"
#include "basic/BasicHost.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "kit/KitAcquire.h"
#include "kit/KitDlg.h"
#include "kit/KitFile.h"
#include "kit/KitPaint.h"
#include "pixels/BitmapPixelOps.h"
#include "pixels/WaitCursor.h"
#include "worksheet/WorksheetDoc.h"

#include <QFileInfo>

namespace {
constexpr int kTraceMode = 3;

// The page and colour order of the next image load hold for one open only.
class NextImageLoad {
public:
    // Stores the page and option on the program object, where the load picks them up; the open
    // call itself takes only a path.
    NextImageLoad(CTeskApp* app, int page, int option) : m_app(app)
    {
        if (m_app)
            m_app->SetNextImageLoad(page, option);
    }
    // Runs on every way out of the scope, a failed load included, and puts back page 1 and option
    // 4, the values OpenImage passes. Without it the next plain open would inherit this page.
    ~NextImageLoad()
    {
        if (m_app)
            m_app->SetNextImageLoad(1, 4);
    }

private:
    CTeskApp* m_app;
};

// Null while there is no program object, so callers may pass the result on as a dialog parent
// without a check of their own.
QWidget* mainWindow()
{
    CTeskApp* app = TeskApp();
    return app ? app->MainFrame() : nullptr;
}

// A template that cannot create counts as none. The callers therefore need a single null check
// before they open or look up images.
CDocTemplate* imageTemplate()
{
    CTeskApp* app = TeskApp();
    CDocTemplate* t = app ? app->ImageTemplate() : nullptr;
    return t && t->CanCreate() ? t : nullptr;
}
} // namespace

CApplication::CApplication(const QString& holder, QObject* parent) : QObject(parent), m_holder(holder) {}

CApplication::~CApplication() = default;

CApplication& CApplication::Instance()
{
    static CApplication app;
    return app;
}

CImageDoc* CApplication::ImageArgument(QObject* image)
{
    // An object can outlive its usefulness to a macro: a document that is closing, or that has
    // left the template's list, is refused here, so the commands work only on images that are
    // still open.
    CImageDoc* doc = CImageAutomation::DocumentOf(image);
    CDocTemplate* t = imageTemplate();
    return doc && !doc->IsClosing() && t && t->Documents().contains(doc) ? doc : nullptr;
}

void CApplication::HandOut(CDocument* doc, bool created) const
{
    // The holder name goes with every document, which is how the handle table can tell this
    // instance's documents from those of another.
    CObjectHandles::Instance().Acquire(doc, m_holder, created);
}

// ---- showing, macros, no-ops ----

void CApplication::Show()
{
    // A recorder failure leaves the window as it is; the method has no result through which to
    // pass the code on.
    if (RecordCall("App", "Show"))
        return;
    if (CTeskApp* app = TeskApp())
        app->ShowMainWindow(true);
}

int CApplication::RunMacro(const QString& path)
{
    CTeskApp* app = TeskApp();
    if (!app)
        return kMsgMacroNotLoaded;
    // A hook set on the program object takes the place of the built-in runner. Whatever non-zero
    // code comes back is folded into the one message id, so callers can't tell the causes apart.
    const int rc = app->runMacroFile ? app->runMacroFile(path) : app->RunMacroFile(path);
    return rc ? kMsgMacroNotLoaded : 0;
}

int CApplication::LoadMacro(const QString& path)
{
    CTeskApp* app = TeskApp();
    if (!app)
        return kMsgMacroNotLoaded;
    // Same pattern as RunMacro, with the loading hook and OpenMacroFile in place of the running
    // ones.
    const int rc = app->loadMacroFile ? app->loadMacroFile(path) : app->OpenMacroFile(path);
    return rc ? kMsgMacroNotLoaded : 0;
}

int CApplication::PostKeys(const QString&) { return 0; }

int CApplication::Test(int) { return 0; }

// ---- images ----

void CApplication::ShowAndKeepWhileRecording(CImageDoc* doc)
{
    doc->Activate();
    // During recording the new image is also shown and made permanent, since later recorded steps
    // may refer to it by its variable name.
    if (IsRecording()) {
        doc->Show();
        doc->MakePermanent();
    }
}

CImageDoc* CApplication::NewImageDocument(bool visible)
{
    CDocTemplate* t = imageTemplate();
    // The empty path asks the template for a new document instead of a file. The cast turns a
    // failed creation, or a document of another type, into nullptr.
    return t ? qobject_cast<CImageDoc*>(t->OpenDocumentFile(QString(), visible)) : nullptr;
}

QObject* CApplication::CreateImage()
{
    // Nothing is recorded on this path and the document isn't activated, in contrast to NewImage.
    CImageDoc* doc = NewImageDocument(false);
    if (!doc)
        return nullptr;
    // Not shown is not enough: a frame never hidden appears with the main window.
    if (QWidget* frame = doc->FirstViewFrame())
        frame->hide();
    HandOut(doc, true);
    return doc->AutomationObject();
}

QObject* CApplication::OpenImage(const QString& path) { return OpenImageEx(path, 1, 4); }

QObject* CApplication::OpenImageEx(const QString& path, int page, int loadOption)
{
    CTeskApp* app = TeskApp();
    CDocTemplate* t = imageTemplate();
    if (!app || !t)
        return nullptr;
    // A file that is already open is handed out again instead of being loaded a second time; the
    // flag decides below whether this call counts as its creator.
    CImageDoc* doc = qobject_cast<CImageDoc*>(app->FindOpenDocument(path));
    const bool reused = doc != nullptr;
    if (!doc) {
        // The guard lives only inside this block, so the load settings are back to their defaults
        // before the recording and activation that follow.
        NextImageLoad load(app, page, loadOption);
        doc = qobject_cast<CImageDoc*>(t->OpenDocumentFile(path));
    }
    if (!doc)
        return nullptr;
    // The name has to be set before the recording below, which reads it back with
    // GetAutomationName as the variable's name.
    doc->SetAutomationName(path);
    // A page other than the first must replay as that page.
    const int rc = page == 1 ? RecordOpenImage(doc->GetAutomationName(), path)
                             : CRecorder::Instance().NewVariable(
                                   doc->GetAutomationName(),
                                   QStringLiteral("App.OpenImageEx(%1, %2, 4)").arg(RecArg::P(path).Text()).arg(page));
    if (rc)
        return nullptr;
    ShowAndKeepWhileRecording(doc);
    // While a macro is running and not paused, the image's frame is disabled, which keeps user
    // input out of an image the macro is working on.
    if (MacroState::IsMacroRunning() && !MacroState::IsMacroPaused())
        doc->EnableFrame(false);
    // A document found open is passed as not created, so the holder isn't taken for the owner of
    // an image that was there before.
    HandOut(doc, !reused);
    return doc->AutomationObject();
}

QObject* CApplication::NewImage()
{
    CImageDoc* doc = NewImageDocument(true);
    // The null check comes first, so the document's name is read only when there is one. A
    // non-zero recorder result gives the macro no object.
    if (!doc || RecordNewImage(doc->GetAutomationName()))
        return nullptr;
    ShowAndKeepWhileRecording(doc);
    HandOut(doc, true);
    return doc->AutomationObject();
}

QObject* CApplication::PasteToNewImage()
{
    // Checked before a document is created, so an empty clipboard doesn't make a blank image
    // window appear.
    if (!KitClipboardHasImage())
        return nullptr;
    CImageDoc* doc = NewImageDocument(true);
    if (!doc)
        return nullptr;
    // The paste goes into a document that already exists, so on failure that document is closed
    // again; otherwise a blank image would stay behind.
    if (doc->PasteFromClipboard(0, 0, true, false, 0) != 0) {
        doc->OnCloseDocument();
        return nullptr;
    }
    if (RecordPasteToNewImage(doc->GetAutomationName()))
        return nullptr;
    ShowAndKeepWhileRecording(doc);
    HandOut(doc, true);
    return doc->AutomationObject();
}

QObject* CApplication::Acquire()
{
    CWaitCursor wait;
    CTeskBitmap bitmap;
    int flags = 0;
    // Each option adds its own flag at most once to a sum that starts at zero, so the additions
    // combine the flags without one being counted twice.
    if (Opt(IntOpt::TwainNative))
        flags += kit::AcquireNative;
    if (Opt(IntOpt::TwainUI))
        flags += kit::AcquireUi;
    if (Opt(IntOpt::TwainShowStatus))
        flags += kit::AcquireStatus;
    // The scan goes into a local bitmap first. A scan that fails or is cancelled therefore ends
    // here, with no image document to clean up.
    const int rc = KitTwainAcquire(mainWindow(), *bitmap.Record(), flags);
    if (rc != kit::Ok) {
        ReportKitError(rc);
        return nullptr;
    }
    CImageDoc* doc = NewImageDocument(true);
    if (!doc)
        return nullptr;
    // From here on a document exists, so a failure to take over the bitmap has to close it, as in
    // PasteToNewImage.
    if (doc->ReplaceImage(&bitmap) != 0) {
        doc->OnCloseDocument();
        return nullptr;
    }
    if (RecordAcquire(doc->GetAutomationName()))
        return nullptr;
    ShowAndKeepWhileRecording(doc);
    HandOut(doc, true);
    return doc->AutomationObject();
}

int CApplication::SelectTwainSource(const QString& name)
{
    if (!KitTwainIsAvailable(mainWindow()))
        return ReportError(kMsgNoTwain);
    KitTwainSource source;
    // The current source is read first and only its name is replaced, so its other fields go back
    // to the kit as they were read.
    if (const int rc = KitTwainGetSource(source); rc != kit::Ok)
        return ReportKitError(rc);
    // Device names are kept whole: a cut name selects nothing.
    source.name = name.toStdString();
    if (const int rc = KitTwainSetSource(mainWindow(), source, 0x20); rc != kit::Ok)
        return ReportKitError(rc);
    return 0;
}

int CApplication::Combine(QObject* image1, QObject* image2, int operation)
{
    CImageDoc* source = ImageArgument(image1);
    CImageDoc* destination = ImageArgument(image2);
    if (!source || !destination)
        return ReportError(kMsgInternal);
    // The work comes before the recording, so a combination that fails never enters the macro. Its
    // code is returned as it is, without a report from here.
    if (const int r = destination->Combine(source, operation))
        return r;
    return RecordCall2ImageInt("App", "Combine", source->GetAutomationName(), destination->GetAutomationName(),
                               operation);
}

int CApplication::ClearFieldEqualization(QObject* image, QObject* clearField)
{
    CImageDoc* doc = ImageArgument(image);
    CImageDoc* field = ImageArgument(clearField);
    if (!doc || !field)
        return ReportError(kMsgInternal);
    // Recorded ahead of the work, the reverse of Combine: a recorder error returns with the image
    // unchanged.
    if (const int r = RecordCall2Image("App", "ClearFieldEqualization", doc->GetAutomationName(),
                                       field->GetAutomationName()))
        return r;
    return doc->ClearFieldEqualization(field->GetBitmap());
}

int CApplication::Compare(QObject* image1, QObject* image2, int& numDiff)
{
    CImageDoc* a = ImageArgument(image1);
    CImageDoc* b = ImageArgument(image2);
    if (!a || !b)
        return ReportError(kMsgInternal);
    if (const int r = RecordCompare("App", "Compare", a->GetAutomationName(), b->GetAutomationName()))
        return r;
    // Both bitmaps are dereferenced in the comparison, so a document without one has to be turned
    // away here.
    if (!a->GetBitmap() || !b->GetBitmap())
        return ReportError(kMsgInternal);
    int differing = 0;
    const int rc = BitmapCompare(*a->GetBitmap(), *b->GetBitmap(), &differing);
    // The count is copied out for this one result. After any other code the caller's variable
    // keeps its old value, so the return code has to be read first.
    if (rc == kMsgPixelsDiffer)
        numDiff = differing;
    return rc;
}

QObject* CApplication::GetImage(int index1)
{
    CTeskApp* app = TeskApp();
    if (!app)
        return nullptr;
    // Macros count images from 1 and the program from 0: 3 becomes 2, while 1, 0 and negative
    // numbers all become 0, the first image.
    CDocument* doc = app->GetImageDocAt(index1 <= 0 ? 0 : index1 - 1);
    if (!doc)
        return nullptr;
    // The document was open before the call, so it is never handed out as created.
    HandOut(doc, false);
    return doc->AutomationObject();
}

// ---- cursor ----

void CApplication::RefreshTraceCursor()
{
    // Sets the mode that is already active once more, so that the cursor is set up again with the
    // changed options. In other modes nothing needs refreshing.
    if (CTeskApp* app = TeskApp(); app && app->GetMouseMode() == kTraceMode)
        app->SetMouseMode(kTraceMode);
}

int CApplication::SetCursorWidth(int width)
{
    if (const int r = RecordCallInt("App", "SetCursorWidth", width))
        return r;
    // The option holds the reach on either side of the centre: 7 gives 3, and 8 also gives 3
    // because the division drops the remainder. The 64-bit step keeps the subtraction from
    // overflowing at the lowest int.
    Opt(IntOpt::CursorWindowSize) = int((qint64(width) - 1) / 2);
    RefreshTraceCursor();
    return 0;
}

int CApplication::SetCursorShape(int shape, const char* method)
{
    // The public method's own name is recorded, so a replay calls SetRoundCursor or
    // SetSquareCursor and not this private helper.
    if (const int r = RecordCall("App", method))
        return r;
    Opt(IntOpt::CursorWindowShape) = shape;
    RefreshTraceCursor();
    return 0;
}

int CApplication::SetRoundCursor() { return SetCursorShape(1, "SetRoundCursor"); }

int CApplication::SetSquareCursor() { return SetCursorShape(0, "SetSquareCursor"); }

// ---- graph ----

int CApplication::ShowGraph(bool show, const char* method)
{
    // As with the cursor shape, the name passed in is the one that enters the macro, so it must
    // match an invokable method.
    if (const int r = RecordCall("App", method))
        return r;
    if (CTeskApp* app = TeskApp())
        app->ShowGraph(show);
    return 0;
}

int CApplication::ViewGraph() { return ShowGraph(true, "ViewGraph"); }

int CApplication::HideGraph() { return ShowGraph(false, "HideGraph"); }

int CApplication::RedrawPlot()
{
    if (CTeskApp* app = TeskApp())
        app->RedrawGraph();
    return 0;
}

int CApplication::PrintGraph()
{
    CTeskApp* app = TeskApp();
    if (!app)
        return 0;
    // Remembered before the graph is opened, because afterwards an opened graph looks the same as
    // one the user had open. The program's own ShowGraph is used here, so the temporary opening
    // isn't recorded as ViewGraph and HideGraph.
    const bool wasOpen = app->GetPlotDoc() != nullptr;
    if (!wasOpen)
        app->ShowGraph(true);
    // Printing runs the view's own direct-print command. If the graph, its view or a runnable
    // command is absent, this step is passed over and the graph is still put back as it was.
    if (CDocument* graph = app->GetPlotDoc())
        if (CView* view = graph->GetFirstView())
            if (const CCmdTarget::Entry* e = view->FindCommand(kCmdFilePrintDirect); e && e->run)
                e->run();
    if (!wasOpen)
        app->ShowGraph(false);
    return 0;
}

void CApplication::SetGraphLabel(const QString& text) { Opt(StrOpt::GraphLabel) = text; }

void CApplication::SetXAxisLabel(const QString& text) { Opt(StrOpt::XAxisLabel) = text; }

void CApplication::SetYAxisLabel(const QString& text) { Opt(StrOpt::YAxisLabel) = text; }

int CApplication::SetGraphColumn(IntOpt option, const QString& column)
{
    int error = 0;
    // The error code is kept apart from the column number, so no column value has to serve as a
    // failure mark.
    const int parsed = ParseColumnName(column, &error);
    // A name that does not parse leaves the graph as it was.
    if (error)
        return ReportErrorWithText(error, column);
    Opt(option) = parsed;
    return 0;
}

int CApplication::SetGraphXColumn(const QString& column) { return SetGraphColumn(IntOpt::PlotXColumn, column); }

int CApplication::SetGraphYColumn1(const QString& column) { return SetGraphColumn(IntOpt::Plot0YColumn, column); }

int CApplication::SetGraphYColumn2(const QString& column) { return SetGraphColumn(IntOpt::Plot1YColumn, column); }

int CApplication::SetGraphYColumn3(const QString& column) { return SetGraphColumn(IntOpt::Plot2YColumn, column); }

// ---- documents ----

int CApplication::SaveAll()
{
    // Recording comes first, so a recorder error returns before any document is saved.
    if (const int r = RecordCall("App", "SaveAll"))
        return r;
    CTeskApp* app = TeskApp();
    return app ? app->SaveAllDocuments() : 0;
}

// ---- measurements ----

int CApplication::ShiftColumnAssignments(bool rightwards) { return ShiftColumns(TheMeasurementContext(), rightwards); }

int CApplication::ShiftColumnAssignmentsLeft() { return ShiftColumnAssignments(false); }

int CApplication::ShiftColumnAssignmentsRight() { return ShiftColumnAssignments(true); }

int CApplication::RebuildMeasurementSelection()
{
    // Worksheet labels and the stored assignment list are both derived from the catalogue, so each
    // change to it has to end here. With no worksheet open only the list is rebuilt.
    if (CTeskApp* app = TeskApp())
        if (auto* sheet = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()))
            sheet->BuildColumnLabels();
    Opt(StrOpt::MeasurementsList) = BuildAssignmentString(TheMeasurementContext().Catalogue());
    return 0;
}

int CApplication::CollectMeasurement(int measurement, const QString& column)
{
    // The number indexes the catalogue directly further down, so it has to lie between 0 and
    // kCount - 1.
    if (measurement < 0 || measurement >= MeasurementCatalogue::kCount)
        return ReportError(kMsgMeasurementRange);
    int error = 0;
    const int parsed = ParseColumnName(column, &error);
    if (error)
        return ReportErrorWithText(error, column);
    MeasurementCatalogue& cat = TheMeasurementContext().Catalogue();
    // The last of the checks. The two writes come after all of them, so a rejected number, name or
    // column leaves the catalogue as it was.
    if (IsColumnInUse(cat, parsed, measurement))
        return ReportError(kMsgColumnTwice);
    cat[measurement].column = parsed;
    cat[measurement].selected = true;
    return RebuildMeasurementSelection();
}

int CApplication::DoNotCollectMeasurement(int measurement)
{
    if (measurement < 0 || measurement >= MeasurementCatalogue::kCount)
        return ReportError(kMsgMeasurementRange);
    MeasurementCatalogue& cat = TheMeasurementContext().Catalogue();
    cat[measurement].selected = false;
    // The column is given up together with the selection; -1 can't be mistaken for a real column
    // index.
    cat[measurement].column = -1;
    return RebuildMeasurementSelection();
}

// ---- worksheet ----

QObject* CApplication::HandOutWorksheet(bool created)
{
    CTeskApp* app = TeskApp();
    // GetWorksheetDoc may open a worksheet where FindWorksheetDoc only looks for one, so callers
    // settle the value of created before they come here.
    CDocument* doc = app ? app->GetWorksheetDoc() : nullptr;
    if (doc)
        HandOut(doc, created);
    return doc;
}

QObject* CApplication::GetWorksheet()
{
    CTeskApp* app = TeskApp();
    if (!app)
        return nullptr;
    // A worksheet that was already open gets a reference of its own, so that a macro
    // letting go of it never closes the user's data.
    const bool existed = app->FindWorksheetDoc() != nullptr;
    return HandOutWorksheet(!existed);
}

bool CApplication::CloseUnmodifiedWorksheet()
{
    CTeskApp* app = TeskApp();
    if (!app)
        return false;
    // No open worksheet counts as success. An open one is closed only if it is unmodified, so the
    // caller can go on to open another without losing data.
    if (CDocument* open = app->FindWorksheetDoc()) {
        if (open->IsModified()) {
            ReportError(kMsgWorksheetOpen);
            return false;
        }
        open->OnCloseDocument();
    }
    return true;
}

QObject* CApplication::NewWorksheet()
{
    if (!CloseUnmodifiedWorksheet())
        return nullptr;
    // TeskApp() needs no check here: CloseUnmodifiedWorksheet has already returned false if it was
    // null.
    TeskApp()->OnFileNewWorksheet();
    return HandOutWorksheet(true);
}

QObject* CApplication::OpenWorksheet(const QString& path)
{
    if (!CloseUnmodifiedWorksheet())
        return nullptr;
    TeskApp()->OpenWorksheetFile(path);
    return HandOutWorksheet(true);
}

QObject* CApplication::GetWorksheetDataSheet()
{
    // Goes through GetWorksheet, so the worksheet is also handed to the holder, and one may be
    // opened for the purpose.
    auto* sheet = qobject_cast<CWorksheetDoc*>(GetWorksheet());
    return sheet ? sheet->DataSheetObject() : nullptr;
}

QString CApplication::GetExeFileDirectory() { return GetProgramDirectory(); }

// ---- File, Open, Image ----

void OnFileOpenImage()
{
    CTeskApp* app = TeskApp();
    if (!app)
        return;
    KitOpenFileRecord record;
    record.fileTypes = {{"ALL", "*.*"}, {"CMP", "*.cmp"}, {"CALS", "*.cal"}, {"GEM Image", "*.img"},
                        {"CServe PNG", "*.png"}, {"DICOM DIC", "*.dic"}, {"Exif", "*.tif;*.jpg"},
                        {"FlashPix", "*.fpx"}, {"GIF", "*.gif"}, {"IOCA", "*.ica"}, {"JPEG", "*.jpg;*.jff;*.jtf"},
                        {"Mac PICTURE", "*.pct"}, {"MacPaint", "*.mac"}, {"MS Paint", "*.msp"}, {"MS Fax", "*.awd"},
                        {"Photo CD", "*.pcd"}, {"PCX", "*.pcx"}, {"PhotoShop PSD", "*.psd"},
                        {"PostScript Raster", "*.eps"}, {"SUN Raster", "*.ras"}, {"TGA", "*.tga"}, {"TIF", "*.tif"},
                        {"Win Metafile", "*.wmf"}, {"Win & OS/2", "*.bmp"}, {"Winfax", "*.fxs"},
                        {"WordPerfect", "*.wpg"}, {"Win Icon", "*.ico"}, {"Win Cursor", "*.cur"}};
    record.initialDirectory = Opt(StrOpt::ImageDirectory);
    record.title = StringTable::Get(10005);
    KitFileInfo info;
    // Covers both a dialog that was cancelled or failed and one that came back without a name; the
    // stored directory isn't touched in either case.
    if (KitDlgOpenFile(app->MainFrame(), record, &info, 0x1E4) != kit::Ok || record.fileName.isEmpty())
        return;
    // absolutePath drops the file name and a final slash is added: /data/a.tif gives /data/. This
    // is stored before the load, so the next dialog starts there even if the image doesn't open.
    Opt(StrOpt::ImageDirectory) = QFileInfo(record.fileName).absolutePath() + '/';
    // The earlier value is kept and put back, not reset to a fixed one, so an open that is already
    // in progress finds its own setting again.
    const int previous = app->TemplateBeingOpened();
    app->SetTemplateBeingOpened(kImageTemplate);
    QObject* image = CApplication::Instance().OpenImageEx(record.fileName, record.page, 4);
    app->SetTemplateBeingOpened(previous);
    if (image)
        app->AddRecentFile(record.fileName);
}

// ---- CreateObject ----

void RegisterAutomationProgIds()
{
    // The instances are stateless, so every macro shares one; what it hands out belongs
    // to the macro run.
    static CApplication macroApp(CObjectHandles::kMacroHolder);
    // The factories name the static instance without capturing it, and it lives until the program
    // ends, so they stay valid however late a macro calls them.
    basic::ProgIds::Register("Velmora.Application", [] { return static_cast<QObject*>(&macroApp); });
    basic::ProgIds::Register("Velmora.Image", [] { return macroApp.CreateImage(); });
    basic::ProgIds::Register("Velmora.Worksheet", [] { return macroApp.GetWorksheet(); });
}

void UnregisterAutomationProgIds()
{
    basic::ProgIds::Unregister("Velmora.Application");
    basic::ProgIds::Unregister("Velmora.Image");
    basic::ProgIds::Unregister("Velmora.Worksheet");
}
