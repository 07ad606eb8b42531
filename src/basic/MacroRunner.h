#pragma once
#include "BasicInterpreter.h"

#include <QObject>
#include <QPointer>

class QEventLoop;

namespace basic {

// Runs macros on the UI thread, one at a time program-wide. start() returns once the run is
// scheduled; the run then goes on from the event loop, pumping events every few tens of
// milliseconds so that the user can pause, halt and see paints. The notifications are
// queued, so their handlers see the state already changed: runStarted, then any number of
// runPaused and runResumed, then runEnded.
class MacroRunner : public QObject, private RunControl {
    Q_OBJECT
public:
    explicit MacroRunner(QObject* parent = nullptr);
    ~MacroRunner() override;

    void setHost(Host* host) { m_host = host; m_interp.setHost(host); }
    void setHostName(const QString& name) { m_hostName = name; m_interp.setHostName(name); }
    QString hostName() const { return m_hostName; }
    // Code loaded into every run beside the macro (the start code).
    void setPrelude(const QString& code) { m_prelude = code; }

    // Parses the code and schedules its Main. False when another run is active or the code
    // does not parse; the parse error is then shown (with its line) and runError emitted.
    bool start(QObject* doc, const QString& code, QString* error = nullptr, int* errorLine = nullptr);
    // Resumes a paused run of this document, or starts one.
    bool startOrResume(QObject* doc, const QString& code);
    void requestPause();
    void requestHalt();
    void resume();

    bool isRunning(const QObject* doc = nullptr) const;
    bool isPaused(const QObject* doc = nullptr) const;
    int pausedLine() const { return m_pauseLine; }
    Interpreter& interpreter() { return m_interp; }

    // The runner whose macro is running, program-wide, or null.
    static MacroRunner* active();

signals:
    void runStarted(QObject* doc);
    void runPaused(QObject* doc);
    void runResumed(QObject* doc);
    void runEnded(QObject* doc, basic::EndReason reason);
    // A macro that does not parse or a runtime error: the line (1-based) and the message.
    void runError(QObject* doc, int line, const QString& message);

private:
    void execute();
    void pump() override;
    void pause(int line) override;
    void post(std::function<void()> emitter);

    Interpreter m_interp;
    Host* m_host = nullptr;
    QString m_hostName;
    QString m_prelude;
    QPointer<QObject> m_doc;
    QObject* m_docKey = nullptr;
    bool m_scheduled = false;
    bool m_haltPending = false;
    bool m_paused = false;
    bool m_inPump = false;
    int m_pauseLine = 0;
    QEventLoop* m_pauseLoop = nullptr;
};

} // namespace basic
