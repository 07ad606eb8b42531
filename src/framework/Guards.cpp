/*
 * Counts nested locks on menus, document frames and closing, and passes only the first lock and
 * the last unlock on to the guarded main frame. Frame locks go through ApplyFrameLock, which works
 * out each subwindow's state from the current count and the list of exempt widgets, so it can be
 * run again whenever either changes. The counters are plain globals without synchronisation, so
 * guards belong on the GUI thread.
 */
#include "Guards.h"

#include "FrameworkHost.h"
#include "MainFrame.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <vector>

namespace {
int g_menuLocks = 0;
int g_frameLocks = 0;
int g_closeLocks = 0;
QPointer<CMainFrame> g_frame;
// Tells a frame that was set and has since been destroyed from none set: the first gives nullptr,
// the second falls back to the host's frame.
bool g_frameSet = false;

std::vector<QPointer<QWidget>>& exemptFrames()
{
    static std::vector<QPointer<QWidget>> frames;
    return frames;
}

void applyFrames()
{
    if (CMainFrame* f = GuardedFrame())
        ApplyFrameLock(f->MdiArea());
}
} // namespace

CMainFrame* GuardedFrame()
{
    if (g_frameSet)
        return g_frame;
    CFrameworkHost* app = FrameworkHost();
    return app ? app->MainFrame() : nullptr;
}

void SetGuardedFrame(CMainFrame* frame)
{
    g_frame = frame;
    g_frameSet = frame != nullptr;
}

namespace {
// A lock acts on the 0 to 1 and 1 to 0 steps of its count only.
void lockOne(int& count, void (*apply)(bool unlocked))
{
    // The count moves before apply runs, because the frame lock reads it. Two nested guards take
    // it through 0, 1, 2, 1, 0, and apply runs at the first 1 and the last 0.
    if (++count == 1)
        apply(false);
}

void unlockOne(int& count, void (*apply)(bool unlocked))
{
    if (--count == 0)
        apply(true);
}

void applyMenus(bool enabled)
{
    if (CMainFrame* f = GuardedFrame())
        f->SetMenusEnabled(enabled);
}

void applyClose(bool allowed)
{
    if (CMainFrame* f = GuardedFrame())
        f->SetCloseAllowed(allowed);
}

void applyFrameLock(bool) { applyFrames(); }
} // namespace

CMenuLockGuard::CMenuLockGuard() { lockOne(g_menuLocks, applyMenus); }
CMenuLockGuard::~CMenuLockGuard() { unlockOne(g_menuLocks, applyMenus); }
bool CMenuLockGuard::IsLocked() { return g_menuLocks > 0; }

CFrameLockGuard::CFrameLockGuard() { lockOne(g_frameLocks, applyFrameLock); }
CFrameLockGuard::~CFrameLockGuard() { unlockOne(g_frameLocks, applyFrameLock); }
bool CFrameLockGuard::IsLocked() { return g_frameLocks > 0; }

CCloseLockGuard::CCloseLockGuard() { lockOne(g_closeLocks, applyClose); }
CCloseLockGuard::~CCloseLockGuard() { unlockOne(g_closeLocks, applyClose); }
bool CCloseLockGuard::IsLocked() { return g_closeLocks > 0; }

CBusyGuard::CBusyGuard()
    : m_menu(std::make_unique<CMenuLockGuard>()),
      m_frame(std::make_unique<CFrameLockGuard>()),
      m_close(std::make_unique<CCloseLockGuard>())
{
}

CBusyGuard::~CBusyGuard()
{
    // Explicit resets release menus, then frames, then closing; default member destruction would
    // run the other way round.
    m_menu.reset();
    m_frame.reset();
    m_close.reset();
}

CFrameExemption::CFrameExemption(QWidget* frame) : m_frame(frame)
{
    exemptFrames().push_back(m_frame);
    if (g_frameLocks > 0)
        applyFrames();
}

CFrameExemption::~CFrameExemption()
{
    auto& frames = exemptFrames();
    // Remove this registration only: the same frame may be exempt twice.
    auto it = std::find_if(frames.begin(), frames.end(), [this](const QPointer<QWidget>& p) { return p == m_frame; });
    if (it != frames.end())
        frames.erase(it);
    std::erase_if(frames, [](const QPointer<QWidget>& p) { return p.isNull(); });
    if (g_frameLocks > 0)
        applyFrames();
}

bool IsFrameExempt(const QWidget* frame)
{
    if (!frame)
        return false;
    const auto& frames = exemptFrames();
    return std::any_of(frames.begin(), frames.end(), [frame](const QPointer<QWidget>& p) {
        // Kinship counts both ways, so exempting a widget inside a subwindow also keeps that
        // subwindow enabled, which it needs because a disabled parent disables its children.
        return p && (p == frame || p->isAncestorOf(frame) || frame->isAncestorOf(p));
    });
}

bool FrameShouldBeEnabled(const QWidget* frame) { return g_frameLocks == 0 || IsFrameExempt(frame); }

void ApplyFrameLock(QMdiArea* area)
{
    if (!area)
        return;
    for (QMdiSubWindow* w : area->subWindowList())
        w->setEnabled(FrameShouldBeEnabled(w));
}
