/*
 * Applies one filter kind to a private copy of the source plane. Run checks its inputs, copies the
 * source into m_a and makes an equally large m_b, then picks a path: edge deletion and hole
 * filling work in place on m_a, while the table kinds alternate between the two planes. m_result
 * points at one of these members, so it must not be used after the filter object is gone, and the
 * next Run resets it.
 */
#include "OverlayFilter.h"

#include "HoleFiller.h"
#include "NeighbourhoodPass.h"
#include "OverlayDC.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "kit/KitStatus.h"

using namespace overlayfilter;

namespace {
constexpr int kTextFiltering = 2049;
} // namespace

COverlayFilter::COverlayFilter(int kind, const CTeskOverlay* source, int iterations, int edgeSpeed)
    : m_kind(kind), m_source(source), m_iterations(RunsOnce(kind) ? 1 : iterations), m_edgeSpeed(edgeSpeed)
{
}

int COverlayFilter::Run()
{
    m_result = nullptr;
    if (!m_source || !m_source->Exists() || m_kind < 0 || m_kind >= kKindCount || m_iterations < 1)
        return ReportError(kMsgInternal);
    if (const int rc = m_a.Copy(m_source); rc != kit::Ok)
        return ReportKitError(rc, QString());
    if (const int rc = m_b.Create(m_source->Width(), m_source->Height()); rc != kit::Ok)
        return ReportKitError(rc, QString());
    m_b.SetColor(m_source->GetColor());
    if (m_kind == DeleteEdgeObjects) {
        if (const int r = ClearEdgeObjects())
            return r;
        m_result = &m_a;
        return 0;
    }
    if (m_kind == FillHoles) {
        CHoleFiller filler(&m_a);
        filler.SetProgress(m_progress);
        if (const int r = filler.Run())
            return r;
        m_result = &m_a;
        return 0;
    }
    return RunTablePasses();
}

int COverlayFilter::RunTablePasses()
{
    m_tables.Build(m_kind, m_edgeSpeed);
    const int rows = std::max(1, m_source->Height() - 1);
    const QString text = m_progress ? StringTable::Get(kTextFiltering) : QString();
    for (int i = 0; i < m_iterations; ++i) {
        // Each pass reads what the one before wrote: three iterations go a to b, b to a, a to b,
        // leaving the result in m_b.
        CTeskOverlay& src = i % 2 == 0 ? m_a : m_b;
        CTeskOverlay& dst = i % 2 == 0 ? m_b : m_a;
        int r;
        if (IsSubField(m_kind)) {
            // A sub-field pass gives no progress of its own; many of them still may take long.
            if (m_progress && !m_progress(i, m_iterations, text))
                return kMsgCancelled;
            r = RunSubFieldPass(m_tables, *src.Record(), *dst.Record());
            if (r == kMsgImageTooSmall)
                return ReportError(r);
        } else {
            const int table = m_tables.ThreeTables() ? CNeighbourhoodTables::TableForIteration(i) : 0;
            PassProgress rowProgress;
            if (m_progress)
                rowProgress = [&](int row) {
                    // Progress spans all iterations: with 5 of them and 99 rows, row 50 at i = 2
                    // reports 248 of 495. The products are formed in 64 bits.
                    return m_progress(int(std::int64_t(i) * rows + row), int(std::int64_t(m_iterations) * rows), text);
                };
            r = RunOrdinaryPass(m_tables, table, *src.Record(), *dst.Record(), rowProgress);
        }
        // The plane is marked changed even when the pass fails, as part of it may be written;
        // m_result moves only after a completed pass.
        dst.OnModified();
        dst.SetModified(true);
        if (r)
            return r;
        m_result = &dst;
    }
    return 0;
}

int COverlayFilter::ClearEdgeObjects()
{
    COverlayDC dc(&m_a);
    if (dc.GetStatus())
        return dc.GetStatus();
    const int w = m_a.Width(), h = m_a.Height();
    // The frame joins everything that touches the border into one object, which the
    // flood from a corner then clears.
    dc.FrameRect({0, 0, w, h}, dc.GetColor());
    // Black clears, and 8-connection also takes objects that touch the frame only diagonally.
    dc.FloodFill(0, 0, dc.GetColor(), KitRgb(0, 0, 0), 8);
    m_a.SetModified(true);
    return dc.GetStatus();
}
