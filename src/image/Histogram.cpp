/*
 * Counts an image's intensities into 256 bins and turns them into a bar graph or a worksheet
 * column. Compute stores the rectangle and options, calls Count, then derives the display heights
 * and the occupied range; Layout turns that state into lines and labels, and Draw paints them.
 * Compute therefore has to succeed before Layout or Draw shows anything meaningful. Deep-grey
 * images are binned by 16 levels for the graph but counted again at full resolution when saved.
 */
#include "Histogram.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/ProgressWnd.h"
#include "pixels/ColorArithmetic.h"
#include "pixels/TeskBitmap.h"
#include "pixels/WaitCursor.h"
#include "worksheet/WorksheetCells.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace {

// Compute moves m_left out by this margin and Layout adds it back, so both must use the same
// value.
constexpr int kLabelMargin = 25;
constexpr int kAxisBand = 20;

// The cast truncates towards zero, so this suits values of zero or more.
int roundHalfUp(double v) { return int(v + 0.5); }

// Four interleaved tables, so that runs of one value do not wait on their own increments.
struct SplitCounts {
    // All four tables lie end to end in one zeroed block of 4 x bins counters.
    std::vector<std::uint32_t> t;
    int bins;
    explicit SplitCounts(int n) : t(std::size_t(n) * 4), bins(n) {}
    std::uint32_t* operator[](int k) { return t.data() + std::size_t(k) * std::size_t(bins); }
    // Overwrites out, which must hold `bins` entries. Tables a caller left unused are zero and do
    // no harm.
    void SumInto(std::uint32_t* out)
    {
        for (int i = 0; i < bins; ++i)
            out[i] = t[i] + t[std::size_t(bins) + i] + t[2 * std::size_t(bins) + i] + t[3 * std::size_t(bins) + i];
    }
};

// Deep-grey values into bins of value >> shift; kMsgDeepGrayTooHigh at the first value of
// 4096 or more. `row` is told every 10 rows.
template <class RowHook>
int countDeep(const CTeskBitmap& image, int shift, std::uint32_t* out, RowHook row)
{
    const KitBitmap& r = *image.Record();
    const int bits = image.DeepGrayBits();
    // Shift 4 gives 256 bins, shift 0 gives 4096; out must have that many entries.
    const int n = CHistogram::kDeepGrayLevels >> shift;
    SplitCounts c(n);
    std::uint32_t* c0 = c[0];
    std::uint32_t* c1 = c[1];
    std::uint32_t* c2 = c[2];
    std::uint32_t* c3 = c[3];
    // A 12-bit word holds its value in bits 4..15; every other depth in the low bits.
    const int wordShift = bits == 12 ? 4 : 0;
    const std::uint32_t mask = bits == 12 ? 0xFFFu : 0xFFFFu;
    for (int y = 0; y < r.height; ++y) {
        if (y % 10 == 0)
            row(y);
        const std::uint8_t* p = r.row(y);
        // Collects the bits of all values in the row, so the range is tested once per row. A value
        // below 4096 has no bit above bit 11, so the combined bits reach 4096 exactly when one of
        // the values does.
        std::uint32_t seen = 0;
        int x = 0;
        auto value = [&](int i) {
            // Bytes are low first. At 12 bits, the word 0xABC0 gives 0xABC, which shift 4 puts in
            // bin 0xAB.
            const std::uint32_t v = ((std::uint32_t(p[2 * i]) | (std::uint32_t(p[2 * i + 1]) << 8)) >> wordShift) & mask;
            seen |= v;
            // The mask keeps the index inside the table for a value that is too high, since the
            // row is rejected only after it has been counted.
            return (v & 0xFFFu) >> shift;
        };
        for (; x + 4 <= r.width; x += 4) {
            ++c0[value(x)];
            ++c1[value(x + 1)];
            ++c2[value(x + 2)];
            ++c3[value(x + 3)];
        }
        // The one to three pixels left over when the width is not a multiple of 4.
        for (; x < r.width; ++x)
            ++c0[value(x)];
        // Returns before SumInto, so out is untouched on failure.
        if (seen >= std::uint32_t(CHistogram::kDeepGrayLevels))
            return ReportError(kMsgDeepGrayTooHigh);
    }
    c.SumInto(out);
    return 0;
}

// The weighted grey bin of a colour, within the table whatever the weights.
struct IntensityBin {
    // The weights are fetched once per object, so one count uses one set throughout.
    CIntensityWeights w = CIntensityWeights::Current();
    int operator()(unsigned r, unsigned g, unsigned b) const { return std::clamp(w.Apply(r, g, b), 0, 255); }
};

