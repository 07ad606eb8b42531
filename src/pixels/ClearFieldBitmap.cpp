/*
 * Builds a smooth grey field from a coarse grid of brightness maxima, in three steps that depend
 * on their order. Create checks the input and sets up the grid, the record and the row buffers;
 * ReadCellMaxima then fills the table from the source, VerticalPass writes interpolated values at
 * the cells' centre columns, and HorizontalPass reads those back and fills each row between them.
 * A non-zero result from one step ends the work at once and leaves the bitmap partly built.
 */
#include "ClearFieldBitmap.h"

#include "WaitCursor.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "framework/ProgressWnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int kTextInterpolating = 20393;
constexpr int kTextSettingIntensities = 20392;
constexpr int kFieldBitsPerPixel = 32;
constexpr int kRed = 2; // of the four bytes B, G, R, X

void putGrey(std::uint8_t* pixel, int v)
{
    pixel[0] = pixel[1] = pixel[2] = std::uint8_t(v);
    pixel[3] = 0;
}

// The bar moves by whole percents, so that reporting and pumping stay a sliver of the work.
class RowProgress {
public:
    // Each pass makes its own window but takes only a part of the scale, 0..33 and then 33..100,
    // so the bar runs through once.
    RowProgress(int start, int end, int textId, int rows) : m_window(true), m_textId(textId), m_rows(rows)
    {
        m_window.SetSubRange(start, end);
    }
    // True when the user cancelled (reported).
    bool Row(int y)
    {
        const int percent = int(std::int64_t(y) * 100 / m_rows);
        // Skipped rows do not look for a cancel either: with 1000 rows it is noticed at every
        // tenth. Row 0 always reports.
        if (y != 0 && percent == m_percent)
            return false;
        m_percent = percent;
        return m_window.SetProgressId(y, m_rows, m_textId, true);
    }

private:
    CProgressWnd m_window;
    int m_textId, m_rows, m_percent = -1;
};

// A short row read or write is the kit's failure, or a bad bitmap when it said nothing.
int rowFailure(int moved) { return ReportKitError(moved < 1 ? moved : kit::ErrBadBitmap); }
} // namespace

// The minimum gives the left-over pixels to the last cell: 103 pixels in 4 divisions make cells of
// 25, and x = 101 would fall into column 4 but is put into 3.
int CClearFieldBitmap::Grid::CellColumn(int x) const { return std::min(x / cellWidth, xDivisions - 1); }
int CClearFieldBitmap::Grid::CellRow(int y) const { return std::min(y / cellHeight, yDivisions - 1); }

int CClearFieldBitmap::Interpolate(int d, int v, int D, int V)
{
    // Both distances are zero only when the two centres coincide with the pixel; this avoids
    // dividing by zero.
    if (d + D == 0)
        return v;
    // Each value is weighted by the distance to the other centre, so the nearer one counts more:
    // 100 at distance 10 and 200 at distance 30 give (2000 + 3000) / 40 = 125.
    return std::min(255, (d * V + D * v) / (d + D));
}

int CClearFieldBitmap::Extrapolate(int p, int A, int a, int B, int b)
{
    // Continues the slope from B to A outwards and rounds. With A = 12, a = 100, B = 37, b = 150,
    // the pixel p = 0 gets 100 - 50 * 12 / 25 = 76. A steep slope can leave the byte range, hence
    // the limits below.
    const double value = a + double(a - b) * std::abs(p - A) / std::abs(B - A) + 0.5;
    const double t = std::trunc(value);
    return t <= 0 ? 0 : t >= 255 ? 255 : int(t);
}

// Needs at least two centres, which the minimum of 2 divisions ensures. The outer halves of the
// first and last cells have a centre on one side only and are extrapolated.
int CClearFieldBitmap::AlongLine(int p, int cell, int n, const int* positions, const int* values)
{
    const int c = positions[cell];
    if (cell == 0 && p < c)
        return Extrapolate(p, positions[0], values[0], positions[1], values[1]);
    if (cell == n - 1 && p >= c)
        return Extrapolate(p, positions[n - 1], values[n - 1], positions[n - 2], values[n - 2]);
    // The pixel lies between its own cell's centre and the one before or after it: left of the
    // centre of cell 2 the pair is 1 and 2, otherwise 2 and 3.
    const int lo = p < c ? cell - 1 : cell, hi = lo + 1;
    return Interpolate(p - positions[lo], values[lo], positions[hi] - p, values[hi]);
}

