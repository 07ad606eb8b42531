#pragma once
// One-bit rows as 64-bit words with the leftmost pixel in the top bit, for passes that
// treat 64 pixels at a time.
#include "kit/KitBitmap.h"

#include <cstdint>

inline int RowWordCount(int width) { return (width + 63) / 64; }

// Row y of a one-bit record into RowWordCount(width) words; pixels from the width on read 0.
void LoadRowWords(const KitBitmap& plane, int y, std::uint64_t* words);
// The words back into row y; the bits past the width in its last byte are cleared.
void StoreRowWords(KitBitmap& plane, int y, const std::uint64_t* words);
// The word mask of pixels first..last (inclusive) that fall into word `index`.
std::uint64_t ColumnMask(int index, int first, int last);
