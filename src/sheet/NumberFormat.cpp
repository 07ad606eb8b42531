/*
 * Turns a format code into up to three parsed sections once, then renders numbers from them. The
 * constructor runs parseSection on each part and leaves the list empty when a part is not
 * understood, which makes format use General. Otherwise format picks a section by sign and hands a
 * magnitude to apply, which gets decimal digits from roundedFixed or roundedScientific and then
 * trims, pads, groups and adds the literals. Both rounding helpers work on a string of 15
 * significant digits, not on the binary value.
 */
#include "NumberFormat.h"

#include <QList>
#include <charconv>
#include <cmath>
#include <string>

namespace {
QString toChars(double v, std::chars_format fmt, int precision)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, fmt, precision);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// The 15 significant digits a cell shows of a double, and the power of ten of the first.
void significantDigits(double a, std::string* digits, int* exponent)
{
    // Precision 14 gives one digit before the point and 14 after it: 1234.5 prints as
    // 1.23450000000000e+03 and yields the digits 123450000000000 with exponent 3.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    digits->clear();
    for (size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9')
            *digits += s[i];
    *exponent = std::stoi(s.substr(e + 1));
}

// Keeps the first `keep` digits, rounding half away from zero as spreadsheets do;
// true when a carry added a digit in front.
bool roundDigits(std::string* d, int keep)
{
    // The result has exactly keep digits, or keep + 1 after a carry: "9996" kept to 3 becomes
    // "1000". With keep 0 a first digit of 5 or more leaves just "1". A negative keep is not
    // allowed, and roundedFixed sorts it out before calling.
    if (keep >= int(d->size())) {
        d->append(size_t(keep) - d->size(), '0');
        return false;
    }
    const bool up = (*d)[size_t(keep)] >= '5';
    d->resize(size_t(keep));
    if (!up)
        return false;
    int i = keep - 1;
    while (i >= 0 && (*d)[size_t(i)] == '9')
        (*d)[size_t(i--)] = '0';
    if (i >= 0) {
        ++(*d)[size_t(i)];
        return false;
    }
    d->insert(d->begin(), '1');
    return true;
}

// |a| times 10^shift with a fixed number of decimals: integer and fraction digits.
void roundedFixed(double a, int shift, int decimals, QString* intPart, QString* fracPart)
{
    // Rounding the 15 digits instead of the double makes 1.005 show as 1.01 with two decimals,
    // although the stored double lies slightly below 1.005.
    std::string d;
    int n = 1; // digits before the point
    if (a != 0) {
        int exp;
        significantDigits(a, &d, &exp);
        n = exp + shift + 1;
    }
    // The number of digits that survive. For 0.001 with one decimal n is -2 and keep is -1, so
    // even the first digit lies too far right to round up, and the result is all zeros.
    const int keep = n + decimals;
    if (a == 0 || keep < 0) {
        d.clear();
        n = -decimals;
    } else if (roundDigits(&d, keep)) {
        ++n;
    }
    // Puts zeros in front until one digit stands before the point: 0.05 with two decimals arrives
    // as "5" with n = -1 and becomes "005", split into "0" and "05".
    if (n <= 0) {
        d.insert(0, size_t(1 - n), '0');
        n = 1;
    }
    *intPart = QString::fromLatin1(d.data(), n);
    *fracPart = QString::fromLatin1(d.data() + n, qsizetype(d.size()) - n);
}

// |a| times 10^shift as a mantissa of 1 + decimals digits and a power of ten.
void roundedScientific(double a, int shift, int decimals, QString* intPart, QString* fracPart, int* exponent)
{
    std::string d = "0";
    int exp = 0;
    if (a != 0) {
        significantDigits(a, &d, &exp);
        exp += shift;
    }
    // A carry makes the mantissa one digit too long, so its last zero goes and the exponent rises:
    // 9.996 with two decimals becomes 1.00 with exponent 1.
    if (roundDigits(&d, 1 + decimals)) {
        d.pop_back();
        ++exp;
    }
    *intPart = QString::fromLatin1(d.data(), 1);
    *fracPart = QString::fromLatin1(d.data() + 1, qsizetype(d.size()) - 1);
    *exponent = exp;
}

QString groupThousands(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right end, so "1234567" gets its commas before index 1 and index 4.
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}
} // namespace

