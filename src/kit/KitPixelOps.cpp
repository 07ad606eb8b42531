// Whole-image pixel operations: masking by a plane, burning a plane in, comparison and
// channel lookup tables.
#include "KitInternal.h"
#include "KitProcess.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace kit;
using namespace kit::detail;

namespace {

// Rewrites or compares the pixels of whole records, row by row. An entry point first validates its
// records, here together with a one-bit plane of equal size, then works out colours or lookup
// tables once, and finally passes a row function to rowsOf. Rows run in parallel, so a row
// function may write only to its own row or its own result slot. A status other than Ok from
// rowsOf is returned to the caller, and rows finished by then stay changed.
int checkPlane(const KitBitmap* b, const KitBitmap* plane)
{
    int rc = validate(b);
    if (rc == Ok)
        rc = validate(plane);
    if (rc != Ok)
        return rc;
    if (plane->bitsPerPixel != 1)
        return ErrBadBpp;
    return plane->width == b->width && plane->height == b->height ? Ok : ErrBadSize;
}

// Colours only: the reserved byte is no part of what a pixel shows.
inline bool sameColour(const KitRgbQuad& p, const KitRgbQuad& q)
{
    return p.red == q.red && p.green == q.green && p.blue == q.blue;
}

// The highest bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
inline bool planeBit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Rows [top, bottom) in strips, f(y) on OpenCV's threads, the status callback between.
template <typename F>
int rowsOf(int top, int bottom, F f)
{
    // strips counts from 0, so top is added back: rows 100 to 300 are handed out as 0 to 200.
    return strips(bottom - top, [&](int y0, int y1) { parallelRows(top + y0, top + y1, f); });
}

// Writes `raw` wherever the plane bit equals `where`, within columns [left, right).
int paintByPlane(KitBitmap& b, const KitBitmap& plane, bool where, std::uint32_t raw, const KitRect& r)
{
    // The rectangle must already lie inside both records, as no column or row is checked here.
    // Pixels that share a byte belong to the same row, so parallel rows do not disturb each other.
    const int bpp = b.bitsPerPixel;
    return rowsOf(r.top, r.bottom, [&](int y) {
        const std::uint8_t* bits = plane.row(y);
        std::uint8_t* row = b.row(y);
        for (int x = r.left; x < r.right; ++x)
            if (planeBit(bits, x) == where)
                writeRaw(row, x, bpp, raw);
    });
}

} // namespace

int KitMaskBitmap(KitBitmap* b, const KitBitmap* plane, KitColorRef background)
{
    const int rc = checkPlane(b, plane);
    if (rc != Ok)
        return rc;
    // Pixels under a 1 in the plane are kept and the others take the background, converted once to
    // the record's stored form.
    return paintByPlane(*b, *plane, false, colorToRaw(*b, background), KitRect{0, 0, b->width, b->height});
}

int KitAddPlane(KitBitmap* b, const KitBitmap* plane, KitColorRef color, const KitRect* extent)
{
    const int rc = checkPlane(b, plane);
    if (rc != Ok)
        return rc;
    KitRect r{0, 0, b->width, b->height};
    if (extent) {
        // Reversed edges are an error, while an empty extent or one outside the image is accepted
        // and paints nothing. At a width of 100, an extent of 90..150 shrinks to 90..100, and
        // 120..150 becomes empty.
        if (extent->left > extent->right || extent->top > extent->bottom)
            return ErrBadParameter;
        r = {std::max(0, extent->left), std::max(0, extent->top), std::min(b->width, extent->right),
             std::min(b->height, extent->bottom)};
        if (r.left >= r.right || r.top >= r.bottom)
            return Ok;
    }
    return paintByPlane(*b, *plane, true, colorToRaw(*b, color), r);
}

