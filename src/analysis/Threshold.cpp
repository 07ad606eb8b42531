/*
 * Turns intensity or hue-and-saturation ranges into a one-bit selection plane, row by row. The
 * ranges must be set before a test or ApplyThreshold runs; until then no range matches. Where a
 * pixel has at most 256 possible values, the range tests run once ahead of the row loop and fill
 * tables, while hue and saturation of true-colour pixels are worked out pixel by pixel. The 8-bit
 * path gathers one byte per pixel and packs eight at a time; the colour path sets bits directly in
 * a cleared row.
 */
#include "Threshold.h"

#include "ObjectMap.h"

#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "pixels/ColorArithmetic.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
constexpr int kProgressApplying = 20033;
} // namespace

// Keeps the pointer and makes no copy, so the array must outlive every later test. A null array
// counts as no ranges, whatever `count` says.
void CThresholder::SetRanges(const CThresholdRange* ranges, int count, bool includeMono)
{
    m_ranges = ranges;
    m_count = ranges ? count : 0;
    m_includeMono = includeMono;
}

bool CThresholder::IsIntensityInRanges(int intensity) const
{
    // Only the low 16 bits are compared: 65541 tests as 5, and -1 as 65535.
    const int v = intensity & 0xFFFF;
    for (int i = 0; i < m_count; ++i)
        if (m_ranges[i].left <= v && v <= m_ranges[i].right)
            return true;
    return false;
}

bool CThresholder::IsColorInRanges(std::uint16_t red, std::uint16_t green, std::uint16_t blue) const
{
    bool grey = false;
    const double hue = RgbToHue(red, green, blue, &grey);
    // A grey has no hue to compare, so the include-mono choice alone decides it and the ranges are
    // not consulted.
    if (grey)
        return m_includeMono;
    // Hue and saturation are rounded before the compare: hue 41.6 becomes 42, which a range with
    // left 42 takes and one with right 42 does not.
    const int h = int(std::trunc(hue + 0.5));
    const int s = int(std::trunc(RgbToSaturation(red, green, blue) + 0.5));
    for (int i = 0; i < m_count; ++i) {
        const CThresholdRange& r = m_ranges[i];
        if (r.left <= h && h < r.right && r.top <= s && s < r.bottom)
            return true;
    }
    return false;
}

int CThresholder::ApplyThreshold(const KitBitmap& source, KitBitmap& plane, const AnalysisProgress& progress) const
{
    const int w = source.width, h = source.height;
    const int bpp = source.bitsPerPixel;
    if ((bpp != 8 && bpp != 24 && bpp != 32) || !IsWholeRecord(source, bpp) || !IsWholeRecord(plane, 1)
        || plane.width != w || plane.height != h)
        return kMsgNoMemory;
    const CIntensityWeights weights = CIntensityWeights::Current();
    // An 8-bit source is decided once per palette entry.
    std::array<std::uint8_t, 256> byIndex{};
    if (bpp == 8) {
        for (int i = 0; i < 256; ++i) {
            // An index beyond a short palette stands for the grey of its own value.
            KitRgbQuad q{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
            if (std::size_t(i) < source.palette.size())
                q = source.palette[std::size_t(i)];
            byIndex[std::size_t(i)] = m_intensityMode ? IsIntensityInRanges(weights.Apply(q.red, q.green, q.blue))
                                                      : IsColorInRanges(q.red, q.green, q.blue);
        }
    }
    // The selected indexes as runs (first index, length - 1), for the row compare.
    constexpr std::size_t kMaxRuns = 4;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> runs;
    // Collecting stops at the fifth run, which already rules out the row compare; the list may
    // then be incomplete and only byIndex is used.
    for (int i = 0; i < 256 && runs.size() <= kMaxRuns; ++i) {
        if (!byIndex[std::size_t(i)])
            continue;
        int j = i;
        while (j + 1 < 256 && byIndex[std::size_t(j + 1)])
            ++j;
        runs.emplace_back(std::uint8_t(i), std::uint8_t(j - i));
        i = j;
    }
    // Padded to whole bytes, so that the packing reads no garbage.
    std::vector<std::uint8_t> selected(std::size_t((w + 7) / 8 * 8), 0);
    // Intensities of colour pixels lie in 0..255 while the weights are sane; others are
    // tested one by one.
    std::array<std::uint8_t, 256> byIntensity{};
    for (int v = 0; v < 256; ++v)
        byIntensity[std::size_t(v)] = IsIntensityInRanges(v);
    const int bytes = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
        if (y % 10 == 0)
            OfferProgress(progress, y, h - 1, [] { return StringTable::Get(kProgressApplying); });
        const std::uint8_t* in = source.row(y);
        std::uint8_t* out = plane.row(y);
        // The colour branch only sets bits, so old selections would survive without this.
        std::memset(out, 0, std::size_t(plane.bytesPerLine));
        if (bpp == 8) {
            if (runs.size() <= kMaxRuns) {
                // A few runs of selected indexes: compare whole rows, which vectorises.
                std::fill(selected.begin(), selected.end(), 0);
                // The subtraction wraps in eight bits, so one compare checks both ends. With low
                // 100 and span 20, index 120 gives 20 and is selected; 121 gives 21 and 99 gives
                // 255, so neither is.
                for (const auto& [low, span] : runs)
                    for (int x = 0; x < w; ++x)
                        selected[std::size_t(x)] |= std::uint8_t(std::uint8_t(in[x] - low) <= span);
            } else {
                for (int x = 0; x < w; ++x)
                    selected[std::size_t(x)] = byIndex[in[x]];
            }
            for (int b = 0; b < bytes; ++b) {
                // Each entry must be exactly 0 or 1, or the shifts would spill into neighbouring
                // pixels.
                const std::uint8_t* s8 = selected.data() + 8 * b;
                out[b] = std::uint8_t(s8[0] << 7 | s8[1] << 6 | s8[2] << 5 | s8[3] << 4 | s8[4] << 3 | s8[5] << 2
                                      | s8[6] << 1 | s8[7]);
            }
            continue;
        }
        const int step = bpp / 8;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = in + std::size_t(x) * std::size_t(step);
            bool selected;
            if (m_intensityMode) {
                const int v = weights.Apply(p[2], p[1], p[0]);
                selected = v >= 0 && v < 256 ? byIntensity[std::size_t(v)] != 0 : IsIntensityInRanges(v);
            } else {
                selected = IsColorInRanges(p[2], p[1], p[0]);
            }
            if (selected)
                out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
    }
    return 0;
}
