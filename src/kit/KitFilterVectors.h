#pragma once
// The filters' hottest loops in the widest vectors the processor has: each is built once
// for the baseline and once for AVX2, and the first call picks. Not part of the kit's
// interface.
#include <cstddef>
#include <cstdint>

namespace kit::detail {

// Rows of width x channels samples (channels 1 or 3) in, the same layout out.
struct FilterPlane {
    const std::uint8_t* src;
    std::size_t srcStep;
    std::uint8_t* dst;
    std::size_t dstStep;
    int width, height, channels;
};

// Samples a row of scratch holds: the sorted columns with the edge pixels repeated.
inline std::size_t median3Scratch(const FilterPlane& p) { return 3 * std::size_t(p.width + 2) * std::size_t(p.channels); }

// Rows [y0, y1), edges repeated. `mask` clears the spare low bits of words that carry
// fewer significant bits.
void median3Bytes(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch);
void median3Words(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch);

// Rows [y0, y1) of the median of an even window, 2 or 4 wide: the upper of its two middle
// values, the window reaching one column and row further left and up than right and down,
// edges repeated.
void evenMedianBytes(const FilterPlane& p, int size, int y0, int y1);
void evenMedianWords(const FilterPlane& p, int size, int y0, int y1);

// Bytes of kernel sums (16-bit, or floats holding integers): dst[i] = the float
// (s[i] + shift) / divisor rounded to the nearest integer, halves to even, limited to
// 0..255, for the first samples in whole vectors; returns how many it wrote, the rest
// being the caller's.
int quotientBytes(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor);
int quotientBytes(const float* s, std::uint8_t* dst, int n, float shift, float divisor);

// Each build on its own, for checking one against the other; the AVX2 ones only where
// avx2Available().
bool avx2Available();
void median3BytesBaseline(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch);
void median3WordsBaseline(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch);
int quotientBytesBaseline(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor);
int quotientBytesBaseline(const float* s, std::uint8_t* dst, int n, float shift, float divisor);
void evenMedianBytesBaseline(const FilterPlane& p, int size, int y0, int y1);
void evenMedianWordsBaseline(const FilterPlane& p, int size, int y0, int y1);
void median3BytesAvx2(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch);
void median3WordsAvx2(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch);
int quotientBytesAvx2(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor);
int quotientBytesAvx2(const float* s, std::uint8_t* dst, int n, float shift, float divisor);
void evenMedianBytesAvx2(const FilterPlane& p, int size, int y0, int y1);
void evenMedianWordsAvx2(const FilterPlane& p, int size, int y0, int y1);

} // namespace kit::detail
