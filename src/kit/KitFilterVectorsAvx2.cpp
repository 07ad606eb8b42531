// The AVX2 build of the vector loops; this file alone is compiled for AVX2, and is called
// only where the processor has it.
#include "KitFilterVectors.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace kit::detail {
namespace {

// The lane types give median3Rows one set of calls for both sample widths. A byte sample uses all
// its bits, so store takes the mask only to match Lanes16 and ignores it.
struct Lanes8 {
    using V = __m256i;
    static constexpr int Count = 32;
    static V load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    static void store(std::uint8_t* p, V v, std::uint8_t) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
    static V min(V a, V b) { return _mm256_min_epu8(a, b); }
    static V max(V a, V b) { return _mm256_max_epu8(a, b); }
};
// The minimum and maximum are the unsigned ones: a sample of 0x8000 or more would sort below zero
// in a signed comparison.
struct Lanes16 {
    using V = __m256i;
    static constexpr int Count = 16;
    static V load(const std::uint16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    // The mask clears bits that a stored sample may not have set: with 0xFFF0 a result of 0x1238
    // is written as 0x1230. median3Rows passes all ones for its sorted columns and the caller's
    // mask for the output.
    static void store(std::uint16_t* p, V v, std::uint16_t mask)
    {
        _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_and_si256(v, _mm256_set1_epi16(short(mask))));
    }
    static V min(V a, V b) { return _mm256_min_epu16(a, b); }
    static V max(V a, V b) { return _mm256_max_epu16(a, b); }
};

// This has to stand before the body is included, since networkMedianRows sizes its vectors by it:
// 32 samples of a byte or 16 of a word.
constexpr int VectorBytes = 32;

} // namespace
} // namespace kit::detail

#include "KitFilterVectorsBody.h"

namespace kit::detail {

// The scratch holds three sorted rows with a pixel more at each end, so it needs 3 * (width + 2) *
// channels samples.
void median3BytesAvx2(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch)
{
    median3Plane<Lanes8, std::uint8_t>(p, y0, y1, 0xFF, scratch);
}

void evenMedianBytesAvx2(const FilterPlane& p, int size, int y0, int y1)
{
    networkMedianPlane<std::uint8_t>(p, size, y0, y1);
}

void evenMedianWordsAvx2(const FilterPlane& p, int size, int y0, int y1)
{
    networkMedianPlane<std::uint16_t>(p, size, y0, y1);
}

void median3WordsAvx2(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch)
{
    median3Plane<Lanes16, std::uint16_t>(p, y0, y1, mask, scratch);
}

namespace {

// Widening to 32 bits keeps the sign, and a 16-bit sum is exact as a float.
inline __m256 sums8(const std::int16_t* s)
{
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
}
inline __m256 sums8(const float* s) { return _mm256_loadu_ps(s); }

// Writes (s + shift) / divisor as bytes, 32 at a time, and returns how many it wrote. The tail is
// the caller's: for n = 100 it returns 96, for n below 32 it returns 0.
template <typename S>
int quotients(const S* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    const __m256 d = _mm256_set1_ps(divisor), add = _mm256_set1_ps(shift);
    // The conversion follows the current rounding mode, by default nearest with halves to even:
    // 2.5 becomes 2 and 3.5 becomes 4.
    auto eight = [&](int at) { return _mm256_cvtps_epi32(_mm256_div_ps(_mm256_add_ps(sums8(s + at), add), d)); };
    // Packing works within each half of the register; the permutation puts the four
    // bytes of each group back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        // The first packing saturates to signed words, the second to unsigned bytes, so a quotient
        // of -3 ends as 0 and one of 300 as 255.
        const __m256i a = _mm256_packs_epi32(eight(i), eight(i + 8));
        const __m256i b = _mm256_packs_epi32(eight(i + 16), eight(i + 24));
        // Before the permutation the groups of four lie as 0, 2, 4, 6, 1, 3, 5, 7.
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), bytes);
    }
    return i;
}

} // namespace

int quotientBytesAvx2(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return quotients(s, dst, n, shift, divisor);
}

int quotientBytesAvx2(const float* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return quotients(s, dst, n, shift, divisor);
}

} // namespace kit::detail

#else

// Built for another processor: avx2Available() is false, and these only keep the names,
// forwarding to the baseline.
namespace kit::detail {
void median3BytesAvx2(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch)
{
    median3BytesBaseline(p, y0, y1, scratch);
}
void median3WordsAvx2(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch)
{
    median3WordsBaseline(p, y0, y1, mask, scratch);
}
void evenMedianBytesAvx2(const FilterPlane& p, int size, int y0, int y1) { evenMedianBytesBaseline(p, size, y0, y1); }
void evenMedianWordsAvx2(const FilterPlane& p, int size, int y0, int y1) { evenMedianWordsBaseline(p, size, y0, y1); }
int quotientBytesAvx2(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return quotientBytesBaseline(s, dst, n, shift, divisor);
}
int quotientBytesAvx2(const float* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return quotientBytesBaseline(s, dst, n, shift, divisor);
}
} // namespace kit::detail

#endif
