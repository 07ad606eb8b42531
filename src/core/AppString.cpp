/*
 * Builds strings from string table ids and numbers, edits single characters, and reads separators
 * and names from Qt's default locale at each call.
 */
#include "AppString.h"

#include "StringTable.h"

#include <QLocale>

CAppString::CAppString(int stringId) : QString(StringTable::Get(stringId)) {}

CAppString CAppString::FromNumber(long long value, int radix, bool group)
{
    QString digits = QString::number(value, radix);
    if (!group || value < 1)
        return CAppString(digits);
    const QString sep = QLocale().groupSeparator();
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Groups count from the right: 1234567 has 7 digits, so separators go before i = 1 and i =
        // 4. i > 0 keeps one from leading 123456.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return CAppString(out);
}

int CAppString::ReplaceChar(QChar from, QChar to)
{
    // Counted first, because replace returns the string and not a count.
    int count = int(this->count(from));
    replace(from, to);
    return count;
}

QString GetLocaleText(LocaleItem item)
{
    QLocale l;
    QString t;
    switch (item) {
    case LocaleItem::ThousandSeparator: t = l.groupSeparator(); break;
    case LocaleItem::DecimalPoint: t = l.decimalPoint(); break;
    case LocaleItem::Language: t = QLocale::languageToString(l.language()); break;
    case LocaleItem::Country: t = QLocale::territoryToString(l.territory()); break;
    }
    return t.left(100);
}

QString RemoveChar(const QString& text, QChar c)
{
    QString t = text;
    t.remove(c);
    return t;
}

// Only the plain space goes; tabs and no-break spaces stay.
QString RemoveSpaces(const QString& text) { return RemoveChar(text, ' '); }
