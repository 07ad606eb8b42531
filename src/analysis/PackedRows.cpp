/*
 * Converts packed one-bit rows to and from 64-bit words and builds matching column masks. Whole
 * 8-byte groups go first and leftover bytes singly, so no access runs past the row's pixel bytes.
 */
#include "PackedRows.h"

#include <cstring>

void LoadRowWords(const KitBitmap& plane, int y, std::uint64_t* words)
{
    const std::uint8_t* row = plane.row(y);
    const int bytes = (plane.width + 7) / 8;
    const int full = bytes / 8;
    for (int i = 0; i < full; ++i) {
        std::uint64_t v;
        std::memcpy(&v, row + 8 * i, 8);
        // On a little-endian machine the swap puts the row's first byte, its leftmost pixels, at
        // the top of the word.
        words[i] = __builtin_bswap64(v);
    }
    if (const int rest = bytes - 8 * full) {
        std::uint64_t v = 0;
        for (int k = 0; k < rest; ++k)
            v |= std::uint64_t(row[8 * full + k]) << (56 - 8 * k);
        words[full] = v;
    }
    // Width 70 leaves a tail of 6, so only the top 6 bits of the second word survive.
    if (const int tail = plane.width & 63)
        words[RowWordCount(plane.width) - 1] &= ~std::uint64_t(0) << (64 - tail);
}

void StoreRowWords(KitBitmap& plane, int y, const std::uint64_t* words)
{
    std::uint8_t* row = plane.row(y);
    const int bytes = (plane.width + 7) / 8;
    const int full = bytes / 8;
    for (int i = 0; i < full; ++i) {
        const std::uint64_t v = __builtin_bswap64(words[i]);
        std::memcpy(row + 8 * i, &v, 8);
    }
    for (int k = 0; k < bytes - 8 * full; ++k)
        row[8 * full + k] = std::uint8_t(words[full] >> (56 - 8 * k));
    if (const int tail = plane.width & 7)
        row[bytes - 1] &= std::uint8_t(0xFF00 >> tail);
}

std::uint64_t ColumnMask(int index, int first, int last)
{
    const int lo = first - 64 * index, hi = last - 64 * index;
    if (hi < 0 || lo > 63 || first > last)
        return 0;
    // Pixels 60 to 70 in word 1 give lo = -4 and hi = 6, hence the top 7 bits.
    std::uint64_t m = ~std::uint64_t(0);
    if (lo > 0)
        m &= ~std::uint64_t(0) >> lo;
    if (hi < 63)
        m &= ~std::uint64_t(0) << (63 - hi);
    return m;
}
