// How the nodes of the syntax tree run.
#include "BasicBuiltins.h"
#include "BasicNodes.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <optional>

namespace basic {

namespace {
// Matches the two whole-number tags whose value sits in i. A Boolean does not match, so it takes
// the general path in Binary instead of the fast one in BinaryExpr::eval.
inline bool IsInt(const Value& v) { return v.t == Type::Long || v.t == Type::Integer; }
constexpr int kMaxDepth = 5000;
// Works beside kMaxDepth because the C++ stack used per call varies with how deeply statements and
// expressions nest. At 3145728 bytes, calls that need more than about 629 bytes each reach this
// limit before 5000 levels.
constexpr ptrdiff_t kMaxStack = 3 * 1024 * 1024;  // bytes of C++ stack a run may use

std::shared_ptr<ArrayData> CopyArray(const std::shared_ptr<ArrayData>& a)
{
    return a ? std::make_shared<ArrayData>(*a) : nullptr;
}

// Applies the storing rules for variables and array elements. Set takes objects only and skips
// conversion; a plain assignment to an Object slot is an error; an array goes only into a Variant,
// and as a copy, so that the two variables do not share elements. Other values are converted to
// the slot's type.
Value StoreAs(Value v, Type type, bool isSet)
{
    if (isSet) {
        if (v.t != Type::Object)
            Raise(ErrObjectRequired);
        return v;
    }
    if (type == Type::Object)
        Raise(ErrObjectNotSet);
    if (v.t == Type::Array) {
        if (type != Type::Variant)
            Raise(ErrTypeMismatch);
        v.arr = CopyArray(v.arr);
        return v;
    }
    return type == Type::Variant ? v : Coerce(v, type);
}
} // namespace

// Fallback for nodes that cannot stand on the left of an assignment; variables, elements, members
// and Err replace it with their own.
void Expr::assign(Runtime&, Value, bool) const
{
    Raise(ErrWrongArgs, "Invalid assignment target");
}

void Runtime::slowCheckpoint()
{
    if (haltRequested)
        throw HaltSignal{};
    if (pauseRequested) {
        // Cleared before the pause, so that a new request made while the run is paused is not
        // lost. Halt is tested again afterwards because it may be what ended the pause.
        pauseRequested = false;
        if (control)
            control->pause(line);
        if (haltRequested)
            throw HaltSignal{};
    }
    if (control && clock.isValid() && clock.elapsed() >= nextPump) {
        control->pump();
        // Counted from the end of the pump, so a slow pump does not make the next one due at once.
        nextPump = clock.elapsed() + 30;
        if (haltRequested)
            throw HaltSignal{};
        // A pause asked for during the pump takes effect on the current line instead of waiting
        // for the next checkpoint.
        if (pauseRequested)
            slowCheckpoint();
    }
}

// ---- errors and blocks

static Flow HandleError(Runtime& rt, BasicError& e)
{
    // The innermost block that catches the error fills in the line while rt.line still names the
    // failing statement. Outer callers find it set and keep it.
    if (e.line == 0)
        e.line = rt.line;
    Frame& f = *rt.frame;
    // Rethrows the exception that ExecBlock is catching, so this may be called only from a catch
    // clause. An error inside a running handler therefore leaves the procedure and goes to the
    // caller's handler.
    if (f.inHandler || f.mode == ErrorMode::None)
        throw;
    rt.err = e;
    if (f.mode == ErrorMode::ResumeNext)
        return Flow::ResumeNext;
    f.inHandler = true;
    const int at = f.proc->body.find(f.handlerLabel);
    // The handler runs nested inside the block that failed, starting at its label in the procedure
    // body. That block's position survives, so Resume and Resume Next can carry on there, even in
    // the middle of a loop or an If.
    Flow r = ExecBlock(rt, f.proc->body, size_t(at < 0 ? 0 : at));
    f.inHandler = false;
    // Reaching the end of the body from the handler means the procedure is finished; Normal would
    // send the failed block on to its next statement.
    if (r == Flow::Normal)
        r = Flow::ExitProc;
    return r;
}

// Runs the statements from index "from" on and returns Normal at the end. Any other flow that this
// block cannot settle goes up to the enclosing statement, which ends its loop, leaves the
// procedure or looks for the label in its own block.
Flow ExecBlock(Runtime& rt, const Block& b, size_t from)
{
    const size_t n = b.stmts.size();
    for (size_t k = from; k < n; ++k) {
        const Stmt* s = b.stmts[k].get();
        rt.line = s->line;
        rt.checkpoint();
        Flow f;
        try {
            f = s->exec(rt);
        } catch (BasicError& e) {
            f = HandleError(rt, e);
            if (f == Flow::Resume) {
                --k;  // unsigned wrap is undone by ++k
                continue;
            }
            // Skips the rest of the failed statement only. When the error came out of a called
            // procedure, that statement is the call, so execution goes on after the call.
            if (f == Flow::ResumeNext)
                continue;
        }
        if (f == Flow::Normal)
            continue;
        if (f == Flow::GoTo) {
            // A label is looked up in this block first. If it is not here, the GoTo is returned
            // and each enclosing block tries in turn, which is how a jump leaves nested loops.
            const int at = b.find(rt.frame->gotoLabel);
            if (at >= 0) {
                // One less than the target because the loop adds one; for a label at index 0 the
                // value wraps and ++k brings it back to 0.
                k = size_t(at) - 1;
                continue;
            }
        }
        return f;
    }
    return Flow::Normal;
}

// Arguments are evaluated while rt.frame is still the caller's, and only then does the new frame
// take over. Parameters fill the first slots of p.vars in order, so argument k belongs to slot k.
Value CallProcedure(Runtime& rt, const Procedure& p, const ExprList& args)
{
    if (!p.defined)
        Raise(ErrUndefinedProc, QString("Sub or Function not defined: %1").arg(p.name));
    if (args.size() > p.params.size())
        Raise(ErrWrongArgs);
    char* here = static_cast<char*>(__builtin_frame_address(0));
    // The subtraction assumes a stack that grows downwards: stackBase is the higher address.
    // Without a stackBase only the depth counts.
    if (rt.depth >= kMaxDepth || (rt.stackBase && rt.stackBase - here > kMaxStack))
        Raise(ErrOutOfStack);

    Frame fr;
    fr.proc = &p;
    const size_t n = p.vars.size();
    // vars holds pointers into vals, so vals must keep its size from here on.
    fr.vals.resize(n);
    fr.vars.resize(n);
    for (size_t k = 0; k < n; ++k) {
        fr.vars[k] = &fr.vals[k];
        const SlotInfo& si = p.vars[k];
        // Typed variables start with their type's own conversion of Empty, and objects with
        // Nothing. Variants stay Empty and arrays wait for their Dim.
        if (!si.isArray && si.type != Type::Variant)
            fr.vals[k] = si.type == Type::Object ? Value::Nothing() : Coerce(Value(), si.type);
    }
    // Element arguments passed by reference go back after the call.
    std::vector<std::pair<ElementRef, size_t>> writeBack;
    for (size_t k = 0; k < p.params.size(); ++k) {
        const Param& prm = p.params[k];
        const Expr* a = k < args.size() ? args[k].get() : nullptr;
        if (!a) {
            if (!prm.optional)
                Raise(ErrWrongArgs, QString("Argument not optional: %1").arg(prm.name));
            // An omitted optional parameter without a default keeps the start value set above.
            if (prm.defaultValue)
                fr.vals[k] = prm.type == Type::Variant ? prm.defaultValue->eval(rt)
                                                       : Coerce(prm.defaultValue->eval(rt), prm.type);
            continue;
        }
        std::optional<Value> byRefElement;
        if (prm.byRef) {
            if (Value* r = a->ref(rt)) {
                const bool sameType = prm.type == Type::Variant || r->t == prm.type ||
                                      (prm.type == Type::Object && r->t == Type::Object);
                if (prm.isArray && r->t != Type::Array)
                    Raise(ErrTypeMismatch);
                // With matching types the slot points straight at the caller's variable, so
                // changes show there at once. With different types, such as an Integer variable
                // for a Long parameter, the callee gets a converted copy and the caller's variable
                // stays as it was.
                if (sameType || prm.isArray) {
                    fr.vars[k] = r;
                    continue;
                }
            } else if (const auto* element = dynamic_cast<const IndexExpr*>(a)) {
                // Locating the element yields both its value and its place, so the index
                // expressions, which may have side effects, are evaluated just once.
                ElementRef e = element->locate(rt);
                byRefElement = e.value;
                writeBack.emplace_back(std::move(e), k);
            }
        }
        Value v = byRefElement ? std::move(*byRefElement) : a->eval(rt);
        if (prm.isArray) {
            if (v.t != Type::Array)
                Raise(ErrTypeMismatch);
            fr.vals[k] = std::move(v);
        } else {
            fr.vals[k] = prm.type == Type::Variant ? std::move(v) : Coerce(v, prm.type);
        }
    }

    Frame* saved = rt.frame;
    const int savedLine = rt.line;
    // Also runs when an error or a halt unwinds the call, so the caller's HandleError finds its
    // own frame and the depth stays right.
    struct Restore {
        Runtime& rt;
        Frame* saved;
        ~Restore() { rt.frame = saved; --rt.depth; }
    } restore{rt, saved};
    rt.frame = &fr;
    ++rt.depth;
    ExecBlock(rt, p.body);
    Value result = p.isFunction ? std::move(fr.vals[size_t(p.resultSlot)]) : Value();
    rt.frame = saved;
    // The rest of the calling statement, including the write-back below, reports errors under its
    // own line again.
    rt.line = savedLine;
    // An error that leaves the procedure skips this, so element arguments then keep their old
    // values, whereas variables passed by reference keep changes already made.
    for (const auto& wb : writeBack)
        wb.first.store(fr.vals[wb.second]);
    return result;
}

// ---- expressions

void VarExpr::assign(Runtime& rt, Value v, bool isSet) const
{
    *ref(rt) = StoreAs(std::move(v), type, isSet);
}

// An array variable without data gives a subscript error, anything that is not an array a type
// mismatch.
ArrayData& IndexExpr::array(Runtime& rt) const
{
    Value* base_ = base->ref(rt);
    if (base_->t != Type::Array || !base_->arr)
        Raise(base_->t == Type::Array ? ErrSubscript : ErrTypeMismatch);
    return *base_->arr;
}

// A variable or similar operand is read in place through peek, which saves copying a Value;
// otherwise the expression is evaluated.
int64_t IndexExpr::index(Runtime& rt, size_t k) const
{
    const Expr* e = idx[k].get();
    if (const Value* p = e->peek(rt))
        return IsInt(*p) ? p->i : p->toLong();
    const Value v = e->eval(rt);
    return IsInt(v) ? v.i : v.toLong();
}

// The indexes come first: evaluating one may resize or replace the array.
Value& IndexExpr::element(Runtime& rt, Type* elemType) const
{
    const int n = int(idx.size());
    if (n == 1) {
        const int64_t k = index(rt, 0);
        ArrayData& a = array(rt);
        // A dynamic array that has not been sized, or was erased, has no bounds and fails here
        // too. With bounds 1 To 10, index 3 reads data[2].
        if (a.bounds.size() != 1 || k < a.bounds[0].first || k > a.bounds[0].second)
            Raise(ErrSubscript);
        if (elemType)
            *elemType = a.elemType;
        return a.data[size_t(k - a.bounds[0].first)];
    }
    int64_t ix[8];
    if (n > 8)
        Raise(ErrSubscript);
    for (int k = 0; k < n; ++k)
        ix[k] = index(rt, size_t(k));
    ArrayData& a = array(rt);
    if (elemType)
        *elemType = a.elemType;
    return a.data[a.offset(ix, n)];
}

// Takes a copy of the element together with shared ownership of its array and the indexes. Unlike
// a plain pointer, this stays usable when the variable is reassigned or the array resized before
// store() is called.
ElementRef IndexExpr::locate(Runtime& rt) const
{
    ElementRef r;
    for (size_t k = 0; k < idx.size(); ++k)
        r.indexes.push_back(index(rt, k));
    ArrayData& a = array(rt);
    r.array = base->ref(rt)->arr;
    r.value = a.data[a.offset(r.indexes.data(), int(r.indexes.size()))];
    return r;
}

void ElementRef::store(Value v) const
{
    // The array may have been resized since locate(). If the element no longer exists, the value
    // is dropped without an error.
    if (!array || int(indexes.size()) != array->dims())
        return;
    for (size_t k = 0; k < indexes.size(); ++k)
        if (indexes[k] < array->bounds[k].first || indexes[k] > array->bounds[k].second)
            return;
    const bool isObject = v.t == Type::Object;  // an object goes back as by Set
    array->data[array->offset(indexes.data(), int(indexes.size()))] = StoreAs(std::move(v), array->elemType, isObject);
}

Value IndexExpr::eval(Runtime& rt) const
{
    return element(rt, nullptr);
}

void IndexExpr::assign(Runtime& rt, Value v, bool isSet) const
{
    // The value first: evaluating it may resize the array.
    Type t;
    Value& slot = element(rt, &t);
    slot = StoreAs(std::move(v), t, isSet);
}

Value CallExpr::eval(Runtime& rt) const
{
    return CallProcedure(rt, *proc, args);
}

// The local array has room for kMaxBuiltinArgs values, so a node must not carry more. Omitted
// arguments stay Empty but still count in n.
Value BuiltinExpr::eval(Runtime& rt) const
{
    Value a[kMaxBuiltinArgs];
    const int n = int(args.size());
    for (int k = 0; k < n; ++k)
        if (args[size_t(k)])
            a[k] = args[size_t(k)]->eval(rt);
    return def->fn(rt, a, n);
}

// Without an object before the dot, the innermost With block of the current procedure supplies it.
QObject* MemberExpr::target(Runtime& rt) const
{
    if (object)
        return object->eval(rt).toObject();
    if (rt.frame->with.empty())
        Raise(ErrObjectNotSet);
    return rt.frame->with.back().toObject();
}

Value MemberExpr::call(Runtime& rt, bool asStatement) const
{
    // An argument may be a function that closes the document, so hold it guarded.
    const QPointer<QObject> o = target(rt);
    // Sized once, because pointers to its values are handed out as targets below and must not
    // move.
    std::vector<BridgeArg> av(args.size());
    std::vector<std::pair<ElementRef, size_t>> elements;
    for (size_t k = 0; k < args.size(); ++k) {
        if (!args[k]) {
            av[k].value = Value();
            continue;
        }
        if (Value* r = args[k]->ref(rt)) {
            av[k].value = *r;
            // Lets the called member write an out value straight into the variable; an argument
            // that is neither variable nor element gets no target.
            av[k].target = r;
        } else if (const auto* element = dynamic_cast<const IndexExpr*>(args[k].get())) {
            elements.emplace_back(element->locate(rt), k);
            av[k].value = elements.back().first.value;
        } else {
            av[k].value = args[k]->eval(rt);
        }
    }
    if (!o)
        Raise(ErrObjectGone);
    // An element's out value lands in its argument first: the call may resize the array.
    for (const auto& e : elements)
        av[e.second].target = &av[e.second].value;
    Value result = BridgeCall(o, name, av, asStatement, cache);
    // Only elements that the call wrote to are stored, so the others are not overwritten with the
    // older copy.
    for (const auto& e : elements)
        if (av[e.second].written)
            e.first.store(std::move(av[e.second].value));
    return result;
}

void MemberExpr::assign(Runtime& rt, Value v, bool isSet) const
{
    if (isSet && v.t != Type::Object)
        Raise(ErrObjectRequired);
    if (!args.empty())
        Raise(ErrWrongArgs);
    BridgeSetProperty(target(rt), name, v, cache);
}

// Err on its own reads as the error number. Raise goes through the same path as any run-time
// error, so On Error in the script can catch it; its second argument is not evaluated and the
// third is the description.
Value ErrExpr::eval(Runtime& rt) const
{
    if (member.isEmpty() || member == "number")
        return Value::Long(rt.err.number);
    if (member == "description")
        return Value::Str(rt.err.description);
    if (member == "source")
        return Value::Str(rt.hostName);
    if (member == "clear") {
        rt.err = BasicError();
        return Value();
    }
    if (member == "raise") {
        if (args.empty() || !args[0])
            Raise(ErrWrongArgs);
        int number = args[0]->eval(rt).toInt32();
        if (number <= 0)
            number = ErrInvalidCall;
        QString text;
        if (args.size() > 2 && args[2])
            text = args[2]->eval(rt).toStr();
        Raise(number, text);
    }
    Raise(ErrNoSuchMember);
}

// Changes the stored error only; setting the number raises nothing.
void ErrExpr::assign(Runtime& rt, Value v, bool) const
{
    if (member == "number")
        rt.err.number = v.toInt32();
    else if (member == "description")
        rt.err.description = v.toStr();
}

// Not is logical for a Boolean and works on bits for other values: Not 5 gives -6. Null passes
// through both operators.
Value UnaryExpr::eval(Runtime& rt) const
{
    const Value v = a->eval(rt);
    if (isNot) {
        if (v.t == Type::Null)
            return v;
        if (v.t == Type::Boolean)
            return Value::Bool(!v.i);
        return Value::Long(~int64_t(v.toInt32()));
    }
    // The smallest 64-bit value has no positive counterpart, and negating it would be undefined in
    // C++.
    if (v.isIntegral() && v.i == INT64_MIN)
        Raise(ErrOverflow);
    switch (v.t) {
    case Type::Long: return Coerce(Value::Long(-v.i), Type::Long);
    case Type::Integer: return Coerce(Value::Long(-v.i), Type::Integer);
    case Type::Boolean: return Value::Integer(-v.i);
    case Type::Empty: return Value::Integer(0);
    case Type::Double: return Value::Double(-v.d);
    case Type::Single: return Value::Single(-v.d);
    case Type::Date: return Value::Date(-v.d);
    case Type::Null: return v;
    default: return Value::Double(-v.toDouble());
    }
}

// Returns -1, 0 or 1. When either side is Null it returns 0 with *isNull set, so callers must look
// at the flag before they take 0 as equal.
int Compare(const Value& x, const Value& y, bool* isNull)
{
    *isNull = false;
    if (x.t == Type::Null || y.t == Type::Null) {
        *isNull = true;
        return 0;
    }
    if (x.t == Type::Object || y.t == Type::Object || x.t == Type::Array || y.t == Type::Array)
        Raise(ErrTypeMismatch);
    const bool xs = x.t == Type::String, ys = y.t == Type::String;
    if (xs && ys) {
        const int c = QString::compare(x.s, y.s, Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (xs || ys) {
        // A text against a number: numerically when the text is a number, else as texts.
        const Value& str = xs ? x : y;
        const Value& num = xs ? y : x;
        double dv;
        // The text "10" against the number 9 gives 1, although as texts "10" sorts before "9".
        // Empty is kept out of this branch and compared as text.
        if (num.t != Type::Empty && ParseNumber(str.s, &dv)) {
            const double a = xs ? dv : x.toDouble(), b = xs ? y.toDouble() : dv;
            return a < b ? -1 : a > b ? 1 : 0;
        }
        const QString a = x.toStr(), b = y.toStr();
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // Whole numbers are compared as such, since a double cannot tell neighbouring values above
    // 2^53 apart.
    if (x.isIntegral() && y.isIntegral())
        return x.i < y.i ? -1 : x.i > y.i ? 1 : 0;
    const double a = x.toDouble(), b = y.toDouble();
    return a < b ? -1 : a > b ? 1 : 0;
}

static Value LongResult(int64_t v)
{
    if (!FitsLong(v))
        Raise(ErrOverflow);
    return Value::Long(v);
}

// Integer when both operands were and it fits, else Long.
static Value WholeResult(const Value& x, const Value& y, int64_t r)
{
    if (x.t == Type::Integer && y.t == Type::Integer && FitsInteger(r))
        return Value::Integer(r);
    return LongResult(r);
}

// Real arithmetic past the range of its type is an Overflow, not an infinity.
static double Finite(double r)
{
    // NaN passes through, so an operation that can produce one has to test for it first, as Pow
    // does.
    if (std::isinf(r))
        Raise(ErrOverflow);
    return r;
}

// The order of the sections matters: concatenation, Is, comparisons and Like come before the
// general Null test because they have their own rules for it. Below that test a Null operand makes
// the result Null.
Value Binary(Op op, const Value& x, const Value& y)
{
    switch (op) {
    case Op::Cat: {
        const QString a = x.t == Type::Null ? QString() : x.toStr();
        const QString b = y.t == Type::Null ? QString() : y.toStr();
        return Value::Str(a + b);
    }
    case Op::Is: {
        if ((x.t != Type::Object && x.t != Type::Null) || (y.t != Type::Object && y.t != Type::Null))
            Raise(ErrObjectRequired);
        return Value::Bool(x.obj.data() == y.obj.data());
    }
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
        bool isNull;
        const int c = Compare(x, y, &isNull);
        if (isNull)
            return Value::Null();
        bool r = false;
        switch (op) {
        case Op::Eq: r = c == 0; break;
        case Op::Ne: r = c != 0; break;
        case Op::Lt: r = c < 0; break;
        case Op::Gt: r = c > 0; break;
        case Op::Le: r = c <= 0; break;
        default: r = c >= 0; break;
        }
        return Value::Bool(r);
    }
    case Op::Like: {
        // * any run, ? one character, # one digit; greedy with one backtrack point, so a
        // long text or many stars cannot blow up.
        const QString str = x.toStr(), pat = y.toStr();
        // For "aXbb" Like "a*b" the star first stands for nothing, then for "X". The "b" matches,
        // but text is left over, so the star takes one more character and the last "b" completes
        // the match.
        int i = 0, j = 0, star = -1, mark = 0;
        auto one = [&](QChar pc, QChar sc) { return pc == '?' || (pc == '#' && sc.isDigit()) || pc == sc; };
        while (i < str.size()) {
            if (j < pat.size() && pat[j] == '*') {
                star = j++;
                mark = i;
            } else if (j < pat.size() && one(pat[j], str[i])) {
                ++i;
                ++j;
            } else if (star >= 0) {
                // Restarts just after the latest star, which now covers one more character.
                // Earlier stars need no second look, which bounds the work by text length times
                // pattern length.
                j = star + 1;
                i = ++mark;
            } else {
                return Value::Bool(false);
            }
        }
        // Stars left at the end match an empty run.
        while (j < pat.size() && pat[j] == '*')
            ++j;
        return Value::Bool(j == pat.size());
    }
    default: break;
    }
    if (x.t == Type::Null || y.t == Type::Null)
        return Value::Null();
    if (op == Op::And || op == Op::Or || op == Op::Xor || op == Op::Eqv || op == Op::Imp) {
        // Booleans enter with their stored bits, and Eqv relies on True being -1: True Eqv False
        // is ~(-1 ^ 0) = 0, whereas a stored 1 would give -2 and read as True.
        const int64_t a = x.t == Type::Boolean ? x.i : x.toInt32();
        const int64_t b = y.t == Type::Boolean ? y.i : y.toInt32();
        int64_t r = 0;
        switch (op) {
        case Op::And: r = a & b; break;
        case Op::Or: r = a | b; break;
        case Op::Xor: r = a ^ b; break;
        case Op::Eqv: r = ~(a ^ b); break;
        default: r = (~a) | b; break;
        }
        if (x.t == Type::Boolean && y.t == Type::Boolean)
            return Value::Bool(r != 0);
        return LongResult(r);
    }
    // Plus joins only when both sides are texts, or one text and an Empty. "5" + 3 goes on to the
    // arithmetic below and gives the Double 8.
    if (op == Op::Add && x.t == Type::String && (y.t == Type::String || y.t == Type::Empty))
        return Value::Str(x.s + y.s);
    if (op == Op::Add && x.t == Type::Empty && y.t == Type::String)
        return y;
    if (op == Op::IntDiv || op == Op::Mod) {
        // Both operands are Longs first, as Basic rounds them.
        const int64_t a = x.toInt32(), b = y.toInt32();
        if (b == 0)
            Raise(ErrDivByZero);
        return LongResult(op == Op::Mod ? a % b : a / b);
    }
    if (op == Op::Div) {
        const double b = y.toDouble();
        if (b == 0)
            Raise(ErrDivByZero);
        return Value::Double(Finite(x.toDouble() / b));
    }
    if (op == Op::Pow) {
        const double r = std::pow(x.toDouble(), y.toDouble());
        // A negative base with a fractional exponent, such as (-8) ^ 0.5, has no real result. Zero
        // to a negative power is infinite and becomes an Overflow in Finite.
        if (std::isnan(r))
            Raise(ErrInvalidCall);
        return Value::Double(Finite(r));
    }
    const bool integral = x.isIntegral() && y.isIntegral();
    if (integral) {
        int64_t r = 0;
        bool over = false;
        switch (op) {
        case Op::Add: over = __builtin_add_overflow(x.i, y.i, &r); break;
        case Op::Sub: over = __builtin_sub_overflow(x.i, y.i, &r); break;
        default: over = __builtin_mul_overflow(x.i, y.i, &r); break;
        }
        // Catches results beyond 64 bits; the narrower ranges of the Basic types are checked in
        // WholeResult.
        if (over)
            Raise(ErrOverflow);
        return WholeResult(x, y, r);
    }
    const double a = x.toDouble(), b = y.toDouble();
    double r = 0;
    switch (op) {
    case Op::Add: r = a + b; break;
    case Op::Sub: r = a - b; break;
    default: r = a * b; break;
    }
    Finite(r);
    if (x.t == Type::Date || y.t == Type::Date)
        return Value::Date(r);
    // Two whole operands have already returned, so at least one side is a Single here. A Single
    // with a Double or a text gives a Double.
    if ((x.t == Type::Single || x.isIntegral()) && (y.t == Type::Single || y.isIntegral()))
        return Value::Single(r);
    return Value::Double(r);
}

Value BinaryExpr::eval(Runtime& rt) const
{
    // Operands are read in place where that cannot change the order of side effects.
    std::optional<Value> xt, yt;
    // In x + f(), f may change x, and a pointer to x would then show the new value. So the left
    // side is read in place only if simpleB says the right side is harmless; the right side is
    // read last and may use peek either way.
    const Value* px = simpleB ? a->peek(rt) : nullptr;
    if (!px)
        px = &xt.emplace(a->eval(rt));
    const Value* py = b->peek(rt);
    if (!py)
        py = &yt.emplace(b->eval(rt));
    const Value& x = *px;
    const Value& y = *py;
    // The common numeric cases without the general dispatch.
    if (IsInt(x) && IsInt(y)) {
        int64_t r;
        bool done = false;
        switch (op) {
        case Op::Add: done = !__builtin_add_overflow(x.i, y.i, &r); break;
        case Op::Sub: done = !__builtin_sub_overflow(x.i, y.i, &r); break;
        case Op::Mul: done = !__builtin_mul_overflow(x.i, y.i, &r); break;
        // A zero divisor goes to Binary, which raises the error; a negative one goes there as
        // well.
        case Op::Mod: if (y.i > 0) { r = x.i % y.i; done = true; } break;
        case Op::Lt: return Value::Bool(x.i < y.i);
        case Op::Le: return Value::Bool(x.i <= y.i);
        case Op::Gt: return Value::Bool(x.i > y.i);
        case Op::Ge: return Value::Bool(x.i >= y.i);
        case Op::Eq: return Value::Bool(x.i == y.i);
        case Op::Ne: return Value::Bool(x.i != y.i);
        default: break;
        }
        // After a 64-bit overflow done is false, and Binary repeats the operation and raises the
        // error.
        if (done)
            return WholeResult(x, y, r);
    } else if ((x.t == Type::Double && (y.t == Type::Double || IsInt(y))) || (IsInt(x) && y.t == Type::Double)) {
        const double a_ = x.t == Type::Double ? x.d : double(x.i);
        const double b_ = y.t == Type::Double ? y.d : double(y.i);
        switch (op) {
        case Op::Add: return Value::Double(Finite(a_ + b_));
        case Op::Sub: return Value::Double(Finite(a_ - b_));
        case Op::Mul: return Value::Double(Finite(a_ * b_));
        case Op::Lt: return Value::Bool(a_ < b_);
        case Op::Gt: return Value::Bool(a_ > b_);
        default: break;
        }
    }
    return Binary(op, x, y);
}

// ---- statements

Flow AssignStmt::exec(Runtime& rt) const
{
    // The value comes before the target is resolved, since evaluating it may run code that resizes
    // or replaces what the target refers to.
    Value v = value->eval(rt);
    // Arrays and objects take the route through assign, where StoreAs copies the one and applies
    // the Set rules to the other.
    if (plainVariant && v.t != Type::Array && v.t != Type::Object) {
        Value& dst = *plainVariant->ref(rt);
        // Number over number: only the tag and the bits change.
        if (v.isNumeric() && v.t != Type::Empty && dst.s.isNull() && !dst.arr && dst.obj.isNull()) {
            // The old value holds no text, array or object that would have to be released. Copying
            // i also carries a real number, which relies on i and d sharing storage.
            dst.t = v.t;
            dst.i = v.i;
        } else {
            dst = std::move(v);
        }
    } else
        target->assign(rt, std::move(v), isSet);
    return Flow::Normal;
}

static std::vector<std::pair<int, int>> EvalBounds(Runtime& rt, const DimItem& it)
{
    std::vector<std::pair<int, int>> b;
    for (size_t k = 0; k < it.upper.size(); ++k) {
        // With a base of 0 and no lower bound, an upper bound of 5 gives the range 0 to 5, which
        // is six elements.
        const int lo = it.lower[k] ? it.lower[k]->eval(rt).toInt32() : it.base;
        const int hi = it.upper[k]->eval(rt).toInt32();
        if (hi < lo)
            Raise(ErrSubscript);
        b.emplace_back(lo, hi);
    }
    return b;
}

Flow DimStmt::exec(Runtime& rt) const
{
    for (const DimItem& it : items) {
        Value* v = it.var->ref(rt);
        if (!redim) {
            // Dim acts once; running over it again (in a loop) keeps the array.
            if (v->t == Type::Array)
                continue;
            auto a = std::make_shared<ArrayData>();
            a->elemType = it.elemType;
            // A dynamic array gets its element type now but no bounds; using an element before
            // ReDim is a subscript error.
            if (!it.dynamic) {
                a->resize(EvalBounds(rt, it), false);
                a->fixed = true;
            }
            *v = Value::Array(a);
            continue;
        }
        // Evaluated before v is inspected, because a bound may call a function that changes the
        // array.
        const auto b = EvalBounds(rt, it);
        if (v->t == Type::Array && v->arr) {
            if (v->arr->fixed)
                Raise(ErrFixedArray);
            // Preserve keeps the old elements, so the element type must stay too. Variant in the
            // ReDim leaves the declared type alone.
            if (!preserve && it.elemType != Type::Variant)
                v->arr->elemType = it.elemType;
            // The ArrayData object is resized in place, so others who share it see the new bounds;
            // ElementRef::store checks them again for that reason.
            v->arr->resize(b, preserve);
        } else {
            // ReDim may turn an Empty Variant into an array, but does not replace another value.
            if (v->t != Type::Empty && v->t != Type::Array)
                Raise(ErrTypeMismatch);
            auto a = std::make_shared<ArrayData>();
            a->elemType = it.elemType;
            a->resize(b, false);
            *v = Value::Array(a);
        }
    }
    return Flow::Normal;
}

Flow EraseStmt::exec(Runtime& rt) const
{
    for (const auto& var : vars) {
        Value* v = var->ref(rt);
        if (v->t != Type::Array || !v->arr)
            Raise(ErrTypeMismatch);
        ArrayData& a = *v->arr;
        // A fixed array keeps its bounds and gets blank elements. A dynamic one loses its bounds
        // and needs a ReDim before the next use.
        if (a.fixed) {
            for (Value& e : a.data)
                e = a.blank();
        } else {
            a.bounds.clear();
            a.data.clear();
        }
    }
    return Flow::Normal;
}

static bool Truth(const Value& v)
{
    // A Null condition counts as false: If goes on to the next arm, Do While stops and Do Until
    // continues.
    if (v.t == Type::Null)
        return false;
    if (v.t == Type::Boolean || v.t == Type::Long || v.t == Type::Integer)
        return v.i != 0;
    return v.toBool();
}

Flow IfStmt::exec(Runtime& rt) const
{
    for (const auto& arm : arms)
        if (Truth(arm.first->eval(rt)))
            return ExecBlock(rt, arm.second);
    return ExecBlock(rt, otherwise);
}

Flow SelectStmt::exec(Runtime& rt) const
{
    // The subject is evaluated once, while the tests run in order and stop at the first hit, so
    // later case expressions are not evaluated.
    const Value v = subject->eval(rt);
    for (const auto& c : cases) {
        for (const CaseTest& t : c.first) {
            bool hit = false, isNull = false;
            if (t.kind == 1) {
                // The upper bound is evaluated only if the subject reaches the lower one. Compare
                // returns 0 for Null, so without the isNull tests a Null would count as inside the
                // range.
                hit = Compare(v, t.a->eval(rt), &isNull) >= 0 && !isNull &&
                      Compare(v, t.b->eval(rt), &isNull) <= 0 && !isNull;
            } else {
                hit = Truth(Binary(t.kind == 0 ? Op::Eq : t.op, v, t.a->eval(rt)));
            }
            if (hit)
                return ExecBlock(rt, c.second);
        }
    }
    return ExecBlock(rt, otherwise);
}

// Runs a loop body once: true to go on, false when the loop ends with the flow in *out.
static bool LoopBody(Runtime& rt, const Block& body, Flow exitFlow, Flow* out)
{
    // An Exit of the loop's own kind ends here as Normal, so execution goes on after the loop.
    // Others travel on: Exit Do inside a For leaves that For and ends the Do around it.
    const Flow f = ExecBlock(rt, body);
    if (f == Flow::Normal)
        return true;
    *out = f == exitFlow ? Flow::Normal : f;
    return false;
}

Flow ForStmt::exec(Runtime& rt) const
{
    // Start, end and step are evaluated once, before the counter is set, so the loop may use the
    // counter's old value in them and later changes do not move the end.
    const Value start = from->eval(rt);
    const Value end = to->eval(rt);
    const Value stp = step ? step->eval(rt) : Value::Long(1);
    var->assign(rt, start, false);
    const bool integral = start.isIntegral() && end.isIntegral() && stp.isIntegral() &&
                          (var->type == Type::Variant || var->type == Type::Long || var->type == Type::Integer);
    if (integral) {
        const int64_t e = end.toLong(), s = stp.toLong();
        const bool emptyBody = body.stmts.empty();
        // The counter's storage stays where it is for the whole loop.
        Value* v = var->ref(rt);
        for (;;) {
            if (emptyBody)
                rt.checkpoint();  // else the body's statements do it
            // Read from the variable on each pass, because the body may change the counter.
            const int64_t c = v->isIntegral() ? v->i : v->toLong();
            // Tested before the body, so a start beyond the end runs no pass. For 1 To 3 the
            // counter is 4 after the loop.
            if (s >= 0 ? c > e : c < e)
                break;
            Flow out;
            if (!LoopBody(rt, body, Flow::ExitFor, &out))
                return out;
            int64_t next;
            // The counter has to step past the end value to finish, so an end at the very top of
            // the type's range leads to an Overflow after the last pass.
            if (__builtin_add_overflow(v->isIntegral() ? v->i : v->toLong(), s, &next))
                Raise(ErrOverflow);
            if (var->type == Type::Integer ? !FitsInteger(next) : !FitsLong(next))
                Raise(ErrOverflow);
            if (var->type == Type::Integer) {
                *v = Value::Integer(next);
            } else if (v->t == Type::Long) {
                // A Variant counter that the body turned into another type is replaced by a fresh
                // Long instead.
                v->i = next;
            } else {
                *v = Value::Long(next);
            }
        }
        return Flow::Normal;
    }
    const double e = end.toDouble(), s = stp.toDouble();
    for (;;) {
        rt.checkpoint();
        const double c = var->ref(rt)->toDouble();
        if (s >= 0 ? c > e : c < e)
            break;
        Flow out;
        if (!LoopBody(rt, body, Flow::ExitFor, &out))
            return out;
        // The step is added anew each pass, so rounding builds up: 0 To 0.3 Step 0.1 in Doubles
        // reaches 0.30000000000000004 and stops after three passes.
        Value next = start.t == Type::Single && stp.t != Type::Double
                         ? Value::Single(var->ref(rt)->toDouble() + s)
                         : Value::Double(var->ref(rt)->toDouble() + s);
        var->assign(rt, next, false);
    }
    return Flow::Normal;
}

Flow ForEachStmt::exec(Runtime& rt) const
{
    const Value g = group->eval(rt);
    if (g.t != Type::Array || !g.arr)
        Raise(ErrTypeMismatch, "For Each needs an array");
    const auto hold = g.arr;  // the loop keeps its array even if the variable is reassigned
    // The size is read on each pass, so an array that shrinks during the loop ends it early.
    for (size_t k = 0; k < hold->data.size(); ++k) {
        // The variable receives the element's value, not a link to it; objects are assigned as by
        // Set, since StoreAs would refuse them for an Object variable otherwise.
        var->assign(rt, hold->data[k], hold->data[k].t == Type::Object);
        Flow out;
        if (!LoopBody(rt, body, Flow::ExitFor, &out))
            return out;
    }
    return Flow::Normal;
}

Flow DoStmt::exec(Runtime& rt) const
{
    for (;;) {
        // While and Until share this test: the loop ends when the condition equals the until flag.
        // Without a condition, only another flow or an exception ends it.
        if (pre && cond && Truth(cond->eval(rt)) == until)
            break;
        Flow out;
        if (!LoopBody(rt, body, Flow::ExitDo, &out))
            return out;
        if (!pre && cond && Truth(cond->eval(rt)) == until)
            break;
        rt.checkpoint();  // an empty loop must still notice halt and pause
    }
    return Flow::Normal;
}

Flow OnErrorStmt::exec(Runtime& rt) const
{
    // Error handling belongs to the current frame, so a called procedure starts with its own
    // settings.
    rt.frame->mode = mode;
    rt.frame->handlerLabel = label;
    rt.err = BasicError();
    return Flow::Normal;
}

Flow ResumeStmt::exec(Runtime& rt) const
{
    if (!rt.frame->inHandler)
        Raise(ErrResumeWithoutError);
    rt.err = BasicError();
    // For these two kinds HandleError clears inHandler, once the flow has come back to it.
    if (kind == 0)
        return Flow::Resume;
    if (kind == 1)
        return Flow::ResumeNext;
    // Here the flag must be cleared now: the handler's own ExecBlock may find the label and run
    // the rest of the procedure, where new errors should reach the handler again.
    rt.frame->inHandler = false;
    rt.frame->gotoLabel = label;
    return Flow::GoTo;
}

Flow WithStmt::exec(Runtime& rt) const
{
    Value v = object->eval(rt);
    v.toObject();
    rt.frame->with.push_back(std::move(v));
    // Keeps the frame's With stack balanced when the body is left by Exit, GoTo or an exception.
    // Otherwise a later leading dot would refer to the wrong object.
    struct Pop {
        Frame* f;
        ~Pop() { f->with.pop_back(); }
    } pop{rt.frame};
    return ExecBlock(rt, body);
}

Flow ErrorStmt::exec(Runtime& rt) const
{
    // Numbers of zero or below are replaced by the invalid call error, as in Err.Raise.
    const int n = number->eval(rt).toInt32();
    Raise(n > 0 ? n : int(ErrInvalidCall));
}

} // namespace basic
