#pragma once
// Fills the holes of an overlay plane in place: every clear pixel of a background region
// (4-connected) that does not reach the plane's outermost rows and columns. The outermost
// rows and columns count as border background whatever they hold, and never change.
#include "AnalysisProgress.h"

class CTeskOverlay;

class CHoleFiller {
public:
    explicit CHoleFiller(CTeskOverlay* plane);

    // Offered every few rows: the labelling is the first half, the filling the second.
    void SetProgress(AnalysisProgress progress) { m_progress = std::move(progress); }
    // 0 once filled; kMsgNoMemory (reported); kMsgCancelled when the progress said stop,
    // with the plane unchanged during the labelling and partly filled afterwards.
    int Run();

private:
    bool Report(int position, int range) const;

    CTeskOverlay* m_plane;
    AnalysisProgress m_progress;
};
