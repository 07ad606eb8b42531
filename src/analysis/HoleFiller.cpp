/*
 * Works in two passes over the inner rows of a one-bit plane. The first cuts each row into runs of
 * clear pixels, gives each run a region number and joins runs that touch from row to row. The
 * second cuts the rows again, counts the runs to find their numbers, and sets the runs whose
 * region has no link to the border. The counting holds because a row is loaded before it is filled
 * and filling it leaves the later rows alone.
 */
#include "HoleFiller.h"

#include "PackedRows.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "pixels/TeskOverlay.h"

#include <new>
#include <vector>

namespace {

constexpr int kTextFillingHoles = 20388;
constexpr int kProgressRows = 16;

using Word = std::uint64_t;

struct ClearRun {
    int first, last;
};

// The first pixel from `from` on (up to last + 1) that is set (want true) or clear.
int NextPixel(const Word* words, int from, int last, bool want)
{
    // The leftmost pixel is the highest bit of a word. From pixel 70 the search starts in word 1
    // with its top 6 bits masked off, so pixels 64 to 69 cannot match.
    int i = from >> 6;
    Word v = (want ? words[i] : ~words[i]) & (~Word(0) >> (from & 63));
    while (v == 0) {
        ++i;
        // Tested before the next word is read, so the search stays within the words that cover
        // last.
        if (64 * i > last)
            return last + 1;
        v = want ? words[i] : ~words[i];
    }
    // The matching word can reach past last, so a hit there is cut back to last + 1, which callers
    // read as not found.
    const int x = 64 * i + __builtin_clzll(v);
    return x < last + 1 ? x : last + 1;
}

// The runs of clear pixels of a row between first and last.
void ClearRuns(const Word* words, int first, int last, std::vector<ClearRun>& out)
{
    out.clear();
    int x = first;
    while (x <= last) {
        x = NextPixel(words, x, last, false);
        if (x > last)
            break;
        const int end = NextPixel(words, x, last, true);
        out.push_back({x, end - 1});
        x = end;
    }
}

// Background regions as sets of runs; a root knows whether its region reaches the border.
class CRegions {
public:
    // Numbers are handed out from 0 without gaps; the second pass of Run depends on that.
    std::uint32_t Add(bool border)
    {
        const auto id = std::uint32_t(m_parent.size());
        m_parent.push_back(id);
        m_border.push_back(border);
        return id;
    }
    std::uint32_t Root(std::uint32_t id)
    {
        while (m_parent[id] != id) {
            // Halves the path on the way up, which keeps later lookups short.
            m_parent[id] = m_parent[m_parent[id]];
            id = m_parent[id];
        }
        return id;
    }
    void Join(std::uint32_t a, std::uint32_t b)
    {
        a = Root(a);
        b = Root(b);
        if (a == b)
            return;
        if (a > b)
            std::swap(a, b);
        m_parent[b] = a;
        // Only the root's flag is kept up to date, so it has to be read through Root.
        m_border[a] = m_border[a] || m_border[b];
    }
    bool ReachesBorder(std::uint32_t id) { return m_border[Root(id)]; }

private:
    std::vector<std::uint32_t> m_parent;
    std::vector<bool> m_border;
};

} // namespace

CHoleFiller::CHoleFiller(CTeskOverlay* plane) : m_plane(plane) {}

bool CHoleFiller::Report(int position, int range) const
{
    return !m_progress || m_progress(position, range, StringTable::Get(kTextFillingHoles));
}

int CHoleFiller::Run()
{
    if (!m_plane || !m_plane->Exists() || m_plane->BitsPerPixel() != 1)
        return ReportError(kMsgInternal);
    KitBitmap& plane = *m_plane->Record();
    const int w = plane.width, h = plane.height;
    // Only pixels off the outermost rows and columns can be holes.
    if (w < 3 || h < 3)
        return 0;
    const int first = 1, last = w - 2;
    try {
        std::vector<Word> words(std::size_t(RowWordCount(w)));
        std::vector<ClearRun> above, runs;
        std::vector<std::uint32_t> aboveIds, ids;
        CRegions regions;
        for (int y = 1; y <= h - 2; ++y) {
            if (y % kProgressRows == 0 && !Report(y, 2 * h))
                return kMsgCancelled;
            LoadRowWords(plane, y, words.data());
            ClearRuns(words.data(), first, last, runs);
            ids.clear();
            // Runs next to the outermost rows or columns touch border background, so they carry
            // the border flag from the start.
            const bool edgeRow = y == 1 || y == h - 2;
            for (const ClearRun& r : runs)
                ids.push_back(regions.Add(edgeRow || r.first == first || r.last == last));
            // Runs of neighbouring rows that share a column are one region.
            std::size_t i = 0, j = 0;
            while (i < above.size() && j < runs.size()) {
                if (std::max(above[i].first, runs[j].first) <= std::min(above[i].last, runs[j].last))
                    regions.Join(aboveIds[i], ids[j]);
                // The run that ends first cannot meet anything further right. With 2 to 5 above
                // and 4 to 9 below, the two are joined and only the upper one advances, since 4 to
                // 9 may also touch the next run above.
                if (above[i].last < runs[j].last)
                    ++i;
                else
                    ++j;
            }
            std::swap(above, runs);
            std::swap(aboveIds, ids);
        }
        // The runs come again in the same order, so the n-th run is region n.
        std::uint32_t id = 0;
        bool filled = false;
        for (int y = 1; y <= h - 2; ++y) {
            if (y % kProgressRows == 0 && !Report(h + y, 2 * h)) {
                // Rows filled before the cancel stay filled, so the plane still has to be told of
                // the change.
                if (filled) {
                    m_plane->OnModified();
                    m_plane->SetModified(true);
                }
                return kMsgCancelled;
            }
            LoadRowWords(plane, y, words.data());
            ClearRuns(words.data(), first, last, runs);
            for (const ClearRun& r : runs)
                if (!regions.ReachesBorder(id++)) {
                    m_plane->PutSpan(y, r.first, r.last, true);
                    filled = true;
                }
        }
        if (filled) {
            m_plane->OnModified();
            m_plane->SetModified(true);
        }
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    return 0;
}
