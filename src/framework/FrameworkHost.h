#pragma once
// What the framework and the folders above it ask of the application, which implements it.
// Outside the program (tests of single parts) there is no host and callers fall back to the
// options or do nothing.
#include <QList>
#include <QString>

class CDocManager;
class CDocTemplate;
class CDocument;
class CMacroDocument;
class CMainFrame;
class CRecentFileList;
class QPrinter;

// The ids of the four document templates.
enum TemplateId : int {
    kImageTemplate = 129,
    kWorksheetTemplate = 600,
    kMacroTemplate = 133,
    kGraphTemplate = 157,
};

class CFrameworkHost {
public:
    virtual ~CFrameworkHost() = default;

    virtual CMainFrame* MainFrame() const = 0;
    virtual CDocManager& DocManager() = 0;

    // The mouse mode of every image window (option "Mode") and the annotation tool.
    virtual int GetMouseMode() const = 0;
    virtual void SetMouseMode(int mode) = 0;
    virtual int GetAnnotationTool() const = 0;
    virtual void SetAnnotationTool(int tool) = 0;

    // Documents of the kinds the framework cannot name.
    virtual CMacroDocument* GetMacroDoc() const = 0;
    virtual QList<CDocument*> MacroDocuments() const = 0;
    // The open worksheet, or nullptr; Get makes one when none is open.
    virtual CDocument* FindWorksheetDoc() = 0;
    virtual CDocument* GetWorksheetDoc() = 0;
    virtual void ForgetWorksheetDoc() = 0;
    virtual void RedrawGraph() = 0;

    // The recent-file list (image paths only).
    virtual CRecentFileList& RecentFiles() = 0;
    virtual void SaveRecentFiles() const = 0;
    virtual void AddToRecentFileList(const QString& path) = 0;
    virtual void AddRecentFile(const QString& path) = 0;
    virtual void OpenDroppedFile(const QString& path) = 0;

    // How the next image opens: its page (from 1) and the kit's load option.
    virtual int NextImagePage() const = 0;
    virtual int NextImageLoadOption() const = 0;

    virtual QPrinter* Printer() = 0;
    // Runs a macro file; 0 or a message id.
    virtual int RunMacroFile(const QString& path) = 0;
    virtual void OnMacroEnd() = 0;
};

// The program's host, or nullptr outside the program.
CFrameworkHost* FrameworkHost();
void SetFrameworkHost(CFrameworkHost* host);

// The host's mouse mode, or the option where there is no host.
int CurrentMouseMode();
void SetCurrentMouseMode(int mode);

// The mouse mode for the life of a scope, put back however the scope ends.
class CMouseModeScope {
public:
    explicit CMouseModeScope(int mode) : m_kept(CurrentMouseMode()) { SetCurrentMouseMode(mode); }
    ~CMouseModeScope() { SetCurrentMouseMode(m_kept); }
    CMouseModeScope(const CMouseModeScope&) = delete;
    CMouseModeScope& operator=(const CMouseModeScope&) = delete;

private:
    int m_kept;
};
