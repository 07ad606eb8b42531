#pragma once
#include "MainFrame.h"
#include "TeskCommandLineInfo.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class CWidgetPrompter;

// The application object: start-up, shut-down and what the whole program shares.
class CTeskApp {
public:
    CTeskApp();
    ~CTeskApp();

    // The start-up sequence; false ends the program.
    bool InitInstance(const QStringList& args);
    // Writes every option back; returns the program's exit code.
    int ExitInstance();
    // File, Exit: refused while a macro is being recorded (10004).
    void OnAppExit();

    void CheckFirstRun();
    bool IsFirstRun() const { return m_firstRun; }
    bool IsStartedForOle() const { return m_startedForOle; }
    int InitializeSettings(const TeskCommandLineInfo& cmd);
    int InitializeSession(const TeskCommandLineInfo& cmd);
    int ApplyFirstRunDefaults();

    // The mouse mode of every image window (option "Mode").
    int GetMouseMode() const;
    void SetMouseMode(int mode);
    // Modes restored at start; any other stored mode becomes 0.
    static int RestorableMode(int stored);

    CMainFrame* MainFrame() const { return m_mainFrame; }
    const TeskCommandLineInfo& CommandLine() const { return m_cmd; }

    // Filled by the macro documents once they exist: open a macro file, and run it.
    // Each returns 0 or a message id.
    std::function<int(const QString& path)> loadMacroFile;
    std::function<int(const QString& path)> runMacroFile;
    // Told of every mode change (the image documents).
    std::function<void(int mode)> mouseModeChanged;

    int m_templateBeingOpened = 0;
    int m_nextImagePage = 1;
    int m_nextImageLoadOption = 4;

private:
    bool m_startedForOle = false;
    bool m_firstRun = false;
    TeskCommandLineInfo m_cmd;
    QPointer<CMainFrame> m_mainFrame;
    std::unique_ptr<CWidgetPrompter> m_prompter;
};

// The one application object, or nullptr outside the program (tests of headless parts).
CTeskApp* TeskApp();
