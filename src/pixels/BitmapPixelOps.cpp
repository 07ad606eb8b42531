/*
 * Changes a bitmap in place, or compares two, one whole image at a time. The loops here walk the
 * rows from the top under a progress window: most go through GetPixel and SetPixel, while
 * clear-field division moves whole rows through buffers, and filter and paste leave the pixel work
 * to the kit. Some functions return kit codes, where success is kit::Ok, and others return message
 * ids, where success is 0, so callers must not mix the two. An operation that stops midway leaves
 * the rows already written as they are.
 */
#include "BitmapPixelOps.h"

#include "KitProgress.h"
#include "WaitCursor.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "framework/ProgressWnd.h"
#include "kit/KitPaint.h"
#include "kit/KitProcess.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {
constexpr int kTextStretching = 116;
constexpr int kTextComparing = 117;
constexpr int kTextEqualizing = 2061;
constexpr int kTextMasking = 20391;
constexpr int kTextAddingOverlays = 20991;

// Holds the replaceable filter. A static inside the function is built on first use, so a
// replacement may be set before or after the first filter call.
SpatialFilterKernel& kernel()
{
    static SpatialFilterKernel k = [](KitBitmap* b, int filter) { return KitSpatialFilter(b, filter); };
    return k;
}

// Reads all 2^depth entries, 256 for 8 bits, and returns an empty vector when the kit refuses.
// Meant for depths up to 8, as both callers check.
std::vector<KitRgbQuad> paletteOf(const CTeskBitmap& b)
{
    const int n = 1 << b.Record()->bitsPerPixel;
    std::vector<KitRgbQuad> out(static_cast<std::size_t>(n));
    if (KitGetPalette(b.Record(), 0, n, out.data()) != kit::Ok)
        out.clear();
    return out;
}
} // namespace

SpatialFilterKernel SetSpatialFilterKernel(SpatialFilterKernel k)
{
    // The swap leaves the former kernel in k, so the caller can put it back later. An empty
    // function is accepted and makes BitmapSpatialFilter return ErrNotSupported.
    std::swap(kernel(), k);
    return k;
}

int CheckSpatialFilterNumber(int filter)
{
    if (filter >= 0 && filter < kSpatialFilterCount)
        return 0;
    return ReportErrorWithNumber(kMsgBadFilter, filter);
}

int BitmapSpatialFilter(CTeskBitmap& bitmap, int filter)
{
    if (const int r = CheckSpatialFilterNumber(filter))
        return r;
    return kernel() ? kernel()(bitmap.Record(), filter) : kit::ErrNotSupported;
}

int BitmapPasteFromClipboard(CTeskBitmap& bitmap, int x, int y)
{
    CTeskBitmap temp;
    if (KitPasteFromClipboard(temp.Record()) != kit::Ok)
        return -1;
    KitBitmap* rec = bitmap.Record();
    const int depth = bitmap.BitsPerPixel();
    // Between two 1-bit images the pasted one takes over the target's palette first, so both agree
    // when the conversion below matches colours.
    if (temp.Record()->bitsPerPixel == 1 && rec->bitsPerPixel == 1) {
        KitRgbQuad two[2];
        if (KitGetPalette(rec, 0, 2, two) == kit::Ok)
            KitSetPalette(temp.Record(), 0, 2, two);
    }
    // Deep grey words share one 16-bit scale whatever their significant bits.
    const bool bothDeep = temp.IsDeepGray() && bitmap.IsDeepGray();
    // With a palette, equal depth is not enough: the same index can mean another colour, so the
    // pasted image is always converted to the target's palette. Above 8 bits only a different
    // depth calls for a conversion.
    if (!bothDeep && (temp.BitsPerPixel() != depth || depth <= 8)) {
        int rc;
        if (depth <= 8) {
            const std::vector<KitRgbQuad> palette = paletteOf(bitmap);
            rc = temp.ColorRes(temp.Record(), depth, kit::ResUserPalette, palette.data(), int(palette.size()));
        } else {
            // Deep grey takes grey; RGB555 is colour, whatever its depth number says.
            rc = temp.ColorRes(temp.Record(), depth, bitmap.IsDeepGray() ? kit::ResGray : kit::ResColor);
        }
        if (rc != kit::Ok)
            return rc;
    }
    return KitCombineBitmap(rec, x, y, temp.Width(), temp.Height(), temp.Record(), 0, 0, kit::CombineCopy);
}

