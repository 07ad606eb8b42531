/*
 * Runs the program from start to exit and ties documents, main window, menu commands, macro
 * recorder and desktop automation together. The constructor registers templates and commands and
 * fills the callback members; InitInstance then defines the options, makes the main frame, starts
 * automation and ends in InitializeSession, and ExitInstance saves options and recent files. Other
 * modules call back through hooks that capture this object, so the destructor has to take them
 * back. Documents are found by asking their templates, with m_worksheetDoc as a cache.
 * m_templateBeingOpened says which kind of open is under way and decides whether a path joins the
 * recent files.
 */
#include "TeskApp.h"

#include "AboutDialog.h"
#include "Application.h"
#include "AutomationServer.h"
#include "OptionsSheet.h"
#include "SplashWindow.h"
#include "TechInfoDialog.h"
#include "TipDialog.h"

#include "analysis/MeasurementSettingsSheet.h"
#include "core/ClassesRoot.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MacroState.h"
#include "core/MessageIds.h"
#include "core/Numbers.h"
#include "core/OptionTable.h"
#include "core/Paths.h"
#include "core/Prompter.h"
#include "core/KitErrors.h"
#include "core/Recorder.h"
#include "core/Settings.h"
#include "core/SiblingProducts.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/ContextHelp.h"
#include "framework/HelpWindow.h"
#include "framework/CommandTable.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/Guards.h"
#include "framework/MacroDocument.h"
#include "framework/MainFrame.h"
#include "framework/QuibToolBar.h"
#include "framework/View.h"
#include "framework/WidgetPrompter.h"
#include "image/CalibrationClickMode.h"
#include "image/CalibrationCommands.h"
#include "image/ManualMeasureMode.h"
#include "image/MeasureCommands.h"

#include "image/Annotations.h"
#include "image/ImageDoc.h"
#include "image/ImageView.h"
#include "image/OverlayMouseModes.h"
#include "image/CursorReadoutDisplay.h"
#include "image/KeyboardPointerDialog.h"
#include "image/SplicePointCollection.h"
#include "image/Paster.h"
#include "image/TrackingMode.h"
#include "kit/KitAcquire.h"
#include "kit/KitDlg.h"
#include "kit/KitDlgSelectSource.h"
#include "kit/KitPaint.h"
#include "macro/MacroSupport.h"
#include "worksheet/PlotDoc.h"
#include "worksheet/PlotView.h"
#include "worksheet/WorksheetDoc.h"
#include "worksheet/WorksheetView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>

namespace {
CTeskApp* g_app = nullptr;

// The image road of a user command: only these add to the recent-file list.
class TemplateOpenScope {
public:
    // Restores the value it found, not a fixed one, so opens can nest: an image opened while
    // kMacroTemplate is set puts kMacroTemplate back when it ends, on every return path.
    TemplateOpenScope(int& member, int id) : m_member(member), m_old(member) { m_member = id; }
    ~TemplateOpenScope() { m_member = m_old; }

private:
    int& m_member;
    int m_old;
};

// The worksheet files the Open dialog offers; the string shares its number with
// kCmdFilePrintDirect, a command without a menu item.
constexpr int kTextWorksheetFilter = 57608;

// Pairs of command and mode number, from which RegisterCommands makes the checkable mode commands.
// RestorableMode accepts these same numbers, so a mode added here needs a case there to survive a
// restart.
constexpr int kModeCommands[][2] = {{kCmdModeSelection, 0}, {kCmdModeFill, 2}, {kCmdModeTrace, 3},
                                    {kCmdModeAnnotation, 7}, {kCmdModeOverlayDraw, 10}, {kCmdModeOverlayGrid, 11}};
} // namespace

CTeskApp* TeskApp() { return g_app; }

void CTeskApp::SetNextImageLoad(int page, int loadOption)
{
    m_nextImagePage = page;
    m_nextImageLoadOption = loadOption;
}

CTeskApp::CTeskApp()
{
    // Set before anything is registered, so code called by the registrations can already reach
    // this object through TeskApp() and FrameworkHost().
    g_app = this;
    SetFrameworkHost(this);
    RegisterTemplates();
    RegisterCommands();
    // OpenImage hands back an automation object, which is turned into its document here.
    // OpenRecentFile and OpenDroppedFile read a null result as a failed open.
    openImage = [](const QString& path) { return CDocument::FromAutomationObject(CApplication::Instance().OpenImage(path)); };
    loadMacroFile = [this](const QString& path) { return OpenMacroFile(MacroSupport::MacroPath(path)); };
    runMacroFile = [this](const QString& path) { return RunMacroFile(MacroSupport::MacroPath(path)); };
    showDiagnostics = [this] {
        CTechInfoDialog dlg(m_mainFrame);
        dlg.exec();
    };
    // Outside mode 7 no annotation stays selected; the editing object takes the new tool.
    mouseModeChanged = [this](int) {
        // Visits every open image, not just the active one, and ignores the mode it is given.
        for (int i = 0; i < GetImageDocCount(); ++i)
            if (auto* doc = qobject_cast<CImageDoc*>(GetImageDocAt(i)))
                if (CAnnotations* a = CAnnotations::Of(*doc))
                    a->UpdateToolMode();
    };
    promptOpenFile = [this](const QString& filter, const QString& folder, const QString& ext, bool* readOnly) {
        QFileDialog dlg(m_mainFrame, QString(), folder);
        dlg.setNameFilters(FileDialogNameFilters(filter));
        // The read-only box below is added to the Qt dialog's own grid layout, which a native
        // dialog would not offer. Without such a grid, box stays null and the answer is "not
        // read-only".
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setFileMode(QFileDialog::ExistingFile);
        dlg.setDefaultSuffix(ext);
        QCheckBox* box = nullptr;
        if (readOnly)
            if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
                box = new QCheckBox(StringTable::Get(22014), &dlg);
                // rowCount() is one past the last row, so the box gets a new row; the span of -1
                // stretches it to the right edge.
                grid->addWidget(box, grid->rowCount(), 0, 1, -1);
            }
        // A cancel returns an empty path and leaves *readOnly as the caller set it.
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return QString();
        if (readOnly)
            *readOnly = box && box->isChecked();
        return dlg.selectedFiles().first();
    };
    choosePrinter = [](QPrinter& printer, const QString& name) {
        // A null info covers both an unknown name and a system with no default printer.
        // PrintFromCommandLine tells the two apart by whether the name was empty.
        const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
        if (info.isNull())
            return false;
        printer.setPrinterName(info.printerName());
        return printer.isValid();
    };
}

