#pragma once
// The progress bar of a long operation, in the left part of the main frame's status bar.
// An update that is due (ProgressThrottle) shows the text, moves the bar and lets waiting
// events through the pump; a cancellable window turns Esc into a cancel. Updates between
// two due ones only keep their position, so callers may report as often as they like and
// hand over a text they format only when it is shown. Nested operations share the bar
// through sub-ranges. From its first shown update on the window holds the menu and close
// locks, so that they change once per operation, not once per update.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class CCloseLockGuard;
class CMenuLockGuard;
class QProgressBar;
class QStatusBar;

class CProgressWnd : public QObject {
public:
    explicit CProgressWnd(bool cancellable);
    ~CProgressWnd() override;
    CProgressWnd(const CProgressWnd&) = delete;
    CProgressWnd& operator=(const CProgressWnd&) = delete;

    // True when the user cancelled with Esc; then, with `reportCancel`, kMsgCancelled has been
    // shown, and a running macro is halted. An update reached from the pump of another
    // update does nothing and returns false.
    bool SetProgress(long long position, long long total, const QString& text, bool reportCancel);
    // The same with a text made by `text()` only when the update is shown.
    template <class MakeText>
    bool Report(long long position, long long total, MakeText&& text, bool reportCancel)
    {
        if (!Keep(position, total))
            return false;
        return Show(text(), reportCancel);
    }
    // The text of the string id, or "Working..." when the table has none.
    bool SetProgressId(long long position, long long total, int stringId, bool reportCancel);
    // The next positions fill the bar from start to end (0 to 100). Returns start.
    int SetSubRange(int start, int end);
    void Finish();

    // Whether the bar exists (it is made at the first shown update); tries to make it.
    bool Create();
    bool IsCancellable() const { return m_cancellable; }
    // Where the last update put the bar (0 to 100), shown or not.
    int Position() const { return m_position; }
    QProgressBar* Bar() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Keeps the position; true when the update is to be shown now.
    bool Keep(long long position, long long total);
    bool Show(const QString& text, bool reportCancel);
    void placeBar();

    int m_subWidth = 100;
    int m_subStart = 0;
    bool m_statusBarWasVisible = true;
    QPointer<QStatusBar> m_statusBar;
    bool m_cancellable;
    QString m_suffix;
    bool m_created = false;
    bool m_busy = false;
    int m_position = 0;
    QPointer<QProgressBar> m_bar;
    std::unique_ptr<CMenuLockGuard> m_menuLock;
    std::unique_ptr<CCloseLockGuard> m_closeLock;
};
