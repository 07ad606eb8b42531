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
constexpr std::uint8_t kOutside = 1, kInside = 2, kFilled = 3;

} // namespace

// The intensities of a row, as CTeskBitmap::GetIntensity gives them one by one.
class CFillIntensityRows {
public:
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
            }
        }
    }

    void Read(int y, std::uint16_t* out) const
    {
        const int w = m_record.width;
        const std::uint8_t* row = m_record.row(y);
        switch (m_kind) {
        case Bgr: {
            const int step = m_record.bitsPerPixel / 8;
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* p = row + std::size_t(x) * std::size_t(step);
                out[x] = std::uint16_t(m_weights.Apply(p[2], p[1], p[0]));
            }
            break;
        }
        case Lookup:
            for (int x = 0; x < w; ++x)
                out[x] = m_lut[row[x]];
            break;
        default:
            for (int x = 0; x < w; ++x)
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
    CFillIntensityRows(image).Read(y, row.data());
    if (request.dark) {
        const int m = *std::max_element(row.begin(), row.begin() + image.Width());
        const int d = m - s;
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

CFloodFill::~CFloodFill() = default;

KitRect CFloodFill::Bounds() const { return m_pixels ? m_bounds : KitRect{}; }

std::uint8_t* CFloodFill::Row(int y) { return m_state.get() + std::size_t(y) * std::size_t(m_width); }

void CFloodFill::Classify(int y)
{
    if (m_classified[std::size_t(y)])
        return;
    m_classified[std::size_t(y)] = 1;
    m_reader->Read(y, m_row.data());
    std::uint8_t* state = Row(y);
    const std::uint16_t* v = m_row.data();
    const std::uint16_t level = m_level;
    if (m_dark)
        for (int x = 0; x < m_width; ++x)
            state[x] = v[x] <= level ? kInside : kOutside;
    else
        for (int x = 0; x < m_width; ++x)
            state[x] = v[x] >= level ? kInside : kOutside;
}

void CFloodFill::FillRun(int first, int last, int y)
{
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
    Classify(y);
    std::uint8_t* state = Row(y);
    const int to = std::min(parent.last + 1, m_width - 1);
    int x = std::max(parent.first - 1, 0);
    while (x <= to) {
        const void* found = std::memchr(state + x, kInside, std::size_t(to - x + 1));
        if (!found)
            return;
        int first = int(static_cast<const std::uint8_t*>(found) - state);
        int last = first;
        while (first > 0 && state[first - 1] == kInside)
            --first;
        while (last + 1 < m_width && state[last + 1] == kInside)
            ++last;
        FillRun(first, last, y);
        x = last + 2;
    }
}

int CFloodFill::Run(int x, int y, bool dark, std::uint16_t level)
{
    m_dark = dark;
    m_level = level;
    m_pixels = 0;
    m_bounds = {};
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || !m_work.Exists() || m_work.Width() != m_width
        || m_work.Height() != m_height)
        return ReportError(kMsgInternal);
    try {
        // Rows are zero pages until reached, so a small region in a large image costs little.
        m_state.reset(static_cast<std::uint8_t*>(std::calloc(std::size_t(m_width) * std::size_t(m_height), 1)));
        if (!m_state)
            throw std::bad_alloc();
        m_classified.assign(std::size_t(m_height), 0);
        m_row.resize(std::size_t(m_width));
        m_stack.clear();
        m_stack.reserve(512);
        Classify(y);
        std::uint8_t* state = Row(y);
        if (state[x] != kInside)
            return 0;
        int first = x, last = x;
        while (first > 0 && state[first - 1] == kInside)
            --first;
        while (last + 1 < m_width && state[last + 1] == kInside)
            ++last;
        FillRun(first, last, y);
        const QString text = m_progress ? StringTable::Get(kTextFilling) : QString();
        long long runs = 0;
        while (!m_stack.empty()) {
            if (m_progress && ++runs % kProgressRuns == 0 && !m_progress(int(runs % 1000), 1000, text))
                return kMsgCancelled;
            const Segment s = m_stack.back();
            m_stack.pop_back();
            if (s.y + 1 < m_height)
                SearchRow(s, s.y + 1);
            if (s.y > 0)
                SearchRow(s, s.y - 1);
        }
    } catch (const std::bad_alloc&) {
        m_state.reset();
        return ReportError(kMsgNoMemory);
    }
    m_work.OnModified();
    m_work.SetModified(true);
    return 0;
}
