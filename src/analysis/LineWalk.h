#pragma once
#include "PlaneGeometry.h"

#include <vector>

// The pixels of the segment from a towards b in the order they are visited from a, b
// itself not included (a segment of one point lists nothing). Each step moves one pixel
// along the longer extent; the shorter coordinate is the nearest one, halves rounded away
// from a.
void WalkLine(const CIntPoint& a, const CIntPoint& b, std::vector<CIntPoint>& out);
