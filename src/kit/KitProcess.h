#pragma once
// The kit's image filters and colour operations. Each works on the bitmap in place at every
// depth: grey images (grey palettes and deep grey) by their grey values, all others by
// their red, green and blue channels, paletted colour images mapped back to their own
// palette (the colour operations change such a palette instead). Long work runs in strips
// with the status callback between them; a stop leaves the bitmap as it was and returns
// kit::ErrUserCancel. Arguments out of range give kit::ErrBadParameter.
//
// Neighbourhoods reach past the image's edges by repeating its border pixels outwards.
// Linear filters compute the exact integer sum of coefficient x neighbour and take the
// nearest integer of sum / divisor + offset, halves to the even one, limited to the
// channel's range: signed results such as edges are cut at 0, not lifted by half the
// range. That is OpenCV's filter2D with replicated borders, made exact where its float
// sums would not be.
#include "Kit.h"

#include <cstdint>
#include <vector>

namespace kit {

constexpr int SpatialFilterCount = 33; // predefined filters 0..32
constexpr int MaxKernelDimension = 9;  // user kernels up to 9 x 9

// Predefined 3 x 3 filters of KitSpatialFilter, written as correlation masks (the cell above
// the pixel first). Divisors: 9 for the mean, 16 for the weighted mean, 10 for the centre
// mean, 8 for edge enhancement, 1 for all others.
constexpr int FilterSmooth = 0;           // mean
constexpr int FilterSmoothWeighted = 1;   // 1 2 1 / 2 4 2 / 1 2 1
constexpr int FilterSmoothCentre = 2;     // centre twice
constexpr int FilterSharpenMild = 3;      // 4-neighbour high boost
constexpr int FilterSharpen = 4;          // 8-neighbour high boost
constexpr int FilterHighPass = 5;
constexpr int FilterEdgeEnhance = 6;      // centre 16, neighbours -1, divided by 8
constexpr int FilterIdentity = 7;
// 8..15: compass gradients N, NE, E, SE, S, SW, W, NW: north is 1 1 1 / 1 -2 1 / -1 -1 -1,
// each next direction the ring of the mask turned by one cell clockwise.
constexpr int FilterGradientNorth = 8;
constexpr int FilterLaplace1 = 16;        // 16..21: Laplace 1, 2, 3, diagonal, horizontal, vertical
constexpr int FilterSobelHorizontal = 22;
constexpr int FilterSobelVertical = 23;
constexpr int FilterPrewittHorizontal = 24;
constexpr int FilterPrewittVertical = 25;
constexpr int FilterShiftDiagonal = 26;   // 26..28: shift and difference diagonal, horizontal, vertical
constexpr int FilterLineHorizontal = 29;  // 29..32: line segments horizontal, vertical, \, /

} // namespace kit

int KitSpatialFilter(KitBitmap* bitmap, int filter);

// A filter of the user's own, a correlation (the kernel as written, not flipped): the
// kernel's cell (dimension - 1) / 2 in each direction lies over the pixel, so even
// dimensions reach one pixel further right and down.
struct KitSpatialFilterRecord {
    int divisor = 1;   // non-zero
    int offset = 0;    // in the channel's own units, added after the division
    int dimension = 0; // 1 to MaxKernelDimension
    std::vector<std::int32_t> coefficients; // dimension x dimension, row by row
};
int KitSpatialFilter(KitBitmap* bitmap, const KitSpatialFilterRecord* record);
// Mean of the size x size neighbourhood (1 to 255), rounded halves to even. Even sizes
// reach one pixel further left and up than right and down.
int KitAverageFilter(KitBitmap* bitmap, int size);
// Median of the size x size neighbourhood (1 to 255). Even sizes reach one pixel further
// left and up than right and down, and take the upper of the two middle values.
int KitMedianFilter(KitBitmap* bitmap, int size);
// Median of the 3 x 3 neighbourhood.
int KitDespeckle(KitBitmap* bitmap);
// Tiles of tile x tile pixels from the top-left corner take their mean, rounded halves to
// even (1 to 65535).
int KitMosaic(KitBitmap* bitmap, int tile);
// Each pixel takes the mean (rounded halves to even) of the pixels of the most frequent
// brightness of its size x size neighbourhood (1 to 255); equal counts go to the darker
// brightness. Brightness is the grey value in 256 bins, or the luma
// (30 R + 59 G + 11 B + 50) / 100 of colour.
int KitOilify(KitBitmap* bitmap, int size);
// Each channel keeps `levels` levels spread over its range (1 to 65536; 1 makes it 0):
// v goes to level q = v x levels / (max + 1), shown as q x max / (levels - 1) rounded.
int KitPosterize(KitBitmap* bitmap, int levels);
// amount -1000 to 1000: v + amount / 1000 * (v - mean of the 3 x 3 neighbourhood),
// rounded as the linear filters are; -1000 is the mean itself.
int KitSharpen(KitBitmap* bitmap, int amount);
// direction 0 north to 7 north-west (clockwise), depth 0 to 1000: the middle level
// (max + 1) / 2 plus depth / 100 times the difference to the neighbour in that direction,
// rounded halves away from zero.
int KitEmboss(KitBitmap* bitmap, int direction, int depth);
// permille 0 to 1000 of the range as the largest change, uniform; channel 0 all, 1 red,
// 2 green, 3 blue (grey images have one channel, changed for any of them). The noise
// comes from a counter-based generator seeded from the kit's seed, the arguments and the
// image's own pixels: the same call on the same pixels gives the same noise on any machine
// and thread count, so recorded work replays exactly, and a second call on the changed
// pixels gives new noise.
int KitAddNoise(KitBitmap* bitmap, int permille, int channel);
// The kit's noise seed (a fixed value unless changed).
void KitSetNoiseSeed(std::uint64_t seed);

