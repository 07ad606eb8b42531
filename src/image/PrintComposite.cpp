/*
 * Builds the picture to print and computes its place on the page. BuildPrintBitmap changes a copy
 * rather than the document's bitmap: it brings the copy to 24 bits, then burns in the annotations
 * and last the overlays, which therefore go over them. The first failure ends the work, and the
 * unique_ptr frees the unfinished copy.
 */
#include "PrintComposite.h"

#include "ImageDoc.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "pixels/BitmapPixelOps.h"

#include <new>

std::unique_ptr<CTeskBitmap> BuildPrintBitmap(CImageDoc& doc,
                                              const std::function<int(CImageDoc&, CTeskBitmap&)>& burnAnnotations)
{
    std::unique_ptr<CTeskBitmap> composite(new (std::nothrow) CTeskBitmap);
    if (!composite) {
        ReportError(kMsgNoMemory);
        return nullptr;
    }
    if (ReportKitError(composite->Copy(doc.GetBitmap())) != 0)
        return nullptr;
    // Deep grey prints from the bits that hold its values, not from the top eight.
    if (ReportKitError(composite->MapToSignificantBits(24)) != 0
        || ReportKitError(composite->ChangeBitsPerPixel(24)) != 0)
        return nullptr;
    if (burnAnnotations && burnAnnotations(doc, *composite) != 0)
        return nullptr;
    if (AddShownOverlays(doc, *composite) != 0)
        return nullptr;
    return composite;
}

int AddShownOverlays(CImageDoc& doc, CTeskBitmap& composite)
{
    for (int i = 0; i < kOverlayCount; ++i) {
        CTeskOverlay* plane = doc.PlaneAt(i);
        if (!plane || !plane->Exists() || !plane->IsShown())
            continue;
        if (const int r = ReportKitError(BitmapAddOverlay(composite, *plane)))
            return r;
    }
    return 0;
}

UtilRect FitPrintRect(const UtilRect& printable, int imageWidth, int imageHeight)
{
    // 64-bit values keep the products below from overflowing.
    const std::int64_t pw = printable.right - printable.left, ph = printable.bottom - printable.top;
    // This empty rectangle is the result when the page or the image has no area.
    UtilRect r{printable.left, printable.top, printable.left, printable.top};
    if (pw <= 0 || ph <= 0 || imageWidth <= 0 || imageHeight <= 0)
        return r;
    // pw / ph < iw / ih, compared without division so that no ratio rounds either way.
    if (pw * imageHeight < std::int64_t(imageWidth) * ph) {
        // The width limits. A page of 800 by 1000 and an image of 400 by 300 compare 240000 <
        // 400000, so the result is 800 wide and 800 * 300 / 400 = 600 high.
        r.right = int(printable.left + pw);
        r.bottom = int(printable.top + pw * imageHeight / imageWidth);
    } else {
        r.bottom = int(printable.top + ph);
        r.right = int(printable.left + ph * imageWidth / imageHeight);
    }
    return r;
}
