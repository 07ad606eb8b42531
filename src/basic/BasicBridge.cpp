/*
 * Connects Basic values and calls to Qt's meta-object system. BridgeCall and BridgeSetProperty
 * resolve a name to a method or property index, kept in the caller's MemberCache, with IndexOf
 * supplying the name table of each class. Arguments go through ToMeta into typed storage, metacall
 * runs the method, and the result and out parameters return through FromMeta. ToVariant and
 * FromVariant translate to and from QVariant and also serve as the fallback for types without a
 * case of their own. Values that do not fit end in Raise.
 */
#include "BasicBridge.h"

#include <QHash>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QStringList>
#include <limits>
#include <unordered_map>

namespace basic {

namespace {

// The members that share one lower-case name: the overloads by absolute method index, and one
// property index, or -1 when there is none.
struct MemberEntry {
    std::vector<int> methods;  // most derived last
    int property = -1;
};

struct MetaIndex {
    QHash<QString, MemberEntry> byName;
};

// QObject's own members (deleteLater, destroyed, objectName ...) are not offered to macros.
const MetaIndex& IndexOf(const QMetaObject* mo)
{
    // Kept for the whole process and without a lock, so the calls must come from one thread.
    // References to entries stay valid while the table grows, because unordered_map does not move
    // its elements.
    static std::unordered_map<const QMetaObject*, MetaIndex> cache;
    auto it = cache.find(mo);
    if (it != cache.end())
        return it->second;
    MetaIndex idx;
    // Indices run from the base class to the derived ones, so starting at QObject's count skips
    // its members and puts inherited methods before their overrides.
    const int firstMethod = QObject::staticMetaObject.methodCount();
    for (int i = firstMethod; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.access() != QMetaMethod::Public)
            continue;
        // Signals are public as well, so the access test alone would let them through.
        if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot)
            continue;
        // moc lists a method with default arguments once for each usable count, which lets Resolve
        // match the shorter calls too.
        idx.byName[QString::fromLatin1(m.name()).toLower()].methods.push_back(i);
    }
    // A property declared again in a derived class has the higher index and replaces the inherited
    // one.
    const int firstProp = QObject::staticMetaObject.propertyCount();
    for (int i = firstProp; i < mo->propertyCount(); ++i)
        idx.byName[QString::fromLatin1(mo->property(i).name()).toLower()].property = i;
    return cache.emplace(mo, std::move(idx)).first->second;
}

// The cache records the class and the argument count but not the name, so one cache must serve a
// single name.
void Resolve(const QMetaObject* mo, const QString& name, int argc, MemberCache& c)
{
    // Filled in before the search, so that a miss is remembered as well and is not looked up
    // again.
    c.meta = mo;
    c.argc = argc;
    c.method = -1;
    c.property = -1;
    const MetaIndex& idx = IndexOf(mo);
    auto it = idx.byName.find(name.toLower());
    if (it == idx.byName.end())
        return;
    c.property = it->property;
    // Going backwards lets the most derived overload win. Only the number of arguments is
    // compared: of f(int) and then f(QString) in one class, a call with one argument takes the
    // second.
    for (auto m = it->methods.rbegin(); m != it->methods.rend(); ++m) {
        if (mo->method(*m).parameterCount() == argc) {
            c.method = *m;
            break;
        }
    }
    if (c.method < 0 && !it->methods.empty())
        c.method = -2;  // the name exists, with another number of arguments
}

// Only a non-const reference such as "int&" can hand a value back to the macro.
bool IsOutParam(const QByteArray& typeName)
{
    return typeName.endsWith('&') && !typeName.startsWith("const ");
}

QMetaType ParamType(const QMetaMethod& m, int i)
{
    QByteArray name = m.parameterTypeName(i);
    QMetaType t = m.parameterMetaType(i);
    if (t.isValid() && t.id() != QMetaType::UnknownType)
        return t;
    // When the reported type is not usable, the name is tried without its '&', so "int&" gets
    // storage for an int. A name Qt does not know gives an invalid type, which BridgeCall reports
    // as Type mismatch.
    if (name.endsWith('&'))
        name.chop(1);
    return QMetaType::fromName(name);
}