int BitmapStretchHistogram(CTeskBitmap& bitmap, int inLow, int inHigh, int outLow, int outHigh)
{
    const int levels = bitmap.IsDeepGray() ? 4096 : 256;
    // An empty input range would divide by zero: everything from inLow up becomes outHigh.
    const bool step = inHigh == inLow;
    // Output levels per input level: stretching 50..150 to 0..255 gives 255 / 100 = 2.55.
    const double scale = step ? 0.0 : double(outHigh - outLow) / double(inHigh - inLow);
    auto map = [&](int v) {
        if (step)
            return v < inLow ? outLow : std::min(outHigh, levels - 1);
        return MapIntensityLinear(v, inLow, inHigh, outLow, outHigh, scale, levels);
    };
    CProgressWnd progress(true);
    const int width = bitmap.Width(), height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        // Cancelling is noticed at each tenth row, so up to ten rows may still change after the
        // user asks.
        if (y % 10 == 0 && progress.SetProgressId(y, height, kTextStretching, false))
            return kit::ErrUserCancel;
        for (int x = 0; x < width; ++x) {
            std::uint16_t r, g, b;
            bitmap.GetPixel(x, y, &r, &g, &b);
            bitmap.SetPixel(x, y, std::uint16_t(map(r)), std::uint16_t(map(g)), std::uint16_t(map(b)));
        }
    }
    return kit::Ok;
}

int BitmapCompare(const CTeskBitmap& bitmap, const CTeskBitmap& other, int* differing)
{
    *differing = 0;
    if (bitmap.Width() != other.Width() || bitmap.Height() != other.Height())
        return kMsgSizeDiffers;
    if (bitmap.BitsPerPixel() != other.BitsPerPixel())
        return kMsgDepthDiffers;
    if (bitmap.BitsPerPixel() <= 8) {
        // Entries are compared byte for byte in order, so the same colours in another order count
        // as different palettes.
        const std::vector<KitRgbQuad> a = paletteOf(bitmap), b = paletteOf(other);
        if (a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size() * sizeof(KitRgbQuad)) != 0)
            return kMsgPaletteDiffers;
    }
    CWaitCursor wait;
    CProgressWnd progress(false);
    const int width = bitmap.Width(), height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        if (y % 5 == 0)
            progress.SetProgressId(y, height, kTextComparing, false);
        for (int x = 0; x < width; ++x) {
            std::uint16_t r1, g1, b1, r2, g2, b2;
            bitmap.GetPixel(x, y, &r1, &g1, &b1);
            other.GetPixel(x, y, &r2, &g2, &b2);
            // A pixel counts once, however many of its channels differ.
            if (r1 != r2 || g1 != g2 || b1 != b2)
                ++*differing;
        }
    }
    return *differing ? kMsgPixelsDiffer : 0;
}

int EqualizeClearFieldPixel(std::uint8_t* imageRow, const std::uint8_t* clearRow, int x, int clearWidth)
{
    std::uint8_t c[3] = {clearRow[4 * x], clearRow[4 * x + 1], clearRow[4 * x + 2]};
    // A zero channel cannot be a divisor, so the whole clear pixel is replaced, its good channels
    // too. Inside the row it becomes the mean of its two neighbours, 100 and 120 giving 110; at
    // either end it copies the one neighbour it has.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0) {
        if (clearWidth < 2)
            return kMsgZeroClearField;
        if (x == 0 || x == clearWidth - 1) {
            const int from = x == 0 ? x + 1 : x - 1;
            std::memcpy(c, clearRow + 4 * from, 3);
        } else {
            for (int ch = 0; ch < 3; ++ch)
                c[ch] = std::uint8_t((clearRow[4 * (x - 1) + ch] + clearRow[4 * (x + 1) + ch]) / 2);
        }
    }
    // Neighbours may be dark as well; then there is nothing to divide by and the pixel is refused.
    if (c[0] == 0 || c[1] == 0 || c[2] == 0)
        return kMsgZeroClearField;
    for (int ch = 0; ch < 3; ++ch) {
        std::uint8_t& v = imageRow[4 * x + ch];
        // Divides by the field's brightness relative to full white: image 100 over field 200 gives
        // 127, and 220 over 200 gives 280, held at 255.
        v = std::uint8_t(std::min(255, v * 255 / c[ch]));
    }
    return 0;
}

