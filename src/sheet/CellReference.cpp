/*
 * Converts between zero-based cell positions and references such as "AB12", refusing positions
 * outside the given limits.
 */
#include "CellReference.h"

namespace CellReference {

QString ColumnLetters(int column)
{
    if (column < 0 || column > 255)
        return {};
    if (column < 26)
        return QString(QChar('A' + column));
    // Column 27 gives 27 / 26 - 1 = 0, "A", and 27 % 26 = 1, "B": "AB".
    return QString(QChar('A' + column / 26 - 1)) + QChar('A' + column % 26);
}

bool Parse(QStringView text, int* row, int* column, int rows, int columns)
{
    QStringView t = text.trimmed();
    qsizetype i = 0;
    int col = 0, letters = 0;
    while (i < t.size() && letters < 3) {
        char16_t c = t[i].toUpper().unicode();
        if (c < 'A' || c > 'Z')
            break;
        // Letters count from 1, so "AB" is 1 * 26 + 2 = 28, and the later decrement makes it 27.
        col = col * 26 + (c - 'A' + 1);
        ++letters;
        ++i;
    }
    if (letters == 0 || letters > 2 || i == t.size())
        return false;
    long long r = 0;
    for (; i < t.size(); ++i) {
        char16_t c = t[i].unicode();
        // Stopping once r exceeds rows keeps long digit strings from overflowing.
        if (c < '0' || c > '9' || r > rows)
            return false;
        r = r * 10 + (c - '0');
    }
    col -= 1;
    if (r < 1 || r > rows || col >= columns)
        return false;
    *row = int(r - 1);
    *column = col;
    return true;
}

} // namespace CellReference