// Pixels of 8, 24 and 32 bits read as they lie; every other depth as 24 bits, as the kit's
// conversion gives them.
int countColour(const CTeskBitmap& image, std::uint32_t* out)
{
    const IntensityBin bin;
    const KitBitmap* r = image.Record();
    // Declared outside the branch because r may point into it until the end of the function. The
    // conversion works on this copy, leaving the caller's image as it is.
    CTeskBitmap converted;
    if (r->bitsPerPixel != 8 && r->bitsPerPixel != 24 && r->bitsPerPixel != 32) {
        if (const int rc = converted.Copy(&image); rc != kit::Ok)
            return ReportKitError(rc, QString());
        if (const int rc = converted.ChangeBitsPerPixel(24); rc != kit::Ok)
            return ReportKitError(rc, QString());
        r = converted.Record();
    }
    SplitCounts c(CHistogram::kBins);
    std::uint32_t* c0 = c[0];
    std::uint32_t* c1 = c[1];
    const int w = r->width;
    if (r->bitsPerPixel == 8) {
        // Pixels are counted by palette index first and weighted afterwards, which takes at most
        // 256 weightings instead of one per pixel. Indices beyond a short palette fall into bin 0.
        std::array<std::uint8_t, 256> lut{};
        for (std::size_t i = 0; i < r->palette.size() && i < lut.size(); ++i)
            lut[i] = std::uint8_t(bin(r->palette[i].red, r->palette[i].green, r->palette[i].blue));
        SplitCounts raw(256);
        std::uint32_t* r0 = raw[0];
        std::uint32_t* r1 = raw[1];
        std::uint32_t* r2 = raw[2];
        std::uint32_t* r3 = raw[3];
        for (int y = 0; y < r->height; ++y) {
            const std::uint8_t* p = r->row(y);
            int x = 0;
            for (; x + 4 <= w; x += 4) {
                ++r0[p[x]];
                ++r1[p[x + 1]];
                ++r2[p[x + 2]];
                ++r3[p[x + 3]];
            }
            for (; x < w; ++x)
                ++r0[p[x]];
        }
        std::array<std::uint32_t, 256> byIndex{};
        raw.SumInto(byIndex.data());
        // Needed because the loop below adds: several palette entries can share one grey bin.
        std::fill(out, out + CHistogram::kBins, 0u);
        for (int i = 0; i < 256; ++i)
            out[lut[std::size_t(i)]] += byIndex[std::size_t(i)];
        return 0;
    }
    // 3 or 4 bytes per pixel, stored blue, green, red, so p[2] is red. A fourth byte is ignored.
    const int step = r->bitsPerPixel / 8;
    for (int y = 0; y < r->height; ++y) {
        const std::uint8_t* p = r->row(y);
        int x = 0;
        for (; x + 2 <= w; x += 2, p += 2 * step) {
            ++c0[bin(p[2], p[1], p[0])];
            ++c1[bin(p[step + 2], p[step + 1], p[step])];
        }
        // With an odd width, p has already been advanced to the last pixel.
        if (x < w)
            ++c0[bin(p[2], p[1], p[0])];
    }
    c.SumInto(out);
    return 0;
}

} // namespace

int CHistogram::LogDisplay(std::uint32_t count)
{
    if (count == 0)
        return 0;
    // log10(1) is 0, which would make a single pixel look like an empty bin. It gets a fifth of
    // the height for 2 instead: 301 / 5 = 60. A count of 1000 gives 3000.
    if (count == 1)
        return roundHalfUp(1000 * std::log10(2.0)) / 5;
    return roundHalfUp(1000 * std::log10(double(count)));
}

int CHistogram::Count(const CTeskBitmap& image)
{
    m_bDeepGray = image.IsDeepGray();
    // Cleared first and filled only on success, so a failed count leaves all bins at zero rather
    // than partly counted.
    m_counts.fill(0);
    std::array<std::uint32_t, kBins> counts{};
    // Shift 4 turns 4096 levels into kBins bins: level 4095 lands in bin 255.
    const int r = m_bDeepGray ? countDeep(image, 4, counts.data(), [](int) {}) : countColour(image, counts.data());
    if (r == 0)
        m_counts = counts;
    return r;
}

