#include "ObjectStatistics.h"

#include "Calibration.h"

#include <cmath>

namespace {
constexpr std::uint8_t kDiagonal[16] = {2, 1, 1, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0};
constexpr std::uint8_t kHorizontal[16] = {0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 1, 0, 0, 1, 0};
constexpr std::uint8_t kVertical[16] = {0, 1, 0, 0, 1, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0};
} // namespace

void CObjectStatistics::AddEdgeCode(int code)
{
    code &= 15;
    horizontalEdges += kHorizontal[code];
    verticalEdges += kVertical[code];
    diagonalEdges += kDiagonal[code];
    maxHorizontalEdges += kHorizontal[code] + kDiagonal[code];
    maxVerticalEdges += kVertical[code] + kDiagonal[code];
}

void CObjectStatistics::ComputeCalibrated(const CCalibration& cal)
{
    // Pixel sizes from the matrix columns and the pixel area from its determinant, so
    // that rotated calibrations measure the same as upright ones.
    const CDoublePoint o = cal.PixelToCalibrated(0, 0);
    const CDoublePoint ex = cal.PixelToCalibrated(1, 0);
    const CDoublePoint ey = cal.PixelToCalibrated(0, 1);
    const CDoublePoint exy = cal.PixelToCalibrated(1, 1);
    pw = Distance(ex, o);
    ph = Distance(ey, o);
    pd = Distance(exy, o);
    const double pixelArea = std::fabs((ex.x - o.x) * (ey.y - o.y) - (ex.y - o.y) * (ey.x - o.x));
    area = pixelCount * pixelArea;
    perimeterH = horizontalEdges * pw;
    perimeterV = verticalEdges * ph;
    perimeterD = diagonalEdges * pd;
    perimeter = perimeterH + perimeterV + perimeterD;
    maximalPerimeter = maxHorizontalEdges * pw + maxVerticalEdges * ph;
    // The calibrated sums follow from the exact integer ones: X = a x + b y + c, so
    // sum X = a sum x + b sum y + n c, and likewise for the squares and products.
    const double a = ex.x - o.x, b = ey.x - o.x, c = o.x;
    const double d = ex.y - o.y, e = ey.y - o.y, f = o.y;
    const double n = pixelCount, sx = double(sumX), sy = double(sumY);
    const double sxx = double(sumXX), syy = double(sumYY), sxy = double(sumXY);
    calSumX = a * sx + b * sy + n * c;
    calSumY = d * sx + e * sy + n * f;
    calSumXX = a * a * sxx + b * b * syy + n * c * c + 2 * (a * b * sxy + a * c * sx + b * c * sy);
    calSumYY = d * d * sxx + e * e * syy + n * f * f + 2 * (d * e * sxy + d * f * sx + e * f * sy);
    calSumXY = a * d * sxx + b * e * syy + n * c * f + (a * e + b * d) * sxy + (a * f + c * d) * sx + (b * f + c * e) * sy;
    calMajorEnd1 = cal.PixelToCalibrated(majorEnd1);
    calMajorEnd2 = cal.PixelToCalibrated(majorEnd2);
    calMinorEnd1 = cal.PixelToCalibrated(minorEnd1);
    calMinorEnd2 = cal.PixelToCalibrated(minorEnd2);
}