// Fills storage of the given type from a Basic value; raises Type mismatch when it cannot.
void ToMeta(const Value& v, QMetaType mt, void* p)
{
    // p must already hold a constructed object of type mt, because the cases below assign to it.
    const int id = mt.id();
    switch (id) {
    case QMetaType::Int: *static_cast<int*>(p) = v.toInt32(); return;
    case QMetaType::UInt: {
        // Checked in 64 bits before narrowing, so -1 raises Overflow and does not arrive as
        // 4294967295.
        const int64_t x = v.toLong();
        if (x < 0 || x > int64_t(std::numeric_limits<uint32_t>::max()))
            Raise(ErrOverflow);
        *static_cast<uint*>(p) = uint(x);
        return;
    }
    case QMetaType::Short: {
        const int64_t x = v.toLong();
        // 40000 raises Overflow here; a plain cast would pass -25536.
        if (x < -32768 || x > 32767)
            Raise(ErrOverflow);
        *static_cast<short*>(p) = short(x);
        return;
    }
    case QMetaType::Long: *static_cast<long*>(p) = long(v.toLong()); return;
    case QMetaType::LongLong: *static_cast<qlonglong*>(p) = v.toLong(); return;
    case QMetaType::Double: *static_cast<double*>(p) = v.toDouble(); return;
    case QMetaType::Float: *static_cast<float*>(p) = float(v.toDouble()); return;
    case QMetaType::Bool: *static_cast<bool*>(p) = v.toBool(); return;
    case QMetaType::QString: *static_cast<QString*>(p) = v.toStr(); return;
    case QMetaType::QVariant: *static_cast<QVariant*>(p) = ToVariant(v); return;
    default: break;
    }
    // ArrayRef gets its type id at run time, so it cannot be a case label above. Null and Empty
    // become a null ArrayRef.
    if (mt == QMetaType::fromType<ArrayRef>()) {
        if (v.t == Type::Array)
            *static_cast<ArrayRef*>(p) = ArrayRef(v.arr);
        else if (v.t == Type::Null || v.t == Type::Empty)
            *static_cast<ArrayRef*>(p) = ArrayRef();
        else
            Raise(ErrTypeMismatch);
        return;
    }
    if (mt.flags() & QMetaType::PointerToQObject) {
        QObject* o = nullptr;
        if (v.t == Type::Object) {
            // A null pointer has two meanings: with wasSet on, the object is gone and an error is
            // raised; otherwise it is Nothing and is passed on as null.
            o = v.obj.data();
            if (!o && v.wasSet)
                Raise(ErrObjectGone);
        } else if (v.t != Type::Null && v.t != Type::Empty) {
            Raise(ErrTypeMismatch);
        }
        // The pointer is stored untyped, so an object of an unrelated class has to be refused
        // before the method receives it.
        if (o && mt.metaObject() && !o->metaObject()->inherits(mt.metaObject()))
            Raise(ErrTypeMismatch);
        *static_cast<QObject**>(p) = o;
        return;
    }
    // Other types rely on the conversions QVariant offers.
    QVariant q = ToVariant(v);
    if (!q.convert(mt))
        Raise(ErrTypeMismatch);
    // The storage already holds a default value; it has to be destructed before the converted one
    // is constructed in its place.
    mt.destruct(p);
    mt.construct(p, q.constData());
}

// A C++ integer as a Long, or as a Double where a Long cannot hold it.
Value FromInteger(int64_t v) { return FitsLong(v) ? Value::Long(v) : Value::Double(double(v)); }

Value FromMeta(QMetaType mt, const void* p)
{
    switch (mt.id()) {
    case QMetaType::Void: return Value();
    case QMetaType::Int: return Value::Long(*static_cast<const int*>(p));
    case QMetaType::UInt: return FromInteger(*static_cast<const uint*>(p));
    case QMetaType::Short: return Value::Integer(*static_cast<const short*>(p));
    case QMetaType::Long: return FromInteger(*static_cast<const long*>(p));
    case QMetaType::LongLong: return FromInteger(*static_cast<const qlonglong*>(p));
    case QMetaType::Double: return Value::Double(*static_cast<const double*>(p));
    case QMetaType::Float: return Value::Single(*static_cast<const float*>(p));
    case QMetaType::Bool: return Value::Bool(*static_cast<const bool*>(p));
    case QMetaType::QString: return Value::Str(*static_cast<const QString*>(p));
    case QMetaType::QVariant: return FromVariant(*static_cast<const QVariant*>(p));
    default: break;
    }
    // Any such pointer can be read as a QObject*, because moc requires QObject to be the first
    // base class.
    if (mt.flags() & QMetaType::PointerToQObject)
        return Value::Object(*static_cast<QObject* const*>(p));
    return FromVariant(QVariant(mt, p));
}

} // namespace

