#include "BasicValue.h"

#include <QDateTime>
#include <QHash>
#include <cmath>
#include <limits>

namespace basic {

QString TypeNameOf(Type t)
{
    // There is no default label, so a compiler can warn when a new Type is missing here; the
    // return after the switch covers values outside the enum.
    switch (t) {
    case Type::Empty: return "Empty";
    case Type::Null: return "Null";
    case Type::Integer: return "Integer";
    case Type::Long: return "Long";
    case Type::Single: return "Single";
    case Type::Double: return "Double";
    case Type::Date: return "Date";
    case Type::String: return "String";
    case Type::Object: return "Object";
    case Type::Boolean: return "Boolean";
    case Type::Variant: return "Variant";
    case Type::Array: return "Array";
    }
    return "Variant";
}

int TypeSize(Type t)
{
    switch (t) {
    case Type::Integer: case Type::Boolean: return 2;
    case Type::Long: case Type::Single: return 4;
    case Type::Double: case Type::Date: return 8;
    case Type::Variant: return 16;
    // Types without a fixed size here, such as String, Object and Array, give 0.
    default: return 0;
    }
}

QString StandardErrorText(int number)
{
    static const QHash<int, QString> texts = {
        {3, "Return without GoSub"}, {5, "Invalid procedure call or argument"}, {6, "Overflow"},
        {7, "Out of memory"}, {9, "Subscript out of range"},
        {10, "This array is fixed or temporarily locked"}, {11, "Division by zero"},
        {13, "Type mismatch"}, {20, "Resume without error"}, {28, "Out of stack space"},
        {35, "Sub or Function not defined"}, {52, "Bad file name or number"},
        {53, "File not found"}, {54, "Bad file mode"}, {55, "File already open"},
        {62, "Input past end of file"}, {75, "Path/File access error"}, {76, "Path not found"},
        {91, "Object variable or With block variable not set"}, {94, "Invalid use of Null"},
        {424, "Object required"}, {429, "Cannot create object"},
        {438, "Object doesn't support this property or method"},
        {450, "Wrong number of arguments or invalid property assignment"},
        {3420, "Object no longer exists"},
    };
    // Numbers missing from the table get the generic text, so a macro may raise its own error
    // numbers.
    return texts.value(number, QStringLiteral("Application-defined or object-defined error"));
}

// Never returns. Conversion code relies on this: its switch cases call Raise with no break or
// return after it.
void Raise(int number, const QString& description)
{
    throw BasicError{number, description.isEmpty() ? StandardErrorText(number) : description, 0};
}

// Accepts the whole trimmed text or nothing; on false, out and integral are left untouched.
// integral may be null. It describes the spelling, not the value: "12" is integral, while "12."
// and "1e3" are not.
bool ParseNumber(const QString& text, double* out, bool* integral)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Hexadecimal and octal forms: "&HFF" gives 255 and "&O17" gives 15. A bare "&H" is too short
    // for this branch and fails below for lack of digits.
    if (t.size() > 2 && t[0] == '&' && (t[1] == 'H' || t[1] == 'h' || t[1] == 'O' || t[1] == 'o')) {
        bool ok = false;
        const qlonglong v = t.mid(2).toLongLong(&ok, (t[1] == 'H' || t[1] == 'h') ? 16 : 8);
        if (!ok)
            return false;
        *out = double(v);
        if (integral)
            *integral = true;
        return true;
    }
    // Only plain decimal forms: no locale, no "inf" or "nan".
    int k = 0;
    const int n = t.size();
    if (t[k] == '+' || t[k] == '-')
        ++k;
    int digits = 0;
    bool isInt = true;
    // isDigit also accepts digits of other scripts, so the test against 128 keeps this to ASCII.
    while (k < n && t[k].isDigit() && t[k].unicode() < 128) { ++k; ++digits; }
    if (k < n && t[k] == '.') {
        isInt = false;
        ++k;
        while (k < n && t[k].isDigit() && t[k].unicode() < 128) { ++k; ++digits; }
    }
    // Digits on either side of the point are enough, so "5." and ".5" pass but "." and "-" do not.
    if (digits == 0)
        return false;
    if (k < n && (t[k] == 'e' || t[k] == 'E' || t[k] == 'd' || t[k] == 'D')) {
        isInt = false;
        ++k;
        if (k < n && (t[k] == '+' || t[k] == '-'))
            ++k;
        int ed = 0;
        while (k < n && t[k].isDigit() && t[k].unicode() < 128) { ++k; ++ed; }
        if (ed == 0)
            return false;
    }
    if (k != n)
        return false;
    QString c = t;
    c.replace('d', 'e').replace('D', 'e');
    *out = c.toDouble();  // C-locale; out of range it gives an infinity or 0
    if (integral)
        *integral = isInt;
    return true;
}

