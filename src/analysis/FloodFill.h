#pragma once
// The region a fill grows from a seed: the 8-connected pixels at or beyond a level (dark
// objects: intensity at most the level; light objects: at least), found run by run along
// the rows. Intensities are the image's GetIntensity values.
#include "AnalysisProgress.h"

#include "kit/KitBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class CFillIntensityRows;
class CTeskBitmap;
class CTeskOverlay;

struct CFillLevelRequest {
    bool dark = true;
    bool absolute = false;
    int manualLevel = 0;
    int percentRange = 50; // 0 or less means 50, more than 100 means 100
};

// The level of a fill seeded at (x, y), which lies in the image: the manual level (cut to
// the image's intensities, 0..255 or those of its deep-grey bits), or the seed plus the percentage of its distance to the brightest pixel of
// its row (dark objects) or the darkest plus that of the seed's distance to it (light
// objects). Returns 0 with *level; kMsgAboveManualThreshold or kMsgBelowManualThreshold
// (not reported) when the seed lies beyond a manual level. An automatic level within 30 of
// the row's extreme sets *question to kMsgFillRangeSmallDark or kMsgFillRangeSmallLight,
// for the caller to ask before it goes on; otherwise *question is 0.
int ComputeFillLevel(const CTeskBitmap& image, int x, int y, const CFillLevelRequest& request, std::uint16_t* level,
                     int* question);

class CFloodFill {
public:
    // `work` is a plane of the image's size; the region's pixels are set in it.
    CFloodFill(const CTeskBitmap& image, CTeskOverlay& work);
    ~CFloodFill();
    CFloodFill(const CFloodFill&) = delete;
    CFloodFill& operator=(const CFloodFill&) = delete;

    // Offered every 20 runs with (runs mod 1000, 1000); false stops the fill.
    void SetProgress(AnalysisProgress progress) { m_progress = std::move(progress); }
    // 0 once the region is complete (a seed that is not inside fills nothing); kMsgCancelled
    // when the progress said stop; kMsgNoMemory (reported).
    int Run(int x, int y, bool dark, std::uint16_t level);
    // The bounds of the pixels filled so far, right and bottom exclusive; empty before.
    KitRect Bounds() const;
    long long PixelCount() const { return m_pixels; }

private:
    struct Segment {
        int first, last, y;
    };
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::uint8_t* Row(int y);
    void Classify(int y, int x0, int x1);
    // The first and last pixel of the inside run through (x, y), which is inside.
    int RunStart(int y, int x);
    int RunEnd(int y, int x);
    void FillRun(int first, int last, int y);
    void SearchRow(const Segment& parent, int y);

    std::unique_ptr<CFillIntensityRows> m_reader;
    CTeskOverlay& m_work;
    int m_width = 0, m_height = 0;
    bool m_dark = true;
    std::uint16_t m_level = 0;
    // One byte per pixel, by block of a row as blocks are reached: 1 outside, 2 inside, 3
    // filled.
    std::unique_ptr<std::uint8_t, FreeDeleter> m_state;
    std::vector<std::uint8_t> m_classified; // by row and block
    int m_blocksPerRow = 0;
    std::vector<std::uint16_t> m_row;
    std::vector<Segment> m_stack;
    AnalysisProgress m_progress;
    KitRect m_bounds;
    long long m_pixels = 0;
};
