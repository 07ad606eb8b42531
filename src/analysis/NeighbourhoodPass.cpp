#include "NeighbourhoodPass.h"

#include "PackedRows.h"

#include "core/MessageIds.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Word = std::uint64_t;
constexpr Word kOnes = ~Word(0);
constexpr int kProgressRows = 64;

// Four bit planes of a count 0..8 of eight one-bit inputs, one count per bit position.
struct Count {
    Word b0, b1, b2, b3;
};

inline void FullAdd(Word a, Word b, Word c, Word& sum, Word& carry)
{
    const Word ab = a ^ b;
    sum = ab ^ c;
    carry = (a & b) | (c & ab);
}

inline Count Count8(Word x0, Word x1, Word x2, Word x3, Word x4, Word x5, Word x6, Word x7)
{
    Word s1, c1, s2, c2, b0, c4, s5, c5;
    FullAdd(x0, x1, x2, s1, c1);
    FullAdd(x3, x4, x5, s2, c2);
    const Word s3 = x6 ^ x7, c3 = x6 & x7;
    FullAdd(s1, s2, s3, b0, c4);
    FullAdd(c1, c2, c3, s5, c5);
    const Word b1 = s5 ^ c4, c6 = s5 & c4;
    return {b0, b1, c5 ^ c6, c5 & c6};
}

// Where the count is at most c.
inline Word AtMost(const Count& n, int c)
{
    if (c >= 8)
        return kOnes;
    if (c < 0)
        return 0;
    Word f = kOnes;
    const Word bits[3] = {n.b0, n.b1, n.b2};
    for (int k = 0; k < 3; ++k)
        f = (c >> k & 1) ? (~bits[k] | f) : (~bits[k] & f);
    return f & ~n.b3;
}

// The rule of one table on 64 pixels at once: a treated pixel changes when at most A of
// its neighbours are like it and T, the changes round its ring, is at most B.
class CWordRule {
public:
    CWordRule(const CNeighbourhoodTables& tables, int table)
        : m_countClear(!tables.SetPixelMode()), m_limitA(tables.LimitA(table)), m_limitB(tables.LimitB()),
          m_keepIsolated(tables.KeepsIsolated() && tables.SetPixelMode())
    {
    }

    // What a pixel all of whose neighbours are like it (N = 8, T = 0) does.
    bool UniformChanges() const { return m_limitA >= 8 && m_limitB >= 0; }

    // Where the treated pixels of the middle word b change; a, d are the rows above and
    // below, the L and R words their pixels one to the left and right.
    Word Changes(Word aL, Word a, Word aR, Word bL, Word bR, Word dL, Word d, Word dR) const
    {
        const Word flip = m_countClear ? kOnes : 0;
        const Count n = Count8(aL ^ flip, a ^ flip, aR ^ flip, bR ^ flip, dR ^ flip, d ^ flip, dL ^ flip, bL ^ flip);
        const Count t = Count8(aL ^ a, a ^ aR, aR ^ bR, bR ^ dR, dR ^ d, d ^ dL, dL ^ bL, bL ^ aL);
        Word change = AtMost(n, m_limitA) & AtMost(t, m_limitB);
        if (m_keepIsolated)
            change &= ~AtMost(n, 0);
        return change;
    }

private:
    bool m_countClear;
    int m_limitA;
    int m_limitB;
    bool m_keepIsolated;
};

// Rows as words with a clear word on either side, so that word i's neighbours are at i - 1
// and i + 1 for every i.
struct CRowBuffer {
    std::vector<Word> words;
    int count = 0;
    explicit CRowBuffer(int width, int rows = 1) : words(std::size_t(RowWordCount(width) + 2) * std::size_t(rows)), count(RowWordCount(width)) {}
    Word* Row(int r) { return words.data() + std::size_t(r) * std::size_t(count + 2) + 1; }
};

inline Word Left(const Word* row, int i) { return (row[i] >> 1) | (row[i - 1] << 63); }
inline Word Right(const Word* row, int i) { return (row[i] << 1) | (row[i + 1] >> 63); }

// The changes of the treated pixels `treated` of word i of row b.
inline Word WordChanges(const CWordRule& rule, bool setMode, const Word* a, const Word* b, const Word* d, int i,
                        Word treated)
{
    // A neighbourhood of like pixels only (N = 8, T = 0) needs no counting.
    const Word likeFlip = setMode ? 0 : kOnes;
    const Word all = (a[i] ^ likeFlip) & (b[i] ^ likeFlip) & (d[i] ^ likeFlip);
    if (all == kOnes) {
        const Word edge = ((a[i - 1] ^ likeFlip) & (b[i - 1] ^ likeFlip) & (d[i - 1] ^ likeFlip) & 1)
                        & ((a[i + 1] ^ likeFlip) & (b[i + 1] ^ likeFlip) & (d[i + 1] ^ likeFlip)) >> 63;
        if (edge)
            return rule.UniformChanges() ? treated : 0;
    }
    return treated & rule.Changes(Left(a, i), a[i], Right(a, i), Left(b, i), Right(b, i), Left(d, i), d[i], Right(d, i));
}

