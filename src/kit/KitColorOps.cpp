// Colour operations: gamma, hue, saturation, inversion, halftone and separation.
#include "KitFilterWork.h"
#include "KitProcess.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

using namespace kit;
using namespace kit::detail;

namespace {

// Changes the colours or grey levels of a bitmap in place and splits a bitmap into separate 8-bit
// planes. Colour operations hand a function from colour to colour to mapColors, usually going
// through Hls and back, while tonal operations hand a function of a value and its maximum to
// mapValues, which keeps them independent of the sample depth. Halftone and separation walk the
// pixels themselves in strips of rows and write into new bitmaps. Those replace the target's
// content through adopt after the whole run has succeeded, so an error on the way leaves the
// target as it was.
struct Rgb {
    int r, g, b;
};

// Hue in degrees 0..360, lightness and saturation 0..1.
struct Hls {
    double h, l, s;
};

Hls toHls(Rgb c)
{
    // Hue comes from the channel that is largest and from the difference of the other two,
    // measured in sixths of the circle. For 255, 0, 128 red leads, (g - b) / d is about -0.5,
    // which gives -30 degrees and wraps to 330.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    Hls out{0, (hi + lo) / 2, 0};
    // Greys leave here with hue and saturation 0. This also keeps the divisions below from meeting
    // a zero divisor.
    if (hi == lo)
        return out;
    const double d = hi - lo;
    out.s = out.l <= 0.5 ? d / (hi + lo) : d / (2 - hi - lo);
    double h = r == hi ? (g - b) / d : g == hi ? 2 + (b - r) / d : 4 + (r - g) / d;
    h *= 60;
    out.h = h < 0 ? h + 360 : h;
    return out;
}

// One channel as a function of hue: it rises from m1 to m2 over 0..60, stays at m2 until 180,
// falls until 240 and rests at m1 for the remainder. The three channels use the same curve,
// shifted by 120 degrees.
double hueValue(double m1, double m2, double h)
{
    // fmod keeps the sign of its argument, so a negative hue still needs a full turn added.
    // Callers may therefore pass hues outside 0..360, such as h - 120 or a rotated hue.
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

int toByte(double v) { return std::clamp(int(std::floor(v * 255 + 0.5)), 0, 255); }

Rgb toRgb(Hls c)
{
    if (c.s <= 0) {
        const int v = toByte(c.l);
        return {v, v, v};
    }
    // m2 is the largest and m1 the smallest channel, and their mean is the lightness. Hue 120 with
    // s = 1 and l = 0.5 gives m2 = 1 and m1 = 0, so green becomes 255 and red and blue 0.
    const double m2 = c.l <= 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
    const double m1 = 2 * c.l - m2;
    return {toByte(hueValue(m1, m2, c.h + 120)), toByte(hueValue(m1, m2, c.h)), toByte(hueValue(m1, m2, c.h - 120))};
}

using ColorMap = std::function<Rgb(Rgb)>;

// Every colour of the image through `f`: the palette of paletted colour images, every
// pixel of the others. Grey images have no colour to change.
int mapColors(KitBitmap* b, const ColorMap& f)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (isDeepGray(*b) || (isPaletted(b->bitsPerPixel) && paletteIsRamp(*b)))
        return Ok;
    const int bpp = b->bitsPerPixel;
    if (isPaletted(bpp)) {
        for (KitRgbQuad& q : b->palette) {
            const Rgb c = f({q.red, q.green, q.blue});
            q = {std::uint8_t(c.b), std::uint8_t(c.g), std::uint8_t(c.r), q.reserved};
        }
        refreshGray(*b);
        return Ok;
    }
    if (bpp == 16) {
        // A 16-bit pixel has 32768 colours here, so `f` runs once for each of them whatever the
        // image size. The table is complete before the strips start, and they just read it.
        std::vector<std::uint32_t> to(std::size_t(1) << 15);
        for (std::uint32_t v = 0; v < to.size(); ++v) {
            const KitColorRef c = rawToColor(*b, v);
            const Rgb m = f({KitRed(c), KitGreen(c), KitBlue(c)});
            to[v] = colorToRaw(*b, KitRgb(m.r, m.g, m.b));
        }
        return parallelStrips(b->height, [&](int y0, int y1) {
            // The mask drops the top bit, which keeps the index inside the table.
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < b->width; ++x)
                    writeRaw(b->row(y), x, 16, to[readRaw(b->row(y), x, 16) & 0x7FFF]);
        });
    }
    // Pictures repeat their colours: a small cache per piece saves most conversions.
    const int step = bpp / 8;
    return parallelStrips(b->height, [&](int y0, int y1) {
        // Both vectors belong to one strip, so strips running in parallel share no cache. Keys
        // have 24 bits, hence the initial 0xFFFFFFFF matches no pixel and each slot is filled
        // before its first use.
        std::vector<std::uint32_t> keys(4096, 0xFFFFFFFFu), values(4096);
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* p = b->row(y);
            for (int x = 0; x < b->width; ++x, p += step) {
                const std::uint32_t key = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
                // The top 12 bits of the 32-bit product select one of the 4096 slots. Two colours
                // on one slot evict each other, which costs a repeated conversion but gives no
                // wrong colour, as the full key is compared.
                const std::size_t slot = (key * 2654435761u) >> 20;
                if (keys[slot] != key) {
                    keys[slot] = key;
                    // Pixels are stored as B, G, R. The fourth byte of a 32-bit pixel is left
                    // alone.
                    const Rgb m = f({p[2], p[1], p[0]});
                    values[slot] = std::uint32_t(m.b) | std::uint32_t(m.g) << 8 | std::uint32_t(m.r) << 16;
                }
                p[0] = std::uint8_t(values[slot]);
                p[1] = std::uint8_t(values[slot] >> 8);
                p[2] = std::uint8_t(values[slot] >> 16);
            }
        }
    });
}

