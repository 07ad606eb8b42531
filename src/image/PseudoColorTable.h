#pragma once
// The ten lookup tables an 8-bit image's palette can take: three monochrome, five
// pseudo-colour, and two read from worksheet columns.
#include "kit/KitBitmap.h"

#include <array>
#include <functional>

class CPseudoColorTable {
public:
    static constexpr int kKinds = 10;
    static constexpr int kMonoColumns = 8;   // one column for all three channels
    static constexpr int kColorColumns = 9;  // a column per channel

    // The worksheet's number at (column, row); only kinds 8 and 9 read it.
    using CellReader = std::function<double(int column, int row)>;

    CPseudoColorTable(int kind, int cycles, int redColumn, int greenColumn, int blueColumn,
                      const CellReader& cells = {});
    const KitRgbQuad* Entries() const { return m_entries.data(); }
    const KitRgbQuad& operator[](int i) const { return m_entries[std::size_t(i)]; }

private:
    std::array<KitRgbQuad, 256> m_entries{}; // entries a kind never reaches stay black
};
