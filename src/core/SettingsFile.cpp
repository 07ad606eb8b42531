/*
 * Converts between INI text and a sorted map from full key to text. Reading cuts the bytes into
 * logical lines, carries the current section along as a key prefix, and decodes each key and
 * value; writing regroups the keys by their first slash and encodes them again. The escaping and
 * unescaping helpers mirror each other, so a change to one side needs its counterpart on the
 * other. Reading reports no errors: lines it cannot use are passed over.
 */
#include "SettingsFile.h"

#include <QStringList>

namespace SettingsFile {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Takes a uint so that a UTF-16 unit arrives whole; narrowed to char, U+0130 would pass for the
// digit "0".
bool IsHexDigit(uint ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }
// The value of a digit in base 8 or 16, or -1.
int DigitValue(char ch, int base)
{
    const int d = ch >= '0' && ch <= '9' ? ch - '0'
        : ch >= 'a' && ch <= 'f'         ? ch - 'a' + 10
        : ch >= 'A' && ch <= 'F'         ? ch - 'A' + 10
                                         : -1;
    return d < base ? d : -1;
}

bool IsSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// One logical line: a value may run on in quotes or after a backslash, and a ";" outside
// quotes ends it (the rest is a comment, skipped as the next line).
bool ReadLine(QByteArrayView data, qsizetype& pos, qsizetype& start, qsizetype& length, qsizetype& equals)
{
    const qsizetype size = data.size();
    bool inQuotes = false;
    // Both start and equals are positions in the whole data, not in the line; equals stays -1 when
    // no separator is found.
    equals = -1;
    start = pos;
    while (start < size && IsSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < size) {
        const char ch = data[i++];
        if (ch == '=') {
            // The first equals sign outside quotes separates key from value, so "a=b=c" has the
            // key "a" and the value "b=c".
            if (!inQuotes && equals < 0)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The line break is left for the next call, which skips it as leading space.
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                // The escaped character is consumed unseen, so \" does not toggle the quotes and
                // an escaped line break does not end the line. A two-character line break counts
                // as one.
                const char next = data[i++];
                if (i < size && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            if (i == start + 1) {
                // A comment at the start is skipped together with the blank space after it, and
                // the same call goes on with the line that follows.
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && IsSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                // Stepping back makes the next call begin at the semicolon and skip the comment:
                // "a=1;note" yields "a=1" first.
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    // The length is zero only at the end of the data, which is what stops the loop in Parse; a
    // returned line has at least one character.
    return length > 0;
}

// Turns "\" into "/", "%20" into a space and "%U0416" into the single unit U+0416. A malformed
// escape such as "%2G" is kept literally.
QString UnescapeKey(QByteArrayView key)
{
    QString out;
    for (qsizetype i = 0; i < key.size();) {
        const char ch = key[i];
        if (ch == '\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (ch == '%' && i + 1 < key.size()) {
            const bool wide = key[i + 1] == 'U';
            const qsizetype first = i + (wide ? 2 : 1), digits = wide ? 4 : 2;
            uint code = 0;
            // The length is checked before the digits are read, so a key cut off after "%" stays
            // within bounds.
            bool ok = first + digits <= key.size();
            for (qsizetype d = 0; ok && d < digits; ++d) {
                const int v = DigitValue(key[first + d], 16);
                ok = v >= 0;
                code = code * 16 + uint(v);
            }
            if (ok) {
                out += QChar(char16_t(code));
                i = first + digits;
                continue;
            }
        }
        out += QLatin1Char(ch);
        ++i;
    }
    return out;
}

// Works on UTF-16 units: a space becomes "%20", U+00E9 "%E9" and U+0416 "%U0416". A character
// outside the basic plane becomes two "%U" escapes, which UnescapeKey puts side by side again.
QByteArray EscapeKey(QStringView key)
{
    QByteArray out;
    for (const QChar qc : key) {
        const char16_t ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += kHexDigits[ch / 16];
            out += kHexDigits[ch % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHexDigits[(ch >> shift) & 15];
        }
    }
    return out;
}

// Characters before the limit came from escapes or quotes and must survive, even when they are
// blanks.
void ChopTrailingSpaces(QString& s, qsizetype limit)
{
    while (s.size() > limit && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
}

// A value's texts: one, or several when a comma stands outside quotes.
QStringList UnescapeValue(QByteArrayView data)
{
    static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                    {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    QStringList items;
    QString current;
    bool inQuotes = false, quoted = false;
    qsizetype i = 0;
    const qsizetype size = data.size();
    auto skipSpaces = [&] {
        while (i < size && (data[i] == ' ' || data[i] == '\t'))
            ++i;
    };
    skipSpaces();
    // Length of the current text that trimming may not touch. For a value of "a", an escaped tab
    // and two plain blanks, it is 2 after the escape, so the blanks go and the tab stays.
    qsizetype chopLimit = 0;
    while (i < size) {
        const char ch = data[i];
        if (ch == '\\') {
            // A lone backslash at the end of the value is dropped.
            if (++i >= size)
                break;
            const char code = data[i++];
            bool done = false;
            for (const auto& c : codes)
                if (code == c[0]) {
                    current += QLatin1Char(c[1]);
                    done = true;
                    break;
                }
            if (done)
                continue;
            if (code == 'x' || (code >= '0' && code <= '7')) {
                const bool hex = code == 'x';
                // An octal escape has already given its first digit as the code: "\101" runs 1, 8,
                // 65, which is "A". Digits are taken for as long as they last, and the low 16 bits
                // of the number are kept.
                uint value = hex ? 0 : uint(code - '0');
                int digits = hex ? 0 : 1;
                for (; i < size; ++i, ++digits) {
                    const int d = DigitValue(data[i], hex ? 16 : 8);
                    if (d < 0)
                        break;
                    value = value * (hex ? 16 : 8) + uint(d);
                }
                // "\x" without a digit stands for nothing.
                if (digits > 0)
                    current += QChar(char16_t(value));
            } else if ((code == '\n' || code == '\r') && i < size && (data[i] == '\n' || data[i] == '\r')
                       && data[i] != code) {
                // An escaped line break adds nothing to the text; this takes the second half of a
                // two-character one.
                ++i;
            }
            chopLimit = current.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                // Blanks between a closing quote and the comma are not part of the value.
                skipSpaces();
                chopLimit = current.size();
            }
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                ChopTrailingSpaces(current, chopLimit);
            items << current;
            current.clear();
            quoted = false;
            chopLimit = 0;
            ++i;
            skipSpaces();
        } else {
            // Plain text is decoded as a whole run, so a multibyte UTF-8 character is never cut.
            // The stopping characters are ASCII and cannot occur inside one.
            qsizetype j = i + 1;
            while (j < size && data[j] != '\\' && data[j] != '"' && (data[j] != ',' || inQuotes))
                ++j;
            current += QString::fromUtf8(data.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        ChopTrailingSpaces(current, chopLimit);
    // The last item is added even when empty, so "a=" gives one empty text and the list is never
    // empty.
    items << current;
    return items;
}

// What QSettings makes of a stored text: "@@" stands for a leading "@", "@Invalid()" for
// no value, and "@ByteArray(...)" for bytes.
bool StoredText(const QString& raw, QString* text)
{
    if (raw == u"@Invalid()")
        return false;
    // The marker "@ByteArray(" has 11 characters and the closing bracket makes 12:
    // "@ByteArray(ab)", 14 long, yields the 2 characters "ab".
    if (raw.startsWith(u"@@"))
        *text = raw.mid(1);
    else if (raw.startsWith(u"@ByteArray(") && raw.endsWith(u')'))
        *text = raw.mid(11, raw.size() - 12);
    else
        *text = raw;
    return true;
}

void EscapeValue(const QString& value, QByteArray& out)
{
    // Doubling a leading "@" keeps ordinary text from being read as a marker: "@Invalid()" is
    // stored as "@@Invalid()" and comes back as text.
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    // The buffer already holds earlier output, so the opening quote has to go in at this value's
    // own start.
    const qsizetype start = out.size();
    bool needsQuotes = false, escapeNextIfHex = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        // Unquoted, a semicolon would end the line and a comma would split the value on reading.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // A hex digit right after a numeric escape would be read as part of it. U+0001 followed by
        // "bc" is written "\x1\x62\x63"; the flag stays set so that the "c" is escaped too.
        if (escapeNextIfHex && IsHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case '\0': out += "\\0"; escapeNextIfHex = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\': out += '\\'; out += char(ch); break;
        default:
            if (ch <= 0x1F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHex = true;
            } else if (ch < 0x80) {
                out += char(ch);
            } else {
                // Converting the run in one piece keeps surrogate pairs together. The index stops
                // one short because the loop advances it.
                qsizetype j = i + 1;
                while (j < text.size() && text[j].unicode() >= 0x80)
                    ++j;
                out += QStringView(text).sliced(i, j - i).toUtf8();
                i = j - 1;
            }
        }
    }
    // Blanks at either end would be trimmed on reading, so they need quotes too.
    if (needsQuotes || (start < out.size() && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

} // namespace

QMap<QString, QString> Parse(QByteArrayView data)
{
    QMap<QString, QString> values;
    // A UTF-8 byte order mark would otherwise become part of the first key or hide the first
    // section header.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QString section;
    qsizetype pos = 0, start = 0, length = 0, equals = -1;
    while (ReadLine(data, pos, start, length, equals)) {
        const QByteArrayView line = data.sliced(start, length);
        if (line[0] == '[') {
            // A header without a closing bracket takes the rest of the line as its name; text
            // after the bracket is ignored.
            qsizetype close = 1;
            while (close < line.size() && line[close] != ']')
                ++close;
            const QByteArrayView name = line.sliced(1, close - 1).trimmed();
            // "[General]" means keys without a prefix, while "[%General]" is a group really called
            // General and gives the prefix "General/".
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QString::fromLatin1(name.sliced(1)) + u'/';
            else
                section = UnescapeKey(name) + u'/';
            continue;
        }
        if (equals < 0)
            continue;
        const QString key = UnescapeKey(data.sliced(start, equals - start).trimmed());
        if (key.isEmpty())
            continue;
        // With the line "abc=xyz" at start 10, length is 7 and equals is 13, which leaves 10 + 7 -
        // 13 - 1 = 3 bytes of value.
        QStringList items = UnescapeValue(data.sliced(equals + 1, start + length - equals - 1));
        QStringList texts;
        for (const QString& item : items) {
            QString text;
            if (StoredText(item, &text))
                texts << text;
        }
        // A lone "@Invalid()" adds no entry; inside a list such an item is just left out of the
        // joined text.
        if (items.size() == 1 && texts.isEmpty())
            continue;
        // A key that occurs again replaces the earlier value.
        values.insert(section + key, texts.join(u','));
    }
    return values;
}

QByteArray Serialize(const QMap<QString, QString>& values)
{
    // Sections as QSettings forms them: the key's first "/" separates its group.
    QMap<QString, QList<std::pair<QString, QString>>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // "Plot/Axis/Min" goes under "[Plot]" as "Axis\Min"; the later slashes stay in the key.
        const qsizetype slash = it.key().indexOf(u'/');
        sections[slash < 0 ? QString() : it.key().left(slash)].append(
            {slash < 0 ? it.key() : it.key().mid(slash + 1), it.value()});
    }
    QByteArray out;
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        if (!out.isEmpty())
            out += '\n';
        // The empty group sorts first, so top-level keys lead the file. A group named General gets
        // the percent sign, or its keys would read back as top-level ones.
        if (it.key().isEmpty())
            out += "[General]\n";
        else if (it.key().compare(u"general", Qt::CaseInsensitive) == 0)
            out += "[%General]\n";
        else
            out += '[' + EscapeKey(it.key()) + "]\n";
        for (const auto& [key, value] : it.value()) {
            out += EscapeKey(key);
            out += '=';
            EscapeValue(value, out);
            out += '\n';
        }
    }
    return out;
}

} // namespace SettingsFile
