/*
 * Keeps one parsed Program and the Runtime built from it, and runs procedures or evaluates
 * expressions against them. A successful load replaces the program and drops the runtime;
 * prepareRuntime rebuilds it on the next use, so globals keep their values from one run to the
 * next until then. Errors and halts travel as C++ exceptions up to run, which turns them into a
 * RunResult. The ProgID registry is separate from this and shared by the whole process.
 */
#include "BasicInterpreter.h"

#include "BasicBuiltins.h"
#include "BasicParser.h"

#include <QHash>

namespace basic {

namespace {
QHash<QString, std::function<QObject*()>>& Registry()
{
    static QHash<QString, std::function<QObject*()>> r;
    return r;
}
// A value as a watch shows it: Null and objects by name rather than an error.
QString Shown(const Value& v)
{
    if (v.t == Type::Null)
        return QStringLiteral("Null");
    if (v.t == Type::Object)
        return v.obj ? QString::fromLatin1(v.obj->metaObject()->className()) : QStringLiteral("Nothing");
    // An array shows its element type and brackets; one without data counts as Variant.
    if (v.t == Type::Array)
        return TypeNameOf(v.arr ? v.arr->elemType : Type::Variant) + "()";
    return v.toStr();
}
} // namespace

// Registering a name again, in whatever case, replaces its earlier factory.
void ProgIds::Register(const QString& progId, std::function<QObject*()> factory)
{
    Registry().insert(progId.toLower(), std::move(factory));
}

void ProgIds::Unregister(const QString& progId)
{
    Registry().remove(progId.toLower());
}

QObject* ProgIds::Create(const QString& progId, bool* known)
{
    auto it = Registry().find(progId.toLower());
    if (known)
        *known = it != Registry().end();
    // An empty std::function is tested too, since calling it would throw. Through known, the
    // caller can tell this case from an unregistered name.
    if (it == Registry().end() || !*it)
        return nullptr;
    return (*it)();
}

Interpreter::Interpreter() = default;
Interpreter::~Interpreter() = default;

bool Interpreter::load(const QString& code, const QString& prelude, QString* error, int* errorLine)
{
    // Parsing into a fresh Program leaves the loaded macro and its globals untouched when the new
    // text fails.
    auto prog = std::make_unique<Program>();
    ParseFailure f;
    QStringList sources;
    if (!prelude.isEmpty())
        sources << prelude;
    sources << code;
    if (!ParseProgram(sources, prog.get(), &f)) {
        const bool inPrelude = !prelude.isEmpty() && f.unit == 0;
        if (error)
            *error = inPrelude ? QString("Start code: %1").arg(f.message) : f.message;
        if (errorLine)
            *errorLine = inPrelude ? 0 : f.line;
        return false;
    }
    m_program = std::move(prog);
    // The runtime points into the old program and its globals match that program's slots, so it
    // cannot outlive the change.
    m_rt.reset();
    m_initDone = false;
    return true;
}

bool Interpreter::hasProcedure(const QString& name) const
{
    const Procedure* p = m_program ? m_program->find(name) : nullptr;
    return p && p->defined;
}

// Needs a loaded program. The globals are set up once per load, while the host, run control and
// name are copied on every call, so a setter used between runs takes effect on the next one.
void Interpreter::prepareRuntime()
{
    if (!m_rt) {
        m_rt = std::make_unique<Runtime>();
        m_rt->program = m_program.get();
        m_rt->globals.resize(m_program->globals.size());
        for (size_t k = 0; k < m_program->globals.size(); ++k) {
            const SlotInfo& si = m_program->globals[k];
            // Typed globals start as an empty value coerced to their type, and objects as Nothing.
            // Variants and arrays keep the default Value.
            if (!si.isArray && si.type != Type::Variant)
                m_rt->globals[k] = si.type == Type::Object ? Value::Nothing() : Coerce(Value(), si.type);
        }
    }
    m_rt->host = m_host;
    m_rt->control = m_control;
    m_rt->hostName = m_hostName;
}

RunResult Interpreter::run(const QString& entry)
{
    RunResult result;
    if (!m_program) {
        result.reason = EndReason::Error;
        result.error = BasicError{ErrUndefinedProc, "No macro loaded", 0};
        return result;
    }
    // One Runtime holds the frame, line and flags of a single run, so a nested call is refused
    // before it can overwrite them.
    if (m_running) {
        result.reason = EndReason::Error;
        result.error = BasicError{ErrInvalidCall, "A macro is already running", 0};
        return result;
    }
    prepareRuntime();
    Runtime& rt = *m_rt;
    // Clears what an earlier run left, so that an old halt or pause request cannot affect this
    // one.
    rt.haltRequested = false;
    rt.pauseRequested = false;
    rt.depth = 0;
    rt.clock.start();
    rt.nextPump = 30;
    rt.stackBase = static_cast<char*>(__builtin_frame_address(0));
    m_running = true;
    // A frame for module-level code (constants and arrays) and for evaluation.
    Procedure moduleProc;
    moduleProc.name = "(module)";
    Frame top;
    top.proc = &moduleProc;
    rt.frame = &top;
    try {
        if (!m_initDone) {
            // Set before the loop, so module-level code is started once per load and later runs
            // keep the globals it set.
            m_initDone = true;
            for (const auto& s : m_program->moduleInit) {
                rt.line = s->line;
                s->exec(rt);
            }
        }
        const Procedure* p = m_program->find(entry);
        if (!p || !p->defined)
            Raise(ErrUndefinedProc, QString("Sub or Function not defined: %1").arg(entry));
        // Gives an error raised before the first statement the line of the procedure.
        rt.line = p->line;
        ExprList none;
        CallProcedure(rt, *p, none);
    } catch (BasicError& e) {
        if (e.line == 0)
            e.line = rt.line;
        result.reason = EndReason::Error;
        result.error = e;
    } catch (const HaltSignal& h) {
        // The End statement throws with byEnd set and counts as a normal finish.
        result.reason = h.byEnd ? EndReason::Completed : EndReason::Halted;
    } catch (const std::bad_alloc&) {
        // Must stand before std::exception, its base class, which would otherwise catch it.
        result.reason = EndReason::Error;
        result.error = BasicError{ErrOutOfMemory, StandardErrorText(ErrOutOfMemory), rt.line};
    } catch (const std::exception& e) {
        result.reason = EndReason::Error;
        result.error = BasicError{ErrInvalidCall, QString::fromLocal8Bit(e.what()), rt.line};
    }
    // A run's files close with it.
    rt.files.clear();
    // The frame is a local of this call, so the pointer must be cleared before returning.
    rt.frame = nullptr;
    rt.stackBase = nullptr;
    m_running = false;
    return result;
}

// With no macro loaded, the expression is evaluated against an empty program and a temporary
// Runtime. Between runs it uses the kept globals but does not run module-level code, so before the
// first run they hold just their starting values.
QString Interpreter::evaluate(const QString& expression)
{
    Program empty;
    Program* prog = m_program ? m_program.get() : &empty;
    ExprPtr e;
    ParseFailure f;
    if (!ParseExpression(expression, prog, &e, &f))
        return f.message;
    if (m_running) {
        // Evaluating in the middle of a run reads the run's own state.
        try {
            return Shown(e->eval(*m_rt));
        } catch (const BasicError& err) {
            return err.description;
        } catch (const HaltSignal&) {
            return QString();
        }
    }
    std::unique_ptr<Runtime> own;
    Runtime* rt = nullptr;
    if (m_program) {
        prepareRuntime();
        rt = m_rt.get();
    } else {
        own = std::make_unique<Runtime>();
        own->program = prog;
        rt = own.get();
    }
    Procedure moduleProc;
    Frame top;
    top.proc = &moduleProc;
    rt->frame = &top;
    rt->stackBase = static_cast<char*>(__builtin_frame_address(0));
    QString out;
    try {
        out = Shown(e->eval(*rt));
    } catch (const BasicError& err) {
        out = err.description;
    } catch (const HaltSignal&) {
    }
    rt->frame = nullptr;
    rt->stackBase = nullptr;
    return out;
}

// Ignored outside a run; during one it merely sets a flag for the running code to notice.
void Interpreter::requestHalt()
{
    if (m_rt && m_running)
        m_rt->haltRequested = true;
}

void Interpreter::requestPause()
{
    if (m_rt && m_running)
        m_rt->pauseRequested = true;
}

QString Interpreter::describe(const BasicError& e)
{
    return e.line > 0 ? QString("Line %1: %2").arg(e.line).arg(e.description) : e.description;
}

} // namespace basic