// Every channel value v of 0..max through `f`: grey values and channels by a table, the
// palette of paletted colour images entry by entry.
int mapValues(KitBitmap* b, const std::function<int(int v, int max)>& f)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (isPaletted(b->bitsPerPixel) && !paletteIsRamp(*b)) {
        for (KitRgbQuad& q : b->palette)
            q = {std::uint8_t(f(q.blue, 255)), std::uint8_t(f(q.green, 255)), std::uint8_t(f(q.red, 255)), q.reserved};
        refreshGray(*b);
        return Ok;
    }
    // The table covers the full range of the samples, one entry per value including `top`, so `f`
    // must accept 0..top and should return values in that same range.
    const int top = isDeepGray(*b) ? deepMax(deepBits(*b)) : 255;
    std::vector<int> table(std::size_t(top) + 1);
    for (int v = 0; v <= top; ++v)
        table[std::size_t(v)] = f(v, top);
    return KitMapChannels(b, table.data(), int(table.size()));
}

// Brightness on the image's own scale: the deep value for deep grey, otherwise 0..255.
// KitHalftoneBitmap builds its thresholds on the same scale, so the two must change together.
int brightnessOf(const KitBitmap& b, const std::uint8_t* row, int x, int bits)
{
    if (isDeepGray(b))
        return rawToValue(readRaw(row, x, 16), bits);
    const KitColorRef c = rawToColor(b, readRaw(row, x, b.bitsPerPixel));
    return grayValues(b) ? KitRed(c) : luma(KitRed(c), KitGreen(c), KitBlue(c));
}

// Quotient rounded to nearest, halves upwards, for num >= 0 and den > 0: 7 / 2 gives 16 / 4 = 4.
inline int roundedDiv(int num, int den) { return (2 * num + den) / (2 * den); }

// The 256-step hue of the program's colour scale.
int hue256(int r, int g, int b)
{
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi == lo)
        return 0;
    const double d = hi - lo;
    const double rc = (hi - r) / d, gc = (hi - g) / d, bc = (hi - b) / d;
    double h = r == hi ? bc - gc : g == hi ? 2 + rc - bc : 4 + gc - rc;
    h *= 60;
    if (h < 0)
        h += 360;
    // 360 degrees map onto 256 steps, so 120 degrees become 85.3 and then 85. The limit matters
    // close to the full circle, where rounding would otherwise give 256 and overflow a byte.
    h = std::min(255.0, h * (256.0 / 360.0));
    return std::min(255, int(std::floor(h + 0.5)));
}

} // namespace