// Colour operations. Grey images map their grey values and stay grey; paletted colour
// images change their palette, not their pixels. A stop leaves the rows done so far
// changed, except in halftone and separation, which build new bitmaps.

// Separation colour spaces, and the planes each gives in order.
namespace kit {
constexpr int SeparateRgb = 0;  // blue, green, red
constexpr int SeparateCmyk = 1; // cyan, magenta, yellow, black
constexpr int SeparateHsv = 2;  // hue, saturation, value
constexpr int SeparateHls = 3;  // hue, lightness, saturation
constexpr int SeparateCmy = 4;  // cyan, magenta, yellow
constexpr int HalftoneScreen = 0;  // the one halftone type: a round-dot screen
constexpr int HalftonePeriod = 8;  // pixels from one dot to the next
} // namespace kit

// gamma in hundredths, above 0: v of 0..max becomes max x (v / max)^(100 / gamma), rounded;
// above 100 brightens.
int KitGammaCorrect(KitBitmap* bitmap, int gamma);
// Turns every colour's hue by `degrees` (any value, clockwise on red, yellow, green) in
// hue, lightness and saturation; grey stays grey.
int KitChangeHue(KitBitmap* bitmap, int degrees);
// permille -1000 to 1000: every channel value v of 0..max moves by permille x max / 1000,
// rounded, and stays within 0..max.
int KitChangeBrightness(KitBitmap* bitmap, int permille);
// permille -1000 to 1000: every channel value v moves away from the middle m = max / 2 by
// the factor 1000 / (1000 - permille) (above 0) or toward it by (1000 + permille) / 1000,
// rounded and kept within 0..max; -1000 turns everything into m, 1000 into 0 or max.
int KitChangeContrast(KitBitmap* bitmap, int permille);
// permille -1000 to 1000: the HLS saturation s becomes s x (1 + permille / 1000), at
// most 1; -1000 turns colour into the grey of its lightness.
int KitChangeSaturation(KitBitmap* bitmap, int permille);
// The image becomes black and white, one bit per pixel, through a screen of round dots
// HalftonePeriod pixels apart turned by angle (hundredths of a degree, counter-clockwise):
// with (u, v) the pixel centre in screen cells, the threshold is
// T = (2 + cos 2 pi u + cos 2 pi v) / 4, and a pixel is white when its brightness (grey
// value, or luma) reaches the level clamp(floor(T x (max + 1)), 1, max).
int KitHalftoneBitmap(KitBitmap* bitmap, int type, int angle);
// v becomes max - v in every channel.
int KitInvertBitmap(KitBitmap* bitmap);
// Separates a colour image into 8-bit grey planes (4 for CMYK, 3 for the others), in
// kit::Separate... order; planes[i] receive them and are left alone on failure. With max
// and min the largest and smallest of R, G, B:
//   CMYK: K = 255 - max, C = (max - R) x 255 / max (and M, Y alike; 0 when max is 0);
//   CMY: 255 - R, 255 - G, 255 - B;
//   hue (HSV and HLS) on 256 steps per circle: degrees x 256 / 360, at most 255, 0 for
//   grey; HSV: S = (max - min) x 255 / max, V = max; HLS: L = (max + min) / 2,
//   S = (max - min) x 255 / (max + min), or / (510 - max - min) when max + min > 255.
// Every value is rounded halves up.
int KitSeparatePlanes(const KitBitmap* bitmap, KitBitmap* const* planes, int type);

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

// Window level of deep grey (10, 12 and 16 bits): the value bits lowBit..highBit form the
// window w = (v >> lowBit), span = highBit - lowBit + 1. With kit::WindowLevelLimit in
// flags, values above the window take its top 2^span - 1; without it their bits above
// highBit are dropped. Without a table (lut null, lutLength 0) the image stays deep grey
// at its depth and w becomes its values shifted up to the depth's top bit. With a table of
// 2 to 65536 entries, w takes entry (w x (lutLength - 1) + top / 2) / top with
// top = 2^span - 1 (entry w itself for a table of 2^span entries), as KitSetPaintWindowLevel
// shows it; the image becomes 8-bit grey when every entry is grey, 24-bit colour otherwise.
// A stop leaves the bitmap as it was.
namespace kit {
constexpr int WindowLevelLimit = 0x0001;
}
int KitWindowLevelBitmap(KitBitmap* bitmap, int lowBit, int highBit, const KitRgbQuad* lut, int lutLength, int flags);
