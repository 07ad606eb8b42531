#pragma once
#include "PlaneGeometry.h"
#include "PlaneRuns.h"

#include "kit/KitBitmap.h"

#include <cstdint>
#include <functional>
#include <vector>

class CCalibration;
class CObjectStatistics;

// The window of chord angles, in degrees, that counts as perpendicular to the major axis
// from end 1 to end 2 (image pixels); its width depends on the axis' city-block length.
void PerpendicularWindow(const CIntPoint& majorEnd1, const CIntPoint& majorEnd2, double* lower, double* upper);
// atan2(dy, dx) in degrees, turned into [0, 180].
double ChordAngle(int dx, int dy);
// Whether the angle lies in the window taken modulo 180 degrees.
bool IsAngleInWindow(double angle, double lower, double upper);

// What the axis searches read: the label map, the plane whose set pixels are the labelled
// ones, and the calibration. None of it changes while searches run, so several can run at
// once, each with a search of its own.
struct CAxisInput {
    const std::uint32_t* labels = nullptr;
    const KitBitmap* plane = nullptr;
    int width = 0, height = 0;
    const CCalibration* calibration = nullptr;
};

// One object's axes: its boundary, the major axis, then the minor axis and the volume,
// into its record. The search keeps its room from one object to the next.
class CAxisSearch {
public:
    // Hears the position of each outer step of the major (`minor` false) and the minor
    // axis search of objects with more than 20 boundary points; false stops the search.
    using Progress = std::function<bool(int position, int range, bool minor)>;

    // 0, kMsgCancelled when the progress stopped it, or kMsgNoMemoryCloseApplications.
    // Nothing is reported: searches may run off the user-interface thread.
    int Run(const CAxisInput& in, std::uint32_t label, CObjectStatistics& s, const Progress* progress);
    // The object's boundary pixels in raster order: pixels on the image's border or with a
    // four-neighbour outside the object.
    void CollectBoundary(const CAxisInput& in, std::uint32_t label, const CObjectStatistics& s);
    const std::vector<CIntPoint>& Boundary() const { return m_boundary; }

private:
    int search(const CAxisInput& in, std::uint32_t label, CObjectStatistics& s, const Progress* progress);
    int findMajor(const CAxisInput& in, CObjectStatistics& s, const Progress* progress);
    int findMinor(const CAxisInput& in, CObjectStatistics& s, const Progress* progress);

    std::vector<CIntPoint> m_boundary;
    std::vector<PlaneRun> m_runs, m_rowRuns;
    std::vector<std::size_t> m_rowStarts;
    // The boundary as doubles, and room per point, for the pair loops.
    std::vector<double> m_x, m_y, m_scratch;
    std::vector<std::uint8_t> m_used;
    std::vector<std::uint64_t> m_near, m_sure;
    std::vector<int> m_hull;
};
