/*
 * Colours one line of Basic source at a time for Qt's syntax highlighting. The constructor fixes
 * the four text formats; highlightBlock then scans the line from left to right, picks a branch by
 * the first character and jumps past what it has coloured. Nothing is carried from one line to the
 * next, so a string or comment ends with its line at the latest.
 */
#include "BasicHighlighter.h"

#include <QSet>

namespace basic {

BasicHighlighter::BasicHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
{
    m_keyword.setForeground(QColor(0, 0, 160));
    m_keyword.setFontWeight(QFont::Bold);
    m_string.setForeground(QColor(160, 0, 0));
    m_number.setForeground(QColor(0, 120, 120));
    m_comment.setForeground(QColor(0, 128, 0));
    m_comment.setFontItalic(true);
}

// The word is lowered before the lookup, so entries must be in lower case to match. The set is
// built on the first call and shared afterwards.
bool BasicHighlighter::isKeyword(const QString& word)
{
    static const QSet<QString> words = {
        "and", "as", "boolean", "byref", "byval", "call", "case", "const", "dim", "do", "double", "each",
        "else", "elseif", "end", "erase", "error", "exit", "explicit", "false", "for", "function", "global",
        "goto", "if", "in", "integer", "is", "like", "long", "loop", "mod", "next", "not", "nothing", "null",
        "object", "on", "option", "optional", "or", "preserve", "private", "public", "redim", "rem",
        "resume", "select", "set", "single", "static", "step", "string", "sub", "then", "to", "true",
        "until", "variant", "wend", "while", "with", "xor", "open", "close", "input", "output", "append",
        "print", "write", "line", "base", "empty", "let", "stop"};
    return words.contains(word.toLower());
}

void BasicHighlighter::highlightBlock(const QString& text)
{
    int k = 0;
    const int n = text.size();
    while (k < n) {
        const QChar c = text[k];
        // A doubled quote stays inside the string: "a""b" is one run of six characters. Without a
        // closing quote the run reaches the end of the line.
        if (c == '"') {
            int j = k + 1;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            setFormat(k, j - k, m_string);
            k = j;
            continue;
        }
        if (c == '\'') {
            setFormat(k, n - k, m_comment);
            return;
        }
        if (c.isLetter() || c == '_') {
            // The whole word is taken before the lookup, so Format is not coloured for its For,
            // and the digit in x1 stays part of the name.
            int j = k;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == '_'))
                ++j;
            const QString word = text.mid(k, j - k);
            // Must come before isKeyword, whose set also holds rem and would colour the word
            // alone.
            if (word.compare("rem", Qt::CaseInsensitive) == 0) {
                setFormat(k, n - k, m_comment);
                return;
            }
            if (isKeyword(word))
                setFormat(k, j - k, m_keyword);
            k = j;
            continue;
        }
        if (c.isDigit()) {
            int j = k;
            while (j < n && (text[j].isDigit() || text[j] == '.'))
                ++j;
            setFormat(k, j - k, m_number);
            k = j;
            continue;
        }
        ++k;
    }
}

} // namespace basic
