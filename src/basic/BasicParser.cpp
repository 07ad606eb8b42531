#include "BasicParser.h"

#include "BasicBuiltins.h"
#include "BasicLexer.h"
#include "BasicNodes.h"

#include <QHash>
#include <QSet>

namespace basic {

namespace {

struct ParseError {
    QString message;
    int line;
};

const QSet<QString>& Unsupported()
{
    static const QSet<QString> s = {"declare", "shell", "appactivate", "ddeinitiate", "ddeexecute", "ddepoke",
                                    "dderequest", "ddeterminate", "ddeterminateall", "gosub", "return", "type",
                                    "lset", "rset", "get", "put", "seek", "lock", "unlock", "getobject",
                                    "dialog", "begin", "property", "event", "raiseevent", "implements",
                                    "class", "sendkeysto"};
    return s;
}

const QSet<QString>& Reserved()
{
    static const QSet<QString> s = {"and", "or", "not", "xor", "mod", "is", "like", "eqv", "imp", "then",
                                    "else", "elseif", "to", "step", "as", "new", "byval", "byref",
                                    "optional", "end", "next", "loop", "wend", "sub", "function", "dim",
                                    "if", "for", "do", "while", "until", "select", "case", "with", "exit",
                                    "call", "set", "let", "goto", "on", "resume", "redim", "const",
                                    "each", "in", "preserve", "public", "private", "global", "static"};
    return s;
}

Type TypeFromSuffix(QChar c)
{
    switch (c.unicode()) {
    case '%': return Type::Integer;
    case '&': return Type::Long;
    case '!': return Type::Single;
    case '#': return Type::Double;
    case '$': return Type::String;
    default: return Type::Variant;
    }
}

struct Scope {
    QHash<QString, int> index;
};

class Parser {
public:
    explicit Parser(Program& prog) : m_prog(prog)
    {
        for (size_t k = 0; k < prog.globals.size(); ++k)
            m_globals.insert(prog.globals[k].name.toLower(), int(k));
    }

    std::vector<Token> toks;
    size_t pos = 0;
    int unit = 0;
    int unitCount = 1;
    QHash<QString, int> procUnit;  // which source defines each procedure last

    void parseModule();
    ExprPtr parseWholeExpression();

private:
    Program& m_prog;
    Procedure* m_proc = nullptr;
    Scope m_locals;
    QHash<QString, int> m_globals;
    int m_optionBase = 0;
    bool m_explicit = false;
    int m_withDepth = 0;
    int m_exprDepth = 0;
    int m_singleLineIf = 0;
    // Labels of the procedure: name -> (block id); GoTo references with the blocks around them.
    QHash<QString, int> m_labelBlock;
    std::vector<int> m_blockStack;
    int m_nextBlock = 0;
    struct LabelRef {
        QString name;
        int line;
        std::vector<int> blocks;
        bool topOnly;
    };
    std::vector<LabelRef> m_labelRefs;

    const Token& peek(size_t ahead = 0) const { return toks[std::min(pos + ahead, toks.size() - 1)]; }
    const Token& next() { const Token& t = toks[pos]; if (pos + 1 < toks.size()) ++pos; return t; }
    [[noreturn]] void fail(const QString& msg, int line = -1) const { throw ParseError{msg, line < 0 ? peek().line : line}; }
    bool isKw(const char* kw, size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Tok::Ident && t.suffix.isNull() && t.lower == QLatin1String(kw);
    }
    bool isOp(const char* op, size_t ahead = 0) const
    {
        const Token& t = peek(ahead);
        return t.kind == Tok::Op && t.text == QLatin1String(op);
    }
    bool acceptKw(const char* kw) { if (isKw(kw)) { next(); return true; } return false; }
    bool acceptOp(const char* op) { if (isOp(op)) { next(); return true; } return false; }
    void expectKw(const char* kw) { if (!acceptKw(kw)) fail(QString("Expected: %1").arg(QString::fromLatin1(kw))); }
    void expectOp(const char* op) { if (!acceptOp(op)) fail(QString("Expected: %1").arg(QString::fromLatin1(op))); }
    bool atStatementEnd() const
    {
        const Token& t = peek();
        return t.kind == Tok::Newline || t.kind == Tok::End || (t.kind == Tok::Op && t.text == ":") ||
               (m_singleLineIf > 0 && isKw("else"));
    }
    void endStatement()
    {
        if (!atStatementEnd())
            fail(QString("Expected: end of statement, found '%1'").arg(peek().text));
        // A single-line If owns its line end.
        if ((peek().kind == Tok::Newline && m_singleLineIf == 0) || isOp(":"))
            next();
    }
    void skipSeparators()
    {
        while (peek().kind == Tok::Newline || isOp(":"))
            next();
    }
    QString identName()
    {
        const Token& t = peek();
        if (t.kind != Tok::Ident)
            fail(QString("Expected: identifier, found '%1'").arg(t.text));
        next();
        return t.text;
    }

    // ---- names
    int declareLocal(const QString& name, Type type, bool isArray, bool isConst, int line)
    {
        const QString key = name.toLower();
        if (m_locals.index.contains(key))
            fail(QString("Duplicate declaration in current scope: %1").arg(name), line);
        m_locals.index.insert(key, int(m_proc->vars.size()));
        m_proc->vars.push_back(SlotInfo{name, type, isArray, isConst});
        return int(m_proc->vars.size()) - 1;
    }
    int declareGlobal(const QString& name, Type type, bool isArray, bool isConst, int line)
    {
        const QString key = name.toLower();
        if (m_globals.contains(key))
            fail(QString("Duplicate declaration in current scope: %1").arg(name), line);
        m_globals.insert(key, int(m_prog.globals.size()));
        m_prog.globals.push_back(SlotInfo{name, type, isArray, isConst});
        return int(m_prog.globals.size()) - 1;
    }
    std::unique_ptr<VarExpr> declare(const QString& name, Type type, bool isArray, bool isConst, int line)
    {
        auto v = std::make_unique<VarExpr>();
        v->line = line;
        v->type = isArray ? Type::Variant : type;
        if (m_proc) {
            v->slot = declareLocal(name, type, isArray, isConst, line);
        } else {
            v->slot = declareGlobal(name, type, isArray, isConst, line);
            v->global = true;
        }
        return v;
    }
    // The variable of that name, or null.
    std::unique_ptr<VarExpr> findVar(const QString& key, const SlotInfo** info = nullptr) const
    {
        auto v = std::make_unique<VarExpr>();
        if (m_proc) {
            auto it = m_locals.index.find(key);
            if (it != m_locals.index.end()) {
                const SlotInfo& si = m_proc->vars[size_t(*it)];
                v->slot = *it;
                v->type = si.isArray ? Type::Variant : si.type;
                if (info)
                    *info = &si;
                return v;
            }
        }
        auto g = m_globals.find(key);
        if (g != m_globals.end()) {
            const SlotInfo& si = m_prog.globals[size_t(*g)];
            v->slot = *g;
            v->global = true;
            v->type = si.isArray ? Type::Variant : si.type;
            if (info)
                *info = &si;
            return v;
        }
        return nullptr;
    }
    std::unique_ptr<VarExpr> implicitVar(const Token& t)
    {
        if (m_explicit)
            fail(QString("Variable not defined: %1").arg(t.text), t.line);
        if (!m_proc)
            fail(QString("Invalid outside procedure: %1").arg(t.text), t.line);
        return declare(t.text, TypeFromSuffix(t.suffix), false, false, t.line);
    }
    std::unique_ptr<VarExpr> variableFor(const Token& t, bool forWrite)
    {
        const SlotInfo* si = nullptr;
        auto v = findVar(t.lower, &si);
        if (v) {
            if (forWrite && si->isConst)
                fail(QString("Assignment to constant not permitted: %1").arg(t.text), t.line);
            return v;
        }
        if (m_prog.byName.count(t.lower) || FindBuiltin(t.lower))
            fail(QString("Expected: variable, found procedure '%1'").arg(t.text), t.line);
        return implicitVar(t);
    }

