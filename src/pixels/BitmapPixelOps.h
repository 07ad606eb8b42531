#pragma once
// Whole-image pixel operations on one bitmap, in place, with their progress in the
// status-bar window: predefined filters, paste from the clipboard, linear stretch,
// comparison, clear-field division, masking and burning a plane in.
#include "TeskBitmap.h"
#include "TeskOverlay.h"

#include <functional>

constexpr int kSpatialFilterCount = 33; // the kit's predefined filters 0..32

// The kit's predefined spatial filter n on a record; KitSpatialFilter unless replaced.
using SpatialFilterKernel = std::function<int(KitBitmap* bitmap, int filter)>;
SpatialFilterKernel SetSpatialFilterKernel(SpatialFilterKernel kernel);

// 0 for a predefined filter number, else kMsgBadFilter reported and returned; callers
// check before they start an operation, so that the refusal is reported once.
int CheckSpatialFilterNumber(int filter);
// Kit code; kMsgBadFilter (reported) for a number that is no predefined filter.
int BitmapSpatialFilter(CTeskBitmap& bitmap, int filter);
// Kit code, or -1 when the clipboard gives no image. The pasted image's top-left corner
// goes to (x, y); what falls outside the bitmap is cut off.
int BitmapPasteFromClipboard(CTeskBitmap& bitmap, int x, int y);
// 1, or -100 when cancelled (the rows done so far stay changed).
int BitmapStretchHistogram(CTeskBitmap& bitmap, int inLow, int inHigh, int outLow, int outHigh);
// Message id: 0 (identical), kMsgPixelsDiffer (pixels differ, counted in *differing),
// kMsgSizeDiffers (size), kMsgDepthDiffers (bits per pixel) or kMsgPaletteDiffers (palettes).
int BitmapCompare(const CTeskBitmap& bitmap, const CTeskBitmap& other, int* differing);
// Both 32 bits per pixel. Message id: 0, kMsgNoMemory, kMsgZeroClearField or a mapped kit code.
int BitmapEqualizeClearField(CTeskBitmap& bitmap, const CTeskBitmap& clearField);
// One row's rule: BGRX image and clear-field rows, pixel x; 0 or kMsgZeroClearField.
int EqualizeClearFieldPixel(std::uint8_t* imageRow, const std::uint8_t* clearRow, int x, int clearWidth);
// Pixels under clear plane bits take the background colour; returns 1.
int BitmapMask(CTeskBitmap& bitmap, const CTeskOverlay& plane);
// Set plane pixels take the plane's colour (deep grey: its weighted intensity); returns 1.
int BitmapAddOverlay(CTeskBitmap& bitmap, CTeskOverlay& plane);
