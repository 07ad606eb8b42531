#pragma once
#include <QString>
#include <vector>

namespace basic {

enum class Tok { Ident, Int, Real, Str, Op, Newline, End };

struct Token {
    Tok kind = Tok::End;
    QString text;    // identifier as written (without suffix), operator, or string contents
    QString lower;   // identifier in lower case, for keyword and name comparisons
    QChar suffix;    // type suffix of an identifier or number: % & ! # $, or null
    double real = 0;
    qint64 integer = 0;
    int line = 1;
    bool spaceBefore = false;
};

// Splits a source text into tokens. Lines may end in CR LF, LF or a bare CR; "_" at the end
// of a line continues it; "'" and "Rem" start comments. A fault gives false with the line.
bool Tokenize(const QString& source, std::vector<Token>* out, QString* error, int* errorLine);

} // namespace basic
