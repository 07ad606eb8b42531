// Neighbourhood rank filters: median, despeckle and oil painting. The 3 x 3 median meets
// sorted columns in vector registers; OpenCV's median takes the other odd windows of 8-bit
// data and 16-bit data of 5 x 5; small even windows go through a selection network many
// pixels at a time; every other window slides a histogram along each row, adding and
// removing one column per pixel.
#include "KitFilterVectors.h"
#include "KitFilterWork.h"
#include "KitProcess.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

using namespace kit;
using namespace kit::detail;

namespace {

// Window columns of pixel x: x - reach .. x - reach + size - 1, edges repeated outwards.
int windowReach(int size) { return size / 2; }

// A histogram of values that keeps its median at hand: `below` counts the values under
// the current median m; blocks of 16 values are skipped when the median moves far.
class MedianHistogram {
public:
    MedianHistogram(int bins, int rank) : m_fine(std::size_t(bins)), m_coarse(std::size_t(bins + 15) / 16), m_rank(rank)
    {
    }
    void Add(int v)
    {
        ++m_fine[std::size_t(v)];
        ++m_coarse[std::size_t(v >> 4)];
        m_below += v < m_median;
    }
    void Remove(int v)
    {
        --m_fine[std::size_t(v)];
        --m_coarse[std::size_t(v >> 4)];
        m_below -= v < m_median;
    }
    // The smallest value with more than `rank` values at or below it.
    int Median()
    {
        while (m_below > m_rank) {
            if ((m_median & 15) == 0 && m_below - m_coarse[std::size_t(m_median >> 4) - 1] > m_rank) {
                m_below -= m_coarse[std::size_t(m_median >> 4) - 1];
                m_median -= 16;
                continue;
            }
            --m_median;
            m_below -= m_fine[std::size_t(m_median)];
        }
        while (m_below + m_fine[std::size_t(m_median)] <= m_rank) {
            if ((m_median & 15) == 0 && m_below + m_coarse[std::size_t(m_median >> 4)] <= m_rank) {
                m_below += m_coarse[std::size_t(m_median >> 4)];
                m_median += 16;
                continue;
            }
            m_below += m_fine[std::size_t(m_median)];
            ++m_median;
        }
        return m_median;
    }

private:
    std::vector<int> m_fine, m_coarse;
    int m_rank;
    int m_median = 0;
    int m_below = 0;
};

template <typename T>
void slidingMedianRows(const Work& in, Work& out, int size, int y0, int y1)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows, reach = windowReach(size);
    // The upper of the two middle values for even windows.
    MedianHistogram hist(in.maxValue + 1, size * size / 2);
    std::vector<const T*> rows(static_cast<std::size_t>(size));
    auto column = [&](int x) { return std::clamp(x, 0, w - 1) * ch; };
    for (int y = y0; y < y1; ++y) {
        for (int j = 0; j < size; ++j)
            rows[std::size_t(j)] = in.m.ptr<T>(std::clamp(y - reach + j, 0, h - 1));
        T* dst = out.m.ptr<T>(y);
        for (int c = 0; c < ch; ++c) {
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < size; ++j)
                    hist.Add(rows[std::size_t(j)][column(i - reach) + c]);
            dst[c] = T(hist.Median());
            for (int x = 1; x < w; ++x) {
                const int leaving = column(x - 1 - reach), entering = column(x - reach + size - 1);
                if (leaving != entering)
                    for (int j = 0; j < size; ++j) {
                        hist.Remove(rows[std::size_t(j)][leaving + c]);
                        hist.Add(rows[std::size_t(j)][entering + c]);
                    }
                dst[x * ch + c] = T(hist.Median());
            }
            // Empty again for the next channel or row.
            for (int i = 0; i < size; ++i)
                for (int j = 0; j < size; ++j)
                    hist.Remove(rows[std::size_t(j)][column(w - 1 - reach + i) + c]);
        }
    }
}

// The even medians and the 3 x 3 median over planes of the working matrices.
FilterPlane planeOf(const Work& in, Work& out)
{
    return {in.m.data, in.m.step[0], out.m.data, out.m.step[0], in.m.cols, in.m.rows, in.m.channels()};
}

template <typename T>
void networkMedianRows(const Work& in, Work& out, int size, int y0, int y1)
{
    if constexpr (sizeof(T) == 1)
        evenMedianBytes(planeOf(in, out), size, y0, y1);
    else
        evenMedianWords(planeOf(in, out), size, y0, y1);
}

// With its own scratch row.
template <typename T>
void median3Rows(const Work& in, Work& out, int y0, int y1, T mask)
{
    const FilterPlane p = planeOf(in, out);
    std::vector<T> scratch(median3Scratch(p));
    if constexpr (sizeof(T) == 1)
        median3Bytes(p, y0, y1, scratch.data());
    else
        median3Words(p, y0, y1, mask, scratch.data());
}

