/*
 * Binds filter string ids to parameter labels, ranges and a call on CImageDoc, so that a caller
 * can run a chosen filter without a switch. A row's apply receives the iteration count and two
 * parameters, passes on those its method takes and hands back the method's result. The ranges are
 * data for the caller: nothing here checks a value against them before the call.
 */
#include "FilterTable.h"

#include "ImageDoc.h"

namespace {

using namespace filtertext;

// Direction is a template argument because apply is a plain function pointer and can carry no
// captured value; each instance has the direction built in.
template <int Direction>
int emboss(CImageDoc& d, int n, int p1, int) { return d.Emboss(n, Direction, p1); }

template <int Filter>
int spatial(CImageDoc& d, int n, int, int) { return d.SpatialFilter(n, Filter); }

} // namespace

const std::array<FilterRow, kFilterRows>& FilterTable()
{
    // The name ids do not rise steadily: 4037 to 4040 stand between 4029 and 4030, while the
    // SpatialFilter codes run unbroken from 8 to 32. Find a row by its name, not by subtracting
    // 4000. A kFilterRows larger than the list would leave trailing rows with a null apply; a
    // smaller one does not compile.
    static const std::array<FilterRow, kFilterRows> rows = {{
        {4000, Percentage, Channel, 0, 100, 0, 3, [](CImageDoc& d, int n, int p1, int p2) { return d.AddNoise(n, p1, p2); }},
        {4001, Neighborhood, 0, 3, 30, 0, 0, [](CImageDoc& d, int n, int p1, int) { return d.Average(n, p1); }},
        {4002, 0, 0, 0, 0, 0, 0, [](CImageDoc& d, int n, int, int) { return d.Despeckle(n); }},
        {4003, Neighborhood, 0, 3, 30, 0, 0, [](CImageDoc& d, int n, int p1, int) { return d.MedianFilter(n, p1); }},
        {4004, Tile, 0, 2, 100, 0, 0, [](CImageDoc& d, int n, int p1, int) { return d.Mosaic(n, p1); }},
        {4005, Neighborhood, 0, 3, 30, 0, 0, [](CImageDoc& d, int n, int p1, int) { return d.Oilify(n, p1); }},
        {4006, Levels, 0, 1, 100, 0, 0, [](CImageDoc& d, int n, int p1, int) { return d.Posterize(n, p1); }},
        {4007, Sharpness, 0, -100, 100, 0, 0, [](CImageDoc& d, int n, int p1, int) { return d.Sharpen(n, p1); }},
        {4008, Depth, 0, 0, 1000, 0, 0, emboss<0>},
        {4009, Depth, 0, 0, 1000, 0, 0, emboss<1>},
        {4010, Depth, 0, 0, 1000, 0, 0, emboss<2>},
        {4011, Depth, 0, 0, 1000, 0, 0, emboss<3>},
        {4012, Depth, 0, 0, 1000, 0, 0, emboss<4>},
        {4013, Depth, 0, 0, 1000, 0, 0, emboss<5>},
        {4014, Depth, 0, 0, 1000, 0, 0, emboss<6>},
        {4015, Depth, 0, 0, 1000, 0, 0, emboss<7>},
        {4016, 0, 0, 0, 0, 0, 0, spatial<8>},
        {4017, 0, 0, 0, 0, 0, 0, spatial<9>},
        {4018, 0, 0, 0, 0, 0, 0, spatial<10>},
        {4019, 0, 0, 0, 0, 0, 0, spatial<11>},
        {4020, 0, 0, 0, 0, 0, 0, spatial<12>},
        {4021, 0, 0, 0, 0, 0, 0, spatial<13>},
        {4022, 0, 0, 0, 0, 0, 0, spatial<14>},
        {4023, 0, 0, 0, 0, 0, 0, spatial<15>},
        {4024, 0, 0, 0, 0, 0, 0, spatial<16>},
        {4025, 0, 0, 0, 0, 0, 0, spatial<17>},
        {4026, 0, 0, 0, 0, 0, 0, spatial<18>},
        {4027, 0, 0, 0, 0, 0, 0, spatial<19>},
        {4028, 0, 0, 0, 0, 0, 0, spatial<20>},
        {4029, 0, 0, 0, 0, 0, 0, spatial<21>},
        {4037, 0, 0, 0, 0, 0, 0, spatial<22>},
        {4038, 0, 0, 0, 0, 0, 0, spatial<23>},
        {4039, 0, 0, 0, 0, 0, 0, spatial<24>},
        {4040, 0, 0, 0, 0, 0, 0, spatial<25>},
        {4030, 0, 0, 0, 0, 0, 0, spatial<26>},
        {4031, 0, 0, 0, 0, 0, 0, spatial<27>},
        {4032, 0, 0, 0, 0, 0, 0, spatial<28>},
        {4033, 0, 0, 0, 0, 0, 0, spatial<29>},
        {4034, 0, 0, 0, 0, 0, 0, spatial<30>},
        {4035, 0, 0, 0, 0, 0, 0, spatial<31>},
        {4036, 0, 0, 0, 0, 0, 0, spatial<32>},
    }};
    return rows;
}