    // ---- expressions
    ExprPtr parseExpr()
    {
        deeper();
        ExprPtr e = parseImp();
        --m_exprDepth;
        return e;
    }
    ExprPtr binary(Op op, ExprPtr a, ExprPtr b, int line)
    {
        auto e = std::make_unique<BinaryExpr>();
        e->op = op;
        e->a = std::move(a);
        e->simpleB = b->pure();
        e->b = std::move(b);
        e->line = line;
        return e;
    }
    // The binary operators by precedence, lowest first; Not sits between And and the comparisons.
    struct BinOp {
        const char* text;
        bool keyword;
        Op op;
    };
    static const std::vector<std::vector<BinOp>>& levels()
    {
        static const std::vector<std::vector<BinOp>> l = {
            {{"imp", true, Op::Imp}}, {{"eqv", true, Op::Eqv}}, {{"xor", true, Op::Xor}}, {{"or", true, Op::Or}},
            {{"and", true, Op::And}}, {},
            {{"=", false, Op::Eq}, {"<>", false, Op::Ne}, {"<", false, Op::Lt}, {">", false, Op::Gt},
             {"<=", false, Op::Le}, {">=", false, Op::Ge}, {"is", true, Op::Is}, {"like", true, Op::Like}},
            {{"&", false, Op::Cat}}, {{"+", false, Op::Add}, {"-", false, Op::Sub}}, {{"mod", true, Op::Mod}},
            {{"\\", false, Op::IntDiv}}, {{"*", false, Op::Mul}, {"/", false, Op::Div}}};
        return l;
    }
    static constexpr size_t kNotLevel = 5;
    ExprPtr parseLevel(size_t level)
    {
        if (level == levels().size())
            return parseNeg();
        if (level == kNotLevel)
            return parseNot();
        ExprPtr e = parseLevel(level + 1);
        for (;;) {
            const BinOp* found = nullptr;
            for (const BinOp& b : levels()[level])
                if (b.keyword ? isKw(b.text) : isOp(b.text))
                    found = &b;
            if (!found)
                return e;
            const int l = next().line;
            e = binary(found->op, std::move(e), parseLevel(level + 1), l);
        }
    }
    ExprPtr parseImp() { return parseLevel(0); }
    ExprPtr parseNot()
    {
        if (isKw("not")) {
            const int l = next().line;
            auto u = std::make_unique<UnaryExpr>();
            u->isNot = true;
            u->line = l;
            deeper();
            u->a = parseNot();
            --m_exprDepth;
            return u;
        }
        return parseLevel(kNotLevel + 1);
    }
    void deeper()
    {
        if (++m_exprDepth > 200)
            fail("Expression too complex");
    }
    ExprPtr parseNeg()
    {
        if (isOp("-") || isOp("+")) {
            const bool minus = isOp("-");
            const int l = next().line;
            deeper();
            auto a = parseNeg();
            --m_exprDepth;
            if (!minus)
                return a;
            // Fold a negative literal, so -5 stays a constant.
            if (auto* lit = dynamic_cast<LitExpr*>(a.get())) {
                if (lit->v.t == Type::Integer || lit->v.t == Type::Long) {
                    const int64_t v = -lit->v.i;
                    lit->v = v >= -32768 && v <= 32767 && lit->v.t == Type::Integer ? Value::Integer(v)
                             : v == -32768 ? Value::Integer(v) : Value::Long(v);
                    return a;
                }
                if (lit->v.t == Type::Double || lit->v.t == Type::Single) {
                    lit->v.d = -lit->v.d;
                    return a;
                }
            }
            auto u = std::make_unique<UnaryExpr>();
            u->a = std::move(a);
            u->line = l;
            return u;
        }
        return parsePow();
    }
    ExprPtr parsePow()
    {
        auto e = parsePostfix(false);
        while (isOp("^")) {
            const int l = next().line;
            deeper();
            ExprPtr rhs;
            if (isOp("-") || isOp("+"))
                rhs = parseNeg();
            else
                rhs = parsePostfix(false);
            --m_exprDepth;
            e = binary(Op::Pow, std::move(e), std::move(rhs), l);
        }
        return e;
    }

    // Arguments between parentheses (the "(" already read); omitted ones stay null.
    ExprList parseArgs(const char* close = ")")
    {
        ExprList args;
        if (acceptOp(close))
            return args;
        for (;;) {
            if (isOp(",")) {
                args.push_back(nullptr);
            } else {
                if (peek().kind == Tok::Ident && peek(1).kind == Tok::Op && peek(1).text == ":=")
                    fail("Named arguments are not supported");
                acceptKw("byval");
                args.push_back(parseExpr());
            }
            if (acceptOp(","))
                continue;
            expectOp(close);
            return args;
        }
    }
    // Arguments of a statement call without parentheses, up to the end of the statement.
    ExprList parseBareArgs()
    {
        ExprList args;
        if (atStatementEnd())
            return args;
        for (;;) {
            if (isOp(","))
                args.push_back(nullptr);
            else
                args.push_back(parseExpr());
            if (!acceptOp(","))
                return args;
        }
    }

