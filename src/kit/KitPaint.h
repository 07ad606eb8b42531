#pragma once
// The kit's display and effects calls: painting through palettes and the deep-grey window,
// device images and the clipboard. Painting converts only the visible part.
#include "Kit.h"

class QImage;
class QPainter;

namespace kit {

constexpr int RopSrcCopy = 0x00CC0020;

// Display-mode bits (KitSetDisplayMode). On true-colour displays the palette bits and
// dithering change nothing; painting always samples the nearest source pixel.
constexpr int DisplayPaletteForeground = 0x01;
constexpr int DisplayFastPaint = 0x02;
constexpr int DisplayDither = 0x08;
constexpr int DisplayPaletteFixed = 0x10;
constexpr int DisplayFavorBlack = 0x40; // zoomed-out one-bit images keep their black pixels
constexpr int DisplayPaletteOrdered = 0x80;

// KitEffectPaintBitmap: palette entry 0 is transparent, entry 1 covers.
constexpr int EffectTransparentPlane = 0;

} // namespace kit

// Sets the bits of mask to those of flags; returns the previous mode.
int KitSetDisplayMode(int mask, int flags);

// Deep grey only: value bits lowBit..highBit are shown as 256 greys, or through lut
// (lutLength entries, 2..65536) when given. flags must be 0.
int KitSetPaintWindowLevel(KitBitmap* bitmap, int lowBit, int highBit, const KitRgbQuad* lut = nullptr,
                           int lutLength = 0, int flags = 0);

// Paints source (null: the whole bitmap) scaled into destination, limited to clip (null:
// no limit) and to the painter's device, in the painter's logical coordinates.
int KitPaintBitmap(QPainter* painter, const KitBitmap* bitmap, const KitRect* source, const KitRect* destination,
                   const KitRect* clip, int rop = kit::RopSrcCopy);

// One-bit planes painted transparently: only pixels of palette entry 1 cover.
int KitEffectPaintBitmap(QPainter* painter, const KitBitmap* plane, const KitRect* source,
                         const KitRect* destination, const KitRect* clip,
                         int effect = kit::EffectTransparentPlane, int rop = kit::RopSrcCopy);

// True-colour displays need no logical palette: returns 0 (none) for a valid bitmap.
int KitCreatePaintPalette(QPainter* painter, const KitBitmap* bitmap);

// The bitmap as it is displayed (32-bit RGB).
int KitConvertToDDB(const KitBitmap* bitmap, QImage* out);
// A display image back into a record: one-bit and indexed images keep their colour
// tables, grey images stay grey, everything else becomes 24 bits.
int KitConvertFromDDB(KitBitmap* bitmap, const QImage& image);

int KitClipboardHasImage();
int KitCopyToClipboard(const KitBitmap* bitmap);
// 1, or 0 when the clipboard holds no usable image (or there is no memory for it).
int KitPasteFromClipboard(KitBitmap* bitmap);
