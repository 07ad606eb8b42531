// Linear filters (predefined masks, user kernels, sharpening, the mean), mosaic,
// posterising, embossing and noise, over the working matrix of KitFilterWork.h.
#include "KitFilterVectors.h"
#include "KitFilterWork.h"
#include "KitProcess.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <climits>
#include <numeric>
#include <vector>

using namespace kit;
using namespace kit::detail;

namespace {

// An integer kernel: result = nearest integer of (sum of c x neighbour) / divisor + offset,
// halves to even, limited to the channel's range. anchor is the cell over the pixel.
struct IntKernel {
    int rows = 3, cols = 3;
    std::vector<std::int64_t> c; // row by row
    cv::Point anchor{1, 1};
    std::int64_t divisor = 1;    // non-zero
    std::int64_t offset = 0;
};

// A positive divisor, and all terms over their common divisor: smaller numbers keep more
// kernels on the fast, exact float road.
void normalise(IntKernel& k)
{
    if (k.divisor < 0) {
        k.divisor = -k.divisor;
        for (auto& v : k.c)
            v = -v;
    }
    std::int64_t g = k.divisor;
    for (std::int64_t v : k.c)
        g = std::gcd(g, v < 0 ? -v : v);
    if (g > 1) {
        k.divisor /= g;
        for (auto& v : k.c)
            v /= g;
    }
}

// Results saturate into the matrix type; deep grey is then held to its significant bits.
void limit(cv::Mat& result, int maxValue)
{
    if (result.depth() == CV_16U && maxValue < 65535)
        cv::min(result, cv::Scalar::all(maxValue), result);
}

template <typename T>
void finishRows(const cv::Mat& sums, cv::Mat out, std::int64_t divisor, std::int64_t offset, int maxValue)
{
    const int n = out.cols * out.channels();
    const double d = double(divisor), o = double(offset);
    for (int y = 0; y < out.rows; ++y) {
        T* dst = out.ptr<T>(y);
        if (sums.depth() == CV_32S) {
            const auto* s = sums.ptr<std::int32_t>(y);
            for (int i = 0; i < n; ++i)
                dst[i] = T(limitTo(std::nearbyint(double(s[i]) / d + o), maxValue));
        } else if (sums.depth() == CV_32F) {
            const auto* s = sums.ptr<float>(y);
            for (int i = 0; i < n; ++i)
                dst[i] = T(limitTo(std::nearbyint(double(s[i]) / d + o), maxValue));
        } else {
            const auto* s = sums.ptr<double>(y);
            for (int i = 0; i < n; ++i)
                dst[i] = T(limitTo(std::nearbyint(s[i] / d + o), maxValue));
        }
    }
}

// Exact integer sums (int32, float or double holding integers) into results.
void finish(const cv::Mat& sums, cv::Mat out, std::int64_t divisor, std::int64_t offset, int maxValue)
{
    if (out.depth() == CV_8U)
        finishRows<std::uint8_t>(sums, out, divisor, offset, maxValue);
    else
        finishRows<std::uint16_t>(sums, out, divisor, offset, maxValue);
}

// Float sums of 16-bit pixels that are exact integers from `lowest` on, through the table
// of their results.
void finishByTable(const cv::Mat& sums, cv::Mat out, const std::vector<std::uint16_t>& table,
                   std::int64_t lowest)
{
    const int n = out.cols * out.channels();
    const int base = int(-lowest);
    for (int y = 0; y < out.rows; ++y) {
        const auto* s = sums.ptr<float>(y);
        auto* dst = out.ptr<std::uint16_t>(y);
        for (int i = 0; i < n; ++i)
            dst[i] = table[std::size_t(int(s[i]) + base)];
    }
}

// 8-bit results of exact sums (16-bit integers, or floats holding integers): the nearest
// integer of (sum + offset x divisor) / divisor, halves to even, limited to 0..255. While
// |sum + offset x divisor| < 2^23 a float holds it exactly, and the float quotient, rounded
// once, falls on the same side of every half as the true one and on a half only where that
// is one, so converting it halves to even too.
bool quotientsExact(std::int64_t sumBound, std::int64_t divisor, std::int64_t offset)
{
    return sumBound + (offset < 0 ? -offset : offset) * divisor < (std::int64_t(1) << 23);
}

// `centre` was taken off the sums to fit them into 16 bits.
template <typename S>
void finishBytes(const cv::Mat& sums, cv::Mat out, std::int64_t divisor, std::int64_t offset, bool exact,
                 std::int64_t centre = 0)
{
    const int n = out.cols * out.channels();
    // The shift is a float exactly too: |centre| <= 2^15, as the sums span 2^16 at most.
    const float d = float(divisor), shift = float(offset * divisor + centre);
    for (int y = 0; y < out.rows; ++y) {
        const S* s = sums.ptr<S>(y);
        auto* dst = out.ptr<std::uint8_t>(y);
        const int i0 = exact ? quotientBytes(s, dst, n, shift, d) : 0;
        for (int i = i0; i < n; ++i)
            dst[i] = std::uint8_t(
                std::clamp<std::int64_t>(roundHalfEven(std::int64_t(s[i]) + centre + offset * divisor, divisor), 0, 255));
    }
}

// The last resort for kernels whose sums no float holds exactly: 64-bit sums.
template <typename T>
void directRows(const Work& in, Work& out, const IntKernel& k, int y0, int y1)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows;
    std::vector<const T*> rows(static_cast<std::size_t>(k.rows));
    std::vector<int> cols(std::size_t(w) * std::size_t(k.cols));
    for (int x = 0; x < w; ++x)
        for (int i = 0; i < k.cols; ++i)
            cols[std::size_t(x) * std::size_t(k.cols) + std::size_t(i)] = std::clamp(x + i - k.anchor.x, 0, w - 1) * ch;
    for (int y = y0; y < y1; ++y) {
        for (int j = 0; j < k.rows; ++j)
            rows[std::size_t(j)] = in.m.ptr<T>(std::clamp(y + j - k.anchor.y, 0, h - 1));
        T* dst = out.m.ptr<T>(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                std::int64_t s = k.offset * k.divisor;
                for (int j = 0; j < k.rows; ++j)
                    for (int i = 0; i < k.cols; ++i)
                        s += k.c[std::size_t(j * k.cols + i)]
                             * rows[std::size_t(j)][cols[std::size_t(x) * std::size_t(k.cols) + std::size_t(i)] + c];
                const std::int64_t q = roundHalfEven(s, k.divisor);
                dst[x * ch + c] = T(std::clamp<std::int64_t>(q, 0, in.maxValue));
            }
    }
}