CTeskApp::~CTeskApp()
{
    // The hook goes first, because HideSplashScreen would otherwise queue ShowTipAtStartup on an
    // object that is being destroyed.
    CSplashWindow::AfterHide() = {};
    CSplashWindow::HideSplashScreen();
    // The server may have been given the main frame in StartAutomationServer, so it goes while the
    // frame still exists.
    m_server.reset();
    UnregisterAutomationProgIds();
    // The default prompter is owned by this object; the global pointer must not outlive it.
    SetDefaultPrompter(nullptr);
    SetHelpHandler({});
    SetMainWindowVisibleQuery({});
    CRecorder::Instance().SetHooks({});
    // Read, changed and written back, so hooks set by other code stay in place. The three cleared
    // here are the ones InstallStateHooks points at this object.
    MacroState::Hooks hooks = MacroState::GetHooks();
    hooks.isRunning = {};
    hooks.isPaused = {};
    hooks.endAll = {};
    MacroState::SetHooks(hooks);
    // Deleting null does nothing, which covers an application whose InitInstance never made the
    // frame.
    delete m_mainFrame.data();
    // Compared first, so an application object created later keeps its own registration.
    if (g_app == this)
        g_app = nullptr;
    if (FrameworkHost() == this)
        SetFrameworkHost(nullptr);
}

void CTeskApp::RegisterTemplates()
{
    // The templates must exist before the install and register calls below, several of which fetch
    // them through ImageTemplate(), WorksheetTemplate() and GraphTemplate().
    m_docs.AddTemplate(kImageTemplate, "\nImage\nImage\n\n\nVelmora.Image\nVelmora Image");
    m_docs.AddTemplate(kWorksheetTemplate, "\nWorksheet\nWorksheet\n\n\nVelmora.Worksheet\nVelmora Worksheet");
    m_docs.AddTemplate(kMacroTemplate, "\nMacro\nMacro\n\n\nVelmora.Macro\nVelmora Macro");
    m_docs.AddTemplate(kGraphTemplate, QString());
    CImageView::RegisterTemplate(ImageTemplate());
    InstallOverlayMouseModes();
    InstallPastePlacement();
    CAnnotations::Install();
    InstallTrackingMouseMode();
    InstallSpliceMode();
    InstallCursorReadout();
    RegisterWorksheetTemplate(*WorksheetTemplate(), CWorksheetView::Create);
    RegisterPlotTemplate(*GraphTemplate());
}

bool CTeskApp::InitInstance(const QStringList& args)
{
    // Drops the first argument, the program's own path.
    const QStringList params = args.mid(1);

    // A first pass only decides the splash; switches are reported on the second.
    TeskCommandLineInfo pre;
    pre.Parse(params, false);

    QCoreApplication::setOrganizationName(StringTable::Get(kTextCompanyName));
    QCoreApplication::setApplicationName(StringTable::Get(kTextProductName));

    // In place before the steps that may have something to say; ShowSplashScreen, for one, reports
    // an unreadable picture through Prompter().
    m_prompter = std::make_unique<CWidgetPrompter>();
    SetDefaultPrompter(m_prompter.get());
    // The kit's dialogs open the program's help; its source dialog is the kit's own.
    KitSetHelpCallback(KitDialogHelp);
    KitTwainSetSourceChooser(KitDlgSelectSource);
    SetHelpHandler([this](int context) { ShowHelp(context); });

    CheckFirstRun();
    // Whatever reads or writes Opt later in start-up, such as the mouse mode in InitializeSession,
    // needs the table defined first.
    OptionTable::DefineOptions();
    m_recent.Load();

    m_mainFrame = new CMainFrame(this, this);
    m_mainFrame->toggleKeyboardPointer = [this] {
        return CKeyboardPointerDialog::Toggle(m_mainFrame, [this]() -> CImageDoc* {
            // The image the user looks at, else the first one open.
            if (auto* active = qobject_cast<CImageDoc*>(m_mainFrame ? m_mainFrame->GetActiveImageDoc() : nullptr))
                return active;
            // With no image open this is null, and the cast passes null on, so the keyboard
            // pointer has to cope with having no image.
            return qobject_cast<CImageDoc*>(GetImageDocAt(0));
        });
    };
    m_mainFrame->keyboardPointerOpen = [] { return CKeyboardPointerDialog::Instance() != nullptr; };
    // The order matters: ShowSplashScreen does nothing while splashes are disabled, and the hook
    // must be set before the splash can go down, or the tip would be lost.
    CSplashWindow::SetSplashEnabled(startupScreens && pre.showSplash);
    CSplashWindow::AfterHide() = [this] { ShowTipAtStartup(); };
    CSplashWindow::ShowSplashScreen(m_mainFrame);
    m_docs.SetMdiArea(m_mainFrame->MdiArea());
    SetMainWindowVisibleQuery([this] { return m_mainFrame && m_mainFrame->isVisible(); });
    InstallStateHooks();
    QCoreApplication::setApplicationName(StringTable::Get(128));

    m_cmd = TeskCommandLineInfo();
    m_cmd.Parse(params);

    if (InitializeSettings(m_cmd) != 0)
        return false;

    // StartAutomationServer and ShowTipAtStartup both read this, so it is settled before either
    // can run.
    m_startedForOle = m_cmd.embedding || m_cmd.automation;
    RegisterAutomationProgIds();
    if (!StartAutomationServer())
        return false;
    // A print from the command line is all the program is started for.
    if (!m_startedForOle && m_cmd.shell != TeskCommandLineInfo::Shell::Nothing) {
        // InitInstance returns false after a good print as well as a failed one; m_startupExitCode
        // tells them apart, 0 for printed and 1 for not.
        m_startupExitCode = PrintFromCommandLine(m_cmd) ? 0 : 1;
        return false;
    }
    // A start for automation leaves the window hidden. ShowMainWindow can bring it up later with
    // the same calls.
    if (!m_startedForOle) {
        m_mainFrame->show();
        m_mainFrame->RestorePlacement();
        m_mainFrame->RestoreBarState(m_firstRun);
    }

    // Comes after window, hooks and automation, so a macro named on the command line finds all of
    // them in place.
    if (InitializeSession(m_cmd) != 0)
        return false;
    m_mainFrame->setAcceptDrops(true);
    m_mainFrame->Router()->UpdateAll();
    return true;
}

