#pragma once
// Follows a line or an edge through an image one pixel at a time from a start point and a
// direction, marking the path in a plane and writing the selected point measurements and
// the running Cumulative Distance into the worksheet at sample points.
#include "PlaneGeometry.h"

#include <array>
#include <cstdint>
#include <vector>

class CMeasurementContext;
class CTracker;
class IMeasuredImage;
struct KitBitmap;

// The window side of a tracker: showing the path as it grows, the pause between steps and
// the input taken between the steps of a run. A headless tracker has none.
class ITrackerHost {
public:
    virtual ~ITrackerHost() = default;
    // The path pixel at (x, y) was set or cleared; `now`: repaint at once.
    virtual void PathPixelChanged(int x, int y, bool now) = 0;
    virtual void Pause(int milliseconds) = 0;
    // Between the steps of a run: the waiting input; a request to stop calls CTracker::Stop.
    virtual void Pump(CTracker& tracker) = 0;
    // The track ended or a point was refused.
    virtual void Beep() = 0;
};

// The tracking dialog as the tracker keeps it up to date.
class ITrackerDialog {
public:
    virtual ~ITrackerDialog() = default;
    virtual void ShowTrackerPosition(CIntPoint current, CIntPoint lastStep) = 0;
};

class CTracker {
public:
    explicit CTracker(CMeasurementContext& ctx);
    ~CTracker();
    CTracker(const CTracker&) = delete;
    CTracker& operator=(const CTracker&) = delete;

    // Codes of the steps (sx, sy), each of -1, 0, 1: 4 (sx + 1) + sy + 1; 3, 5, 7 are no step.
    static constexpr int kCodes = 11;
    static int StepCode(int sx, int sy) { return 4 * (sx + 1) + sy + 1; }
    // The code of a real direction: within atan(1/2) of an axis it gets that axis.
    static int DirectionCode(double x, double y);
    static int BaseWeight(int predicted, int candidate);
    // The weights in use, base x stability / 50, as of the last Init.
    static int Weight(int predicted, int candidate);

    // Binds the tracker to an image and plane 0..4; 0 or the reported kMsgNoMemory.
    int Init(IMeasuredImage* image, int plane, bool edgeMode);
    void SetHost(ITrackerHost* host) { m_host = host; }
    void SetDialog(ITrackerDialog* dialog) { m_dialog = dialog; }
    void SetStart(int x, int y, int dx, int dy);
    // A new path begins; the marked pixels stay.
    void Reset();
    // Automatic steps until the track ends or Stop; 0 (the end of a track is no error).
    int Run();
    // One automatic step: 0, kMsgTrackEnded or a refusal.
    int SingleStep();
    void Stop() { m_stop = true; }
    bool StopRequested() const { return m_stop; }
    // One step in a given direction without weights or stop rules; 0 or a refusal.
    int ManualStep(int dx, int dy);
    // Removes the last point of the path; 0 or the reported kMsgNoTrackPoints.
    int StepBack();

    CIntPoint Current() const { return m_current; }
    CIntPoint LastStep() const { return m_lastStep; }
    bool IsEdgeMode() const { return m_edge; }
    int PathLength() const;

private:
    int step();
    int endTrack();
    int addPoint(int x, int y);
    void recordPoint(int x, int y);
    int pointRow();
    bool isSamplePoint(int x, int y, int n) const;
    bool isOnPath(int x, int y) const;
    void setPathPixel(int x, int y, bool set, bool now);
    void scrollWorksheet();
    void updateDialog();
    int pushHistory(const CDoublePoint& d);
    int intensity(int x, int y) const;
    bool cumulativeSelected() const;
    void shiftDirections(const CDoublePoint& d);

    CMeasurementContext& m_ctx;
    CIntPoint m_current, m_start, m_startDir;
    bool m_stop = false;
    int m_width = 0, m_height = 0;
    int m_minX = 0, m_maxY = 0, m_maxX = 0, m_minY = 0;
    int m_savedRow = 0;
    bool m_edge = false;
    IMeasuredImage* m_image = nullptr;
    int m_planeIndex = 0;
    KitBitmap* m_plane = nullptr;
    ITrackerHost* m_host = nullptr;
    ITrackerDialog* m_dialog = nullptr;
    std::array<int, 25> m_nb{}; // 5 (ox + 2) + oy + 2
    int m_reference = 0;
    CDoublePoint m_d0, m_d1, m_d2;
    std::vector<CDoublePoint> m_history;
    CIntPoint m_lastStep;
};
