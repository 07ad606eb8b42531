#pragma once
#include "PlaneGeometry.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CCalibration;

// The volume of the body an object sweeps when turned about its major axis: perpendicular
// chords become disks placed where their lines cross the axis, integrated along it.
class CVolumeCalculator {
public:
    explicit CVolumeCalculator(const CCalibration* calibration);
    virtual ~CVolumeCalculator() = default;

    void SetAxis(const CDoublePoint& end1, const CDoublePoint& end2);
    // Image pixels. A chord whose end serves another chord, whose ends coincide, or that
    // runs parallel to the axis is skipped. 0, or kMsgNoMemoryCloseApplications when memory
    // runs out.
    int AddChord(int x1, int y1, int x2, int y2);
    // The disk of a chord whose ends the caller has already checked (calibrated ends).
    // kMsgNoMemoryCloseApplications is returned, not reported, so that searches off the
    // user-interface thread can call it; the caller reports.
    int AddDisk(const CDoublePoint& c1, const CDoublePoint& c2);
    // Not a number with fewer than two disks.
    double IntegrateVolume() const;
    int SampleCount() const { return int(m_samples.size()); }

    // True (vertical) when a.x equals b.x; otherwise the line's slope and intercept.
    static bool LineThrough(const CDoublePoint& a, const CDoublePoint& b, double* slope, double* intercept);

private:
    struct Sample {
        double area, position;
    };
    static std::uint64_t key(int x, int y) { return (std::uint64_t(std::uint32_t(x)) << 32) | std::uint32_t(y); }

    const CCalibration* m_calibration;
    CDoublePoint m_axisStart;
    double m_axisSlope = 0, m_axisIntercept = 0;
    bool m_axisVertical = false;
    std::unordered_set<std::uint64_t> m_ends;
    std::vector<Sample> m_samples;
};
