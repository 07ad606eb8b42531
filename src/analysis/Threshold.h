#pragma once
#include "AnalysisProgress.h"

#include "kit/KitBitmap.h"

#include <cstdint>

// One threshold range. Intensity: left..right inclusive. Colour: hue left..right-1 and
// saturation top..bottom-1 (half-open, as the dialogs and recorded macros encode it).
struct CThresholdRange {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Tests pixels against intensity or hue-by-saturation ranges and writes the selection
// into a one-bit plane. One instance per applied threshold; the ranges stay the caller's.
class CThresholder {
public:
    explicit CThresholder(bool intensityMode) : m_intensityMode(intensityMode) {}
    virtual ~CThresholder() = default;

    void SetRanges(const CThresholdRange* ranges, int count, bool includeMono);
    bool IsIntensityInRanges(int intensity) const;
    bool IsColorInRanges(std::uint16_t red, std::uint16_t green, std::uint16_t blue) const;

    // Replaces every pixel of `plane` (one bit, the source's size) by the test of the
    // source pixel. The source is 24 or 32 bits, or 8 bits through its palette; other
    // depths are converted to 24 bits by the caller. Returns 0, or kMsgNoMemory when the source
    // cannot be read this way. Progress is offered every tenth row and cannot cancel.
    int ApplyThreshold(const KitBitmap& source, KitBitmap& plane, const AnalysisProgress& progress = {}) const;

private:
    bool m_intensityMode;
    bool m_includeMono = false;
    const CThresholdRange* m_ranges = nullptr;
    int m_count = -1;
};
