#pragma once
// Edge and line tracking on an image document: the tracker's window side and the
// automation methods TrackEdge and TrackLine.
#include "analysis/Tracker.h"

#include <QPointer>

class CImageDoc;
class QWidget;

// Mouse mode of edge and line tracking, while the tracking dialog is open.
constexpr int kMouseModeTracking = 8;

// Shows the growing path in the document's views and beeps through the prompter. Between
// the steps of a run it takes the waiting events through the pump helper: user input
// reaches only `dialog` when one is given, and without one Esc stops the run.
class CImageTrackerHost : public ITrackerHost {
public:
    CImageTrackerHost(CImageDoc& doc, QWidget* dialog);
    void PathPixelChanged(int x, int y, bool now) override;
    void Pause(int milliseconds) override;
    void Pump(CTracker& tracker) override;
    void Beep() override;

private:
    QPointer<CImageDoc> m_doc;
    QPointer<QWidget> m_dialog;
};

// Runs the tracker with the menus locked and closing forbidden; one run at a time in the
// program. 0, or kMsgNoActionTaken (with a beep) when a run is already going on.
int RunTracker(CImageDoc& doc, CTracker& tracker);
bool IsTrackerRunning();

// The automation methods: overlay 1..5, start point and direction; a temporary tracker
// over an undo snapshot. Not recorded (the tracking dialog records its runs). 0 or a
// message id.
int TrackEdge(CImageDoc& doc, int overlay, int x, int y, int dx, int dy);
int TrackLine(CImageDoc& doc, int overlay, int x, int y, int dx, int dy);
