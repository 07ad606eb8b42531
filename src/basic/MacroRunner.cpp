/*
 * Loads a macro, schedules its Main on the event loop and reports progress through signals. A
 * successful start claims the program-wide s_active slot, and execute frees it after the run.
 * Meanwhile the interpreter calls back into pump to process events and into pause, which blocks in
 * a nested event loop until resume or requestHalt quits it.
 */
#include "MacroRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace basic {

namespace {
MacroRunner* s_active = nullptr;
}

MacroRunner::MacroRunner(QObject* parent) : QObject(parent)
{
    m_interp.setRunControl(this);
}

MacroRunner::~MacroRunner()
{
    if (s_active == this)
        s_active = nullptr;
}

MacroRunner* MacroRunner::active()
{
    return s_active;
}

void MacroRunner::post(std::function<void()> emitter)
{
    // Queued with this runner as context, so calls still waiting are dropped if the runner is
    // destroyed.
    QMetaObject::invokeMethod(this, std::move(emitter), Qt::QueuedConnection);
}

bool MacroRunner::start(QObject* doc, const QString& code, QString* error, int* errorLine)
{
    // Refused without a message or runError; the caller sees only false.
    if (s_active)
        return false;
    QString msg;
    int line = 0;
    if (!m_interp.load(code, m_prelude, &msg, &line)) {
        if (error)
            *error = msg;
        if (errorLine)
            *errorLine = line;
        const QString text = line > 0 ? QString("Line %1: %2").arg(line).arg(msg) : msg;
        if (m_host)
            m_host->msgBox(text, vbExclamation, m_hostName);
        emit runError(doc, line, msg);
        return false;
    }
    if (!m_interp.hasProcedure("Main")) {
        const QString text = QStringLiteral("Sub Main not found");
        if (error)
            *error = text;
        if (m_host)
            m_host->msgBox(text, vbExclamation, m_hostName);
        emit runError(doc, 0, text);
        return false;
    }
    s_active = this;
    m_doc = doc;
    m_docKey = doc;
    m_scheduled = true;
    m_haltPending = false;
    // Posted before the timer is set, and the zero delay lets start() return before the macro
    // begins.
    post([this, doc] { emit runStarted(doc); });
    QTimer::singleShot(0, this, &MacroRunner::execute);
    return true;
}

bool MacroRunner::startOrResume(QObject* doc, const QString& code)
{
    if (isPaused(doc)) {
        resume();
        return true;
    }
    return start(doc, code);
}

void MacroRunner::execute()
{
    QObject* doc = m_docKey;
    RunResult r;
    // A halt that came between start() and this call: Main is not run, but runEnded still follows.
    if (m_haltPending) {
        r.reason = EndReason::Halted;
    } else {
        r = m_interp.run("Main");
    }
    m_scheduled = false;
    m_haltPending = false;
    if (r.reason == EndReason::Error) {
        // Shown while the run still counts as active, so nothing else starts meanwhile.
        if (m_host)
            m_host->msgBox(Interpreter::describe(r.error), vbExclamation, m_hostName);
        const int line = r.error.line;
        const QString text = r.error.description;
        post([this, doc, line, text] { emit runError(doc, line, text); });
    }
    // Cleared before runEnded is posted, so a handler of it can start another run.
    s_active = nullptr;
    m_docKey = nullptr;
    m_doc = nullptr;
    const EndReason reason = r.reason;
    post([this, doc, reason] { emit runEnded(doc, reason); });
}

void MacroRunner::requestPause()
{
    if (s_active == this && !m_paused)
        m_interp.requestPause();
}

void MacroRunner::requestHalt()
{
    if (s_active != this)
        return;
    // The run is scheduled but the interpreter has not begun, so the wish is kept for execute().
    if (!m_interp.isRunning()) {
        m_haltPending = true;
        return;
    }
    m_interp.requestHalt();
    if (m_pauseLoop)
        m_pauseLoop->quit();
}

void MacroRunner::resume()
{
    if (m_pauseLoop)
        m_pauseLoop->quit();
}

bool MacroRunner::isRunning(const QObject* doc) const
{
    return s_active == this && (!doc || doc == m_docKey);
}

bool MacroRunner::isPaused(const QObject* doc) const
{
    return isRunning(doc) && m_paused;
}

void MacroRunner::pump()
{
    // Event handlers run from here can lead back into pump; the inner call returns at once.
    if (m_inPump)
        return;
    m_inPump = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    m_inPump = false;
}

void MacroRunner::pause(int line)
{
    if (m_pauseLoop)
        return;
    QObject* doc = m_docKey;
    m_paused = true;
    m_pauseLine = line;
    post([this, doc] { emit runPaused(doc); });
    QEventLoop loop;
    // Points to a local loop, so it must be null again before this method returns. Until then it
    // also turns away a nested pause.
    m_pauseLoop = &loop;
    loop.exec();
    m_pauseLoop = nullptr;
    m_paused = false;
    // Halted while paused: the end notification follows, without a resume.
    if (!m_interp.isHaltRequested())
        post([this, doc] { emit runResumed(doc); });
}

} // namespace basic