int BitmapEqualizeClearField(CTeskBitmap& bitmap, const CTeskBitmap& clearField)
{
    // Row access needs a non-const bitmap, but the field's rows are only read below.
    auto& field = const_cast<CTeskBitmap&>(clearField);
    CBitmapAccess imageAccess(&bitmap), fieldAccess(&field);
    std::uint8_t* imageRow = imageAccess.GetRowBuffer();
    std::uint8_t* fieldRow = fieldAccess.GetRowBuffer();
    if (!imageRow || !fieldRow)
        return kMsgNoMemory;
    CKitProgress progress(false, kTextEqualizing);
    // Only the area both images cover is divided; pixels outside it keep their values.
    const int w = std::min(bitmap.Width(), clearField.Width());
    const int h = std::min(bitmap.Height(), clearField.Height());
    if (h < 1)
        return 0;
    const int imageBytes = bitmap.BytesPerLine(), fieldBytes = clearField.BytesPerLine();
    // v * 255 / c for every pair, so that the common pixel is three lookups.
    static const std::vector<std::uint8_t> quotients = [] {
        // The divisor is the high byte of the index and the image value the low byte: c = 200, v =
        // 100 is entry 51300 and holds 127. Entries for c = 0 stay 0 and are not looked up.
        std::vector<std::uint8_t> t(65536, 0);
        for (int c = 1; c < 256; ++c)
            for (int v = 0; v < 256; ++v)
                t[std::size_t(c << 8 | v)] = std::uint8_t(std::min(255, v * 255 / c));
        return t;
    }();
    // No percentage equals -1, so the first row always reports.
    int shown = -1;
    for (int y = 0; y < h; ++y) {
        // Whole percents only: a pump per row would cost more than the division.
        if (const int percent = int(std::int64_t(y) * 100 / bitmap.Height()); percent != shown) {
            shown = percent;
            progress.SetPercent(percent);
        }
        // A count below 1 is passed on as the kit's own error; a short but positive count carries
        // no error and becomes ErrBadBitmap.
        if (const int n = KitGetRow(bitmap.Record(), imageRow, y, imageBytes); n != imageBytes)
            return ReportKitError(n < 1 ? n : kit::ErrBadBitmap);
        if (const int n = KitGetRow(clearField.Record(), fieldRow, y, fieldBytes); n != fieldBytes)
            return ReportKitError(n < 1 ? n : kit::ErrBadBitmap);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* c = fieldRow + 4 * x;
            // A zero in any of the three channels leaves the table and takes the neighbour rule.
            // That call gets the field's full width, not w, because a neighbour may lie beyond the
            // common area.
            if (c[0] && c[1] && c[2]) {
                std::uint8_t* v = imageRow + 4 * x;
                for (int ch = 0; ch < 3; ++ch)
                    v[ch] = quotients[std::size_t(c[ch]) << 8 | v[ch]];
            } else if (const int r = EqualizeClearFieldPixel(imageRow, fieldRow, x, clearField.Width())) {
                // This row has not been put back, so the bitmap keeps it unchanged, while the rows
                // above are already divided.
                return r;
            }
        }
        if (const int n = KitPutRow(bitmap.Record(), imageRow, y, imageBytes); n != imageBytes)
            return ReportKitError(n < 1 ? n : kit::ErrBadBitmap);
    }
    return 0;
}

int BitmapMask(CTeskBitmap& bitmap, const CTeskOverlay& plane)
{
    CWaitCursor wait;
    CProgressWnd progress(false);
    const auto r = std::uint16_t(Opt(IntOpt::BackgroundRed));
    const auto g = std::uint16_t(Opt(IntOpt::BackgroundGreen));
    const auto b = std::uint16_t(Opt(IntOpt::BackgroundBlue));
    const int width = bitmap.Width(), height = bitmap.Height();
    for (int y = 0; y < height; ++y) {
        if (y % 5 == 0)
            progress.SetProgressId(y, height, kTextMasking, false);
        for (int x = 0; x < width; ++x)
            if (!plane.IsPixelSet(x, y))
                bitmap.SetPixel(x, y, r, g, b);
    }
    return kit::Ok;
}

int BitmapAddOverlay(CTeskBitmap& bitmap, CTeskOverlay& plane)
{
    KitRect extent;
    plane.GetExtent(&extent);
    CWaitCursor wait;
    CProgressWnd progress(false);
    const KitColorRef colour = plane.GetColor();
    const auto r = std::uint16_t(KitRed(colour)), g = std::uint16_t(KitGreen(colour)),
               b = std::uint16_t(KitBlue(colour));
    // Right and bottom are exclusive and are cut to the bitmap, as the plane may reach beyond it.
    const int bottom = std::min(extent.bottom, bitmap.Height());
    const int right = std::min(extent.right, bitmap.Width());
    for (int y = extent.top; y < bottom; ++y) {
        // Rows are counted from the top of the extent, so the bar starts at zero even for a plane
        // low in the image.
        if ((y - extent.top) % 5 == 0)
            progress.SetProgressId(y - extent.top, extent.bottom - extent.top, kTextAddingOverlays, false);
        for (int x = extent.left; x < right; ++x)
            if (plane.IsPixelSet(x, y))
                bitmap.SetPixel(x, y, r, g, b);
    }
    return kit::Ok;
}
