/*
 * Turns column indexes into letters through CellReference and reads typed names back, checking
 * their length, letters and range itself.
 */
#include "ColumnNames.h"

#include "core/MessageIds.h"
#include "sheet/CellReference.h"

QString ColumnLetters(int column) { return CellReference::ColumnLetters(column); }

int ParseColumnName(const QString& text, int* error)
{
    int dropped = 0;
    int& err = error ? *error : dropped;
    // Stands until a name has been read in full, so every early return reports it.
    err = kMsgBadColumnName;
    auto letter = [](QChar c) -> int {
        const char16_t u = c.toUpper().unicode();
        return u >= 'A' && u <= 'Z' ? int(u) : 0;
    };
    if (text.isEmpty())
        return 0;
    if (text.size() > 2)
        return 255;
    if (text.size() == 1) {
        const int a = letter(text[0]);
        if (!a)
            return 0;
        err = 0;
        return a - 'A';
    }
    const int a = letter(text[0]), b = letter(text[1]);
    if (!a || !b)
        return 0;
    // With 'A' = 65, "AA" gives 26 * 65 + 65 - 1729 = 26 and "IV" gives 26 * 73 + 86 - 1729 = 255.
    const int index = 26 * a + b - 1729;
    if (index > 255)
        return 255;
    err = 0;
    return index;
}
