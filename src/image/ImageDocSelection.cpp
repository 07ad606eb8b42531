// The document's rectangle operations: select, crop, cut, copy, clear and paste in the
// image or one plane, the palette taken over from another image, and their commands.
#include "ImageDoc.h"

#include "ImageViewHooks.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/Guards.h"
#include "kit/KitFile.h"
#include "kit/KitPaint.h"
#include "pixels/BitmapPixelOps.h"

#include <algorithm>
#include <climits>

namespace {
// These codes steer CutCopyClear: a copy stops after the clipboard step, a clear skips that step,
// and a cut goes through both.
constexpr int kCut = 0, kCopy = 1, kClear = 2;

// Orders the corners on each axis by itself, so either diagonal may be given: (9, 2, 4, 7) becomes
// left 4, top 2, right 9, bottom 7. All four edges are pixels inside the rectangle.
UtilRect normalised(int left, int top, int right, int bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The plane index of an overlay number a macro passed, without overflow.
int planeOf(int number) { return int(std::max<long long>(number - 1LL, INT_MIN)); }
} // namespace

// Without view hooks this is a default UtilRect, so a caller that needs a real selection asks
// HasSelection first.
UtilRect CImageDoc::GetSelection() const
{
    const CImageViewHooks* v = ViewHooks();
    return v ? v->GetSelectionRect() : UtilRect();
}

bool CImageDoc::HasSelection() const
{
    const CImageViewHooks* v = ViewHooks();
    return v && v->IsSelectionActive();
}

// Falls back to the whole image when nothing is selected. The edges are inclusive, hence the -1: a
// 640 by 480 image gives 0, 0, 639, 479.
UtilRect CImageDoc::GetSelectionRect() const
{
    if (HasSelection())
        return GetSelection();
    return {0, 0, GetWidth() - 1, GetHeight() - 1};
}

// The rectangle is checked even when there is no view to show it; the call then succeeds without
// storing anything.
int CImageDoc::Select(int left, int top, int right, int bottom)
{
    const UtilRect r = normalised(left, top, right, bottom);
    if (const int rc = CheckRectangle(r.left, r.top, r.right, r.bottom, GetWidth(), GetHeight(), true))
        return rc;
    if (CImageViewHooks* v = ViewHooks())
        v->SetSelectionRect(r);
    return 0;
}

// Trims the image, then the annotations, then each existing plane to the same rectangle, so that
// they keep lining up. The first failure stops the steps after it.
int CImageDoc::Crop(int left, int top, int right, int bottom)
{
    CMenuLockGuard lock;
    const UtilRect r = normalised(left, top, right, bottom);
    // Recorded before the check, so that a replay fails where the recording did.
    if (const int rc = RecordCall4Int(m_strAutomationName, QStringLiteral("Crop"), r.left, r.top, r.right, r.bottom))
        return rc;
    if (const int rc = CheckRectangle(r.left, r.top, r.right, r.bottom, GetWidth(), GetHeight(), false))
        return rc;
    BeginOperation(true);
    // The selection is in coordinates of the untrimmed image and could lie outside the smaller
    // one.
    if (CImageViewHooks* v = ViewHooks())
        v->ClearSelection();
    // Both edges count: left 10 and right 19 give a width of 10.
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    int rc = KitTrimBitmap(m_pBitmap->Record(), r.left, r.top, w, h);
    // Held apart from rc because EndOperation is given kit codes; it is returned only when
    // EndOperation has nothing to report.
    int annotationResult = 0;
    if (rc == kit::Ok && m_annotations)
        annotationResult = m_annotations->CropLayer(QRect(r.left, r.top, w, h));
    for (auto& p : m_pOverlays) {
        // Tested at the head of the loop, so that a failure of the image, the annotations or the
        // plane before leaves the remaining planes untouched.
        if (rc != kit::Ok || annotationResult != 0)
            break;
        if (!p || !p->Exists())
            continue;
        rc = KitTrimBitmap(p->Record(), r.left, r.top, w, h);
        p->OnModified();
    }
    if (rc == kit::Ok && annotationResult == 0) {
        UpdateDocument(imagedoc::UpdateGeometry | imagedoc::UpdatePixels | imagedoc::UpdatePlanes);
        SnapIfOption();
    }
    const int id = EndOperation(rc);
    return id ? id : annotationResult;
}

// Macros count planes from 1, the worker from 0. Number 0 becomes plane -1, which the worker's
// range check then refuses.
int CImageDoc::Cut(int left, int top, int right, int bottom, bool overlay, int number)
{
    return CutCopyClear(left, top, right, bottom, kCut, overlay, planeOf(number), true);
}

int CImageDoc::Copy(int left, int top, int right, int bottom, bool overlay, int number)
{
    return CutCopyClear(left, top, right, bottom, kCopy, overlay, planeOf(number), true);
}

int CImageDoc::Clear(int left, int top, int right, int bottom, bool overlay, int number)
{
    return CutCopyClear(left, top, right, bottom, kClear, overlay, planeOf(number), true);
}

// The one worker behind cut, copy and clear. It checks the target and rectangle, records the call,
// fills the clipboard and only then erases. The plane counts from 0. With record false it neither
// records nor opens an operation, and relies on the one its caller has begun.
int CImageDoc::CutCopyClear(int left, int top, int right, int bottom, int operation, bool overlay, int plane,
                            bool record)
{
    CMenuLockGuard lock;
    UtilRect r = normalised(left, top, right, bottom);
    CTeskBitmap* target = m_pBitmap.get();
    if (overlay) {
        // The check is made on the number the user knows: plane 4 is tested as 5 and passes, plane
        // 5 as 6 and fails. The sum is widened so that INT_MAX cannot overflow.
        if (const int rc = CheckRange(kTextOverlay, 1, 5, int(std::min<long long>(plane + 1LL, INT_MAX))))
            return rc;
        // A plane can be an object without a bitmap, so both the pointer and Exists are tested
        // before its record is used.
        CTeskOverlay* p = PlaneAt(plane);
        if (!p || !p->Exists())
            return ReportErrorWithNumber(kMsgOverlayMissing, plane + 1);
        target = p;
    }
    if (!IsRectInImage(r.left, r.top, r.right, r.bottom)) {
        ShowAndLogError(FormatMessageText(StringTable::Get(kMsgRectBeyondImage), {r.left, r.top, r.right, r.bottom}),
                        kMsgRectBeyondImage);
        return kMsgRectBeyondImage;
    }
    // Recorded after the checks, unlike Crop, so a refused rectangle or plane leaves no line in
    // the recording.
    if (record)
        if (const int rc = RecordCutCopyClear(m_strAutomationName, r.left, r.top, r.right, r.bottom, operation,
                                              overlay, plane))
            return rc;
    if (operation == kCut || operation == kCopy) {
        // Only the rectangle goes to the clipboard, by way of a temporary bitmap. If either step
        // fails, a cut returns here with its pixels still in place.
        CTeskBitmap part;
        int rc = KitCopyBitmapRect(part.Record(), target->Record(), r.left, r.top, r.right - r.left + 1,
                                   r.bottom - r.top + 1);
        if (rc == kit::Ok)
            rc = KitCopyToClipboard(part.Record());
        if (rc != kit::Ok)
            return ReportKitError(rc);
        if (operation == kCopy)
            return 0;
    }
    // A copy has returned by now, so it never opens an operation.
    if (record)
        BeginOperation(false);
    target->OnModified();
    // From here right and bottom lie one past the last pixel. For a plane 100 wide, right goes
    // from 99 to 100 and can be compared with Width directly.
    ++r.right;
    ++r.bottom;
    int rc = kit::Ok;
    if (overlay && r.left == 0 && r.top == 0 && r.right == target->Width() && r.bottom == target->Height()) {
        // A plane cleared as a whole no longer exists.
        rc = static_cast<CTeskOverlay*>(target)->Free();
    } else {
        // The region confines the fill to the rectangle. It is freed even when the fill fails, as
        // it would otherwise stay on the bitmap and limit later work.
        const KitRect region{r.left, r.top, r.right, r.bottom};
        rc = KitSetRectRegion(target->Record(), &region);
        if (rc == kit::Ok) {
            const KitColorRef fill = overlay ? KitRgb(0, 0, 0)
                                             : KitRgb(Opt(IntOpt::BackgroundRed), Opt(IntOpt::BackgroundGreen),
                                                      Opt(IntOpt::BackgroundBlue));
            rc = KitFillBitmap(target->Record(), fill);
            target->SetModified(true);
            KitFreeRegion(target->Record());
        }
    }
    // Only a frame that was begun is ended; without one the caller's frame reports.
    const int id = record ? EndOperation(rc) : ReportKitError(rc);
    UpdateDocument(overlay ? imagedoc::UpdatePlanes | imagedoc::UpdatePalette
                           : imagedoc::UpdatePixels | imagedoc::UpdatePalette);
    return id;
}

// The number matters only for a plane; for the image it is recorded but not checked, and plane 0
// is passed on. The call is recorded before the clipboard is looked at.
int CImageDoc::Paste(int x, int y, bool overlay, int number)
{
    CMenuLockGuard lock;
    if (overlay)
        if (const int rc = CheckRange(kTextOverlay, 1, 5, number))
            return rc;
    if (const int rc = RecordCall2IntBoolInt(m_strAutomationName, QStringLiteral("Paste"), x, y, overlay, number))
        return rc;
    if (CImageViewHooks* v = ViewHooks())
        v->ClearSelection();
    return PasteFromClipboard(x, y, false, overlay, overlay ? number - 1 : 0);
}

// With newImage the clipboard replaces the whole document outside any operation, and x, y, overlay
// and plane are ignored. Otherwise it is pasted at x, y into the image or a plane as one
// operation.
int CImageDoc::PasteFromClipboard(int x, int y, bool newImage, bool overlay, int plane)
{
    // This comes first so that an unsuitable clipboard is refused before newImage frees the
    // present contents.
    if (!KitClipboardHasImage())
        return ReportError(kMsgBadClipboardData);
    if (newImage) {
        FreeContents();
        if (const int rc = Init())
            return rc;
        // Anything but success leaves no image to carry on with.
        if (KitPasteFromClipboard(m_pBitmap->Record()) != kit::Ok)
            return ReportError(kMsgBadClipboardData);
        KitAdjustLoadedBitmap(nullptr, *m_pBitmap->Record(), 0);
        SetNewImageSaveOptions();
        SetZoom(imagedoc::ZoomUnit);
        if (CImageViewHooks* v = ViewHooks())
            v->FitFrameToImage();
        if (m_annotations)
            if (const int rc = m_annotations->Create(QString()))
                return rc;
        UpdateDocument(imagedoc::UpdateAll);
        return 0;
    }
    CTeskBitmap* target = m_pBitmap.get();
    if (overlay) {
        CTeskOverlay* p = GetOverlay(plane);
        if (!p)
            return ReportError(kMsgUnknownError);
        p->OnModified();
        target = p;
    }
    BeginOperation(false);
    const int rc = BitmapPasteFromClipboard(*target, x, y);
    if (overlay)
        target->OnModified();
    // -1: the clipboard changed under us and holds nothing the kit can take.
    int id = EndOperation(rc == -1 ? kit::Ok : rc);
    // EndOperation was given Ok in place of -1, which is no kit code, so the failure gets its
    // message here, and only if ending the operation reported nothing itself.
    if (id == 0 && rc == -1)
        id = ReportError(kMsgBadClipboardData);
    if (id != 0) {
        UpdateViews(imagedoc::UpdateAll);
        return id;
    }
    target->SetModified(true);
    UpdateDocument(overlay ? imagedoc::UpdatePlanes | imagedoc::UpdatePalette
                           : imagedoc::UpdatePixels | imagedoc::UpdatePalette);
    return 0;
}

// Gives this image the palette of the other, which is only read. Going through 24 bits turns the
// palette indexes into real colours, which are then matched to the new palette; exchanging the
// palette alone would leave the old indexes pointing at different colours.
int CImageDoc::StandardizePalette(CImageDoc* other)
{
    CMenuLockGuard lock;
    if (!other)
        return ReportError(kMsgAutomationError);
    if (other == this)
        return ReportError(kMsgPaletteFromItself);
    // The other image is tested first, so it is the one named when neither has 8 bits.
    for (CImageDoc* d : {other, this})
        if (d->GetBitsPerPixel() != 8)
            return ReportErrorWithText(kMsgNotEightBit, d->GetImageName());
    if (const int rc = RecordCallImage(m_strAutomationName, QStringLiteral("StandardizePalette"),
                                       other->GetAutomationName()))
        return rc;
    BeginOperation(false);
    KitRgbQuad palette[256];
    int rc = KitGetPalette(other->m_pBitmap->Record(), 0, 256, palette);
    if (rc == kit::Ok)
        rc = m_pBitmap->ColorRes(m_pBitmap->Record(), 24, kit::ResColor);
    if (rc == kit::Ok)
        rc = m_pBitmap->ColorRes(m_pBitmap->Record(), 8, kit::ResUserPalette, palette, 256);
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return EndOperation(rc);
}

void CImageDoc::RegisterSelectionCommands()
{
    // The rectangle is read when the command runs, not when it is registered. The result can be
    // dropped because the worker reports its own errors.
    const auto run = [this](int operation, bool overlay, int plane) {
        const UtilRect r = GetSelectionRect();
        CutCopyClear(r.left, r.top, r.right, r.bottom, operation, overlay, plane, true);
    };
    OnCommand(kCmdEditCutSelection, [run] { run(kCut, false, 0); });
    OnCommand(kCmdEditCopySelection, [run] { run(kCopy, false, 0); });
    OnCommand(kCmdEditClearSelection, [run] { run(kClear, false, 0); });
    // A plane that does not exist is told by its message, as from a macro.
    OnCommandRange(kCmdEditCutOverlay1, kCmdEditCutOverlay5, [run](int id) { run(kCut, true, id - kCmdEditCutOverlay1); });
    // The plane is the distance from the first command id, so the five ids of a range must follow
    // one another in plane order.
    OnCommandRange(kCmdEditCopyOverlay1, kCmdEditCopyOverlay5,
                   [run](int id) { run(kCopy, true, id - kCmdEditCopyOverlay1); });
    OnCommandRange(kCmdEditClearOverlay1, kCmdEditClearOverlay5,
                   [run](int id) { run(kClear, true, id - kCmdEditClearOverlay1); });
    // Crop insists on a visible selection, where cut, copy and clear fall back to the whole image.
    OnCommand(kCmdImageCrop, [this] {
        if (!HasSelection()) {
            ReportError(kMsgNoSelectionShown);
            return;
        }
        const UtilRect r = GetSelection();
        Crop(r.left, r.top, r.right, r.bottom);
    });
}