int KitGammaCorrect(KitBitmap* b, int gamma)
{
    if (const int rc = validate(b); rc != Ok || gamma <= 0)
        return rc != Ok ? rc : ErrBadParameter;
    // Gamma is given in hundredths, and 100 changes nothing. With 200 the exponent is 0.5, and the
    // value 64 of 255 rises to 128; 0 and the maximum stay where they are.
    const double exponent = 100.0 / gamma;
    return mapValues(b, [exponent](int v, int top) {
        return std::clamp(int(std::floor(top * std::pow(double(v) / top, exponent) + 0.5)), 0, top);
    });
}

int KitChangeHue(KitBitmap* b, int degrees)
{
    if (degrees % 360 == 0)
        return validate(b);
    return mapColors(b, [degrees](Rgb c) {
        Hls h = toHls(c);
        // A grey has no hue to turn, so it is returned untouched instead of making the trip
        // through floating point.
        if (h.s == 0)
            return c;
        h.h += degrees;
        return toRgb(h);
    });
}

int KitChangeSaturation(KitBitmap* b, int permille)
{
    if (const int rc = validate(b); rc != Ok || permille < -1000 || permille > 1000)
        return rc != Ok ? rc : ErrBadParameter;
    if (permille == 0)
        return Ok;
    // The factor runs from 0, which leaves a grey of the same lightness, to 2.
    const double factor = 1 + permille / 1000.0;
    return mapColors(b, [factor](Rgb c) {
        Hls h = toHls(c);
        if (h.s == 0)
            return c;
        // Saturation above 1 would push m1 and m2 in toRgb out of 0..1, so 0.8 raised by 500
        // permille stops at 1 instead of reaching 1.2.
        h.s = std::min(1.0, h.s * factor);
        return toRgb(h);
    });
}

int KitChangeBrightness(KitBitmap* b, int permille)
{
    if (const int rc = validate(b); rc != Ok || permille < -1000 || permille > 1000)
        return rc != Ok ? rc : ErrBadParameter;
    // The shift is a share of the full range and is rounded before it is added: 100 permille of
    // 255 is 25.5, so each value moves up by 26 and is then held within 0..top.
    return mapValues(b, [permille](int v, int top) {
        return std::clamp(v + int(std::floor(double(permille) * top / 1000 + 0.5)), 0, top);
    });
}

int KitChangeContrast(KitBitmap* b, int permille)
{
    if (const int rc = validate(b); rc != Ok || permille < -1000 || permille > 1000)
        return rc != Ok ? rc : ErrBadParameter;
    return mapValues(b, [permille](int v, int top) {
        const double mid = top / 2.0;
        // At 1000 the divisor below would be zero, so the limit case is a hard split: with top
        // 255, 127 goes to 0 and 128 to 255.
        if (permille >= 1000)
            return v > mid ? top : 0;
        // Positive settings steepen the curve around the middle and negative ones flatten it: 500
        // gives 2, -500 gives 0.5. With factor 2 the value 100 of 255 moves to 73. At -1000 the
        // factor is 0 and all values meet at the middle, 128.
        const double f = permille >= 0 ? 1000.0 / (1000 - permille) : (1000 + permille) / 1000.0;
        return std::clamp(int(std::floor((v - mid) * f + mid + 0.5)), 0, top);
    });
}

int KitInvertBitmap(KitBitmap* b)
{
    return mapValues(b, [](int v, int top) { return top - v; });
}

