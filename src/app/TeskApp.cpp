#include "TeskApp.h"

#include "ErrorReport.h"
#include "MacroState.h"
#include "MainFrame.h"
#include "OptionTable.h"
#include "Paths.h"
#include "Settings.h"
#include "StringTable.h"
#include "WidgetPrompter.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
CTeskApp* g_app = nullptr;
}

CTeskApp* TeskApp() { return g_app; }

CTeskApp::CTeskApp() { g_app = this; }

CTeskApp::~CTeskApp()
{
    SetDefaultPrompter(nullptr);
    SetMainWindowVisibleQuery({});
    delete m_mainFrame.data();
    if (g_app == this)
        g_app = nullptr;
}

bool CTeskApp::InitInstance(const QStringList& args)
{
    const QStringList params = args.mid(1);

    // A first pass only decides the splash; switches are reported on the second.
    TeskCommandLineInfo pre;
    pre.Parse(params, false);

    QCoreApplication::setOrganizationName(StringTable::Get(20106));
    QCoreApplication::setApplicationName(StringTable::Get(57344));

    m_prompter = std::make_unique<CWidgetPrompter>();
    SetDefaultPrompter(m_prompter.get());

    CheckFirstRun();
    OptionTable::DefineOptions();

    m_mainFrame = new CMainFrame(this);
    SetMainWindowVisibleQuery([this] { return m_mainFrame && m_mainFrame->isVisible(); });
    QCoreApplication::setApplicationName(StringTable::Get(128));

    m_cmd = TeskCommandLineInfo();
    m_cmd.Parse(params);

    if (InitializeSettings(m_cmd) != 0)
        return false;

    m_startedForOle = m_cmd.embedding || m_cmd.automation;
    if (!m_startedForOle) {
        m_mainFrame->show();
        m_mainFrame->RestorePlacement();
    }

    if (InitializeSession(m_cmd) != 0)
        return false;
    m_mainFrame->setAcceptDrops(true);
    return true;
}

int CTeskApp::ExitInstance()
{
    if (!OptionTable::IntOptions().empty())
        OptionTable::SaveOptions();
    return 0;
}

void CTeskApp::OnAppExit()
{
    if (MacroState::IsRecording()) {
        ReportError(10004);
        return;
    }
    if (m_mainFrame)
        m_mainFrame->close();
}

void CTeskApp::CheckFirstRun()
{
    m_firstRun = CSettings::GetString("Settings", "HasExecuted", QString()).isEmpty();
    if (m_firstRun) {
        CSettings::WriteString("Settings", "HasExecuted", "Yes");
        CSettings::Sync();
    }
}

int CTeskApp::InitializeSettings(const TeskCommandLineInfo&)
{
    SetErrorTitle(57344);
    return 0;
}

int CTeskApp::ApplyFirstRunDefaults()
{
    if (m_mainFrame)
        m_mainFrame->OnFirstRun();
    // The program's own folder is read-only here: the default folders go under the
    // user's data folder. They are not created.
    const QString base = Paths::UserDataDir();
    Opt(StrOpt::ImageDirectory) = base + "images/";
    Opt(StrOpt::MacroDirectory) = base + "macros/";
    Opt(StrOpt::WorksheetDirectory) = base + "worksheets/";
    return 0;
}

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

void CTeskApp::SetMouseMode(int mode)
{
    Opt(IntOpt::Mode) = mode;
    if (mouseModeChanged)
        mouseModeChanged(mode);
}

int CTeskApp::InitializeSession(const TeskCommandLineInfo& cmd)
{
    if (m_firstRun)
        ApplyFirstRunDefaults();
    SetMouseMode(RestorableMode(Opt(IntOpt::Mode)));

    auto handleMacro = [](const QString& path, const std::function<int(const QString&)>& action) {
        if (!QFileInfo::exists(path)) {
            ReportErrorWithText(15009, path);
            return;
        }
        if (!action || action(path) != 0)
            ReportErrorWithText(15010, path);
    };
    if (!cmd.runMacroFile.isEmpty())
        handleMacro(cmd.runMacroFile, runMacroFile);
    else if (!cmd.loadMacroFile.isEmpty())
        handleMacro(cmd.loadMacroFile, loadMacroFile);
    return 0;
}
