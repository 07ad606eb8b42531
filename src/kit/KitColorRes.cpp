// Colour-resolution change: depth conversion, palette choice (fixed, user, optimised,
// grey), dithering, and the colour count.
#include "KitInternal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

using namespace kit;
using namespace kit::detail;

namespace {

// Exact nearest-entry lookup with a direct-mapped cache of recent colours.
class PaletteMatcher {
public:
    // The matcher keeps the pointer and remembers results, so the palette must outlive it and must
    // not change while it is in use. `count` limits the search and may be smaller than the
    // palette.
    PaletteMatcher(const KitRgbQuad* palette, int count) : m_palette(palette), m_count(count)
    {
        // Real keys have 24 bits, so this value marks a slot as empty without a separate flag.
        m_keys.fill(0xFFFFFFFFu);
    }
    // Channels must lie in 0..255, or they would run into each other in the key; the dithering
    // code clamps before it calls. The product's top 12 bits choose the slot, for example 2531 for
    // key 1. A collision just repeats the search. Indexes are stored in a byte, which suits
    // palettes of up to 256 entries.
    int match(int r, int g, int b)
    {
        const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
        const std::uint32_t slot = (key * 2654435761u) >> 20;
        if (m_keys[slot] != key) {
            m_keys[slot] = key;
            m_values[slot] = std::uint8_t(nearestIndex(m_palette, m_count, r, g, b));
        }
        return m_values[slot];
    }
private:
    const KitRgbQuad* m_palette;
    int m_count;
    std::array<std::uint32_t, 4096> m_keys;
    std::array<std::uint8_t, 4096> m_values{};
};

// Median cut over a 5-bit-per-channel histogram; an image with few enough colours keeps
// them exactly. Entries are sorted by colour so the result does not depend on box order.
std::vector<KitRgbQuad> optimizedPalette(const KitBitmap& src, int colors)
{
    std::vector<std::uint8_t> line(std::size_t(src.width) * 4);
    // Exact colours first, while there are few enough of them.
    std::vector<std::uint32_t> exact;
    {
        // One bit for each 24-bit colour, 2 MiB in all, tells whether a colour has been met, so
        // `exact` receives it once.
        std::vector<std::uint64_t> seen((std::size_t(1) << 24) / 64);
        bool few = true;
        for (int y = 0; y < src.height && few; ++y) {
            rowToBgrx(src, y, line.data());
            for (int x = 0; x < src.width; ++x) {
                const std::uint32_t c = std::uint32_t(line[4 * x + 2]) << 16 | std::uint32_t(line[4 * x + 1]) << 8 | line[4 * x];
                std::uint64_t& word = seen[c >> 6];
                const std::uint64_t bit = std::uint64_t(1) << (c & 63);
                if (!(word & bit)) {
                    word |= bit;
                    exact.push_back(c);
                    // One colour too many settles it: the break ends the row, and `few` ends the
                    // outer loop.
                    if (int(exact.size()) > colors) {
                        few = false;
                        break;
                    }
                }
            }
        }
        if (few) {
            std::sort(exact.begin(), exact.end());
            // The palette has `colors` entries whatever the image holds; those beyond the colours
            // found stay zero, which is black.
            std::vector<KitRgbQuad> p(static_cast<std::size_t>(colors));
            for (std::size_t i = 0; i < exact.size(); ++i)
                p[i] = {std::uint8_t(exact[i]), std::uint8_t(exact[i] >> 8), std::uint8_t(exact[i] >> 16), 0};
            return p;
        }
    }
    struct Bin {
        std::uint64_t count = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Bin> bins(32768);
    for (int y = 0; y < src.height; ++y) {
        rowToBgrx(src, y, line.data());
        for (int x = 0; x < src.width; ++x) {
            const int b = line[4 * x], g = line[4 * x + 1], r = line[4 * x + 2];
            // The top five bits of each channel choose the bin, but the sums take the full 8-bit
            // values. The averages at the end are therefore finer than the histogram grid.
            Bin& bin = bins[std::size_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))];
            ++bin.count;
            bin.r += std::uint64_t(r);
            bin.g += std::uint64_t(g);
            bin.b += std::uint64_t(b);
        }
    }
    struct Box {
        int lo[3], hi[3]; // inclusive bounds, channels r, g, b
        std::uint64_t count;
    };
    // Pulls the bounds in to the occupied bins and recounts the pixels. After this both end slabs
    // of each axis hold pixels, which the split relies on. Without any pixels the bounds would end
    // up inverted, lo 31 and hi 0, and loops over the box would not run.
    auto shrink = [&](Box& box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        box.count = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const Bin& bin = bins[std::size_t(r << 10 | g << 5 | b)];
                    if (!bin.count)
                        continue;
                    box.count += bin.count;
                    const int v[3] = {r, g, b};
                    for (int c = 0; c < 3; ++c) {
                        lo[c] = std::min(lo[c], v[c]);
                        hi[c] = std::max(hi[c], v[c]);
                    }
                }
        for (int c = 0; c < 3; ++c) {
            box.lo[c] = lo[c];
            box.hi[c] = hi[c];
        }
    };
    std::vector<Box> boxes{{{0, 0, 0}, {31, 31, 31}, 0}};
    shrink(boxes[0]);
    // Each round splits the box with the largest product of pixel count and longest side, so a
    // large population and a wide spread both attract entries. On a tie the earlier box wins.
    while (int(boxes.size()) < colors) {
        int pick = -1;
        std::uint64_t bestScore = 0;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            const int extent = std::max({b.hi[0] - b.lo[0], b.hi[1] - b.lo[1], b.hi[2] - b.lo[2]});
            const std::uint64_t score = b.count * std::uint64_t(extent);
            // A box of a single bin has extent 0 and cannot be divided. When only such boxes
            // remain, pick stays -1 and the palette ends up with fewer colours than asked for.
            if (extent > 0 && score > bestScore) {
                bestScore = score;
                pick = int(i);
            }
        }
        if (pick < 0)
            break;
        // Taken as a copy, because the push_back below may move the vector's storage.
        Box box = boxes[std::size_t(pick)];
        int axis = 0;
        for (int c = 1; c < 3; ++c)
            if (box.hi[c] - box.lo[c] > box.hi[axis] - box.lo[axis])
                axis = c;
        // Weighted median along the axis.
        std::vector<std::uint64_t> slab(32);
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const int v[3] = {r, g, b};
                    slab[std::size_t(v[axis])] += bins[std::size_t(r << 10 | g << 5 | b)].count;
                }
        std::uint64_t acc = 0;
        int cut = box.lo[axis];
        // The loop stops before hi, so the upper half keeps at least the last slab and neither
        // half is empty. With 10, 1 and 1 pixels in slabs 4, 5 and 6 the cut is 4, since 10 * 2 >=
        // 12, and the halves are 4..4 and 5..6.
        for (int v = box.lo[axis]; v < box.hi[axis]; ++v) {
            acc += slab[std::size_t(v)];
            cut = v;
            if (acc * 2 >= box.count)
                break;
        }
        Box a = box, b = box;
        a.hi[axis] = cut;
        b.lo[axis] = cut + 1;
        shrink(a);
        shrink(b);
        boxes[std::size_t(pick)] = a;
        boxes.push_back(b);
    }
    std::vector<std::uint32_t> colorsOut;
    for (const Box& box : boxes) {
        std::uint64_t n = 0, sr = 0, sg = 0, sb = 0;
        for (int r = box.lo[0]; r <= box.hi[0]; ++r)
            for (int g = box.lo[1]; g <= box.hi[1]; ++g)
                for (int b = box.lo[2]; b <= box.hi[2]; ++b) {
                    const Bin& bin = bins[std::size_t(r << 10 | g << 5 | b)];
                    n += bin.count;
                    sr += bin.r;
                    sg += bin.g;
                    sb += bin.b;
                }
        if (!n)
            continue;
        // Each channel is the mean of the pixels in the box, with n / 2 added for rounding: a sum
        // of 500 over 3 pixels gives 167.
        colorsOut.push_back(std::uint32_t((sr + n / 2) / n) << 16 | std::uint32_t((sg + n / 2) / n) << 8
                            | std::uint32_t((sb + n / 2) / n));
    }
    std::sort(colorsOut.begin(), colorsOut.end());
    colorsOut.erase(std::unique(colorsOut.begin(), colorsOut.end()), colorsOut.end());
    std::vector<KitRgbQuad> p(static_cast<std::size_t>(colors));
    for (std::size_t i = 0; i < colorsOut.size() && i < p.size(); ++i)
        p[i] = {std::uint8_t(colorsOut[i]), std::uint8_t(colorsOut[i] >> 8), std::uint8_t(colorsOut[i] >> 16), 0};
    return p;
}

