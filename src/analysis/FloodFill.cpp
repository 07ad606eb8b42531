/*
 * Grows a region from a seed pixel by whole horizontal runs instead of single pixels.
 * ComputeFillLevel picks the threshold, and CFloodFill::Run then fills the seed's run and works
 * through a stack of filled runs, searching the rows below and above each for inside runs that
 * touch it. A byte per pixel holds the state, and pixels are compared with the level in blocks,
 * when the search first reaches them. CFillIntensityRows supplies the intensities or, for 8-bit
 * images, the states directly. Filled spans go to the work overlay as they are found.
 */
#include "FloodFill.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "pixels/ColorArithmetic.h"
#include "pixels/TeskBitmap.h"
#include "pixels/TeskOverlay.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int kTextFilling = 20389;
constexpr int kSmallRange = 30;
constexpr int kProgressRuns = 20;
// None of the states is 0, the value of a pixel whose block has not been classified yet.
constexpr std::uint8_t kOutside = 1, kInside = 2, kFilled = 3;
// Rows are classified in blocks of pixels as the fill reaches them.
constexpr int kBlock = 256;

} // namespace

// The intensities of a row, as CTeskBitmap::GetIntensity gives them one by one.
class CFillIntensityRows {
public:
    // Chooses how rows are read. Deep grey and the formats not handled here stay Generic and go
    // through GetIntensity pixel by pixel. The weights are taken once, so a later change of the
    // current weights does not reach this object. Image and record are held by reference and must
    // outlive it.
    explicit CFillIntensityRows(const CTeskBitmap& image) : m_image(image), m_record(*image.Record())
    {
        const CIntensityWeights weights = CIntensityWeights::Current();
        if (image.IsDeepGray())
            return;
        if ((m_record.bitsPerPixel == 24 || m_record.bitsPerPixel == 32) && !m_record.gray) {
            m_kind = Bgr;
            m_weights = weights;
        } else if (m_record.bitsPerPixel == 8) {
            m_kind = Lookup;
            for (int v = 0; v < 256; ++v) {
                const KitRgbQuad q = std::size_t(v) < m_record.palette.size() ? m_record.palette[std::size_t(v)] : KitRgbQuad{};
                m_lut[v] = std::uint16_t(weights.Apply(q.red, q.green, q.blue));
                // Equal neighbours still count as rising; a single fall forces the table lookup
                // for good.
                if (v > 0 && m_lut[v] < m_lut[v - 1])
                    m_rising = false;
            }
        }
    }

    // For images read through a table: state[x] = inside or outside of pixels x0..x1 of
    // row y straight from their index. False for the others.
    bool Classify(int y, int x0, int x1, bool dark, std::uint16_t level, std::uint8_t inside, std::uint8_t outside,
                  std::uint8_t* state)
    {
        if (m_kind != Lookup)
            return false;
        // The inside table is rebuilt only for a new direction or level. The two state codes are
        // not part of this test, so one object must be given the same codes in every call.
        if (!m_insideValid || m_insideDark != dark || m_insideLevel != level) {
            int count = 0;
            for (int v = 0; v < 256; ++v) {
                const bool in = dark ? m_lut[v] <= level : m_lut[v] >= level;
                m_inside[v] = in ? inside : outside;
                count += in;
            }
            m_insideValid = true;
            m_insideDark = dark;
            m_insideLevel = level;
            // With intensities rising with the index (a grey palette) the inside indexes are
            // those up to or from one index, compared faster than looked up.
            m_insideBelow = m_rising ? (dark ? count : 256 - count) : -1;
        }
        const std::uint8_t* row = m_record.row(y);
        if (m_insideBelow < 0) {
            for (int x = x0; x <= x1; ++x)
                state[x] = m_inside[row[x]];
        } else {
            // With a palette where index equals intensity and level 100, dark counts 101 inside
            // entries, so indexes below 101 are inside. Light counts 156, so t = 256 - 156 = 100
            // and indexes below 100 are outside.
            const int t = m_insideBelow;
            const std::uint8_t yes = dark ? inside : outside, no = dark ? outside : inside;
            for (int x = x0; x <= x1; ++x)
                state[x] = row[x] < t ? yes : no;
        }
        return true;
    }

    // The intensities of pixels x0..x1 of row y into out[x0..x1].
    void Read(int y, int x0, int x1, std::uint16_t* out) const
    {
        const std::uint8_t* row = m_record.row(y);
        switch (m_kind) {
        case Bgr: {
            const int step = m_record.bitsPerPixel / 8;
            for (int x = x0; x <= x1; ++x) {
                const std::uint8_t* p = row + std::size_t(x) * std::size_t(step);
                // The bytes lie in the order blue, green, red, while the weights take red first.
                out[x] = std::uint16_t(m_weights.Apply(p[2], p[1], p[0]));
            }
            break;
        }
        case Lookup:
            for (int x = x0; x <= x1; ++x)
                out[x] = m_lut[row[x]];
            break;
        default:
            for (int x = x0; x <= x1; ++x)
                out[x] = std::uint16_t(m_image.GetIntensity(x, y));
            break;
        }
    }

private:
    enum Kind { Generic, Bgr, Lookup };
    const CTeskBitmap& m_image;
    const KitBitmap& m_record;
    Kind m_kind = Generic;
    CIntensityWeights m_weights;
    std::uint16_t m_lut[256] = {};
    std::uint8_t m_inside[256] = {};
    bool m_rising = true;
    int m_insideBelow = -1; // dark: inside below it; light: outside below it; -1: look up
    bool m_insideValid = false;
    bool m_insideDark = false;
    std::uint16_t m_insideLevel = 0;
};