bool powerOfTwo(std::int64_t v) { return v > 0 && (v & (v - 1)) == 0; }

int linearFilter(const Work& in, Work& out, IntKernel k)
{
    normalise(k);
    std::int64_t absSum = 0;
    for (std::int64_t v : k.c)
        absSum += v < 0 ? -v : v;
    const std::int64_t maxValue = in.maxValue;
    const std::int64_t sumBound = absSum * maxValue;
    const std::int64_t floatExact = std::int64_t(1) << 24;
    const int up = k.anchor.y, down = k.rows - 1 - k.anchor.y;

    if (powerOfTwo(k.divisor) && sumBound + (k.offset < 0 ? -k.offset : k.offset) * k.divisor < floatExact) {
        // Every term and partial sum is a float exactly, so OpenCV's own rounding (halves to
        // even) gives the formula's result. Strips are views into the whole image, so their
        // neighbours are the real rows above and below.
        cv::Mat kernel(k.rows, k.cols, CV_32F);
        for (int i = 0; i < k.rows * k.cols; ++i)
            kernel.at<float>(i / k.cols, i % k.cols) = float(double(k.c[std::size_t(i)]) / double(k.divisor));
        return parallelStrips(in.m.rows, [&](int y0, int y1) {
            cv::Mat result = out.m.rowRange(y0, y1);
            cv::filter2D(in.m.rowRange(y0, y1), result, -1, kernel, k.anchor, double(k.offset), cv::BORDER_REPLICATE);
            limit(result, in.maxValue);
        });
    }
    const bool useFloat = sumBound < floatExact;
    // Up to 49 cells OpenCV filters doubles directly (larger ones it would take through a
    // Fourier transform, which is not exact).
    if (useFloat || k.rows * k.cols < 50) {
        const int type = useFloat ? CV_32F : CV_64F;
        cv::Mat kernel(k.rows, k.cols, type);
        for (int i = 0; i < k.rows * k.cols; ++i) {
            if (useFloat)
                kernel.at<float>(i / k.cols, i % k.cols) = float(k.c[std::size_t(i)]);
            else
                kernel.at<double>(i / k.cols, i % k.cols) = double(k.c[std::size_t(i)]);
        }
        std::int64_t lowest = 0, highest = 0;
        for (std::int64_t v : k.c)
            (v < 0 ? lowest : highest) += v * maxValue;
        // Sums of rows [y0, y1) in `type` to finishRun(sums, a, z), a cache-sized run of rows
        // [a, z) at a time: the run and its neighbour rows are converted, and only the run's
        // own rows filtered, reading their neighbours from the rows around them. Each thread
        // keeps its two buffers, so that runs cost no fresh pages.
        const int ch = in.m.channels();
        const int run = std::max(4, int((std::size_t(512) << 10) / (std::size_t(CV_ELEM_SIZE(type)) * ch * in.m.cols)));
        auto haloSums = [&](int y0, int y1, auto finishRun) {
            thread_local cv::Mat values, sums;
            for (int a = y0; a < y1; a += run) {
                const int z = std::min(y1, a + run);
                int first = 0;
                haloBlock(in.m, a, z, up, down, &first).convertTo(values, CV_MAKETYPE(type, ch));
                cv::filter2D(values.rowRange(first, first + (z - a)), sums, -1, kernel, k.anchor, 0, cv::BORDER_REPLICATE);
                finishRun(sums, a, z);
            }
        };
        if (useFloat && in.m.depth() == CV_8U) {
            const bool exact = quotientsExact(sumBound, k.divisor, k.offset);
            if (highest - lowest <= USHRT_MAX) {
                // 16-bit sums straight from the pixels, exact in OpenCV's own vector code,
                // less a centre where their range does not fit as it stands. Strips are
                // views into the whole image, whose real rows are their neighbours; their
                // sums go in pieces small enough to stay in the cache.
                const std::int64_t centre = lowest >= SHRT_MIN && highest <= SHRT_MAX ? 0 : lowest - SHRT_MIN;
                const int chunk = std::max(8, int((std::size_t(512) << 10) / (in.m.elemSize() * std::size_t(in.m.cols) * 2)));
                return parallelStrips(in.m.rows, [&](int y0, int y1) {
                    thread_local cv::Mat sums;
                    for (int s = y0; s < y1; s += chunk) {
                        const int e = std::min(y1, s + chunk);
                        cv::filter2D(in.m.rowRange(s, e), sums, CV_16S, kernel, k.anchor, double(-centre),
                                     cv::BORDER_REPLICATE);
                        finishBytes<std::int16_t>(sums, out.m.rowRange(s, e), k.divisor, k.offset, exact, centre);
                    }
                });
            }
            // OpenCV filters floats in vectors, not bytes into floats.
            return parallelStrips(in.m.rows, [&](int y0, int y1) {
                haloSums(y0, y1, [&](const cv::Mat& sums, int a, int z) {
                    finishBytes<float>(sums, out.m.rowRange(a, z), k.divisor, k.offset, exact);
                });
            });
        }
        // Deeper sums of few values are finished through a table of every sum they can take.
        std::vector<std::uint16_t> table;
        if (useFloat && highest - lowest < (std::int64_t(1) << 20)) {
            table.resize(std::size_t(highest - lowest + 1));
            for (std::int64_t sum = lowest; sum <= highest; ++sum)
                table[std::size_t(sum - lowest)] = std::uint16_t(
                    std::clamp<std::int64_t>(roundHalfEven(sum + k.offset * k.divisor, k.divisor), 0, maxValue));
        }
        return parallelStrips(in.m.rows, [&](int y0, int y1) {
            haloSums(y0, y1, [&](const cv::Mat& sums, int a, int z) {
                if (table.empty())
                    finish(sums, out.m.rowRange(a, z), k.divisor, k.offset, in.maxValue);
                else
                    finishByTable(sums, out.m.rowRange(a, z), table, lowest);
            });
        });
    }
    return parallelStrips(in.m.rows, [&](int y0, int y1) {
        if (in.m.depth() == CV_8U)
            directRows<std::uint8_t>(in, out, k, y0, y1);
        else
            directRows<std::uint16_t>(in, out, k, y0, y1);
    });
}