    ExprPtr literal(const Token& t)
    {
        Value v;
        if (t.kind == Tok::Str) {
            v = Value::Str(t.text);
        } else if (t.kind == Tok::Int) {
            const qint64 x = t.integer;
            const Type st = TypeFromSuffix(t.suffix);
            // A literal its suffix's type cannot hold is refused, as Basic does.
            if ((st == Type::Integer && !FitsInteger(x)) || (st == Type::Long && !FitsLong(x)))
                fail("Overflow", t.line);
            if (st == Type::Long || (st == Type::Variant && !FitsInteger(x)))
                v = FitsLong(x) ? Value::Long(x) : Value::Double(double(x));
            else if (st == Type::Single)
                v = Value::Single(double(x));
            else if (st == Type::Double)
                v = Value::Double(double(x));
            else
                v = Value::Integer(x);
        } else {
            if (t.suffix == '!' && std::fabs(t.real) > std::numeric_limits<float>::max())
                fail("Overflow", t.line);
            v = t.suffix == '!' ? Value::Single(t.real) : Value::Double(t.real);
        }
        auto e = std::make_unique<LitExpr>(v);
        e->line = t.line;
        return e;
    }

    ExprPtr builtin(const BuiltinDef* def, ExprList args, const Token& t)
    {
        if (int(args.size()) < def->minArgs || int(args.size()) > def->maxArgs)
            fail(QString("Wrong number of arguments: %1").arg(t.text), t.line);
        auto b = std::make_unique<BuiltinExpr>();
        b->def = def;
        b->args = std::move(args);
        b->line = t.line;
        return b;
    }

    ExprPtr call(Procedure* p, ExprList args, const Token& t)
    {
        auto c = std::make_unique<CallExpr>();
        c->proc = p;
        c->name = t.text;
        c->args = std::move(args);
        c->line = t.line;
        return c;
    }

    // The head of a postfix chain: a name, literal, parenthesis or With member.
    // stmt: at a statement start, where "name args" is a call without parentheses.
    ExprPtr parsePrimary(bool stmt, bool* bareCallable)
    {
        const Token t = peek();
        *bareCallable = false;
        if (t.kind == Tok::Int || t.kind == Tok::Real || t.kind == Tok::Str) {
            next();
            return literal(t);
        }
        if (t.kind == Tok::Op && t.text == "(") {
            next();
            deeper();
            auto e = parseExpr();
            --m_exprDepth;
            expectOp(")");
            return e;
        }
        if (t.kind == Tok::Op && t.text == ".") {
            if (m_withDepth == 0)
                fail("Invalid or unqualified reference");
            return nullptr;  // the chain starts with the With object
        }
        if (t.kind != Tok::Ident)
            fail(t.kind == Tok::Newline || t.kind == Tok::End ? QString("Expected: expression")
                                                               : QString("Expected: expression, found '%1'").arg(t.text));
        if (Unsupported().contains(t.lower))
            fail(QString("'%1' is not supported").arg(t.text));
        if (t.suffix.isNull() && Reserved().contains(t.lower) && t.lower != "new")
            fail(QString("Expected: expression, found '%1'").arg(t.text));
        next();
        const bool parenFollows = isOp("(") && !(stmt && peek().spaceBefore);
        if (t.lower == "err" && t.suffix.isNull() && !findVar(t.lower)) {
            auto e = std::make_unique<ErrExpr>();
            e->line = t.line;
            if (acceptOp(".")) {
                e->member = identName().toLower();
                static const QSet<QString> members = {"number", "description", "source", "clear", "raise"};
                if (!members.contains(e->member))
                    fail(QString("Err has no member '%1'").arg(e->member));
                if (acceptOp("("))
                    e->args = parseArgs();
                else if (stmt && (e->member == "raise"))
                    e->args = parseBareArgs();
            }
            return e;
        }
        // Inside a Function its own name is its result, unless it is called.
        if (m_proc && m_proc->isFunction && t.lower == m_proc->name.toLower() && !parenFollows) {
            auto v = std::make_unique<VarExpr>();
            v->slot = m_proc->resultSlot;
            v->type = m_proc->returnType;
            v->line = t.line;
            return v;
        }
        const SlotInfo* si = nullptr;
        if (auto v = findVar(t.lower, &si)) {
            v->line = t.line;
            if (parenFollows) {
                next();
                auto ix = std::make_unique<IndexExpr>();
                ix->line = t.line;
                ix->idx = parseArgs();
                if (ix->idx.empty()) {
                    // a() names the whole array
                    return v;
                }
                for (const auto& a : ix->idx)
                    if (!a)
                        fail("Expected: expression");
                ix->base = std::move(v);
                return ix;
            }
            return v;
        }
        Value constant;
        if (t.suffix.isNull() && FindConstant(t.lower, &constant)) {
            auto e = std::make_unique<LitExpr>(constant);
            e->line = t.line;
            return e;
        }
        if (Procedure* p = m_prog.find(t.lower)) {
            ExprList args;
            if (parenFollows) {
                next();
                args = parseArgs();
            } else {
                *bareCallable = stmt;
            }
            return call(p, std::move(args), t);
        }
        if (const BuiltinDef* def = FindBuiltin(t.lower)) {
            ExprList args;
            if (parenFollows) {
                next();
                args = parseArgs();
            } else if (stmt) {
                *bareCallable = true;
                auto b = std::make_unique<BuiltinExpr>();
                b->def = def;
                b->line = t.line;
                return b;  // arguments and their count come with the statement
            }
            return builtin(def, std::move(args), t);
        }
        if (parenFollows)
            fail(QString("Sub or Function not defined: %1").arg(t.text), t.line);
        if (stmt && !isOp("=") && !isOp(".") && !atStatementEnd())
            fail(QString("Sub or Function not defined: %1").arg(t.text), t.line);
        if (stmt && atStatementEnd())
            fail(QString("Sub or Function not defined: %1").arg(t.text), t.line);
        auto v = implicitVar(t);
        v->line = t.line;
        return v;
    }

