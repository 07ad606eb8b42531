// Combining a source rectangle into a destination, pixel by pixel.
#include "KitInternal.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cstring>

using namespace kit;
using namespace kit::detail;

namespace {

// Combines a rectangle of one bitmap into another of the same depth, pixel by pixel.
// KitCombineBitmap checks the arguments, unpacks its code into a Code, clips the rectangle and
// picks one of three row loops by depth. They share the arithmetic of apply: one-bit pixels reduce
// it to a truth table, 8, 24 and 32 bits to a lookup table, and other depths call it for each
// pixel or channel. The loops count on the clipping, so it must come first.
struct Code {
    int srcMod, dstMod, op;
    bool notResult;
};

// Mod 0 takes the default branch and keeps the value. With max 255, mod 1 turns 200 into 55.
int modify(int v, int mod, int max)
{
    switch (mod) {
    case 1: return max - v;
    case 2: return 0;
    case 3: return max;
    default: return v;
    }
}

int divide(int a, int b, int max)
{
    // Zero over zero gives 0, and anything else over zero saturates at max.
    if (b == 0)
        return a == 0 ? 0 : max;
    // The quotient is scaled so that max stands for one: 64 over 128 with max 255 gives 127, and
    // any a >= b gives max. The product is formed in 64 bits because 65535 * 65535 does not fit a
    // 32-bit int.
    return int(std::min<std::int64_t>(max, std::int64_t(a) * max / b));
}

// One channel value (0..max) of the result.
int apply(const Code& c, int d, int s, int max)
{
    s = modify(s, c.srcMod, max);
    d = modify(d, c.dstMod, max);
    int r = 0;
    switch (c.op) {
    case 0x0: r = d & s; break;
    case 0x1: r = d | s; break;
    case 0x2: r = d ^ s; break;
    case 0x3: r = std::min(max, d + s); break;
    case 0x4: r = std::max(0, s - d); break;
    case 0x5: r = std::max(0, d - s); break;
    // Multiplies as fractions of max, rounding down: 128 times 128 with max 255 gives 64.
    case 0x6: r = int(std::int64_t(d) * s / max); break;
    case 0x7: r = divide(s, d, max); break;
    case 0x8: r = divide(d, s, max); break;
    case 0x9: r = (d + s) / 2; break;
    case 0xA: r = std::min(d, s); break;
    // Only 0xB gets here, because KitCombineBitmap refuses higher operations.
    default: r = std::max(d, s); break;
    }
    return c.notResult ? max - r : r;
}

// Eight source bits starting at any bit position; bits outside the row read as 0.
inline std::uint8_t fetchBits(const std::uint8_t* row, int rowBytes, std::int64_t bitPos)
{
    // The shift rounds down and the mask stays positive, so negative positions work too: -3 gives
    // byte -1 and shift 5.
    const std::int64_t byte = bitPos >> 3;
    const int shift = int(bitPos & 7);
    const auto get = [&](std::int64_t i) -> unsigned { return i >= 0 && i < rowBytes ? row[i] : 0u; };
    // Two neighbouring bytes always cover the eight bits. Position 13 takes the low three bits of
    // byte 1 and the top five of byte 2.
    const unsigned v = (get(byte) << 8) | get(byte + 1);
    return std::uint8_t(v >> (8 - shift));
}

// The middle bytes of a row, one source byte per destination byte. The truth table is a
// template argument so that the loop compiles to plain vector logic.
template <int T>
void combineRun(std::uint8_t* __restrict__ d, const std::uint8_t* __restrict__ s, int n)
{
    // Bit d * 2 + s of T is the result for that pair of bits, so T = 8 is AND and T = 6 is XOR.
    // Each bit widens to a whole-byte mask.
    constexpr std::uint8_t t11 = (T & 8) ? 0xFF : 0, t10 = (T & 4) ? 0xFF : 0, t01 = (T & 2) ? 0xFF : 0, t00 = (T & 1) ? 0xFF : 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t dv = d[i], sv = s[i];
        d[i] = std::uint8_t((t11 & dv & sv) | (t10 & dv & ~sv) | (t01 & ~dv & sv) | (t00 & ~dv & ~sv));
    }
}

using RunFn = void (*)(std::uint8_t*, const std::uint8_t*, int);

// Places the instance for truth table T at index T, so the table number selects the loop directly.
template <int... T>
constexpr std::array<RunFn, sizeof...(T)> runTable(std::integer_sequence<int, T...>)
{
    return {&combineRun<T>...};
}

