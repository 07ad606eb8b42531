#pragma once
// The kit's kernel: bitmaps, rows, pixels, palettes, colour resolution, geometry, combine
// and the status callback. Every call returns a code of KitStatus.h (1 is success) unless
// it says otherwise, and checks every size, coordinate, depth and code it is given.
#include "KitBitmap.h"
#include "KitStatus.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kit {

// Colour order argument of KitCreateBitmap.
constexpr int OrderRgb = 0;
constexpr int OrderBgr = 1;
constexpr int OrderGray = 2;

// Colour-resolution flags (KitConvertColorRes). The palette choices are exclusive;
// the dither choice is or-ed in.
constexpr int ResFixedPalette = 0x0001;
constexpr int ResOptimizedPalette = 0x0002;
constexpr int ResColor = 0x0004;
constexpr int ResUserPalette = 0x0010;
constexpr int ResGray = 0x0080;
constexpr int ResDitherDiffusion = 0x10000; // Floyd-Steinberg error diffusion
constexpr int ResDitherOrdered = 0x20000;   // 8 x 8 ordered dither
constexpr int ResDitherMask = 0x30000;

// Combine codes (KitCombineBitmap): source modifier | destination modifier | operation,
// optionally | CombineNotResult. The result replaces the destination.
constexpr int CombineSrcNot = 0x0001, CombineSrcZero = 0x0002, CombineSrcOnes = 0x0003;
constexpr int CombineDstNot = 0x0010, CombineDstZero = 0x0020, CombineDstOnes = 0x0030;
constexpr int CombineAnd = 0x000, CombineOr = 0x100, CombineXor = 0x200, CombineAdd = 0x300;
constexpr int CombineSubtractDst = 0x400; // source - destination
constexpr int CombineSubtract = 0x500;    // destination - source
constexpr int CombineMultiply = 0x600;
constexpr int CombineDivideDst = 0x700;   // source / destination
constexpr int CombineDivide = 0x800;      // destination / source
constexpr int CombineAverage = 0x900, CombineMin = 0xA00, CombineMax = 0xB00;
constexpr int CombineNotResult = 0x1000;
constexpr int CombineCopy = CombineAdd | CombineDstZero; // 0x320

// Rotation flag: grow the canvas so that the whole rotated image fits.
constexpr int RotateResize = 0x0001;

// A put-pixel value whose high 16 bits are all ones carries a raw deep-grey word.
constexpr std::uint32_t DeepGrayMarker = 0xFFFF0000u;

// The largest pixel buffer the kit allocates, files included: 30000 x 30000 x 32 bits
// exactly.
constexpr std::int64_t MaxBitmapBytes = std::int64_t(30000) * 30000 * 4;
constexpr int MaxDimension = 1 << 20;

struct VersionInfo {
    std::string product;
    int major = 0;
    int minor = 0;
    std::string date;
    std::string time;
};

} // namespace kit

// The status callback gets the percent done and returns 1 to go on or -100 to stop.
using KitProgressCallback = std::function<int(int percent)>;
KitProgressCallback KitSetProgressCallback(KitProgressCallback callback);

// The size check every allocation goes through: Ok, ErrBadSize, ErrBadBpp or ErrMemory.
int KitCheckSize(int width, int height, int bitsPerPixel);

// Bits per pixel as the program sees them: 10 or 12 for deep grey of those significant
// bits, otherwise the storage depth.
int KitBitsPerPixel(const KitBitmap* bitmap);

int KitInitBitmap(KitBitmap* bitmap, int width, int height, int bitsPerPixel);
// bitsPerPixel 0 is 8-bit grey; 10 and 12 make deep grey, as does 16 with OrderGray.
// Pixels start cleared. A palette, when given, holds 2^bpp entries. Without one: grey
// ramp for grey, black and white for one bit, the 16 standard colours for four bits, a
// uniform colour cube for eight.
int KitCreateBitmap(KitBitmap* bitmap, int memoryKind, int width, int height, int bitsPerPixel,
                    int colorOrder = kit::OrderBgr, const KitRgbQuad* palette = nullptr);