    ExprPtr parsePostfix(bool stmt, bool* bareCallable = nullptr)
    {
        bool callable = false;
        ExprPtr e = parsePrimary(stmt, &callable);
        for (;;) {
            if (isOp(".")) {
                next();
                const Token name = peek();
                if (name.kind != Tok::Ident)
                    fail("Expected: identifier after '.'");
                next();
                auto m = std::make_unique<MemberExpr>();
                m->object = std::move(e);
                m->name = name.text;
                m->line = name.line;
                if (isOp("(") && !(stmt && peek().spaceBefore)) {
                    next();
                    m->args = parseArgs();
                    m->parens = true;
                    callable = false;
                } else {
                    callable = stmt;
                }
                e = std::move(m);
                continue;
            }
            break;
        }
        if (!e)
            fail("Invalid or unqualified reference");
        if (bareCallable)
            *bareCallable = callable;
        return e;
    }

    // ---- statements
    Type parseTypeName()
    {
        acceptKw("new");
        const QString t = identName().toLower();
        if (t == "integer" || t == "byte") return Type::Integer;
        if (t == "long") return Type::Long;
        if (t == "single") return Type::Single;
        if (t == "double" || t == "currency") return Type::Double;
        if (t == "date") return Type::Date;
        if (t == "string") {
            if (acceptOp("*"))
                parseExpr();
            return Type::String;
        }
        if (t == "boolean") return Type::Boolean;
        if (t == "variant" || t == "any") return Type::Variant;
        while (acceptOp("."))
            identName();
        return Type::Object;  // Object or any class name
    }

    void parseBounds(DimItem& item)
    {
        // "(" already read
        if (acceptOp(")")) {
            item.dynamic = true;
            return;
        }
        for (;;) {
            ExprPtr a = parseExpr();
            if (acceptKw("to")) {
                item.lower.push_back(std::move(a));
                item.upper.push_back(parseExpr());
            } else {
                item.lower.push_back(nullptr);
                item.upper.push_back(std::move(a));
            }
            if (item.upper.size() > 8)
                fail("Too many dimensions");
            if (!acceptOp(","))
                break;
        }
        expectOp(")");
    }

    StmtPtr parseDim(int line)
    {
        auto d = std::make_unique<DimStmt>();
        d->line = line;
        for (;;) {
            acceptKw("withevents");
            const Token t = peek();
            identName();
            DimItem item;
            item.base = m_optionBase;
            bool isArray = false;
            if (acceptOp("(")) {
                isArray = true;
                parseBounds(item);
            }
            Type type = TypeFromSuffix(t.suffix);
            if (acceptKw("as"))
                type = parseTypeName();
            item.elemType = type;
            item.var = declare(t.text, type, isArray, false, t.line);
            if (isArray)
                d->items.push_back(std::move(item));
            if (!acceptOp(","))
                break;
        }
        if (d->items.empty())
            return nullptr;
        return d;
    }

    StmtPtr parseReDim(int line)
    {
        auto d = std::make_unique<DimStmt>();
        d->line = line;
        d->redim = true;
        d->preserve = acceptKw("preserve");
        for (;;) {
            const Token t = peek();
            identName();
            DimItem item;
            item.base = m_optionBase;
            expectOp("(");
            parseBounds(item);
            if (item.dynamic)
                fail("Expected: array bounds");
            Type type = TypeFromSuffix(t.suffix);
            if (acceptKw("as"))
                type = parseTypeName();
            item.elemType = type;
            const SlotInfo* si = nullptr;
            item.var = findVar(t.lower, &si);
            if (!item.var) {
                if (!m_proc)
                    fail("Invalid outside procedure");
                item.var = declare(t.text, type, true, false, t.line);
            } else if (!si->isArray && si->type != Type::Variant) {
                fail(QString("Expected: array: %1").arg(t.text));
            }
            d->items.push_back(std::move(item));
            if (!acceptOp(","))
                break;
        }
        return d;
    }

    void parseConst(Block& into, int line)
    {
        for (;;) {
            const Token t = peek();
            identName();
            Type type = TypeFromSuffix(t.suffix);
            if (acceptKw("as"))
                type = parseTypeName();
            expectOp("=");
            auto value = parseExpr();
            auto a = std::make_unique<AssignStmt>();
            a->line = line;
            a->target = declare(t.text, type, false, true, t.line);
            a->value = std::move(value);
            into.stmts.push_back(std::move(a));
            if (!acceptOp(","))
                break;
        }
    }

    bool atTerminator(const std::vector<const char*>& terms) const
    {
        for (const char* term : terms) {
            const QString s = QString::fromLatin1(term);
            const int sp = s.indexOf(' ');
            if (sp < 0) {
                if (isKw(term))
                    return true;
            } else if (isKw(s.left(sp).toLatin1().constData()) && isKw(s.mid(sp + 1).toLatin1().constData(), 1)) {
                return true;
            }
        }
        return false;
    }

    Block parseBlock(const std::vector<const char*>& terms, const QString& expected, int startLine)
    {
        Block b;
        const int id = m_nextBlock++;
        if (m_blockStack.size() > 100)
            fail("Blocks nested too deeply", startLine);
        m_blockStack.push_back(id);
        for (;;) {
            skipSeparators();
            if (peek().kind == Tok::End)
                fail(QString("Expected: %1").arg(expected), startLine);
            if (atTerminator(terms))
                break;
            if (isKw("end") && (isKw("sub", 1) || isKw("function", 1)))
                fail(QString("Expected: %1").arg(expected), startLine);
            parseStatement(b, id);
        }
        m_blockStack.pop_back();
        return b;
    }

    int labelId(const QString& name)
    {
        const QString key = name.toLower();
        for (size_t k = 0; k < m_proc->labelNames.size(); ++k)
            if (m_proc->labelNames[k] == key)
                return int(k);
        m_proc->labelNames.push_back(key);
        return int(m_proc->labelNames.size()) - 1;
    }

    int labelRef(bool topOnly)
    {
        const Token t = next();
        if (t.kind != Tok::Ident && t.kind != Tok::Int)
            fail("Expected: label", t.line);
        const QString name = t.kind == Tok::Int ? QString::number(t.integer) : t.text;
        m_labelRefs.push_back(LabelRef{name.toLower(), t.line, m_blockStack, topOnly});
        return labelId(name);
    }

