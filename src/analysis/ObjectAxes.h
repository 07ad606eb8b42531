#pragma once
#include "PlaneGeometry.h"

// The window of chord angles, in degrees, that counts as perpendicular to the major axis
// from end 1 to end 2 (image pixels); its width depends on the axis' city-block length.
void PerpendicularWindow(const CIntPoint& majorEnd1, const CIntPoint& majorEnd2, double* lower, double* upper);
// atan2(dy, dx) in degrees, turned into [0, 180].
double ChordAngle(int dx, int dy);
// Whether the angle lies in the window taken modulo 180 degrees.
bool IsAngleInWindow(double angle, double lower, double upper);