int KitCompareBitmaps(const KitBitmap* a, const KitBitmap* b, std::int64_t* differing)
{
    int rc = validate(a);
    if (rc == Ok)
        rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!differing)
        return ErrBadParameter;
    *differing = 0;
    if (a->width != b->width || a->height != b->height)
        return ErrBadSize;
    // Raw values can only be set against each other when depth and kind agree; deep grey must also
    // have the same number of value bits.
    if (a->bitsPerPixel != b->bitsPerPixel || isDeepGray(*a) != isDeepGray(*b)
        || (isDeepGray(*a) && deepBits(*a) != deepBits(*b)))
        return ErrBadBpp;
    const int bpp = a->bitsPerPixel;
    const bool deep = isDeepGray(*a);
    // One counter per row lets the threads count without locking. The sum is taken only after all
    // rows succeed, so the result stays 0 on an error.
    std::vector<std::int64_t> perRow(std::size_t(a->height), 0);
    rc = rowsOf(0, a->height, [&](int y) {
        const std::uint8_t* ra = a->row(y);
        const std::uint8_t* rb = b->row(y);
        std::int64_t n = 0;
        for (int x = 0; x < a->width; ++x) {
            const std::uint32_t va = readRaw(ra, x, bpp), vb = readRaw(rb, x, bpp);
            if (deep)
                n += rawToValue(va, deepBits(*a)) != rawToValue(vb, deepBits(*b));
            else if (isPaletted(bpp))
                n += !sameColour(a->palette[va], b->palette[vb]);
            else
                n += va != vb;
        }
        perRow[std::size_t(y)] = n;
    });
    if (rc != Ok)
        return rc;
    *differing = std::accumulate(perRow.begin(), perRow.end(), std::int64_t(0));
    return Ok;
}

int KitMapChannels(KitBitmap* b, const int* table, int entries)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    const int bpp = b->bitsPerPixel;
    const bool deep = isDeepGray(*b);
    const int top = deep ? deepMax(deepBits(*b)) : 255;
    // The table needs an entry for each value from 0 to top, 256 for anything but deep grey.
    // Longer tables are accepted and the excess is not read.
    if (!table || entries < top + 1)
        return ErrBadParameter;
    // Table results outside the range are clamped, so with a top of 255 an entry of 300 gives 255
    // and -5 gives 0.
    auto mapped = [&](int v) { return std::clamp(table[v], 0, top); };
    if (deep) {
        const int bits = deepBits(*b);
        return rowsOf(0, b->height, [&](int y) {
            std::uint8_t* row = b->row(y);
            for (int x = 0; x < b->width; ++x)
                writeRaw(row, x, 16, valueToRaw(mapped(rawToValue(readRaw(row, x, 16), bits)), bits));
        });
    }
    if (bpp == 24 || bpp == 32) {
        std::uint8_t lut[256];
        for (int v = 0; v < 256; ++v)
            lut[v] = std::uint8_t(mapped(v));
        const int step = bpp / 8;
        return rowsOf(0, b->height, [&](int y) {
            std::uint8_t* row = b->row(y);
            // In 24-bit rows each byte is a channel, so one flat loop will do. In 32-bit rows the
            // fourth byte is skipped and keeps its value.
            if (step == 3) {
                for (int i = 0; i < b->width * 3; ++i)
                    row[i] = lut[row[i]];
                return;
            }
            for (int x = 0; x < b->width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 4 + c] = lut[row[x * 4 + c]];
        });
    }
    // Paletted and RGB555: every stored value maps once, through its colour.
    const int values = bpp == 16 ? 1 << 15 : 1 << bpp;
    // The table is complete before any pixel changes, and each pixel is replaced once, so no value
    // is mapped twice. For RGB555 it has 32768 entries, and the mask in the loop below drops the
    // top bit to keep the index inside it.
    std::vector<std::uint32_t> to(static_cast<std::size_t>(values));
    for (int v = 0; v < values; ++v) {
        const KitColorRef c = rawToColor(*b, std::uint32_t(v));
        to[std::size_t(v)] = colorToRaw(*b, KitRgb(mapped(KitRed(c)), mapped(KitGreen(c)), mapped(KitBlue(c))));
    }
    return rowsOf(0, b->height, [&](int y) {
        std::uint8_t* row = b->row(y);
        for (int x = 0; x < b->width; ++x)
            writeRaw(row, x, bpp, to[readRaw(row, x, bpp) & std::uint32_t(values - 1)]);
    });
}