using Mask = std::array<int, 9>;

// Ring positions clockwise from the top-left corner, for turning a mask by 45 degrees.
constexpr int Ring[8] = {0, 1, 2, 5, 8, 7, 6, 3};

Mask turned(const Mask& m, int steps)
{
    Mask r = m;
    for (int i = 0; i < 8; ++i)
        r[std::size_t(Ring[(i + steps) % 8])] = m[std::size_t(Ring[i])];
    return r;
}

struct Predefined {
    Mask mask;
    int divisor;
};

Predefined spatialKernel(int n)
{
    static const Mask north = {1, 1, 1, 1, -2, 1, -1, -1, -1};
    if (n >= FilterGradientNorth && n < FilterGradientNorth + 8)
        return {turned(north, n - FilterGradientNorth), 1};
    static const Predefined table[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
        {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},
        {{1, 1, 1, 1, 2, 1, 1, 1, 1}, 10},
        {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},
        {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1},
        {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1},
        {{-1, -1, -1, -1, 16, -1, -1, -1, -1}, 8},
        {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1},
    };
    if (n < FilterGradientNorth)
        return table[n];
    static const Predefined edges[] = {
        {{0, -1, 0, -1, 4, -1, 0, -1, 0}, 1},     // Laplace 1
        {{-1, -1, -1, -1, 8, -1, -1, -1, -1}, 1}, // Laplace 2
        {{1, -2, 1, -2, 4, -2, 1, -2, 1}, 1},     // Laplace 3
        {{-1, 0, -1, 0, 4, 0, -1, 0, -1}, 1},     // Laplace diagonal
        {{0, -1, 0, 0, 2, 0, 0, -1, 0}, 1},       // Laplace horizontal
        {{0, 0, 0, -1, 2, -1, 0, 0, 0}, 1},       // Laplace vertical
        {{-1, -2, -1, 0, 0, 0, 1, 2, 1}, 1},      // Sobel horizontal
        {{-1, 0, 1, -2, 0, 2, -1, 0, 1}, 1},      // Sobel vertical
        {{-1, -1, -1, 0, 0, 0, 1, 1, 1}, 1},      // Prewitt horizontal
        {{-1, 0, 1, -1, 0, 1, -1, 0, 1}, 1},      // Prewitt vertical
        {{-1, 0, 0, 0, 1, 0, 0, 0, 0}, 1},        // shift and difference diagonal
        {{0, 0, 0, -1, 1, 0, 0, 0, 0}, 1},        // shift and difference horizontal
        {{0, -1, 0, 0, 1, 0, 0, 0, 0}, 1},        // shift and difference vertical
        {{-1, -1, -1, 2, 2, 2, -1, -1, -1}, 1},   // line segments horizontal
        {{-1, 2, -1, -1, 2, -1, -1, 2, -1}, 1},   // line segments vertical
        {{2, -1, -1, -1, 2, -1, -1, -1, 2}, 1},   // line segments left to right
        {{-1, -1, 2, -1, 2, -1, 2, -1, -1}, 1},   // line segments right to left
    };
    return edges[n - FilterLaplace1];
}

