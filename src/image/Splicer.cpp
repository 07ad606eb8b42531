/*
 * Computes the offsets that make two registration points coincide, then composes an image canvas
 * and one-bit planes with that one layout. The constructor does the arithmetic and leaves its
 * verdict in m_check; both compose methods return that code before touching their output, since
 * m_layout stays zero when the check fails. The bottom is copied before the top, so the top wins
 * where they overlap.
 */
#include "Splicer.h"

#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "kit/Kit.h"

#include <algorithm>
#include <cstdint>

namespace {
constexpr int kCanvasBitsPerPixel = 24;

// The offset of one image and of the other along one axis: the image whose point lies
// further in starts at 0.
void place(std::int64_t topPoint, std::int64_t bottomPoint, std::int64_t& topOff, std::int64_t& bottomOff)
{
    // Points 30 (top) and 50 (bottom) put the top at 20 and the bottom at 0; equal points give 0
    // for both.
    topOff = bottomPoint > topPoint ? bottomPoint - topPoint : 0;
    bottomOff = topPoint >= bottomPoint ? topPoint - bottomPoint : 0;
}
} // namespace

Splicer::Splicer(int topWidth, int topHeight, int bottomWidth, int bottomHeight, int tx, int ty, int bx, int by)
{
    // In 64 bits: a macro may pass any point, and the sums must not wrap.
    std::int64_t topX, topY, bottomX, bottomY;
    place(tx, bx, topX, bottomX);
    place(ty, by, topY, bottomY);
    // The canvas reaches to the further edge: a top 100 wide at 20 and a bottom 200 wide at 0 need
    // max(120, 200) = 200.
    const std::int64_t width = std::max(topX + topWidth, bottomX + bottomWidth);
    const std::int64_t height = std::max(topY + topHeight, bottomY + bottomHeight);
    if (width <= 0 || height <= 0 || width > kit::MaxDimension || height > kit::MaxDimension) {
        m_check = kMsgSpliceSizeInvalid;
        return;
    }
    if (width * height * (kCanvasBitsPerPixel / 8) > kit::MaxBitmapBytes) {
        m_check = kMsgNoMemory;
        return;
    }
    m_layout = {int(width), int(height), int(topX), int(topY), int(bottomX), int(bottomY)};
}

int Splicer::ComposeImage(CTeskBitmap& canvas, const CTeskBitmap& top, const CTeskBitmap& bottom) const
{
    if (m_check)
        return m_check;
    // Drops what the canvas held, so it must not be one of the two source bitmaps.
    KitFreeBitmap(canvas.Record());
    if (const int r = ReportKitError(KitCreateBitmap(canvas.Record(), 1, m_layout.canvasWidth, m_layout.canvasHeight,
                                                     kCanvasBitsPerPixel)))
        return r;
    const auto copyOnto = [&](const CTeskBitmap& source, int x, int y) {
        const CTeskBitmap* from = &source;
        // Conversion works on a local copy, so the caller's image keeps its own depth.
        CTeskBitmap converted;
        if (source.BitsPerPixel() != kCanvasBitsPerPixel || source.IsDeepGray()) {
            int rc = converted.Copy(&source);
            if (rc == kit::Ok)
                rc = converted.ColorRes(converted.Record(), kCanvasBitsPerPixel, kit::ResColor);
            if (rc != kit::Ok)
                return ReportKitError(rc);
            from = &converted;
        }
        return ReportKitError(KitCombineBitmap(canvas.Record(), x, y, from->Width(), from->Height(), from->Record(), 0,
                                               0, kit::CombineCopy));
    };
    if (const int r = copyOnto(bottom, m_layout.bottomX, m_layout.bottomY))
        return r;
    return copyOnto(top, m_layout.topX, m_layout.topY);
}

int Splicer::ComposePlane(CTeskOverlay& plane, const CTeskOverlay* top, const CTeskOverlay* bottom) const
{
    if (m_check)
        return m_check;
    // An overlay object without a bitmap counts as no plane at all.
    if (top && !top->Exists())
        top = nullptr;
    if (bottom && !bottom->Exists())
        bottom = nullptr;
    KitRgbQuad palette[2] = {};
    if (const CTeskOverlay* colours = top ? top : bottom)
        KitGetPalette(colours->Record(), 0, 2, palette);
    plane.Free();
    int rc = KitCreateBitmap(plane.Record(), 1, m_layout.canvasWidth, m_layout.canvasHeight, 1, kit::OrderRgb,
                             top || bottom ? palette : nullptr);
    if (rc == kit::Ok && bottom)
        rc = KitCombineBitmap(plane.Record(), m_layout.bottomX, m_layout.bottomY, bottom->Width(), bottom->Height(),
                              bottom->Record(), 0, 0, kit::CombineCopy);
    if (rc == kit::Ok && top)
        rc = KitCombineBitmap(plane.Record(), m_layout.topX, m_layout.topY, top->Width(), top->Height(), top->Record(), 0,
                              0, kit::CombineCopy);
    // Runs after a failure too, because the plane's former bitmap is gone in either case.
    plane.OnModified();
    return ReportKitError(rc);
}