void combineOneBit(KitBitmap& dst, const KitBitmap& src, int x, int y, int w, int h, int sx, int sy, const Code& c,
                   Progress& progress, int* rc)
{
    // The whole code reduces to a truth table over (destination bit, source bit).
    std::uint8_t t[2][2];
    int table = 0;
    for (int d = 0; d < 2; ++d)
        for (int s = 0; s < 2; ++s) {
            // With max 1 every operation becomes a logical one. The average (d + s) / 2 is on only
            // for 1 and 1, so it gives table 8, the same as AND.
            const bool on = apply(c, d, s, 1) != 0;
            t[d][s] = on ? 0xFF : 0x00;
            table |= int(on) << (d * 2 + s);
        }
    static constexpr auto runs = runTable(std::make_integer_sequence<int, 16>{});
    const RunFn run = runs[std::size_t(table)];
    const int first = x >> 3, last = (x + w - 1) >> 3;
    // Aligned means both rectangles start at the same bit within a byte, so whole source bytes
    // line up with destination bytes. The difference is then a multiple of 8: x = 3 and sx = 19
    // give offset 2.
    const bool aligned = ((x - sx) & 7) == 0;
    const int offset = (sx - x) >> 3;
    auto combineByte = [&](std::uint8_t dv, std::uint8_t sv) -> std::uint8_t {
        return std::uint8_t((t[1][1] & dv & sv) | (t[1][0] & dv & ~sv) | (t[0][1] & ~dv & sv) | (t[0][0] & ~dv & ~sv));
    };
    auto edge = [&](std::uint8_t* drow, const std::uint8_t* srow, int i) {
        std::uint8_t mask = 0xFF;
        // Keeps bits outside the rectangle untouched. Both tests hold when the row fits in one
        // byte: x = 3 and w = 2 give 0x1F & 0xF8 = 0x18, which is bits 3 and 4 from the left.
        if (i == first)
            mask &= std::uint8_t(0xFF >> (x & 7));
        if (i == last)
            mask &= std::uint8_t(0xFF << (7 - ((x + w - 1) & 7)));
        // Can start before the source row: x = 3, sx = 0 and byte 0 give position -3. The zeros
        // fetched there are masked off.
        const std::uint8_t sv = fetchBits(srow, src.bytesPerLine, std::int64_t(sx) + (std::int64_t(i) * 8 - x));
        const std::uint8_t r = combineByte(drow[i], sv);
        drow[i] = std::uint8_t((drow[i] & ~mask) | (r & mask));
    };
    *rc = rowStrips(h, progress, [&](int j) {
        std::uint8_t* drow = dst.row(y + j);
        const std::uint8_t* srow = src.row(sy + j);
        edge(drow, srow, first);
        // A second call to edge would combine the same byte twice, which would undo an XOR, for
        // instance.
        if (last == first)
            return;
        if (aligned) {
            run(drow + first + 1, srow + first + 1 + offset, last - first - 1);
        } else {
            for (int i = first + 1; i < last; ++i) {
                const std::uint8_t sv = fetchBits(srow, src.bytesPerLine, std::int64_t(sx) + (std::int64_t(i) * 8 - x));
                drow[i] = combineByte(drow[i], sv);
            }
        }
        edge(drow, srow, last);
    });
}

void combineBytes(KitBitmap& dst, const KitBitmap& src, int x, int y, int w, int h, int sx, int sy, const Code& c,
                  Progress& progress, int* rc)
{
    // apply depends only on its arguments, so all 65536 pairs are worked out once, with the
    // destination in the high byte of the index.
    std::vector<std::uint8_t> lut(65536);
    for (int d = 0; d < 256; ++d)
        for (int s = 0; s < 256; ++s)
            lut[std::size_t(d << 8 | s)] = std::uint8_t(apply(c, d, s, 255));
    const int px = dst.bitsPerPixel / 8;
    const int channels = px == 4 ? 3 : px; // the fourth byte of 32-bit pixels is kept
    *rc = rowStrips(h, progress, [&](int j) {
        std::uint8_t* d = dst.row(y + j) + std::size_t(x) * std::size_t(px);
        const std::uint8_t* s = src.row(sy + j) + std::size_t(sx) * std::size_t(px);
        // When every byte is a channel, pixel boundaries do not matter and the row is one flat run
        // of bytes.
        if (channels == px) {
            const std::size_t n = std::size_t(w) * std::size_t(px);
            for (std::size_t i = 0; i < n; ++i)
                d[i] = lut[std::size_t(d[i]) << 8 | s[i]];
        } else {
            for (int i = 0; i < w; ++i)
                for (int k = 0; k < 3; ++k)
                    d[4 * i + k] = lut[std::size_t(d[4 * i + k]) << 8 | s[4 * i + k]];
        }
    });
}