int CClearFieldBitmap::Create(const CTeskBitmap& source, int xDivisions, int yDivisions)
{
    // A macro passes anything: the grid must fit the table and leave no cell unset.
    if (const int r = CheckRangeText(QStringLiteral("X Divisions"), kMinDivisions, kMaxDivisions, xDivisions))
        return r;
    if (const int r = CheckRangeText(QStringLiteral("Y Divisions"), kMinDivisions, kMaxDivisions, yDivisions))
        return r;
    if (source.BitsPerPixel() != kFieldBitsPerPixel)
        return ReportError(kMsgClearFieldNot32Bit);
    m_source = &source;
    m_grid = {xDivisions, yDivisions, source.Width() / xDivisions, source.Height() / yDivisions};
    if (m_grid.cellWidth < 1 || m_grid.cellHeight < 1)
        return ReportError(kMsgClearFieldTooSmall);
    CWaitCursor wait;
    if (const int rc = KitCreateBitmap(Record(), 1, source.Width(), source.Height(), kFieldBitsPerPixel); rc != kit::Ok)
        return ReportKitError(rc);
    // The line length belongs to the new record, so it can be asked for only after the kit has
    // created it.
    const std::size_t rowBytes = std::size_t(BytesPerLine());
    m_sourceRow.assign(std::size_t(source.BytesPerLine()), 0);
    m_resultRow.assign(rowBytes, 0);
    if (const int r = ReadCellMaxima())
        return r;
    if (const int r = VerticalPass())
        return r;
    return HorizontalPass();
}

int CClearFieldBitmap::ReadCellMaxima()
{
    for (auto& column : m_cellMax)
        column.fill(0);
    const int bytes = int(m_sourceRow.size());
    for (int y = 0; y < m_source->Height(); ++y) {
        if (const int n = KitGetRow(m_source->Record(), m_sourceRow.data(), y, bytes); n != bytes)
            return rowFailure(n);
        const std::size_t cy = std::size_t(m_grid.CellRow(y));
        for (int cx = 0; cx < m_grid.xDivisions; ++cx) {
            const int last = cx == m_grid.xDivisions - 1 ? m_source->Width() : (cx + 1) * m_grid.cellWidth;
            int max = m_cellMax[std::size_t(cx)][cy];
            // Only the red byte is read, so a coloured source counts by its red channel alone.
            for (int x = cx * m_grid.cellWidth; x < last; ++x)
                max = std::max(max, int(m_sourceRow[std::size_t(4 * x + kRed)]));
            m_cellMax[std::size_t(cx)][cy] = max;
        }
    }
    return 0;
}

int CClearFieldBitmap::VerticalPass()
{
    const int height = Height(), bytes = int(m_resultRow.size());
    RowProgress progress(0, 33, kTextInterpolating, height);
    int centresY[kMaxDivisions], values[kMaxDivisions];
    for (int cy = 0; cy < m_grid.yDivisions; ++cy)
        centresY[cy] = m_grid.CentreY(cy);
    for (int y = 0; y < height; ++y) {
        if (progress.Row(y))
            return kMsgCancelled;
        const int cy = m_grid.CellRow(y);
        for (int cx = 0; cx < m_grid.xDivisions; ++cx) {
            for (int row = 0; row < m_grid.yDivisions; ++row)
                values[row] = m_cellMax[std::size_t(cx)][std::size_t(row)];
            const int v = AlongLine(y, cy, m_grid.yDivisions, centresY, values);
            // Only the centre columns get a value here; the pixels between them wait for
            // HorizontalPass.
            putGrey(&m_resultRow[std::size_t(4 * m_grid.CentreX(cx))], v);
        }
        if (const int n = KitPutRow(Record(), m_resultRow.data(), y, bytes); n != bytes)
            return rowFailure(n);
    }
    return 0;
}

int CClearFieldBitmap::HorizontalPass()
{
    const int height = Height(), width = Width(), bytes = int(m_resultRow.size());
    RowProgress progress(33, 100, kTextSettingIntensities, height);
    int centresX[kMaxDivisions], values[kMaxDivisions];
    for (int cx = 0; cx < m_grid.xDivisions; ++cx)
        centresX[cx] = m_grid.CentreX(cx);
    // The column of each x is the same in every row, so it is worked out once.
    std::vector<int> cellOf(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        cellOf[std::size_t(x)] = m_grid.CellColumn(x);
    for (int y = 0; y < height; ++y) {
        if (progress.Row(y))
            return kMsgCancelled;
        if (const int n = KitGetRow(Record(), m_resultRow.data(), y, bytes); n != bytes)
            return rowFailure(n);
        // The centre values must be copied out first, because the loop below overwrites the same
        // row buffer.
        for (int cx = 0; cx < m_grid.xDivisions; ++cx)
            values[cx] = m_resultRow[std::size_t(4 * centresX[cx] + kRed)];
        for (int x = 0; x < width; ++x)
            putGrey(&m_resultRow[std::size_t(4 * x)], AlongLine(x, cellOf[std::size_t(x)], m_grid.xDivisions, centresX, values));
        if (const int n = KitPutRow(Record(), m_resultRow.data(), y, bytes); n != bytes)
            return rowFailure(n);
    }
    return 0;
}
