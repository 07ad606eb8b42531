#pragma once
// The filters the Filter dialog offers: for each, its name, its parameters' labels and
// ranges, and the method its Apply calls. Also the label ids the filter methods name in
// their range messages.
#include <array>

class CImageDoc;

namespace filtertext {
constexpr int Filtering = 2049;
constexpr int Percentage = 4200;
constexpr int Neighborhood = 4201;
constexpr int Tile = 4202;
constexpr int Levels = 4203;
constexpr int Sharpness = 4204;
constexpr int Channel = 4205;
constexpr int Iterations = 4206;
constexpr int Depth = 4207;
constexpr int KernelWidth = 4208;
constexpr int Divisor = 4209;
constexpr int Offset = 4210;
} // namespace filtertext

struct FilterRow {
    int name;             // string id
    int label1, label2;   // string ids; 0: the filter has no such parameter
    int min1, max1;
    int min2, max2;
    // The method Apply calls, and what it returns.
    int (*apply)(CImageDoc& doc, int iterations, int p1, int p2);
};

constexpr int kFilterRows = 41;
const std::array<FilterRow, kFilterRows>& FilterTable();