int CHistogram::CountDeepGray(const CTeskBitmap& image, std::vector<std::uint32_t>* counts)
{
    try {
        counts->assign(kDeepGrayLevels, 0);
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    CProgressWnd progress(false);
    const QString text = StringTable::Get(kTextLoadingHistogram);
    const int height = image.Height();
    // Shift 0 keeps one counter per level; the hook moves the progress display every 10 rows.
    return countDeep(image, 0, counts->data(), [&](int y) { progress.SetProgress(y, height, text, false); });
}

int CHistogram::Compute(const CTeskBitmap& image, QRect rect, int binWidth, bool log, bool labels, bool ramp)
{
    CWaitCursor wait;
    rect = rect.normalized();
    m_left = rect.left() + 1;
    m_top = rect.top();
    // QRect::right() is left + width - 1, so the exclusive edge is worked out from the width.
    m_right = rect.left() + rect.width();
    m_bottom = rect.top() + rect.height() - 2;
    // Makes room for the labels without moving the bars: with rect.left() at 30, m_left goes from
    // 31 to 6 and Layout starts the bars at 31 again.
    if (labels)
        m_left -= kLabelMargin;
    m_nBinWidth = binWidth;
    m_bLabels = labels;
    m_bRamp = ramp;
    m_bLog = log;
    if (const int r = Count(image))
        return r;
    m_nMaxDisplay = 0;
    m_nMaxCount = 0;
    // Both stay -1 when no bin is occupied.
    m_nHighest = m_nLowest = -1;
    for (int i = 0; i < kBins; ++i) {
        const std::uint32_t c = m_counts[std::size_t(i)];
        if (c != 0) {
            m_nHighest = i;
            if (m_nLowest < 0)
                m_nLowest = i;
        }
        // Counts are unsigned 32-bit but stored as int, hence the cap at INT32_MAX.
        m_nMaxCount = int(std::max<std::uint32_t>(std::uint32_t(m_nMaxCount), std::min<std::uint32_t>(c, INT32_MAX)));
        const int display = log ? LogDisplay(c) : int(std::min<std::uint32_t>(c, INT32_MAX));
        m_display[std::size_t(i)] = display;
        m_nMaxDisplay = std::max(m_nMaxDisplay, display);
    }
    // At least 1, because Layout divides by it even when every bin is empty.
    m_nMaxDisplay = std::max(m_nMaxDisplay, 1);
    m_nMaxCount = std::max(m_nMaxCount, 1);
    m_bComputed = true;
    return 0;
}

CHistogramGraph CHistogram::Layout(const bool* highlight, KitColorRef highlightColour, int textHeight,
                                   int zeroZeroWidth) const
{
    CHistogramGraph g;
    const int w = m_nBinWidth;
    const int x0 = m_left + (m_bLabels ? kLabelMargin : 0);
    // The bars' baseline: the axis labels and the grey ramp each take a band of 20 pixels below
    // it.
    const int yb = m_bottom - (m_bLabels ? kAxisBand : 0) - (m_bRamp ? kAxisBand : 0);
    // Pixels per display unit. With 300 pixels and a largest display of 3000, s is 0.1, so a count
    // of 100 on the log scale (2000) is 200 pixels high.
    const double s = double(yb - m_top) / m_nMaxDisplay;
    const QColor teal(0, 128, 128);
    const QColor high(KitRed(highlightColour), KitGreen(highlightColour), KitBlue(highlightColour));
    auto line = [&g](int x1, int y1, int x2, int y2, QColor c, int width) {
        g.lines.push_back({QPoint(x1, y1), QPoint(x2, y2), c, width});
    };
    for (int i = 0; i < kBins; ++i) {
        const int d = m_display[std::size_t(i)];
        // Both ends of a line are drawn, so an empty bin would still leave a mark on the baseline.
        if (d == 0)
            continue;
        const int x = x0 + i * w;
        // highlight may be null; otherwise it must hold kBins flags.
        line(x, yb, x, yb - roundHalfUp(d * s), highlight && highlight[i] ? high : teal, w);
    }
    if (m_bRamp) {
        const int yr = m_bottom - (m_bLabels ? kAxisBand : 0);
        for (int i = 0; i < kBins; ++i)
            line(x0 + i * w, yr - w, x0 + i * w, yr - 19, QColor(i, i, i), w);
    }
    if (!m_bLabels)
        return g;
    const QColor navy(0, 0, 128);
    const int y = m_bottom - kAxisBand;
    line(x0 - 1, y, x0 + 255 * w, y, navy, w);
    for (int v = 0; v <= 256; v += 32) {
        // The last tick, 256, is pulled back to 255, the highest bin. Deep grey multiplies labels
        // by 16, so 32 reads 512; its last tick stays unlabelled, as 255 x 16 would read 4080.
        const int level = std::min(v, 255);
        const int x = x0 + level * w;
        line(x, y, x, y + 3, navy, w);
        if (!(m_bDeepGray && level == 255))
            g.labels.push_back({QPoint(x, y + 5), QString::number(m_bDeepGray ? level * 16 : level), true});
    }
    const int xa = x0 - 8;
    line(xa, yb + w, xa, m_top + w + 1, navy, w);
    auto valueLabel = [&](long long value, int at) {
        g.labels.push_back({QPoint(xa - 5, at - textHeight / 2), QString::number(value), false});
        line(xa, at, xa - 3, at, navy, w);
    };
    valueLabel(0, yb + w);
    if (!m_bLog)
        return g;
    int drawn = 0;
    // p is 64-bit because multiplying by 10 can pass the int range before it exceeds m_nMaxCount.
    for (long long p = 10; p < m_nMaxCount; p *= 10) {
        // Uses the same rounding as LogDisplay, so a power of ten lines up with bars of that
        // count, shifted by the line width w as the axis is.
        const int at = (yb + w) - roundHalfUp(roundHalfUp(1000 * std::log10(double(p))) * s);
        // Powers too close to the top of the graph are left out.
        if (at > m_top + 2 * zeroZeroWidth) {
            valueLabel(p, at);
            ++drawn;
        }
    }
    // One power of ten gives little sense of scale, so the largest count is marked at the top.
    // With a maximum of 50, only 10 can be drawn, and 50 is added.
    if (drawn < 2)
        valueLabel(m_nMaxCount, m_top + w);
    return g;
}

int CHistogram::Draw(QPainter& painter, const bool* highlight, KitColorRef highlightColour) const
{
    painter.save();
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    painter.setFont(font);
    const QFontMetrics fm(font);
    // Layout places labels by the text size, so it needs the metrics of the font set just above.
    const CHistogramGraph g = Layout(highlight, highlightColour, fm.height(), fm.horizontalAdvance(QStringLiteral("00")));
    for (const CHistogramGraph::Line& l : g.lines) {
        // A wide line covers its width to the left of the point and beyond, as a pen would.
        const int half = l.width / 2;
        // Ends may come in either order, as bars run upwards; sorting them keeps the rectangles
        // positive, and + 1 includes both ends. A vertical line of width 2 at x = 10 covers
        // columns 9 and 10.
        const int x1 = std::min(l.from.x(), l.to.x()), x2 = std::max(l.from.x(), l.to.x());
        const int y1 = std::min(l.from.y(), l.to.y()), y2 = std::max(l.from.y(), l.to.y());
        if (x1 == x2)
            painter.fillRect(QRect(x1 - half, y1, l.width, y2 - y1 + 1), l.colour);
        else
            painter.fillRect(QRect(x1, y1 - half, x2 - x1 + 1, l.width), l.colour);
    }
    painter.setPen(QColor(0, 0, 128));
    for (const CHistogramGraph::Label& l : g.labels) {
        const int tw = fm.horizontalAdvance(l.text);
        if (l.xAxis)
            painter.drawText(QRect(l.at.x() - tw / 2 - 1, l.at.y(), tw + 2, fm.height()), Qt::AlignCenter, l.text);
        else
            painter.drawText(QRect(l.at.x() - tw - 1, l.at.y(), tw + 1, fm.height()), Qt::AlignRight | Qt::AlignTop,
                             l.text);
    }
    painter.restore();
    return 0;
}

int CHistogram::WriteCounts(CWorksheetCells& sheet, int column) const
{
    // Stops at the first cell that fails; rows already written stay in the sheet.
    for (int i = 0; i < kBins; ++i)
        if (const int r = sheet.PutCellNumber(column, i, double(m_counts[std::size_t(i)])))
            return r;
    return 0;
}

int CHistogram::SaveToWorksheet(const CTeskBitmap& image, CWorksheetCells& sheet, int column) const
{
    CWaitCursor wait;
    // m_counts holds only 256 bins, so deep grey is counted again from the image. It must be the
    // image of the last Count, which set m_bDeepGray.
    if (m_bDeepGray) {
        std::vector<std::uint32_t> full;
        if (const int r = CountDeepGray(image, &full))
            return r;
        for (int i = 0; i < kDeepGrayLevels; ++i)
            if (const int r = sheet.PutCellNumber(column, i, double(full[std::size_t(i)])))
                return r;
    } else if (const int r = WriteCounts(sheet, column)) {
        return r;
    }
    // Reached only when every cell was written.
    ReportErrorWithText(kMsgHistogramSaved, ColumnLetters(column), kIconInformation);
    return 0;
}