template <typename T>
int mosaic(const Work& in, Work& out, int tile)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows;
    const int bands = (h + tile - 1) / tile;
    return parallelStrips(bands, [&](int b0, int b1) {
        for (int band = b0; band < b1; ++band) {
            const int y0 = band * tile, y1 = std::min(h, y0 + tile);
            for (int x0 = 0; x0 < w; x0 += tile) {
                const int x1 = std::min(w, x0 + tile);
                const std::int64_t n = std::int64_t(y1 - y0) * (x1 - x0);
                std::array<std::int64_t, 3> sum{};
                for (int y = y0; y < y1; ++y) {
                    const T* src = in.m.ptr<T>(y);
                    for (int x = x0; x < x1; ++x)
                        for (int c = 0; c < ch; ++c)
                            sum[std::size_t(c)] += src[x * ch + c];
                }
                for (int y = y0; y < y1; ++y) {
                    T* dst = out.m.ptr<T>(y);
                    for (int x = x0; x < x1; ++x)
                        for (int c = 0; c < ch; ++c)
                            dst[x * ch + c] = T(roundHalfEven(sum[std::size_t(c)], n));
                }
            }
        }
    });
}

// A lookup table over every value.
int mapValues(const Work& in, Work& out, const std::vector<int>& table)
{
    return parallelStrips(in.m.rows, [&](int y0, int y1) {
        const int n = in.m.cols * in.m.channels();
        for (int y = y0; y < y1; ++y) {
            if (in.m.depth() == CV_8U) {
                const auto* s = in.m.ptr<std::uint8_t>(y);
                auto* d = out.m.ptr<std::uint8_t>(y);
                for (int i = 0; i < n; ++i)
                    d[i] = std::uint8_t(table[s[i]]);
            } else {
                const auto* s = in.m.ptr<std::uint16_t>(y);
                auto* d = out.m.ptr<std::uint16_t>(y);
                for (int i = 0; i < n; ++i)
                    d[i] = std::uint16_t(table[std::min<int>(s[i], int(table.size()) - 1)]);
            }
        }
    });
}