NumberFormat::NumberFormat(const QString& code) : m_code(code)
{
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || code.isEmpty())
        return;
    std::vector<Section> sections;
    for (QStringView part : QStringView(code).split(';')) {
        Section s;
        // One bad section or a fourth one rejects the whole code, while m_code still keeps the
        // text as given.
        if (!parseSection(part, &s) || sections.size() == 3) {
            sections.clear();
            break;
        }
        sections.push_back(s);
    }
    // A section list without any digit placeholder in its first section is not a number format.
    if (!sections.empty() && sections.front().hasDigits)
        m_sections = std::move(sections);
}

// Walks the code once, with the flags telling which part of the number a placeholder belongs to.
// Literals go to the prefix until the first placeholder or point has been seen, and to the suffix
// after that.
bool NumberFormat::parseSection(QStringView s, Section* out)
{
    bool afterPoint = false, afterDigits = false, inExp = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        QString literal;
        if (c == '"') {
            qsizetype end = s.indexOf('"', i + 1);
            if (end < 0)
                return false;
            literal = s.mid(i + 1, end - i - 1).toString();
            i = end;
        } else if (c == '\\' && i + 1 < s.size()) {
            literal = s[++i];
        } else if (c == '0' || c == '#' || c == '?') {
            if (afterDigits && !inExp && !out->suffix.isEmpty())
                return false; // literals between digit groups are not supported
            out->hasDigits = true;
            if (inExp) {
                if (c != '0')
                    return false;
                ++out->expDigits;
            } else if (afterPoint) {
                (c == '0' ? out->fracZeros : out->fracOptional) += 1;
                // An optional place before a required one, as in "0.#0", cannot be expressed by
                // two counts and is refused.
                if (c == '0' && out->fracOptional > 0)
                    return false;
            } else if (c == '0') {
                ++out->intZeros;
            }
            continue;
        } else if (c == '.' && !afterPoint && !inExp) {
            afterPoint = true;
            out->hasDigits = true;
            continue;
        } else if (c == ',' && out->hasDigits && !afterPoint && !inExp) {
            out->thousands = true;
            continue;
        } else if ((c == 'E' || c == 'e') && out->hasDigits && !inExp && i + 1 < s.size()
                   && (s[i + 1] == '+' || s[i + 1] == '-')) {
            out->scientific = true;
            out->expPlus = s[i + 1] == '+';
            inExp = true;
            ++i;
            continue;
        } else if (c == '%') {
            out->percent = true;
            literal = c;
        } else if (c == '$' || c == '-' || c == '+' || c == '(' || c == ')' || c == ':' || c == ' '
                   || c == '/') {
            literal = c;
        } else if (c == '_' && i + 1 < s.size()) {
            // The character after '_' only stands for a width, so it is skipped and one blank
            // takes its place.
            ++i;
            literal = QStringLiteral(" ");
        } else {
            return false; // dates, colours, conditions, text sections
        }
        if (out->hasDigits) {
            afterDigits = true;
            out->suffix += literal;
        } else {
            out->prefix += literal;
        }
    }
    if (inExp && out->expDigits == 0)
        return false;
    return true;
}

