/*
 * Gives measurement tests an image and a worksheet held in memory, whose contents and call logs
 * can be checked through public fields. The one-bit planes come from MakeRecord and are changed
 * through SetBit, both when built from text and when FakeImage draws a line. AnalysisTest ties a
 * sheet, a prompter and a measurement context together: SetUp points the context at the sheet and
 * deselects the whole catalogue, then a test calls Select for the entries it wants.
 */
#pragma once
// Small stand-ins for the image document and the worksheet, over plain kit records.
#include "analysis/Calibration.h"
#include "analysis/LineWalk.h"
#include "analysis/MeasuredImage.h"
#include "analysis/MeasurementSink.h"

#include <QStringList>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

inline KitBitmap MakeRecord(int width, int height, int bpp)
{
    KitBitmap b;
    b.width = width;
    b.height = height;
    b.bitsPerPixel = bpp;
    b.bytesPerLine = KitBytesPerLine(width, bpp);
    b.flags = KitBitmap::FlagAllocated;
    // The buffer is sized by the row stride, and the zero fill means a 1-bit plane starts with
    // every pixel clear.
    b.data.assign(std::size_t(b.bytesPerLine) * std::size_t(height), 0);
    return b;
}

inline void SetBit(KitBitmap& plane, int x, int y, bool on = true)
{
    std::uint8_t& byte = plane.row(y)[x >> 3];
    // The leftmost pixel is the highest bit: x = 10 lies in byte 1 with mask 0x80 >> 2 = 0x20.
    // Coordinates aren't checked, so callers keep them inside the plane.
    const auto mask = std::uint8_t(0x80 >> (x & 7));
    byte = on ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
}

