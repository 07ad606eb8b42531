#pragma once
#include <QString>

// The program's string class: texts from the string table and numbers grouped with the
// locale's thousands separator.
class CAppString : public QString {
public:
    CAppString() = default;
    explicit CAppString(int stringId);
    CAppString(const QString& s) : QString(s) {}
    CAppString(const char* s) : QString(QString::fromUtf8(s)) {}

    // The value in the radix; with `group`, values of 1 and more get the locale's
    // thousands separator between groups of three digits. Zero and negatives never do.
    static CAppString FromNumber(long long value, int radix = 10, bool group = false);
    // Replaces every `from` with `to`; returns how many there were.
    int ReplaceChar(QChar from, QChar to);
};

enum class LocaleItem { ThousandSeparator, DecimalPoint, Language, Country };
QString GetLocaleText(LocaleItem item);
QString RemoveChar(const QString& text, QChar c);
QString RemoveSpaces(const QString& text);
