#pragma once
#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace basic {

// Numbered as VarType reports them.
enum class Type : uint8_t {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5,
    Date = 7, String = 8, Object = 9, Boolean = 11, Variant = 12, Array = 100
};

QString TypeNameOf(Type t);
// Element size in bytes as automation sees it (0 for variable-size elements).
int TypeSize(Type t);

struct ArrayData;

// A runtime error of a macro: its number and text; the line is filled where it is caught.
struct BasicError {
    int number = 0;
    QString description;
    int line = 0;
};
[[noreturn]] void Raise(int number, const QString& description = QString());
QString StandardErrorText(int number);

enum ErrorNumber {
    ErrReturnWithoutGosub = 3, ErrInvalidCall = 5, ErrOverflow = 6, ErrOutOfMemory = 7,
    ErrSubscript = 9, ErrFixedArray = 10, ErrDivByZero = 11, ErrTypeMismatch = 13,
    ErrOutOfStack = 28, ErrUndefinedProc = 35, ErrResumeWithoutError = 20,
    ErrBadFileNumber = 52, ErrFileNotFound = 53, ErrBadFileMode = 54, ErrFileAlreadyOpen = 55,
    ErrPastEnd = 62, ErrPathAccess = 75, ErrPathNotFound = 76, ErrObjectNotSet = 91,
    ErrInvalidNull = 94, ErrObjectRequired = 424, ErrCantCreate = 429,
    ErrNoSuchMember = 438, ErrWrongArgs = 450, ErrObjectGone = 3420
};

// The ranges of Integer and Long; arithmetic that leaves them is an Overflow.
constexpr bool FitsInteger(int64_t v) { return v >= -32768 && v <= 32767; }
constexpr bool FitsLong(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// A Basic value. Integers of every width are held in 64 bits; the tag says what they are.
class Value {
public:
    Type t = Type::Empty;
    bool wasSet = false;  // an object variable that held an object (so a null one was deleted)
    union {
        int64_t i = 0;
        double d;
    };
    QString s;
    std::shared_ptr<ArrayData> arr;
    QPointer<QObject> obj;

    Value() = default;
    static Value Long(int64_t v) { Value r; r.t = Type::Long; r.i = v; return r; }
    static Value Integer(int64_t v) { Value r; r.t = Type::Integer; r.i = v; return r; }
    static Value Double(double v) { Value r; r.t = Type::Double; r.d = v; return r; }
    // Past the range of a float is an Overflow (the conversion itself would be undefined).
    static Value Single(double v)
    {
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
            Raise(ErrOverflow);
        Value r; r.t = Type::Single; r.d = float(v); return r;
    }
    static Value Date(double v) { Value r; r.t = Type::Date; r.d = v; return r; }
    static Value Bool(bool v) { Value r; r.t = Type::Boolean; r.i = v ? -1 : 0; return r; }
    static Value Str(const QString& v) { Value r; r.t = Type::String; r.s = v; return r; }
    static Value Null() { Value r; r.t = Type::Null; return r; }
    static Value Object(QObject* o) { Value r; r.t = Type::Object; r.obj = o; r.wasSet = o != nullptr; return r; }
    static Value Nothing() { return Object(nullptr); }
    static Value Array(std::shared_ptr<ArrayData> a) { Value r; r.t = Type::Array; r.arr = std::move(a); return r; }

    bool isIntegral() const { return t == Type::Long || t == Type::Integer || t == Type::Boolean || t == Type::Empty; }
    bool isReal() const { return t == Type::Double || t == Type::Single || t == Type::Date; }
    bool isNumeric() const { return isIntegral() || isReal(); }
    bool isObject() const { return t == Type::Object; }

    // The conversions raise Type mismatch, Overflow or Invalid use of Null as Basic does.
    double toDouble() const;
    int64_t toLong() const;    // rounds half to even
    int32_t toInt32() const;   // with the Long range check
    bool toBool() const;
    QString toStr() const;
    // The object, raising "Object variable not set" or "Object no longer exists".
    QObject* toObject() const;
};

// Coerces a value into a variable declared with the given type (Variant keeps it as it is).
Value Coerce(const Value& v, Type to);

// Parses a whole text as a number (blanks around it, "&H" and "&O" forms); false if it is none.
// A number too large for a double gives an infinity, one too small 0.
bool ParseNumber(const QString& text, double* out, bool* integral = nullptr);
// A number as Basic writes it: up to 15 significant digits, "." always, E notation when large.
QString FormatNumber(double d);

// Dates are days since 30 December 1899, the time of day as the fraction, years 100 to 9999.
// DateToQt raises Overflow outside that range.
QDateTime DateToQt(double d);
double DateFromQt(const QDateTime& dt);

// An array: its element type, bounds per dimension and storage, shared by reference.
struct ArrayData {
    Type elemType = Type::Variant;
    std::vector<std::pair<int, int>> bounds;  // lower, upper
    std::vector<Value> data;
    bool fixed = false;  // declared with bounds, so ReDim is refused

    int dims() const { return int(bounds.size()); }
    // Flat offset of the element, raising "Subscript out of range".
    size_t offset(const int64_t* idx, int n) const;
    void resize(const std::vector<std::pair<int, int>>& b, bool preserve);
    Value blank() const;
};

// How an array travels to a QObject method: inside a QVariant, with shared storage.
class ArrayRef {
public:
    ArrayRef() = default;
    explicit ArrayRef(std::shared_ptr<ArrayData> d) : m_data(std::move(d)) {}
    bool isNull() const { return !m_data; }
    Type elementType() const { return m_data ? m_data->elemType : Type::Empty; }
    int dims() const { return m_data ? m_data->dims() : 0; }
    int lowerBound(int dim = 0) const { return m_data ? m_data->bounds.at(dim).first : 0; }
    int upperBound(int dim = 0) const { return m_data ? m_data->bounds.at(dim).second : -1; }
    // An element of a one-dimensional array by index; false outside the bounds.
    bool element(int64_t index, Value* out) const;
    bool setElement(int64_t index, const Value& v);
    const std::shared_ptr<ArrayData>& data() const { return m_data; }

    // A new one-dimensional array, for tests and for methods that hand arrays back.
    static ArrayRef Make(Type elemType, int lower, int upper);

private:
    std::shared_ptr<ArrayData> m_data;
};

} // namespace basic

Q_DECLARE_METATYPE(basic::ArrayRef)
