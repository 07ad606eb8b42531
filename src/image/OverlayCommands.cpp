/*
 * Carries out the whole-plane commands on a document's overlays, from showing and clearing to
 * combining, burning and filtering. The recorded methods check their arguments, then record the
 * call, and only then touch a plane, so a call refused by a check is not recorded and a failed
 * recording changes no plane. Changes to planes or pixels run between BeginOperation and
 * EndOperation; showing and hiding on their own use neither. The named combining methods all end
 * in CombineOverlays, which repeats the checks because it can also be called directly.
 */
#include "OverlayCommands.h"

#include "ImageDoc.h"
#include "ImageView.h"
#include "OverlayFiltersDialog.h"
#include "OverlayMathDialog.h"
#include "WindowProgress.h"

#include "analysis/NeighbourhoodTables.h"
#include "analysis/OverlayFilter.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "framework/ProgressWnd.h"
#include "kit/Kit.h"
#include "kit/KitStatus.h"
#include "pixels/BitmapPixelOps.h"

#include <QRect>

namespace {

constexpr int kLabelIterations = 4206;
constexpr int kLabelEdgeSpeed = 20817;
// Directly past the twelve kind texts, 43130 to 43141, that the filter dialog reads from the
// string table.
constexpr int kLabelFilterKind = 43142;

// Must come before existingPlane, which turns the number into an index (overlay 3 is plane 2)
// without checking its range.
int checkOverlay(int overlay) { return CheckRange(kTextOverlay, 1, kOverlayCount, overlay); }

// The plane of an overlay number already checked, or nullptr after reporting that it does
// not exist.
CTeskOverlay* existingPlane(CImageDoc& doc, int overlay)
{
    CTeskOverlay* plane = doc.PlaneAt(overlay - 1);
    // The object can be there without holding a plane, as after Free, so the pointer and Exists
    // are both tested.
    if (plane && plane->Exists())
        return plane;
    ReportErrorWithNumber(kMsgOverlayMissing, overlay);
    return nullptr;
}

// The range check, then the plane must exist.
int checkExisting(CImageDoc& doc, int overlay)
{
    if (const int r = checkOverlay(overlay))
        return r;
    // existingPlane has already reported a missing plane, so callers just return this id and must
    // not report it again.
    return existingPlane(doc, overlay) ? 0 : kMsgOverlayMissing;
}

// Null when the document has no view or its first one is of another class; callers have to test
// it.
CImageView* firstImageView(CImageDoc& doc) { return dynamic_cast<CImageView*>(doc.GetFirstView()); }

void repaintViews(CImageDoc& doc)
{
    for (CView* v : doc.Views())
        if (auto* view = dynamic_cast<CImageView*>(v))
            view->Viewport()->update();
}

QString name(const CImageDoc& doc) { return doc.GetAutomationName(); }

// The selection of the first view, or the whole image; inclusive corners.
QRect selectionRect(CImageDoc& doc)
{
    const QRect whole(0, 0, doc.GetWidth(), doc.GetHeight());
    CImageView* view = firstImageView(doc);
    if (!view || !view->Selection().IsActive())
        return whole;
    const UtilRect r = view->Selection().GetRect();
    // A selection dragged up and left has its corners swapped: (10, 8) to (3, 5) becomes left 3,
    // top 5, right 10, bottom 8.
    const QRect s(QPoint(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                  QPoint(std::max(r.left, r.right), std::max(r.top, r.bottom)));
    // Cuts off what lies outside the image. A selection entirely outside gives an empty rectangle
    // with top 0 and bottom -1, for which the row loop in clearPlaneRect does not run.
    return s & whole;
}

// Clears a rectangle of a plane; the whole plane is freed, so that it no longer exists.
void clearPlaneRect(CImageDoc& doc, CTeskOverlay& plane, const QRect& rect)
{
    plane.OnModified();
    // A selection that covers everything counts as the whole plane too. On a 640 x 480 plane,
    // right 639 and bottom 479 free it, while right 638 clears it row by row and leaves it
    // existing.
    if (rect.left() <= 0 && rect.top() <= 0 && rect.right() >= plane.Width() - 1 && rect.bottom() >= plane.Height() - 1) {
        plane.Free();
    } else {
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            plane.PutSpan(y, rect.left(), rect.right(), false);
    }
    plane.SetModified(true);
    doc.UpdateDocument(imagedoc::UpdatePlanes | imagedoc::UpdatePalette);
}

int setShown(CImageDoc& doc, int overlay, bool shown)
{
    if (const int r = checkExisting(doc, overlay))
        return r;
    if (const int r = RecordCallInt(name(doc), shown ? "ViewOverlay" : "HideOverlay", overlay))
        return r;
    CTeskOverlay* plane = doc.PlaneAt(overlay - 1);
    shown ? plane->Show() : plane->Hide();
    repaintViews(doc);
    return 0;
}

// Planes that do not exist are passed over without a report, so the call returns 0 even when there
// is nothing to show or hide.
int setAllShown(CImageDoc& doc, bool shown)
{
    if (const int r = RecordCall(name(doc), shown ? "ShowAllOverlays" : "HideAllOverlays"))
        return r;
    for (int i = 0; i < kOverlayCount; ++i)
        if (CTeskOverlay* plane = doc.PlaneAt(i); plane && plane->Exists())
            shown ? plane->Show() : plane->Hide();
    repaintViews(doc);
    return 0;
}

// The checks the combining methods make before they record.
int checkCombine(CImageDoc& doc, std::initializer_list<int> sources, int destination)
{
    for (int s : sources)
        if (const int r = checkOverlay(s))
            return r;
    if (const int r = checkOverlay(destination))
        return r;
    // Only the sources must exist. The destination is replaced, so a valid number is enough for
    // it.
    for (int s : sources)
        if (!existingPlane(doc, s))
            return kMsgOverlayMissing;
    return 0;
}

// With one source the recorded call holds two numbers, source and destination, while
// CombineOverlays still receives the source twice. The checks cannot be left to CombineOverlays
// alone: a refused call would by then be in the recording.
int combineRecorded(CImageDoc& doc, const char* method, int source1, int source2, int destination, int code,
                    bool twoSources)
{
    const int check = twoSources ? checkCombine(doc, {source1, source2}, destination)
                                 : checkCombine(doc, {source1}, destination);
    if (check)
        return check;
    const int rec = twoSources ? RecordCall3Int(name(doc), method, source1, source2, destination)
                               : RecordCall2Int(name(doc), method, source1, destination);
    if (rec)
        return rec;
    return CombineOverlays(doc, source1, source2, destination, code);
}

// Burns an existing plane into the image and frees it; the kit code.
int burnPlane(CImageDoc& doc, CTeskOverlay& plane)
{
    const int rc = BitmapAddOverlay(*doc.GetBitmap(), plane);
    // Freeing waits for success; otherwise a failed burn would lose the overlay as well.
    if (rc == kit::Ok)
        plane.Free();
    return rc;
}

} // namespace

// After a successful mask the plane is hidden but kept, unlike in AddOverlayToImage, which frees
// it. On failure it is not hidden and no update goes out, but the operation is still closed with
// the kit code.
int Mask(CImageDoc& doc, int overlay)
{
    if (const int r = checkExisting(doc, overlay))
        return r;
    if (const int r = RecordCallInt(name(doc), "Mask", overlay))
        return r;
    CMenuLockGuard lock;
    CTeskOverlay* plane = doc.PlaneAt(overlay - 1);
    doc.BeginOperation(false);
    const int rc = BitmapMask(*doc.GetBitmap(), *plane);
    if (rc == kit::Ok) {
        plane->Hide();
        doc.UpdateDocument(imagedoc::UpdatePixels | imagedoc::UpdatePalette);
    }
    return doc.EndOperation(rc);
}

int ViewOverlay(CImageDoc& doc, int overlay) { return setShown(doc, overlay, true); }
int HideOverlay(CImageDoc& doc, int overlay) { return setShown(doc, overlay, false); }
int ShowAllOverlays(CImageDoc& doc) { return setAllShown(doc, true); }
int HideAllOverlays(CImageDoc& doc) { return setAllShown(doc, false); }

int ClearAllOverlays(CImageDoc& doc)
{
    const QRect rect = selectionRect(doc);
    // The recorded call carries no rectangle, so what it clears depends on the selection in force
    // when it runs.
    if (const int r = RecordCall(name(doc), "ClearAllOverlays"))
        return r;
    CMenuLockGuard lock;
    doc.BeginOperation(false);
    for (int i = 0; i < kOverlayCount; ++i)
        if (CTeskOverlay* plane = doc.PlaneAt(i); plane && plane->Exists())
            clearPlaneRect(doc, *plane, rect);
    doc.EndOperation(kit::Ok);
    return 0;
}

// Combines the sources in a temporary plane and frees the destination only afterwards, so the
// destination may be one of the sources: with overlays 1 and 2 into 1, plane 0 has been read
// before it is freed.
int CombineOverlays(CImageDoc& doc, int source1, int source2, int destination, int code)
{
    if (const int r = checkCombine(doc, {source1, source2}, destination))
        return r;
    CMenuLockGuard lock;
    const CTeskOverlay* first = doc.PlaneAt(source1 - 1);
    // The result is made aside, so that a copy that fails or a code the kit refuses
    // changes nothing and leaves no operation open.
    CTeskOverlay result;
    if (const int rc = result.Copy(doc.PlaneAt(source2 - 1)); rc != kit::Ok)
        return ReportKitError(rc);
    if (const int rc = KitCombineBitmap(result.Record(), 0, 0, doc.GetWidth(), doc.GetHeight(), first->Record(), 0, 0, code);
        rc != kit::Ok)
        return ReportKitError(rc);
    doc.BeginOperation(false);
    CTeskOverlay* target = doc.PlaneAt(destination - 1);
    target->Free();
    // From here on the old destination is gone and the operation is open, so a failure has to
    // leave through EndOperation and not through ReportKitError as above.
    if (const int rc = target->Copy(&result); rc != kit::Ok)
        return doc.EndOperation(rc);
    target->Show();
    target->OnModified();
    target->SetModified(true);
    if (const int rc = target->SetDefaultColor(destination - 1); rc != kit::Ok)
        return doc.EndOperation(rc);
    doc.UpdateDocument(imagedoc::UpdatePlanes);
    return doc.EndOperation(kit::Ok);
}

int AndOverlays(CImageDoc& doc, int source1, int source2, int destination)
{
    return combineRecorded(doc, "AndOverlays", source1, source2, destination, kit::CombineAnd, true);
}

int OrOverlays(CImageDoc& doc, int source1, int source2, int destination)
{
    return combineRecorded(doc, "OrOverlays", source1, source2, destination, kit::CombineOr, true);
}

int XOrOverlays(CImageDoc& doc, int source1, int source2, int destination)
{
    return combineRecorded(doc, "XOrOverlays", source1, source2, destination, kit::CombineXor, true);
}

// A pixel AND itself is itself, and negating the result flips it: a set pixel gives 1 AND 1 = 1,
// stored as 0, and a clear one is stored as 1.
int NotOverlay(CImageDoc& doc, int source, int destination)
{
    return combineRecorded(doc, "NotOverlay", source, source, destination, kit::CombineAnd | kit::CombineNotResult, false);
}

// A plane AND itself is the same plane, which makes this a copy. It takes the default colour of
// the destination, not the colour of the source.
int CopyOverlay(CImageDoc& doc, int source, int destination)
{
    return combineRecorded(doc, "CopyOverlay", source, source, destination, kit::CombineAnd, false);
}

int AddOverlayToImage(CImageDoc& doc, int overlay)
{
    if (const int r = checkExisting(doc, overlay))
        return r;
    if (const int r = RecordCallInt(name(doc), "AddOverlayToImage", overlay))
        return r;
    CMenuLockGuard lock;
    doc.BeginOperation(false);
    const int rc = burnPlane(doc, *doc.PlaneAt(overlay - 1));
    if (rc == kit::Ok)
        doc.UpdateDocument(imagedoc::UpdatePixels | imagedoc::UpdatePalette);
    return doc.EndOperation(rc);
}

int AddAllOverlaysToImage(CImageDoc& doc)
{
    // Puts the annotations into the recording ahead of the call that burns them, so that a replay
    // has them to burn. A paused recording is left alone.
    if (IsRecording() && !IsRecordingPaused() && doc.Annotations())
        doc.Annotations()->RecordInto(name(doc));
    if (const int r = RecordCall(name(doc), "AddAllOverlaysToImage"))
        return r;
    CMenuLockGuard lock;
    doc.BeginOperation(true);
    int rc = kit::Ok;
    // When index 2 fails, planes 0 and 1 have already been burned and freed, while 3 and 4 are not
    // tried.
    for (int i = 0; i < kOverlayCount && rc == kit::Ok; ++i)
        if (CTeskOverlay* plane = doc.PlaneAt(i); plane && plane->Exists())
            rc = burnPlane(doc, *plane);
    // A plane that failed stops it: the annotations stay as they are, as the later planes do.
    if (rc == kit::Ok && doc.Annotations() && doc.Annotations()->HasObjects()) {
        doc.UpdateDocument(imagedoc::UpdatePixels | imagedoc::UpdatePalette);
        rc = doc.Annotations()->BurnIntoBitmap(*doc.GetBitmap(), true);
    }
    if (rc == kit::Ok)
        doc.UpdateDocument(imagedoc::UpdatePixels | imagedoc::UpdatePalette);
    return doc.EndOperation(rc);
}

int GetOverlayPixel(CImageDoc& doc, int x, int y, int overlay)
{
    if (!doc.IsPointInImage(x, y)) {
        ReportError(kMsgOutsideImage);
        return -1;
    }
    // The message id is replaced by -1, because the return value is a pixel state here and not an
    // error code.
    if (checkExisting(doc, overlay))
        return -1;
    return doc.PlaneAt(overlay - 1)->IsPixelSet(x, y) ? 1 : 0;
}

int SetOverlayPixel(CImageDoc& doc, int x, int y, int overlay, bool set)
{
    if (!doc.IsPointInImage(x, y))
        return ReportError(kMsgOutsideImage);
    if (const int r = checkOverlay(overlay))
        return r;
    // GetOverlay and not PlaneAt: a missing plane is made here, even for a call that only clears,
    // and null means that it could not be made.
    CTeskOverlay* plane = doc.GetOverlay(overlay - 1);
    if (!plane)
        return kMsgNoMemory;
    CMenuLockGuard lock;
    doc.BeginOperation(false);
    const int rc = set ? plane->SetPixel(x, y) : plane->ClearPixel(x, y);
    if (CImageView* view = firstImageView(doc))
        view->Viewport()->update();
    return doc.EndOperation(rc);
}

// The filter works into a result of its own, which is copied to the destination only after the run
// has succeeded. Source and destination may therefore be the same overlay.
int FilterOverlay(CImageDoc& doc, int kind, int source, int destination, int iterations, int edgeSpeed)
{
    CMenuLockGuard lock;
    if (const int r = CheckRange(kLabelFilterKind, 0, overlayfilter::kKindCount - 1, kind))
        return r;
    if (const int r = CheckRange(kLabelIterations, 1, 1000, iterations))
        return r;
    // An edge speed of 0 is refused for a kind that uses it and passes for the others; it is
    // recorded in both cases.
    if (overlayfilter::UsesEdgeSpeed(kind))
        if (const int r = CheckRange(kLabelEdgeSpeed, 1, 5, edgeSpeed))
            return r;
    if (const int r = checkOverlay(source))
        return r;
    if (const int r = checkOverlay(destination))
        return r;
    const CTeskOverlay* from = existingPlane(doc, source);
    if (!from)
        return kMsgOverlayMissing;
    if (const int r = RecordCall5Int(name(doc), "FilterOverlay", kind, source, destination, iterations, edgeSpeed))
        return r;
    doc.BeginOperation(false);
    COverlayFilter filter(kind, from, iterations, edgeSpeed);
    int result;
    {
        // The inner block ends the life of the progress window before the destination is changed.
        CProgressWnd progress(true);
        filter.SetProgress(WindowProgress(progress, true));
        result = filter.Run();
    }
    // A failed or cancelled run must still close the operation opened above. No plane has been
    // replaced yet, so it ends with kit::Ok and the caller gets the filter's own code.
    if (result) {
        doc.EndOperation(kit::Ok);
        return result;
    }
    CTeskOverlay* target = doc.PlaneAt(destination - 1);
    target->Free();
    const int rc = target->Copy(filter.GetResult());
    if (rc == kit::Ok) {
        target->Show();
        target->OnModified();
        target->SetModified(true);
        target->SetDefaultColor(destination - 1);
    }
    result = doc.EndOperation(rc);
    if (result == 0)
        doc.UpdateDocument(0);
    return result;
}

void OnOverlayMathCommand(CImageDoc& doc)
{
    // exec returns only when the dialog closes, so the dialog can live on the stack, and the
    // document must outlive it. Without a framework host it has no parent window.
    COverlayMathDialog dialog(&doc, FrameworkHost() ? FrameworkHost()->MainFrame() : nullptr);
    dialog.exec();
}

void OnOverlayFiltersCommand(CImageDoc& doc)
{
    COverlayFiltersDialog dialog(&doc, FrameworkHost() ? FrameworkHost()->MainFrame() : nullptr);
    dialog.exec();
}
