#pragma once
// The kit's image filters. Each works on the bitmap in place at every depth: grey images
// (grey palettes and deep grey) by their grey values, all others by their red, green and
// blue channels, paletted colour images mapped back to their own palette. Long work runs
// in strips with the status callback between them; a stop leaves the bitmap as it was
// and returns kit::ErrUserCancel. Arguments out of range give kit::ErrBadParameter.
#include "Kit.h"

#include <cstdint>
#include <vector>

namespace kit {

constexpr int SpatialFilterCount = 33; // predefined filters 0..32

// Predefined 3 x 3 filters of KitSpatialFilter.
constexpr int FilterSmooth = 0;           // mean
constexpr int FilterSmoothWeighted = 1;   // 1 2 1 / 2 4 2 / 1 2 1
constexpr int FilterSmoothCentre = 2;     // centre twice
constexpr int FilterSharpenMild = 3;      // 4-neighbour high boost
constexpr int FilterSharpen = 4;          // 8-neighbour high boost
constexpr int FilterHighPass = 5;
constexpr int FilterEdgeEnhance = 6;      // centre 16, neighbours -1, divided by 8
constexpr int FilterIdentity = 7;
constexpr int FilterGradientNorth = 8;    // 8..15: compass gradients N, NE, E, SE, S, SW, W, NW
constexpr int FilterLaplace1 = 16;        // 16..21: Laplace 1, 2, 3, diagonal, horizontal, vertical
constexpr int FilterSobelHorizontal = 22;
constexpr int FilterSobelVertical = 23;
constexpr int FilterPrewittHorizontal = 24;
constexpr int FilterPrewittVertical = 25;
constexpr int FilterShiftDiagonal = 26;   // 26..28: shift and difference diagonal, horizontal, vertical
constexpr int FilterLineHorizontal = 29;  // 29..32: line segments horizontal, vertical, \, /

} // namespace kit

int KitSpatialFilter(KitBitmap* bitmap, int filter);

// A filter of the user's own: result = sum of coefficient x neighbour / divisor + offset,
// limited to the channel's range. Even dimensions reach one pixel further left and up.
struct KitSpatialFilterRecord {
    int divisor = 1;   // non-zero
    int offset = 0;    // in the channel's own units
    int dimension = 0; // 1 to 15
    std::vector<std::int32_t> coefficients; // dimension x dimension, row by row
};
int KitSpatialFilter(KitBitmap* bitmap, const KitSpatialFilterRecord* record);
// Mean of the size x size neighbourhood (1 to 255).
int KitAverageFilter(KitBitmap* bitmap, int size);
// Median of the size x size neighbourhood (1 to 255). Even sizes reach one pixel further
// left and up than right and down, and take the upper of the two middle values.
int KitMedianFilter(KitBitmap* bitmap, int size);
// Median of the 3 x 3 neighbourhood.
int KitDespeckle(KitBitmap* bitmap);
// Tiles of tile x tile pixels from the top-left corner take their mean (1 to 65535).
int KitMosaic(KitBitmap* bitmap, int tile);
// Each pixel takes the mean of the most frequent brightness of its size x size
// neighbourhood (1 to 255); equal counts go to the darker brightness.
int KitOilify(KitBitmap* bitmap, int size);
// Each channel keeps `levels` levels spread over its range (1 to 65536; 1 makes it 0).
int KitPosterize(KitBitmap* bitmap, int levels);
// amount -1000 to 1000: v + amount / 1000 * (v - mean of the 3 x 3 neighbourhood);
// -1000 is the mean itself.
int KitSharpen(KitBitmap* bitmap, int amount);
// direction 0 north to 7 north-west (clockwise), depth 0 to 1000: the middle level plus
// depth / 100 times the difference to the neighbour in that direction.
int KitEmboss(KitBitmap* bitmap, int direction, int depth);
// permille 0 to 1000 of the range as the largest change, uniform; channel 0 all, 1 red,
// 2 green, 3 blue (grey images have one channel, changed for any of them).
int KitAddNoise(KitBitmap* bitmap, int permille, int channel);

// Whole-image pixel operations with one-bit planes (set bits are palette index 1) of the
// bitmap's size. A stop returns kit::ErrUserCancel with the rows done so far changed.

// Pixels under clear plane bits take `background`, stored as KitPutPixel stores it.
int KitMaskBitmap(KitBitmap* bitmap, const KitBitmap* plane, KitColorRef background);
// Pixels under set plane bits inside `extent` (null: the whole plane) take `color`,
// stored as KitPutPixel stores it (deep grey: its weighted intensity, or a raw word with
// kit::DeepGrayMarker).
int KitAddPlane(KitBitmap* bitmap, const KitBitmap* plane, KitColorRef color, const KitRect* extent = nullptr);
// The number of pixels whose colour (KitGetPixel) differs. Sizes must agree
// (kit::ErrBadSize), depths too (kit::ErrBadBpp); palettes are not compared.
int KitCompareBitmaps(const KitBitmap* a, const KitBitmap* b, std::int64_t* differing);
// Each channel value v becomes table[v] (limited to the channel's range): grey values for
// deep grey, red, green and blue for the others, paletted pixels taking the nearest entry
// of their own palette. The table needs an entry for every value the depth can hold.
int KitMapChannels(KitBitmap* bitmap, const int* table, int entries);
