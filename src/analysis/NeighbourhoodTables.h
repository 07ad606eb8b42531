#pragma once
// The rule tables of the overlay filters. A pixel's neighbourhood code has a bit for each
// neighbour that is set (upper-left 1, up 2, upper-right 4, right 8, lower-right 16, down
// 32, lower-left 64, left 128) and 256 for the pixel itself. Going once round the ring in
// that order, T counts the changes between set and clear (twice the number of groups of
// set neighbours). Erosion-type kinds treat set pixels and dilation-type kinds clear ones;
// a treated pixel changes when few enough of its neighbours are like it (N) and they form
// few enough groups (T), so objects thin or grow without splitting or merging.
#include <cstdint>

namespace overlayfilter {
enum Kind : int {
    NormalErosion = 0,
    KeepResidues = 1,
    SplitObjects = 2,
    PreserveShapeErosion = 3,
    NormalDilation = 4,
    DilateResidues = 5,
    DontMerge = 6,
    PreserveShapeDilation = 7,
    DeleteResidues = 8,
    Boundary = 9,
    DeleteEdgeObjects = 10,
    FillHoles = 11,
};
constexpr int kKindCount = 12;
// The kinds whose limit A comes from the edge speed.
inline bool UsesEdgeSpeed(int kind) { return kind == NormalErosion || kind == NormalDilation; }
// Kinds 8 to 11 run once whatever the iterations asked.
inline bool RunsOnce(int kind) { return kind >= DeleteResidues; }
// Kinds 1 and 6 change pixels in place, in four interleaved sub-fields.
inline bool IsSubField(int kind) { return kind == KeepResidues || kind == DontMerge; }
} // namespace overlayfilter

class CNeighbourhoodTables {
public:
    static constexpr int kTables = 3;
    static constexpr int kCodes = 512;

    // Kind 10 builds nothing; every other kind builds all three tables.
    void Build(int kind, int edgeSpeed);
    bool IsBuilt() const { return m_built; }
    // The new value (0 or 1) of a pixel with this code.
    int Lookup(int table, int code) const { return m_tables[unsigned(table) % kTables][code & (kCodes - 1)]; }

    // Erosion-type kinds treat set pixels, dilation-type kinds clear ones.
    bool SetPixelMode() const { return m_setPixelMode; }
    bool ThreeTables() const { return m_threeTables; }
    int LimitA() const { return m_limitA; }
    int LimitB() const { return m_limitB; }
    // The rule behind table k, for passes that count instead of looking up: a treated
    // pixel changes when N <= LimitA(k) and T <= LimitB(), except an isolated set pixel
    // when KeepsIsolated(). (Kind 6 also keeps T = 4 or 8, which its B of 3 keeps anyway.)
    int LimitA(int table) const { return m_threeTables ? 5 + table : m_limitA; }
    bool KeepsIsolated() const { return m_keepIsolated; }

    // T of a code: the set/clear changes round its ring of neighbours.
    static int Transitions(int code);
    // Which of the three tables iteration i of a three-table kind uses.
    static int TableForIteration(int iteration);

private:
    bool Changes(int table, int code) const;

    int m_limitA = 0;
    int m_limitB = 0;
    bool m_built = false;
    bool m_keepIsolated = false;
    bool m_keepT4And8 = false;
    bool m_threeTables = false;
    bool m_setPixelMode = true;
    std::uint8_t m_tables[kTables][kCodes] = {};
};
