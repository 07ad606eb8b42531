// Image filters over a working matrix of grey values or B, G, R channels.
#include "KitInternal.h"
#include "KitProcess.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <random>
#include <unordered_map>

using namespace kit;
using namespace kit::detail;

namespace {

// The pixels as a filter sees them: one channel of grey values (8 bits, or 16 for deep
// grey) or three of B, G, R, with the largest value a channel can hold.
struct Work {
    cv::Mat m;
    int maxValue = 255;
};

bool grayValues(const KitBitmap& b) { return isDeepGray(b) || (isPaletted(b.bitsPerPixel) && paletteIsRamp(b)); }

void toWork(const KitBitmap& b, Work& w)
{
    if (isDeepGray(b)) {
        const int bits = deepBits(b);
        w.maxValue = deepMax(bits);
        w.m.create(b.height, b.width, CV_16UC1);
        parallelRows(0, b.height, [&](int y) {
            const std::uint8_t* row = b.row(y);
            auto* d = w.m.ptr<std::uint16_t>(y);
            for (int x = 0; x < b.width; ++x)
                d[x] = std::uint16_t(rawToValue(readRaw(row, x, 16), bits));
        });
        return;
    }
    w.maxValue = 255;
    if (grayValues(b)) {
        w.m.create(b.height, b.width, CV_8UC1);
        if (b.bitsPerPixel == 8) { // the ramp: indexes are the grey values
            parallelRows(0, b.height, [&](int y) { std::memcpy(w.m.ptr(y), b.row(y), std::size_t(b.width)); });
            return;
        }
        parallelRows(0, b.height, [&](int y) {
            const std::uint8_t* row = b.row(y);
            auto* d = w.m.ptr<std::uint8_t>(y);
            for (int x = 0; x < b.width; ++x)
                d[x] = b.palette[readRaw(row, x, b.bitsPerPixel)].red;
        });
        return;
    }
    w.m.create(b.height, b.width, CV_8UC3);
    if (b.bitsPerPixel == 24) {
        parallelRows(0, b.height, [&](int y) { std::memcpy(w.m.ptr(y), b.row(y), std::size_t(b.width) * 3); });
        return;
    }
    parallelRows(0, b.height, [&](int y) {
        std::vector<std::uint8_t> bgrx(std::size_t(b.width) * 4);
        rowToBgrx(b, y, bgrx.data());
        auto* d = w.m.ptr<std::uint8_t>(y);
        for (int x = 0; x < b.width; ++x)
            std::memcpy(d + 3 * x, &bgrx[std::size_t(x) * 4], 3);
    });
}

// Writes the matrix back; paletted colour goes to the nearest entry of its own palette.
void fromWork(KitBitmap& b, const Work& w)
{
    const int bpp = b.bitsPerPixel;
    if (isDeepGray(b)) {
        const int bits = deepBits(b);
        parallelRows(0, b.height, [&](int y) {
            std::uint8_t* row = b.row(y);
            const auto* s = w.m.ptr<std::uint16_t>(y);
            for (int x = 0; x < b.width; ++x)
                writeRaw(row, x, 16, valueToRaw(s[x], bits));
        });
        return;
    }
    if (bpp == 8 && grayValues(b)) {
        parallelRows(0, b.height, [&](int y) { std::memcpy(b.row(y), w.m.ptr(y), std::size_t(b.width)); });
        return;
    }
    if (bpp == 24) {
        parallelRows(0, b.height, [&](int y) { std::memcpy(b.row(y), w.m.ptr(y), std::size_t(b.width) * 3); });
        return;
    }
    if (grayValues(b)) {
        const int top = (1 << bpp) - 1;
        parallelRows(0, b.height, [&](int y) {
            std::uint8_t* row = b.row(y);
            const auto* s = w.m.ptr<std::uint8_t>(y);
            for (int x = 0; x < b.width; ++x)
                writeRaw(row, x, bpp, std::uint32_t((s[x] * top + 127) / 255));
        });
        return;
    }
    if (bpp == 32) {
        parallelRows(0, b.height, [&](int y) {
            std::uint8_t* row = b.row(y);
            const auto* s = w.m.ptr<std::uint8_t>(y);
            for (int x = 0; x < b.width; ++x)
                std::memcpy(row + x * 4, s + 3 * x, 3); // the fourth byte stays
        });
        return;
    }
    // RGB555 and paletted colour: one row at a time, nearest entries remembered.
    std::unordered_map<std::uint32_t, std::uint32_t> nearest;
    for (int y = 0; y < b.height; ++y) {
        std::uint8_t* row = b.row(y);
        const auto* s = w.m.ptr<std::uint8_t>(y);
        for (int x = 0; x < b.width; ++x) {
            const KitColorRef c = KitRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
            auto it = nearest.find(c);
            if (it == nearest.end())
                it = nearest.emplace(c, colorToRaw(b, c)).first;
            writeRaw(row, x, bpp, it->second);
        }
    }
}

// The common course: check, convert, filter into a new matrix, write back. OpenCV and
// allocation failures come back as ErrMemory; a stop changes nothing.
template <typename F>
int filterBitmap(KitBitmap* b, bool argumentsOk, F filter)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!argumentsOk)
        return ErrBadParameter;
    try {
        Work in, out;
        toWork(*b, in);
        out.maxValue = in.maxValue;
        out.m.create(in.m.size(), in.m.type());
        rc = filter(in, out);
        if (rc == Ok)
            fromWork(*b, out);
    } catch (const cv::Exception&) {
        return ErrMemory;
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    }
    return rc;
}

