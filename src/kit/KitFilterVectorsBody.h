#pragma once
// The medians over vectors, included by each build after its own Lanes8 and Lanes16 and
// VectorBytes. Everything here has internal linkage and calls nothing of the standard
// library, so no copy built for wider vectors can stand in for another.
#include "KitFilterVectors.h"

#include <cstring>
#include <utility>

namespace kit::detail {
namespace {

template <typename T>
constexpr T lower(T a, T b)
{
    return b < a ? b : a;
}
template <typename T>
constexpr T upper(T a, T b)
{
    return a < b ? b : a;
}

// a, b into ascending order, by the lanes' own way where they have one.
template <typename L>
inline void sortPair(typename L::V& a, typename L::V& b)
{
    if constexpr (requires { L::sort(a, b); }) {
        L::sort(a, b);
    } else {
        const typename L::V lo = L::min(a, b);
        b = L::max(a, b);
        a = lo;
    }
}

// The median of three.
template <typename L>
inline typename L::V middle(typename L::V a, typename L::V b, typename L::V c)
{
    return L::max(L::min(a, b), L::min(L::max(a, b), c));
}

template <typename T>
inline T middleOf(T a, T b, T c)
{
    return upper(lower(a, b), lower(upper(a, b), c));
}

// The median as the median of the columns' largest low, middle middle and smallest high
// value: each column of three is sorted once for the row, then three neighbours of each
// kind meet, a third of the comparisons of a full network.
template <typename L, typename T, int Ch>
void median3Rows(const FilterPlane& p, int y0, int y1, T mask, T* scratch)
{
    const int w = p.width, h = p.height, n = w * Ch, stride = n + 2 * Ch;
    // Sorted columns with one pixel more at each end, the edge pixels repeated.
    T* const lo = scratch;
    T* const mid = lo + stride;
    T* const hi = mid + stride;
    auto row = [&](int y) { return reinterpret_cast<const T*>(p.src + std::size_t(y) * p.srcStep); };
    for (int y = y0; y < y1; ++y) {
        const T* a = row(y > 0 ? y - 1 : 0);
        const T* b = row(y);
        const T* c = row(y + 1 < h ? y + 1 : h - 1);
        T* dst = reinterpret_cast<T*>(p.dst + std::size_t(y) * p.dstStep);
        auto combine = [&](int i) {
            const auto low = L::max(L::max(L::load(lo + i), L::load(lo + i + Ch)), L::load(lo + i + 2 * Ch));
            const auto high = L::min(L::min(L::load(hi + i), L::load(hi + i + Ch)), L::load(hi + i + 2 * Ch));
            const auto centre = middle<L>(L::load(mid + i), L::load(mid + i + Ch), L::load(mid + i + 2 * Ch));
            L::store(dst + i, middle<L>(low, centre, high), mask);
        };
        int i = 0;
        for (; i + L::Count <= n; i += L::Count) {
            auto va = L::load(a + i), vb = L::load(b + i), vc = L::load(c + i);
            sortPair<L>(va, vb);
            sortPair<L>(vb, vc);
            sortPair<L>(va, vb);
            L::store(lo + Ch + i, va, T(~T(0)));
            L::store(mid + Ch + i, vb, T(~T(0)));
            L::store(hi + Ch + i, vc, T(~T(0)));
            // Columns meet two vectors behind their sorting, while they are still in the
            // cache but their stores are done; the left edge pixel is repeated first.
            if (i == 0)
                for (int k = 0; k < Ch; ++k) {
                    lo[k] = lo[Ch + k];
                    mid[k] = mid[Ch + k];
                    hi[k] = hi[Ch + k];
                }
            else if (i >= 2 * L::Count)
                combine(i - 2 * L::Count);
        }
        const int done = i > 2 * L::Count ? i - 2 * L::Count : 0;
        for (; i < n; ++i) {
            const T va = a[i], vb = b[i], vc = c[i];
            const T small = lower(va, vb), big = upper(va, vb);
            lo[Ch + i] = lower(small, vc);
            mid[Ch + i] = upper(small, lower(big, vc));
            hi[Ch + i] = upper(big, vc);
        }
        T* const kinds[3] = {lo, mid, hi};
        for (int k = 0; k < Ch; ++k)
            for (T* s : kinds) {
                s[k] = s[Ch + k];
                s[n + Ch + k] = s[n + k];
            }
        for (i = done; i + L::Count <= n; i += L::Count)
            combine(i);
        for (; i < n; ++i) {
            const T low = upper(upper(lo[i], lo[i + Ch]), lo[i + 2 * Ch]);
            const T high = lower(lower(hi[i], hi[i + Ch]), hi[i + 2 * Ch]);
            dst[i] = T(middleOf(low, middleOf(mid[i], mid[i + Ch], mid[i + 2 * Ch]), high) & mask);
        }
    }
}

// Compare-exchange pairs of Batcher's odd-even merge sort of 16 values, less those that
// cannot reach sorted position `rank`.
struct Network {
    int a[63]{}, b[63]{};
    int count = 0;
};

constexpr Network selectionNetwork(int rank)
{
    constexpr int n = 16;
    Network all;
    for (int p = 1; p < n; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < n; j += 2 * k)
                for (int i = 0; i < lower(k, n - j - k); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p)) {
                        all.a[all.count] = i + j;
                        all.b[all.count++] = i + j + k;
                    }
    bool needed[n]{};
    needed[rank] = true;
    bool keep[63]{};
    for (int c = all.count - 1; c >= 0; --c)
        if (needed[all.a[c]] || needed[all.b[c]]) {
            needed[all.a[c]] = needed[all.b[c]] = true;
            keep[c] = true;
        }
    Network kept;
    for (int c = 0; c < all.count; ++c)
        if (keep[c]) {
            kept.a[kept.count] = all.a[c];
            kept.b[kept.count++] = all.b[c];
        }
    return kept;
}

template <int Rank>
constexpr Network kNetwork = selectionNetwork(Rank);

template <typename V>
inline void compareExchange(V& a, V& b)
{
    const V lo = a < b ? a : b, hi = a < b ? b : a;
    a = lo;
    b = hi;
}

template <int Rank, typename V, std::size_t... I>
inline void runNetwork(V* w, std::index_sequence<I...>)
{
    (compareExchange(w[kNetwork<Rank>.a[I]], w[kNetwork<Rank>.b[I]]), ...);
}

inline int clampTo(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Even windows of up to 16 values (the upper of the two middle values), edges repeated:
// one vector holds a window value of neighbouring samples, so that each step of the
// network, unrolled, is one vector minimum and maximum.
template <typename T, int Size>
void networkMedianRows(const FilterPlane& p, int y0, int y1)
{
    typedef T V __attribute__((vector_size(VectorBytes)));
    constexpr int Lanes = VectorBytes / sizeof(T);
    constexpr int Rank = Size * Size / 2;
    constexpr int reach = Size / 2;
    const int ch = p.channels, w = p.width, h = p.height;
    V wires[16];
    for (int k = Size * Size; k < 16; ++k)
        for (int l = 0; l < Lanes; ++l)
            wires[k][l] = T(~T(0));
    const T* rows[Size];
    const int samples = w * ch;
    T edge[Lanes];
    for (int y = y0; y < y1; ++y) {
        for (int j = 0; j < Size; ++j)
            rows[j] = reinterpret_cast<const T*>(p.src + std::size_t(clampTo(y - reach + j, 0, h - 1)) * p.srcStep);
        T* dst = reinterpret_cast<T*>(p.dst + std::size_t(y) * p.dstStep);
        for (int e0 = 0; e0 < samples; e0 += Lanes) {
            const int lanes = lower(Lanes, samples - e0);
            const bool inside = e0 >= reach * ch && e0 + Lanes + (Size - 1 - reach) * ch <= samples;
            for (int j = 0; j < Size; ++j)
                for (int i = 0; i < Size; ++i) {
                    const T* row = rows[j];
                    if (inside) {
                        std::memcpy(&wires[j * Size + i], row + e0 + (i - reach) * ch, sizeof(V));
                        continue;
                    }
                    for (int l = 0; l < Lanes; ++l) {
                        const int e = lower(e0 + l, samples - 1);
                        edge[l] = row[clampTo(e / ch + i - reach, 0, w - 1) * ch + e % ch];
                    }
                    std::memcpy(&wires[j * Size + i], edge, sizeof(V));
                }
            runNetwork<Rank>(wires, std::make_index_sequence<std::size_t(kNetwork<Rank>.count)>());
            std::memcpy(dst + e0, &wires[Rank], std::size_t(lanes) * sizeof(T));
        }
    }
}

template <typename T>
void networkMedianPlane(const FilterPlane& p, int size, int y0, int y1)
{
    if (size == 2)
        networkMedianRows<T, 2>(p, y0, y1);
    else
        networkMedianRows<T, 4>(p, y0, y1);
}

template <typename L, typename T>
void median3Plane(const FilterPlane& p, int y0, int y1, T mask, T* scratch)
{
    if (p.channels == 1)
        median3Rows<L, T, 1>(p, y0, y1, mask, scratch);
    else
        median3Rows<L, T, 3>(p, y0, y1, mask, scratch);
}

} // namespace
} // namespace kit::detail
