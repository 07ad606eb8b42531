/*
 * Turns a filter kind into limits and flags, then expands them into lookup tables giving the new
 * pixel value for each 9-bit code. Build must set the mode, limits and flags before its loop,
 * because Changes reads them for every entry.
 */
#include "NeighbourhoodTables.h"

#include <bit>

using namespace overlayfilter;

int CNeighbourhoodTables::Transitions(int code)
{
    const unsigned ring = unsigned(code) & 0xFF;
    // Rotating the ring by one lines each neighbour up with the next, so XOR marks the changes:
    // code 5 gives 5 ^ 130 = 135, four bits, T = 4.
    const unsigned next = ((ring >> 1) | (ring << 7)) & 0xFF;
    return std::popcount(ring ^ next);
}

int CNeighbourhoodTables::TableForIteration(int iteration)
{
    static constexpr int order[6] = {0, 1, 1, 2, 1, 1};
    // The second modulo keeps a negative iteration in range: -1 becomes 5.
    return order[((iteration % 6) + 6) % 6];
}

void CNeighbourhoodTables::Build(int kind, int edgeSpeed)
{
    *this = CNeighbourhoodTables();
    if (kind == DeleteEdgeObjects)
        return;
    m_setPixelMode = !(kind >= NormalDilation && kind <= PreserveShapeDilation);
    switch (kind) {
    case NormalErosion: m_limitA = edgeSpeed + 2; m_limitB = 3; break;
    case KeepResidues: m_limitA = 6; m_limitB = 3; m_keepIsolated = true; break;
    case SplitObjects: m_limitA = 7; m_limitB = 8; break;
    case PreserveShapeErosion: m_limitB = 6; m_threeTables = true; break;
    case NormalDilation: m_limitA = edgeSpeed + 2; m_limitB = 8; break;
    case DilateResidues: m_limitA = 7; m_limitB = 8; break;
    case DontMerge: m_limitA = 6; m_limitB = 3; m_keepT4And8 = true; break;
    case PreserveShapeDilation: m_limitB = 6; m_threeTables = true; break;
    case DeleteResidues: m_limitA = 0; m_limitB = 0; break;
    // N never exceeds 8, so only T = 0 decides: set pixels with a uniform ring are cleared.
    case Boundary: m_limitA = 9; m_limitB = 0; break;
    default: break;
    }
    for (int k = 0; k < kTables; ++k)
        for (int code = 0; code < kCodes; ++code) {
            const bool self = (code & 256) != 0;
            const bool treated = self == m_setPixelMode;
            const bool change = treated && Changes(k, code);
            m_tables[k][code] = std::uint8_t(self != change);
        }
    m_built = true;
}

bool CNeighbourhoodTables::Changes(int table, int code) const
{
    const int like = std::popcount(unsigned(code) & 0xFFu);
    const int n = m_setPixelMode ? like : 8 - like;
    const int t = Transitions(code);
    if (n > LimitA(table) || t > m_limitB)
        return false;
    if (m_keepT4And8 && table == 0 && (t == 4 || t == 8))
        return false;
    // With N = 0 and T = 0 this pixel would otherwise pass both limits.
    if (m_keepIsolated && code == 256)
        return false;
    return true;
}