// OpenCV's neighbourhood function g(block, result) on strips of rows with `reach` rows of
// real neighbours above and below each strip; the image's own edges repeat outwards.
template <typename G>
int byStrips(const Work& in, Work& out, int reach, G g)
{
    return strips(in.m.rows, [&](int y0, int y1) {
        const int a = std::max(0, y0 - reach), z = std::min(in.m.rows, y1 + reach);
        cv::Mat block;
        g(in.m.rowRange(a, z), block);
        block.rowRange(y0 - a, y1 - a).copyTo(out.m.rowRange(y0, y1));
    });
}

// Results saturate into the matrix type; deep grey is then held to its significant bits.
void limit(cv::Mat& result, int maxValue)
{
    if (result.depth() == CV_16U && maxValue < 65535)
        cv::min(result, cv::Scalar::all(maxValue), result);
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

struct Kernel {
    Mask mask;
    int divisor;
};

Kernel spatialKernel(int n)
{
    static const Mask north = {1, 1, 1, 1, -2, 1, -1, -1, -1};
    if (n >= FilterGradientNorth && n < FilterGradientNorth + 8)
        return {turned(north, n - FilterGradientNorth), 1};
    static const Kernel table[] = {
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
    static const Kernel edges[] = {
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

int correlate(const Work& in, Work& out, const cv::Mat& kernel, double offset = 0)
{
    const int reach = kernel.rows / 2;
    return byStrips(in, out, reach, [&](const cv::Mat& block, cv::Mat& result) {
        cv::filter2D(block, result, -1, kernel, cv::Point(-1, -1), offset, cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
        limit(result, in.maxValue);
    });
}

// Offsets of a size-wide window: -size/2 .. size - 1 - size/2.
int windowStart(int size) { return -(size / 2); }

// Per-pixel neighbourhood work on rows, each row from the unchanged input.
template <typename T, typename F>
int perPixel(const Work& in, Work& out, F f)
{
    return strips(in.m.rows, [&](int y0, int y1) {
        parallelRows(y0, y1, [&](int y) { f(y, out.m.ptr<T>(y)); });
    });
}

template <typename T>
int median(const Work& in, Work& out, int size)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows, s0 = windowStart(size);
    return perPixel<T>(in, out, [&](int y, T* dst) {
        std::vector<T> window(std::size_t(size) * std::size_t(size));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                std::size_t n = 0;
                for (int j = 0; j < size; ++j) {
                    const T* src = in.m.ptr<T>(std::clamp(y + s0 + j, 0, h - 1));
                    for (int i = 0; i < size; ++i)
                        window[n++] = src[std::clamp(x + s0 + i, 0, w - 1) * ch + c];
                }
                std::nth_element(window.begin(), window.begin() + std::ptrdiff_t(n / 2), window.end());
                dst[x * ch + c] = window[n / 2];
            }
    });
}

int medianOf(const Work& in, Work& out, int size)
{
    if (in.m.depth() == CV_8U && (size & 1))
        return byStrips(in, out, size / 2,
                        [&](const cv::Mat& block, cv::Mat& result) { cv::medianBlur(block, result, size); });
    return in.m.depth() == CV_8U ? median<std::uint8_t>(in, out, size) : median<std::uint16_t>(in, out, size);
}

template <typename T>
int oilify(const Work& in, Work& out, int size)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows, s0 = windowStart(size);
    // Brightness in 256 bins whatever the depth.
    const int shift = in.maxValue > 255 ? std::max(0, 32 - __builtin_clz(unsigned(in.maxValue)) - 8) : 0;
    return perPixel<T>(in, out, [&](int y, T* dst) {
        std::array<int, 256> count{};
        std::array<std::array<std::int64_t, 3>, 256> sum{};
        std::vector<int> levels(std::size_t(size) * std::size_t(size));
        for (int x = 0; x < w; ++x) {
            std::size_t n = 0;
            for (int j = 0; j < size; ++j) {
                const T* src = in.m.ptr<T>(std::clamp(y + s0 + j, 0, h - 1));
                for (int i = 0; i < size; ++i) {
                    const T* p = src + std::clamp(x + s0 + i, 0, w - 1) * ch;
                    const int level = ch == 1 ? p[0] >> shift : luma(p[2], p[1], p[0]);
                    levels[n++] = level;
                    ++count[std::size_t(level)];
                    for (int c = 0; c < ch; ++c)
                        sum[std::size_t(level)][std::size_t(c)] += p[c];
                }
            }
            int best = levels[0];
            for (std::size_t k = 1; k < n; ++k) {
                const int l = levels[k];
                if (count[std::size_t(l)] > count[std::size_t(best)] || (count[std::size_t(l)] == count[std::size_t(best)] && l < best))
                    best = l;
            }
            const auto b = std::size_t(best);
            for (int c = 0; c < ch; ++c)
                dst[x * ch + c] = T((sum[b][std::size_t(c)] + count[b] / 2) / count[b]);
            // Only the bins this window touched need clearing.
            for (std::size_t k = 0; k < n; ++k) {
                count[std::size_t(levels[k])] = 0;
                sum[std::size_t(levels[k])] = {0, 0, 0};
            }
        }
    });
}

template <typename T>
int mosaic(const Work& in, Work& out, int tile)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows;
    const int bands = (h + tile - 1) / tile;
    return strips(bands, [&](int b0, int b1) {
        parallelRows(b0, b1, [&](int band) {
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
                            dst[x * ch + c] = T((sum[std::size_t(c)] + n / 2) / n);
                }
            }
        });
    });
}