QVariant ToVariant(const Value& v)
{
    switch (v.t) {
    case Type::Empty: return QVariant();
    case Type::Null: return QVariant::fromValue(nullptr);
    // A short keeps Integer apart from Long: FromVariant turns Short back into Integer and Int
    // into Long.
    case Type::Integer: return QVariant::fromValue(short(v.i));
    case Type::Long:
        if (v.i >= std::numeric_limits<int>::min() && v.i <= std::numeric_limits<int>::max())
            return QVariant(int(v.i));
        return QVariant(qlonglong(v.i));
    case Type::Boolean: return QVariant(v.i != 0);
    case Type::Single: return QVariant(float(v.d));
    // A Date travels as its bare number, so FromVariant returns it as a Double.
    case Type::Double: case Type::Date: return QVariant(v.d);
    case Type::String: return QVariant(v.s);
    case Type::Object: return QVariant::fromValue(v.obj.data());
    case Type::Array: return QVariant::fromValue(ArrayRef(v.arr));
    default: return QVariant();
    }
}

Value FromVariant(const QVariant& q)
{
    if (!q.isValid())
        return Value();
    const QMetaType mt = q.metaType();
    switch (mt.id()) {
    case QMetaType::Nullptr: return Value::Null();
    case QMetaType::Bool: return Value::Bool(q.toBool());
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar: case QMetaType::UChar:
        return Value::Integer(q.toInt());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong:
        return FromInteger(q.toLongLong());
    case QMetaType::ULong: case QMetaType::ULongLong: {
        // Compared unsigned, since a cast first could make a huge value negative. 2147483647 stays
        // a Long, 2147483648 becomes a Double.
        const quint64 u = q.toULongLong();
        return u <= quint64(INT32_MAX) ? Value::Long(qint64(u)) : Value::Double(double(u));
    }
    case QMetaType::Float: return Value::Single(q.toFloat());
    case QMetaType::Double: return Value::Double(q.toDouble());
    case QMetaType::QString: return Value::Str(q.toString());
    case QMetaType::QObjectStar: return Value::Object(q.value<QObject*>());
    case QMetaType::QStringList: case QMetaType::QVariantList: {
        const QVariantList list = q.toList();
        auto a = std::make_shared<ArrayData>();
        a->elemType = mt.id() == QMetaType::QStringList ? Type::String : Type::Variant;
        // An empty list gets the bounds 0 to -1, an array without elements.
        a->resize({{0, int(list.size()) - 1}}, false);
        for (int k = 0; k < list.size(); ++k)
            a->data[size_t(k)] = Coerce(FromVariant(list[k]), a->elemType);
        return Value::Array(a);
    }
    default: break;
    }
    if (mt == QMetaType::fromType<ArrayRef>()) {
        const ArrayRef r = q.value<ArrayRef>();
        return r.isNull() ? Value::Null() : Value::Array(r.data());
    }
    if (mt.flags() & QMetaType::PointerToQObject)
        return Value::Object(*static_cast<QObject* const*>(q.constData()));
    // Last resort: a type that has a text form, such as QUrl, arrives as a String.
    if (q.canConvert<QString>())
        return Value::Str(q.toString());
    Raise(ErrTypeMismatch);
}

