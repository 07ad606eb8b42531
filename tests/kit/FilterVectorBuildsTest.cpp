// The filters' vector loops are built twice, for the baseline vectors and for AVX2, and the
// processor picks one: both must give the medians of odd and even windows, edges repeated,
// and the rounded quotients of kernel sums, at every width, where a row ends inside a
// vector and where it holds less than one.
#include "kit/KitFilterVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace kit::detail;

namespace {

// Window offsets -size/2 .. size - 1 - size/2; the upper middle value of even windows.
template <typename T>
std::vector<T> expected(const std::vector<T>& in, int w, int h, int ch, T mask, int size = 3)
{
    std::vector<T> out(in.size());
    std::vector<T> v;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                v.clear();
                for (int j = 0; j < size; ++j)
                    for (int i = 0; i < size; ++i)
                        v.push_back(in[std::size_t((std::clamp(y + j - size / 2, 0, h - 1) * w
                                                    + std::clamp(x + i - size / 2, 0, w - 1))
                                                       * ch
                                                   + c)]);
                std::nth_element(v.begin(), v.begin() + size * size / 2, v.end());
                out[std::size_t((y * w + x) * ch + c)] = T(v[std::size_t(size * size / 2)] & mask);
            }
    return out;
}

template <typename T>
using Build = std::function<void(const FilterPlane&, int, int, T, T*)>;

template <typename T>
void checkBuild(const char* name, const Build<T>& run, T mask, int size = 3)
{
    std::mt19937 random(11);
    for (int ch : {1, 3})
        for (int w = 1; w <= 75; ++w)
            for (int h : {1, 2, 5}) {
                SCOPED_TRACE(std::string(name) + ": width " + std::to_string(w) + ", height " + std::to_string(h)
                             + ", channels " + std::to_string(ch));
                std::vector<T> in(std::size_t(w * h * ch)), out(in.size(), T(0x5A));
                // Few distinct values, so that ties are common.
                for (T& v : in)
                    v = T(random() % 7 * (sizeof(T) == 1 ? 37 : 9001) + random() % 3);
                const std::size_t step = std::size_t(w * ch) * sizeof(T);
                const FilterPlane p{reinterpret_cast<const std::uint8_t*>(in.data()), step,
                                     reinterpret_cast<std::uint8_t*>(out.data()), step, w, h, ch};
                std::vector<T> scratch(median3Scratch(p));
                // Two calls over parts of the rows, as strips make them.
                run(p, 0, h / 2, mask, scratch.data());
                run(p, h / 2, h, mask, scratch.data());
                ASSERT_EQ(out, expected(in, w, h, ch, mask, size));
            }
}

// The even medians through the same checks.
template <typename T>
void checkEvenBuild(const char* name, void (*median)(const FilterPlane&, int, int, int))
{
    for (int size : {2, 4}) {
        const Build<T> run = [&](const FilterPlane& p, int a, int z, T, T*) { median(p, size, a, z); };
        checkBuild<T>((std::string(name) + ", size " + std::to_string(size)).c_str(), run, T(~T(0)), size);
    }
}

// One build's median loops.
struct Medians {
    const char* name;
    void (*bytes3)(const FilterPlane&, int, int, std::uint8_t*);
    void (*words3)(const FilterPlane&, int, int, std::uint16_t, std::uint16_t*);
    void (*evenBytes)(const FilterPlane&, int, int, int);
    void (*evenWords)(const FilterPlane&, int, int, int);
};

void checkMedians(const Medians& m)
{
    const std::string name = m.name;
    const Build<std::uint8_t> bytes3 = [&](const FilterPlane& p, int a, int z, std::uint8_t, std::uint8_t* s) {
        m.bytes3(p, a, z, s);
    };
    checkBuild<std::uint8_t>(("bytes, " + name).c_str(), bytes3, 0xFF);
    checkBuild<std::uint16_t>(("words, " + name).c_str(), m.words3, 0xFFFF);
    checkBuild<std::uint16_t>(("12-bit words, " + name).c_str(), m.words3, 0xFFF0);
    checkEvenBuild<std::uint8_t>(("even, bytes, " + name).c_str(), m.evenBytes);
    checkEvenBuild<std::uint16_t>(("even, words, " + name).c_str(), m.evenWords);
}

template <typename S>
using Quotients = int (*)(const S*, std::uint8_t*, int, float, float);

// Sums of type S, 16-bit integers or floats holding them.
template <typename S>
void checkQuotients(const char* name, Quotients<S> run)
{
    std::mt19937 random(5);
    struct Case {
        int shift, divisor;
    } cases[] = {{0, 1}, {0, 10}, {3, 6}, {32768, 165}, {-15000, 50}, {21293, 6}};
    for (const Case& c : cases)
        for (int n = 0; n <= 70; ++n) {
            SCOPED_TRACE(std::string(name) + ": shift " + std::to_string(c.shift) + ", divisor "
                         + std::to_string(c.divisor) + ", " + std::to_string(n) + " sums");
            std::vector<S> sums(static_cast<std::size_t>(n));
            for (S& v : sums)
                // Many exact halves, and sums past both ends of a byte.
                v = S(std::int16_t(int(random() % 200 - 100) * c.divisor / 2 + int(random() % 3) - 1 - c.shift));
            std::vector<std::uint8_t> got(std::size_t(n), 0x5A), want(std::size_t(n), 0x5A);
            const int done = run(sums.data(), got.data(), n, float(c.shift), float(c.divisor));
            ASSERT_GE(done, 0);
            ASSERT_LE(done, n);
            ASSERT_GT(done, n - 33);
            for (int i = 0; i < done; ++i) {
                const long long num = (long long)sums[std::size_t(i)] + c.shift;
                // Nearest integer, halves to even.
                long long q = (long long)std::floor(double(num) / c.divisor);
                const long long r = num - q * c.divisor;
                if (2 * r > c.divisor || (2 * r == c.divisor && (q & 1)))
                    ++q;
                want[std::size_t(i)] = std::uint8_t(std::clamp(q, 0LL, 255LL));
            }
            ASSERT_EQ(got, want);
        }
}

} // namespace

TEST(FilterVectorBuilds, QuotientsOfEachBuildRoundHalvesToEvenAndStopWithinAVector)
{
    checkQuotients<std::int16_t>("baseline", quotientBytesBaseline);
    checkQuotients<float>("baseline, float sums", quotientBytesBaseline);
    if (!avx2Available())
        GTEST_SKIP() << "this processor has no AVX2";
    checkQuotients<std::int16_t>("AVX2", quotientBytesAvx2);
    checkQuotients<float>("AVX2, float sums", quotientBytesAvx2);
}

TEST(FilterVectorBuilds, BytesAndWordsOfEachBuildAreTheMedianOfTheirNeighbours)
{
    checkMedians({"baseline", median3BytesBaseline, median3WordsBaseline, evenMedianBytesBaseline,
                  evenMedianWordsBaseline});
    if (!avx2Available())
        GTEST_SKIP() << "this processor has no AVX2";
    checkMedians({"AVX2", median3BytesAvx2, median3WordsAvx2, evenMedianBytesAvx2, evenMedianWordsAvx2});
}