// A lookup table over every value, applied on strips.
int mapValues(const Work& in, Work& out, const std::vector<int>& table)
{
    return strips(in.m.rows, [&](int y0, int y1) {
        parallelRows(y0, y1, [&](int y) {
            const int n = in.m.cols * in.m.channels();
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
        });
    });
}

template <typename T>
int emboss(const Work& in, Work& out, int direction, int depth)
{
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows;
    const int mid = (in.maxValue + 1) / 2;
    return perPixel<T>(in, out, [&](int y, T* dst) {
        const T* src = in.m.ptr<T>(y);
        const T* other = in.m.ptr<T>(std::clamp(y + dy[direction], 0, h - 1));
        for (int x = 0; x < w; ++x) {
            const int ox = std::clamp(x + dx[direction], 0, w - 1);
            for (int c = 0; c < ch; ++c) {
                const std::int64_t diff = std::int64_t(src[x * ch + c]) - other[ox * ch + c];
                // Rounded half away from zero, so that opposite directions mirror.
                const std::int64_t scaled = diff * depth >= 0 ? (diff * depth + 50) / 100 : (diff * depth - 50) / 100;
                dst[x * ch + c] = T(std::clamp<std::int64_t>(mid + scaled, 0, in.maxValue));
            }
        }
    });
}

std::atomic<std::uint32_t> g_noiseSeed{0x9E3779B9u};

} // namespace