int ComputeFillLevel(const CTeskBitmap& image, int x, int y, const CFillLevelRequest& request, std::uint16_t* level,
                     int* question)
{
    *question = 0;
    const int s = image.GetIntensity(x, y);
    if (request.absolute) {
        // A level beyond the image's intensities would refuse every light seed.
        const int top = image.IsDeepGray() ? (1 << std::min(image.BitsPerPixel(), 16)) - 1 : 255;
        const int manual = std::clamp(request.manualLevel, 0, top);
        *level = std::uint16_t(manual);
        if (request.dark && s > manual)
            return kMsgAboveManualThreshold;
        if (!request.dark && s < manual)
            return kMsgBelowManualThreshold;
        return 0;
    }
    const int p = request.percentRange <= 0 ? 50 : std::min(request.percentRange, 100);
    std::vector<std::uint16_t> row(std::size_t(std::max(image.Width(), 1)));
    // Read fills by absolute column, so the buffer needs the full image width.
    CFillIntensityRows(image).Read(y, 0, image.Width() - 1, row.data());
    // The seed belongs to the row, so d is not negative and the level lies between the seed and
    // the row's extreme. With extremes 40 and 200, the seed at the far end and 25 percent, both
    // kinds give 80: dark 40 + 160 * 25 / 100, light the same from the minimum. A higher
    // percentage therefore widens a dark fill but narrows a light one.
    if (request.dark) {
        const int m = *std::max_element(row.begin(), row.begin() + image.Width());
        const int d = m - s;
        // The question does not stop the computation: the level is still set and 0 returned.
        if (d < kSmallRange)
            *question = kMsgFillRangeSmallDark;
        *level = std::uint16_t(s + d * p / 100);
    } else {
        const int m = *std::min_element(row.begin(), row.begin() + image.Width());
        const int d = s - m;
        if (d < kSmallRange)
            *question = kMsgFillRangeSmallLight;
        *level = std::uint16_t(m + d * p / 100);
    }
    return 0;
}

CFloodFill::CFloodFill(const CTeskBitmap& image, CTeskOverlay& work)
    : m_reader(std::make_unique<CFillIntensityRows>(image)), m_work(work), m_width(image.Width()),
      m_height(image.Height())
{
}

// Defined here because the unique_ptr needs the complete CFillIntensityRows to delete it.
CFloodFill::~CFloodFill() = default;

KitRect CFloodFill::Bounds() const { return m_pixels ? m_bounds : KitRect{}; }

std::uint8_t* CFloodFill::Row(int y) { return m_state.get() + std::size_t(y) * std::size_t(m_width); }

void CFloodFill::Classify(int y, int x0, int x1)
{
    std::uint8_t* done = m_classified.data() + std::size_t(y) * std::size_t(m_blocksPerRow);
    for (int block = x0 / kBlock; block <= x1 / kBlock; ++block) {
        // Besides saving work, this protects the fill: classifying a block again would turn filled
        // pixels back into inside ones, and their runs would be found again.
        if (done[block])
            continue;
        done[block] = 1;
        // In a row 600 pixels wide, block 2 covers 512 to 599.
        const int first = block * kBlock, last = std::min(first + kBlock, m_width) - 1;
        std::uint8_t* state = Row(y);
        if (m_reader->Classify(y, first, last, m_dark, m_level, kInside, kOutside, state))
            continue;
        m_reader->Read(y, first, last, m_row.data());
        const std::uint16_t* v = m_row.data();
        const std::uint16_t level = m_level;
        if (m_dark)
            for (int x = first; x <= last; ++x)
                state[x] = v[x] <= level ? kInside : kOutside;
        else
            for (int x = first; x <= last; ++x)
                state[x] = v[x] >= level ? kInside : kOutside;
    }
}

// Walks left block by block, classifying each before its states are read. From x = 300 the first
// stop is 256; if all pixels down to there are inside, the outer loop goes on with block 0. Ending
// above the stop means a pixel that is not inside was met.
int CFloodFill::RunStart(int y, int x)
{
    const std::uint8_t* state = Row(y);
    while (x > 0) {
        Classify(y, x - 1, x - 1);
        const int stop = (x - 1) / kBlock * kBlock;
        while (x > stop && state[x - 1] == kInside)
            --x;
        if (x > stop)
            break;
    }
    return x;
}