Value BridgeCall(QObject* obj, const QString& name, std::vector<BridgeArg>& args, bool asStatement,
                 MemberCache& cache)
{
    const QMetaObject* mo = obj->metaObject();
    const int argc = int(args.size());
    // The cached indices hold only for this class and argument count; an object of another class
    // at the same call site forces a new search.
    if (cache.meta != mo || cache.argc != argc)
        Resolve(mo, name, argc, cache);
    // In an expression without arguments the property wins. In a statement it is read only when no
    // method fits, which includes -2, a method that wants other arguments.
    const bool useProperty = cache.property >= 0 && argc == 0 && (!asStatement || cache.method < 0);
    if (useProperty) {
        const QMetaProperty prop = mo->property(cache.property);
        return FromVariant(prop.read(obj));
    }
    // Has to come before the next test, because -2 is negative too: the name exists, so the error
    // concerns the arguments.
    if (cache.method == -2)
        Raise(ErrWrongArgs);
    if (cache.method < 0)
        Raise(ErrNoSuchMember, QString("Object doesn't support this property or method: %1").arg(name));

    const QMetaMethod m = mo->method(cache.method);
    // The layout metacall expects: slot 0 for the result, then the arguments in order. A null slot
    // 0 means that there is no result to store.
    std::vector<void*> argv(size_t(argc) + 1, nullptr);
    std::vector<QMetaType> types(size_t(argc) + 1);
    // Declared before the first create, so that the slots filled so far are also destroyed when a
    // later conversion raises. Slots still null are skipped.
    struct Storage {
        std::vector<QMetaType>* types;
        std::vector<void*>* argv;
        ~Storage()
        {
            for (size_t k = 0; k < argv->size(); ++k)
                if ((*argv)[k])
                    (*types)[k].destroy((*argv)[k]);
        }
    } storage{&types, &argv};

    const QMetaType ret = m.returnMetaType();
    if (ret.id() != QMetaType::Void && ret.isValid()) {
        types[0] = ret;
        argv[0] = ret.create();
    }
    for (int k = 0; k < argc; ++k) {
        const QMetaType pt = ParamType(m, k);
        if (!pt.isValid())
            Raise(ErrTypeMismatch);
        // The type is entered before the storage is created, since Storage needs it to destroy the
        // slot.
        types[size_t(k) + 1] = pt;
        argv[size_t(k) + 1] = pt.create();
        ToMeta(args[size_t(k)].value, pt, argv[size_t(k) + 1]);
    }
    QMetaObject::metacall(obj, QMetaObject::InvokeMetaMethod, cache.method, argv.data());
    // Out parameters go back into the variables they came from.
    for (int k = 0; k < argc; ++k) {
        Value* target = args[size_t(k)].target;
        if (!target || !IsOutParam(m.parameterTypeName(k)))
            continue;
        // A variable holding one of the listed types keeps it: an "int&" result of 5 arrives as a
        // Long and goes back into an Integer variable as an Integer. With other contents, such as
        // Empty, the variable takes the type of the result.
        Value out = FromMeta(types[size_t(k) + 1], argv[size_t(k) + 1]);
        const Type was = target->t;
        if (was == Type::Long || was == Type::Integer || was == Type::Double || was == Type::Single ||
            was == Type::String || was == Type::Boolean)
            out = Coerce(out, was);
        *target = std::move(out);
        args[size_t(k)].written = true;
    }
    // The result is copied into a Value before Storage's destructor frees slot 0.
    return argv[0] ? FromMeta(types[0], argv[0]) : Value();
}

void BridgeSetProperty(QObject* obj, const QString& name, const Value& v, MemberCache& cache)
{
    const QMetaObject* mo = obj->metaObject();
    // Looks up with a count of 0, the same key as reading the property without arguments.
    if (cache.meta != mo || cache.argc != 0)
        Resolve(mo, name, 0, cache);
    if (cache.property < 0)
        Raise(ErrNoSuchMember, QString("Object doesn't support this property or method: %1").arg(name));
    const QMetaProperty prop = mo->property(cache.property);
    if (!prop.isWritable())
        Raise(ErrWrongArgs, QString("Property '%1' is read-only").arg(name));
    // A variant of the property's own type gives ToMeta constructed storage to fill, so the range
    // and class checks for arguments apply to assignments too.
    QVariant q(prop.metaType());
    ToMeta(v, prop.metaType(), q.data());
    if (!prop.write(obj, q))
        Raise(ErrTypeMismatch);
}

} // namespace basic
