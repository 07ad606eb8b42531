/*
 * Runs a tracker over an image document and shows its path as it grows. TrackEdge and TrackLine
 * differ only in the flag they give track, which sets up a CTracker; during the run the tracker
 * calls CImageTrackerHost to repaint, pause and pump messages. g_running admits one run at a time,
 * as pumping can let another command in.
 */
#include "TrackCommand.h"

#include "ImageDoc.h"
#include "ImageDocMeasuredImage.h"
#include "ImageView.h"

#include "analysis/Measurement.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "framework/Guards.h"
#include "framework/PumpHelper.h"
#include "pixels/TeskOverlay.h"

#include <QThread>
#include <QWidget>

namespace {

bool g_running = false;

int track(CImageDoc& doc, int overlay, int x, int y, int dx, int dy, bool edge)
{
    if (const int r = CheckRange(kTextOverlay, 1, kOverlayCount, overlay))
        return r;
    // Tested before the undo snapshot, so a refused command leaves the undo state alone;
    // RunTracker tests again for its other callers.
    if (g_running) {
        Prompter().Beep();
        return kMsgNoActionTaken;
    }
    CTracker tracker(TheMeasurementContext());
    // Overlays count from 1 in the command and from 0 in the tracker: overlay 1 is passed as 0.
    if (const int r = tracker.Init(&CImageDocMeasuredImage::For(doc), overlay - 1, edge))
        return r;
    tracker.SetStart(x, y, dx, dy);
    doc.SnapshotForUndo(false);
    CImageTrackerHost host(doc, nullptr);
    tracker.SetHost(&host);
    const int r = RunTracker(doc, tracker);
    // Does not depend on r, so a run that ended early with part of a path still updates the
    // document.
    if (tracker.PathLength() > 0)
        doc.UpdateDocument(0);
    return r;
}

} // namespace

CImageTrackerHost::CImageTrackerHost(CImageDoc& doc, QWidget* dialog) : m_doc(&doc), m_dialog(dialog) {}

void CImageTrackerHost::PathPixelChanged(int x, int y, bool now)
{
    if (!m_doc)
        return;
    bool first = true;
    for (CView* v : m_doc->Views()) {
        auto* view = dynamic_cast<CImageView*>(v);
        if (!view)
            continue;
        view->InvalidateImageRect(QRect(x, y, 1, 1));
        // Paints at once instead of waiting for the event loop.
        if (now)
            view->Viewport()->repaint();
        // Only the first image view scrolls after the path; the others just redraw the pixel.
        if (first)
            view->AutoScrollToPoint(QPoint(x, y));
        first = false;
    }
}

void CImageTrackerHost::Pause(int milliseconds) { QThread::msleep(unsigned(milliseconds)); }

void CImageTrackerHost::Pump(CTracker& tracker)
{
    // With the dialog its own Esc stops the run; without one Esc is the pump's cancel.
    if (PumpHelper::Pump(!m_dialog, m_dialog))
        tracker.Stop();
}

void CImageTrackerHost::Beep() { Prompter().Beep(); }

int RunTracker(CImageDoc&, CTracker& tracker)
{
    if (g_running) {
        Prompter().Beep();
        return kMsgNoActionTaken;
    }
    g_running = true;
    int r = 0;
    {
        // The inner block releases both locks before g_running is cleared.
        CMenuLockGuard menus;
        CCloseLockGuard closing;
        r = tracker.Run();
    }
    g_running = false;
    return r;
}

bool IsTrackerRunning() { return g_running; }

int TrackEdge(CImageDoc& doc, int overlay, int x, int y, int dx, int dy) { return track(doc, overlay, x, y, dx, dy, true); }
int TrackLine(CImageDoc& doc, int overlay, int x, int y, int dx, int dy) { return track(doc, overlay, x, y, dx, dy, false); }
