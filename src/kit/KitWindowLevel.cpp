// Window level of deep-grey images: a window of value bits written into the pixels.
#include "KitInternal.h"
#include "KitProcess.h"

#include <algorithm>
#include <vector>

using namespace kit;
using namespace kit::detail;

namespace {

// Every stored word once, so that the pass over the pixels is a plain lookup.
template <typename T, typename F>
std::vector<T> perRawWord(F f)
{
    // One entry for each 16-bit word, so every value readWord can return is a valid index.
    std::vector<T> table(65536);
    // The counter is wider than 16 bits because a 16-bit one would wrap to 0 before reaching 65536
    // and never end the loop.
    for (std::uint32_t raw = 0; raw < 65536; ++raw)
        table[raw] = f(raw);
    return table;
}

inline std::uint32_t readWord(const std::uint8_t* row, int x)
{
    // The low byte comes first; building the word from bytes keeps it independent of the machine's
    // byte order and alignment.
    return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
}

} // namespace

int KitWindowLevelBitmap(KitBitmap* b, int lowBit, int highBit, const KitRgbQuad* lut, int lutLength, int flags)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!isDeepGray(*b))
        return ErrBadBpp;
    const int bits = deepBits(*b);
    // Keeping highBit below bits also keeps span at most bits, so the shift by bits - span further
    // down is never negative. A table and its length must be given together or not at all.
    if (lowBit < 0 || highBit < lowBit || highBit >= bits || (lut == nullptr) != (lutLength == 0)
        || (lut && (lutLength < 2 || lutLength > 65536)) || (flags & ~WindowLevelLimit))
        return ErrBadParameter;
    const int span = highBit - lowBit + 1;
    // Bits 4 to 11 give span 8 and top 255.
    const std::int64_t top = (std::int64_t(1) << span) - 1;
    const bool limit = (flags & WindowLevelLimit) != 0;
    auto window = [&](std::uint32_t raw) { return windowValue(rawToValue(raw, bits), lowBit, top, limit); };
    const int w = b->width, h = b->height;
    Progress progress(h);

    if (!lut) {
        // With 12 bits and the window 4 to 11 the shift is 4, so window value 255 is stored as
        // 4080.
        const auto words = perRawWord<std::uint16_t>(
            [&](std::uint32_t raw) { return valueToRaw(int(window(raw) << (bits - span)), bits); });
        // A stop must leave the image as it was: work on a copy of the rows.
        std::vector<std::uint8_t> data = b->data;
        const int bpl = b->bytesPerLine;
        rc = rowStrips(h, progress, [&](int y) {
            std::uint8_t* row = data.data() + std::size_t(y) * std::size_t(bpl);
            for (int x = 0; x < w; ++x) {
                const std::uint16_t v = words[readWord(row, x)];
                row[2 * x] = std::uint8_t(v);
                row[2 * x + 1] = std::uint8_t(v >> 8);
            }
        });
        if (rc != Ok)
            return rc;
        // The bitmap is first touched here, after every strip has succeeded.
        b->data.swap(data);
        // The window is now part of the pixel values, so the paint window and its table are
        // dropped; kept, they would apply to values already windowed.
        b->paintLowBit = b->paintHighBit = -1;
        b->paintLut.clear();
        return Ok;
    }

    // One coloured entry is enough for 24-bit output, even an entry that no window value selects.
    const bool grey = std::all_of(lut, lut + lutLength, [](const KitRgbQuad& q) { return q.red == q.green && q.green == q.blue; });
    KitBitmap out;
    if ((rc = allocate(out, w, h, grey ? 8 : 24)) != Ok)
        return rc;
    if (grey) {
        out.palette = grayRamp(256);
        out.gray = true;
    }
    // The new bitmap has the same width and height, so the region carries over unchanged.
    out.hasRegion = b->hasRegion;
    out.region = b->region;
    if (grey) {
        // Red stands for all three channels, which are equal here. With top 255 and 16 entries,
        // window value 128 takes entry (128 x 15 + 127) / 255 = 8.
        const auto levels = perRawWord<std::uint8_t>([&](std::uint32_t raw) { return lut[windowEntry(window(raw), top, lutLength)].red; });
        rc = rowStrips(h, progress, [&](int y) {
            const std::uint8_t* src = b->row(y);
            std::uint8_t* dst = out.row(y);
            for (int x = 0; x < w; ++x)
                dst[x] = levels[readWord(src, x)];
        });
    } else {
        const auto colours = perRawWord<KitRgbQuad>([&](std::uint32_t raw) { return lut[windowEntry(window(raw), top, lutLength)]; });
        rc = rowStrips(h, progress, [&](int y) {
            const std::uint8_t* src = b->row(y);
            std::uint8_t* dst = out.row(y);
            for (int x = 0; x < w; ++x) {
                const KitRgbQuad q = colours[readWord(src, x)];
                // Pixels are stored blue first.
                dst[3 * x] = q.blue;
                dst[3 * x + 1] = q.green;
                dst[3 * x + 2] = q.red;
            }
        });
    }
    if (rc != Ok)
        return rc;
    // Until this point b has only been read, so a stop in either branch merely discards out.
    adopt(*b, std::move(out));
    return Ok;
}
