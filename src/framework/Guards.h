#pragma once
// Counted locks of the user interface. The first live guard of a kind locks, the last one
// destroyed unlocks, so nested operations simply hold more guards.
#include <QPointer>
#include <QWidget>
#include <memory>

class CMainFrame;
class QMdiArea;

// The frame the guards and the progress bar work on: the application's main frame, or the
// one set here (tests, and the program before its frame exists). nullptr: the application's.
CMainFrame* GuardedFrame();
void SetGuardedFrame(CMainFrame* frame);

// Greys the main frame's menus while it lives.
class CMenuLockGuard {
public:
    CMenuLockGuard();
    ~CMenuLockGuard();
    CMenuLockGuard(const CMenuLockGuard&) = delete;
    CMenuLockGuard& operator=(const CMenuLockGuard&) = delete;
    static bool IsLocked();
};

// Disables every document frame while it lives, except the exempt ones.
class CFrameLockGuard {
public:
    CFrameLockGuard();
    ~CFrameLockGuard();
    CFrameLockGuard(const CFrameLockGuard&) = delete;
    CFrameLockGuard& operator=(const CFrameLockGuard&) = delete;
    static bool IsLocked();
};

// Forbids closing documents (and the program without asking) while it lives.
class CCloseLockGuard {
public:
    CCloseLockGuard();
    ~CCloseLockGuard();
    CCloseLockGuard(const CCloseLockGuard&) = delete;
    CCloseLockGuard& operator=(const CCloseLockGuard&) = delete;
    static bool IsLocked();
};

// One of each, for the life of an operation.
class CBusyGuard {
public:
    CBusyGuard();
    ~CBusyGuard();
    CBusyGuard(const CBusyGuard&) = delete;
    CBusyGuard& operator=(const CBusyGuard&) = delete;

private:
    std::unique_ptr<CMenuLockGuard> m_menu;
    std::unique_ptr<CFrameLockGuard> m_frame;
    std::unique_ptr<CCloseLockGuard> m_close;
};

// Keeps one document frame usable under a frame lock while it lives (the frame of the
// image a modeless tool dialog works on).
class CFrameExemption {
public:
    explicit CFrameExemption(QWidget* frame);
    ~CFrameExemption();
    CFrameExemption(const CFrameExemption&) = delete;
    CFrameExemption& operator=(const CFrameExemption&) = delete;

private:
    QPointer<QWidget> m_frame;
};

bool IsFrameExempt(const QWidget* frame);
// What a document frame's enabled state should be now; frames made while a lock is held
// ask this.
bool FrameShouldBeEnabled(const QWidget* frame);
// Brings every frame of the MDI area in line with the frame lock and the exemptions.
void ApplyFrameLock(QMdiArea* area);
