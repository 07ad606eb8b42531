#pragma once
// What the filter files share: the working matrix a filter sees, the road from bitmap to
// matrix and back, and the strips that carry progress and Esc. Not part of the kit's
// interface.
#include "KitInternal.h"

#include <opencv2/core.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

namespace kit::detail {

// The pixels as a filter sees them: one channel of grey values (8 bits, or 16 for deep
// grey) or three of B, G, R, with the largest value a channel can hold.
struct Work {
    cv::Mat m;
    int maxValue = 255;
};

// Grey ramps and deep grey are filtered by their grey values, all else by B, G, R.
bool grayValues(const KitBitmap& b);
void toWork(const KitBitmap& b, Work& w);
// Paletted colour goes back to the nearest entry of its own palette, grey ramps to their
// nearest level, 32-bit pixels keep their fourth byte.
void fromWork(KitBitmap& b, const Work& w);

// Bitmaps whose rows already are what the working matrix holds (8-bit grey ramps, 24-bit
// colour, 16-bit deep grey) are filtered in place of a copy: the input is a view of the
// bitmap's own rows and the output a buffer of the bitmap's layout that replaces them.
bool directWork(const KitBitmap& b);

// The matrix type of the pixels a filter sees, taken as stored or made by toWork.
int workType(const KitBitmap& b);

// A buffer of `bytes` for a filter's output, or for the working copy of pixels the filter
// cannot take as they are stored. The pixels a filter replaces, and its working copy, are
// kept for the next filter of an image of the same size: a fresh buffer of a large image
// costs more in page faults than a fast filter costs in work. Contents are left over from
// earlier use.
enum class Scratch { Output, Source };
std::vector<std::uint8_t> takeScratch(std::size_t bytes, Scratch use = Scratch::Output);
void keepScratch(std::vector<std::uint8_t>&& buffer, Scratch use = Scratch::Output);

// The bitmap's own rows as a matrix of `type` in, a buffer of its layout out, that
// replaces the rows when the filter succeeds. Exceptions go to the caller.
template <typename F>
int filterRows(KitBitmap* b, int type, int maxValue, F filter)
{
    Work in, out;
    in.maxValue = out.maxValue = maxValue;
    in.m = cv::Mat(b->height, b->width, type, b->data.data(), std::size_t(b->bytesPerLine));
    std::vector<std::uint8_t> fresh = takeScratch(b->data.size());
    out.m = cv::Mat(b->height, b->width, type, fresh.data(), std::size_t(b->bytesPerLine));
    // The bytes after the last pixel of a row stay zero, as in a new bitmap.
    if (const std::size_t used = out.m.elemSize() * std::size_t(b->width); used < std::size_t(b->bytesPerLine))
        for (int y = 0; y < b->height; ++y)
            std::memset(out.m.ptr(y) + used, 0, std::size_t(b->bytesPerLine) - used);
    const int rc = filter(in, out);
    if (rc == Ok)
        b->data.swap(fresh);
    keepScratch(std::move(fresh));
    return rc;
}

// The common course: check, convert, filter into a new matrix of the same kind, write
// back. OpenCV and allocation failures come back as ErrMemory; a stop changes nothing.
template <typename F>
int filterBitmap(KitBitmap* b, bool argumentsOk, F filter)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!argumentsOk)
        return ErrBadParameter;
    try {
        if (directWork(*b)) {
            return filterRows(b, workType(*b), isDeepGray(*b) ? deepMax(deepBits(*b)) : 255, filter);
        }
        Work in, out;
        const int type = workType(*b);
        const std::size_t bytes = std::size_t(b->width) * std::size_t(b->height) * CV_ELEM_SIZE(type);
        std::vector<std::uint8_t> source = takeScratch(bytes, Scratch::Source);
        in.m = cv::Mat(b->height, b->width, type, source.data());
        toWork(*b, in);
        out.maxValue = in.maxValue;
        std::vector<std::uint8_t> scratch = takeScratch(bytes);
        out.m = cv::Mat(in.m.size(), in.m.type(), scratch.data());
        rc = filter(in, out);
        if (rc == Ok)
            fromWork(*b, out);
        keepScratch(std::move(scratch));
        keepScratch(std::move(source), Scratch::Source);
    } catch (const cv::Exception&) {
        return ErrMemory;
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    }
    return rc;
}

// Rows [0, rows) in about 32 steps with the status callback between them on the calling
// thread; each step's rows are cut into pieces that run on OpenCV's threads as
// piece(y0, y1). Pieces hold `least` rows or more where the image has them, in fewer
// steps if need be. A piece must write only its own rows. Ok, ErrUserCancel, or
// ErrMemory when a piece threw.
template <typename F>
int parallelStrips(int rows, F piece, int least = 8)
{
    Progress progress(rows);
    const int workers = std::max(1, cv::getNumThreads());
    const int perThread = least > 8 ? int(std::min<std::int64_t>(rows, std::int64_t(least) * workers)) : 0;
    const int step = std::max({16, (rows + 31) / 32, perThread});
    std::atomic<bool> failed{false};
    for (int y0 = 0; y0 < rows; y0 += step) {
        if (progress.step(y0) != Ok)
            return ErrUserCancel;
        const int y1 = std::min(rows, y0 + step);
        const int pieces = std::clamp((y1 - y0) / std::max(1, least), 1, workers * 2);
        cv::parallel_for_(cv::Range(0, pieces), [&](const cv::Range& r) {
            for (int p = r.start; p < r.end && !failed; ++p) {
                const int a = y0 + int(std::int64_t(y1 - y0) * p / pieces);
                const int z = y0 + int(std::int64_t(y1 - y0) * (p + 1) / pieces);
                try {
                    if (a < z)
                        piece(a, z);
                } catch (...) {
                    failed = true;
                }
            }
        });
        if (failed)
            return ErrMemory;
    }
    return Ok;
}

// Rows [a, z) with `reach` rows of real neighbours above and below, clipped to the image;
// *first is the index of row a inside the block.
inline cv::Mat haloBlock(const cv::Mat& m, int a, int z, int reachUp, int reachDown, int* first)
{
    const int top = std::max(0, a - reachUp), bottom = std::min(m.rows, z + reachDown);
    *first = a - top;
    return m.rowRange(top, bottom);
}

// The nearest integer of num / den, halves to the even one (den > 0).
inline std::int64_t roundHalfEven(std::int64_t num, std::int64_t den)
{
    std::int64_t q = num / den, r = num % den;
    if (r < 0) {
        r += den;
        --q;
    }
    if (2 * r > den || (2 * r == den && (q & 1)))
        ++q;
    return q;
}

inline int limitTo(double v, int maxValue) { return v <= 0 ? 0 : v >= maxValue ? maxValue : int(v); }

} // namespace kit::detail