// The result tells InitInstance whether to go on. With a server it is true; without one it is true
// for an ordinary start and false for an automation start, which also gets a message.
bool CTeskApp::StartAutomationServer()
{
    // Without a session bus the program still runs for its user; only a program started
    // for automation has no reason to run without one.
    if (!m_startedForOle)
        CAutomationServer::WriteActivationFile(QCoreApplication::applicationFilePath());
    // No bus address and a failed Start both leave m_server null, so one branch below handles
    // either.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        m_server = std::make_unique<CAutomationServer>();
        if (!m_server->Start(QDBusConnection::sessionBus()))
            m_server.reset();
    }
    if (!m_server) {
        if (m_startedForOle)
            Prompter().MessageBox(StringTable::Get(kMsgNoAutomation), StringTable::Get(kTextProductName),
                                  CPrompter::Buttons::Ok, CPrompter::Icon::Error, true);
        return !m_startedForOle;
    }
    SetAutomationServer(m_server.get());
    if (m_startedForOle) {
        m_server->SetQuitWhenUnused(true, m_mainFrame);
        // Queued, so quit runs from the event loop once the server's own call has returned.
        QObject::connect(m_server.get(), &CAutomationServer::quitRequested, qApp, &QCoreApplication::quit,
                         Qt::QueuedConnection);
    }
    return true;
}

void CTeskApp::InstallStateHooks()
{
    // Starts from the hooks already set, so those not assigned here are kept.
    MacroState::Hooks hooks = MacroState::GetHooks();
    hooks.isRunning = [this] { return IsMacroRunning(); };
    hooks.isPaused = [this] { return IsMacroPaused(); };
    hooks.endAll = [this] { OnMacroEnd(); };
    MacroState::SetHooks(hooks);

    RecorderHooks rec = CRecorder::Instance().Hooks();
    rec.closeMacroDocument = [this] {
        // MacroDocuments() returns a copy of the list, so closing a document cannot disturb the
        // loop. A refused save ends it with false, and the documents before that one are already
        // closed.
        for (CDocument* d : MacroDocuments()) {
            if (!d->SaveModified())
                return false;
            d->OnCloseDocument();
        }
        return true;
    };
    rec.isRecordingBarVisible = [this] {
        CQuibToolBar* bar = m_mainFrame ? m_mainFrame->Toolbar(CommandTable::kRecordingBar) : nullptr;
        // isHidden asks about the bar itself; isVisible would also be false whenever the main
        // window is hidden.
        return bar && !bar->isHidden();
    };
    rec.showRecordingBar = [this](bool visible) {
        if (CQuibToolBar* bar = m_mainFrame ? m_mainFrame->Toolbar(CommandTable::kRecordingBar) : nullptr)
            bar->setVisible(visible);
    };
    rec.openImages = [this] {
        std::vector<RecorderImage> images;
        for (CDocument* d : ImageTemplate()->Documents()) {
            auto* image = qobject_cast<CImageDoc*>(d);
            if (!image)
                continue;
            // Every later statement on the image names this variable.
            if (image->GetAutomationName().isEmpty())
                image->SetAutomationName(image->GetPathName().isEmpty() ? QStringLiteral("Image") : image->GetPathName());
            // The variable name is settled above, so the recorder gets the same name the document
            // will use in later statements.
            images.push_back({image->GetAutomationName(), image->GetPathName()});
        }
        return images;
    };
    rec.isWorksheetOpen = [this] { return FindWorksheetDoc() != nullptr; };
    rec.openRecordedMacro = [this](const QString& script) { OpenRecordedMacro(script); };
    CRecorder::Instance().SetHooks(rec);
}

int CTeskApp::ExitInstance()
{
    // The table is empty if InitInstance never defined the options, and then there is nothing to
    // save.
    if (!OptionTable::IntOptions().empty())
        OptionTable::SaveOptions();
    m_recent.Save();
    return 0;
}

void CTeskApp::OnAppExit()
{
    // A recording has to be stopped before the program may exit; the user gets a message and the
    // window stays open.
    if (MacroState::IsRecording()) {
        ReportError(kMsgExitWhileRecording);
        return;
    }
    if (m_mainFrame)
        m_mainFrame->close();
}

void CTeskApp::CheckFirstRun()
{
    // A missing value and an empty one both count as a first run. The mark is written and synced
    // at once, so a session that ends badly does not bring the first-run set-up back. m_firstRun
    // itself stays true for this session, for RestoreBarState and InitializeSession.
    m_firstRun = CSettings::GetString("Settings", "HasExecuted", QString()).isEmpty();
    if (m_firstRun) {
        CSettings::WriteString("Settings", "HasExecuted", "Yes");
        CSettings::Sync();
    }
}

int CTeskApp::InitializeSettings(const TeskCommandLineInfo&)
{
    SetErrorTitle(kTextProductName);
    InitializeMeasurements();
    InstallManualMeasurement();
    InstallCalibrationModes();
    return 0;
}

int CTeskApp::ApplyFirstRunDefaults()
{
    if (m_mainFrame)
        m_mainFrame->OnFirstRun();
    // The program's own folder is read-only here: the default folders go under the
    // user's data folder. They are not created.
    const QString base = Paths::UserDataDir();
    // Each folder ends in a slash, the form in which the Open handlers store a chosen folder too.
    Opt(StrOpt::ImageDirectory) = base + "images/";
    Opt(StrOpt::MacroDirectory) = base + "macros/";
    Opt(StrOpt::WorksheetDirectory) = base + "worksheets/";
    return 0;
}

