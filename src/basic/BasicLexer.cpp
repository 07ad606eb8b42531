/*
 * Turns Basic source into a flat token list in one pass, with at most two characters of lookahead
 * past the current one for most decisions. Each branch of the main loop recognises one kind of
 * text at position k, moves k past it and starts over; the order of the branches decides between
 * readings that begin alike. The push, newline and fail helpers share the line count and the
 * pending space flag. The list ends with an End token, preceded by a Newline if there was anything
 * to read.
 */
#include "BasicLexer.h"

namespace basic {

static bool IsIdentStart(QChar c) { return c.isLetter() || c == '_'; }
static bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }
static bool IsSuffix(QChar c) { return c == '%' || c == '&' || c == '!' || c == '#' || c == '$'; }

bool Tokenize(const QString& src, std::vector<Token>* out, QString* error, int* errorLine)
{
    out->clear();
    int line = 1;
    const int n = src.size();
    int k = 0;
    bool space = false;
    // Stamps the token with the current line and uses up the space flag, which then describes just
    // the gap before the next token.
    auto push = [&](Token t) {
        t.line = line;
        t.spaceBefore = space;
        space = false;
        out->push_back(std::move(t));
    };
    // Blank and comment-only lines add no token, so two Newlines never follow each other and none
    // comes first, yet the line is still counted. The token is pushed before the count rises and
    // so carries the line it ends.
    auto newline = [&]() {
        if (!out->empty() && out->back().kind != Tok::Newline) {
            Token t;
            t.kind = Tok::Newline;
            push(t);
        }
        ++line;
    };
    auto fail = [&](const QString& msg) {
        *error = msg;
        *errorLine = line;
        return false;
    };
    while (k < n) {
        const QChar c = src[k];
        // CR LF is taken as one break, or each such line would count twice.
        if (c == '\r') {
            ++k;
            if (k < n && src[k] == '\n')
                ++k;
            newline();
            continue;
        }
        if (c == '\n') {
            ++k;
            newline();
            continue;
        }
        if (c == ' ' || c == '\t' || c == QChar(0xFEFF) || c == QChar(0xA0)) {
            ++k;
            space = true;
            continue;
        }
        // Line continuation: " _" before the end of the line.
        if (c == '_' && space) {
            // When something other than blanks follows the underscore, this falls through and the
            // underscore starts an identifier.
            int j = k + 1;
            while (j < n && (src[j] == ' ' || src[j] == '\t'))
                ++j;
            if (j >= n || src[j] == '\r' || src[j] == '\n') {
                // At the end of the text there is no next line to count.
                if (j < n)
                    ++line;
                k = j;
                if (k < n && src[k] == '\r')
                    ++k;
                if (k < n && src[k] == '\n')
                    ++k;
                // The join counts as a gap, so the first token of the next line is not seen as
                // attached to the last one.
                space = true;
                continue;
            }
        }
        if (c == '\'') {
            // Stops at the line break rather than past it, so that the main loop still adds the
            // Newline.
            while (k < n && src[k] != '\r' && src[k] != '\n')
                ++k;
            continue;
        }
        if (IsIdentStart(c)) {
            int j = k;
            while (j < n && IsIdentChar(src[j]))
                ++j;
            Token t;
            t.kind = Tok::Ident;
            t.text = src.mid(k, j - k);
            t.lower = t.text.toLower();
            if (t.lower == "rem" && (j >= n || !IsIdentChar(src[j]))) {
                k = j;
                while (k < n && src[k] != '\r' && src[k] != '\n')
                    ++k;
                continue;
            }
            // A suffix is attached and not followed by more of a name ("a&b" is a & b).
            if (j < n && IsSuffix(src[j]) && (j + 1 >= n || !IsIdentChar(src[j + 1]))) {
                t.suffix = src[j];
                ++j;
            }
            k = j;
            push(t);
            continue;
        }
        // A leading dot starts a number at the beginning of a line, after an operator or after a
        // space. In a.5 the dot stays an operator.
        if (c.isDigit() || (c == '.' && k + 1 < n && src[k + 1].isDigit() &&
                            (out->empty() || out->back().kind == Tok::Op || out->back().kind == Tok::Newline || space))) {
            int j = k;
            bool real = false;
            while (j < n && src[j].isDigit())
                ++j;
            if (j < n && src[j] == '.') {
                real = true;
                ++j;
                while (j < n && src[j].isDigit())
                    ++j;
            }
            // An e counts as an exponent only when a digit follows, with or without a sign. The
            // step of two passes the e and that sign or first digit.
            if (j < n && (src[j] == 'e' || src[j] == 'E') && j + 1 < n &&
                (src[j + 1].isDigit() || ((src[j + 1] == '+' || src[j + 1] == '-') && j + 2 < n && src[j + 2].isDigit()))) {
                real = true;
                j += 2;
                while (j < n && src[j].isDigit())
                    ++j;
            }
            Token t;
            const QString digits = src.mid(k, j - k);
            if (j < n && IsSuffix(src[j]) && src[j] != '$') {
                t.suffix = src[j];
                ++j;
            }
            // A name may not touch a number: 12abc fails with "12a" in the message instead of
            // splitting into 12 and abc.
            if (j < n && IsIdentStart(src[j]))
                return fail(QString("Invalid number '%1'").arg(src.mid(k, j - k + 1)));
            bool ok = true;
            if (!real) {
                t.integer = digits.toLongLong(&ok);
                // An integer too large for 64 bits is not a fault but becomes Real, as does one
                // marked # or !, so 5# is Real 5. Clearing ok lets the conversion below decide.
                if (!ok || t.suffix == '#' || t.suffix == '!') {
                    real = true;
                    ok = true;
                }
            }
            if (real) {
                t.real = digits.toDouble(&ok);
                if (!ok)
                    return fail(QString("Invalid number '%1'").arg(digits));
            }
            t.kind = real ? Tok::Real : Tok::Int;
            t.text = digits;
            k = j;
            push(t);
            continue;
        }
        // Tested before the operators, so &H1F is the number 31 and not & followed by a name.
        if (c == '&' && k + 1 < n && (src[k + 1] == 'H' || src[k + 1] == 'h' || src[k + 1] == 'O' || src[k + 1] == 'o')
            && k + 2 < n && src[k + 2].isLetterOrNumber()) {
            const bool hex = src[k + 1] == 'H' || src[k + 1] == 'h';
            int j = k + 2;
            while (j < n && src[j].isLetterOrNumber())
                ++j;
            bool ok = false;
            // The loop above takes any letters and digits; a digit outside the base, such as 9 in
            // octal, is refused here.
            const qint64 v = src.mid(k + 2, j - k - 2).toLongLong(&ok, hex ? 16 : 8);
            if (!ok)
                return fail(QString("Invalid number '%1'").arg(src.mid(k, j - k)));
            Token t;
            // For &HFFFF, 65535 - 65536 gives -1. The digit count matters: &H0FFFF has five digits
            // and stays 65535.
            t.kind = Tok::Int;
            // &HFFFF is -1 as an Integer, &HFFFFFFFF -1 as a Long
            t.integer = (j - k - 2 <= 4 && v > 0x7FFF && v <= 0xFFFF) ? v - 0x10000
                       : (v > 0x7FFFFFFF && v <= 0xFFFFFFFFLL) ? v - 0x100000000LL : v;
            t.text = src.mid(k, j - k);
            if (j < n && src[j] == '&')
                ++j;
            k = j;
            push(t);
            continue;
        }
        if (c == '"') {
            QString s;
            int j = k + 1;
            // A doubled quote adds one quote to the text, so "a""b" yields a"b. The string must
            // close on its own line.
            for (;;) {
                if (j >= n || src[j] == '\r' || src[j] == '\n')
                    return fail("Unterminated string");
                if (src[j] == '"') {
                    if (j + 1 < n && src[j + 1] == '"') {
                        s += '"';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                s += src[j++];
            }
            Token t;
            t.kind = Tok::Str;
            t.text = s;
            k = j;
            push(t);
            continue;
        }
        // Pairs are tried before single characters; otherwise <= would become < and =, and :=
        // would begin with a statement separator.
        static const char* two[] = {"<>", "<=", ">=", ":="};
        bool matched = false;
        for (const char* op : two) {
            if (k + 1 < n && src[k] == QChar(op[0]) && src[k + 1] == QChar(op[1])) {
                Token t;
                t.kind = Tok::Op;
                t.text = QString::fromLatin1(op);
                k += 2;
                push(t);
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        if (QStringLiteral("+-*/\\^&=<>(),.:;#").contains(c)) {
            if (c == ':') {
                // A statement separator acts as a line end for the parser, but keep the line.
                Token t;
                t.kind = Tok::Op;
                t.text = ":";
                push(t);
                ++k;
                continue;
            }
            Token t;
            t.kind = Tok::Op;
            t.text = c;
            push(t);
            ++k;
            continue;
        }
        // A type suffix such as % or $ standing on its own also ends here.
        return fail(QString("Invalid character '%1'").arg(c));
    }
    // Closes a last line that has no break, so the parser finds a Newline after every statement
    // line. An empty source gives End alone.
    if (!out->empty() && out->back().kind != Tok::Newline) {
        Token t;
        t.kind = Tok::Newline;
        push(t);
    }
    Token e;
    e.kind = Tok::End;
    push(e);
    return true;
}

} // namespace basic
