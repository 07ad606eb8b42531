/*
 * Implements the library of Basic macros: the functions and constants found by name, the patterns
 * of Format, and the Open, Close, Print and Input statements. FindBuiltin and FindConstant map a
 * lower-case name to its entry; a function then receives the runtime, its arguments and their
 * number, and returns a Value or raises a Basic error. The limits in kBuiltins let functions read
 * their required arguments without testing the count. What must outlast a call, such as open
 * files, the Dir listing and the random seed, lives in Runtime. Waiting functions go through Pump,
 * which keeps events and halt requests served.
 */
#include "BasicBuiltins.h"

#include "BasicHost.h"
#include "BasicNodes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

namespace basic {

namespace {

// 67,108,864 characters, applied through NewLength to Space and String.
constexpr int64_t kMaxStringLength = 1 << 26;

// Day 0 of Basic dates, which makes 1 January 1900 day 2.
const QDate kEpoch(1899, 12, 30);

QString Need(const Value& v) { return v.toStr(); }

int64_t NeedInt(const Value& v) { return v.toLong(); }

void Check(bool ok)
{
    if (!ok)
        Raise(ErrInvalidCall);
}

// The length of a text to make: negative is an invalid argument, more than a macro may
// hold is Out of memory.
int NewLength(const Value& v)
{
    // Both limits are tested on the 64-bit number, before the cast to int could shorten it.
    const int64_t n = NeedInt(v);
    Check(n >= 0);
    if (n > kMaxStringLength)
        Raise(ErrOutOfMemory);
    return int(n);
}

// Null stays Null; other values are measured by their text, so Len(123) is 3.
Value FnLen(Runtime&, Value* a, int) { return a[0].t == Type::Null ? Value::Null() : Value::Long(Need(a[0]).size()); }
Value FnLeft(Runtime&, Value* a, int)
{
    const int64_t n = NeedInt(a[1]);
    Check(n >= 0);
    // The cap keeps a huge count from turning negative in the cast; a count beyond the text
    // returns all of it.
    return Value::Str(Need(a[0]).left(int(std::min<int64_t>(n, INT32_MAX))));
}
Value FnRight(Runtime&, Value* a, int)
{
    const int64_t n = NeedInt(a[1]);
    Check(n >= 0);
    return Value::Str(Need(a[0]).right(int(std::min<int64_t>(n, INT32_MAX))));
}
// Positions count from 1. A start past the end gives an empty text and no error, and a length that
// is missing or too large takes the rest: Mid("abcdef", 5, 9) is "ef".
Value FnMid(Runtime&, Value* a, int n)
{
    const QString s = Need(a[0]);
    const int64_t start = NeedInt(a[1]);
    Check(start >= 1);
    if (start > s.size())
        return Value::Str(QString());
    int64_t len = n > 2 && a[2].t != Type::Empty ? NeedInt(a[2]) : int64_t(s.size());
    Check(len >= 0);
    return Value::Str(s.mid(int(start - 1), int(std::min<int64_t>(len, s.size()))));
}
// The start position is the first argument only when there are three or more, and k then shifts
// the two texts by one. InStr(3, "abcabc", "a") searches from index 2, finds index 3 and returns
// 4.
Value FnInStr(Runtime&, Value* a, int n)
{
    int64_t start = 1;
    int k = 0;
    if (n >= 3) {
        start = NeedInt(a[0]);
        k = 1;
    }
    Check(start >= 1);
    const QString s1 = Need(a[k]), s2 = Need(a[k + 1]);
    const bool text = n >= 4 && NeedInt(a[3]) == 1;
    // An empty search text is still found directly behind the last character: InStr(4, "abc", "")
    // is 4, while a start of 5 gives 0.
    if (start > s1.size())
        return Value::Long(s2.isEmpty() && start == s1.size() + 1 ? start : 0);
    if (s2.isEmpty())
        return Value::Long(start);
    const int at = s1.indexOf(s2, int(start - 1), text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // indexOf answers -1 for no match, so adding 1 gives both the position counted from 1 and the
    // 0 for "not found".
    return Value::Long(at + 1);
}
Value FnLCase(Runtime&, Value* a, int) { return Value::Str(Need(a[0]).toLower()); }
Value FnUCase(Runtime&, Value* a, int) { return Value::Str(Need(a[0]).toUpper()); }
// Only blanks are cut; tabs and line breaks stay, which is why QString::trimmed is not used.
QString TrimLeft(const QString& s) { int k = 0; while (k < s.size() && s[k] == ' ') ++k; return s.mid(k); }
QString TrimRight(const QString& s) { int k = s.size(); while (k > 0 && s[k - 1] == ' ') --k; return s.left(k); }
Value FnTrim(Runtime&, Value* a, int) { return Value::Str(TrimLeft(TrimRight(Need(a[0])))); }
Value FnLTrim(Runtime&, Value* a, int) { return Value::Str(TrimLeft(Need(a[0]))); }
Value FnRTrim(Runtime&, Value* a, int) { return Value::Str(TrimRight(Need(a[0]))); }
Value FnSpace(Runtime&, Value* a, int)
{
    return Value::Str(QString(NewLength(a[0]), ' '));
}
Value FnString(Runtime&, Value* a, int)
{
    const int n = NewLength(a[0]);
    QChar c;
    // A text supplies its first character, so String(3, "ab") is "aaa"; any other value is taken
    // as a character code.
    if (a[1].t == Type::String) {
        Check(!a[1].s.isEmpty());
        c = a[1].s[0];
    } else {
        const int64_t code = NeedInt(a[1]);
        Check(code >= 0 && code <= 0xFFFF);
        c = QChar(ushort(code));
    }
    return Value::Str(QString(n, c));
}
Value FnChr(Runtime&, Value* a, int)
{
    const int64_t code = NeedInt(a[0]);
    Check(code >= 0 && code <= 0xFFFF);
    return Value::Str(QString(QChar(ushort(code))));
}
Value FnAsc(Runtime&, Value* a, int)
{
    const QString s = Need(a[0]);
    Check(!s.isEmpty());
    return Value::Long(s[0].unicode());
}
// A number that is not negative gets a blank where the minus would stand: Str(5) is " 5" and
// Str(-5) is "-5". A text argument is turned into its number and written without the blank.
Value FnStr(Runtime&, Value* a, int)
{
    const double d = a[0].toDouble();
    const QString t = a[0].toStr();
    return Value::Str(d >= 0 && a[0].t != Type::String ? " " + t : (a[0].t == Type::String ? FormatNumber(d) : t));
}
Value FnVal(Runtime&, Value* a, int)
{
    // The longest leading number, blanks inside it ignored, as Val reads it.
    QString s = Need(a[0]);
    s.remove(' ').remove('\t');
    // Digits are taken up to the first one outside the base, so "&HFFzz" gives 255. A prefix with
    // no digit behind it fails to convert and gives 0.
    if (s.startsWith("&H", Qt::CaseInsensitive) || s.startsWith("&O", Qt::CaseInsensitive)) {
        int k = 2;
        const bool hex = s[1].toUpper() == 'H';
        while (k < s.size() && (hex ? s[k].isLetterOrNumber() && QString("0123456789abcdefABCDEF").contains(s[k])
                                    : (s[k] >= '0' && s[k] <= '7')))
            ++k;
        bool ok = false;
        const qlonglong v = s.mid(2, k - 2).toLongLong(&ok, hex ? 16 : 8);
        return Value::Double(ok ? double(v) : 0);
    }
    // Only the matched start is parsed: "12.5abc" gives 12.5, and a text that does not begin with
    // a number gives 0.
    static const QRegularExpression re("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?");
    const auto m = re.match(s);
    if (!m.hasMatch())
        return Value::Double(0);
    double d = 0;
    ParseNumber(m.captured(0), &d);
    if (std::isinf(d))
        Raise(ErrOverflow);
    return Value::Double(d);
}
Value FnStrComp(Runtime&, Value* a, int n)
{
    const bool text = n >= 3 && NeedInt(a[2]) == 1;
    const int c = QString::compare(Need(a[0]), Need(a[1]), text ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // QString::compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
    return Value::Long(c < 0 ? -1 : c > 0 ? 1 : 0);
}
Value FnReplace(Runtime&, Value* a, int)
{
    const QString find = Need(a[1]);
    QString s = Need(a[0]);
    // An empty search text leaves the text unchanged; QString::replace would insert the
    // replacement between the characters.
    if (find.isEmpty())
        return Value::Str(s);
    return Value::Str(s.replace(find, Need(a[2])));
}
Value FnSplit(Runtime&, Value* a, int n)
{
    const QString s = Need(a[0]);
    const QString delim = n > 1 && a[1].t != Type::Empty ? Need(a[1]) : QStringLiteral(" ");
    QStringList parts;
    // An empty text gives an array with no elements, where QString::split would return one empty
    // part. An empty delimiter keeps the text in one piece.
    if (!s.isEmpty())
        parts = delim.isEmpty() ? QStringList{s} : s.split(delim);
    auto arr = std::make_shared<ArrayData>();
    arr->elemType = Type::String;
    arr->resize({{0, int(parts.size()) - 1}}, false);
    for (int k = 0; k < parts.size(); ++k)
        arr->data[size_t(k)] = Value::Str(parts[k]);
    return Value::Array(arr);
}
Value FnJoin(Runtime&, Value* a, int n)
{
    if (a[0].t != Type::Array || !a[0].arr)
        Raise(ErrTypeMismatch);
    const QString delim = n > 1 && a[1].t != Type::Empty ? Need(a[1]) : QStringLiteral(" ");
    QStringList parts;
    for (const Value& v : a[0].arr->data)
        parts << v.toStr();
    return Value::Str(parts.join(delim));
}
Value FnHex(Runtime&, Value* a, int)
{
    const int64_t v = a[0].toInt32();
    // Negative numbers appear as 32-bit two's complement, so Hex(-1) is "FFFFFFFF".
    return Value::Str(QString::number(v < 0 ? quint64(uint32_t(v)) : quint64(v), 16).toUpper());
}
Value FnOct(Runtime&, Value* a, int)
{
    const int64_t v = a[0].toInt32();
    return Value::Str(QString::number(v < 0 ? quint64(uint32_t(v)) : quint64(v), 8));
}
Value FnFormat(Runtime&, Value* a, int n)
{
    return Value::Str(FormatValue(a[0], n > 1 ? Need(a[1]) : QString()));
}

Value FnCInt(Runtime&, Value* a, int) { return Coerce(a[0], Type::Integer); }
Value FnCLng(Runtime&, Value* a, int) { return Coerce(a[0], Type::Long); }
Value FnCSng(Runtime&, Value* a, int) { return Coerce(a[0], Type::Single); }
Value FnCDbl(Runtime&, Value* a, int) { return Coerce(a[0], Type::Double); }
Value FnCStr(Runtime&, Value* a, int) { return Coerce(a[0], Type::String); }
Value FnCBool(Runtime&, Value* a, int) { return Coerce(a[0], Type::Boolean); }
Value FnCVar(Runtime&, Value* a, int) { return a[0]; }
double DateArg(const Value& v)
{
    if (v.t == Type::String) {
        for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd"}) {
            const QDateTime dt = QDateTime::fromString(v.s.trimmed(), QString::fromLatin1(f));
            if (dt.isValid())
                return DateFromQt(dt);
        }
        for (const char* f : {"HH:mm:ss", "HH:mm"}) {
            const QTime t = QTime::fromString(v.s.trimmed(), QString::fromLatin1(f));
            if (t.isValid())
                return t.msecsSinceStartOfDay() / 86400000.0;
        }
    }
    return v.toDouble();
}
Value FnCDate(Runtime&, Value* a, int) { return Value::Date(DateArg(a[0])); }
// Gives the result r the numeric type of v. An integral v is returned itself and r is ignored,
// because rounding cannot change it; Boolean and Empty become Integer. Types without a rule here,
// such as String, give a Double.
Value KeepType(const Value& v, double r)
{
    if (v.isIntegral())
        return v.t == Type::Boolean ? Value::Integer(v.i) : v.t == Type::Empty ? Value::Integer(0) : v;
    if (v.t == Type::Single)
        return Value::Single(r);
    if (v.t == Type::Date)
        return Value::Date(r);
    return Value::Double(r);
}
Value FnInt(Runtime&, Value* a, int)
{
    if (a[0].t == Type::Null)
        return a[0];
    // Rounds down, unlike Fix, which cuts toward zero: Int(-2.5) is -3 and Fix(-2.5) is -2.
    return KeepType(a[0], std::floor(a[0].toDouble()));
}
Value FnFix(Runtime&, Value* a, int)
{
    if (a[0].t == Type::Null)
        return a[0];
    return KeepType(a[0], std::trunc(a[0].toDouble()));
}
Value FnRound(Runtime&, Value* a, int n)
{
    const int64_t digits = n > 1 ? NeedInt(a[1]) : 0;
    Check(digits >= 0 && digits <= 15);
    const double scale = std::pow(10.0, double(digits));
    // nearbyint follows the current rounding mode, by default half to even: Round(2.5) is 2 and
    // Round(3.5) is 4.
    const double r = std::nearbyint(a[0].toDouble() * scale) / scale;
    // With digits given, an integral argument is swapped for a Double before KeepType, which would
    // otherwise ignore r and return the argument.
    return digits == 0 && a[0].isIntegral() ? a[0] : KeepType(a[0].isIntegral() ? Value::Double(0) : a[0], r);
}
Value FnIsNumeric(Runtime&, Value* a, int)
{
    if (a[0].isNumeric())
        return Value::Bool(true);
    double d;
    return Value::Bool(a[0].t == Type::String && ParseNumber(a[0].s, &d));
}
Value FnIsEmpty(Runtime&, Value* a, int) { return Value::Bool(a[0].t == Type::Empty); }
Value FnIsNull(Runtime&, Value* a, int) { return Value::Bool(a[0].t == Type::Null); }
Value FnIsObject(Runtime&, Value* a, int) { return Value::Bool(a[0].t == Type::Object); }
Value FnIsArray(Runtime&, Value* a, int) { return Value::Bool(a[0].t == Type::Array); }
Value FnIsDate(Runtime&, Value* a, int) { return Value::Bool(a[0].t == Type::Date); }
Value FnTypeName(Runtime&, Value* a, int)
{
    const Value& v = a[0];
    if (v.t == Type::Object) {
        if (!v.obj)
            return Value::Str("Nothing");
        return Value::Str(QString::fromLatin1(v.obj->metaObject()->className()));
    }
    if (v.t == Type::Array)
        return Value::Str(TypeNameOf(v.arr ? v.arr->elemType : Type::Variant) + "()");
    return Value::Str(TypeNameOf(v.t));
}
Value FnVarType(Runtime&, Value* a, int)
{
    const Value& v = a[0];
    // 8192 is the value of vbArray, added to the element type. An array without data counts as one
    // of Variants.
    if (v.t == Type::Array)
        return Value::Long(8192 + int(v.arr ? v.arr->elemType : Type::Variant));
    return Value::Long(int(v.t));
}
Value FnAbs(Runtime&, Value* a, int)
{
    const Value& v = a[0];
    if (v.t == Type::Null)
        return v;
    if (v.isIntegral()) {
        const Value k = KeepType(v, 0);  // Boolean and Empty as Integer
        // Negated as a Long and then coerced back, because the opposite of -32768 is 32768, one
        // more than an Integer holds.
        return k.i < 0 ? Coerce(Value::Long(-k.i), k.t) : k;
    }
    return KeepType(v, std::fabs(v.toDouble()));
}
Value FnSgn(Runtime&, Value* a, int)
{
    const double d = a[0].toDouble();
    return Value::Integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}
Value FnSqr(Runtime&, Value* a, int)
{
    const double d = a[0].toDouble();
    Check(d >= 0);
    return Value::Double(std::sqrt(d));
}
Value FnExp(Runtime&, Value* a, int)
{
    const double r = std::exp(a[0].toDouble());
    // Arguments above roughly 709.78 exceed the range of a double and come out as infinity.
    if (std::isinf(r))
        Raise(ErrOverflow);
    return Value::Double(r);
}
Value FnLog(Runtime&, Value* a, int)
{
    const double d = a[0].toDouble();
    Check(d > 0);
    return Value::Double(std::log(d));
}
Value FnSin(Runtime&, Value* a, int) { return Value::Double(std::sin(a[0].toDouble())); }
Value FnCos(Runtime&, Value* a, int) { return Value::Double(std::cos(a[0].toDouble())); }
Value FnTan(Runtime&, Value* a, int) { return Value::Double(std::tan(a[0].toDouble())); }
Value FnAtn(Runtime&, Value* a, int) { return Value::Double(std::atan(a[0].toDouble())); }

// Basic's own generator, so that a seed repeats its sequence.
Value FnRnd(Runtime& rt, Value* a, int n)
{
    // Zero repeats the last number, a negative argument sets the seed from its own bits, and a
    // positive one or none moves on. The same negative argument therefore gives the same number
    // each time.
    if (n > 0) {
        const double x = a[0].toDouble();
        if (x == 0)
            return Value::Single(rt.lastRnd);
        if (x < 0) {
            const float f = float(x);
            uint32_t bits;
            memcpy(&bits, &f, 4);
            rt.rndSeed = (bits + (bits >> 24)) & 0xFFFFFF;
        }
    }
    // The product may wrap at 32 bits, which does not matter, as only the low 24 bits are kept.
    // Dividing by 16777216, which is 2 to the power of 24, gives a number from 0 up to but not
    // including 1.
    rt.rndSeed = (rt.rndSeed * 1140671485u + 12820163u) & 0xFFFFFFu;
    rt.lastRnd = rt.rndSeed / 16777216.0;
    return Value::Single(rt.lastRnd);
}
Value FnRandomize(Runtime& rt, Value* a, int n)
{
    // Without an argument the seed is the time of day in seconds, taken in UTC.
    const double seed = n > 0 && a[0].t != Type::Empty ? a[0].toDouble()
                                                       : double(QDateTime::currentMSecsSinceEpoch() % 86400000) / 1000.0;
    uint64_t bits;
    memcpy(&bits, &seed, 8);
    // Mixes the upper half of the double into bits 8 to 23 and keeps the low 8 bits of the old
    // seed. The same argument therefore repeats a sequence only when those low bits were the same
    // before.
    rt.rndSeed = (rt.rndSeed & 0xFF) | uint32_t(((bits >> 32) ^ (bits >> 40)) & 0xFFFF) << 8;
    rt.rndSeed &= 0xFFFFFF;
    return Value();
}
// Only selects: both alternatives arrive as finished values, so both have already been evaluated.
Value FnIIf(Runtime&, Value* a, int) { return a[0].toBool() ? a[1] : a[2]; }
Value FnArray(Runtime&, Value* a, int n)
{
    auto arr = std::make_shared<ArrayData>();
    // Array() without arguments gets the bounds 0 to -1, so UBound returns -1.
    arr->resize({{0, n - 1}}, false);
    for (int k = 0; k < n; ++k)
        arr->data[size_t(k)] = a[k];
    return Value::Array(arr);
}
Value Bound(Value* a, int n, bool upper)
{
    if (a[0].t != Type::Array || !a[0].arr)
        Raise(ErrTypeMismatch);
    // Dimensions count from 1 in Basic and from 0 in bounds; without the argument the first one is
    // meant.
    const int64_t dim = n > 1 ? NeedInt(a[1]) : 1;
    if (dim < 1 || dim > a[0].arr->dims())
        Raise(ErrSubscript);
    const auto& b = a[0].arr->bounds[size_t(dim - 1)];
    return Value::Long(upper ? b.second : b.first);
}
Value FnLBound(Runtime&, Value* a, int n) { return Bound(a, n, false); }
Value FnUBound(Runtime&, Value* a, int n) { return Bound(a, n, true); }

Value FnNow(Runtime&, Value*, int) { return Value::Date(DateFromQt(QDateTime::currentDateTime())); }
Value FnDate(Runtime&, Value*, int) { return Value::Date(double(kEpoch.daysTo(QDate::currentDate()))); }
Value FnTime(Runtime&, Value*, int) { return Value::Date(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0); }
// Seconds since midnight, so the value falls back to 0 at the change of day, unlike Time, which is
// a fraction of a day.
Value FnTimer(Runtime&, Value*, int) { return Value::Single(QTime::currentTime().msecsSinceStartOfDay() / 1000.0); }
Value DatePart(Value* a, int part)
{
    const QDateTime dt = DateToQt(DateArg(a[0]));
    switch (part) {
    case 0: return Value::Long(dt.date().year());
    case 1: return Value::Long(dt.date().month());
    case 2: return Value::Long(dt.date().day());
    case 3: return Value::Long(dt.time().hour());
    case 4: return Value::Long(dt.time().minute());
    case 5: return Value::Long(dt.time().second());
    // Qt numbers Monday 1 to Sunday 7, Basic Sunday 1 to Saturday 7. Monday gives 1 % 7 + 1 = 2,
    // Sunday 7 % 7 + 1 = 1.
    default: return Value::Long(dt.date().dayOfWeek() % 7 + 1);
    }
}
Value FnYear(Runtime&, Value* a, int) { return DatePart(a, 0); }
Value FnMonth(Runtime&, Value* a, int) { return DatePart(a, 1); }
Value FnDay(Runtime&, Value* a, int) { return DatePart(a, 2); }
Value FnHour(Runtime&, Value* a, int) { return DatePart(a, 3); }
Value FnMinute(Runtime&, Value* a, int) { return DatePart(a, 4); }
Value FnSecond(Runtime&, Value* a, int) { return DatePart(a, 5); }
Value FnWeekday(Runtime&, Value* a, int) { return DatePart(a, 6); }

void Pump(Runtime& rt)
{
    if (rt.control)
        rt.control->pump();
    else
        QCoreApplication::processEvents();
    // The events just handled may have asked for a halt or a pause; going to slowCheckpoint
    // directly serves it now and not at the next statement.
    if (rt.haltRequested || rt.pauseRequested)
        rt.slowCheckpoint();
}
Value FnDoEvents(Runtime& rt, Value*, int)
{
    Pump(rt);
    return Value::Long(0);
}
void WaitMs(Runtime& rt, double ms)
{
    // A value that is not a number fails the comparison as well. The upper limit is about 115
    // days.
    Check(ms >= 0 && ms < 1e10);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        Pump(rt);
        // Computed after Pump, because handling events takes time of its own. Sleeping at most 10
        // ms per round keeps a long wait responsive to events and to a halt.
        const qint64 left = qint64(ms) - t.elapsed();
        if (left > 0)
            QThread::msleep(ulong(std::min<qint64>(left, 10)));
    }
}
// Wait counts in seconds, Sleep in milliseconds.
Value FnWait(Runtime& rt, Value* a, int) { WaitMs(rt, a[0].toDouble() * 1000.0); return Value(); }
Value FnSleep(Runtime& rt, Value* a, int) { WaitMs(rt, a[0].toDouble()); return Value(); }

Value FnMsgBox(Runtime& rt, Value* a, int n)
{
    const QString prompt = Need(a[0]);
    const int buttons = n > 1 && a[1].t != Type::Empty ? int(NeedInt(a[1])) : 0;
    const QString title = n > 2 && a[2].t != Type::Empty ? Need(a[2]) : rt.hostName;
    // With no host to show a box the macro goes on as if OK had been pressed.
    if (!rt.host)
        return Value::Long(vbOK);
    return Value::Long(rt.host->msgBox(prompt, buttons, title));
}
Value FnInputBox(Runtime& rt, Value* a, int n)
{
    const QString prompt = Need(a[0]);
    const QString title = n > 1 && a[1].t != Type::Empty ? Need(a[1]) : rt.hostName;
    const QString def = n > 2 ? Need(a[2]) : QString();
    QString result;
    // Cancel, a missing host and an empty entry look the same to the macro: an empty text.
    if (!rt.host || !rt.host->inputBox(prompt, title, def, &result))
        return Value::Str(QString());
    return Value::Str(result);
}
Value FnBeep(Runtime& rt, Value*, int)
{
    if (rt.host)
        rt.host->beep();
    return Value();
}
Value FnSendKeys(Runtime& rt, Value* a, int n)
{
    if (rt.host)
        rt.host->sendKeys(Need(a[0]), n > 1 && a[1].toBool());
    return Value();
}
Value FnCreateObject(Runtime&, Value* a, int)
{
    const QString id = Need(a[0]);
    bool known = false;
    QObject* o = ProgIds::Create(id, &known);
    // The message tells a class that is known but could not be created from one that is not
    // supported.
    if (!o)
        Raise(ErrCantCreate, known ? QString("Cannot create object '%1'").arg(id)
                                   : QString("Cannot create object '%1': not supported").arg(id));
    return Value::Object(o);
}

// ---- files and folders

QString MacroPath(const QString& p)
{
    // Macros may write paths with backslashes; Qt works with '/' on every platform.
    QString r = p;
    r.replace('\\', '/');
    return r;
}
// With a pattern this starts a new listing in rt.dirMatches and returns its first name; without
// one it returns the next name. An empty text marks the end. Names come without their folder, and
// there is one listing per run, so a nested Dir with a pattern replaces the outer one.
Value FnDir(Runtime& rt, Value* a, int n)
{
    if (n > 0 && a[0].t != Type::Empty) {
        const QString pattern = MacroPath(Need(a[0]));
        const int attr = n > 1 ? int(NeedInt(a[1])) : 0;
        QFileInfo fi(pattern);
        QString dir = fi.path(), mask = fi.fileName();
        // A path that ends in '/' has no file name, so everything in that folder is listed.
        if (pattern.endsWith('/')) {
            dir = pattern;
            mask = "*";
        }
        rt.dirMatches.clear();
        rt.dirPos = 0;
        QDir d(dir.isEmpty() ? QStringLiteral(".") : dir);
        QDir::Filters filters = QDir::Files | QDir::Hidden;
        // Bit 16 is vbDirectory. It adds folders to the files and does not replace them.
        if (attr & 16)
            filters |= QDir::Dirs | QDir::NoDotAndDotDot;
        // Only wildcards need a folder listing; a plain name is checked directly and gives one
        // match or none.
        if (mask.contains('*') || mask.contains('?'))
            rt.dirMatches = d.entryList({mask}, filters, QDir::Name);
        else if (QFileInfo(pattern).isFile() || ((attr & 16) && QFileInfo(pattern).isDir()))
            rt.dirMatches = {mask};
    } else if (rt.dirMatches.isEmpty() && rt.dirPos == 0) {
        // No listing has been started, or the last one found nothing, so there is none to
        // continue.
        Raise(ErrInvalidCall);
    }
    if (rt.dirPos >= rt.dirMatches.size())
        return Value::Str(QString());
    return Value::Str(rt.dirMatches[rt.dirPos++]);
}
Value FnCurDir(Runtime&, Value*, int) { return Value::Str(QDir::currentPath()); }
Value FnChDir(Runtime&, Value* a, int)
{
    if (!QDir::setCurrent(MacroPath(Need(a[0]))))
        Raise(ErrPathNotFound);
    return Value();
}
Value FnMkDir(Runtime&, Value* a, int)
{
    const QString p = MacroPath(Need(a[0]));
    if (QFileInfo::exists(p) || !QDir().mkdir(p))
        Raise(ErrPathAccess);
    return Value();
}
Value FnRmDir(Runtime&, Value* a, int)
{
    if (!QDir().rmdir(MacroPath(Need(a[0]))))
        Raise(ErrPathAccess);
    return Value();
}
// Wildcards match files only, not folders. The files are handled one after the other, so when one
// is open or cannot be removed, those before it are already gone.
Value FnKill(Runtime& rt, Value* a, int)
{
    const QString pattern = MacroPath(Need(a[0]));
    const QFileInfo fi(pattern);
    QStringList files;
    if (fi.fileName().contains('*') || fi.fileName().contains('?')) {
        QDir d(fi.path());
        for (const QString& f : d.entryList({fi.fileName()}, QDir::Files))
            files << d.filePath(f);
    } else if (fi.isFile()) {
        files << pattern;
    }
    // A pattern without a match is an error too, the same as a missing single file.
    if (files.isEmpty())
        Raise(ErrFileNotFound);
    for (const QString& f : files) {
        // Compared as QFileInfo and not as text, so a file the macro has open is recognised under
        // another spelling of its path.
        for (const auto& of : rt.files)
            if (QFileInfo(of.second.file->fileName()) == QFileInfo(f))
                Raise(ErrFileAlreadyOpen);
        if (!QFile::remove(f))
            Raise(ErrPathAccess);
    }
    return Value();
}
Value FnFileCopy(Runtime&, Value* a, int)
{
    const QString from = MacroPath(Need(a[0])), to = MacroPath(Need(a[1]));
    if (!QFileInfo(from).isFile())
        Raise(ErrFileNotFound);
    // Must come before the removal below, which would otherwise delete the source when both names
    // mean the same file.
    if (QFileInfo(from) == QFileInfo(to))
        Raise(ErrPathAccess);
    // QFile::copy does not overwrite, so an existing target has to go first.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        Raise(ErrPathAccess);
    if (!QFile::copy(from, to))
        Raise(ErrPathAccess);
    return Value();
}
Value FnFileLen(Runtime&, Value* a, int)
{
    const QFileInfo fi(MacroPath(Need(a[0])));
    if (!fi.isFile())
        Raise(ErrFileNotFound);
    return Value::Long(fi.size());
}
// Finds the open file behind a Basic file number. The reference points into rt.files and is valid
// only until that entry is erased.
OpenFile& FileOf(Runtime& rt, const Value& number)
{
    const int64_t n = number.toLong();
    auto it = rt.files.find(int(n));
    // The cast above can shorten a large number, 4294967297 to 1, so the range is tested on the
    // 64-bit value before the entry is used.
    if (n < 1 || n > 511 || it == rt.files.end())
        Raise(ErrBadFileNumber);
    return it->second;
}
Value FnEOF(Runtime& rt, Value* a, int)
{
    OpenFile& f = FileOf(rt, a[0]);
    if (f.mode != 1)
        Raise(ErrBadFileMode);
    // The rest of a line held back by Input # still counts as unread, even when the file itself is
    // at its end.
    return Value::Bool(f.pending.isEmpty() && f.file->atEnd());
}
Value FnFreeFile(Runtime& rt, Value*, int)
{
    // Returns the lowest free number but does not reserve it: until Open uses it, the next call
    // gives the same one.
    for (int k = 1; k <= 511; ++k)
        if (!rt.files.count(k))
            return Value::Long(k);
    Raise(ErrPathAccess, "Too many files");
}
Value FnError(Runtime& rt, Value* a, int n)
{
    // Without a number this is the text of the error last stored in Err.
    return Value::Str(n > 0 ? StandardErrorText(int(NeedInt(a[0]))) : rt.err.description);
}

// Name, smallest and largest number of arguments, function. Names must be lower-case, as
// FindBuiltin looks them up that way. Some entries accept more arguments than their function
// reads: MsgBox and InputBox take five and use three.
const BuiltinDef kBuiltins[] = {
    {"len", 1, 1, FnLen}, {"left", 2, 2, FnLeft}, {"right", 2, 2, FnRight}, {"mid", 2, 3, FnMid},
    {"instr", 2, 4, FnInStr}, {"lcase", 1, 1, FnLCase}, {"ucase", 1, 1, FnUCase},
    {"trim", 1, 1, FnTrim}, {"ltrim", 1, 1, FnLTrim}, {"rtrim", 1, 1, FnRTrim},
    {"space", 1, 1, FnSpace}, {"string", 2, 2, FnString}, {"chr", 1, 1, FnChr}, {"chrw", 1, 1, FnChr},
    {"asc", 1, 1, FnAsc}, {"ascw", 1, 1, FnAsc}, {"str", 1, 1, FnStr}, {"val", 1, 1, FnVal},
    {"strcomp", 2, 3, FnStrComp}, {"replace", 3, 3, FnReplace}, {"split", 1, 2, FnSplit},
    {"join", 1, 2, FnJoin}, {"hex", 1, 1, FnHex}, {"oct", 1, 1, FnOct}, {"format", 1, 2, FnFormat},
    {"cint", 1, 1, FnCInt}, {"clng", 1, 1, FnCLng}, {"csng", 1, 1, FnCSng}, {"cdbl", 1, 1, FnCDbl},
    {"cstr", 1, 1, FnCStr}, {"cbool", 1, 1, FnCBool}, {"cvar", 1, 1, FnCVar}, {"cdate", 1, 1, FnCDate},
    {"int", 1, 1, FnInt}, {"fix", 1, 1, FnFix}, {"round", 1, 2, FnRound},
    {"isnumeric", 1, 1, FnIsNumeric}, {"isempty", 1, 1, FnIsEmpty}, {"isnull", 1, 1, FnIsNull},
    {"isobject", 1, 1, FnIsObject}, {"isarray", 1, 1, FnIsArray}, {"isdate", 1, 1, FnIsDate},
    {"typename", 1, 1, FnTypeName}, {"vartype", 1, 1, FnVarType},
    {"abs", 1, 1, FnAbs}, {"sgn", 1, 1, FnSgn}, {"sqr", 1, 1, FnSqr}, {"exp", 1, 1, FnExp},
    {"log", 1, 1, FnLog}, {"sin", 1, 1, FnSin}, {"cos", 1, 1, FnCos}, {"tan", 1, 1, FnTan},
    {"atn", 1, 1, FnAtn}, {"rnd", 0, 1, FnRnd}, {"randomize", 0, 1, FnRandomize},
    {"iif", 3, 3, FnIIf}, {"array", 0, kMaxBuiltinArgs, FnArray},
    {"lbound", 1, 2, FnLBound}, {"ubound", 1, 2, FnUBound},
    {"now", 0, 0, FnNow}, {"date", 0, 0, FnDate}, {"time", 0, 0, FnTime}, {"timer", 0, 0, FnTimer},
    {"year", 1, 1, FnYear}, {"month", 1, 1, FnMonth}, {"day", 1, 1, FnDay}, {"hour", 1, 1, FnHour},
    {"minute", 1, 1, FnMinute}, {"second", 1, 1, FnSecond}, {"weekday", 1, 1, FnWeekday},
    {"doevents", 0, 0, FnDoEvents}, {"wait", 1, 1, FnWait}, {"sleep", 1, 1, FnSleep},
    {"msgbox", 1, 5, FnMsgBox}, {"inputbox", 1, 5, FnInputBox}, {"beep", 0, 0, FnBeep},
    {"sendkeys", 1, 2, FnSendKeys}, {"createobject", 1, 2, FnCreateObject},
    {"dir", 0, 2, FnDir}, {"curdir", 0, 1, FnCurDir}, {"chdir", 1, 1, FnChDir}, {"mkdir", 1, 1, FnMkDir},
    {"rmdir", 1, 1, FnRmDir}, {"kill", 1, 1, FnKill}, {"filecopy", 2, 2, FnFileCopy},
    {"filelen", 1, 1, FnFileLen}, {"eof", 1, 1, FnEOF}, {"freefile", 0, 1, FnFreeFile},
    {"error", 0, 1, FnError},
};

} // namespace

const BuiltinDef* FindBuiltin(const QString& lowerName)
{
    // Built at the first call. The entries point into kBuiltins, which lasts as long as the
    // program, so a returned pointer may be kept.
    static const QHash<QString, const BuiltinDef*> index = [] {
        QHash<QString, const BuiltinDef*> h;
        for (const BuiltinDef& d : kBuiltins)
            h.insert(QString::fromLatin1(d.name), &d);
        return h;
    }();
    return index.value(lowerName, nullptr);
}

bool FindConstant(const QString& lowerName, Value* out)
{
    // Built once, at the first call, with lower-case keys; the caller has to lower the name before
    // asking.
    static const QHash<QString, Value> table = [] {
        QHash<QString, Value> h;
        h["true"] = Value::Bool(true);
        h["false"] = Value::Bool(false);
        h["null"] = Value::Null();
        h["empty"] = Value();
        h["nothing"] = Value::Nothing();
        h["vbcrlf"] = Value::Str("\r\n");
        h["vbnewline"] = Value::Str("\r\n");
        h["vbcr"] = Value::Str("\r");
        h["vblf"] = Value::Str("\n");
        h["vbtab"] = Value::Str("\t");
        h["vbnullstring"] = Value::Str(QString());
        h["vbnullchar"] = Value::Str(QString(QChar(0)));
        const std::pair<const char*, int> ints[] = {
            {"vbokonly", vbOKOnly}, {"vbokcancel", vbOKCancel}, {"vbabortretryignore", vbAbortRetryIgnore},
            {"vbyesnocancel", vbYesNoCancel}, {"vbyesno", vbYesNo}, {"vbretrycancel", vbRetryCancel},
            {"vbcritical", vbCritical}, {"vbquestion", vbQuestion}, {"vbexclamation", vbExclamation},
            {"vbinformation", vbInformation}, {"vbdefaultbutton1", vbDefaultButton1},
            {"vbdefaultbutton2", vbDefaultButton2}, {"vbdefaultbutton3", vbDefaultButton3},
            {"vbok", vbOK}, {"vbcancel", vbCancel}, {"vbabort", vbAbort}, {"vbretry", vbRetry},
            {"vbignore", vbIgnore}, {"vbyes", vbYes}, {"vbno", vbNo},
            {"vbbinarycompare", 0}, {"vbtextcompare", 1}, {"vbnormal", 0}, {"vbdirectory", 16},
            {"vbempty", 0}, {"vbnull", 1}, {"vbinteger", 2}, {"vblong", 3}, {"vbsingle", 4},
            {"vbdouble", 5}, {"vbdate", 7}, {"vbstring", 8}, {"vbobject", 9}, {"vbboolean", 11},
            {"vbvariant", 12}, {"vbarray", 8192}, {"vbobjecterror", -2147221504},
        };
        for (const auto& p : ints)
            h[QString::fromLatin1(p.first)] = Value::Long(p.second);
        return h;
    }();
    // For an unknown name *out keeps its old contents.
    auto it = table.find(lowerName);
    if (it == table.end())
        return false;
    *out = it.value();
    return true;
}

QString EngineAboutText()
{
    return QStringLiteral("Velmora Basic macro engine");
}

// ---- Format

namespace {

// Walks the pattern once from left to right. The length of a run of one letter selects the form:
// "d" gives 5, "dd" 05, "ddd" the short and "dddd" the full name of the day. Quoted text, a
// character after a backslash and unknown characters are copied.
QString FormatDate(double d, const QString& pattern)
{
    const QDateTime dt = DateToQt(d);
    // English names, whatever the system's language.
    static const char* months[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
    static const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const QString p = pattern;
    QString out;
    // An 'm' means the month, except shortly after an hour, where it means the minute: at 9:05
    // "hh:mm" gives 09:05, while "yyyy-mm" shows the month. The flag survives ':' and blanks only.
    bool afterHour = false;
    auto two = [](int v) { return QString::number(v).rightJustified(2, '0'); };
    int k = 0;
    while (k < p.size()) {
        auto run = [&](QChar c) {
            int j = k;
            while (j < p.size() && p[j].toLower() == c)
                ++j;
            return j - k;
        };
        const QChar c = p[k].toLower();
        // Tested before the single letters, or the M of "AM" would be read as a month.
        if (p.mid(k, 5).compare("AM/PM", Qt::CaseInsensitive) == 0) {
            out += dt.time().hour() < 12 ? "AM" : "PM";
            k += 5;
            continue;
        }
        if (c == 'y') {
            const int n = run('y');
            // One or two letters give the last two digits, so 2007 becomes 07.
            out += n >= 3 ? QString::number(dt.date().year()) : two(dt.date().year() % 100);
            k += n;
        } else if (c == 'm') {
            const int n = run('m');
            if (afterHour && n <= 2) {
                out += n == 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
            } else {
                const int m = dt.date().month();
                out += n == 1 ? QString::number(m) : n == 2 ? two(m)
                       : n == 3 ? QString::fromLatin1(months[m - 1]).left(3) : QString::fromLatin1(months[m - 1]);
            }
            k += n;
        } else if (c == 'd') {
            const int n = run('d');
            // Qt's Sunday is 7, which becomes index 0, the first name in the table.
            const int wd = dt.date().dayOfWeek() % 7;
            out += n == 1 ? QString::number(dt.date().day()) : n == 2 ? two(dt.date().day())
                   : n == 3 ? QString::fromLatin1(days[wd]).left(3) : QString::fromLatin1(days[wd]);
            k += n;
        } else if (c == 'h') {
            const int n = run('h');
            // AM/PM anywhere in the pattern switches to the 12-hour clock, in which 0 and 12 both
            // show as 12 and 13 as 1.
            const bool ampm = p.contains("AM/PM", Qt::CaseInsensitive);
            int h = dt.time().hour();
            if (ampm)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? two(h) : QString::number(h);
            afterHour = true;
            k += n;
            // Skips the reset at the end of the loop, which would clear the flag just set.
            continue;
        } else if (c == 'n') {
            const int n = run('n');
            out += n >= 2 ? two(dt.time().minute()) : QString::number(dt.time().minute());
            k += n;
        } else if (c == 's') {
            const int n = run('s');
            out += n >= 2 ? two(dt.time().second()) : QString::number(dt.time().second());
            k += n;
        } else if (c == '"') {
            // Without a closing quote the rest of the pattern is literal text.
            const int end = p.indexOf('"', k + 1);
            out += p.mid(k + 1, (end < 0 ? p.size() : end) - k - 1);
            k = end < 0 ? p.size() : end + 1;
        } else if (c == '\\' && k + 1 < p.size()) {
            out += p[k + 1];
            k += 2;
        } else {
            out += p[k++];
        }
        if (c != ':' && c != ' ')
            afterHour = false;
    }
    return out;
}

// Formats v by a number pattern in stages: choose the section, split it into prefix, digits,
// exponent and suffix, round to the allowed decimals, then pad and group the digits and put the
// parts together again.
QString FormatNumberPattern(double v, const QString& pattern)
{
    // Sections: positive;negative;zero.
    const QStringList sections = pattern.split(';');
    QString pat = sections[0];
    bool negSection = false;
    // A negative section shows the sign by its own characters, so it receives the absolute value:
    // -5 with "0;(0)" gives "(5)". A missing or empty section falls back to the first one.
    if (v < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        pat = sections[1];
        negSection = true;
    } else if (v == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        pat = sections[2];
    }
    double x = negSection ? -v : v;
    // The sign stays in the pattern as a literal, so 0.5 with "0%" gives "50%".
    if (pat.contains('%'))
        x *= 100;
    // Literals before the first and after the last placeholder; placeholders in between.
    int first = -1, last = -1;
    for (int k = 0; k < pat.size(); ++k) {
        const QChar c = pat[k];
        if (c == '0' || c == '#' || c == '.' || c == ',') {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    if (first < 0)
        return pat;
    int sciAt = -1;
    for (int k = first; k < pat.size() - 1; ++k)
        if ((pat[k] == 'E' || pat[k] == 'e') && (pat[k + 1] == '+' || pat[k + 1] == '-')) {
            sciAt = k;
            break;
        }
    QString core = pat.mid(first, last - first + 1);
    QString suffix = pat.mid(last + 1);
    QString expPart;
    // Here the placeholders behind the E belong to the exponent and not to the mantissa:
    // "0.00E+00" splits into core "0.00" and expPart "E+00".
    if (sciAt >= 0 && sciAt > first) {
        core = pat.mid(first, sciAt - first);
        int j = sciAt + 2;
        while (j < pat.size() && (pat[j] == '0' || pat[j] == '#'))
            ++j;
        expPart = pat.mid(sciAt, j - sciAt);
        suffix = pat.mid(j);
    }
    const QString prefix = pat.left(first);
    const int dot = core.indexOf('.');
    const QString intPat = dot < 0 ? core : core.left(dot);
    const QString decPat = dot < 0 ? QString() : core.mid(dot + 1);
    // One comma anywhere in the integer part turns on grouping by thousands; its position does not
    // matter.
    const bool group = intPat.contains(',');
    const int minInt = int(intPat.count('0'));
    // '0' marks a decimal that is shown in any case, '#' one that is shown when needed. "0.0##"
    // therefore allows one to three decimals: 1.5 stays "1.5" and 1.23456 becomes "1.235".
    const int minDec = int(decPat.count('0'));
    const int maxDec = int(decPat.count('0') + decPat.count('#'));
    const bool neg = x < 0;
    x = std::fabs(x);
    int exponent = 0;
    if (!expPart.isEmpty() && x != 0) {
        // 12345 with "0.00E+00" has the exponent 4 and the mantissa 1.2345, shown as "1.23E+04".
        // More zeros before the point move digits there: "00.0E+0" lowers the exponent to 3 and
        // the mantissa is 12.345. Zero is left out because it has no logarithm.
        exponent = int(std::floor(std::log10(x)));
        const int lead = std::max(1, minInt);
        exponent -= lead - 1;
        x /= std::pow(10.0, exponent);
        // Rounding may carry into another digit.
        if (QString::number(x, 'f', maxDec).indexOf('.') > lead || (maxDec == 0 && QString::number(x, 'f', 0).size() > lead)) {
            // A mantissa of 9.999 with two decimals would print as "10.00"; divided once more, it
            // prints as "1.00" with the exponent one higher.
            x /= 10;
            ++exponent;
        }
    }
    QString digits = QString::number(x, 'f', maxDec);
    QString ip = digits, dp;
    const int d = digits.indexOf('.');
    if (d >= 0) {
        ip = digits.left(d);
        dp = digits.mid(d + 1);
    }
    // Trailing zeros go only as far as the '#' places reach; those asked for by '0' remain.
    while (dp.size() > minDec && dp.endsWith('0'))
        dp.chop(1);
    // Without a '0' before the point the lone zero is dropped: 0.5 with "#.00" gives ".50".
    if (ip == "0" && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend('0');
    // Runs after the padding, so filled-in zeros are grouped too: 5 with "0,000" gives "0,005".
    if (group && ip.size() > 3) {
        QString g;
        for (int k = 0; k < ip.size(); ++k) {
            // A comma goes in where the number of digits left is a multiple of three: 1234567
            // becomes 1,234,567.
            if (k > 0 && (ip.size() - k) % 3 == 0)
                g += ',';
            g += ip[k];
        }
        ip = g;
    }
    QString num = ip;
    // The point disappears together with optional decimals, so 5 with "0.##" gives "5". A pattern
    // like "0." asks for the bare point and keeps it.
    if (dot >= 0 && (!dp.isEmpty() || minDec > 0 || maxDec == 0))
        num += '.' + dp;
    if (!expPart.isEmpty()) {
        const int expDigits = std::max(1, int(expPart.count('0')));
        QString e = QString::number(std::abs(exponent)).rightJustified(expDigits, '0');
        // "E+" shows the sign of a positive exponent, "E-" only that of a negative one.
        num += expPart.left(1) + (exponent < 0 ? "-" : (expPart[1] == '+' ? "+" : "")) + e;
    }
    // Removes the quoting from the text around the number: quotes are dropped, and a backslash
    // lets the next character through unchanged. 5 with 0" kg" gives "5 kg".
    auto literal = [](const QString& s) {
        QString r;
        for (int k = 0; k < s.size(); ++k) {
            if (s[k] == '"') {
                const int end = s.indexOf('"', k + 1);
                r += s.mid(k + 1, (end < 0 ? s.size() : end) - k - 1);
                k = end < 0 ? s.size() : end;
            } else if (s[k] == '\\' && k + 1 < s.size()) {
                r += s[++k];
            } else {
                r += s[k];
            }
        }
        return r;
    };
    // A number that rounds to zero loses its minus: -0.001 with "0.00" gives "0.00".
    const bool showMinus = neg && !negSection && QString(ip + dp).contains(QRegularExpression("[1-9]"));
    return (showMinus ? "-" : "") + literal(prefix) + num + literal(suffix);
}

// Tells date patterns from number patterns. A doubled date letter, AM/PM or a text made only of
// date letters means a date, so "d" and "hh:nn" qualify. A '0' or '#' anywhere makes it a number
// pattern.
bool IsDatePattern(const QString& p)
{
    static const QRegularExpression re("(yy|mm|dd|hh|nn|ss|AM/PM|^[dmyhns]+$)", QRegularExpression::CaseInsensitiveOption);
    return re.match(p).hasMatch() && !p.contains('0') && !p.contains('#');
}

} // namespace

QString FormatValue(const Value& v, const QString& pattern)
{
    // This pattern answers for any value, even Null, so it is tested before the value is looked
    // at.
    if (pattern.compare("AboutEngine", Qt::CaseInsensitive) == 0)
        return EngineAboutText();
    if (v.t == Type::Null)
        return QString();
    if (pattern.isEmpty())
        return v.toStr();
    const QString lp = pattern.toLower();
    double d = 0;
    // Text that reads as a number is formatted like one: Format("5", "0.00") gives "5.00".
    // ParseNumber leaves that number in d.
    const bool numeric = v.isNumeric() || (v.t == Type::String && ParseNumber(v.s, &d));
    // For text d already holds the parsed number and must not be overwritten.
    if (v.t != Type::String)
        d = v.isNumeric() ? v.toDouble() : 0;
    // The named formats are matched as whole texts before the pattern code, which would read their
    // letters as pattern characters.
    if (lp == "general date" || lp == "short date" || lp == "long date" || lp == "short time" ||
        lp == "long time" || lp == "medium date" || lp == "medium time") {
        if (!numeric)
            return v.toStr();
        if (lp == "short date") return FormatDate(d, "yyyy-mm-dd");
        if (lp == "long date") return FormatDate(d, "dddd, mmmm d, yyyy");
        if (lp == "medium date") return FormatDate(d, "dd-mmm-yy");
        if (lp == "short time") return FormatDate(d, "hh:nn");
        if (lp == "long time") return FormatDate(d, "hh:nn:ss");
        if (lp == "medium time") return FormatDate(d, "hh:nn AM/PM");
        return Value::Date(d).toStr();
    }
    // Text that is not a number comes back unchanged, whatever the pattern.
    if (!numeric)
        return v.toStr();
    if (lp == "general number") return FormatNumber(d);
    if (lp == "fixed") return FormatNumberPattern(d, "0.00");
    if (lp == "standard") return FormatNumberPattern(d, "#,##0.00");
    if (lp == "percent") return FormatNumberPattern(d, "0.00%");
    if (lp == "scientific") return FormatNumberPattern(d, "0.00E+00");
    if (lp == "yes/no") return d != 0 ? "Yes" : "No";
    if (lp == "true/false") return d != 0 ? "True" : "False";
    if (lp == "on/off") return d != 0 ? "On" : "Off";
    // Has to be decided before the number code, which finds no placeholder in a pattern such as
    // "yyyy" and would return the pattern itself.
    if (IsDatePattern(pattern))
        return FormatDate(d, pattern);
    return FormatNumberPattern(d, pattern);
}

// ---- file statements

Flow OpenStmt::exec(Runtime& rt) const
{
    const QString p = MacroPath(path->eval(rt).toStr());
    const int64_t n = number->eval(rt).toLong();
    // The same range that FreeFile searches and FileOf accepts.
    if (n < 1 || n > 511)
        Raise(ErrBadFileNumber);
    if (rt.files.count(int(n)))
        Raise(ErrFileAlreadyOpen);
    auto f = std::make_unique<QFile>(p);
    // Output empties an existing file, append keeps it and writes at its end. Without the Text
    // flag Qt does not translate line ends.
    QIODevice::OpenMode m = mode == 1 ? QIODevice::ReadOnly
                            : mode == 2 ? QIODevice::WriteOnly | QIODevice::Truncate
                                        : QIODevice::WriteOnly | QIODevice::Append;
    // Tested apart from open, so that a missing input file gives "file not found" and not the
    // general access error.
    if (mode == 1 && !QFileInfo(p).isFile())
        Raise(ErrFileNotFound);
    if (!f->open(m))
        Raise(ErrPathAccess);
    OpenFile of;
    of.file = std::move(f);
    of.mode = mode;
    // Entered only after a successful open, so a failed Open leaves the number free.
    rt.files[int(n)] = std::move(of);
    return Flow::Normal;
}

Flow CloseStmt::exec(Runtime& rt) const
{
    // Close without numbers closes everything: erasing an entry destroys its QFile, which flushes
    // and closes it.
    if (numbers.empty()) {
        rt.files.clear();
        return Flow::Normal;
    }
    for (const auto& e : numbers) {
        const int64_t n = e->eval(rt).toLong();
        auto it = rt.files.find(int(n));
        // A number that is not open is an error; files listed before it are closed by then.
        if (it == rt.files.end())
            Raise(ErrBadFileNumber);
        rt.files.erase(it);
    }
    return Flow::Normal;
}

Flow PrintStmt::exec(Runtime& rt) const
{
    // The whole text is built before any output, so an expression that raises leaves no partial
    // line behind.
    QString text;
    bool newline = true;
    for (size_t k = 0; k < items.size(); ++k) {
        const auto& it = items[k];
        if (it.first) {
            const Value v = it.first->eval(rt);
            // Write marks the types so that InputStmt can tell them apart: texts go in quotes, and
            // Booleans become #TRUE# or #FALSE#, which it reads back as Booleans.
            if (write) {
                if (v.t == Type::String)
                    text += '"' + v.s + '"';
                else if (v.t == Type::Boolean)
                    text += v.i ? "#TRUE#" : "#FALSE#";
                else if (v.t == Type::Null)
                    text += "#NULL#";
                else
                    text += v.toStr();
            } else {
                text += v.t == Type::Null ? QStringLiteral("Null") : v.toStr();
            }
        }
        // The last item decides: a separator behind it keeps the line open for the next Print.
        // With no items at all the flag stays true and an empty line is written.
        newline = it.second.isNull();
        // Between items Write puts a comma, whatever the separator was, while Print turns ',' into
        // a tab and ';' into nothing.
        if (!it.second.isNull() && k + 1 < items.size())
            text += write ? QStringLiteral(",") : it.second == ',' ? QStringLiteral("\t") : QString();
        else if (it.second == ',' && !write)
            text += '\t';
    }
    // Without a file number the text goes to the host, and no line break is added to it.
    if (!number) {
        if (rt.host)
            rt.host->debugPrint(text);
        return Flow::Normal;
    }
    OpenFile& f = FileOf(rt, number->eval(rt));
    if (f.mode == 1)
        Raise(ErrBadFileMode);
    if (newline)
        text += '\n';
    if (f.file->write(text.toUtf8()) < 0)
        Raise(ErrPathAccess);
    return Flow::Normal;
}

static QString ReadLine(OpenFile& f)
{
    // The remainder left by InputStmt comes first, so Line Input after Input # continues within
    // the same line.
    if (!f.pending.isEmpty()) {
        QString r = f.pending;
        f.pending.clear();
        return r;
    }
    // Raised and not returned as an empty text, because an empty line is a valid result.
    if (f.file->atEnd())
        Raise(ErrPastEnd);
    QByteArray line = f.file->readLine();
    // Removes both characters, so files with either kind of line end read alike.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

Flow InputStmt::exec(Runtime& rt) const
{
    OpenFile& f = FileOf(rt, number->eval(rt));
    if (f.mode != 1)
        Raise(ErrBadFileMode);
    if (lineInput) {
        // Line Input takes the line as it is, with its commas and quotes, into one target.
        targets[0]->assign(rt, Value::Str(ReadLine(f)), false);
        return Flow::Normal;
    }
    // Fields separated by commas, texts possibly quoted; a line may hold several fields.
    for (const auto& t : targets) {
        // One field per target, and the remainder waits in f.pending. From a line holding 5, "a,b"
        // the first target gets 5 and the second gets a,b. When the line is used up, the next
        // target reads a new one.
        QString line = ReadLine(f);
        QString field;
        int k = 0;
        while (k < line.size() && line[k] == ' ')
            ++k;
        bool quoted = false;
        if (k < line.size() && line[k] == '"') {
            quoted = true;
            const int end = line.indexOf('"', k + 1);
            field = line.mid(k + 1, (end < 0 ? line.size() : end) - k - 1);
            k = end < 0 ? line.size() : end + 1;
            // Anything between the closing quote and the next comma is skipped; a comma inside the
            // quotes does not end the field.
            const int comma = line.indexOf(',', k);
            k = comma < 0 ? line.size() : comma + 1;
        } else {
            const int comma = line.indexOf(',', k);
            field = line.mid(k, (comma < 0 ? line.size() : comma) - k).trimmed();
            k = comma < 0 ? line.size() : comma + 1;
        }
        f.pending = line.mid(k);
        Value v = Value::Str(field);
        double dv;
        bool integral = false;
        // Only unquoted fields are interpreted, so "12" in quotes stays a text. A whole number
        // below 2147483648 in size becomes a Long; 3000000000 or 1.5 becomes a Double.
        if (!quoted && ParseNumber(field, &dv, &integral))
            v = integral && std::fabs(dv) < 2147483648.0 ? Value::Long(int64_t(dv)) : Value::Double(dv);
        else if (!quoted && field == "#TRUE#")
            v = Value::Bool(true);
        else if (!quoted && field == "#FALSE#")
            v = Value::Bool(false);
        t->assign(rt, v, false);
    }
    return Flow::Normal;
}

} // namespace basic
