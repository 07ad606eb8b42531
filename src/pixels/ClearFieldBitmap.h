#pragma once
// A pseudo clear field: the brightest intensity of each cell of a grid over the image,
// spread smoothly over the whole image by linear interpolation between the cell centres
// (and extrapolation beyond the outermost ones), first down the centre columns and then
// along every row.
#include "TeskBitmap.h"

#include <array>
#include <vector>

class CClearFieldBitmap : public CTeskBitmap {
public:
    static constexpr int kMinDivisions = 2;
    static constexpr int kMaxDivisions = 8;

    // Builds the field of a 32-bit source into this bitmap. Returns 0 or the message id,
    // reported: kMsgValueOutOfRange (divisions outside 2..8), kMsgClearFieldNot32Bit,
    // kMsgClearFieldTooSmall (a cell under one pixel), kMsgCancelled, or a kit failure.
    int Create(const CTeskBitmap& source, int xDivisions, int yDivisions);

    // The grid as Create lays it out; the last cell takes the pixels left over.
    struct Grid {
        int xDivisions = 0, yDivisions = 0, cellWidth = 0, cellHeight = 0;
        int CellColumn(int x) const;
        int CellRow(int y) const;
        int CentreX(int column) const { return column * cellWidth + cellWidth / 2; }
        int CentreY(int row) const { return row * cellHeight + cellHeight / 2; }
    };
    const Grid& Layout() const { return m_grid; }

    // Between two centres at distances d (value v) and D (value V) from the pixel.
    static int Interpolate(int d, int v, int D, int V);
    // Beyond the outermost centre A (value a) with its inner neighbour B (value b).
    static int Extrapolate(int p, int A, int a, int B, int b);

private:
    int ReadCellMaxima();
    int VerticalPass();
    int HorizontalPass();
    // The value at `p` along one line of centres (0..n-1) whose positions and values are
    // given, for the cell `cell` that holds p.
    static int AlongLine(int p, int cell, int n, const int* positions, const int* values);

    std::vector<std::uint8_t> m_sourceRow, m_resultRow;
    const CTeskBitmap* m_source = nullptr;
    std::array<std::array<int, kMaxDivisions>, kMaxDivisions> m_cellMax{}; // [x division][y division]
    Grid m_grid;
};
