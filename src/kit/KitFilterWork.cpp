// The road between a bitmap and the working matrix of the filters.
#include "KitFilterWork.h"

#include <cstring>
#include <opencv2/core/utility.hpp>

#include <mutex>
#include <vector>

namespace kit::detail {

namespace {
std::mutex g_scratchLock;
// One slot for each Scratch use, indexed by its value; both are touched only under g_scratchLock.
std::vector<std::uint8_t> g_scratch[2];
} // namespace

// Moving the kept buffer out leaves its slot empty, so two filters running at once cannot get the
// same one; the second allocates its own. The size must match exactly, and a new buffer is
// allocated after the lock is released.
std::vector<std::uint8_t> takeScratch(std::size_t bytes, Scratch use)
{
    std::vector<std::uint8_t>& kept = g_scratch[int(use)];
    {
        std::lock_guard lock(g_scratchLock);
        if (kept.size() == bytes)
            return std::move(kept);
        // One image's worth at most is kept for each use: a buffer of another size goes now.
        std::vector<std::uint8_t>().swap(kept);
    }
    return std::vector<std::uint8_t>(bytes);
}

// The buffer kept before is declared ahead of the lock and so destroyed after it, which keeps the
// freeing of a large block out of the locked section. The caller's vector ends up empty.
void keepScratch(std::vector<std::uint8_t>&& buffer, Scratch use)
{
    std::vector<std::uint8_t> previous;
    std::lock_guard lock(g_scratchLock);
    previous.swap(g_scratch[int(use)]);
    g_scratch[int(use)].swap(buffer);
}

int workType(const KitBitmap& b)
{
    if (isDeepGray(b))
        return CV_16UC1;
    return grayValues(b) ? CV_8UC1 : CV_8UC3;
}

bool grayValues(const KitBitmap& b) { return isDeepGray(b) || (isPaletted(b.bitsPerPixel) && paletteIsRamp(b)); }

// Deep grey of 12 bits is left out because its samples sit in the upper bits of the word and
// toWork has to shift them down.
bool directWork(const KitBitmap& b)
{
    return b.bitsPerPixel == 24 || (isDeepGray(b) && deepBits(b) == 16) || (b.bitsPerPixel == 8 && paletteIsRamp(b));
}

void toWork(const KitBitmap& b, Work& w)
{
    // create() keeps the memory when size and type already match, so the view of a scratch buffer
    // that filterBitmap passes in is filled in place.
    w.m.create(b.height, b.width, workType(b));
    if (isDeepGray(b)) {
        const int bits = deepBits(b);
        w.maxValue = deepMax(bits);
        // Typed loops the compiler turns into vectors, as rawToValue reads them.
        parallelRows(0, b.height, [&](int y) {
            const auto* s = reinterpret_cast<const std::uint16_t*>(b.row(y));
            auto* d = w.m.ptr<std::uint16_t>(y);
            // A stored 0xABC0 becomes 0x0ABC, so the filter sees plain values up to maxValue.
            if (bits == 12)
                for (int x = 0; x < b.width; ++x)
                    d[x] = std::uint16_t(s[x] >> 4);
            else
                std::memcpy(d, s, std::size_t(b.width) * 2);
        });
        return;
    }
    w.maxValue = 255;
    if (grayValues(b)) {
        if (b.bitsPerPixel == 8) { // the ramp: indexes are the grey values
            parallelRows(0, b.height, [&](int y) { std::memcpy(w.m.ptr(y), b.row(y), std::size_t(b.width)); });
            return;
        }
        parallelRows(0, b.height, [&](int y) {
            const std::uint8_t* row = b.row(y);
            auto* d = w.m.ptr<std::uint8_t>(y);
            // In a ramp one channel is enough to give the grey value, so only red is read.
            for (int x = 0; x < b.width; ++x)
                d[x] = b.palette[readRaw(row, x, b.bitsPerPixel)].red;
        });
        return;
    }
    if (b.bitsPerPixel == 24) {
        parallelRows(0, b.height, [&](int y) { std::memcpy(w.m.ptr(y), b.row(y), std::size_t(b.width) * 3); });
        return;
    }
    parallelRows(0, b.height, [&](int y) {
        // The row buffer belongs to the call for one row, so rows running on different threads do
        // not share it.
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
        // The limit is applied before the shift: at 12 bits a value of 4096 moved up by four would
        // wrap to 0 in a 16-bit word.
        const int bits = deepBits(b);
        // As valueToRaw writes them.
        const std::uint16_t top = std::uint16_t(deepMax(bits));
        const int shift = bits == 12 ? 4 : 0;
        parallelRows(0, b.height, [&](int y) {
            auto* d = reinterpret_cast<std::uint16_t*>(b.row(y));
            const auto* s = w.m.ptr<std::uint16_t>(y);
            for (int x = 0; x < b.width; ++x)
                d[x] = std::uint16_t(std::min(s[x], top) << shift);
        });
        return;
    }
    // Here the grey value is itself the index, so the bytes go back as they are; ramps of fewer
    // bits are scaled further down.
    if (bpp == 8 && grayValues(b)) {
        parallelRows(0, b.height, [&](int y) { std::memcpy(b.row(y), w.m.ptr(y), std::size_t(b.width)); });
        return;
    }
    if (bpp == 24) {
        parallelRows(0, b.height, [&](int y) { std::memcpy(b.row(y), w.m.ptr(y), std::size_t(b.width) * 3); });
        return;
    }
    if (grayValues(b)) {
        // Rounds to the nearest level: at 4 bits grey 100 gives (100 * 15 + 127) / 255 = 6.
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
    // RGB555 and paletted colour: the nearest entries of recent colours are remembered,
    // one small cache per band of rows.
    cv::parallel_for_(cv::Range(0, b.height), [&](const cv::Range& r) {
        // The filler key must differ from any colour looked up, or that colour would take the
        // unset value 0 from its slot. Each band has its own vectors, so no lock is needed.
        std::vector<std::uint32_t> keys(4096, 0xFFFFFFFFu), values(4096);
        for (int y = r.start; y < r.end; ++y) {
            std::uint8_t* row = b.row(y);
            const auto* s = w.m.ptr<std::uint8_t>(y);
            for (int x = 0; x < b.width; ++x) {
                // The matrix holds B, G, R, while KitRgb takes red first.
                const KitColorRef c = KitRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                // The shift leaves the top 12 bits of a 32-bit product, a slot from 0 to 4095. Two
                // colours may share a slot; the full colour is compared, so the later one just
                // replaces the earlier.
                const std::size_t slot = (c * 2654435761u) >> 20;
                if (keys[slot] != c) {
                    keys[slot] = c;
                    values[slot] = colorToRaw(b, c);
                }
                writeRaw(row, x, bpp, values[slot]);
            }
        }
    });
}

} // namespace kit::detail
