#pragma once
#include <QString>

// Numbers in files and texts are read and written with "." whatever the user's locale.
namespace Numbers {

// atoi: leading blanks, an optional sign, then digits; whatever follows is ignored;
// no digits gives 0. Values beyond the int range saturate.
int AtoI(QStringView text);
// atof: leading blanks, sign, digits with "." and an exponent; trailing junk ignored;
// nothing readable gives 0.
double AtoF(QStringView text);
// A whole text that is a number (blanks around it allowed), for cells and arguments.
bool ParseDouble(QStringView text, double* value);
// A double truncated toward zero into an int; beyond the range it saturates, NaN gives 0.
int TruncToInt(double value);

// printf "%g" with the given significant digits, and "%.Nf".
QString FormatG(double value, int precision = 6);
QString FormatFixed(double value, int decimals);

} // namespace Numbers