// OpenCV's median of 8-bit data picks its method by the window and the image's size, with
// bounds at 1 and 4 megapixels; blocks of the whole image's class keep the method it would
// pick for the whole (its constant-time one for wide windows on large images).
int medianBlockRows(const cv::Mat& m)
{
    const std::size_t megapixel = std::size_t(1) << 20;
    const std::size_t least = m.total() >= 4 * megapixel ? 4 * megapixel : m.total() >= megapixel ? megapixel : 0;
    return std::max(8, int((least + std::size_t(m.cols) - 1) / std::size_t(m.cols)));
}

int otherMedian(const Work& in, Work& out, int size)
{
    const bool byOpenCv = (in.m.depth() == CV_8U && (size & 1)) || (in.m.depth() == CV_16U && size == 5);
    if (byOpenCv && size > 1) {
        const int reach = windowReach(size);
        return parallelStrips(
            in.m.rows,
            [&](int y0, int y1) {
                int first = 0;
                const cv::Mat block = haloBlock(in.m, y0, y1, reach, reach, &first);
                cv::Mat result;
                cv::medianBlur(block, result, size);
                result.rowRange(first, first + (y1 - y0)).copyTo(out.m.rowRange(y0, y1));
            },
            in.m.depth() == CV_8U ? medianBlockRows(in.m) : 8);
    }
    if (size == 2 || size == 4)
        return parallelStrips(in.m.rows, [&](int y0, int y1) {
            if (in.m.depth() == CV_8U)
                networkMedianRows<std::uint8_t>(in, out, size, y0, y1);
            else
                networkMedianRows<std::uint16_t>(in, out, size, y0, y1);
        });
    return parallelStrips(in.m.rows, [&](int y0, int y1) {
        if (in.m.depth() == CV_8U)
            slidingMedianRows<std::uint8_t>(in, out, size, y0, y1);
        else
            slidingMedianRows<std::uint16_t>(in, out, size, y0, y1);
    });
}

// `mask` keeps the significant bits of words whose low bits are spare.
int medianOf(const Work& in, Work& out, int size, std::uint16_t mask = 0xFFFF)
{
    if (size == 3)
        return parallelStrips(in.m.rows, [&](int y0, int y1) {
            if (in.m.depth() == CV_8U)
                median3Rows<std::uint8_t>(in, out, y0, y1, std::uint8_t(0xFF));
            else
                median3Rows<std::uint16_t>(in, out, y0, y1, mask);
        });
    const int rc = otherMedian(in, out, size);
    if (rc == Ok && mask != 0xFFFF)
        parallelRows(0, out.m.rows, [&](int y) {
            auto* row = out.m.ptr<std::uint16_t>(y);
            for (int x = 0; x < out.m.cols; ++x)
                row[x] = std::uint16_t(row[x] & mask);
        });
    return rc;
}

// The brightness bins of oil painting: grey values in 256 bins whatever the depth, colour
// by its luma.
cv::Mat brightnessLevels(const Work& in)
{
    cv::Mat levels(in.m.size(), CV_8UC1);
    const int shift = in.maxValue > 255 ? std::max(0, 32 - __builtin_clz(unsigned(in.maxValue)) - 8) : 0;
    parallelRows(0, in.m.rows, [&](int y) {
        auto* l = levels.ptr<std::uint8_t>(y);
        if (in.m.channels() == 1) {
            if (in.m.depth() == CV_8U) {
                const auto* s = in.m.ptr<std::uint8_t>(y);
                for (int x = 0; x < in.m.cols; ++x)
                    l[x] = s[x];
            } else {
                const auto* s = in.m.ptr<std::uint16_t>(y);
                for (int x = 0; x < in.m.cols; ++x)
                    l[x] = std::uint8_t(std::min(255, s[x] >> shift));
            }
            return;
        }
        const auto* s = in.m.ptr<std::uint8_t>(y);
        for (int x = 0; x < in.m.cols; ++x)
            l[x] = std::uint8_t(luma(s[3 * x + 2], s[3 * x + 1], s[3 * x]));
    });
    return levels;
}

