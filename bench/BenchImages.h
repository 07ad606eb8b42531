#pragma once
// Images several benchmarks load: the same pixels wherever they are timed.
#include "kit/Kit.h"

#include <cstdint>

// A 16-bit grey ramp with a little noise, so that no file format can pack it to nothing.
inline KitBitmap GreyRamp16(int size)
{
    KitBitmap grey;
    KitCreateBitmap(&grey, 0, size, size, 16, kit::OrderGray);
    std::uint32_t seed = 1;
    for (int y = 0; y < size; ++y) {
        auto* w = reinterpret_cast<std::uint16_t*>(grey.row(y));
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            w[x] = std::uint16_t((x + y) * 4 + (seed >> 28));
        }
    }
    return grey;
}

// Smooth 12-bit structure with noise, as a microscope camera gives it.
inline KitBitmap Microscope12(int size)
{
    KitBitmap b;
    KitCreateBitmap(&b, 0, size, size, 12, kit::OrderGray);
    std::uint32_t seed = 1;
    for (int y = 0; y < size; ++y) {
        std::uint8_t* row = b.row(y);
        for (int x = 0; x < size; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t v = std::uint32_t(((x / 40 + y / 25) * 37) % 3500 + (seed >> 25)) & 0xFFF;
            const std::uint32_t word = v << 4; // 12-bit words keep their value in bits 4..15
            row[2 * x] = std::uint8_t(word & 255);
            row[2 * x + 1] = std::uint8_t(word >> 8);
        }
    }
    return b;
}
