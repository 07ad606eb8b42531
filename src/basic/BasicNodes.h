#pragma once
// The node kinds of the syntax tree and how each one runs.
#include "BasicAst.h"
#include "BasicBridge.h"

namespace basic {

struct BuiltinDef;

struct LitExpr : Expr {
    Value v;
    explicit LitExpr(Value x) : v(std::move(x)) {}
    Value eval(Runtime&) const override { return v; }
    const Value* peek(Runtime&) const override { return &v; }
    bool pure() const override { return true; }
};

// A variable of the running procedure (local) or of the module (global).
struct VarExpr : Expr {
    int slot = 0;
    bool global = false;
    Type type = Type::Variant;
    Value eval(Runtime& rt) const override { return *ref(rt); }
    Value* ref(Runtime& rt) const override { return global ? &rt.globals[size_t(slot)] : rt.frame->vars[size_t(slot)]; }
    const Value* peek(Runtime& rt) const override { return ref(rt); }
    bool pure() const override { return true; }
    bool assignable() const override { return true; }
    void assign(Runtime& rt, Value v, bool isSet) const override;
};

// An array element found once for a by-reference argument: its array and indexes, so that
// the value goes back to that element after the call, whatever the call did to the array.
struct ElementRef {
    std::shared_ptr<ArrayData> array;
    std::vector<int64_t> indexes;
    Value value;  // what the element held
    // Skipped when the element no longer exists.
    void store(Value v) const;
};

struct IndexExpr : Expr {
    std::unique_ptr<VarExpr> base;
    ExprList idx;
    Value eval(Runtime& rt) const override;
    const Value* peek(Runtime& rt) const override { return &element(rt, nullptr); }
    bool pure() const override
    {
        for (const auto& e : idx)
            if (!e->pure())
                return false;
        return true;
    }
    bool assignable() const override { return true; }
    void assign(Runtime& rt, Value v, bool isSet) const override;
    Value& element(Runtime& rt, Type* elemType) const;
    ElementRef locate(Runtime& rt) const;

private:
    ArrayData& array(Runtime& rt) const;
    int64_t index(Runtime& rt, size_t k) const;
};

struct CallExpr : Expr {
    Procedure* proc = nullptr;
    QString name;
    ExprList args;  // a null entry is an omitted argument
    Value eval(Runtime& rt) const override;
};

struct BuiltinExpr : Expr {
    const BuiltinDef* def = nullptr;
    ExprList args;
    Value eval(Runtime& rt) const override;
};

struct MemberExpr : Expr {
    ExprPtr object;  // null inside With: the With object
    QString name;
    ExprList args;
    bool parens = false;
    mutable MemberCache cache;
    Value eval(Runtime& rt) const override { return call(rt, false); }
    void execAsStatement(Runtime& rt) const override { call(rt, true); }
    bool assignable() const override { return true; }
    void assign(Runtime& rt, Value v, bool isSet) const override;
    Value call(Runtime& rt, bool asStatement) const;
    QObject* target(Runtime& rt) const;
};

// Err, Err.Number, Err.Description, Err.Source, Err.Clear, Err.Raise.
struct ErrExpr : Expr {
    QString member;  // lower case; empty for Err alone
    ExprList args;
    Value eval(Runtime& rt) const override;
    bool assignable() const override { return member == "number" || member == "description" || member == "source"; }
    void assign(Runtime& rt, Value v, bool isSet) const override;
};

enum class Op {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Cat, Eq, Ne, Lt, Gt, Le, Ge, And, Or, Xor, Eqv, Imp, Is, Like
};

struct UnaryExpr : Expr {
    bool isNot = false;
    ExprPtr a;
    Value eval(Runtime& rt) const override;
    bool pure() const override { return a->pure(); }
};

struct BinaryExpr : Expr {
    Op op = Op::Add;
    ExprPtr a, b;
    bool simpleB = false;  // b has no side effects, so a may be read in place
    Value eval(Runtime& rt) const override;
    bool pure() const override { return simpleB && a->pure(); }
};

Value Binary(Op op, const Value& x, const Value& y);
// -1, 0 or 1; null in *isNull when either side is Null.
int Compare(const Value& x, const Value& y, bool* isNull);

// ---- statements

struct AssignStmt : Stmt {
    ExprPtr target, value;
    bool isSet = false;
    const VarExpr* plainVariant = nullptr;  // a Variant variable target: stored without coercion
    Flow exec(Runtime& rt) const override;
};

struct ExprStmt : Stmt {
    ExprPtr e;
    Flow exec(Runtime& rt) const override { e->execAsStatement(rt); return Flow::Normal; }
};

struct DimItem {
    std::unique_ptr<VarExpr> var;
    ExprList lower, upper;  // per dimension; a null lower means the Option Base
    int base = 0;
    bool dynamic = false;   // Dim a() or ReDim
    Type elemType = Type::Variant;
};

struct DimStmt : Stmt {
    std::vector<DimItem> items;
    bool redim = false, preserve = false;
    Flow exec(Runtime& rt) const override;
};

struct EraseStmt : Stmt {
    std::vector<std::unique_ptr<VarExpr>> vars;
    Flow exec(Runtime& rt) const override;
};

struct IfStmt : Stmt {
    std::vector<std::pair<ExprPtr, Block>> arms;
    Block otherwise;
    Flow exec(Runtime& rt) const override;
};

struct CaseTest {
    int kind = 0;  // 0 equal, 1 range, 2 Is <op>
    Op op = Op::Eq;
    ExprPtr a, b;
};

struct SelectStmt : Stmt {
    ExprPtr subject;
    std::vector<std::pair<std::vector<CaseTest>, Block>> cases;
    Block otherwise;
    bool hasElse = false;
    Flow exec(Runtime& rt) const override;
};

struct ForStmt : Stmt {
    std::unique_ptr<VarExpr> var;
    ExprPtr from, to, step;
    Block body;
    Flow exec(Runtime& rt) const override;
};

struct ForEachStmt : Stmt {
    std::unique_ptr<VarExpr> var;
    ExprPtr group;
    Block body;
    Flow exec(Runtime& rt) const override;
};

struct DoStmt : Stmt {
    ExprPtr cond;
    bool pre = true, until = false;
    Block body;
    Flow exec(Runtime& rt) const override;
};

struct ExitStmt : Stmt {
    Flow flow = Flow::ExitProc;
    Flow exec(Runtime&) const override { return flow; }
};

struct GoToStmt : Stmt {
    int label = -1;
    Flow exec(Runtime& rt) const override { rt.frame->gotoLabel = label; return Flow::GoTo; }
};

struct NopStmt : Stmt {
    Flow exec(Runtime&) const override { return Flow::Normal; }
};

struct OnErrorStmt : Stmt {
    ErrorMode mode = ErrorMode::None;
    int label = -1;
    Flow exec(Runtime& rt) const override;
};

struct ResumeStmt : Stmt {
    int kind = 0;  // 0 Resume, 1 Resume Next, 2 Resume label
    int label = -1;
    Flow exec(Runtime& rt) const override;
};

struct WithStmt : Stmt {
    ExprPtr object;
    Block body;
    Flow exec(Runtime& rt) const override;
};

struct OpenStmt : Stmt {
    ExprPtr path, number;
    int mode = 1;
    Flow exec(Runtime& rt) const override;
};

struct CloseStmt : Stmt {
    ExprList numbers;  // none: every file
    Flow exec(Runtime& rt) const override;
};

// Print #n, Write #n and Debug.Print: items with their separators (';' or ',').
struct PrintStmt : Stmt {
    ExprPtr number;  // null for Debug.Print
    bool write = false;
    std::vector<std::pair<ExprPtr, QChar>> items;
    Flow exec(Runtime& rt) const override;
};

struct InputStmt : Stmt {
    ExprPtr number;
    bool lineInput = false;
    ExprList targets;
    Flow exec(Runtime& rt) const override;
};

struct EndStmt : Stmt {
    Flow exec(Runtime&) const override { throw HaltSignal{true}; }
};

struct StopStmt : Stmt {
    Flow exec(Runtime& rt) const override { rt.pauseRequested = true; return Flow::Normal; }
};

struct ErrorStmt : Stmt {
    ExprPtr number;
    Flow exec(Runtime& rt) const override;
};

} // namespace basic