// The commonest brightness of a sliding window with the channel sums of its pixels; ties
// go to the darker brightness.
class ModeHistogram {
public:
    explicit ModeHistogram(int channels) : m_channels(channels) { Clear(); }
    void Clear()
    {
        m_count.fill(0);
        m_sum.fill(0);
        m_best = 0;
        m_lost = false;
    }
    template <typename T>
    void Add(int level, const T* p)
    {
        const int n = ++m_count[std::size_t(level)];
        for (int c = 0; c < m_channels; ++c)
            m_sum[std::size_t(level * 3 + c)] += p[c];
        const int best = m_count[std::size_t(m_best)];
        if (n > best || (n == best && level < m_best))
            m_best = level;
    }
    template <typename T>
    void Remove(int level, const T* p)
    {
        --m_count[std::size_t(level)];
        for (int c = 0; c < m_channels; ++c)
            m_sum[std::size_t(level * 3 + c)] -= p[c];
        m_lost = m_lost || level == m_best;
    }
    // Only a loss from the commonest bin can move it anywhere but to a bin that grew.
    int Best()
    {
        if (m_lost) {
            m_best = 0;
            for (int l = 1; l < 256; ++l)
                if (m_count[std::size_t(l)] > m_count[std::size_t(m_best)])
                    m_best = l;
            m_lost = false;
        }
        return m_best;
    }
    std::int64_t Mean(int level, int c) const
    {
        return roundHalfEven(m_sum[std::size_t(level * 3 + c)], m_count[std::size_t(level)]);
    }

private:
    int m_channels;
    std::array<int, 256> m_count;
    std::array<std::int64_t, 256 * 3> m_sum;
    int m_best = 0;
    bool m_lost = false;
};

template <typename T>
void oilifyRows(const Work& in, const cv::Mat& levels, Work& out, int size, int y0, int y1)
{
    const int ch = in.m.channels(), w = in.m.cols, h = in.m.rows, reach = windowReach(size);
    ModeHistogram hist(ch);
    std::vector<const T*> rows(static_cast<std::size_t>(size));
    std::vector<const std::uint8_t*> lrows(static_cast<std::size_t>(size));
    auto column = [&](int x) { return std::clamp(x, 0, w - 1); };
    for (int y = y0; y < y1; ++y) {
        for (int j = 0; j < size; ++j) {
            const int r = std::clamp(y - reach + j, 0, h - 1);
            rows[std::size_t(j)] = in.m.ptr<T>(r);
            lrows[std::size_t(j)] = levels.ptr<std::uint8_t>(r);
        }
        auto add = [&](int col) {
            for (int j = 0; j < size; ++j)
                hist.Add(lrows[std::size_t(j)][col], rows[std::size_t(j)] + col * ch);
        };
        auto remove = [&](int col) {
            for (int j = 0; j < size; ++j)
                hist.Remove(lrows[std::size_t(j)][col], rows[std::size_t(j)] + col * ch);
        };
        T* dst = out.m.ptr<T>(y);
        hist.Clear();
        for (int i = 0; i < size; ++i)
            add(column(i - reach));
        for (int x = 0; x < w; ++x) {
            if (x > 0) {
                const int leaving = column(x - 1 - reach), entering = column(x - reach + size - 1);
                if (leaving != entering) {
                    remove(leaving);
                    add(entering);
                }
            }
            const int best = hist.Best();
            for (int c = 0; c < ch; ++c)
                dst[x * ch + c] = T(hist.Mean(best, c));
        }
    }
}

} // namespace

namespace {

// 12-bit deep grey keeps its values in the upper bits of each word, so the words sort as
// their values do and the median of the words is the median of the values, its spare low
// bits aside. Small windows, which need no histogram of every word, run on the words.
bool medianOfWords(const KitBitmap* b, int size)
{
    return validate(b) == Ok && isDeepGray(*b) && deepBits(*b) == 12 && size >= 2 && size <= 5;
}

int wordMedian(KitBitmap* b, int size)
{
    try {
        return filterRows(b, CV_16UC1, 0xFFFF, [&](const Work& in, Work& out) {
            return medianOf(in, out, size, 0xFFF0);
        });
    } catch (const cv::Exception&) {
        return ErrMemory;
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    }
}

} // namespace

int KitMedianFilter(KitBitmap* b, int size)
{
    if (medianOfWords(b, size))
        return wordMedian(b, size);
    return filterBitmap(b, size >= 1 && size <= 255,
                        [&](const Work& in, Work& out) { return medianOf(in, out, size); });
}

int KitDespeckle(KitBitmap* b)
{
    if (medianOfWords(b, 3))
        return wordMedian(b, 3);
    return filterBitmap(b, true, [&](const Work& in, Work& out) { return medianOf(in, out, 3); });
}

int KitOilify(KitBitmap* b, int size)
{
    return filterBitmap(b, size >= 1 && size <= 255, [&](const Work& in, Work& out) {
        const cv::Mat levels = brightnessLevels(in);
        return parallelStrips(in.m.rows, [&](int y0, int y1) {
            if (in.m.depth() == CV_8U)
                oilifyRows<std::uint8_t>(in, levels, out, size, y0, y1);
            else
                oilifyRows<std::uint16_t>(in, levels, out, size, y0, y1);
        });
    });
}
