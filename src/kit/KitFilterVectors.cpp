// The baseline build of the vector loops: SSE2 on x86-64, the compiler's generic vectors
// elsewhere (and the quotients one at a time). SSE2 has no unsigned 16-bit minimum; a
// saturating difference gives both.
#include "KitFilterVectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::detail {
namespace {

#if defined(__SSE2__)
// The last parameter of store goes unused: bytes have no spare bits to clear, and the parameter
// only gives both lane types the same call.
struct Lanes8 {
    using V = __m128i;
    static constexpr int Count = 16;
    static V load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(std::uint8_t* p, V v, std::uint8_t) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
    static V min(V a, V b) { return _mm_min_epu8(a, b); }
    static V max(V a, V b) { return _mm_max_epu8(a, b); }
};
struct Lanes16 {
    using V = __m128i;
    static constexpr int Count = 8;
    static V load(const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    static void store(std::uint16_t* p, V v, std::uint16_t mask)
    {
        // The mask is applied here and not on load, so sorting sees the full words. Clearing low
        // bits never reverses the order of two words, so the masked median equals the median of
        // the masked words.
        _mm_storeu_si128(reinterpret_cast<V*>(p), _mm_and_si128(v, _mm_set1_epi16(short(mask))));
    }
    // Leaves the smaller value of each lane in a and the larger in b. The difference d stops at
    // zero: 9 and 4 give d = 5 and become 4 and 9, while 4 and 9 give d = 0 and stay.
    static void sort(V& a, V& b)
    {
        const V d = _mm_subs_epu16(a, b);
        a = _mm_sub_epi16(a, d);
        b = _mm_add_epi16(b, d);
    }
    static V min(V a, V b) { return _mm_sub_epi16(a, _mm_subs_epu16(a, b)); }
    static V max(V a, V b) { return _mm_add_epi16(b, _mm_subs_epu16(a, b)); }
};
#else
template <typename T>
struct GenericLanes {
    typedef T V __attribute__((vector_size(16)));
    static constexpr int Count = 16 / sizeof(T);
    static V load(const T* p)
    {
        V v;
        // memcpy lets p be unaligned, which a dereferenced vector pointer would not.
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(T* p, V v, T mask)
    {
        v &= mask;
        std::memcpy(p, &v, sizeof v);
    }
    // The comparison works lane by lane, and unsigned because T is, so words from 0x8000 up still
    // sort above the smaller ones.
    static V min(V a, V b) { return a < b ? a : b; }
    static V max(V a, V b) { return a < b ? b : a; }
};
using Lanes8 = GenericLanes<std::uint8_t>;
using Lanes16 = GenericLanes<std::uint16_t>;
#endif

constexpr int VectorBytes = 16;

} // namespace
} // namespace kit::detail

#include "KitFilterVectorsBody.h"

namespace kit::detail {

void median3BytesBaseline(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch)
{
    median3Plane<Lanes8, std::uint8_t>(p, y0, y1, 0xFF, scratch);
}

void evenMedianBytesBaseline(const FilterPlane& p, int size, int y0, int y1)
{
    networkMedianPlane<std::uint8_t>(p, size, y0, y1);
}

// Takes no mask, so spare low bits come out as they are in the chosen word; medianOf clears them
// in a pass of its own.
void evenMedianWordsBaseline(const FilterPlane& p, int size, int y0, int y1)
{
    networkMedianPlane<std::uint16_t>(p, size, y0, y1);
}

void median3WordsBaseline(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch)
{
    median3Plane<Lanes16, std::uint16_t>(p, y0, y1, mask, scratch);
}

namespace {

#if defined(__SSE2__)
inline __m128 sums4(const std::int16_t* s)
{
    // Reads exactly 8 bytes, so the last group of four does not run past the end of the sums.
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    // Each 16-bit sum into the top of a 32-bit lane, then shifted down with its sign.
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128 sums4(const float* s) { return _mm_loadu_ps(s); }
#endif

// Writes whole groups of 16 and returns their total: n = 37 gives 32 and leaves 5 to the caller.
// Without SSE2 it writes nothing and returns 0.
template <typename S>
int quotients(const S* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 d = _mm_set1_ps(divisor), add = _mm_set1_ps(shift);
    // The conversion follows the processor's current rounding mode, by default halves to even:
    // with shift 0 and divisor 2, a sum of 5 gives 2 and 7 gives 4. Multiplying by a reciprocal
    // instead could move a quotient off such a tie.
    auto four = [&](int at) { return _mm_cvtps_epi32(_mm_div_ps(_mm_add_ps(sums4(s + at), add), d)); };
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_packs_epi32(four(i), four(i + 4));
        const __m128i b = _mm_packs_epi32(four(i + 8), four(i + 12));
        // The two packing steps do the limiting: the first saturates to signed 16 bits, the second
        // to 0..255, so 300 becomes 255 and -5 becomes 0.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
    }
#else
    (void)s, (void)dst, (void)n, (void)shift, (void)divisor;
#endif
    return i;
}

} // namespace

int quotientBytesBaseline(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return quotients(s, dst, n, shift, divisor);
}

int quotientBytesBaseline(const float* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return quotients(s, dst, n, shift, divisor);
}

bool avx2Available()
{
#if defined(TESK_AVX2_BUILD)
    // A local static is initialised once even if several threads arrive together, so strips
    // running in parallel can ask freely.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

// Where the file of AVX2 loops is built for another processor, avx2Available() is false.
void median3Bytes(const FilterPlane& p, int y0, int y1, std::uint8_t* scratch)
{
    // The choice is made per call, hence once per strip of rows and not per pixel. Both builds
    // take the same scratch, so the caller sizes it without knowing which one runs.
    avx2Available() ? median3BytesAvx2(p, y0, y1, scratch) : median3BytesBaseline(p, y0, y1, scratch);
}

void median3Words(const FilterPlane& p, int y0, int y1, std::uint16_t mask, std::uint16_t* scratch)
{
    avx2Available() ? median3WordsAvx2(p, y0, y1, mask, scratch) : median3WordsBaseline(p, y0, y1, mask, scratch);
}

void evenMedianBytes(const FilterPlane& p, int size, int y0, int y1)
{
    avx2Available() ? evenMedianBytesAvx2(p, size, y0, y1) : evenMedianBytesBaseline(p, size, y0, y1);
}

void evenMedianWords(const FilterPlane& p, int size, int y0, int y1)
{
    avx2Available() ? evenMedianWordsAvx2(p, size, y0, y1) : evenMedianWordsBaseline(p, size, y0, y1);
}

// Callers must go on from the returned count and not assume steps of 16, since the count comes
// from whichever build ran.
int quotientBytes(const std::int16_t* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return avx2Available() ? quotientBytesAvx2(s, dst, n, shift, divisor)
                           : quotientBytesBaseline(s, dst, n, shift, divisor);
}

int quotientBytes(const float* s, std::uint8_t* dst, int n, float shift, float divisor)
{
    return avx2Available() ? quotientBytesAvx2(s, dst, n, shift, divisor)
                           : quotientBytesBaseline(s, dst, n, shift, divisor);
}

} // namespace kit::detail
