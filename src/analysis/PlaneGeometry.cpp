/*
 * Computes slopes, lengths and angles for point pairs, treating x differences under 1e-7 as
 * vertical.
 */
#include "PlaneGeometry.h"

#include <cmath>
#include <limits>
#include <numbers>

double Slope(const CDoublePoint& a, const CDoublePoint& b)
{
    const double dx = a.x - b.x;
    if (std::fabs(dx) < 1e-7)
        return std::numeric_limits<double>::quiet_NaN();
    return (a.y - b.y) / dx;
}

double Distance(const CDoublePoint& a, const CDoublePoint& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double PixelDistance(const CIntPoint& a, const CIntPoint& b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

double Direction(const CDoublePoint& a, const CDoublePoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    // Coinciding points also land here and give pi / 2.
    if (std::fabs(dx) < 1e-7)
        return dy >= 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
    double d = std::atan(dy / dx);
    // The arctangent covers only the right half-plane: dx = dy = -1 gives pi / 4, then 5 pi / 4,
    // folded to -3 pi / 4.
    if (dx < 0) {
        d += std::numbers::pi;
        if (d > std::numbers::pi)
            d -= 2 * std::numbers::pi;
    }
    return d;
}

double VertexAngle(const CDoublePoint& p0, const CDoublePoint& p1, const CDoublePoint& p2)
{
    const double d = std::fabs(Direction(p1, p0) - Direction(p1, p2));
    // Directions 3 and -3 differ by 6, but the angle between them is 2 pi - 6, about 0.28.
    return d <= std::numbers::pi ? d : 2 * std::numbers::pi - d;
}
