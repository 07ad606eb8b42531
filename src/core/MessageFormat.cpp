/*
 * FormatMessageText walks the format once, copying plain text and parsing each placeholder into a
 * record that formatInteger, formatFloat and pad render. Arguments are consumed in order and carry
 * their own type, so each conversion is checked against the type really held. A placeholder that
 * finds no argument, or one of another type, is copied to the output as written. ElideMiddle
 * stands apart and shortens a text to a given length.
 */
#include "MessageFormat.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace {

// A width or precision of -1 means not given, which differs from 0: a precision of 0 is a request
// of its own.
struct Placeholder {
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int width = -1;
    int precision = -1;
    QChar conv;
};

QString pad(QString body, const Placeholder& s, bool numeric)
{
    if (s.width < 0 || body.size() >= s.width)
        return body;
    int fill = s.width - int(body.size());
    // Left alignment is tested first, so it overrides the zero flag, as in C.
    if (s.left)
        return body + QString(fill, ' ');
    if (numeric && s.zero) {
        // Zeros go after the sign.
        int signLen = (!body.isEmpty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
        // "-42" in a width of 6 becomes "-00042".
        return body.left(signLen) + QString(fill, '0') + body.mid(signLen);
    }
    return QString(fill, ' ') + body;
}

// The sign comes separately so that the most negative 64-bit value, whose magnitude no int64
// holds, can be printed.
QString formatInteger(std::uint64_t magnitude, bool negative, const Placeholder& s)
{
    int base = 10;
    QChar c = s.conv;
    if (c == 'x' || c == 'X') base = 16;
    else if (c == 'o') base = 8;
    char buf[72];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, base);
    QString digits = QString::fromLatin1(buf, int(r.ptr - buf));
    if (c == 'X')
        digits = digits.toUpper();
    if (s.precision >= 0) {
        // As in C, zero with precision 0 prints no digits; 7 with precision 3 prints 007.
        if (s.precision == 0 && magnitude == 0)
            digits.clear();
        else if (digits.size() < s.precision)
            digits = QString(s.precision - digits.size(), '0') + digits;
    }
    QString sign = negative ? "-" : (s.plus ? "+" : (s.space ? " " : ""));
    Placeholder ps = s;
    if (s.precision >= 0)
        ps.zero = false; // C ignores 0 when a precision is given
    return pad(sign + digits, ps, true);
}

QString formatFloat(double v, const Placeholder& s)
{
    QChar c = s.conv;
    int prec = s.precision < 0 ? 6 : s.precision;
    if (std::isnan(v) || std::isinf(v)) {
        QString t = std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
        if (c.isUpper()) t = t.toUpper();
        Placeholder ps = s;
        // Spaces fill the width here, since zeros in front of inf or nan would make no number.
        ps.zero = false;
        return pad(t, ps, true);
    }
    std::chars_format fmt = std::chars_format::fixed;
    if (c == 'e' || c == 'E') fmt = std::chars_format::scientific;
    else if (c == 'g' || c == 'G') {
        fmt = std::chars_format::general;
        if (prec == 0) prec = 1;
    }
    // The largest double takes 309 digits before the point; with sign, point and six decimals that
    // is 317 characters. A result longer than the buffer gives an empty text.
    std::vector<char> buf(400);
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, fmt, prec);
    if (r.ec != std::errc())
        return QString();
    QString t = QString::fromLatin1(buf.data(), int(r.ptr - buf.data()));
    if (c == 'E' || c == 'G')
        t = t.toUpper();
    if (!t.startsWith('-'))
        t = (s.plus ? "+" : (s.space ? " " : "")) + t;
    return pad(t, s, true);
}

} // namespace