QString FormatNumber(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "Infinity" : "-Infinity";
    // Negative zero also compares equal to 0, so it never prints as "-0".
    if (d == 0)
        return "0";
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
    QString r = QString::number(d, 'g', 15);
    const int e = r.indexOf('e');
    if (e >= 0) {
        // 1e+20 -> 1E+20, 1.5e-07 -> 1.5E-07
        QString mant = r.left(e), exp = r.mid(e + 1);
        QChar sign = '+';
        if (exp.startsWith('-') || exp.startsWith('+')) {
            sign = exp[0];
            exp = exp.mid(1);
        }
        // Keeps at least two exponent digits but does not cut longer ones, so 1e+100 becomes
        // 1E+100.
        while (exp.size() > 2 && exp.startsWith('0'))
            exp = exp.mid(1);
        if (exp.size() < 2)
            exp.prepend('0');
        r = mant + 'E' + sign + exp;
    }
    return r;
}

double Value::toDouble() const
{
    switch (t) {
    case Type::Empty: return 0;
    case Type::Long: case Type::Integer: case Type::Boolean: return double(i);
    case Type::Double: case Type::Single: case Type::Date: return d;
    case Type::String: {
        double v;
        if (!ParseNumber(s, &v))
            Raise(ErrTypeMismatch);
        // ParseNumber accepts well-formed text that is too large, such as "1e999"; the infinity is
        // turned into an overflow error here.
        if (std::isinf(v))
            Raise(ErrOverflow);
        return v;
    }
    case Type::Null: Raise(ErrInvalidNull);
    default: Raise(ErrTypeMismatch);
    }
}

static int64_t RoundEven(double v)
{
    // The limits lie just inside the int64_t range, since casting a double outside that range is
    // undefined. NaN and infinities are refused as well.
    if (!std::isfinite(v) || v >= 9.2e18 || v <= -9.2e18)
        Raise(ErrOverflow);
    // Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int64_t(std::nearbyint(v));  // default rounding mode: half to even
}

int64_t Value::toLong() const
{
    // Integer kinds skip the trip through double, which could not hold every 64-bit value exactly.
    if (t == Type::Long || t == Type::Integer || t == Type::Boolean)
        return i;
    return RoundEven(toDouble());
}

int32_t Value::toInt32() const
{
    const int64_t v = toLong();
    if (!FitsLong(v))
        Raise(ErrOverflow);
    return int32_t(v);
}

