/*
 * Gives the codecs their target bitmaps: allocates them, fits palette and grey mark to the depth,
 * and converts between depths. AllocBitmap has to come first, because it replaces the whole target
 * and keeps nothing of it but the flags; palette and grey mark go on afterwards. ConvertDepth
 * builds on the other helpers, hands equal depths and the targets of 16 bits and more to the kit's
 * own functions, and refuses reductions that would need a choice of colours.
 */
#include "KitCodec.h"
#include "KitInternal.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kitcodec {

int AllocBitmap(KitBitmap& bitmap, int width, int height, int bitsPerPixel)
{
    // Building into a fresh bitmap leaves the caller's one untouched when the allocation fails.
    KitBitmap fresh;
    if (const int rc = kit::detail::allocate(fresh, width, height, bitsPerPixel); rc != kit::Ok)
        return rc;
    fresh.flags |= bitmap.flags;
    bitmap = std::move(fresh);
    return kit::Ok;
}

void SetGrayRamp(KitBitmap& bitmap)
{
    bitmap.palette = kit::detail::grayRamp(1 << bitmap.bitsPerPixel);
    bitmap.gray = true;
}

void SetGrayKind(KitBitmap& bitmap, int significantBits)
{
    if (bitmap.bitsPerPixel <= 8) {
        SetGrayRamp(bitmap);
    } else if (bitmap.bitsPerPixel == 16) {
        bitmap.gray = true;
        // A 0, which SignificantBitsFromMax returns for a maximum it does not list, counts as 16
        // bits.
        bitmap.significantBits = significantBits ? significantBits : 16;
    }
}

void CompletePalette(KitBitmap& bitmap)
{
    if (bitmap.bitsPerPixel > 8) {
        bitmap.palette.clear();
        return;
    }
    // The palette ends up with exactly one entry per possible index, padded or cut: 10 colours at
    // 4 bits become 16. The grey mark is then worked out from the result and replaces what was set
    // before.
    bitmap.palette.resize(std::size_t(1) << bitmap.bitsPerPixel);
    for (auto& q : bitmap.palette)
        q.reserved = 0;
    bitmap.gray = kit::detail::paletteIsRamp(bitmap);
}

int SignificantBitsFromMax(unsigned maxValue)
{
    if (maxValue == 1023)
        return 10;
    if (maxValue == 4095)
        return 12;
    return 0;
}

namespace {

// s and t must be different bitmaps, since t is replaced before the rows of s are read.
int Widen(const KitBitmap& s, int bpp, KitBitmap& t)
{
    // Palette indices keep their values at a larger palette depth.
    if (int rc = AllocBitmap(t, s.width, s.height, bpp); rc != kit::Ok)
        return rc;
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* in = s.row(y);
        std::uint8_t* out = t.row(y);
        for (int x = 0; x < s.width; ++x)
            kit::detail::writeRaw(out, x, bpp, kit::detail::readRaw(in, x, s.bitsPerPixel));
    }
    t.palette = s.palette;
    CompletePalette(t);
    return kit::Ok;
}

} // namespace

int ConvertDepth(const KitBitmap& s, int bpp, KitBitmap& t)
{
    if (!s.allocated())
        return kit::ErrBadBitmap;
    if (bpp == 0 || bpp == s.bitsPerPixel)
        return KitCopyBitmap(&t, &s);
    std::vector<std::uint8_t> bgr(std::size_t(s.width) * 3);
    switch (bpp) {
    case 1: {
        if (int rc = AllocBitmap(t, s.width, s.height, 1); rc != kit::Ok)
            return rc;
        for (int y = 0; y < s.height; ++y) {
            kit::detail::rowToBgr(s, y, bgr.data());
            std::uint8_t* out = t.row(y);
            // Only pure black stays 0; a pixel of (1, 0, 0) already turns white. The leftmost
            // pixel is the top bit, so pixel 10 sets 0x20 in byte 1.
            for (int x = 0; x < s.width; ++x)
                if (bgr[3 * x] | bgr[3 * x + 1] | bgr[3 * x + 2])
                    out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
        t.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        t.gray = true;
        return kit::Ok;
    }
    case 4:
    case 8:
        if (s.bitsPerPixel < bpp)
            return Widen(s, bpp, t);
        if (bpp == 8 && (s.gray || s.bitsPerPixel > 8)) {
            // Grey from deep grey, or from colour whose every pixel is grey already.
            if (s.bitsPerPixel != 16 || !s.gray) {
                // The whole image is checked before t is allocated, so a coloured pixel ends the
                // call with t unchanged.
                for (int y = 0; y < s.height; ++y) {
                    kit::detail::rowToBgr(s, y, bgr.data());
                    for (int x = 0; x < s.width; ++x)
                        if (bgr[3 * x] != bgr[3 * x + 1] || bgr[3 * x] != bgr[3 * x + 2])
                            return kit::ErrNotSupported;
                }
            }
            if (int rc = AllocBitmap(t, s.width, s.height, 8); rc != kit::Ok)
                return rc;
            for (int y = 0; y < s.height; ++y) {
                kit::detail::rowToBgr(s, y, bgr.data());
                std::uint8_t* out = t.row(y);
                for (int x = 0; x < s.width; ++x)
                    out[x] = bgr[3 * x + 1];
            }
            SetGrayRamp(t);
            return kit::Ok;
        }
        return kit::ErrNotSupported;
    case 16:
    case 24:
    case 32:
        return KitConvertColorRes(&s, &t, bpp, 0);
    default:
        return kit::ErrBadBpp;
    }
}

} // namespace kitcodec
