#pragma once
#include "PlaneGeometry.h"

#include <climits>
#include <cstdint>

class CCalibration;

// One object's record: pixel sums, edge counts, bounding box, calibrated shape values and
// axes. Counts are 32-bit and integer sums 64-bit, so large objects cannot overflow.
class CObjectStatistics {
public:
    virtual ~CObjectStatistics() = default;

    // x, y image pixel; intensity already calibrated.
    void AddPixel(int x, int y, double intensity, unsigned red, unsigned green, unsigned blue)
    {
        ++pixelCount;
        sumX += std::uint64_t(x);
        sumY += std::uint64_t(y);
        sumXX += std::uint64_t(x) * std::uint64_t(x);
        sumYY += std::uint64_t(y) * std::uint64_t(y);
        sumXY += std::uint64_t(x) * std::uint64_t(y);
        intensitySum += intensity;
        sumXI += x * intensity;
        sumYI += y * intensity;
        redSum += red;
        greenSum += green;
        blueSum += blue;
        if (x < minX)
            minX = x;
        if (x > maxX)
            maxX = x;
        if (y < minY)
            minY = y;
        if (y > maxY)
            maxY = y;
    }
    // The counts a pixel adds for its code of same-label 4-neighbours (left 8, below 4,
    // right 2, above 1).
    void AddEdgeCode(int code);
    // Area, perimeters, pixel sizes, calibrated sums and axis ends from the counts.
    void ComputeCalibrated(const CCalibration& calibration);
    bool IsEliminated() const { return eliminated; }

    std::uint32_t pixelCount = 0;
    std::uint64_t sumX = 0, sumY = 0, sumXX = 0, sumYY = 0, sumXY = 0;
    double intensitySum = 0, redSum = 0, greenSum = 0, blueSum = 0, sumXI = 0, sumYI = 0;
    std::uint32_t horizontalEdges = 0, verticalEdges = 0, diagonalEdges = 0;
    std::uint32_t maxHorizontalEdges = 0, maxVerticalEdges = 0;
    double area = 0, perimeter = 0, maximalPerimeter = 0;
    double pw = 0, ph = 0, pd = 0;
    double calSumX = 0, calSumY = 0, calSumXX = 0, calSumYY = 0, calSumXY = 0;
    double perimeterH = 0, perimeterV = 0, perimeterD = 0;
    double volume = 0;
    CIntPoint majorEnd1, majorEnd2, minorEnd1, minorEnd2;
    CDoublePoint calMajorEnd1, calMajorEnd2, calMinorEnd1, calMinorEnd2;
    bool eliminated = false;
    int minX = INT_MAX, minY = INT_MAX, maxX = 0, maxY = 0;
};