    void parseStatement(Block& b, int blockId);
    void parseSingleLine(Block& b, int blockId);
    StmtPtr parseSimple(Block& b, int blockId);
    StmtPtr parseIf(int line);
    StmtPtr parseSelect(int line);
    StmtPtr parseFor(int line);
    StmtPtr parseDo(int line);
    StmtPtr parseFileStatement(const Token& t);
    StmtPtr parseAssignOrCall(bool isSet, bool isCall);
    void parseProcedure();
    void parseOption();
};

void Parser::parseOption()
{
    if (acceptKw("explicit")) {
        m_explicit = true;
    } else if (acceptKw("base")) {
        const Token t = next();
        if (t.kind != Tok::Int || (t.integer != 0 && t.integer != 1))
            fail("Expected: 0 or 1", t.line);
        m_optionBase = int(t.integer);
    } else if (acceptKw("compare")) {
        if (!acceptKw("binary"))
            fail("Only Option Compare Binary is supported");
    } else if (acceptKw("private")) {
        expectKw("module");
    } else {
        fail("Expected: Explicit, Base or Compare");
    }
    endStatement();
}

void Parser::parseModule()
{
    for (;;) {
        skipSeparators();
        if (peek().kind == Tok::End)
            break;
        const int line = peek().line;
        if (acceptKw("option")) {
            parseOption();
            continue;
        }
        if (isKw("attribute")) {
            while (peek().kind != Tok::Newline && peek().kind != Tok::End)
                next();
            continue;
        }
        bool modifier = false;
        while (isKw("public") || isKw("private") || isKw("global") || isKw("static") || isKw("friend")) {
            next();
            modifier = true;
        }
        if (isKw("sub") || isKw("function")) {
            parseProcedure();
            continue;
        }
        if (isKw("declare") || isKw("type") || isKw("property") || isKw("enum"))
            fail(QString("'%1' is not supported").arg(peek().text));
        if (acceptKw("const")) {
            Block init;
            parseConst(init, line);
            for (auto& st : init.stmts)
                m_prog.moduleInit.push_back(std::move(st));
            endStatement();
            continue;
        }
        if (acceptKw("dim") || modifier) {
            if (auto d = parseDim(line))
                m_prog.moduleInit.push_back(std::move(d));
            endStatement();
            continue;
        }
        fail("Invalid outside procedure");
    }
}

void Parser::parseProcedure()
{
    const bool isFunction = isKw("function");
    const int line = next().line;
    const Token nameTok = peek();
    identName();
    const QString key = nameTok.lower;
    Procedure* p = m_prog.find(key);
    std::unique_ptr<Procedure> discarded;
    if (!p || p->defined || procUnit.value(key, unit) != unit) {
        if (p && p->defined && procUnit.value(key, unit) == unit)
            fail(QString("Ambiguous name detected: %1").arg(nameTok.text), line);
        // Replaced by a later source: parse it, keep nothing.
        discarded = std::make_unique<Procedure>();
        p = discarded.get();
    }
    p->name = nameTok.text;
    p->isFunction = isFunction;
    p->line = line;
    p->returnType = TypeFromSuffix(nameTok.suffix);
    m_proc = p;
    m_locals = Scope();
    m_labelBlock.clear();
    m_labelRefs.clear();
    m_blockStack.clear();
    m_withDepth = 0;
    if (acceptOp("(")) {
        if (!acceptOp(")")) {
            for (;;) {
                Param prm;
                if (acceptKw("optional"))
                    prm.optional = true;
                if (acceptKw("byval"))
                    prm.byRef = false;
                else
                    acceptKw("byref");
                if (isKw("paramarray"))
                    fail("ParamArray is not supported");
                const Token pt = peek();
                identName();
                prm.name = pt.text;
                prm.type = TypeFromSuffix(pt.suffix);
                if (acceptOp("(")) {
                    expectOp(")");
                    prm.isArray = true;
                }
                if (acceptKw("as"))
                    prm.type = parseTypeName();
                if (acceptOp("=")) {
                    if (!prm.optional)
                        fail("Expected: Optional before a default value");
                    prm.defaultValue = parseExpr();
                }
                if (!prm.optional && !p->params.empty() && p->params.back().optional)
                    fail("Expected: Optional");
                prm.slot = declareLocal(prm.name, prm.type, prm.isArray, false, pt.line);
                p->params.push_back(std::move(prm));
                if (!acceptOp(","))
                    break;
            }
            expectOp(")");
        }
    }
    if (isFunction && acceptKw("as"))
        p->returnType = parseTypeName();
    if (isFunction) {
        p->resultSlot = int(p->vars.size());
        p->vars.push_back(SlotInfo{p->name, p->returnType, false, false});
    }
    endStatement();
    const char* term = isFunction ? "end function" : "end sub";
    p->body = parseBlock({term}, isFunction ? "End Function" : "End Sub", line);
    next();
    next();
    endStatement();
    for (const LabelRef& r : m_labelRefs) {
        auto it = m_labelBlock.find(r.name);
        if (it == m_labelBlock.end())
            fail(QString("Label not defined: %1").arg(r.name), r.line);
        const int bodyId = r.blocks.empty() ? -1 : r.blocks.front();
        if (r.topOnly ? *it != bodyId : std::find(r.blocks.begin(), r.blocks.end(), *it) == r.blocks.end())
            fail(QString("Label not reachable from here: %1").arg(r.name), r.line);
    }
    p->defined = !discarded;
    m_proc = nullptr;
}

void Parser::parseStatement(Block& b, int blockId)
{
    const Token t = peek();
    // A label: a name followed by ":", or a line number, first on its line.
    const bool lineStart = pos == 0 || toks[pos - 1].kind == Tok::Newline;
    if (lineStart && ((t.kind == Tok::Ident && t.suffix.isNull() && !Reserved().contains(t.lower) && isOp(":", 1)) ||
                      (t.kind == Tok::Int && m_singleLineIf == 0))) {
        next();
        if (t.kind == Tok::Ident)
            next();
        const QString name = t.kind == Tok::Int ? QString::number(t.integer) : t.text;
        const QString key = name.toLower();
        if (m_labelBlock.contains(key))
            fail(QString("Duplicate label: %1").arg(name), t.line);
        m_labelBlock.insert(key, blockId);
        const int id = labelId(name);
        b.labels.emplace_back(id, int(b.stmts.size()));
        auto nop = std::make_unique<NopStmt>();
        nop->line = t.line;
        b.stmts.push_back(std::move(nop));
        return;
    }
    if (StmtPtr s = parseSimple(b, blockId))
        b.stmts.push_back(std::move(s));
}

StmtPtr Parser::parseSimple(Block& b, int blockId)
{
    const Token t = peek();
    const int line = t.line;
    if (t.kind == Tok::Ident && t.suffix.isNull()) {
        const QString& k = t.lower;
        if (Unsupported().contains(k))
            fail(QString("'%1' is not supported").arg(t.text));
        if (k == "dim" || k == "static") {
            next();
            StmtPtr d = parseDim(line);
            endStatement();
            return d;
        }
        if (k == "public" || k == "private" || k == "global" || k == "option")
            fail(QString("Invalid inside procedure: %1").arg(t.text));
        if (k == "redim") {
            next();
            StmtPtr d = parseReDim(line);
            endStatement();
            return d;
        }
        if (k == "const") {
            next();
            parseConst(b, line);
            endStatement();
            return nullptr;
        }
        if (k == "set") {
            next();
            return parseAssignOrCall(true, false);
        }
        if (k == "let") {
            next();
            return parseAssignOrCall(false, false);
        }
        if (k == "call") {
            next();
            return parseAssignOrCall(false, true);
        }
        if (k == "if") { next(); return parseIf(line); }
        if (k == "select") { next(); expectKw("case"); return parseSelect(line); }
        if (k == "for") { next(); return parseFor(line); }
        if (k == "do") { next(); return parseDo(line); }
        if (k == "while") {
            next();
            auto d = std::make_unique<DoStmt>();
            d->line = line;
            d->cond = parseExpr();
            endStatement();
            d->body = parseBlock({"wend"}, "Wend", line);
            next();
            endStatement();
            return d;
        }
        if (k == "exit") {
            next();
            auto e = std::make_unique<ExitStmt>();
            e->line = line;
            if (acceptKw("for")) e->flow = Flow::ExitFor;
            else if (acceptKw("do")) e->flow = Flow::ExitDo;
            else if (acceptKw("sub")) {
                if (m_proc->isFunction) fail("Exit Sub not allowed in Function");
                e->flow = Flow::ExitProc;
            } else if (acceptKw("function")) {
                if (!m_proc->isFunction) fail("Exit Function not allowed in Sub");
                e->flow = Flow::ExitProc;
            } else fail("Expected: Do, For, Sub or Function");
            endStatement();
            return e;
        }
        if (k == "goto") {
            next();
            auto g = std::make_unique<GoToStmt>();
            g->line = line;
            g->label = labelRef(false);
            endStatement();
            return g;
        }
        if (k == "on") {
            next();
            if (!acceptKw("error"))
                fail("'On ... GoTo' is not supported");
            auto o = std::make_unique<OnErrorStmt>();
            o->line = line;
            if (acceptKw("resume")) {
                expectKw("next");
                o->mode = ErrorMode::ResumeNext;
            } else {
                expectKw("goto");
                if (peek().kind == Tok::Int && peek().integer == 0) {
                    next();
                    o->mode = ErrorMode::None;
                } else if (isOp("-") && peek(1).kind == Tok::Int && peek(1).integer == 1) {
                    next();
                    next();
                    o->mode = ErrorMode::None;
                } else {
                    o->mode = ErrorMode::GoTo;
                    o->label = labelRef(true);
                }
            }
            endStatement();
            return o;
        }
        if (k == "resume") {
            next();
            auto r = std::make_unique<ResumeStmt>();
            r->line = line;
            if (acceptKw("next")) {
                r->kind = 1;
            } else if (peek().kind == Tok::Int && peek().integer == 0) {
                next();
            } else if (!atStatementEnd()) {
                r->kind = 2;
                r->label = labelRef(true);
            }
            endStatement();
            return r;
        }
        if (k == "with") {
            next();
            auto w = std::make_unique<WithStmt>();
            w->line = line;
            w->object = parseExpr();
            endStatement();
            ++m_withDepth;
            w->body = parseBlock({"end with"}, "End With", line);
            --m_withDepth;
            next();
            next();
            endStatement();
            return w;
        }
        if (k == "end") {
            if (peek(1).kind == Tok::Ident && !isOp(":", 1))
                fail(QString("Unexpected: End %1").arg(peek(1).text));
            next();
            auto e = std::make_unique<EndStmt>();
            e->line = line;
            endStatement();
            return e;
        }
        if (k == "stop") {
            next();
            auto s = std::make_unique<StopStmt>();
            s->line = line;
            endStatement();
            return s;
        }
        if (k == "erase") {
            next();
            auto e = std::make_unique<EraseStmt>();
            e->line = line;
            do {
                const Token v = next();
                auto var = findVar(v.lower);
                if (v.kind != Tok::Ident || !var)
                    fail("Expected: array variable", v.line);
                e->vars.push_back(std::move(var));
            } while (acceptOp(","));
            endStatement();
            return e;
        }
        if (k == "error") {
            next();
            auto e = std::make_unique<ErrorStmt>();
            e->line = line;
            e->number = parseExpr();
            endStatement();
            return e;
        }
        if (k == "debug" && isOp(".", 1) && peek(2).lower == "print") {
            next();
            next();
            next();
            auto p = std::make_unique<PrintStmt>();
            p->line = line;
            while (!atStatementEnd()) {
                ExprPtr e = isOp(";") || isOp(",") ? nullptr : parseExpr();
                QChar sep;
                if (isOp(";") || isOp(","))
                    sep = next().text[0];
                p->items.emplace_back(std::move(e), sep);
            }
            endStatement();
            return p;
        }
        if ((k == "open" || k == "close" || k == "print" || k == "write" || k == "input" ||
             (k == "line" && isKw("input", 1))) && !findVar(k) && !m_prog.find(k)) {
            return parseFileStatement(t);
        }
        if (k == "else" || k == "elseif" || k == "next" || k == "loop" || k == "wend" || k == "case")
            fail(QString("'%1' without its block").arg(t.text));
    }
    (void)blockId;
    return parseAssignOrCall(false, false);
}

StmtPtr Parser::parseAssignOrCall(bool isSet, bool isCall)
{
    const int line = peek().line;
    bool callable = false;
    ExprPtr target = parsePostfix(!isSet && !isCall, &callable);
    if (!isCall && acceptOp("=")) {
        if (!target->assignable())
            fail("Invalid assignment target", line);
        if (auto* v = dynamic_cast<VarExpr*>(target.get())) {
            const SlotInfo& si = v->global ? m_prog.globals[size_t(v->slot)] : m_proc->vars[size_t(v->slot)];
            if (si.isConst)
                fail(QString("Assignment to constant not permitted: %1").arg(si.name), line);
            if (isSet && si.type != Type::Object && si.type != Type::Variant)
                fail("Object required", line);
        }
        auto a = std::make_unique<AssignStmt>();
        a->line = line;
        a->target = std::move(target);
        a->value = parseExpr();
        a->isSet = isSet;
        if (auto* v = dynamic_cast<VarExpr*>(a->target.get()); v && v->type == Type::Variant && !isSet)
            a->plainVariant = v;
        endStatement();
        return a;
    }
    if (isSet)
        fail("Expected: =");
    // A call statement: bare arguments go to the callee named last.
    if (!atStatementEnd()) {
        if (!callable)
            fail(QString("Expected: end of statement, found '%1'").arg(peek().text));
        ExprList args = parseBareArgs();
        if (auto* c = dynamic_cast<CallExpr*>(target.get()))
            c->args = std::move(args);
        else if (auto* m = dynamic_cast<MemberExpr*>(target.get()))
            m->args = std::move(args);
        else if (auto* b = dynamic_cast<BuiltinExpr*>(target.get()))
            b->args = std::move(args);
    }
    if (auto* b = dynamic_cast<BuiltinExpr*>(target.get())) {
        if (int(b->args.size()) < b->def->minArgs || int(b->args.size()) > b->def->maxArgs)
            fail(QString("Wrong number of arguments: %1").arg(QString::fromLatin1(b->def->name)), line);
    } else if (!dynamic_cast<CallExpr*>(target.get()) && !dynamic_cast<MemberExpr*>(target.get()) &&
               !(dynamic_cast<ErrExpr*>(target.get()) &&
                 (static_cast<ErrExpr*>(target.get())->member == "clear" || static_cast<ErrExpr*>(target.get())->member == "raise"))) {
        fail("Expected: statement", line);
    }
    if (auto* c = dynamic_cast<CallExpr*>(target.get())) {
        if (c->proc->defined && c->args.size() > c->proc->params.size())
            fail(QString("Wrong number of arguments: %1").arg(c->name), line);
    }
    endStatement();
    auto s = std::make_unique<ExprStmt>();
    s->line = line;
    s->e = std::move(target);
    return s;
}

StmtPtr Parser::parseIf(int line)
{
    auto s = std::make_unique<IfStmt>();
    s->line = line;
    ExprPtr cond = parseExpr();
    expectKw("then");
    if (peek().kind != Tok::Newline && !isOp(":") && peek().kind != Tok::End) {
        // Single-line If: statements up to the line end, with an optional Else part.
        Block then;
        ++m_singleLineIf;
        const int id = m_nextBlock++;
        m_blockStack.push_back(id);
        if (peek().kind == Tok::Int) {
            auto g = std::make_unique<GoToStmt>();
            g->line = line;
            g->label = labelRef(false);
            then.stmts.push_back(std::move(g));
        } else {
            parseSingleLine(then, id);
        }
        s->arms.emplace_back(std::move(cond), std::move(then));
        if (acceptKw("else"))
            parseSingleLine(s->otherwise, id);
        m_blockStack.pop_back();
        --m_singleLineIf;
        if (peek().kind == Tok::Newline)
            next();
        return s;
    }
    endStatement();
    const int saved = m_singleLineIf;
    m_singleLineIf = 0;
    Block body = parseBlock({"elseif", "else", "end if"}, "End If", line);
    s->arms.emplace_back(std::move(cond), std::move(body));
    for (;;) {
        if (acceptKw("elseif")) {
            ExprPtr c = parseExpr();
            expectKw("then");
            endStatement();
            Block bb = parseBlock({"elseif", "else", "end if"}, "End If", line);
            s->arms.emplace_back(std::move(c), std::move(bb));
            continue;
        }
        if (acceptKw("else")) {
            endStatement();
            s->otherwise = parseBlock({"end if"}, "End If", line);
        }
        break;
    }
    next();
    next();
    m_singleLineIf = saved;
    endStatement();
    return s;
}

void Parser::parseSingleLine(Block& b, int blockId)
{
    for (;;) {
        if (peek().kind == Tok::Newline || peek().kind == Tok::End || isKw("else"))
            return;
        if (isOp(":")) {
            next();
            continue;
        }
        parseStatement(b, blockId);
    }
}

StmtPtr Parser::parseSelect(int line)
{
    auto s = std::make_unique<SelectStmt>();
    s->line = line;
    s->subject = parseExpr();
    endStatement();
    skipSeparators();
    while (acceptKw("case")) {
        if (acceptKw("else")) {
            acceptOp(":");
            s->otherwise = parseBlock({"case", "end select"}, "End Select", line);
            s->hasElse = true;
            if (isKw("case"))
                fail("Case after Case Else");
            break;
        }
        std::vector<CaseTest> tests;
        for (;;) {
            CaseTest t;
            if (acceptKw("is")) {
                t.kind = 2;
                const Token op = next();
                if (op.kind != Tok::Op)
                    fail("Expected: comparison operator");
                if (op.text == "=") t.op = Op::Eq;
                else if (op.text == "<>") t.op = Op::Ne;
                else if (op.text == "<") t.op = Op::Lt;
                else if (op.text == ">") t.op = Op::Gt;
                else if (op.text == "<=") t.op = Op::Le;
                else if (op.text == ">=") t.op = Op::Ge;
                else fail("Expected: comparison operator");
                t.a = parseExpr();
            } else {
                t.a = parseExpr();
                if (acceptKw("to")) {
                    t.kind = 1;
                    t.b = parseExpr();
                }
            }
            tests.push_back(std::move(t));
            if (!acceptOp(","))
                break;
        }
        if (!isOp(":"))
            endStatement();
        else
            next();
        Block body = parseBlock({"case", "end select"}, "End Select", line);
        s->cases.emplace_back(std::move(tests), std::move(body));
    }
    if (!(isKw("end") && isKw("select", 1)))
        fail("Expected: Case or End Select");
    next();
    next();
    endStatement();
    return s;
}

StmtPtr Parser::parseFor(int line)
{
    if (acceptKw("each")) {
        auto s = std::make_unique<ForEachStmt>();
        s->line = line;
        const Token v = next();
        if (v.kind != Tok::Ident)
            fail("Expected: variable", v.line);
        s->var = variableFor(v, true);
        expectKw("in");
        s->group = parseExpr();
        endStatement();
        s->body = parseBlock({"next"}, "Next", line);
        next();
        if (peek().kind == Tok::Ident)
            next();
        endStatement();
        return s;
    }
    auto s = std::make_unique<ForStmt>();
    s->line = line;
    const Token v = next();
    if (v.kind != Tok::Ident)
        fail("Expected: variable", v.line);
    s->var = variableFor(v, true);
    expectOp("=");
    s->from = parseExpr();
    expectKw("to");
    s->to = parseExpr();
    if (acceptKw("step"))
        s->step = parseExpr();
    endStatement();
    s->body = parseBlock({"next"}, "Next", line);
    next();
    if (peek().kind == Tok::Ident && !isKw("else")) {
        const Token nv = next();
        if (nv.lower != v.lower)
            fail(QString("Invalid Next control variable reference: %1").arg(nv.text), nv.line);
        // "Next i, j": the comma closes the enclosing loop as if it were another Next.
        if (isOp(",")) {
            toks[pos].kind = Tok::Ident;
            toks[pos].text = "Next";
            toks[pos].lower = "next";
            return s;
        }
    }
    endStatement();
    return s;
}

StmtPtr Parser::parseDo(int line)
{
    auto s = std::make_unique<DoStmt>();
    s->line = line;
    if (isKw("while") || isKw("until")) {
        s->until = isKw("until");
        next();
        s->cond = parseExpr();
    }
    endStatement();
    s->body = parseBlock({"loop"}, "Loop", line);
    next();
    if (isKw("while") || isKw("until")) {
        if (s->cond)
            fail("Loop condition given twice");
        s->until = isKw("until");
        next();
        s->cond = parseExpr();
        s->pre = false;
    }
    endStatement();
    return s;
}

StmtPtr Parser::parseFileStatement(const Token& t)
{
    const int line = t.line;
    const QString k = t.lower;
    next();
    auto fileNumber = [&]() {
        acceptOp("#");
        return parseExpr();
    };
    if (k == "open") {
        auto s = std::make_unique<OpenStmt>();
        s->line = line;
        s->path = parseExpr();
        expectKw("for");
        if (acceptKw("input")) s->mode = 1;
        else if (acceptKw("output")) s->mode = 2;
        else if (acceptKw("append")) s->mode = 3;
        else fail("Only Input, Output and Append files are supported");
        if (acceptKw("access")) {
            while (peek().kind == Tok::Ident && !isKw("as"))
                next();
        }
        while (isKw("shared") || isKw("lock") || isKw("read") || isKw("write"))
            next();
        expectKw("as");
        s->number = fileNumber();
        endStatement();
        return s;
    }
    if (k == "close") {
        auto s = std::make_unique<CloseStmt>();
        s->line = line;
        while (!atStatementEnd()) {
            s->numbers.push_back(fileNumber());
            if (!acceptOp(","))
                break;
        }
        endStatement();
        return s;
    }
    if (k == "print" || k == "write") {
        if (!isOp("#"))
            fail(QString("Expected: #"));
        auto s = std::make_unique<PrintStmt>();
        s->line = line;
        s->write = k == "write";
        s->number = fileNumber();
        if (acceptOp(",")) {
            while (!atStatementEnd()) {
                ExprPtr e = isOp(";") || isOp(",") ? nullptr : parseExpr();
                QChar sep;
                if (isOp(";") || isOp(","))
                    sep = next().text[0];
                s->items.emplace_back(std::move(e), sep);
            }
        }
        endStatement();
        return s;
    }
    auto s = std::make_unique<InputStmt>();
    s->line = line;
    if (k == "line") {
        next();
        s->lineInput = true;
    }
    if (!isOp("#"))
        fail("Expected: #");
    s->number = fileNumber();
    expectOp(",");
    do {
        bool callable;
        ExprPtr target = parsePostfix(false, &callable);
        if (!target->assignable())
            fail("Expected: variable");
        s->targets.push_back(std::move(target));
    } while (!s->lineInput && acceptOp(","));
    endStatement();
    return s;
}

ExprPtr Parser::parseWholeExpression()
{
    skipSeparators();
    ExprPtr e = parseExpr();
    skipSeparators();
    if (peek().kind != Tok::End)
        fail(QString("Expected: end of expression, found '%1'").arg(peek().text));
    return e;
}

// Procedure names of a source, so calls can be resolved before their definition.
void ScanProcedures(const std::vector<Token>& toks, Program& prog, int unit, QHash<QString, int>& procUnit)
{
    bool start = true;
    for (size_t k = 0; k < toks.size(); ++k) {
        const Token& t = toks[k];
        if (t.kind == Tok::Newline || (t.kind == Tok::Op && t.text == ":")) {
            start = true;
            continue;
        }
        if (!start)
            continue;
        start = false;
        size_t j = k;
        while (j < toks.size() && toks[j].kind == Tok::Ident &&
               (toks[j].lower == "public" || toks[j].lower == "private" || toks[j].lower == "static" || toks[j].lower == "friend"))
            ++j;
        if (j + 1 < toks.size() && toks[j].kind == Tok::Ident && (toks[j].lower == "sub" || toks[j].lower == "function") &&
            toks[j + 1].kind == Tok::Ident) {
            const QString key = toks[j + 1].lower;
            if (!prog.byName.count(key)) {
                auto p = std::make_unique<Procedure>();
                p->name = toks[j + 1].text;
                prog.byName[key] = p.get();
                prog.procs.push_back(std::move(p));
            }
            procUnit[key] = unit;
        }
    }
}

} // namespace

bool ParseProgram(const QStringList& sources, Program* program, ParseFailure* failure)
{
    std::vector<std::vector<Token>> tokens(size_t(sources.size()));
    QHash<QString, int> procUnit;
    for (int u = 0; u < sources.size(); ++u) {
        QString err;
        int line = 0;
        if (!Tokenize(sources[u], &tokens[size_t(u)], &err, &line)) {
            *failure = ParseFailure{err, line, u};
            return false;
        }
        ScanProcedures(tokens[size_t(u)], *program, u, procUnit);
    }
    Parser parser(*program);
    parser.procUnit = procUnit;
    for (int u = 0; u < sources.size(); ++u) {
        parser.toks = std::move(tokens[size_t(u)]);
        parser.pos = 0;
        parser.unit = u;
        try {
            parser.parseModule();
        } catch (const ParseError& e) {
            *failure = ParseFailure{e.message, e.line, u};
            return false;
        }
    }
    return true;
}

bool ParseExpression(const QString& text, Program* program, ExprPtr* out, ParseFailure* failure)
{
    std::vector<Token> toks;
    QString err;
    int line = 0;
    if (!Tokenize(text, &toks, &err, &line)) {
        *failure = ParseFailure{err, line, 0};
        return false;
    }
    Parser parser(*program);
    parser.toks = std::move(toks);
    try {
        *out = parser.parseWholeExpression();
    } catch (const ParseError& e) {
        *failure = ParseFailure{e.message, e.line, 0};
        return false;
    }
    return true;
}

} // namespace basic
