#pragma once
#include <QVariant>

// What an automation value becomes in a cell: 16- and 32-bit integers and 4- and 8-byte
// reals are numbers, strings texts; anything else (dates, currency, Booleans, 64-bit and
// unsigned integers) is written as the text "Error".
enum class AutomationCellValue { Number, Text, Other };
AutomationCellValue ClassifyAutomationValue(const QVariant& value);

// The most values SetCellValues ever reads: one more than the rows below the first, so that
// the write past the last row still fails as it would with every value read.
int AutomationValuesToRead(int count);
