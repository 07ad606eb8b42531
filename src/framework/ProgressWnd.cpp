/*
 * Shows progress in the status bar and lets waiting events run from the same call. SetProgress and
 * SetProgressId go through Report, where Keep stores the position and asks whether an update is
 * due; only then is the text built and Show called. Show creates the bar and takes the locks the
 * first time, then pumps. Finish empties the bar for reuse, while the destructor removes it and
 * restores the status bar.
 */
#include "ProgressWnd.h"

#include "Guards.h"
#include "MainFrame.h"
#include "PumpHelper.h"

#include "core/ErrorReport.h"
#include "core/MacroState.h"
#include "core/MessageIds.h"
#include "core/ProgressThrottle.h"
#include "core/StringTable.h"

#include <QEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace {
// The bar leaves the first part of the message pane to the text.
constexpr int kTextRoom = 280;
}

CProgressWnd::CProgressWnd(bool cancellable) : m_cancellable(cancellable) {}

CProgressWnd::~CProgressWnd()
{
    // Without a bar the status bar was left as it was. The locks are members, so they are let go
    // only after this body has run.
    if (!m_created)
        return;
    Finish();
    if (m_statusBar) {
        m_statusBar->removeEventFilter(this);
        if (!m_statusBarWasVisible)
            m_statusBar->hide();
    }
    m_busy = false;
    delete m_bar.data();
}

QProgressBar* CProgressWnd::Bar() const { return m_bar; }

bool CProgressWnd::Create()
{
    if (m_created)
        return true;
    if (!m_statusBar) {
        CMainFrame* frame = GuardedFrame();
        if (!frame)
            return false;
        m_statusBar = frame->statusBar();
        m_statusBarWasVisible = m_statusBar->isVisible();
        if (!m_statusBarWasVisible)
            m_statusBar->show();
    }
    m_bar = new QProgressBar(m_statusBar);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    placeBar();
    m_bar->show();
    m_statusBar->installEventFilter(this);
    if (m_cancellable)
        m_suffix = StringTable::Get(20362);
    m_created = true;
    return true;
}

void CProgressWnd::placeBar()
{
    if (!m_bar || !m_statusBar)
        return;
    // The message pane ends where the first of the status bar's other widgets begins.
    int right = m_statusBar->width();
    // In a status bar 800 wide with widgets at 650 and 720, `right` becomes 650 and the bar 370
    // wide; a status bar narrower than 280 gives width 0.
    for (QObject* child : m_statusBar->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w != m_bar && w->isVisible() && !w->isWindow() && w->x() > kTextRoom)
            right = std::min(right, w->x());
    }
    const QRect pane = m_statusBar->contentsRect();
    m_bar->setGeometry(kTextRoom, pane.top(), std::max(0, right - kTextRoom), std::max(0, pane.height() - 1));
}

bool CProgressWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_statusBar && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
        placeBar();
    return false;
}

bool CProgressWnd::SetProgress(long long position, long long total, const QString& text, bool reportCancel)
{
    return Report(position, total, [&text]() -> const QString& { return text; }, reportCancel);
}

bool CProgressWnd::Keep(long long position, long long total)
{
    // Set while Show runs, so an update reached from its pump leaves even the position alone.
    if (m_busy)
        return false;
    // 64-bit: callers pass pixel counts of large images.
    long long pos = m_subStart;
    // After SetSubRange(50, 75), 3 of 4 gives 50 + 25 * 3 / 4 = 68; dividing first would give 50.
    // A total of 0 stays at the start.
    if (total != 0)
        pos = m_subStart + (long long)m_subWidth * position / total;
    m_position = int(std::clamp(pos, 0LL, 100LL));
    return ProgressThrottle::Due();
}

bool CProgressWnd::Show(const QString& text, bool reportCancel)
{
    m_busy = true;
    // The result is not needed: without a main frame the pump still runs and can still report a
    // cancel.
    Create();
    if (!m_menuLock) {
        m_closeLock = std::make_unique<CCloseLockGuard>();
        m_menuLock = std::make_unique<CMenuLockGuard>();
    }
    if (m_statusBar)
        m_statusBar->showMessage(text + m_suffix);
    if (m_bar)
        m_bar->setValue(m_position);
    const bool cancelled = PumpHelper::Pump(m_cancellable);
    if (cancelled) {
        // m_busy is still set, so updates triggered by the message or by ending the macros are
        // ignored too.
        if (reportCancel)
            ReportError(kMsgCancelled);
        if (MacroState::IsMacroRunning())
            MacroState::EndAllMacros();
    }
    m_busy = false;
    return cancelled;
}

bool CProgressWnd::SetProgressId(long long position, long long total, int stringId, bool reportCancel)
{
    return Report(position, total, [stringId] {
        QString text;
        if (!StringTable::Lookup(stringId, &text))
            text = QStringLiteral("Working...");
        return text;
    }, reportCancel);
}

int CProgressWnd::SetSubRange(int start, int end)
{
    // Replaces the earlier range rather than nesting in it; the bar moves only with the next
    // update.
    m_subStart = start;
    m_subWidth = end - start;
    return start;
}

void CProgressWnd::Finish()
{
    if (!m_created)
        return;
    // Without the full range, position 0 would land on the start of the last sub-range, such as
    // 50.
    SetSubRange(0, 100);
    SetProgress(0, 100, QString(), false);
    // Empty even when that update was not due.
    if (m_bar)
        m_bar->setValue(m_position);
    // Painted with the next events: painting now would paint every window the operation
    // changed, and a macro's next step may change them again.
    if (m_statusBar)
        m_statusBar->clearMessage();
}
