#pragma once
#include <QString>

// Column names of the worksheet: 0 -> "A", 26 -> "AA", 255 -> "IV".
QString ColumnLetters(int column);
// "a" -> 0, "IV" -> 255. A bad name sets *error to kMsgBadColumnName (when error is given) and
// gives 0, or 255 for a name of more than two characters or one beyond IV.
int ParseColumnName(const QString& text, int* error);