void combinePixels(KitBitmap& dst, const KitBitmap& src, int x, int y, int w, int h, int sx, int sy, const Code& c,
                   Progress& progress, int* rc)
{
    const int bpp = dst.bitsPerPixel;
    const bool deep = isDeepGray(dst);
    const int bits = deepBits(dst);
    *rc = rowStrips(h, progress, [&](int j) {
        std::uint8_t* drow = dst.row(y + j);
        const std::uint8_t* srow = src.row(sy + j);
        for (int i = 0; i < w; ++i) {
            const std::uint32_t dv = readRaw(drow, x + i, bpp), sv = readRaw(srow, sx + i, bpp);
            std::uint32_t r;
            // Four-bit pixels are combined as plain numbers from 0 to 15, without looking at any
            // palette.
            if (bpp == 4) {
                r = std::uint32_t(apply(c, int(dv), int(sv), 15));
            } else if (deep) {
                r = valueToRaw(apply(c, rawToValue(dv, bits), rawToValue(sv, bits), deepMax(bits)), bits);
            } else {
                r = 0;
                // Three five-bit channels are handled apart so that no carry passes between them.
                // Bit 15 of the result is 0.
                for (int shift : {0, 5, 10})
                    r |= std::uint32_t(apply(c, int((dv >> shift) & 31), int((sv >> shift) & 31), 31)) << shift;
            }
            writeRaw(drow, x + i, bpp, r);
        }
    });
}

} // namespace

int KitCombineBitmap(KitBitmap* destination, int x, int y, int width, int height, const KitBitmap* source, int sourceX,
                     int sourceY, int code)
{
    int rc = validate(destination);
    if (rc != Ok)
        return rc;
    rc = validate(source);
    if (rc != Ok)
        return rc;
    // Lowest digit first: 0x123 means source modifier 3, destination modifier 2 and operation 1.
    const Code c{code & 0xF, (code >> 4) & 0xF, (code >> 8) & 0xF, (code & CombineNotResult) != 0};
    if ((code & ~0x1FFF) || c.srcMod > 3 || c.dstMod > 3 || c.op > 0xB)
        return ErrBadParameter;
    // Nothing is converted here, so deep gray and colour of equal depth do not mix either.
    if (destination->bitsPerPixel != source->bitsPerPixel || isDeepGray(*destination) != isDeepGray(*source))
        return ErrBadBpp;
    if (width <= 0 || height <= 0)
        return ErrBadSize;
    // Clip to both bitmaps, in 64 bits so that extreme offsets cannot overflow.
    std::int64_t dx = x, dy = y, sx = sourceX, sy = sourceY, w = width, h = height;
    // Moves both starts together so that pixels stay paired. With a = -5, b = -8 and extent 20,
    // the first step gives 0, -3 and 15, the second 3, 0 and 12.
    auto clipStart = [](std::int64_t& a, std::int64_t& b, std::int64_t& extent) {
        if (a < 0) { b -= a; extent += a; a = 0; }
        if (b < 0) { a -= b; extent += b; b = 0; }
    };
    clipStart(dx, sx, w);
    clipStart(dy, sy, h);
    w = std::min({w, destination->width - dx, source->width - sx});
    h = std::min({h, destination->height - dy, source->height - sy});
    // A start beyond an edge makes the extent negative. Having nothing left to combine counts as
    // success, unlike an empty size passed in.
    if (w <= 0 || h <= 0)
        return Ok;
    // A bitmap combined with itself reads from a snapshot.
    KitBitmap snapshot;
    const KitBitmap* src = source;
    if (source == destination) {
        // Otherwise overlapping rectangles would read pixels already changed, and combineRun
        // requires that its two rows do not overlap.
        rc = KitCopyBitmap(&snapshot, source);
        if (rc != Ok)
            return rc;
        src = &snapshot;
    }
    Progress progress(h);
    rc = Ok;
    switch (destination->bitsPerPixel) {
    case 1: combineOneBit(*destination, *src, int(dx), int(dy), int(w), int(h), int(sx), int(sy), c, progress, &rc); break;
    case 8: case 24: case 32: combineBytes(*destination, *src, int(dx), int(dy), int(w), int(h), int(sx), int(sy), c, progress, &rc); break;
    default: combinePixels(*destination, *src, int(dx), int(dy), int(w), int(h), int(sx), int(sy), c, progress, &rc); break;
    }
    return rc;
}
