/*
 * Finds and counts runs of set pixels in a packed row, 64 pixels at a time. PlaneBits supplies a
 * word starting at a given pixel, with zeros past the row's end, and leading trims the last word
 * so that pixels from x1 on are ignored. Run ends are exclusive.
 */
#include "PlaneRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

std::uint64_t loadWord(const std::uint8_t* row, int byteIndex, int bytes)
{
    std::uint64_t w = 0;
    if (byteIndex + 8 <= bytes) {
        std::memcpy(&w, row + byteIndex, 8);
        return __builtin_bswap64(w);
    }
    for (int i = 0; i < 8; ++i)
        w = (w << 8) | (byteIndex + i < bytes ? row[byteIndex + i] : 0);
    return w;
}

// Keeps the first `valid` bits of a word.
std::uint64_t leading(std::uint64_t w, int valid) { return valid >= 64 ? w : w & ~(~std::uint64_t(0) >> valid); }

} // namespace

std::uint64_t PlaneBits(const std::uint8_t* row, int bytes, int x)
{
    const int byte = x >> 3, shift = x & 7;
    std::uint64_t w = loadWord(row, byte, bytes);
    if (shift) {
        const std::uint8_t next = byte + 8 < bytes ? row[byte + 8] : 0;
        // A start inside a byte shifts that many bits out at the top; the ninth byte refills the
        // bottom, at x = 3 with its top 3 bits.
        w = (w << shift) | (next >> (8 - shift));
    }
    return w;
}

void FindPlaneRuns(const std::uint8_t* row, int bytes, int x0, int x1, std::vector<PlaneRun>& runs)
{
    runs.clear();
    bool inRun = false;
    int start = 0;
    for (int base = x0; base < x1; base += 64) {
        std::uint64_t bits = leading(PlaneBits(row, bytes, base), x1 - base);
        if (!inRun && bits == 0)
            continue;
        if (inRun && bits == ~std::uint64_t(0))
            continue;
        int pos = 0;
        while (pos < 64) {
            if (!inRun) {
                if (bits == 0)
                    break;
                const int z = std::countl_zero(bits);
                pos += z;
                bits <<= z;
                inRun = true;
                start = base + pos;
            } else {
                const int o = std::min(std::countl_one(bits), 64 - pos);
                pos += o;
                // Shifting a 64-bit value by 64 is undefined in C++, hence the separate case.
                bits = o >= 64 ? 0 : bits << o;
                // A run that reaches the word's end stays open: with x0 = 0, pixels 60 to 69 start
                // in the first word and are stored from the second as {60, 70}.
                if (pos < 64) {
                    inRun = false;
                    runs.push_back({start, base + pos});
                }
            }
        }
    }
    if (inRun)
        runs.push_back({start, x1});
}

int CountPlaneBits(const std::uint8_t* row, int bytes, int x0, int x1)
{
    int n = 0;
    for (int x = x0; x < x1; x += 64)
        n += std::popcount(leading(PlaneBits(row, bytes, x), x1 - x));
    return n;
}