// Keeps the modes that have a menu command and turns any other number into 0: a stored 7 stays 7,
// a stored 5 becomes 0.
int CTeskApp::RestorableMode(int stored)
{
    switch (stored) {
    case 0: case 2: case 3: case 7: case 10: case 11:
        return stored;
    default:
        return 0;
    }
}

int CTeskApp::GetMouseMode() const { return Opt(IntOpt::Mode); }

// The mode lives in the options, so ExitInstance saves it with them. Listeners are called even if
// the mode was already set.
void CTeskApp::SetMouseMode(int mode)
{
    Opt(IntOpt::Mode) = mode;
    NotifyMouseModeChanged();
}

void CTeskApp::NotifyMouseModeChanged()
{
    if (mouseModeChanged)
        mouseModeChanged(Opt(IntOpt::Mode));
}

int CTeskApp::GetAnnotationTool() const { return Opt(IntOpt::AnnotationTool); }

// A change of tool goes out through the mode notification, because that handler is what updates
// the tool of each open image.
void CTeskApp::SetAnnotationTool(int tool)
{
    Opt(IntOpt::AnnotationTool) = tool;
    NotifyMouseModeChanged();
}

int CTeskApp::InitializeSession(const TeskCommandLineInfo& cmd)
{
    // Comes before the macro below, which may already use the default folders.
    if (m_firstRun)
        ApplyFirstRunDefaults();
    // Goes through SetMouseMode even for an unchanged mode, so listeners hear the mode at
    // start-up.
    SetMouseMode(RestorableMode(Opt(IntOpt::Mode)));

    auto handleMacro = [](const QString& path, const std::function<int(const QString&)>& action) {
        if (!QFileInfo::exists(path)) {
            ReportErrorWithText(kMsgCommandLineFileMissing, path);
            return;
        }
        // A callback that is not set counts as a failure, just like a result other than 0. A file
        // that does not exist never gets this far, so the user sees one message and not two.
        if (!action || action(path) != 0)
            ReportErrorWithText(kMsgMacroNotLoaded, path);
    };
    // Running wins when the command line names both a macro to run and one to load. The
    // replaceable callback is used first, and the member function stands in when it is empty.
    if (!cmd.runMacroFile.isEmpty())
        handleMacro(cmd.runMacroFile, runMacroFile ? runMacroFile : [this](const QString& p) { return RunMacroFile(p); });
    else if (!cmd.loadMacroFile.isEmpty())
        handleMacro(cmd.loadMacroFile, loadMacroFile ? loadMacroFile : [this](const QString& p) { return OpenMacroFile(p); });
    return 0;
}

// ---- documents ----

CDocument* CTeskApp::FindOpenDocument(const QString& path) const { return m_docs.FindOpenDocument(path); }

int CTeskApp::GetImageDocCount() const { return int(ImageTemplate()->Documents().size()); }

CDocument* CTeskApp::GetImageDocAt(int index) const
{
    // A negative index means the first image. With two images open, -1 and 0 give the first, 1 the
    // second, and 2 gives null. The later test for an empty list is for a negative index, which
    // gets past the range test.
    const QList<CDocument*>& docs = ImageTemplate()->Documents();
    if (index >= docs.size())
        return nullptr;
    return docs.isEmpty() ? nullptr : docs[qMax(index, 0)];
}

// Display names need not be unique; the first match in template order is returned.
// ImageDocFromCombo goes by the item first for that reason.
CDocument* CTeskApp::FindImageDocByName(const QString& name) const
{
    for (CDocument* d : ImageTemplate()->Documents())
        if (d->GetDisplayName() == name)
            return d;
    return nullptr;
}