template <typename T>
int emboss(const Work& in, Work& out, int direction, int depth)
{
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows;
    const int mid = (in.maxValue + 1) / 2;
    return parallelStrips(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const T* src = in.m.ptr<T>(y);
            const T* other = in.m.ptr<T>(std::clamp(y + dy[direction], 0, h - 1));
            T* dst = out.m.ptr<T>(y);
            for (int x = 0; x < w; ++x) {
                const int ox = std::clamp(x + dx[direction], 0, w - 1);
                for (int c = 0; c < ch; ++c) {
                    const std::int64_t diff = (std::int64_t(src[x * ch + c]) - other[ox * ch + c]) * depth;
                    // Rounded half away from zero, so that opposite directions mirror.
                    const std::int64_t scaled = diff >= 0 ? (diff + 50) / 100 : (diff - 50) / 100;
                    dst[x * ch + c] = T(std::clamp<std::int64_t>(mid + scaled, 0, in.maxValue));
                }
            }
        }
    });
}

// A counter-based generator: the noise of a row depends on the seed and the row alone,
// so rows may run on any thread and a run is the same for the same seed.
std::uint64_t splitmix(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::atomic<std::uint64_t> g_noiseSeed{0x5EED};

// A digest of the pixels, row by row in order, whatever the threads.
std::uint64_t digest(const cv::Mat& m)
{
    std::vector<std::uint64_t> rows(static_cast<std::size_t>(m.rows));
    const std::size_t bytes = std::size_t(m.cols) * m.elemSize();
    parallelRows(0, m.rows, [&](int y) {
        const std::uint8_t* p = m.ptr(y);
        std::uint64_t h = 0x243F6A8885A308D3ull ^ std::uint64_t(y);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 0x100000001B3ull;
        rows[std::size_t(y)] = h;
    });
    std::uint64_t h = 0;
    for (std::uint64_t r : rows) {
        std::uint64_t state = h ^ r;
        h = splitmix(state);
    }
    return h;
}

template <typename T>
int addNoise(const Work& in, Work& out, int amplitude, int only, std::uint64_t seed)
{
    const int ch = in.m.channels();
    const std::uint64_t span = std::uint64_t(2 * amplitude + 1);
    return parallelStrips(in.m.rows, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint64_t state = seed ^ (std::uint64_t(y) * 0xD1B54A32D192ED03ull);
            const T* s = in.m.ptr<T>(y);
            T* d = out.m.ptr<T>(y);
            const int n = in.m.cols * ch;
            for (int i = 0; i < n; ++i) {
                if (only >= 0 && i % ch != only) {
                    d[i] = s[i];
                    continue;
                }
                const int change = int(splitmix(state) % span) - amplitude;
                d[i] = T(std::clamp(int(s[i]) + change, 0, in.maxValue));
            }
        }
    });
}

} // namespace

void KitSetNoiseSeed(std::uint64_t seed) { g_noiseSeed = seed; }

int KitSpatialFilter(KitBitmap* b, int filter)
{
    return filterBitmap(b, filter >= 0 && filter < SpatialFilterCount, [&](const Work& in, Work& out) {
        const Predefined p = spatialKernel(filter);
        IntKernel k;
        k.c.assign(p.mask.begin(), p.mask.end());
        k.divisor = p.divisor;
        return linearFilter(in, out, std::move(k));
    });
}