QString NumberFormat::General(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    if (a >= 1e-9 && a < 1e11) {
        // Ten significant digits, trailing zeros dropped.
        int intDigits = a >= 1 ? int(std::floor(std::log10(a))) + 1 : 0;
        // Values from 1 up get ten digits in total, so 1234.5 is printed with six decimals before
        // trimming. Eleven-digit values get none. Below 1 the leading zeros do not count: 0.05
        // gets 11 decimals.
        int decimals = std::max(0, 10 - std::max(intDigits, 1));
        if (a < 1)
            decimals = std::min(9 + int(-std::floor(std::log10(a))), 20);
        QString t = toChars(value, std::chars_format::fixed, decimals);
        if (t.contains('.')) {
            while (t.endsWith('0'))
                t.chop(1);
            if (t.endsWith('.'))
                t.chop(1);
        }
        // The length includes sign and point. 1/3 just fits as 0.3333333333, while -2/3 would need
        // 13 characters and comes out as -6.66667E-01.
        if (t != QLatin1String("-0") && t.size() <= 12)
            return t;
    }
    // "1.23456789e+12" -> "1.23456789E+12"
    QString t = toChars(value, std::chars_format::scientific, 5);
    qsizetype e = t.indexOf('e');
    QString mant = t.left(e), exp = t.mid(e + 1);
    if (mant.contains('.')) {
        while (mant.endsWith('0'))
            mant.chop(1);
        if (mant.endsWith('.'))
            mant.chop(1);
    }
    QChar sign = exp[0];
    QString digits = exp.mid(1);
    while (digits.size() > 2 && digits.startsWith('0'))
        digits.remove(0, 1);
    return mant + 'E' + sign + digits;
}

QString NumberFormat::apply(const Section& s, double v)
{
    // A percentage too large for a double moves the decimal point instead.
    int shift = 0;
    if (s.percent) {
        if (std::isfinite(v * 100))
            v *= 100;
        else
            shift = 2;
    }
    // Rounding uses all decimal places, required and optional; the optional zeros are trimmed
    // afterwards, so 1.25 under "0.0##" goes from "250" to "25".
    const int decimals = s.fracZeros + s.fracOptional;
    QString intPart, fracPart, expPart;
    if (s.scientific) {
        int exp = 0;
        roundedScientific(v, shift, decimals, &intPart, &fracPart, &exp);
        QString ed = QString::number(std::abs(exp));
        while (ed.size() < s.expDigits)
            ed.prepend('0');
        expPart = QStringLiteral("E") + (exp < 0 ? "-" : (s.expPlus ? "+" : "")) + ed;
    } else {
        roundedFixed(v, shift, decimals, &intPart, &fracPart);
    }
    while (fracPart.size() > s.fracZeros && fracPart.endsWith('0'))
        fracPart.chop(1);
    // Without a '0' before the point a zero integer part disappears: "#.00" shows 0.5 as ".50".
    if (intPart == QLatin1String("0") && s.intZeros == 0)
        intPart.clear();
    while (intPart.size() < s.intZeros)
        intPart.prepend('0');
    // Grouping follows the padding, so that filled-in zeros are grouped too: 12 under "0,000"
    // shows as 0,012.
    if (s.thousands)
        intPart = groupThousands(intPart);
    QString out = s.prefix + intPart;
    // The point stays even when all optional digits were trimmed: "0.#" shows 3 as "3.".
    if (decimals > 0 && (!fracPart.isEmpty() || s.fracZeros > 0 || s.fracOptional > 0))
        out += '.' + fracPart;
    return out + expPart + s.suffix;
}

QString NumberFormat::format(double value) const
{
    if (m_sections.empty() || !std::isfinite(value))
        return General(value);
    // The second section gets the magnitude, as its own literals mark the sign: "0.00;(0.00)"
    // shows -1.5 as (1.50).
    if (m_sections.size() >= 2 && value < 0)
        return apply(m_sections[1], -value);
    if (m_sections.size() == 3 && value == 0)
        return apply(m_sections[2], 0.0);
    QString body = apply(m_sections[0], std::fabs(value));
    // No minus sign on a value that shows as zero.
    bool shownZero = true;
    for (QChar c : body)
        if (c.isDigit() && c != '0')
            shownZero = false;
    return value < 0 && !shownZero ? '-' + body : body;
}