int CFloodFill::RunEnd(int y, int x)
{
    const std::uint8_t* state = Row(y);
    while (x + 1 < m_width) {
        Classify(y, x + 1, x + 1);
        const int stop = std::min((x + 1) / kBlock * kBlock + kBlock, m_width) - 1;
        // Eight pixels at a time while all are inside.
        constexpr std::uint64_t kAllInside = 0x0101010101010101ull * kInside;
        // The bound keeps the eight bytes within the block just classified. memcpy allows any
        // alignment, and as all eight bytes are equal the byte order does not matter.
        while (x + 8 <= stop) {
            std::uint64_t next;
            std::memcpy(&next, state + x + 1, sizeof next);
            if (next != kAllInside)
                break;
            x += 8;
        }
        while (x < stop && state[x + 1] == kInside)
            ++x;
        if (x < stop)
            break;
    }
    return x;
}

void CFloodFill::FillRun(int first, int last, int y)
{
    // Marking comes before the run is searched from, so no later search finds it again. Each pixel
    // is thus filled once, and the stack must run empty.
    std::memset(Row(y) + first, kFilled, std::size_t(last - first + 1));
    m_work.PutSpan(y, first, last, true);
    if (m_pixels == 0) {
        m_bounds = {first, y, last + 1, y + 1};
    } else {
        m_bounds.left = std::min(m_bounds.left, first);
        m_bounds.right = std::max(m_bounds.right, last + 1);
        m_bounds.top = std::min(m_bounds.top, y);
        m_bounds.bottom = std::max(m_bounds.bottom, y + 1);
    }
    m_pixels += last - first + 1;
    m_stack.push_back({first, last, y});
}

// Every inside run of row y that touches the parent run, diagonals included.
void CFloodFill::SearchRow(const Segment& parent, int y)
{
    // One pixel more on either side brings in the diagonal neighbours: a parent of 10 to 20
    // searches 9 to 21.
    const int to = std::min(parent.last + 1, m_width - 1);
    int x = std::max(parent.first - 1, 0);
    Classify(y, x, to);
    std::uint8_t* state = Row(y);
    while (x <= to) {
        const void* found = std::memchr(state + x, kInside, std::size_t(to - x + 1));
        if (!found)
            return;
        const int at = int(static_cast<const std::uint8_t*>(found) - state);
        const int last = RunEnd(y, at);
        // The run may reach beyond the searched part on both sides, so both ends are looked for.
        // They must be known before FillRun overwrites the inside marks.
        FillRun(RunStart(y, at), last, y);
        // The pixel at last + 1 is known not to be inside, or lies past the row. A run of 15 to 30
        // found from 9 to 21 moves x to 32 and ends the loop.
        x = last + 2;
    }
}

int CFloodFill::Run(int x, int y, bool dark, std::uint16_t level)
{
    m_dark = dark;
    m_level = level;
    m_pixels = 0;
    m_bounds = {};
    // The overlay must match the image in size, since spans are written with image coordinates.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || !m_work.Exists() || m_work.Width() != m_width
        || m_work.Height() != m_height)
        return ReportError(kMsgInternal);
    try {
        // Rows are zero pages until reached, so a small region in a large image costs little.
        m_state.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(m_width) * std::size_t(m_height), 1)));
        if (!m_state)
            throw std::bad_alloc();
        m_blocksPerRow = (m_width + kBlock - 1) / kBlock;
        m_classified.assign(std::size_t(m_height) * std::size_t(m_blocksPerRow), 0);
        m_row.resize(std::size_t(m_width));
        m_stack.clear();
        m_stack.reserve(512);
        Classify(y, x, x);
        // Nothing is filled and the overlay is not marked as modified.
        if (Row(y)[x] != kInside)
            return 0;
        FillRun(RunStart(y, x), RunEnd(y, x), y);
        const QString text = m_progress ? StringTable::Get(kTextFilling) : QString();
        long long runs = 0;
        while (!m_stack.empty()) {
            // Runs are counted only when there is a progress function. On a stop the spans written
            // so far remain in the overlay, and Bounds and PixelCount describe them.
            if (m_progress && ++runs % kProgressRuns == 0 && !m_progress(int(runs % 1000), 1000, text))
                return kMsgCancelled;
            const Segment s = m_stack.back();
            m_stack.pop_back();
            // Both neighbours are searched, the parent's own row included, because a run longer
            // than its parent can touch further runs there. Those already filled no longer match
            // kInside.
            if (s.y + 1 < m_height)
                SearchRow(s, s.y + 1);
            if (s.y > 0)
                SearchRow(s, s.y - 1);
        }
    } catch (const std::bad_alloc&) {
        m_state.reset();
        return ReportError(kMsgNoMemory);
    }
    // Reached only by a completed fill; PutSpan alone is followed by no such notice when the fill
    // is cancelled.
    m_work.OnModified();
    m_work.SetModified(true);
    return 0;
}
