#pragma once
// The intensity histogram of an image in 256 bins, and its bar graph: what the histogram,
// stretch and threshold dialogs show and what is saved into a worksheet column. The graph
// is laid out as a list of lines and labels first, so that its geometry can be checked
// without pixels, and then painted.
#include "kit/KitBitmap.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class CTeskBitmap;
class CWorksheetCells;
class QPainter;

struct CHistogramGraph {
    struct Line {
        QPoint from, to; // vertical or horizontal; both ends drawn
        QColor colour;
        int width = 1;
    };
    struct Label {
        QPoint at; // the text's top centre (x axis) or top right (y axis)
        QString text;
        bool xAxis = false;
    };
    std::vector<Line> lines;
    std::vector<Label> labels;
};

class CHistogram {
public:
    static constexpr int kBins = 256;
    static constexpr int kDeepGrayLevels = 4096;

    // Counts and prepares the graph in the client rectangle (right and bottom exclusive); 0 or
    // a message id (reported).
    int Compute(const CTeskBitmap& image, QRect rect, int binWidth, bool log, bool labels, bool ramp);
    // Fills the counts; 0 or a message id (reported, except kMsgNoMemory).
    int Count(const CTeskBitmap& image);
    // The 4096 counts of a deep-grey image at full resolution, with progress; 0 or a message
    // id (reported).
    static int CountDeepGray(const CTeskBitmap& image, std::vector<std::uint32_t>* counts);

    CHistogramGraph Layout(const bool* highlight, KitColorRef highlightColour, int textHeight,
                           int zeroZeroWidth) const;
    // Always 0.
    int Draw(QPainter& painter, const bool* highlight, KitColorRef highlightColour) const;

    // Deep grey writes its 4096 full-resolution counts, other images 256; then message
    // 20981. 0 or the first cell's failure.
    int SaveToWorksheet(const CTeskBitmap& image, CWorksheetCells& sheet, int column) const;
    // Rows 0..255 of the column; 0 or the first cell's failure.
    int WriteCounts(CWorksheetCells& sheet, int column) const;

    bool IsComputed() const { return m_bComputed; }
    bool IsDeepGray() const { return m_bDeepGray; }
    int GetLowestLevel() const { return m_nLowest; }
    int GetHighestLevel() const { return m_nHighest; }
    std::uint32_t GetCount(int level) const { return level >= 0 && level < kBins ? m_counts[level] : 0; }
    int GetDisplay(int level) const { return level >= 0 && level < kBins ? m_display[level] : 0; }
    int LargestDisplay() const { return m_nMaxDisplay; }
    int LargestCount() const { return m_nMaxCount; }
    // left, top, right, bottom as stored (right and bottom exclusive, as given)
    QRect GraphRect() const { return QRect(QPoint(m_left, m_top), QPoint(m_right - 1, m_bottom - 1)); }

    // round(1000 log10 c); 60 for a count of 1, 0 for none.
    static int LogDisplay(std::uint32_t count);

private:
    bool m_bDeepGray = false;
    bool m_bComputed = false;
    int m_nHighest = -1;
    int m_nLowest = -1;
    std::array<std::uint32_t, kBins> m_counts{};
    std::array<int, kBins> m_display{};
    int m_nMaxDisplay = 1;
    bool m_bLog = false;
    int m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    int m_nBinWidth = 1;
    bool m_bLabels = false;
    bool m_bRamp = false;
    int m_nMaxCount = 1;
};
