/*
 * Builds the main window and decides when it may close and where it appears. Closing goes through
 * QueryClose, which can refuse; only an accepted close stores the placement. The placement travels
 * as ten comma-separated numbers that PlacementText writes and ApplyPlacementText checks and
 * applies, with the settings as the store between sessions.
 */
#include "MainFrame.h"

#include "ErrorReport.h"
#include "MacroState.h"
#include "MessageFormat.h"
#include "Prompter.h"
#include "Settings.h"
#include "StringTable.h"
#include "TeskApp.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

CMainFrame::CMainFrame(CTeskApp* app, QWidget* parent) : QMainWindow(parent), m_app(app)
{
    setWindowTitle(StringTable::Get(57344));
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    QMenu* file = menuBar()->addMenu("&File");
    QAction* exit = file->addAction("E&xit");
    exit->setData(57665);
    connect(exit, &QAction::triggered, this, [this] {
        if (m_app)
            m_app->OnAppExit();
        else
            close();
    });
    statusBar()->showMessage("Ready");
    resize(1024, 720);
}

// Returns true when the window may close. It shows messages on the way, so call it only for a real
// attempt to close. A menu lock can be overridden by answering Yes, but macro recording or a
// running macro refuses outright.
bool CMainFrame::QueryClose()
{
    if (!m_menusEnabled) {
        if (Prompter().MessageBox(StringTable::Get(132), StringTable::Get(57344), CPrompter::Buttons::YesNo,
                                  CPrompter::Icon::Question, false) != CPrompter::Yes)
            return false;
    }
    if (MacroState::IsRecording()) {
        ReportError(10004);
        return false;
    }
    if (MacroState::IsMacroRunning()) {
        ReportError(11005);
        return false;
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* e)
{
    if (!QueryClose()) {
        e->ignore();
        return;
    }
    // A minimized window leaves the previously stored placement untouched.
    if (!isMinimized())
        SavePlacement();
    e->accept();
}

QString CMainFrame::PlacementText() const
{
    // For a maximized or minimized window the normal geometry is stored, so that the size to
    // return to is kept. Right and bottom are written as left + width and top + height: left 100
    // and width 1024 give 1124.
    const QRect n = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    const unsigned showCmd = isMaximized() ? 3u : (isMinimized() ? 2u : 1u);
    return FormatMessageText("%u,%u,%d,%d,%d,%d,%d,%d,%d,%d",
                             {0u, showCmd, -1, -1, -1, -1, n.left(), n.top(), n.left() + n.width(), n.top() + n.height()});
}

bool CMainFrame::ApplyPlacementText(const QString& text)
{
    const QStringList parts = text.split(',');
    if (text.isEmpty() || parts.size() != 10)
        return false;
    int v[10];
    for (int i = 0; i < 10; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // QRect takes its bottom-right corner as inclusive, hence the -1: left 100 and a stored right
    // of 1124 give the width 1024 again.
    QRect r(QPoint(v[6], v[7]), QPoint(v[8] - 1, v[9] - 1));
    if (r.width() < 100 || r.height() < 100)
        return false;
    // Keep the window reachable when the stored screen is gone.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect avail = s->availableVirtualGeometry();
        if (!avail.intersects(r))
            r.moveTopLeft(avail.topLeft());
    }
    // The normal geometry is set before maximizing, so the window has it to return to. A stored
    // state of 2, minimized, opens as a normal window.
    setGeometry(r);
    if (v[1] == 3)
        showMaximized();
    return true;
}

void CMainFrame::SavePlacement()
{
    CSettings::WriteString("Settings", "WindowPos", PlacementText());
}

void CMainFrame::RestorePlacement()
{
    ApplyPlacementText(CSettings::GetString("Settings", "WindowPos", QString()));
}

void CMainFrame::OnFirstRun() {}