QString FormatMessageText(const QString& format, std::initializer_list<FmtArg> args)
{
    QString out;
    out.reserve(format.size() + 16);
    auto argIt = args.begin();
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        QChar ch = format[i];
        if (ch != '%') {
            out += ch;
            ++i;
            continue;
        }
        qsizetype start = i++;
        if (i < n && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Placeholder s;
        for (; i < n; ++i) {
            QChar f = format[i];
            if (f == '-') s.left = true;
            else if (f == '+') s.plus = true;
            else if (f == ' ') s.space = true;
            else if (f == '0') s.zero = true;
            else if (f == '#') s.alt = true;
            else break;
        }
        auto readNumber = [&](int& into) {
            into = 0;
            // The bound keeps the number below 100000. A digit left unread becomes the conversion
            // character, which sends the placeholder out as text.
            while (i < n && format[i].isDigit() && into < 10000)
                into = into * 10 + format[i++].digitValue();
        };
        if (i < n && format[i].isDigit())
            readNumber(s.width);
        if (i < n && format[i] == '.') {
            ++i;
            readNumber(s.precision);
        }
        // Length letters are skipped, as the argument itself holds its type.
        while (i < n && (format[i] == 'h' || format[i] == 'l' || format[i] == 'L'))
            ++i;
        if (i >= n) {
            out += format.mid(start);
            break;
        }
        s.conv = format[i++];
        const QString literal = format.mid(start, i - start);
        if (argIt == args.end()) {
            out += literal;
            continue;
        }
        const auto& v = argIt->value();
        QString piece;
        // An argument that does not fit stays for the next placeholder: "%s %d" with only the
        // number 5 gives "%s 5".
        bool used = true;
        switch (s.conv.unicode()) {
        case 'd': case 'i':
            if (auto p = std::get_if<std::int64_t>(&v))
                piece = formatInteger(*p < 0 ? std::uint64_t(0) - std::uint64_t(*p) : std::uint64_t(*p), *p < 0, s);
            else if (auto q = std::get_if<std::uint64_t>(&v))
                piece = formatInteger(*q, false, s);
            else used = false;
            break;
        case 'u': case 'x': case 'X': case 'o':
            // A negative number under u is cut to 32 bits: -1 prints as 4294967295.
            if (auto p = std::get_if<std::int64_t>(&v))
                piece = formatInteger(std::uint64_t(s.conv == 'u' && *p < 0 ? std::uint32_t(*p) : std::uint64_t(*p)), false, s);
            else if (auto q = std::get_if<std::uint64_t>(&v))
                piece = formatInteger(*q, false, s);
            else used = false;
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
            if (auto p = std::get_if<double>(&v))
                piece = formatFloat(*p, s);
            else used = false;
            break;
        case 's':
            if (auto p = std::get_if<QString>(&v)) {
                QString t = s.precision >= 0 ? p->left(s.precision) : *p;
                piece = pad(t, s, false);
            } else used = false;
            break;
        case 'c':
            if (auto p = std::get_if<std::int64_t>(&v))
                piece = pad(QString(QChar(char16_t(*p))), s, false);
            else used = false;
            break;
        default:
            used = false;
        }
        if (used) {
            out += piece;
            ++argIt;
        } else {
            out += literal;
        }
    }
    return out;
}

QString ElideMiddle(const QString& text, qsizetype maxLength)
{
    static const QString dots = QStringLiteral("...");
    // With room for three characters or fewer no text would fit beside the dots, so the text is
    // just cut.
    if (text.size() <= maxLength || maxLength <= dots.size())
        return text.size() <= maxLength ? text : text.left(maxLength);
    // Never between the two halves of a surrogate pair.
    qsizetype head = (maxLength - dots.size() + 1) / 2;
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    // For "abcdefghij" and a length of 8, head is (8 - 3 + 1) / 2 = 3 and tail 8 - 3 - 3 = 2,
    // giving "abc...ij". A unit given up by the head goes to the tail; one given up by the tail
    // leaves the result one shorter.
    qsizetype tail = maxLength - dots.size() - head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.left(head) + dots + text.right(tail);
}
