#pragma once
// Small builders shared by the kernel, geometry and paint tests.
#include "kit/Kit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kittest {

inline KitBitmap make(int width, int height, int bpp, int order = kit::OrderBgr, const KitRgbQuad* palette = nullptr)
{
    KitBitmap b;
    const int rc = KitCreateBitmap(&b, 1, width, height, bpp, order, palette);
    EXPECT_EQ(rc, kit::Ok) << width << "x" << height << "x" << bpp;
    return b;
}

// Stored value of a pixel (index, word or COLORREF); fails the test on error.
inline std::uint32_t at(const KitBitmap& b, int x, int y)
{
    const std::int64_t v = KitGetPixelIndex(&b, y, x);
    EXPECT_GE(v, 0) << "pixel " << x << "," << y;
    return std::uint32_t(v);
}

// Fills every pixel with f(x, y) as a stored value, through rows so that the packing
// under test is the kernel's.
template <typename F>
void paintRaw(KitBitmap& b, F f)
{
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const std::uint32_t v = f(x, y);
            std::uint8_t* row = b.row(y);
            switch (b.bitsPerPixel) {
            case 1: row[x >> 3] = std::uint8_t((row[x >> 3] & ~(0x80 >> (x & 7))) | ((v & 1) << (7 - (x & 7)))); break;
            case 4: row[x >> 1] = (x & 1) ? std::uint8_t((row[x >> 1] & 0xF0) | (v & 15)) : std::uint8_t((row[x >> 1] & 0x0F) | ((v & 15) << 4)); break;
            case 8: row[x] = std::uint8_t(v); break;
            case 16: row[2 * x] = std::uint8_t(v); row[2 * x + 1] = std::uint8_t(v >> 8); break;
            case 24: row[3 * x] = std::uint8_t(KitBlue(v)); row[3 * x + 1] = std::uint8_t(KitGreen(v)); row[3 * x + 2] = std::uint8_t(KitRed(v)); break;
            default: row[4 * x] = std::uint8_t(KitBlue(v)); row[4 * x + 1] = std::uint8_t(KitGreen(v)); row[4 * x + 2] = std::uint8_t(KitRed(v)); break;
            }
        }
}

// Installs a status callback for one scope and restores the previous one.
class ScopedCallback {
public:
    explicit ScopedCallback(KitProgressCallback cb) : m_previous(KitSetProgressCallback(std::move(cb))) {}
    ~ScopedCallback() { KitSetProgressCallback(std::move(m_previous)); }
private:
    KitProgressCallback m_previous;
};

// A callback that stops at the first report past `stopAt` percent and counts calls.
struct Canceller {
    int stopAt = 0;
    int calls = 0;
    KitProgressCallback callback()
    {
        return [this](int percent) {
            ++calls;
            return percent >= stopAt ? kit::ErrUserCancel : kit::Ok;
        };
    }
};

} // namespace kittest