int KitHalftoneBitmap(KitBitmap* b, int type, int angle)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (type != HalftoneScreen)
        return ErrBadParameter;
    const int bits = deepBits(*b);
    const int top = isDeepGray(*b) ? deepMax(bits) : 255;
    // The angle arrives in hundredths of a degree, so 4500 is 45 degrees. Dividing sine and cosine
    // by the period makes u and v below count screen cells, with one full cosine wave per cell.
    const double theta = double(angle) / 100.0 * std::numbers::pi / 180.0;
    const double c = std::cos(theta) / HalftonePeriod, s = std::sin(theta) / HalftonePeriod;
    const double twoPi = 2 * std::numbers::pi;
    KitBitmap out;
    if ((rc = KitCreateBitmap(&out, 1, b->width, b->height, 1)) != Ok)
        return rc;
    rc = parallelStrips(b->height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = b->row(y);
            std::uint8_t* dst = out.row(y);
            const double py = y + 0.5;
            for (int x = 0; x < b->width; ++x) {
                const double px = x + 0.5;
                const double u = px * c + py * s, v = -px * s + py * c;
                // The cosine sum lies in -2..2, so t lies in 0..1.
                const double t = (2 + std::cos(twoPi * u) + std::cos(twoPi * v)) / 4;
                // Keeping the level within 1..top means that black sets no dot and full white sets
                // each one, at any place in the screen. For t = 0.5 and top 255 the level is 128.
                const int level = std::clamp(int(std::floor(t * (top + 1))), 1, top);
                writeRaw(dst, x, 1, brightnessOf(*b, row, x, bits) >= level ? 1u : 0u);
            }
        }
    });
    if (rc != Ok)
        return rc;
    adopt(*b, std::move(out));
    return Ok;
}

int KitSeparatePlanes(const KitBitmap* b, KitBitmap* const* planes, int type)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!planes || type < SeparateRgb || type > SeparateCmy)
        return ErrBadParameter;
    const int n = type == SeparateCmyk ? 4 : 3;
    // `planes` must hold n pointers, four for CMYK and three otherwise. All are checked before any
    // work starts.
    for (int i = 0; i < n; ++i)
        if (!planes[i])
            return ErrBadParameter;
    // The planes are built apart from the caller's bitmaps, so a failed allocation or strip leaves
    // those unchanged.
    std::vector<KitBitmap> made(static_cast<std::size_t>(n));
    for (KitBitmap& p : made)
        if ((rc = KitCreateBitmap(&p, 1, b->width, b->height, 8, OrderGray)) != Ok)
            return rc;
    rc = parallelStrips(b->height, [&](int y0, int y1) {
        std::vector<std::uint8_t> bgr(std::size_t(b->width) * 3);
        for (int y = y0; y < y1; ++y) {
            rowToBgr(*b, y, bgr.data());
            std::uint8_t* out[4] = {};
            for (int i = 0; i < n; ++i)
                out[i] = made[std::size_t(i)].row(y);
            for (int x = 0; x < b->width; ++x) {
                const int bl = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
                const int hi = std::max({r, g, bl}), lo = std::min({r, g, bl});
                int v[4] = {};
                switch (type) {
                case SeparateRgb: v[0] = bl; v[1] = g; v[2] = r; break;
                case SeparateCmy: v[0] = 255 - r; v[1] = 255 - g; v[2] = 255 - bl; break;
                case SeparateCmyk:
                    // The inks are relative to the brightest channel, and the rest goes to black.
                    // 200, 100, 50 gives 0, 128, 191 and black 55. A black pixel has hi = 0, so it
                    // skips the division and gets black 255 without ink.
                    if (hi > 0) {
                        v[0] = roundedDiv((hi - r) * 255, hi);
                        v[1] = roundedDiv((hi - g) * 255, hi);
                        v[2] = roundedDiv((hi - bl) * 255, hi);
                    }
                    v[3] = 255 - hi;
                    break;
                case SeparateHsv:
                    v[0] = hue256(r, g, bl);
                    v[1] = hi > 0 ? roundedDiv((hi - lo) * 255, hi) : 0;
                    v[2] = hi;
                    break;
                // Planes are hue, lightness, saturation. The divisor is the largest spread
                // possible at this lightness: 200, 100, 50 has hi + lo = 250, so lightness is 125
                // and saturation 150 * 255 / 250 = 153. Greys keep saturation 0 and avoid a zero
                // divisor for black and white.
                default: // HLS
                    v[0] = hue256(r, g, bl);
                    v[1] = (hi + lo + 1) / 2;
                    if (hi > lo)
                        v[2] = roundedDiv((hi - lo) * 255, hi + lo <= 255 ? hi + lo : 510 - hi - lo);
                    break;
                }
                for (int i = 0; i < n; ++i)
                    out[i][x] = std::uint8_t(v[i]);
            }
        }
    });
    if (rc != Ok)
        return rc;
    for (int i = 0; i < n; ++i)
        adopt(*planes[i], std::move(made[std::size_t(i)]));
    return Ok;
}