// Thresholds 0..63, each used once, in an order that spreads neighbouring levels apart. The tile
// repeats every 8 pixels in both directions.
const int kBayer8[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                           {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
                           {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
                           {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

bool isSourceGray(const KitBitmap& b) { return isDeepGray(b) || (isPaletted(b.bitsPerPixel) && paletteIsRamp(b)); }

// Target depth as stored, with its grey kind.
struct Target {
    int storage = 0;
    bool deep = false;
    int significant = 0;
};

// Depths 10 and 12 are grey depths held in 16-bit samples, with the requested depth kept as the
// significant bits. Depth 16 is ambiguous: it means deep grey with ResGray and a colour format
// without it. Other depths are refused before anything is allocated.
int describeTarget(int bpp, int flags, Target* t)
{
    switch (bpp) {
    case 1: case 4: case 8: case 24: case 32:
        t->storage = bpp;
        return Ok;
    case 10: case 12:
        *t = {16, true, bpp};
        return Ok;
    case 16:
        t->storage = 16;
        if (flags & ResGray)
            *t = {16, true, 16};
        return Ok;
    default: return ErrBadBpp;
    }
}

// What both conversion loops read: B, G, R, X rows of the source and its grey kind.
struct SourceRows {
    // Keeps a reference to the source, which must outlive this object. The row buffer has four
    // bytes per pixel, as rowToBgrx fills B, G, R, X.
    explicit SourceRows(const KitBitmap& s)
        : src(s), line(std::size_t(s.width) * 4), progress(s.height), deep(isDeepGray(s)), bits(deepBits(s))
    {
    }
    // Reads a 16-bit sample directly, so it is meant for deep grey sources; both callers test
    // `deep` first.
    int deepValue(int x, int y) const { return rawToValue(readRaw(src.row(y), x, 16), bits); }
    const KitBitmap& src;
    std::vector<std::uint8_t> line;
    Progress progress;
    bool deep;
    int bits;
};

// v of 0..fromMax onto 0..toMax, rounded.
inline int rescale(std::int64_t v, std::int64_t fromMax, std::int64_t toMax)
{
    // Adding half the divisor rounds to nearest: 2048 of 4095 onto 0..255 gives 128. The 64-bit
    // operands matter, since 65535 * 65535 * 2 does not fit into 32 bits.
    return int((v * toMax * 2 + fromMax) / (2 * fromMax));
}

int convertPaletted(const KitBitmap& src, KitBitmap& out, int bpp, int flags, const KitRgbQuad* palette, int paletteColors)
{
    const int n = 1 << bpp;
    const int choice = flags & (ResFixedPalette | ResOptimizedPalette | ResUserPalette | ResGray);
    bool grayMap = false;
    std::vector<KitRgbQuad> pal;
    // The order of these tests decides which flag wins: user palette, optimised, grey, then fixed.
    // A grey source gets a ramp by itself unless a fixed palette is asked for.
    if (choice & ResUserPalette) {
        if (!palette || paletteColors < 0 || paletteColors > n)
            return ErrBadParameter;
        // A count of 0 stands for a full palette, so the caller must then supply n entries. A
        // shorter palette is filled up with zero entries to the size the depth needs.
        const int count = paletteColors ? paletteColors : n;
        pal.assign(palette, palette + count);
        pal.resize(std::size_t(n));
    } else if (choice & ResOptimizedPalette) {
        try {
            pal = optimizedPalette(src, n);
        } catch (const std::bad_alloc&) {
            return ErrMemory;
        }
    } else if ((choice & ResGray) || (!(choice & ResFixedPalette) && isSourceGray(src))) {
        pal = grayRamp(n);
        grayMap = true;
    } else {
        pal = defaultPalette(bpp, false);
    }
    // The filler entries of a short user palette are kept out of the search, so no pixel can be
    // mapped to one of them.
    const int matchCount = (choice & ResUserPalette) && paletteColors ? paletteColors : n;
    out.palette = pal;
    // Created after out.palette has its final content, because the matcher points into that
    // storage.
    PaletteMatcher matcher(out.palette.data(), matchCount);
    const int dither = flags & ResDitherMask;
    const int w = src.width;
    SourceRows rows(src);
    std::vector<std::uint8_t>& line = rows.line;
    // Two rows of error sums, three channels per cell, with a spare cell at each end. Pixel x uses
    // cell x + 1, so the first pixel can pass error to the left and the last one to the right
    // without a bounds test.
    std::vector<int> err(std::size_t(w + 2) * 3 * 2, 0);
    for (int y = 0; y < src.height; ++y) {
        if (rows.progress.step(y) != Ok)
            return ErrUserCancel;
        rowToBgrx(src, y, line.data());
        std::uint8_t* d = out.row(y);
        // The two halves swap roles by the parity of y: what was `next` in one row is `cur` in the
        // following one. The new `next` still holds sums that are already spent and has to be
        // cleared before pixels add to it.
        int* cur = err.data() + (y & 1) * (w + 2) * 3;
        int* next = err.data() + ((y + 1) & 1) * (w + 2) * 3;
        std::fill(next, next + (w + 2) * 3, 0);
        for (int x = 0; x < w; ++x) {
            int b = line[4 * x], g = line[4 * x + 1], r = line[4 * x + 2];
            // On a ramp the index is the grey level itself, so no palette search is needed.
            if (grayMap && !dither) {
                // Grey targets keep the source's own precision before the ramp step.
                int level;
                if (rows.deep) {
                    level = rescale(rows.deepValue(x, y), deepMax(rows.bits), n - 1);
                } else {
                    // Rounded scaling of 0..255 onto the ramp: with 16 levels luma 128 gives 2047
                    // / 255 = 8, and with two levels 127 becomes black and 128 white.
                    level = (luma(r, g, b) * (n - 1) + 127) / 255;
                }
                writeRaw(d, x, bpp, std::uint32_t(level));
                continue;
            }
            if (dither == ResDitherDiffusion) {
                // Sums are kept in sixteenths and divided here, once all neighbours have
                // contributed. The clamp keeps the channels valid for luma and for the matcher's
                // key.
                r = std::clamp(r + cur[3 * (x + 1)] / 16, 0, 255);
                g = std::clamp(g + cur[3 * (x + 1) + 1] / 16, 0, 255);
                b = std::clamp(b + cur[3 * (x + 1) + 2] / 16, 0, 255);
            } else if (dither == ResDitherOrdered) {
                // Coarser palettes need a stronger pattern. The offset t runs from -128 to 124 for
                // two colours, from -64 to 62 for sixteen and from -32 to 31 for 256.
                const int amplitude = bpp == 1 ? 128 : bpp == 4 ? 64 : 32;
                const int t = (kBayer8[y & 7][x & 7] - 32) * amplitude / 32;
                r = std::clamp(r + t, 0, 255);
                g = std::clamp(g + t, 0, 255);
                b = std::clamp(b + t, 0, 255);
            }
            if (grayMap) {
                const int lv = luma(r, g, b);
                const int level = (lv * (n - 1) + 127) / 255;
                writeRaw(d, x, bpp, std::uint32_t(level));
                if (dither == ResDitherDiffusion) {
                    // The ramp's channels are equal, so red serves for all three, and the same
                    // error goes to each channel.
                    const int e = lv - out.palette[std::size_t(level)].red;
                    const int es[3] = {e, e, e};
                    for (int c = 0; c < 3; ++c) {
                        cur[3 * (x + 2) + c] += es[c] * 7;
                        next[3 * x + c] += es[c] * 3;
                        next[3 * (x + 1) + c] += es[c] * 5;
                        next[3 * (x + 2) + c] += es[c];
                    }
                }
                continue;
            }
            const int index = matcher.match(r, g, b);
            writeRaw(d, x, bpp, std::uint32_t(index));
            if (dither == ResDitherDiffusion) {
                const KitRgbQuad& q = out.palette[std::size_t(index)];
                // The error is taken against the adjusted colour, not the source pixel, so what
                // earlier pixels passed on is carried further. The order r, g, b must match the
                // cells read above.
                const int es[3] = {r - q.red, g - q.green, b - q.blue};
                for (int c = 0; c < 3; ++c) {
                    // Weights 7, 3, 5 and 1 add up to 16, so the full error is handed on: right,
                    // below left, below and below right. An error of 16 sends 7 levels to the
                    // right neighbour and 5 to the pixel below.
                    cur[3 * (x + 2) + c] += es[c] * 7;
                    next[3 * x + c] += es[c] * 3;
                    next[3 * (x + 1) + c] += es[c] * 5;
                    next[3 * (x + 2) + c] += es[c];
                }
            }
        }
    }
    return Ok;
}

int convertDirect(const KitBitmap& src, KitBitmap& out, const Target& t, bool grayResult)
{
    const int w = src.width;
    SourceRows rows(src);
    std::vector<std::uint8_t>& line = rows.line;
    for (int y = 0; y < src.height; ++y) {
        if (rows.progress.step(y) != Ok)
            return ErrUserCancel;
        std::uint8_t* d = out.row(y);
        // Deep grey to deep grey goes from range to range directly. Through the 8-bit row buffer
        // it would be cut down to 256 levels.
        if (t.deep && rows.deep) {
            for (int x = 0; x < w; ++x)
                writeRaw(d, x, 16, valueToRaw(rescale(rows.deepValue(x, y), deepMax(rows.bits), deepMax(t.significant)), t.significant));
            continue;
        }
        rowToBgrx(src, y, line.data());
        for (int x = 0; x < w; ++x) {
            int b = line[4 * x], g = line[4 * x + 1], r = line[4 * x + 2];
            // Equal channels make a grey picture in a colour format, as when 24 bits are asked for
            // together with ResGray.
            if (grayResult)
                r = g = b = luma(r, g, b);
            if (t.deep) {
                writeRaw(d, x, 16, valueToRaw(luma(r, g, b) * deepMax(t.significant) / 255, t.significant));
            } else if (t.storage == 16) {
                // Five bits per channel with red on top, the low three bits dropped: 200, 100, 50
                // becomes 25, 12, 6 and is stored as 25990.
                writeRaw(d, x, 16, std::uint32_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)));
            } else {
                writeRaw(d, x, t.storage, KitRgb(r, g, b));
            }
        }
    }
    return Ok;
}

} // namespace

int KitConvertColorRes(const KitBitmap* source, KitBitmap* destination, int bitsPerPixel, int flags,
                       const KitRgbQuad* palette, int paletteColors)
{
    int rc = validate(source);
    if (rc != Ok)
        return rc;
    if (!destination)
        return ErrBadParameter;
    constexpr int known = ResFixedPalette | ResOptimizedPalette | ResColor | ResUserPalette | ResGray | ResDitherMask;
    // Unknown bits are refused, and so is a request with all dither bits set, since the two dither
    // modes exclude each other.
    if ((flags & ~known) || (flags & ResDitherMask) == ResDitherMask)
        return ErrBadParameter;
    const int choices = flags & (ResFixedPalette | ResOptimizedPalette | ResUserPalette);
    // Clearing the lowest set bit leaves something only if more than one palette choice was given.
    // ResGray is not counted, so it may accompany one of them.
    if (choices & (choices - 1))
        return ErrBadParameter;
    Target target;
    rc = describeTarget(bitsPerPixel, flags, &target);
    if (rc != Ok)
        return rc;
    // A palette image asked for its own depth without a new palette keeps its palette
    // and its order.
    if (isPaletted(source->bitsPerPixel) && source->bitsPerPixel == target.storage
        && !(flags & (ResUserPalette | ResGray | ResFixedPalette)))
        return KitCopyBitmap(destination, source);
    // The result is built apart and adopted at the end. Source and destination may therefore be
    // the same bitmap, as KitGrayScaleBitmap passes them, and an error or a cancel leaves the
    // destination as it was.
    KitBitmap out;
    rc = allocate(out, source->width, source->height, target.storage);
    if (rc != Ok)
        return rc;
    out.gray = target.deep;
    out.significantBits = target.deep ? target.significant : 0;
    if (isPaletted(target.storage)) {
        rc = convertPaletted(*source, out, target.storage, flags, palette, paletteColors);
        refreshGray(out);
    } else {
        rc = convertDirect(*source, out, target, (flags & ResGray) != 0);
    }
    if (rc != Ok)
        return rc;
    adopt(*destination, std::move(out));
    return Ok;
}

int KitGrayScaleBitmap(KitBitmap* bitmap, int bitsPerPixel)
{
    const int rc = validate(bitmap);
    if (rc != Ok)
        return rc;
    // A bitmap that already has this depth and is grey is left alone, which spares it a
    // conversion.
    if (KitBitsPerPixel(bitmap) == bitsPerPixel && KitIsGrayscale(bitmap) == 1)
        return Ok;
    return KitConvertColorRes(bitmap, bitmap, bitsPerPixel, ResGray);
}

int KitCountColors(const KitBitmap* b)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    const int bpp = b->bitsPerPixel;
    // One bit per possible key: 24-bit colours need 2 MiB, 16-bit samples 8 KiB. Paletted images
    // use the large set as well, because they are counted by the colours of their entries.
    const std::size_t space = isPaletted(bpp) ? (std::size_t(1) << 24) : bpp == 16 ? 65536 : (std::size_t(1) << 24);
    std::vector<std::uint64_t> seen;
    try {
        seen.assign(space / 64, 0);
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    }
    int count = 0;
    // Counts a key the first time it appears: key >> 6 finds the 64-bit word and the low six bits
    // the position in it. Keys must be below `space`.
    auto mark = [&](std::uint32_t key) {
        std::uint64_t& word = seen[key >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (key & 63);
        if (!(word & bit)) {
            word |= bit;
            ++count;
        }
    };
    // Paletted pixels just note which indexes occur; the palette is looked up once per used index
    // after the scan.
    std::vector<bool> used;
    if (isPaletted(bpp))
        used.assign(std::size_t(1) << bpp, false);
    for (int y = 0; y < b->height; ++y) {
        const std::uint8_t* row = b->row(y);
        if (bpp == 24 || bpp == 32) {
            const int step = bpp / 8;
            for (int x = 0; x < b->width; ++x)
                mark(std::uint32_t(row[x * step]) | std::uint32_t(row[x * step + 1]) << 8 | std::uint32_t(row[x * step + 2]) << 16);
        } else if (bpp == 16) {
            for (int x = 0; x < b->width; ++x) {
                const std::uint32_t raw = readRaw(row, x, 16);
                // Deep grey counts its full 16-bit samples. Colour pixels ignore the top bit, so
                // two pixels that differ in nothing else count as one colour.
                mark(b->gray ? raw : (raw & 0x7FFF));
            }
        } else {
            for (int x = 0; x < b->width; ++x)
                used[readRaw(row, x, bpp)] = true;
        }
    }
    if (isPaletted(bpp))
        for (std::size_t i = 0; i < used.size(); ++i)
            if (used[i]) {
                // Marking by colour instead of index means that two used entries with equal
                // colours count once, and unused entries do not count.
                const KitRgbQuad& q = b->palette[i];
                mark(std::uint32_t(q.blue) | std::uint32_t(q.green) << 8 | std::uint32_t(q.red) << 16);
            }
    return count;
}
