#pragma once
#include "TeskCommandLineInfo.h"

#include "framework/CmdTarget.h"
#include "framework/DocManager.h"
#include "framework/Document.h"
#include "framework/FrameworkHost.h"
#include "framework/MainFrame.h"
#include "framework/RecentFileList.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <memory>

class CAutomationServer;
class CDocTemplate;
class CDocument;
class CImageDoc;
class CMacroDocument;
class CWidgetPrompter;
class QComboBox;
class QPrinter;

// The application object: start-up, shut-down, the document kinds, the commands of the
// application and what the whole program shares.
class CTeskApp : public CCmdTarget, public CFrameworkHost {
public:
    CTeskApp();
    ~CTeskApp() override;

    // The start-up sequence; false ends the program.
    bool InitInstance(const QStringList& args);
    // Writes every option back; returns the program's exit code.
    int ExitInstance();
    // The program's exit code when InitInstance returned false: 0 when start-up ended because
    // its work was done (a command-line print), 1 when something failed.
    int StartupExitCode() const { return m_startupExitCode; }
    // /p file and /pt file printer: opens the image, prints it on the default or the named
    // printer and closes it; false (reported) when there is no file, no printer or no image.
    bool PrintFromCommandLine(const TeskCommandLineInfo& cmd);
    // File, Exit: refused while a macro is being recorded (kMsgExitWhileRecording).
    void OnAppExit();

    void CheckFirstRun();
    bool IsFirstRun() const { return m_firstRun; }
    bool IsStartedForOle() const { return m_startedForOle; }
    int InitializeSettings(const TeskCommandLineInfo& cmd);
    int InitializeSession(const TeskCommandLineInfo& cmd);
    int ApplyFirstRunDefaults();

    // The mouse mode of every image window (option "Mode").
    int GetMouseMode() const override;
    void SetMouseMode(int mode) override;
    void NotifyMouseModeChanged();
    // Modes restored at start; any other stored mode becomes 0.
    static int RestorableMode(int stored);
    int GetAnnotationTool() const override;
    void SetAnnotationTool(int tool) override;

    CMainFrame* MainFrame() const override { return m_mainFrame; }
    const TeskCommandLineInfo& CommandLine() const { return m_cmd; }

    // Documents.
    CDocManager& DocManager() override { return m_docs; }
    CDocTemplate* ImageTemplate() const { return m_docs.Template(kImageTemplate); }
    CDocTemplate* WorksheetTemplate() const { return m_docs.Template(kWorksheetTemplate); }
    CDocTemplate* MacroTemplate() const { return m_docs.Template(kMacroTemplate); }
    CDocTemplate* GraphTemplate() const { return m_docs.Template(kGraphTemplate); }
    CDocument* FindOpenDocument(const QString& path) const;
    int GetImageDocCount() const;
    CDocument* GetImageDocAt(int index) const;
    // By name as the lists show it (file name with extension, or the title); case counts.
    CDocument* FindImageDocByName(const QString& name) const;
    // Every image's name in order, each item carrying its document; the first is selected.
    void FillImageCombo(QComboBox* combo) const;
    // The document of a combo's entry: the chosen item's own, or the typed name's.
    CDocument* ImageDocFromCombo(const QComboBox* combo) const;
    CMacroDocument* GetMacroDoc() const override;
    QList<CDocument*> MacroDocuments() const override;
    CDocument* GetPlotDoc() const;
    CDocument* FindWorksheetDoc() override;
    // The worksheet, made behind the active window when none is open; nullptr when that failed.
    CDocument* GetWorksheetDoc() override;
    void ForgetWorksheetDoc() override { m_worksheetDoc = nullptr; }
    void OnFileNewWorksheet();
    CDocument* OpenWorksheetFile(const QString& path);
    void ShowGraph(bool show);
    void RedrawGraph() override;
    // 0, or kMsgCancelled at the first document that does not save.
    int SaveAllDocuments();
    void EnableDocumentFrames(bool enable);
    int OpenMacroFile(const QString& path);
    int RunMacroFile(const QString& path) override;
    void OpenRecordedMacro(const QString& script);
    bool ShowMainWindow(bool show);

