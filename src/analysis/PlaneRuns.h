#pragma once
// Word-at-a-time reading of one-bit plane rows (bit 7 of each byte the leftmost pixel):
// the runs of set pixels, counts of set pixels and single bits. The object passes work on
// runs, so that their cost follows the objects' rows rather than their pixels.
#include <cstdint>
#include <vector>

struct PlaneRun {
    int x0, x1; // x1 exclusive
};

// Pixels x .. x + 63 of a packed row of `bytes` bytes, pixel x in the top bit; pixels past
// the row read as clear.
std::uint64_t PlaneBits(const std::uint8_t* row, int bytes, int x);

inline bool PlaneBit(const std::uint8_t* row, int x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The runs of set pixels among pixels x0 .. x1 - 1 (runs that go on past either end are
// cut there), left to right.
void FindPlaneRuns(const std::uint8_t* row, int bytes, int x0, int x1, std::vector<PlaneRun>& runs);

// How many of pixels x0 .. x1 - 1 are set.
int CountPlaneBits(const std::uint8_t* row, int bytes, int x0, int x1);