void CTeskApp::FillImageCombo(QComboBox* combo) const
{
    for (CDocument* d : ImageTemplate()->Documents())
        combo->addItem(d->GetDisplayName(), QVariant::fromValue<QObject*>(d));
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

CDocument* CTeskApp::ImageDocFromCombo(const QComboBox* combo) const
{
    // Two images of the same name from different folders stay apart through the item.
    const int i = combo->currentIndex();
    // If the text in the box is no longer that of the current item, as after typing in an editable
    // combo, the item is passed over and the lookup by name decides.
    if (i >= 0 && combo->itemText(i) == combo->currentText())
        if (auto* d = qobject_cast<CDocument*>(combo->itemData(i).value<QObject*>());
            d && ImageTemplate()->Documents().contains(d))
            return d;
    return FindImageDocByName(combo->currentText());
}

QList<CDocument*> CTeskApp::MacroDocuments() const { return MacroTemplate()->Documents(); }

CMacroDocument* CTeskApp::GetMacroDoc() const
{
    const QList<CDocument*>& docs = MacroTemplate()->Documents();
    return docs.isEmpty() ? nullptr : qobject_cast<CMacroDocument*>(docs.first());
}

CDocument* CTeskApp::GetPlotDoc() const
{
    const QList<CDocument*>& docs = GraphTemplate()->Documents();
    return docs.isEmpty() ? nullptr : docs.first();
}

CDocument* CTeskApp::FindWorksheetDoc()
{
    // Rebuilds the cache from the template's list. A worksheet on its way out can still be listed,
    // hence the IsClosing test; with none left the cache is null.
    m_worksheetDoc = nullptr;
    for (CDocument* d : WorksheetTemplate()->Documents())
        if (!d->IsClosing()) {
            m_worksheetDoc = d;
            break;
        }
    return m_worksheetDoc;
}

CDocument* CTeskApp::GetWorksheetDoc()
{
    // Three steps: the cached worksheet, then another open one, then a new one. The result is
    // still null if a new one cannot be made, so callers must check it.
    if (m_worksheetDoc && !m_worksheetDoc->IsClosing())
        return m_worksheetDoc;
    if (FindWorksheetDoc())
        return m_worksheetDoc;
    QMdiArea* mdi = m_docs.MdiArea();
    // A guarded pointer, because windows may be destroyed while the new worksheet is being opened.
    QPointer<QMdiSubWindow> active = mdi ? mdi->currentSubWindow() : nullptr;
    OnFileNewWorksheet();
    // The worksheet opens behind the window the measurement came from.
    if (mdi && active)
        mdi->setActiveSubWindow(active);
    return m_worksheetDoc;
}

void CTeskApp::OnFileNewWorksheet()
{
    if (CDocument* open = FindWorksheetDoc()) {
        // One worksheet is open at a time, so the old one closes first. If its save is refused, it
        // stays and no new one is made.
        if (!open->SaveModified())
            return;
        open->OnCloseDocument();
    }
    // An empty path asks the template for a new document. The statement is recorded only when that
    // worked.
    m_worksheetDoc = WorksheetTemplate()->OpenDocumentFile(QString());
    if (m_worksheetDoc)
        RecordGetWorksheet();
}

CDocument* CTeskApp::OpenWorksheetFile(const QString& path)
{
    WorksheetTemplate()->OpenDocumentFile(path);
    CDocument* doc = FindWorksheetDoc();
    if (doc)
        RecordOpenWorksheet(path);
    return doc;
}

void CTeskApp::OnFileOpenWorksheet()
{
    const QString path = promptOpenFile ? promptOpenFile(StringTable::Get(kTextWorksheetFilter),
                                                         Opt(StrOpt::WorksheetDirectory), "xls", nullptr)
                                        : QString();
    // Nothing has been closed yet at this point, so cancelling the dialog leaves the open
    // worksheet alone.
    if (path.isEmpty())
        return;
    // Remembered before the save question, so the folder is kept even if the user then refuses to
    // give up the open worksheet.
    Opt(StrOpt::WorksheetDirectory) = QFileInfo(path).absolutePath() + '/';
    if (CDocument* open = FindWorksheetDoc()) {
        if (!open->SaveModified())
            return;
        open->OnCloseDocument();
    }
    OpenWorksheetFile(path);
}

void CTeskApp::ShowGraph(bool show)
{
    // Asking for the state that already holds does nothing: an open graph is not opened twice, and
    // hiding an absent one is no error.
    CDocument* graph = GetPlotDoc();
    if (!show) {
        if (graph)
            graph->OnCloseDocument();
        return;
    }
    if (!graph)
        GraphTemplate()->OpenDocumentFile(QString());
}

void CTeskApp::RedrawGraph()
{
    // With no graph open each pointer below ends up null and nothing is drawn, so the Options
    // sheet can call this without asking first.
    CDocument* graph = GetPlotDoc();
    CView* view = graph ? graph->GetFirstView() : nullptr;
    if (CChildFrame* f = view ? view->GetParentFrame() : nullptr)
        f->update();
    if (view)
        view->update();
}

int CTeskApp::SaveAllDocuments()
{
    // Saving may run dialogs, and a document may be gone by the time its turn comes; the guarded
    // pointer is then null and skipped. The first save that fails or is refused ends the loop, and
    // the documents already saved stay saved.
    for (const QPointer<CDocument>& d : m_docs.GuardedDocuments())
        if (d && d->IsModified() && !d->DoFileSave())
            return kMsgCancelled;
    return 0;
}

void CTeskApp::EnableDocumentFrames(bool enable)
{
    // An exempt frame ends up enabled either way: with enable false it still gets
    // setEnabled(true).
    for (CDocument* d : m_docs.Documents())
        if (CView* v = d->GetFirstView())
            if (CChildFrame* f = v->GetParentFrame())
                f->setEnabled(enable || IsFrameExempt(f));
}

int CTeskApp::OpenMacroFile(const QString& path)
{
    // Marks the open as a macro's, so AddToRecentFileList leaves the path out.
    TemplateOpenScope opening(m_templateBeingOpened, kMacroTemplate);
    return m_docs.OpenDocumentFile(MacroTemplate(), path) ? 0 : kMsgMacroNotLoaded;
}

int CTeskApp::RunMacroFile(const QString& path)
{
    TemplateOpenScope opening(m_templateBeingOpened, kMacroTemplate);
    if (auto* doc = qobject_cast<CMacroDocument*>(m_docs.OpenDocumentFile(MacroTemplate(), path)))
        doc->OnMacroStart();
    else
        return kMsgMacroNotLoaded;
    return 0;
}

void CTeskApp::OpenRecordedMacro(const QString& script)
{
    TemplateOpenScope opening(m_templateBeingOpened, kMacroTemplate);
    if (auto* doc = qobject_cast<CMacroDocument*>(MacroTemplate()->OpenDocumentFile(QString()))) {
        doc->SetScriptText(script);
        // The recorded script is in no file yet, so the document has to count as changed for
        // closing it to ask about a save.
        doc->SetModifiedFlag(true);
    }
}

void CTeskApp::OpenMacroDialog(bool run)
{
    bool readOnly = false;
    const QString path = promptOpenFile ? promptOpenFile(StringTable::Get(11007), Opt(StrOpt::MacroDirectory),
                                                         StringTable::Get(kTextMacroExtension), &readOnly)
                                        : QString();
    if (path.isEmpty())
        return;
    TemplateOpenScope opening(m_templateBeingOpened, kMacroTemplate);
    Opt(StrOpt::MacroDirectory) = QFileInfo(path).absolutePath() + '/';
    m_docs.OpenDocumentFile(MacroTemplate(), path);
    // Looked up by path instead of using the open call's result, so a macro that was open before
    // counts as well.
    auto* doc = qobject_cast<CMacroDocument*>(FindOpenDocument(path));
    if (!doc) {
        ReportErrorWithText(kMsgMacroNotLoaded, path);
        return;
    }
    // Set before the start below, so the macro already runs from a read-only document.
    if (readOnly)
        doc->SetReadOnly(true);
    if (run)
        doc->OnMacroStart();
}

void CTeskApp::NewMacro(bool reportFailure)
{
    // The File menu's command passes true and reports a failure; the Tools command passes false
    // and fails quietly.
    TemplateOpenScope opening(m_templateBeingOpened, kMacroTemplate);
    if (!MacroTemplate()->OpenDocumentFile(QString()) && reportFailure)
        ReportError(kMsgMacroSupportMissing);
}

bool CTeskApp::ShowMainWindow(bool show)
{
    if (!m_mainFrame)
        return false;
    // Returned so that a caller can put the earlier state back afterwards.
    const bool was = m_mainFrame->isVisible();
    if (show) {
        m_mainFrame->show();
        m_mainFrame->RestorePlacement();
        // The first-run layout of the bars belongs to InitInstance, so a later show passes false.
        m_mainFrame->RestoreBarState(false);
        m_mainFrame->update();
    } else {
        m_mainFrame->hide();
    }
    return was;
}

// ---- recent files ----

void CTeskApp::AddToRecentFileList(const QString& path)
{
    // A path that arrives while a macro is being opened is dropped, which keeps the list to
    // images.
    if (m_templateBeingOpened == kImageTemplate)
        AddRecentFile(path);
}

void CTeskApp::AddRecentFile(const QString& path)
{
    m_recent.Add(path);
    // Saved at each change and not just at exit, so the list outlives a session that ends badly.
    m_recent.Save();
    if (m_mainFrame)
        m_mainFrame->UpdateRecentFileItems();
}

void CTeskApp::OpenRecentFile(int index)
{
    const QString path = m_recent.At(index);
    if (path.isEmpty() || !openImage)
        return;
    TemplateOpenScope opening(m_templateBeingOpened, kImageTemplate);
    if (!openImage(path)) {
        // A file that did not open is taken off the list, so the menu stops offering it.
        m_recent.Remove(index);
        m_recent.Save();
        if (m_mainFrame)
            m_mainFrame->UpdateRecentFileItems();
    }
}

void CTeskApp::OpenDroppedFile(const QString& path)
{
    if (!openImage)
        return;
    TemplateOpenScope opening(m_templateBeingOpened, kImageTemplate);
    if (openImage(path))
        AddRecentFile(path);
}

// ---- macro state ----

bool CTeskApp::IsMacroRunning() const
{
    for (CDocument* d : MacroDocuments())
        if (auto* m = qobject_cast<CMacroDocument*>(d); m && m->IsRunning())
            return true;
    return false;
}

bool CTeskApp::IsMacroPaused() const
{
    // A paused macro still counts as running, so IsMacroRunning stays true during a pause. The
    // Pause command relies on this: it is enabled while a macro runs and none is paused.
    for (CDocument* d : MacroDocuments())
        if (auto* m = qobject_cast<CMacroDocument*>(d); m && m->IsRunning() && m->IsPaused())
            return true;
    return false;
}

void CTeskApp::HaltMacro()
{
    // Stops the first running macro and returns. OnMacroEnd differs: it halts every macro document
    // without asking whether it runs.
    for (CDocument* d : MacroDocuments())
        if (auto* m = qobject_cast<CMacroDocument*>(d); m && m->IsRunning()) {
            m->Halt();
            return;
        }
}

void CTeskApp::OnMacroEnd()
{
    for (CDocument* d : MacroDocuments())
        if (auto* m = qobject_cast<CMacroDocument*>(d))
            m->Halt();
}

void CTeskApp::OnMacroPause()
{
    for (CDocument* d : MacroDocuments())
        if (auto* m = qobject_cast<CMacroDocument*>(d))
            m->Pause();
}

// ---- page setup and about ----

int CTeskApp::MarginToDialog(int thousandthsInch, bool metric)
{
    // A hand-edited margin times 2.54 may not fit an int.
    return metric ? Numbers::TruncToInt(thousandthsInch * 2.54) : thousandthsInch;
}

// Metric dialog values are hundredths of a millimetre. Rounding here makes up for the truncation
// in MarginToDialog: 333 thousandths of an inch are 845.82 and become 845, and 845 / 2.54 is
// 332.68, which rounds back to 333. Truncating both ways would shrink the margin at each visit.
int CTeskApp::MarginFromDialog(int dialogValue, bool metric)
{
    return metric ? int(std::floor(dialogValue / 2.54 + 0.5)) : dialogValue;
}

QPrinter* CTeskApp::Printer()
{
    // Made at the first request and then kept, so settings made on it last as long as the
    // application object.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return m_printer.get();
}

bool CTeskApp::PrintFromCommandLine(const TeskCommandLineInfo& cmd)
{
    if (cmd.fileName.isEmpty()) {
        ReportError(kMsgCommandLineNoFile);
        return false;
    }
    if (!QFileInfo::exists(cmd.fileName)) {
        ReportErrorWithText(kMsgCommandLineFileMissing, cmd.fileName);
        return false;
    }
    // value(0) is an empty string when no printer was named, which choosePrinter takes as the
    // default printer.
    const QString name = cmd.shell == TeskCommandLineInfo::Shell::PrintTo ? cmd.printerArgs.value(0) : QString();
    // A printer of its own, so the one that Page Setup works on is left alone.
    QPrinter printer;
    if (!choosePrinter || !choosePrinter(printer, name)) {
        if (name.isEmpty())
            ReportError(kMsgNoPrinter);
        else
            ReportErrorWithText(kMsgPrinterNotFound, name);
        return false;
    }
    // The load reports its own failure.
    auto* doc = qobject_cast<CImageDoc*>(ImageTemplate()->OpenDocumentFile(cmd.fileName));
    if (!doc)
        return false;
    auto* view = qobject_cast<CImageView*>(doc->GetFirstView());
    const int rc = view ? view->PrintTo(printer, false) : ReportError(kMsgUnknownError);
    // Closed whether or not the print worked; rc was taken before, so the result is kept.
    doc->OnCloseDocument();
    return rc == 0;
}

void CTeskApp::OnFilePageSetup()
{
    const bool metric = QLocale().measurementSystem() == QLocale::MetricSystem;
    const IntOpt margins[] = {IntOpt::MarginLeft, IntOpt::MarginTop, IntOpt::MarginRight, IntOpt::MarginBottom};
    double v[4];
    // The options hold thousandths of an inch. A margin of 1000 goes to the printer as 25.4 mm, by
    // way of 2540 hundredths, or as 1.0 inch.
    for (int i = 0; i < 4; ++i)
        v[i] = metric ? MarginToDialog(Opt(margins[i]), true) / 100.0 : Opt(margins[i]) / 1000.0;
    const QPageLayout::Unit unit = metric ? QPageLayout::Millimeter : QPageLayout::Inch;
    QPrinter* printer = Printer();
    printer->setPageMargins(QMarginsF(v[0], v[1], v[2], v[3]), unit);
    QPageSetupDialog dlg(printer, m_mainFrame);
    // A cancel leaves the margin options as they were.
    if (dlg.exec() != QDialog::Accepted)
        return;
    const QMarginsF m = printer->pageLayout().margins(unit);
    const double back[] = {m.left(), m.top(), m.right(), m.bottom()};
    // The layout hands back doubles, so the value is rounded: 25.3999 mm must become 2540 and not
    // 2539.
    for (int i = 0; i < 4; ++i)
        Opt(margins[i]) = metric ? MarginFromDialog(int(std::lround(back[i] * 100)), true) : int(std::lround(back[i] * 1000));
}

void CTeskApp::ShowTipAtStartup()
{
    // Runs when the splash has gone, not when the hook was set, so the conditions are judged then:
    // by that time a macro from the command line may be running, and the tip's modal loop would
    // get in its way.
    TeskCommandLineInfo again;
    again.Parse(QCoreApplication::arguments().mid(1), false);
    if (!startupScreens || !again.showSplash || m_startedForOle || IsMacroRunning())
        return;
    CTipDialog tip(m_mainFrame);
    if (tip.ShowAtStartup())
        tip.exec();
}

void CTeskApp::OnHelpTipOfTheDay()
{
    // The user asked for the tip, so neither the start-up switches nor ShowAtStartup is consulted.
    CTipDialog tip(m_mainFrame);
    tip.exec();
}

void CTeskApp::OnFileSelectSource()
{
    // A cancel ends it silently; a scanner system that cannot list its devices says why,
    // rather than leaving the user with no answer at all.
    if (const int rc = KitTwainSelectSourceDialog(m_mainFrame); rc != kit::Ok) {
        if (rc != kit::ErrDialogCancelled && rc != kit::ErrUserCancel)
            ReportKitError(rc);
        return;
    }
    // The dialog returns a result code only; the chosen source is read back from the kit and then
    // made the current one.
    KitTwainSource source;
    if (const int rc = KitTwainGetSource(source); rc != kit::Ok) {
        ReportKitError(rc);
        return;
    }
    if (const int rc = KitTwainSetSource(m_mainFrame, source, 0x20); rc != kit::Ok) {
        ReportKitError(rc);
        return;
    }
    // Recorded last, so a cancelled or failed choice leaves no statement in the macro.
    RecordCallStr("App", "SelectTwainSource", QString::fromStdString(source.name));
}

void CTeskApp::ShowHelp(int context)
{
    CHelpWindow* help = CHelpWindow::Open(m_mainFrame);
    // Context 0 stands for the contents page.
    if (context == 0)
        help->ShowContents();
    else
        help->ShowContext(context);
}

void CTeskApp::OnHelpCurrentTask()
{
    // The task at hand is the active window's: a macro window's is the editor.
    CDocument* doc = m_mainFrame ? m_mainFrame->GetActiveDocument() : nullptr;
    if (doc && doc->GetDocTemplate() == MacroTemplate())
        ShowHelp(CContextHelp::CommandContext(kCmdHelpMacroEditor));
    else
        ShowHelp(0);
}

void CTeskApp::OnAppAbout()
{
    CAboutDialog dlg(m_mainFrame);
    // The About box gets the same callback that opens the technical information, so replacing
    // showDiagnostics changes both.
    dlg.SetDiagnostics(showDiagnostics);
    dlg.exec();
}

// ---- commands ----

void CTeskApp::RegisterCommands()
{
    // Builds the update handler for commands that need a new document. The id is captured by value
    // because the handler outlives this function, and the template is asked afresh at each update.
    auto canCreate = [this](int templateId) {
        return [this, templateId](CCmdUI& ui) { ui.Enable(m_docs.Template(templateId)->CanCreate()); };
    };
    OnCommand(kCmdFileOpenWorksheet, [this] { OnFileOpenWorksheet(); }, canCreate(kWorksheetTemplate));
    OnCommand(kCmdFileNewWorksheet, [this] { OnFileNewWorksheet(); }, canCreate(kWorksheetTemplate));
    OnCommand(kCmdFileOpenMacro, [this] { OpenMacroDialog(false); }, canCreate(kMacroTemplate));
    OnCommand(kCmdMacroMoreMacros, [this] { OpenMacroDialog(true); }, canCreate(kMacroTemplate));
    OnCommand(kCmdFileNewMacro, [this] { NewMacro(true); }, canCreate(kMacroTemplate));
    OnCommand(kCmdToolsMacros, [this] { NewMacro(false); }, canCreate(kMacroTemplate));
    // The distance from the first id is the list index, so kCmdFirstRecentFile opens entry 0.
    // Items past the end of the list are disabled.
    OnCommandRange(kCmdFirstRecentFile, kCmdLastRecentFile,
                   [this](int id) { OpenRecentFile(id - kCmdFirstRecentFile); },
                   [this](CCmdUI& ui) {
                       ui.Enable(openImage && ui.Id() - kCmdFirstRecentFile < m_recent.Size());
                   });
    OnCommand(kCmdFileSaveAll, [] { CApplication::Instance().SaveAll(); });
    OnCommand(kCmdFileOpenImage, [] { OnFileOpenImage(); }, canCreate(kImageTemplate));
    OnCommand(kCmdFileNewImage, [] { CApplication::Instance().NewImage(); }, canCreate(kImageTemplate));
    OnCommand(kCmdFileAcquire, [] { CApplication::Instance().Acquire(); }, canCreate(kImageTemplate));
    OnCommand(kCmdEditPasteToNewImage, [] { CApplication::Instance().PasteToNewImage(); }, [this](CCmdUI& ui) {
        ui.Enable(ImageTemplate()->CanCreate() && KitClipboardHasImage());
    });
    OnCommand(kCmdFilePageSetup, [this] { OnFilePageSetup(); });
    OnCommand(kCmdFileExit, [this] { OnAppExit(); });
    for (const auto& mc : kModeCommands) {
        // Each handler keeps its own copy of the mode. The check mark compares it with the current
        // mode, so one mode item at most is checked.
        const int mode = mc[1];
        OnCommand(mc[0], [this, mode] { SetMouseMode(mode); }, [this, mode](CCmdUI& ui) {
            ui.Enable();
            ui.SetCheck(GetMouseMode() == mode);
        });
    }
    OnCommandRange(kCmdFirstPenSize, kCmdLastPenSize, [](int id) {
        // Offsets become odd widths: the first id gives 1, the next 3, the third 5. The check mark
        // below compares the option with the plain offset, which is 2 for a width of 5.
        CApplication::Instance().SetCursorWidth(2 * (id - kCmdFirstPenSize) + 1);
    }, [](CCmdUI& ui) {
        ui.Enable();
        ui.SetCheck(Opt(IntOpt::CursorWindowSize) == ui.Id() - kCmdFirstPenSize);
    });
    OnCommandRange(kCmdToolsCursorSquare, kCmdToolsCursorRound, [](int id) {
        if (id == kCmdToolsCursorRound)
            CApplication::Instance().SetRoundCursor();
        else
            CApplication::Instance().SetSquareCursor();
    }, [](CCmdUI& ui) {
        ui.Enable();
        // The option counts shapes from the first id of the range, so 0 checks the square cursor.
        ui.SetCheck(Opt(IntOpt::CursorWindowShape) == ui.Id() - kCmdToolsCursorSquare);
    });
    OnCommand(kCmdMeasurementsSettings, [] { OpenMeasurementSettings(-1); });
    OnCommand(kCmdImageCalibrateCopy, [this] { OnCopyCalibrationsCommand(*ImageTemplate()); },
              [this](CCmdUI& ui) { ui.Enable(GetImageDocCount() >= 2); });
    OnCommand(kCmdViewGraph, [this] {
        if (GetPlotDoc())
            CApplication::Instance().HideGraph();
        else
            CApplication::Instance().ViewGraph();
    }, [this](CCmdUI& ui) {
        // Stays enabled while a graph is open even if no further one can be made, since the
        // command then hides it.
        ui.Enable(GetPlotDoc() != nullptr || GraphTemplate()->CanCreate());
        ui.SetCheck(GetPlotDoc() != nullptr);
    });
    OnCommand(kCmdMacroStartRecording, [] { CRecorder::Instance().StartRecording(); },
              [](CCmdUI& ui) { ui.Enable(!CRecorder::Instance().IsRecording()); });
    OnCommand(kCmdMacroPauseRecording, [] {
        CRecorder& r = CRecorder::Instance();
        if (r.IsRecordingPaused())
            r.ResumeRecording();
        else
            r.PauseRecording();
    }, [](CCmdUI& ui) {
        ui.Enable(CRecorder::Instance().IsRecording());
        ui.SetCheck(CRecorder::Instance().IsRecordingPaused());
    });
    OnCommand(kCmdMacroStopRecording, [this] {
        // Without a recording under way there is nothing to write the annotations into, so the
        // command ends here.
        if (!CRecorder::Instance().IsRecording())
            return;
        // Annotations are recorded as they stand at the end, while the recording is still on.
        for (int i = 0; i < GetImageDocCount(); ++i)
            if (auto* doc = qobject_cast<CImageDoc*>(GetImageDocAt(i)))
                doc->RecordAnnotations();
        CRecorder::Instance().StopRecording();
    }, [](CCmdUI& ui) { ui.Enable(CRecorder::Instance().IsRecording()); });
    OnCommand(kCmdMacroPause, [this] { OnMacroPause(); },
              [this](CCmdUI& ui) { ui.Enable(IsMacroRunning() && !IsMacroPaused()); });
    OnCommand(kCmdMacroEnd, [this] { OnMacroEnd(); }, [this](CCmdUI& ui) { ui.Enable(IsMacroRunning()); });
    OnCommand(kCmdHelpAbout, [this] { OnAppAbout(); });
    OnCommand(kCmdHelpTipOfTheDay, [this] { OnHelpTipOfTheDay(); });
    OnCommand(kCmdFileSelectSource, [this] { OnFileSelectSource(); });
    OnCommand(kCmdMeasurementsShiftColumnsLeft, [] {
        // Recorded after the shift has reported 0, so a refused shift leaves nothing in the macro.
        if (CApplication::Instance().ShiftColumnAssignmentsLeft() == 0)
            RecordCall("App", "ShiftColumnAssignmentsLeft");
    });
    OnCommand(kCmdMeasurementsShiftColumnsRight, [] {
        if (CApplication::Instance().ShiftColumnAssignmentsRight() == 0)
            RecordCall("App", "ShiftColumnAssignmentsRight");
    });
    OnCommand(kCmdHelpTopics, [this] { ShowHelp(0); });
    OnCommand(kCmdHelpSearch, [this] { CHelpWindow::Open(m_mainFrame)->ShowSearch(); });
    OnCommand(kCmdHelpBasicLanguage, [this] { ShowHelp(CContextHelp::CommandContext(kCmdHelpBasicLanguage)); });
    OnCommand(kCmdHelpMacroEditor, [this] { ShowHelp(CContextHelp::CommandContext(kCmdHelpMacroEditor)); });
    OnCommand(kCmdHelpCurrentTask, [this] { OnHelpCurrentTask(); });
    OnCommand(kCmdToolsOptions, [] { OpenOptionsSheet(-1); });
    // Lets the graph view open the sheet at a page it chooses without depending on the sheet's own
    // header; the Tools command passes -1 for the page used last.
    CPlotView::OptionsSheetOpener() = OpenOptionsSheet;
    OnCommand(kCmdToolsRunCorvane, [] { SiblingProducts::RunCorvane(CIniClassesRoot()); });
    OnCommand(kCmdToolsRunDravix, [] { SiblingProducts::RunDravix(CIniClassesRoot()); });
    RegisterImagePairCommands();
}