void CopyRow(const KitBitmap& src, KitBitmap& dst, int y)
{
    std::memcpy(dst.row(y), src.row(y), std::size_t(std::min(src.bytesPerLine, dst.bytesPerLine)));
}

bool SameShape(const KitBitmap& a, const KitBitmap& b)
{
    return a.width == b.width && a.height == b.height && a.bitsPerPixel == 1 && b.bitsPerPixel == 1;
}

} // namespace

int RunOrdinaryPass(const CNeighbourhoodTables& tables, int table, const KitBitmap& src, KitBitmap& dst,
                    const PassProgress& progress)
{
    if (!SameShape(src, dst) || !src.allocated() || !dst.allocated())
        return kMsgInternal;
    const int w = src.width, h = src.height;
    CopyRow(src, dst, 0);
    if (h > 1)
        CopyRow(src, dst, h - 1);
    if (h < 3 || w < 3) {
        for (int y = 1; y < h - 1; ++y)
            CopyRow(src, dst, y);
        return 0;
    }
    const CWordRule rule(tables, table);
    const bool setMode = tables.SetPixelMode();
    CRowBuffer rows(w, 3);
    std::vector<Word> out(std::size_t(rows.count));
    std::vector<Word> columns(std::size_t(rows.count));
    for (int i = 0; i < rows.count; ++i)
        columns[std::size_t(i)] = ColumnMask(i, 1, w - 2);
    Word* a = rows.Row(0);
    Word* b = rows.Row(1);
    Word* d = rows.Row(2);
    LoadRowWords(src, 0, a);
    LoadRowWords(src, 1, b);
    for (int r = 1; r <= h - 2; ++r) {
        if (progress && r % kProgressRows == 0 && !progress(r))
            return kMsgCancelled;
        LoadRowWords(src, r + 1, d);
        for (int i = 0; i < rows.count; ++i) {
            const Word treated = (setMode ? b[i] : ~b[i]) & columns[std::size_t(i)];
            out[std::size_t(i)] = treated ? b[i] ^ WordChanges(rule, setMode, a, b, d, i, treated) : b[i];
        }
        StoreRowWords(dst, r, out.data());
        std::swap(a, b);
        std::swap(b, d);
    }
    return 0;
}

int RunSubFieldPass(const CNeighbourhoodTables& tables, const KitBitmap& src, KitBitmap& dst)
{
    if (!SameShape(src, dst) || !src.allocated() || !dst.allocated())
        return kMsgInternal;
    const int w = src.width, h = src.height;
    if (w < 7 || h < 7)
        return kMsgImageTooSmall;
    const CWordRule rule(tables, 0);
    const bool setMode = tables.SetPixelMode();
    // Three clear rows past the last: the first sub-fields reach two rows beyond it.
    CRowBuffer rows(w, h + 3);
    for (int y = 0; y < h; ++y)
        LoadRowWords(src, y, rows.Row(y));
    std::vector<Word> columns(std::size_t(rows.count));
    for (int i = 0; i < rows.count; ++i)
        columns[std::size_t(i)] = ColumnMask(i, 2, w - 2);
    // x mod 4 of each sub-field's pixels on even and odd rows.
    static constexpr int kResidue[4][2] = {{0, 2}, {3, 1}, {1, 3}, {2, 0}};
    for (int phase = 0; phase < 4; ++phase) {
        const int last = h + 1 - phase;
        for (int r = 2; r <= last; ++r) {
            const Word field = Word(0x8888888888888888ull) >> kResidue[phase][r & 1];
            const Word* a = rows.Row(r - 1);
            Word* b = rows.Row(r);
            const Word* d = rows.Row(r + 1);
            for (int i = 0; i < rows.count; ++i) {
                const Word treated = (setMode ? b[i] : ~b[i]) & columns[std::size_t(i)] & field;
                if (treated)
                    b[i] ^= WordChanges(rule, setMode, a, b, d, i, treated);
            }
        }
    }
    CopyRow(src, dst, 0);
    CopyRow(src, dst, 1);
    CopyRow(src, dst, h - 1);
    for (int y = 2; y <= h - 2; ++y)
        StoreRowWords(dst, y, rows.Row(y));
    return 0;
}
