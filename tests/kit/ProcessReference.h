#pragma once
// Images of the depths the filters and colour operations must serve, and a plain model of
// their channel values to compute expected results on, written from the documented
// formulas and nothing of the kit.
#include "KernelTestUtil.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace reftest {

enum class Kind { Gray8, Palette8, Deep12, Deep16, Rgb24 };

inline std::string Name(Kind k)
{
    switch (k) {
    case Kind::Gray8: return "8-bit grey";
    case Kind::Palette8: return "8-bit palette";
    case Kind::Deep12: return "12-bit grey";
    case Kind::Deep16: return "16-bit grey";
    default: return "24-bit";
    }
}

constexpr Kind AllKinds[] = {Kind::Gray8, Kind::Palette8, Kind::Deep12, Kind::Deep16, Kind::Rgb24};

// Channel values: one grey channel or B, G, R; (x, y) outside reads the nearest edge pixel.
struct Img {
    int w = 0, h = 0, ch = 1, max = 255;
    std::vector<int> v;
    int& at(int x, int y, int c) { return v[std::size_t((y * w + x) * ch + c)]; }
    int get(int x, int y, int c) const
    {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return v[std::size_t((y * w + x) * ch + c)];
    }
    bool operator==(const Img&) const = default;
};

// A palette of 256 scattered colours, so that the nearest entry matters.
inline std::vector<KitRgbQuad> ScatteredPalette()
{
    std::mt19937 random(7);
    std::vector<KitRgbQuad> p(256);
    for (KitRgbQuad& q : p)
        q = {std::uint8_t(random() % 256), std::uint8_t(random() % 256), std::uint8_t(random() % 256), 0};
    p[0] = {0, 0, 0, 0};
    p[255] = {255, 255, 255, 0};
    return p;
}

// w x h of a kind, with smooth ramps, repeated levels and noise, so that windows see
// edges, ties and flat ground.
inline KitBitmap Make(Kind k, int w = 29, int h = 70, unsigned seed = 1)
{
    std::mt19937 random(seed);
    const std::vector<KitRgbQuad> palette = ScatteredPalette();
    KitBitmap b;
    switch (k) {
    case Kind::Gray8: b = kittest::make(w, h, 8, kit::OrderGray); break;
    case Kind::Palette8: b = kittest::make(w, h, 8, kit::OrderBgr, palette.data()); break;
    case Kind::Deep12: b = kittest::make(w, h, 12); break;
    case Kind::Deep16: b = kittest::make(w, h, 16, kit::OrderGray); break;
    default: b = kittest::make(w, h, 24); break;
    }
    auto level = [&](int x, int y, int top) {
        const int base = ((x * 37 + y * 11) % 9) * top / 8;
        const int noise = int(random() % 5) * top / 40;
        return std::min(top, (random() % 4 == 0 ? int(random() % (top + 1)) : base) + noise);
    };
    kittest::paintRaw(b, [&](int x, int y) -> std::uint32_t {
        switch (k) {
        case Kind::Gray8: return std::uint32_t(level(x, y, 255));
        case Kind::Palette8: return std::uint32_t(level(x, y, 255));
        case Kind::Deep12: return std::uint32_t(level(x, y, 4095)) << 4;
        case Kind::Deep16: return std::uint32_t(level(x, y, 65535));
        default: return KitRgb(level(x, y, 255), level(y, x, 255), level(x + y, x, 255));
        }
    });
    return b;
}

inline bool IsColor(Kind k) { return k == Kind::Palette8 || k == Kind::Rgb24; }

// The channel values of a bitmap of the kind (paletted pixels through their palette).
inline Img Read(const KitBitmap& b, Kind k)
{
    Img m;
    m.w = b.width;
    m.h = b.height;
    m.ch = IsColor(k) ? 3 : 1;
    m.max = k == Kind::Deep12 ? 4095 : k == Kind::Deep16 ? 65535 : 255;
    m.v.resize(std::size_t(m.w * m.h * m.ch));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            const std::uint32_t raw = kittest::at(b, x, y);
            switch (k) {
            case Kind::Gray8: m.at(x, y, 0) = int(raw); break;
            case Kind::Deep12: m.at(x, y, 0) = int(raw >> 4); break;
            case Kind::Deep16: m.at(x, y, 0) = int(raw); break;
            case Kind::Palette8: {
                const KitRgbQuad& q = b.palette[raw];
                m.at(x, y, 0) = q.blue;
                m.at(x, y, 1) = q.green;
                m.at(x, y, 2) = q.red;
                break;
            }
            default:
                m.at(x, y, 0) = KitBlue(raw);
                m.at(x, y, 1) = KitGreen(raw);
                m.at(x, y, 2) = KitRed(raw);
                break;
            }
        }
    return m;
}

// What a paletted image shows after a filter: every colour the nearest entry of its
// palette (squared distance, the lower index on a tie).
inline Img Requantise(Img m, const std::vector<KitRgbQuad>& palette)
{
    for (int i = 0; i < m.w * m.h; ++i) {
        int* p = &m.v[std::size_t(i * 3)];
        int best = 0;
        long long bestDistance = -1;
        for (int e = 0; e < int(palette.size()); ++e) {
            const KitRgbQuad& q = palette[std::size_t(e)];
            const long long d = (long long)(p[0] - q.blue) * (p[0] - q.blue) + (long long)(p[1] - q.green) * (p[1] - q.green)
                                + (long long)(p[2] - q.red) * (p[2] - q.red);
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = e;
            }
        }
        const KitRgbQuad& q = palette[std::size_t(best)];
        p[0] = q.blue;
        p[1] = q.green;
        p[2] = q.red;
    }
    return m;
}

// The nearest integer of num / den, halves to the even one.
inline long long RoundHalfEven(long long num, long long den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    long long f = num / den;
    if (num % den < 0)
        --f;
    const long long twice = 2 * (num - f * den);
    if (twice > den || (twice == den && (f % 2 != 0)))
        ++f;
    return f;
}

inline int Clamp(long long v, int max) { return int(std::clamp<long long>(v, 0, max)); }

// The first position where two images differ, for a readable failure.
inline std::string FirstDifference(const Img& got, const Img& want)
{
    if (got.w != want.w || got.h != want.h || got.ch != want.ch)
        return "shapes differ";
    for (int y = 0; y < got.h; ++y)
        for (int x = 0; x < got.w; ++x)
            for (int c = 0; c < got.ch; ++c)
                if (got.get(x, y, c) != want.get(x, y, c))
                    return "at " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c)
                           + ": got " + std::to_string(got.get(x, y, c)) + ", want " + std::to_string(want.get(x, y, c));
    return {};
}

} // namespace reftest