int KitSpatialFilter(KitBitmap* b, const KitSpatialFilterRecord* r)
{
    const bool ok = r && r->divisor != 0 && r->dimension >= 1 && r->dimension <= kit::MaxKernelDimension
        && r->coefficients.size() == std::size_t(r->dimension) * std::size_t(r->dimension);
    return filterBitmap(b, ok, [&](const Work& in, Work& out) {
        IntKernel k;
        k.rows = k.cols = r->dimension;
        k.c.assign(r->coefficients.begin(), r->coefficients.end());
        k.anchor = cv::Point((r->dimension - 1) / 2, (r->dimension - 1) / 2);
        k.divisor = r->divisor;
        k.offset = r->offset;
        return linearFilter(in, out, std::move(k));
    });
}

int KitAverageFilter(KitBitmap* b, int size)
{
    return filterBitmap(b, size >= 1 && size <= 255, [&](const Work& in, Work& out) {
        const std::int64_t n = std::int64_t(size) * size;
        // Exact sums, rounded once.
        const int sumDepth = n * in.maxValue < (std::int64_t(1) << 31) ? CV_32S : CV_64F;
        const int up = size / 2, down = size - 1 - size / 2;
        return parallelStrips(in.m.rows, [&](int y0, int y1) {
            int first = 0;
            const cv::Mat block = haloBlock(in.m, y0, y1, up, down, &first);
            cv::Mat sums;
            cv::boxFilter(block, sums, sumDepth, cv::Size(size, size), cv::Point(-1, -1), false,
                          cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
            finish(sums.rowRange(first, first + (y1 - y0)), out.m.rowRange(y0, y1), n, 0, in.maxValue);
        });
    });
}

int KitMosaic(KitBitmap* b, int tile)
{
    return filterBitmap(b, tile >= 1 && tile <= 65535, [&](const Work& in, Work& out) {
        return in.m.depth() == CV_8U ? mosaic<std::uint8_t>(in, out, tile) : mosaic<std::uint16_t>(in, out, tile);
    });
}

int KitPosterize(KitBitmap* b, int levels)
{
    return filterBitmap(b, levels >= 1 && levels <= 65536, [&](const Work& in, Work& out) {
        const int range = in.maxValue + 1;
        const int n = std::min(levels, range);
        std::vector<int> table(static_cast<std::size_t>(range));
        for (int v = 0; v < range; ++v) {
            const std::int64_t q = std::int64_t(v) * n / range;
            table[std::size_t(v)] = n == 1 ? 0 : int((q * in.maxValue + (n - 1) / 2) / (n - 1));
        }
        return mapValues(in, out, table);
    });
}

int KitSharpen(KitBitmap* b, int amount)
{
    return filterBitmap(b, amount >= -1000 && amount <= 1000, [&](const Work& in, Work& out) {
        // v + amount / 1000 (v - mean of 9) over the common denominator 9000.
        IntKernel k;
        k.c.assign(9, -amount);
        k.c[4] = 9000 + 8 * std::int64_t(amount);
        k.divisor = 9000;
        return linearFilter(in, out, std::move(k));
    });
}

int KitEmboss(KitBitmap* b, int direction, int depth)
{
    return filterBitmap(b, direction >= 0 && direction < 8 && depth >= 0 && depth <= 1000,
                        [&](const Work& in, Work& out) {
                            return in.m.depth() == CV_8U ? emboss<std::uint8_t>(in, out, direction, depth)
                                                         : emboss<std::uint16_t>(in, out, direction, depth);
                        });
}

int KitAddNoise(KitBitmap* b, int permille, int channel)
{
    return filterBitmap(b, permille >= 0 && permille <= 1000 && channel >= 0 && channel <= 3,
                        [&](const Work& in, Work& out) {
        const int amplitude = int(std::int64_t(in.maxValue) * permille / 1000);
        const int ch = in.m.channels();
        // B, G, R order: channel 1 (red) is index 2.
        const int only = ch == 1 || channel == 0 ? -1 : 3 - channel;
        std::uint64_t state = g_noiseSeed.load() ^ digest(in.m) ^ (std::uint64_t(permille) << 32 | unsigned(channel));
        const std::uint64_t seed = splitmix(state);
        return in.m.depth() == CV_8U ? addNoise<std::uint8_t>(in, out, amplitude, only, seed)
                                     : addNoise<std::uint16_t>(in, out, amplitude, only, seed);
    });
}
