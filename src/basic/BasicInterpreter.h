#pragma once
#include "BasicAst.h"
#include "BasicHost.h"

#include <QString>
#include <memory>

namespace basic {

enum class EndReason { Completed, Halted, Error };

struct RunResult {
    EndReason reason = EndReason::Completed;
    BasicError error;  // with its line when the reason is Error
};

// The Basic interpreter: loads a macro (with a prelude such as the start code), runs one of
// its Subs on the calling thread, and takes halt and pause requests between statements.
class Interpreter {
public:
    Interpreter();
    ~Interpreter();
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    void setHost(Host* host) { m_host = host; }
    // The program's name: the default title of MsgBox and InputBox.
    void setHostName(const QString& name) { m_hostName = name; }
    void setRunControl(RunControl* control) { m_control = control; }

    // Parses the macro; false with the message and its line (in the macro, not the prelude).
    bool load(const QString& code, const QString& prelude = QString(), QString* error = nullptr,
              int* errorLine = nullptr);
    bool hasProcedure(const QString& name) const;
    // Runs the procedure (Main by default) to its end, a halt or an unhandled error.
    RunResult run(const QString& entry = QStringLiteral("Main"));
    bool isRunning() const { return m_running; }

    // Evaluates one expression against the loaded macro's globals; the result as text, or
    // the error message.
    QString evaluate(const QString& expression);

    void requestHalt();
    void requestPause();
    bool isHaltRequested() const { return m_rt && m_rt->haltRequested; }
    int currentLine() const { return m_rt ? m_rt->line : 0; }

    // "Line N: text" for messages shown to the user.
    static QString describe(const BasicError& e);

private:
    std::unique_ptr<Program> m_program;
    std::unique_ptr<Runtime> m_rt;
    Host* m_host = nullptr;
    RunControl* m_control = nullptr;
    QString m_hostName;
    bool m_running = false;
    bool m_initDone = false;

    void prepareRuntime();
};

} // namespace basic
