#pragma once
#include <cstdint>
#include <memory>
#include <vector>

// The kit's bitmap record. Top-down rows padded to 4 bytes; 24- and 32-bit pixels in
// B, G, R (, X) order; one-bit rows with the leftmost pixel in bit 7; four-bit rows with
// the leftmost pixel in the high nibble; 16-bit colour is RGB555 little-endian; deep grey
// (10, 12, 16 bits) is one little-endian 16-bit word per pixel, flagged by `gray`.
struct KitRgbQuad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    friend bool operator==(const KitRgbQuad&, const KitRgbQuad&) = default;
};

// COLORREF: red in the low byte.
using KitColorRef = std::uint32_t;
constexpr KitColorRef KitRgb(int r, int g, int b) { return KitColorRef(r & 255) | (KitColorRef(g & 255) << 8) | (KitColorRef(b & 255) << 16); }
constexpr int KitRed(KitColorRef c) { return int(c & 255); }
constexpr int KitGreen(KitColorRef c) { return int((c >> 8) & 255); }
constexpr int KitBlue(KitColorRef c) { return int((c >> 16) & 255); }

struct KitRect {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

struct KitBitmap {
    enum : std::uint32_t { FlagAllocated = 1 };

    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;   // 1, 4, 8, 16, 24, 32
    int bytesPerLine = 0;   // ((width * bitsPerPixel + 31) / 32) * 4
    std::uint32_t flags = 0;
    bool gray = false;      // grey image: 8-bit grey ramp, or deep grey at 16 bits
    int significantBits = 0; // deep grey: 10, 12 or 16; 0 otherwise
    std::vector<KitRgbQuad> palette; // up to 256 entries, for 1, 4 and 8 bits
    std::vector<std::uint8_t> data;  // height * bytesPerLine
    bool hasRegion = false;
    KitRect region;          // optional rectangle region (KitSetRectRegion)
    // Deep-grey display window (KitSetPaintWindowLevel): value bits paintLowBit..paintHighBit
    // are shown, optionally through paintLut; -1 means all significant bits.
    int paintLowBit = -1;
    int paintHighBit = -1;
    std::vector<KitRgbQuad> paintLut;

    bool allocated() const { return (flags & FlagAllocated) != 0; }
    std::uint8_t* row(int y) { return data.data() + std::size_t(y) * std::size_t(bytesPerLine); }
    const std::uint8_t* row(int y) const { return data.data() + std::size_t(y) * std::size_t(bytesPerLine); }
};

constexpr int KitBytesPerLine(int width, int bitsPerPixel)
{
    return int(((std::int64_t(width) * bitsPerPixel + 31) / 32) * 4);
}
