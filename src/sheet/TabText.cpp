/*
 * Turns a range of sheet cells into tab-separated text and fills a sheet from such text. Write
 * formats the cells one by one, while Read hands Parse a callback that stores each field; Parse
 * does the splitting and unquoting and knows nothing of sheets. ParseNumber ties the two
 * directions together: Write quotes a text it would accept, and Read tries it on unquoted fields
 * only. A change to what counts as a number therefore affects both.
 */
#include "TabText.h"

#include <charconv>
#include <cmath>

namespace TabText {

bool ParseNumber(QStringView field, double* value)
{
    char buf[64];
    const qsizetype n = field.size();
    // One of 64 or more characters is never a number, so Read keeps it as text.
    if (n == 0 || n >= qsizetype(sizeof buf))
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = field[i].unicode();
        // Digits, sign, point and exponent only: from_chars would also take "inf" and "nan".
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
        buf[i] = char(c);
    }
    const char* b = buf;
    if (*b == '+') {
        ++b; // from_chars takes no plus sign
        // Without this test "+-5" would pass as -5, since from_chars accepts the minus once the
        // plus is skipped.
        if (b == buf + n || *b == '-' || *b == '+')
            return false;
    }
    double v = 0;
    auto r = std::from_chars(b, buf + n, v, std::chars_format::general);
    // The whole field must be consumed: "1.5.2" stops after "1.5" and "1e" after "1", so both
    // fail. "1e999" fails as out of range. *value stays untouched on failure.
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString FormatNumber(double value)
{
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, r.ptr - buf);
}

namespace {
// Where the field from i ends: at a TAB, a line break or the end of the text.
qsizetype fieldEnd(const QChar* d, qsizetype i, qsizetype n)
{
    while (i < n && d[i] != '\t' && d[i] != '\r' && d[i] != '\n')
        ++i;
    return i;
}
} // namespace

// Empty fields still advance the column: "a", TAB, TAB, "b" reports (0,0) and (0,2). A quoted
// field is a view into a buffer reused for the next one, so the callback must copy what it keeps.
bool Parse(QStringView text, const std::function<bool(int, int, QStringView, bool)>& cell)
{
    const qsizetype n = text.size();
    const QChar* d = text.data();
    qsizetype i = 0;
    int row = 0, column = 0;
    QString unquoted;
    while (i < n) {
        // One field from i.
        if (d[i] == '"') {
            // Quoted: up to a lone closing quote; what follows it up to the separator is kept.
            unquoted.clear();
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (d[j] == '"') {
                    if (j + 1 < n && d[j + 1] == '"') {
                        unquoted += '"';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                unquoted += d[j++];
            }
            if (closed) {
                const qsizetype k = fieldEnd(d, j, n);
                // A closing quote followed by more characters joins them: "ab"cd gives abcd, still
                // reported as quoted.
                unquoted += text.mid(j, k - j);
                if (!unquoted.isEmpty() && !cell(row, column, unquoted, true))
                    return false;
                i = k;
            } else {
                // No closing quote: the field is literal text up to the separator.
                const qsizetype k = fieldEnd(d, i, n);
                // The scan restarts at i, so the opening quote stays in the text and tabs or line
                // breaks passed while looking for its partner separate fields again.
                if (!cell(row, column, text.mid(i, k - i), false))
                    return false;
                i = k;
            }
        } else {
            const qsizetype k = fieldEnd(d, i, n);
            if (k > i && !cell(row, column, text.mid(i, k - i), false))
                return false;
            i = k;
        }
        if (i >= n)
            break;
        if (d[i] == '\t') {
            ++column;
            ++i;
            continue;
        }
        // Line end.
        if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        ++i;
        ++row;
        column = 0;
    }
    return true;
}

namespace {
// A quote further inside needs no quoting, because Parse gives quotes a meaning only at the start
// of a field.
bool needsQuotes(const QString& t)
{
    if (t.startsWith('"'))
        return true;
    for (QChar c : t)
        if (c == '\t' || c == '\r' || c == '\n')
            return true;
    double v;
    return ParseNumber(t, &v);
}

void appendQuoted(QString& out, const QString& t)
{
    out += '"';
    for (QChar c : t) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}
} // namespace

QString Write(const Sheet& sheet, int row1, int column1, int row2, int column2, bool displayed)
{
    QString out;
    const CellStore& cells = sheet.cells();
    for (int r = row1; r <= row2; ++r) {
        for (int c = column1; c <= column2; ++c) {
            if (c > column1)
                out += '\t';
            switch (cells.type(r, c)) {
            case CellType::Number:
                out += displayed ? sheet.displayText(r, c) : FormatNumber(cells.number(r, c));
                break;
            case CellType::Text: {
                const QString t = cells.text(r, c);
                if (needsQuotes(t))
                    appendQuoted(out, t);
                else
                    out += t;
                break;
            }
            case CellType::Empty: break;
            }
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

// On false, cells stored before the one out of range remain in the sheet.
bool Read(QStringView text, Sheet* sheet)
{
    CellStore& cells = sheet->cells();
    return Parse(text, [&](int row, int column, QStringView field, bool quoted) {
        if (!sheet->contains(row, column))
            return false;
        double v;
        if (!quoted && ParseNumber(field, &v))
            cells.setNumber(row, column, v);
        else
            cells.setText(row, column, field.toString());
        return true;
    });
}

} // namespace TabText