int KitSpatialFilter(KitBitmap* b, int filter)
{
    return filterBitmap(b, filter >= 0 && filter < SpatialFilterCount, [&](const Work& in, Work& out) {
        const Kernel k = spatialKernel(filter);
        cv::Mat kernel(3, 3, CV_32F);
        for (int i = 0; i < 9; ++i)
            kernel.at<float>(i / 3, i % 3) = float(k.mask[std::size_t(i)]) / float(k.divisor);
        return correlate(in, out, kernel);
    });
}

int KitSpatialFilter(KitBitmap* b, const KitSpatialFilterRecord* r)
{
    const bool ok = r && r->divisor != 0 && r->dimension >= 1 && r->dimension <= 15
        && r->coefficients.size() == std::size_t(r->dimension) * std::size_t(r->dimension);
    return filterBitmap(b, ok, [&](const Work& in, Work& out) {
        cv::Mat kernel(r->dimension, r->dimension, CV_32F);
        for (int i = 0; i < r->dimension * r->dimension; ++i)
            kernel.at<float>(i / r->dimension, i % r->dimension) =
                float(double(r->coefficients[std::size_t(i)]) / r->divisor);
        return correlate(in, out, kernel, r->offset);
    });
}

int KitAverageFilter(KitBitmap* b, int size)
{
    return filterBitmap(b, size >= 1 && size <= 255, [&](const Work& in, Work& out) {
        // Exact sums, rounded once.
        const int sumDepth = in.m.depth() == CV_8U ? CV_32S : CV_64F;
        return byStrips(in, out, size, [&](const cv::Mat& block, cv::Mat& result) {
            cv::Mat sums;
            cv::boxFilter(block, sums, sumDepth, cv::Size(size, size), cv::Point(-1, -1), false,
                          cv::BORDER_REPLICATE | cv::BORDER_ISOLATED);
            sums.convertTo(result, in.m.type(), 1.0 / (double(size) * size));
        });
    });
}

int KitMedianFilter(KitBitmap* b, int size)
{
    return filterBitmap(b, size >= 1 && size <= 255,
                        [&](const Work& in, Work& out) { return medianOf(in, out, size); });
}

int KitDespeckle(KitBitmap* b)
{
    return filterBitmap(b, true, [&](const Work& in, Work& out) { return medianOf(in, out, 3); });
}

int KitMosaic(KitBitmap* b, int tile)
{
    return filterBitmap(b, tile >= 1 && tile <= 65535, [&](const Work& in, Work& out) {
        return in.m.depth() == CV_8U ? mosaic<std::uint8_t>(in, out, tile) : mosaic<std::uint16_t>(in, out, tile);
    });
}

int KitOilify(KitBitmap* b, int size)
{
    return filterBitmap(b, size >= 1 && size <= 255, [&](const Work& in, Work& out) {
        return in.m.depth() == CV_8U ? oilify<std::uint8_t>(in, out, size) : oilify<std::uint16_t>(in, out, size);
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
        // v + k (v - mean) as one 3 x 3 mask.
        const float k = float(amount) / 1000.0f;
        cv::Mat kernel(3, 3, CV_32F, cv::Scalar(-k / 9.0f));
        kernel.at<float>(1, 1) = 1.0f + k - k / 9.0f;
        return correlate(in, out, kernel);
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
        std::mt19937 random(g_noiseSeed.fetch_add(0x6D2B79F5u));
        std::uniform_int_distribution<int> noise(-amplitude, amplitude);
        // One generator in row order keeps a run reproducible for one seed.
        return strips(in.m.rows, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                const int n = in.m.cols * ch;
                for (int i = 0; i < n; ++i) {
                    const bool changes = only < 0 || i % ch == only;
                    if (in.m.depth() == CV_8U) {
                        const int v = in.m.ptr<std::uint8_t>(y)[i];
                        out.m.ptr<std::uint8_t>(y)[i] = std::uint8_t(changes ? std::clamp(v + noise(random), 0, 255) : v);
                    } else {
                        const int v = in.m.ptr<std::uint16_t>(y)[i];
                        out.m.ptr<std::uint16_t>(y)[i] =
                            std::uint16_t(changes ? std::clamp(v + noise(random), 0, in.maxValue) : v);
                    }
                }
            }
        });
    });
}