    // The recent-file list: image paths only.
    CRecentFileList& RecentFiles() override { return m_recent; }
    // The framework's road after a file opened: passes while an image command opens.
    void AddToRecentFileList(const QString& path) override;
    void AddRecentFile(const QString& path) override;
    void SaveRecentFiles() const override { m_recent.Save(); }
    // File > recent entry `index`; an entry that no longer opens leaves the list.
    void OpenRecentFile(int index);
    // A file dropped on the main window takes the road of a recent entry.
    void OpenDroppedFile(const QString& path) override;

    // Macro state, from the macro documents.
    bool IsMacroRunning() const;
    bool IsMacroPaused() const;
    void HaltMacro();
    void OnMacroEnd() override;
    void OnMacroPause();

    // Page Setup: margins are kept in thousandths of an inch; a metric dialog works in
    // hundredths of a millimetre.
    static int MarginToDialog(int thousandthsInch, bool metric);
    static int MarginFromDialog(int dialogValue, bool metric);
    void OnFilePageSetup();
    QPrinter* Printer() override;
    void OnAppAbout();
    // After the splash: the tip, unless the program serves automation, a macro runs or the
    // user switched tips off at start-up.
    void ShowTipAtStartup();
    void OnHelpTipOfTheDay();
    // The help window at a context's topic; 0 opens the contents.
    void ShowHelp(int context);
    void OnHelpCurrentTask();
    void OnFileSelectSource();

    // The splash and the start-up tip; the program turns them on, tests of other things
    // leave them off.
    bool startupScreens = false;

    // Filled by the macro documents once they exist: open a macro file, and run it.
    // Each returns 0 or a message id.
    std::function<int(const QString& path)> loadMacroFile;
    std::function<int(const QString& path)> runMacroFile;
    // Told of every mode and annotation-tool change (the image documents).
    std::function<void(int mode)> mouseModeChanged;
    // The Application object's OpenImage: the opened image, or nullptr (already reported).
    std::function<CDocument*(const QString& path)> openImage;
    // The technical-information dialog of the About box.
    std::function<void()> showDiagnostics;
    // Asks for a file to open: (filter, initial folder, default extension); empty when
    // cancelled. `readOnly`, when given, offers the read-only box. Replaced by tests.
    std::function<QString(const QString& filter, const QString& folder, const QString& ext, bool* readOnly)> promptOpenFile;
    // Sets up `printer` as the printer of that name, or the default one for an empty name;
    // false when there is no such printer. Replaced by tests.
    std::function<bool(QPrinter& printer, const QString& name)> choosePrinter;

    // How the next image opens: page and load option, set around one open.
    int NextImagePage() const override { return m_nextImagePage; }
    int NextImageLoadOption() const override { return m_nextImageLoadOption; }
    void SetNextImageLoad(int page, int loadOption);
    // The template whose open road runs now (0: none); only the image road adds to the
    // recent-file list.
    int TemplateBeingOpened() const { return m_templateBeingOpened; }
    void SetTemplateBeingOpened(int id) { m_templateBeingOpened = id; }

private:
    void RegisterTemplates();
    void RegisterCommands();
    // Image math, Compare, clear-field equalisation, Standardize Palette and Splice
    // (ImagePairCommands.cpp).
    void RegisterImagePairCommands();
    void OnImageSplice();
    QStringList ImageNames() const;
    void OnImageMath();
    void OnImageCompare();
    void OnClearFieldEqualization();
    void OnStandardizePalette();
    // The two-list image chooser (no caption id: its own); nothing when cancelled, else the
    // images of the two names (nullptr for a name that is no open image).
    std::optional<std::pair<CImageDoc*, CImageDoc*>> ChooseImagePair(int captionId, int firstLabelId, int secondLabelId);
    void InstallStateHooks();
    void OnFileOpenWorksheet();
    void OpenMacroDialog(bool run);
    void NewMacro(bool reportFailure);
    // The automation objects on the session bus; false only when the program was started
    // for automation and cannot serve.
    bool StartAutomationServer();

    bool m_startedForOle = false;
    bool m_firstRun = false;
    TeskCommandLineInfo m_cmd;
    CDocManager m_docs;
    CRecentFileList m_recent;
    QPointer<CDocument> m_worksheetDoc;
    QPointer<CMainFrame> m_mainFrame;
    std::unique_ptr<CWidgetPrompter> m_prompter;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<CAutomationServer> m_server;
    int m_templateBeingOpened = 0;
    int m_startupExitCode = 1;
    int m_nextImagePage = 1;
    int m_nextImageLoadOption = 4;
};

// The one application object, or nullptr outside the program (tests of headless parts).
CTeskApp* TeskApp();
