/*
 * Turns text into numbers and back with the C library's reading rules but without its locale. AtoF
 * and ParseDouble share one scanner, numberPrefix, which cuts out the readable part; ParseDouble
 * then also insists that only blanks follow it. Integers have their own saturating loop, and
 * formatting goes through FormatMessageText.
 */
#include "Numbers.h"

#include "MessageFormat.h"

#include <charconv>
#include <climits>
#include <string>

namespace Numbers {

namespace {
bool isBlank(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The longest prefix after leading blanks that strtod would take, as Latin-1 bytes.
std::string numberPrefix(QStringView t, qsizetype* consumedEnd)
{
    qsizetype i = 0, n = t.size();
    while (i < n && isBlank(t[i])) ++i;
    std::string s;
    qsizetype j = i;
    if (j < n && (t[j] == '+' || t[j] == '-')) s += char(t[j++].unicode());
    qsizetype digitsStart = j;
    bool any = false;
    // QChar::isDigit also accepts digits of other scripts, so the test below 128 keeps the
    // narrowing to char lossless.
    while (j < n && t[j].isDigit() && t[j].unicode() < 128) { s += char(t[j++].unicode()); any = true; }
    if (j < n && t[j] == '.') {
        s += '.';
        ++j;
        while (j < n && t[j].isDigit() && t[j].unicode() < 128) { s += char(t[j++].unicode()); any = true; }
    }
    if (!any) {
        *consumedEnd = 0;
        return {};
    }
    (void)digitsStart;
    if (j < n && (t[j] == 'e' || t[j] == 'E')) {
        qsizetype k = j + 1;
        std::string e = "e";
        if (k < n && (t[k] == '+' || t[k] == '-')) e += char(t[k++].unicode());
        bool expDigits = false;
        while (k < n && t[k].isDigit() && t[k].unicode() < 128) { e += char(t[k++].unicode()); expDigits = true; }
        // An exponent counts only when it has digits: "2e+" yields "2" with the end at 1, so AtoF
        // gives 2 while ParseDouble refuses the text.
        if (expDigits) {
            s += e;
            j = k;
        }
    }
    *consumedEnd = j;
    return s;
}
} // namespace

int AtoI(QStringView t)
{
    qsizetype i = 0, n = t.size();
    while (i < n && isBlank(t[i])) ++i;
    bool neg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    long long v = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) {
        v = v * 10 + t[i++].digitValue();
        // Capping at 2147483648 after each digit keeps v from overflowing however long the text
        // is, and leaves INT_MIN reachable once the sign is applied.
        if (v > (long long)INT_MAX + 1) { v = (long long)INT_MAX + 1; }
    }
    if (neg) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return int(v);
}

double AtoF(QStringView t)
{
    qsizetype end = 0;
    std::string s = numberPrefix(t, &end);
    if (s.empty())
        return 0.0;
    const char* b = s.c_str();
    // from_chars takes a leading minus but no plus.
    if (*b == '+') ++b;
    double v = 0;
    std::from_chars(b, s.c_str() + s.size(), v);
    return v;
}

bool ParseDouble(QStringView t, double* value)
{
    qsizetype end = 0;
    std::string s = numberPrefix(t, &end);
    if (s.empty())
        return false;
    for (qsizetype k = end; k < t.size(); ++k)
        if (!isBlank(t[k]))
            return false;
    if (value)
        *value = AtoF(t);
    return true;
}

int TruncToInt(double value)
{
    // Only NaN differs from itself. It and the bounds must be dealt with before the cast, which is
    // undefined for values outside int.
    if (!(value == value))
        return 0;
    if (value <= double(INT_MIN))
        return INT_MIN;
    if (value >= double(INT_MAX))
        return INT_MAX;
    return int(value);
}

QString FormatG(double value, int precision)
{
    // arg() fills in %1 first, so precision 6 gives the format "%.6g".
    return FormatMessageText(QString("%.%1g").arg(precision), {value});
}

QString FormatFixed(double value, int decimals)
{
    return FormatMessageText(QString("%.%1f").arg(decimals), {value});
}

} // namespace Numbers
