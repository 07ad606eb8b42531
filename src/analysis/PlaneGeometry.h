#pragma once
// Small plane-geometry helpers shared by the measurements, the calibration and the axes.

struct CDoublePoint {
    double x = 0.0;
    double y = 0.0;
};

struct CIntPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CIntPoint&, const CIntPoint&) = default;
};

// dy / dx of a - b; not a number when |dx| < 1e-7.
double Slope(const CDoublePoint& a, const CDoublePoint& b);
double Distance(const CDoublePoint& a, const CDoublePoint& b);
double PixelDistance(const CIntPoint& a, const CIntPoint& b);
// Angle of the vector a - b, in (-pi, pi].
double Direction(const CDoublePoint& a, const CDoublePoint& b);
// The angle at p1 between p0 and p2, 0 to pi.
double VertexAngle(const CDoublePoint& p0, const CDoublePoint& p1, const CDoublePoint& p2);
