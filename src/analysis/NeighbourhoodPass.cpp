#include "NeighbourhoodPass.h"

#include "PackedRows.h"

#include "core/MessageIds.h"

#include <algorithm>
#include <bit>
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

// A limit 0..15 as four masks, one per bit, for comparing counts without branching.
struct Limit {
    Word bit[4];
    explicit Limit(int c)
    {
        for (int k = 0; k < 4; ++k)
            bit[k] = (std::clamp(c, 0, 15) >> k & 1) ? kOnes : 0;
    }
};

// Where the count is at most the limit: from the lowest bit up, whether the count's low
// bits are at most the limit's.
inline Word AtMost(const Count& n, const Limit& c)
{
    const Word bits[4] = {n.b0, n.b1, n.b2, n.b3};
    Word f = kOnes;
    for (int k = 0; k < 4; ++k)
        f = (c.bit[k] & (~bits[k] | f)) | (~c.bit[k] & ~bits[k] & f);
    return f;
}

// The rule of one table on 64 pixels at once: a treated pixel changes when at most A of
// its neighbours are like it and T, the changes round its ring, is at most B.
class CWordRule {
public:
    CWordRule(const CNeighbourhoodTables& tables, int table)
        : m_flip(tables.SetPixelMode() ? 0 : kOnes), m_limitA(tables.LimitA(table)), m_limitB(tables.LimitB()),
          m_keepIsolated(tables.KeepsIsolated() && tables.SetPixelMode() ? kOnes : 0)
    {
    }

