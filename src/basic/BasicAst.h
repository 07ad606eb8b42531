#pragma once
// The syntax tree of a loaded macro. Names are resolved while parsing: a variable becomes a
// slot number, a call the procedure or built-in it names, so nothing is looked up by name
// while the macro runs.
#include "BasicValue.h"

#include <QElapsedTimer>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include <QFile>

namespace basic {

class Host;
struct Runtime;
struct Procedure;

struct Expr {
    int line = 0;
    virtual ~Expr() = default;
    virtual Value eval(Runtime& rt) const = 0;
    // The variable itself, for ByRef arguments; null when the expression is no variable.
    virtual Value* ref(Runtime& rt) const { (void)rt; return nullptr; }
    // The value in place, without a copy, for literals, variables and elements; else null.
    virtual const Value* peek(Runtime& rt) const { (void)rt; return nullptr; }
    // No calls inside: evaluating it changes nothing.
    virtual bool pure() const { return false; }
    virtual bool assignable() const { return false; }
    virtual void assign(Runtime& rt, Value v, bool isSet) const;
    // Called as a statement: a member without parentheses is then a method call.
    virtual void execAsStatement(Runtime& rt) const { eval(rt); }
};
using ExprPtr = std::unique_ptr<Expr>;
using ExprList = std::vector<ExprPtr>;

enum class Flow { Normal, ExitFor, ExitDo, ExitProc, GoTo, Resume, ResumeNext };

struct Stmt {
    int line = 0;
    virtual ~Stmt() = default;
    virtual Flow exec(Runtime& rt) const = 0;
};
using StmtPtr = std::unique_ptr<Stmt>;

struct Block {
    std::vector<StmtPtr> stmts;
    std::vector<std::pair<int, int>> labels;  // label id, statement index
    int find(int label) const
    {
        for (const auto& l : labels)
            if (l.first == label)
                return l.second;
        return -1;
    }
};

struct SlotInfo {
    QString name;
    Type type = Type::Variant;
    bool isArray = false;
    bool isConst = false;
};

struct Param {
    QString name;
    int slot = 0;
    Type type = Type::Variant;
    bool byRef = true;
    bool optional = false;
    bool isArray = false;
    ExprPtr defaultValue;
};

struct Procedure {
    QString name;
    bool isFunction = false;
    Type returnType = Type::Variant;
    std::vector<Param> params;
    std::vector<SlotInfo> vars;  // parameters first, then the result, then locals
    int resultSlot = -1;
    Block body;
    bool defined = false;
    int line = 0;
    std::vector<QString> labelNames;
};

struct Program {
    std::vector<std::unique_ptr<Procedure>> procs;
    std::map<QString, Procedure*> byName;  // lower-case name
    std::vector<SlotInfo> globals;
    std::vector<StmtPtr> moduleInit;       // module-level Dim and Const, run before the entry
    Procedure* find(const QString& name) const
    {
        auto it = byName.find(name.toLower());
        return it == byName.end() ? nullptr : it->second;
    }
};

enum class ErrorMode { None, ResumeNext, GoTo };

struct Frame {
    const Procedure* proc = nullptr;
    std::vector<Value> vals;
    std::vector<Value*> vars;
    ErrorMode mode = ErrorMode::None;
    int handlerLabel = -1;
    bool inHandler = false;
    int gotoLabel = -1;     // target of a pending GoTo flow
    std::vector<Value> with;  // objects of the open With blocks
};

// Thrown to end a run: Halt from the user or End in the macro; no handler catches it.
struct HaltSignal {
    bool byEnd = false;
};

// The run's controller: pumps events and holds a paused run.
class RunControl {
public:
    virtual ~RunControl() = default;
    virtual void pump() = 0;
    virtual void pause(int line) = 0;
};

struct OpenFile {
    std::unique_ptr<QFile> file;
    int mode = 0;  // 1 input, 2 output, 3 append
    QString pending;  // text read ahead by Input #
};

struct Runtime {
    const Program* program = nullptr;
    Frame* frame = nullptr;
    std::vector<Value> globals;
    Host* host = nullptr;
    RunControl* control = nullptr;
    QString hostName;
    BasicError err;        // the Err object
    int line = 0;
    int errorLine = 0;
    bool haltRequested = false;
    bool pauseRequested = false;
    uint32_t tick = 0;
    QElapsedTimer clock;
    qint64 nextPump = 0;
    int depth = 0;
    char* stackBase = nullptr;
    std::map<int, OpenFile> files;
    QStringList dirMatches;
    int dirPos = 0;
    uint32_t rndSeed = 0x50000;
    double lastRnd = 0;

    // Between statements: honours halt and pause, pumps events every few tens of ms.
    void checkpoint()
    {
        if (haltRequested || pauseRequested || ((++tick & 255) == 0))
            slowCheckpoint();
    }
    void slowCheckpoint();
    Value& slot(int index) { return *frame->vars[size_t(index)]; }
};

Flow ExecBlock(Runtime& rt, const Block& b, size_t from = 0);
Value CallProcedure(Runtime& rt, const Procedure& p, const ExprList& args);

} // namespace basic
