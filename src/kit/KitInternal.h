#pragma once
// Helpers shared by the kernel, display and effects files; not part of the kit's interface.
#include "Kit.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kit::detail {

// Ok, ErrBadParameter for a null record, ErrBadBitmap for one without (consistent) pixels.
int validate(const KitBitmap* bitmap);

inline bool isDeepGray(const KitBitmap& b) { return b.bitsPerPixel == 16 && b.gray; }
inline int deepBits(const KitBitmap& b) { return b.significantBits > 0 ? b.significantBits : 16; }
inline int deepMax(int bits) { return (1 << bits) - 1; }
// Raw 12-bit words hold the value shifted left by 4.
inline int rawToValue(std::uint32_t raw, int bits) { return bits == 12 ? int((raw >> 4) & 0xFFF) : int(raw & 0xFFFF); }
inline std::uint16_t valueToRaw(int value, int bits)
{
    value = value < 0 ? 0 : (value > deepMax(bits) ? deepMax(bits) : value);
    return std::uint16_t(bits == 12 ? value << 4 : value);
}
// Deep-grey window level: the value's bits low..high as 0..top (top = 2^span - 1), values
// above taking top when limited, losing their higher bits otherwise; then spread onto
// `levels` table entries, rounded.
inline std::int64_t windowValue(int value, int low, std::int64_t top, bool limit)
{
    const std::int64_t w = value >> low;
    return limit ? std::min(w, top) : (w & top);
}
inline std::size_t windowEntry(std::int64_t w, std::int64_t top, std::int64_t levels)
{
    return std::size_t((w * (levels - 1) + top / 2) / top);
}
inline bool isPaletted(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8; }
inline bool validStorageBpp(int bpp) { return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32; }
inline int luma(int r, int g, int b) { return (r * 30 + g * 59 + b * 11 + 50) / 100; }

// Stored value of pixel x: palette index, 16-bit word, or COLORREF for 24 and 32 bits.
inline std::uint32_t readRaw(const std::uint8_t* row, int x, int bpp)
{
    switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (x & 1) ? (row[x >> 1] & 15u) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
    case 24: return KitRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return KitRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

inline void writeRaw(std::uint8_t* row, int x, int bpp, std::uint32_t v)
{
    switch (bpp) {
    case 1: {
        const std::uint8_t m = std::uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (v & 1) ? std::uint8_t(row[x >> 3] | m) : std::uint8_t(row[x >> 3] & ~m);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0xF0) | (v & 15));
        else
            row[x >> 1] = std::uint8_t((row[x >> 1] & 0x0F) | ((v & 15) << 4));
        break;
    case 8: row[x] = std::uint8_t(v); break;
    case 16:
        row[2 * x] = std::uint8_t(v);
        row[2 * x + 1] = std::uint8_t(v >> 8);
        break;
    case 24:
        row[3 * x] = std::uint8_t(KitBlue(v));
        row[3 * x + 1] = std::uint8_t(KitGreen(v));
        row[3 * x + 2] = std::uint8_t(KitRed(v));
        break;
    default:
        row[4 * x] = std::uint8_t(KitBlue(v));
        row[4 * x + 1] = std::uint8_t(KitGreen(v));
        row[4 * x + 2] = std::uint8_t(KitRed(v));
        break;
    }
}

// Display colour of a stored value (deep grey: its top eight significant bits as grey).
KitColorRef rawToColor(const KitBitmap& b, std::uint32_t raw);
// Stored value for a colour: nearest palette entry, RGB555, grey word, or COLORREF.
std::uint32_t colorToRaw(const KitBitmap& b, KitColorRef c);
// Nearest entry by squared distance; ties go to the lower index.
int nearestIndex(const KitRgbQuad* palette, int count, int r, int g, int b);

std::vector<KitRgbQuad> grayRamp(int entries);
std::vector<KitRgbQuad> defaultPalette(int bpp, bool gray);
// The first 2^bpp entries are the grey ramp (1 to 8 bits).
bool paletteIsRamp(const std::vector<KitRgbQuad>& palette, int bpp);
inline bool paletteIsRamp(const KitBitmap& b) { return paletteIsRamp(b.palette, b.bitsPerPixel); }
// Keeps the grey flag of paletted records in step with their palette.
void refreshGray(KitBitmap& b);

// Fresh pixel buffer (cleared) with the record's fields set; the palette is left alone.
int allocate(KitBitmap& b, int width, int height, int bpp);

// One row as width pixels of `step` bytes: B, G, R, and for a step of 4 an X byte (the
// stored one at 32 bits, 0 otherwise).
void rowToColors(const KitBitmap& b, int y, std::uint8_t* out, int step);
inline void rowToBgrx(const KitBitmap& b, int y, std::uint8_t* out) { rowToColors(b, y, out, 4); }
inline void rowToBgr(const KitBitmap& b, int y, std::uint8_t* out) { rowToColors(b, y, out, 3); }

// Calls the status callback when the percent changes; step gives Ok or ErrUserCancel.
class Progress {
public:
    explicit Progress(std::int64_t total) : m_total(total > 0 ? total : 1) {}
    int step(std::int64_t done);
private:
    std::int64_t m_total;
    int m_last = -1;
};

// Rows [begin, end) on OpenCV's threads; f(row) must only touch its own row.
template <typename F>
void parallelRows(int begin, int end, F f)
{
    const double stripes = std::max(1.0, std::min(32.0, (end - begin) / 16.0));
    cv::parallel_for_(cv::Range(begin, end), [&](const cv::Range& r) {
        for (int j = r.start; j < r.end; ++j)
            f(j);
    }, stripes);
}

// Rows [0, rows) in strips of 16 to 256 rows, f(y0, y1) per strip on the calling thread,
// the status callback between strips. Ok or ErrUserCancel.
template <typename F>
int strips(int rows, F f)
{
    Progress progress(rows);
    const int strip = std::clamp(rows / 32, 16, 256);
    for (int y0 = 0; y0 < rows; y0 += strip) {
        if (progress.step(y0) != Ok)
            return ErrUserCancel;
        f(y0, std::min(rows, y0 + strip));
    }
    return Ok;
}

// Rows in strips: each strip in parallel, the status callback between strips on the
// calling thread. Ok or ErrUserCancel.
template <typename F>
int rowStrips(int rows, Progress& progress, F f)
{
    const int strip = std::max(256, rows / 16);
    for (int y0 = 0; y0 < rows; y0 += strip) {
        if (progress.step(y0) != Ok)
            return ErrUserCancel;
        parallelRows(y0, std::min(rows, y0 + strip), f);
    }
    return Ok;
}

// Replaces target with fresh, keeping nothing of the old record.
inline void adopt(KitBitmap& target, KitBitmap&& fresh) { target = std::move(fresh); }

} // namespace kit::detail
