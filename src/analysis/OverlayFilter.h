#pragma once
// One run of an overlay filter (NeighbourhoodTables.h names the kinds) on a copy of a
// source plane. The table kinds repeat their pass for the iterations, reading one work
// plane and writing the other; Delete Edge Objects clears everything the border reaches,
// Fill Holes fills the plane's holes. The source is never changed.
#include "AnalysisProgress.h"
#include "NeighbourhoodTables.h"

#include "pixels/TeskOverlay.h"

class COverlayFilter {
public:
    // Kinds 8 to 11 run once whatever `iterations` says.
    COverlayFilter(int kind, const CTeskOverlay* source, int iterations, int edgeSpeed);

    void SetProgress(AnalysisProgress progress) { m_progress = std::move(progress); }
    // 0; kMsgCancelled when the progress said stop; kMsgImageTooSmall (reported) for a sub-field
    // kind on a plane under 7 pixels wide or high; kit failures and memory reported.
    int Run();
    // The plane written last; nullptr before a successful Run.
    CTeskOverlay* GetResult() { return m_result; }

private:
    int RunTablePasses();
    int ClearEdgeObjects();

    int m_kind;
    const CTeskOverlay* m_source;
    int m_iterations;
    int m_edgeSpeed;
    CTeskOverlay m_a;
    CTeskOverlay m_b;
    CTeskOverlay* m_result = nullptr;
    CNeighbourhoodTables m_tables;
    AnalysisProgress m_progress;
};
