#pragma once
// The contents of a sheet as one comparable list, for the round trips of the sheet targets.
#include "sheet/Sheet.h"

#include <cstring>
#include <tuple>
#include <vector>

namespace fuzzsupport {

// Row, column, type, the number's bits, text: every cell that holds something.
using CellList = std::vector<std::tuple<int, int, int, uint64_t, QString>>;

inline CellList Contents(const Sheet& sheet)
{
    CellList out;
    sheet.cells().forEachCell([&](int row, int column, CellType type, double number, const QString& text) {
        if (type == CellType::Empty)
            return;
        uint64_t bits = 0;
        if (type == CellType::Number)
            std::memcpy(&bits, &number, sizeof bits);
        out.emplace_back(row, column, int(type), bits, text);
    });
    return out;
}

} // namespace fuzzsupport