inline bool GetBit(const KitBitmap& plane, int x, int y)
{
    return (plane.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

// A plane from text rows: '#' (or any non-'.' character) is a set pixel.
inline KitBitmap PlaneFromText(const std::vector<std::string>& rows)
{
    const int h = int(rows.size());
    // The first row sets the width, so later rows must be at least as long; anything beyond it is
    // ignored. No rows gives a 0 x 0 plane.
    const int w = h ? int(rows[0].size()) : 0;
    KitBitmap p = MakeRecord(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[std::size_t(y)][std::size_t(x)] != '.')
                SetBit(p, x, y);
    return p;
}

// Text rows of random pixels, '#' with the given probability.
template <class Rng>
std::vector<std::string> RandomRows(Rng& rng, int width, int height, double density)
{
    std::vector<std::string> rows(std::size_t(height), std::string(std::size_t(width), '.'));
    // Pixels are drawn row by row from the caller's generator, so the same seed and sizes repeat
    // the same picture with one standard library.
    std::bernoulli_distribution on(density);
    for (auto& r : rows)
        for (char& c : r)
            c = on(rng) ? '#' : '.';
    return rows;
}

class FakeSheet : public IMeasurementSink {
public:
    int rows = 16384;
    int PutCellNumber(int column, int row, double value) override
    {
        // The row is tested first, so a cell bad in both ways returns 20491. A refused cell isn't
        // stored. Lowering `rows` lets a test reach the end of the sheet early.
        if (row < 0 || row >= rows)
            return 20491;
        if (column < 0 || column >= 256)
            return 20471;
        cells[{column, row}] = value;
        return 0;
    }
    int PutCellText(int column, int row, const QString&) override
    {
        // The text itself is dropped; NaN marks the cell as filled, under the same range checks.
        // Test for it with isnan, as NaN never equals itself.
        return PutCellNumber(column, row, std::nan(""));
    }
    void ClearRow(int row) override
    {
        // Keys sort by column first, so one row is scattered through the map and the whole map is
        // scanned. Rows below don't move up.
        for (auto it = cells.begin(); it != cells.end();)
            it = it->first.second == row ? cells.erase(it) : std::next(it);
        clearedRows.push_back(row);
    }
    void ClearCell(int column, int row) override { cells.erase({column, row}); }
    void ScrollToRow(int row) override { scrolledTo = row; }
    int GetColumnLength(int column) const override
    {
        int n = 0;
        // The length reaches to the last filled row, gaps included: a column with only row 4
        // filled gives 5, an empty one 0.
        for (const auto& [k, v] : cells)
            if (k.first == column)
                n = std::max(n, k.second + 1);
        return n;
    }
    bool IsCellNumber(int column, int row) const override { return cells.count({column, row}) != 0; }
    double GetCellNumber(int column, int row) const override
    {
        auto it = cells.find({column, row});
        return it == cells.end() ? 0.0 : it->second;
    }
    void RebuildColumnLabels() override { ++labelRebuilds; }

    bool Has(int column, int row) const { return cells.count({column, row}) != 0; }
    // Throws std::out_of_range for an empty cell, where GetCellNumber would return 0 and hide a
    // missing result.
    double At(int column, int row) const { return cells.at({column, row}); }

    std::map<std::pair<int, int>, double> cells;
    std::vector<int> clearedRows;
    int scrolledTo = -1;
    int labelRebuilds = 0;
};

// An image of 24-bit pixels (or deep values given as grey), with five planes.
class FakeImage : public IMeasuredImage {
public:
    FakeImage(int width, int height) : w(width), h(height), rgb(std::size_t(width) * std::size_t(height), {0, 0, 0})
    {
    }
    int Width() const override { return w; }
    int Height() const override { return h; }
    CCalibration& Calibration() override { return cal; }
    void GetRowRgb(int y, int x0, int x1, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const override
    {
        // x1 is excluded and output starts at index 0: x0 = 5, x1 = 8 fills r[0] to r[2].
        for (int x = x0; x < x1; ++x) {
            const auto& p = rgb[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            r[x - x0] = p[0];
            g[x - x0] = p[1];
            b[x - x0] = p[2];
        }
    }
    int GetPixelValue(int x, int y) const override
    {
        const auto& p = rgb[std::size_t(y) * std::size_t(w) + std::size_t(x)];
        return p[0]; // grey images only in these tests
    }
    double ReadoutIntensity(int x, int y) override { return cal.GetCalibratedIntensity(GetPixelValue(x, y)); }
    KitBitmap* Plane(int index) override
    {
        if (index < 0 || index > 4)
            return nullptr;
        // A plane is made on first request. The array never resizes, so the returned pointer holds
        // for the image's lifetime.
        if (!planes[std::size_t(index)].allocated())
            planes[std::size_t(index)] = MakeRecord(w, h, 1);
        return &planes[std::size_t(index)];
    }
    void PlaneChanged(int index) override { ++changes[std::size_t(index)]; }
    int DrawPlaneLine(int index, CIntPoint a, CIntPoint b, bool set) override
    {
        KitBitmap* p = Plane(index);
        std::vector<CIntPoint> pts;
        WalkLine(a, b, pts);
        // Makes sure the end pixel is drawn; a repeated point does no harm, since writing the same
        // bit twice changes nothing.
        pts.push_back(b);
        // SetBit has no bounds check, so points outside the image are skipped here, while the log
        // below keeps the unclipped ends.
        for (const CIntPoint& q : pts)
            if (IsPointInImage(q.x, q.y))
                SetBit(*p, q.x, q.y, set);
        lines.push_back({index, a, b, set});
        return 0;
    }
    int DrawPlaneText(int index, int x, int y, const QString& text, bool set) override
    {
        // No pixels are set; a test checks the logged call, and can set textResult to choose what
        // the caller gets back.
        texts.push_back({index, x, y, text, set});
        return textResult;
    }
    int MouseMode() const override { return mouseMode; }
    void InvalidateView() override { ++invalidations; }

    // All three channels get v, so GetPixelValue, which reads the first, returns it. Values must
    // fit 16 bits: 65536 would be stored as 0.
    void SetGrey(int x, int y, int v) { rgb[std::size_t(y) * std::size_t(w) + std::size_t(x)] = {std::uint16_t(v), std::uint16_t(v), std::uint16_t(v)}; }
    void SetRgb(int x, int y, int r, int g, int b) { rgb[std::size_t(y) * std::size_t(w) + std::size_t(x)] = {std::uint16_t(r), std::uint16_t(g), std::uint16_t(b)}; }

    struct Line {
        int index;
        CIntPoint a, b;
        bool set;
    };
    struct Text {
        int index, x, y;
        QString text;
        bool set;
    };
    int w, h;
    std::vector<std::array<std::uint16_t, 3>> rgb;
    CCalibration cal;
    std::array<KitBitmap, 5> planes;
    std::array<int, 5> changes{};
    std::vector<Line> lines;
    std::vector<Text> texts;
    int textResult = 0;
    int mouseMode = 9;
    int invalidations = 0;
};

#include "FakePrompter.h"

#include "core/StringTable.h"

// How many shown messages carry the text of message `id` (up to its first placeholder).
inline int ShownCount(const FakePrompter& prompter, int id)
{
    QString head = StringTable::Get(id);
    const qsizetype cut = head.indexOf(QLatin1Char('%'));
    if (cut >= 0)
        head.truncate(cut);
    // Messages that share their first 40 characters are counted together.
    head.truncate(40);
    // Every string starts with an empty one, so without this test each shown message would count.
    if (head.isEmpty())
        return 0;
    int n = 0;
    for (const auto& s : prompter.shown)
        if (s.text.startsWith(head))
            ++n;
    return n;
}

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "core/OptionTable.h"

#include <gtest/gtest.h>

// Options at their defaults, messages caught, and a context of its own writing to a
// fake worksheet.
class AnalysisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OptionTable::DefineOptions();
        ctx.sheetProvider = [this](bool) { return &sheet; };
        for (int i = 0; i < ctx.Catalogue().Count(); ++i) {
            ctx.Catalogue()[i].selected = false;
            ctx.Catalogue()[i].column = -1;
        }
    }
    // Selects catalogue entries into columns 0, 1, 2, ... in the order given.
    void Select(std::initializer_list<int> entries)
    {
        // Clearing first makes a second call replace the earlier selection. Select({5, 2}) puts
        // entry 5 in column 0 and entry 2 in column 1.
        for (int i = 0; i < ctx.Catalogue().Count(); ++i) {
            ctx.Catalogue()[i].selected = false;
            ctx.Catalogue()[i].column = -1;
        }
        int column = 0;
        for (int e : entries) {
            ctx.Catalogue()[e].selected = true;
            ctx.Catalogue()[e].column = column++;
        }
    }
    // Declared first, so it is installed before the context is built and removed after the context
    // is gone.
    FakePrompter prompter;
    FakeSheet sheet;
    CMeasurementContext ctx;
};