    // Where the treated pixels of the middle word b change; a, d are the rows above and
    // below, the L and R words their pixels one to the left and right.
    Word Changes(Word aL, Word a, Word aR, Word bL, Word bR, Word dL, Word d, Word dR) const
    {
        const Word f = m_flip;
        const Count n = Count8(aL ^ f, a ^ f, aR ^ f, bR ^ f, dR ^ f, d ^ f, dL ^ f, bL ^ f);
        const Count t = Count8(aL ^ a, a ^ aR, aR ^ bR, bR ^ dR, dR ^ d, d ^ dL, dL ^ bL, bL ^ aL);
        const Word isolated = ~(n.b0 | n.b1 | n.b2 | n.b3);
        return AtMost(n, m_limitA) & AtMost(t, m_limitB) & ~(isolated & m_keepIsolated);
    }

private:
    Word m_flip;
    Limit m_limitA;
    Limit m_limitB;
    Word m_keepIsolated;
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

// A row's words and each word's pixels one to the left and right of it.
struct CShiftedRow {
    std::vector<Word> left, right;
    explicit CShiftedRow(int count) : left(std::size_t(count)), right(std::size_t(count)) {}
    void From(const Word* row, int count)
    {
        for (int i = 0; i < count; ++i) {
            left[std::size_t(i)] = Left(row, i);
            right[std::size_t(i)] = Right(row, i);
        }
    }
};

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
    const Word likeFlip = tables.SetPixelMode() ? 0 : kOnes;
    CRowBuffer rows(w, 3);
    const int count = rows.count;
    std::vector<Word> out(static_cast<std::size_t>(count));
    std::vector<Word> columns(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        columns[std::size_t(i)] = ColumnMask(i, 1, w - 2);
    Word* a = rows.Row(0);
    Word* b = rows.Row(1);
    Word* d = rows.Row(2);
    CShiftedRow shifted[3] = {CShiftedRow(count), CShiftedRow(count), CShiftedRow(count)};
    CShiftedRow* sa = &shifted[0];
    CShiftedRow* sb = &shifted[1];
    CShiftedRow* sd = &shifted[2];
    LoadRowWords(src, 0, a);
    LoadRowWords(src, 1, b);
    sa->From(a, count);
    sb->From(b, count);
    for (int r = 1; r <= h - 2; ++r) {
        if (progress && r % kProgressRows == 0 && !progress(r))
            return kMsgCancelled;
        LoadRowWords(src, r + 1, d);
        sd->From(d, count);
        // Without branches, so that the compiler can take several words at once.
        const Word* aL = sa->left.data(); const Word* aR = sa->right.data();
        const Word* bL = sb->left.data(); const Word* bR = sb->right.data();
        const Word* dL = sd->left.data(); const Word* dR = sd->right.data();
        const Word* cols = columns.data();
        Word* o = out.data();
        for (int i = 0; i < count; ++i) {
            const Word treated = (b[i] ^ likeFlip) & cols[i];
            o[i] = b[i] ^ (treated & rule.Changes(aL[i], a[i], aR[i], bL[i], bR[i], dL[i], d[i], dR[i]));
        }
        StoreRowWords(dst, r, out.data());
        std::swap(a, b);
        std::swap(b, d);
        std::swap(sa, sb);
        std::swap(sb, sd);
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
    const Word likeFlip = tables.SetPixelMode() ? 0 : kOnes;
    // Clear rows past the last: the first sub-fields reach two rows beyond it, and a group
    // of four rows reads one more.
    CRowBuffer rows(w, h + 6);
    const int count = rows.count;
    for (int y = 0; y < h; ++y)
        LoadRowWords(src, y, rows.Row(y));
    std::vector<Word> columns(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        columns[std::size_t(i)] = ColumnMask(i, 2, w - 2);
    std::vector<Word> changes(static_cast<std::size_t>(count));
    // x mod 4 of each sub-field's pixels on even and odd rows.
    static constexpr int kResidue[4][2] = {{0, 2}, {3, 1}, {1, 3}, {2, 0}};
    // No pixel of a sub-field touches another of it, so every pixel of one sees the state
    // before it and four rows share one count: rows 0 and 1 of a group hold x mod 4 = k and
    // k + 2, rows 2 and 3 the same rotated one pixel on, which fills the other two.
    constexpr int kGroup = 4;
    for (int phase = 0; phase < 4; ++phase) {
        const int last = h + 1 - phase;
        for (int r0 = 2; r0 <= last; r0 += kGroup) {
            Word field[kGroup];
            for (int k = 0; k < kGroup; ++k)
                field[k] = r0 + k <= last ? Word(0x8888888888888888ull) >> kResidue[phase][(r0 + k) & 1] : 0;
            Word* row[kGroup + 2];
            for (int j = 0; j < kGroup + 2; ++j)
                row[j] = rows.Row(r0 - 1 + j);
            const Word* cols = columns.data();
            Word* out = changes.data();
            // The group's changes first, from rows that stay as they are, then written.
            for (int i = 0; i < count; ++i) {
                Word treated[kGroup];
                for (int k = 0; k < kGroup; ++k)
                    treated[k] = (row[k + 1][i] ^ likeFlip) & field[k] & cols[i];
                Word c[kGroup + 2], l[kGroup + 2], r[kGroup + 2];
                for (int j = 0; j < kGroup + 2; ++j) {
                    c[j] = row[j][i];
                    l[j] = Left(row[j], i);
                    r[j] = Right(row[j], i);
                }
                // Neighbour n of group row k lies in row k (above), k + 1 or k + 2 (below).
                auto pack = [&](const Word* from, int offset) {
                    Word v[kGroup];
                    for (int k = 0; k < kGroup; ++k)
                        v[k] = from[k + offset] & field[k];
                    return (v[0] | v[1]) | std::rotr(v[2] | v[3], 1);
                };
                const Word t = (treated[0] | treated[1]) | std::rotr(treated[2] | treated[3], 1);
                out[i] = t & rule.Changes(pack(l, 0), pack(c, 0), pack(r, 0), pack(l, 1), pack(r, 1), pack(l, 2),
                                          pack(c, 2), pack(r, 2));
            }
            for (int i = 0; i < count; ++i) {
                const Word change = out[i], moved = std::rotl(change, 1);
                row[1][i] ^= change & field[0];
                row[2][i] ^= change & field[1];
                row[3][i] ^= moved & field[2];
                row[4][i] ^= moved & field[3];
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