bool Value::toBool() const
{
    switch (t) {
    case Type::String:
        if (s.compare("True", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare("False", Qt::CaseInsensitive) == 0)
            return false;
        // Other strings must be numeric: "0" is false, "2" is true, and "abc" raises a type
        // mismatch.
        return toDouble() != 0;
    default:
        return toDouble() != 0;
    }
}

QString Value::toStr() const
{
    switch (t) {
    case Type::Empty: return QString();
    case Type::String: return s;
    case Type::Long: case Type::Integer: return QString::number(i);
    case Type::Boolean: return i ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Double: return FormatNumber(d);
    case Type::Single: return QString::number(float(d), 'g', 7).replace("e+0", "E+").replace("e-0", "E-")
                                   .replace("e+", "E+").replace("e-", "E-");
    case Type::Date: {
        // Shown without the locale, as ISO dates and times.
        const QDateTime dt = DateToQt(d);
        // Whole values show the date alone and values within day zero the time alone: 2 gives
        // 1899-12-31 plus one day, that is 1900-01-01, and 0.5 gives 12:00:00.
        if (d == std::trunc(d))
            return dt.date().toString("yyyy-MM-dd");
        if (std::trunc(d) == 0)
            return dt.time().toString("HH:mm:ss");
        return dt.toString("yyyy-MM-dd HH:mm:ss");
    }
    case Type::Null: Raise(ErrInvalidNull);
    default: Raise(ErrTypeMismatch);
    }
}

QDateTime DateToQt(double d)
{
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(d >= -657434.0 && d < 2958466.0))
        Raise(ErrOverflow);
    const double whole = std::trunc(d);
    // The fraction counts forward from midnight even for negative dates: -1.25 is day -1 plus a
    // quarter day, 1899-12-29 06:00.
    const double frac = std::fabs(d - whole);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(whole));
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(std::llround(frac * 86400000.0)) % 86400000);
    return QDateTime(date, time);
}

double DateFromQt(const QDateTime& dt)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Mirrors DateToQt: before day zero the time is subtracted, so 1899-12-29 06:00 gives -1 -
    // 0.25 = -1.25.
    return double(days) + (days < 0 ? -frac : frac);
}

QObject* Value::toObject() const
{
    if (t != Type::Object)
        Raise(ErrObjectRequired);
    QObject* o = obj.data();
    // A null pointer has two meanings, told apart by wasSet: an object that has since gone, or a
    // variable that never held one.
    if (!o)
        Raise(wasSet ? ErrObjectGone : ErrObjectNotSet);
    return o;
}

Value Coerce(const Value& v, Type to)
{
    switch (to) {
    case Type::Variant:
        return v;
    case Type::Long:
        return Value::Long(v.toInt32());
    case Type::Integer: {
        // Rounding comes first and the range check second, so the rounded value is what must fit.
        const int64_t x = v.toLong();
        if (!FitsInteger(x))
            Raise(ErrOverflow);
        return Value::Integer(x);
    }
    case Type::Double:
        if (v.t == Type::Double)
            return v;
        return Value::Double(v.toDouble());
    case Type::Single: return Value::Single(v.toDouble());
    case Type::Date: return Value::Date(v.toDouble());
    case Type::String: return Value::Str(v.toStr());
    case Type::Boolean: return Value::Bool(v.toBool());
    case Type::Object:
        // Only the type is checked, so an object value holding no object can still be assigned;
        // toObject raises when it is used.
        if (v.t != Type::Object)
            Raise(ErrTypeMismatch);
        return v;
    default:
        return v;
    }
}

Value ArrayData::blank() const
{
    switch (elemType) {
    case Type::Long: return Value::Long(0);
    case Type::Integer: return Value::Integer(0);
    case Type::Double: return Value::Double(0);
    case Type::Single: return Value::Single(0);
    case Type::Date: return Value::Date(0);
    case Type::String: return Value::Str(QString());
    case Type::Boolean: return Value::Bool(false);
    case Type::Object: return Value::Nothing();
    default: return Value();
    }
}

// Row-major position, last index varying fastest. With bounds (1 to 2, 0 to 3), index (2, 1) gives
// 1 * 4 + 1 = 5.
size_t ArrayData::offset(const int64_t* idx, int n) const
{
    if (n != dims())
        Raise(ErrSubscript);
    size_t off = 0;
    for (int k = 0; k < n; ++k) {
        const auto& b = bounds[k];
        if (idx[k] < b.first || idx[k] > b.second)
            Raise(ErrSubscript);
        off = off * size_t(b.second - b.first + 1) + size_t(idx[k] - b.first);
    }
    return off;
}