// Pixels (cleared) for a record whose size and depth KitInitBitmap set, with the default
// palette of KitCreateBitmap.
int KitAllocBitmap(KitBitmap* bitmap);
int KitFreeBitmap(KitBitmap* bitmap);
int KitCopyBitmap(KitBitmap* destination, const KitBitmap* source);
int KitCopyBitmapRect(KitBitmap* destination, const KitBitmap* source, int left, int top, int width, int height);
int KitTrimBitmap(KitBitmap* bitmap, int left, int top, int width, int height);

int KitAccessBitmap(KitBitmap* bitmap);
int KitReleaseBitmap(KitBitmap* bitmap);
// Move min(bytes, bytes per line) bytes of a row and return that count.
int KitGetRow(const KitBitmap* bitmap, std::uint8_t* buffer, int row, int bytes);
int KitPutRow(KitBitmap* bitmap, const std::uint8_t* buffer, int row, int bytes);

// Paletted pixels read as their palette colour, deep grey as the raw word, others as
// COLORREF. A bad bitmap or coordinate reads 0.
KitColorRef KitGetPixel(const KitBitmap* bitmap, int row, int col);
// The stored value itself: palette index, raw word, or COLORREF; negative on failure.
std::int64_t KitGetPixelIndex(const KitBitmap* bitmap, int row, int col);
int KitPutPixel(KitBitmap* bitmap, int row, int col, KitColorRef value);

int KitGetPalette(const KitBitmap* bitmap, int start, int count, KitRgbQuad* out);
int KitSetPalette(KitBitmap* bitmap, int start, int count, const KitRgbQuad* entries);

// 1 when grey (up to 8 bits: the palette is the ramp of 2^bpp entries; 16 bits: deep
// grey), 0 when not, a negative code on failure.
int KitIsGrayscale(const KitBitmap* bitmap);
// Number of distinct colours (deep grey: distinct values), or a negative code.
int KitCountColors(const KitBitmap* bitmap);
// Depth change into destination (which may be the source). paletteColors is the number
// of entries of a user palette; 0 means 2^bpp.
int KitConvertColorRes(const KitBitmap* source, KitBitmap* destination, int bitsPerPixel, int flags,
                       const KitRgbQuad* palette = nullptr, int paletteColors = 0);
int KitGrayScaleBitmap(KitBitmap* bitmap, int bitsPerPixel);

int KitFillBitmap(KitBitmap* bitmap, KitColorRef color);
int KitClearBitmap(KitBitmap* bitmap);
int KitSetRectRegion(KitBitmap* bitmap, const KitRect* rect);
int KitFreeRegion(KitBitmap* bitmap);

int KitCombineBitmap(KitBitmap* destination, int x, int y, int width, int height,
                     const KitBitmap* source, int sourceX, int sourceY, int code);

// Clockwise, in hundredths of a degree.
int KitRotateBitmap(KitBitmap* bitmap, int angle, int flags, KitColorRef fill);
// The size KitRotateBitmap gives an image of width x height.
int KitRotatedSize(int width, int height, int angle, int flags, int* newWidth, int* newHeight);
int KitResizeBitmap(KitBitmap* bitmap, int width, int height, int favorBlack);
int KitResampleBitmap(KitBitmap* bitmap, int width, int height);
int KitFlipBitmap(KitBitmap* bitmap);    // top and bottom swap
int KitReverseBitmap(KitBitmap* bitmap); // left and right swap
int KitPointToBitmap(const KitBitmap* bitmap, int viewPerspective, int* x, int* y);

int KitGetVersionInfo(kit::VersionInfo* info);
// Lowest and highest bit set in any deep-grey value.
int KitGetMinMaxBits(const KitBitmap* bitmap, int* lowBit, int* highBit);
// Smallest and largest value: deep grey values, palette indexes, or colour channels.
int KitGetMinMaxValues(const KitBitmap* bitmap, int* minValue, int* maxValue);
