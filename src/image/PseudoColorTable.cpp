/*
 * Fills the 256 palette entries in the constructor, by a formula chosen by kind; afterwards the
 * table is only read. In kinds 1 to 7 the cycles spread a pattern or its bands over the table,
 * while the worksheet kinds use the column numbers and the reader instead. An unknown kind leaves
 * the table black.
 */
#include "PseudoColorTable.h"

#include "pixels/ColorArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// KitRgbQuad holds blue first, so the order is turned round here.
KitRgbQuad rgb(int r, int g, int b) { return {std::uint8_t(b), std::uint8_t(g), std::uint8_t(r), 0}; }

constexpr int kBands[16][3] = {
    {0, 0, 0},       {0, 0, 127},     {0, 127, 0},     {0, 127, 127},   {127, 0, 0},     {127, 0, 127},
    {127, 127, 0},   {127, 127, 127}, {127, 127, 255}, {127, 255, 127}, {127, 255, 255}, {255, 127, 127},
    {255, 127, 255}, {255, 255, 127}, {255, 255, 255}, {255, 0, 0},
};

constexpr double kSpiralStep = 0.024543692606170314; // 2 pi / 256

// A number of the worksheet as a channel: truncated, its low 8 bits.
std::uint8_t lowByte(double v)
{
    // Converting NaN, infinity or a number beyond 64 bits to an integer is undefined, so these
    // give 0.
    if (!std::isfinite(v) || std::fabs(v) > 9e18)
        return 0;
    // 300.7 gives 44, and -1 gives 255.
    return std::uint8_t(static_cast<std::int64_t>(std::trunc(v)) & 255);
}

} // namespace

CPseudoColorTable::CPseudoColorTable(int kind, int cycles, int redColumn, int greenColumn, int blueColumn,
                                     const CellReader& cells)
{
    // Entries per cycle, rounded down; it is 0 for more than 256 cycles, and kinds 1 and 3 then
    // stay black.
    const int w = cycles > 0 ? 256 / cycles : 0;
    switch (kind) {
    case 0:
        for (int i = 0; i < 256; ++i)
            m_entries[std::size_t(i)] = rgb(i, i, i);
        break;
    case 1:
    case 3:
        // 3 cycles give w = 85 and fill entries 0 to 254; entry 255 stays black.
        for (int c = 0; c < cycles && w > 0; ++c)
            for (int j = 0; j < w; ++j) {
                const int* band = kBands[c % 16];
                const bool white = j >= w / 2;
                m_entries[std::size_t(c * w + j)] = kind == 1 ? (white ? rgb(255, 255, 255) : rgb(0, 0, 0))
                                                              : rgb(band[0], band[1], band[2]);
            }
        break;
    case 2:
        for (int i = 0; i < 256; ++i) {
            // The product is 64-bit so that it cannot overflow. With 2 cycles entry 130 gives 260
            // % 256 = 4.
            const int v = int((long long)i * cycles % 256);
            m_entries[std::size_t(i)] = rgb(v, v, v);
        }
        break;
    case 4: {
        const int step = std::max(1, w);
        for (int i = 0; i < 256; ++i) {
            // With 4 cycles step is 64, and entry 100 gets hue 64, saturation 36 * 101 / 64 = 56
            // and lightness 141 / 2 = 70.
            const int hue = (i / step) * step;
            const int saturation = ((i % step) * 101) / step;
            const int lightness = ((saturation * 256) / 101) / 2;
            std::uint16_t r = 0, g = 0, b = 0;
            HlsToRgb(hue, saturation, lightness, false, &r, &g, &b);
            m_entries[std::size_t(i)] = rgb(r & 255, g & 255, b & 255);
        }
        break;
    }
    case 5:
    case 6:
    case 7: {
        double angle = 0;
        for (int i = 0; i < 256; ++i, angle += cycles * kSpiralStep) {
            // The factor is 255 / 256, so the ramp ends at 254, which is also the peak of the two
            // waves, 2 * 127.
            const int ramp = int(std::trunc(i * 0.99609375));
            const int c = int(std::trunc((std::cos(angle) + 1) * 127));
            const int s = int(std::trunc((std::sin(angle) + 1) * 127));
            m_entries[std::size_t(i)] = kind == 5 ? rgb(ramp, c, s) : kind == 6 ? rgb(c, ramp, s) : rgb(c, s, ramp);
        }
        break;
    }
    case kMonoColumns:
    case kColorColumns:
        // Both kinds read three columns here, so a grey table needs the same column number passed
        // three times. Without a reader the table stays black.
        for (int i = 0; i < 256 && cells; ++i)
            m_entries[std::size_t(i)] = {lowByte(cells(blueColumn, i)), lowByte(cells(greenColumn, i)),
                                         lowByte(cells(redColumn, i)), 0};
        break;
    default:
        break;
    }
}