void ArrayData::resize(const std::vector<std::pair<int, int>>& b, bool preserve)
{
    size_t total = 1;
    for (const auto& r : b) {
        // An upper bound one below the lower is allowed and makes an empty dimension; anything
        // lower is an error.
        if (int64_t(r.second) < int64_t(r.first) - 1)
            Raise(ErrSubscript);
        const size_t extent = size_t(int64_t(r.second) - r.first + 1);
        // A macro gets no more than a gigabyte of array elements.
        if (extent != 0 && total > ((size_t(1) << 30) / sizeof(Value)) / extent)
            Raise(ErrOutOfMemory);
        total *= extent;
    }
    // An array with no bounds yet has nothing to preserve and takes the plain path below. The
    // dimension checks come before data is moved out, so a refused resize leaves the array as it
    // was.
    if (preserve && !bounds.empty()) {
        // Only the last dimension may change, as in VB; the others must keep their bounds.
        if (b.size() != bounds.size())
            Raise(ErrSubscript);
        for (size_t k = 0; k + 1 < b.size(); ++k)
            if (b[k] != bounds[k])
                Raise(ErrSubscript);
        std::vector<Value> old = std::move(data);
        const auto oldBounds = bounds;
        // The new bounds must be in place before the copy, because offset reads them; oldBounds
        // serves to decode the old positions.
        bounds = b;
        data.assign(total, blank());
        // With only the last dimension changing, the element order is row-major over the
        // leading dimensions, so copy element by element through the indexes.
        size_t oldTotal = old.size();
        std::vector<int64_t> idx(b.size());
        for (size_t flat = 0; flat < oldTotal; ++flat) {
            size_t rem = flat;
            // Undoes offset from the last dimension back. With old bounds (1 to 2, 0 to 3),
            // position 5 decodes to (2, 1); if the last dimension grows to 0 to 4, the element
            // lands at 1 * 5 + 1 = 6.
            for (int k = int(oldBounds.size()) - 1; k >= 0; --k) {
                const size_t ext = size_t(oldBounds[k].second - oldBounds[k].first + 1);
                idx[k] = oldBounds[k].first + int64_t(rem % ext);
                rem /= ext;
            }
            // Elements outside the new last dimension are dropped, at either end since its lower
            // bound may change too.
            if (idx.back() <= b.back().second && idx.back() >= b.back().first)
                data[offset(idx.data(), int(idx.size()))] = std::move(old[flat]);
        }
        return;
    }
    bounds = b;
    data.assign(total, blank());
}

// One-dimensional arrays only. Unlike offset, it returns false for a bad index, leaving out
// unchanged.
bool ArrayRef::element(int64_t index, Value* out) const
{
    if (!m_data || m_data->dims() != 1)
        return false;
    const auto& b = m_data->bounds[0];
    if (index < b.first || index > b.second)
        return false;
    *out = m_data->data[size_t(index - b.first)];
    return true;
}

bool ArrayRef::setElement(int64_t index, const Value& v)
{
    if (!m_data || m_data->dims() != 1)
        return false;
    const auto& b = m_data->bounds[0];
    if (index < b.first || index > b.second)
        return false;
    // Coerce keeps every element in the array's declared type, and may still raise if v cannot be
    // converted.
    m_data->data[size_t(index - b.first)] = Coerce(v, m_data->elemType);
    return true;
}

// Both bounds are inclusive, so 0 and 2 make three blank elements, and upper equal to lower - 1
// makes an empty array.
ArrayRef ArrayRef::Make(Type elemType, int lower, int upper)
{
    auto d = std::make_shared<ArrayData>();
    d->elemType = elemType;
    d->resize({{lower, upper}}, false);
    return ArrayRef(d);
}

} // namespace basic
