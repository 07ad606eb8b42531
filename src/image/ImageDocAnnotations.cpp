// The image document's annotation methods and commands: each hands its work to the
// annotation layer, inside the operation frame where the image's undo must cover it.
#include "Annotations.h"
#include "ImageDoc.h"

#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/Guards.h"
#include "kit/KitAnn.h"

#include <new>

namespace {

constexpr int kTextPointCount = 24101;
// More points than any drawing has; a larger count is a mistake, not a size to allocate.
constexpr int kMaxPointCount = 10000000;

} // namespace

// Each command is paired with its handler and an update callback that decides whether it is
// enabled. The handlers drop the methods' int results, since a menu command has no caller to hand
// them to.
void CImageDoc::RegisterAnnotationCommands()
{
    // Looks the layer up at every call instead of capturing a pointer once, so handlers and update
    // callbacks follow whatever layer the document holds at that moment. The result can be null,
    // which is why each use tests it first.
    const auto layer = [this] { return CAnnotations::Of(*this); };
    const auto withObjects = [layer](CCmdUI& ui) { ui.Enable(layer() && layer()->HasObjects()); };
    const auto withSelection = [layer](CCmdUI& ui) { ui.Enable(layer() && layer()->HasSelection()); };
    OnCommand(
        kCmdViewAnnotations,
        [this, layer] {
            if (layer() && layer()->IsVisible())
                HideAnnotations();
            else
                ViewAnnotations();
        },
        [layer](CCmdUI& ui) {
            ui.Enable(layer() && layer()->HasObjects());
            ui.SetCheck(layer() && layer()->IsVisible());
        });
    OnCommand(kCmdImageAddAnnotations, [this] { AddAnnotationsToImage(); }, withObjects);
    OnCommand(kCmdEditCutAnnotations, [this] { CutSelectedAnnotations(); }, withSelection);
    OnCommand(kCmdEditCopyAnnotations, [this] { CopySelectedAnnotations(); }, withSelection);
    OnCommand(kCmdEditClearAnnotations, [this] { ClearSelectedAnnotations(); }, withSelection);
    // Pasting needs a layer and usable clipboard content but no existing objects, so an image
    // without annotations can receive its first ones this way.
    OnCommand(kCmdEditPasteToAnnotations, [this] { PasteToAnnotations(); },
              [layer](CCmdUI& ui) { ui.Enable(layer() && KitAnnClipboardReady()); });
}

int CImageDoc::AddNote(int left, int top, int right, int bottom, const QString& text)
{
    CAnnotations* a = CAnnotations::Of(*this);
    // QRect built from two corner points includes both corners: left 10 and right 19 give a width
    // of 10, not 9. The corners are passed on in the order given, without being normalized.
    return a ? a->AddNote(kit::AnnNote, QRect(QPoint(left, top), QPoint(right, bottom)), text) : ReportError(kMsgNoAnnotations);
}

int CImageDoc::AddTextAnnotation(int type, int left, int top, int right, int bottom, const QString& text,
                                 const QString& text2, int textValue, int textInt1, int textInt2, int textInt3,
                                 int textInt4, int common1, int common2)
{
    CAnnotations* a = CAnnotations::Of(*this);
    if (!a)
        return ReportError(kMsgNoAnnotations);
    AnnotationValues v;
    v.type = type;
    v.rect = QRect(QPoint(left, top), QPoint(right, bottom));
    v.text = text;
    v.text2 = text2;
    v.textValue = textValue;
    v.textInt[0] = textInt1;
    v.textInt[1] = textInt2;
    v.textInt[2] = textInt3;
    v.textInt[3] = textInt4;
    v.common1 = common1;
    v.common2 = common2;
    return a->AddObject(v);
}

int CImageDoc::DeleteAllAnnotations()
{
    CAnnotations* a = CAnnotations::Of(*this);
    if (!a)
        return ReportError(kMsgNoAnnotations);
    // Read before DeleteAll, because afterwards the layer can no longer tell whether there was
    // anything to delete. Emptying an already empty layer thus succeeds without marking an edit.
    const bool had = a->HasObjects();
    if (const int r = a->DeleteAll())
        return r;
    if (had)
        a->MarkEdited(false);
    return 0;
}

int CImageDoc::AddAnnotation(int type, int left, int top, int right, int bottom, int common1, int common2,
                             int shape1, int shape2, int shape3, int shapeValue, int count, const QVariant& points)
{
    CAnnotations* a = CAnnotations::Of(*this);
    if (!a)
        return ReportError(kMsgNoAnnotations);
    // A negative count is refused, never used to size the list.
    if (const int r = CheckRange(kTextPointCount, 0, kMaxPointCount, count))
        return r;
    AnnotationValues v;
    v.type = type;
    v.rect = QRect(QPoint(left, top), QPoint(right, bottom));
    v.common1 = common1;
    v.common2 = common2;
    v.shape[0] = shape1;
    v.shape[1] = shape2;
    v.shape[2] = shape3;
    v.shapeValue = shapeValue;
    // With a count of 0 the points argument is never looked at, so shapes that need no point list
    // can pass any variant.
    if (count > 0) {
        try {
            v.points.resize(std::size_t(count));
        } catch (const std::bad_alloc&) {
            return ReportError(kMsgNoMemory);
        }
        // The points go into the local value object first; a failed conversion returns here before
        // the layer has been touched.
        if (const int r = GetPointsFromArray(points, v.points.data(), count))
            return r;
    }
    return a->AddObject(v);
}

int CImageDoc::ViewAnnotations() { return ShowAnnotations(true, QStringLiteral("ViewAnnotations")); }
int CImageDoc::HideAnnotations() { return ShowAnnotations(false, QStringLiteral("HideAnnotations")); }

int CImageDoc::ShowAnnotations(bool show, const QString& method)
{
    // A failed call is not recorded, since it would halt the replay; the recorded layer
    // comes first, so that the statement replays onto the layer it was made on.
    CAnnotations* a = CAnnotations::Of(*this);
    // A layer without objects is refused just like a missing one, so neither showing nor hiding
    // succeeds on an image with nothing to show.
    if (!a || !a->HasObjects())
        return ReportError(kMsgNoAnnotations);
    if (IsRecording())
        RecordAnnotations();
    // Recording precedes the change: if it fails, the layer keeps its present visibility.
    if (const int r = RecordCall(m_strAutomationName, method))
        return r;
    if (show)
        a->Show();
    else
        a->Hide();
    // No change flag is passed, as only the visibility of the layer differs; palette, geometry,
    // pixels and planes are as before.
    UpdateDocument(0);
    return 0;
}

void CImageDoc::RecordAnnotations()
{
    if (m_annotations)
        m_annotations->RecordInto(m_strAutomationName);
}

int CImageDoc::AddAnnotationsToImage()
{
    CMenuLockGuard lock;
    if (IsRecording())
        RecordAnnotations();
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("AddAnnotationsToImage")))
        return r;
    CAnnotations* a = CAnnotations::Of(*this);
    if (!a)
        return ReportError(kMsgNoAnnotations);
    // The frame must open before the burn, while the bitmap still holds the pixels that undo has
    // to bring back.
    BeginOperation(true);
    const int rc = a->BurnIntoBitmap(*m_pBitmap, true);
    if (rc == kit::Ok)
        a->SetModified(true);
    // Runs whether or not the burn succeeded, and before EndOperation turns the kit result into
    // the method's return value.
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return EndOperation(rc);
}

int CImageDoc::CutSelectedAnnotations() { return RemoveSelectedAnnotations(&CAnnotations::CutSelected); }

// Cut and Clear share this path and differ only in the layer method passed in.
int CImageDoc::RemoveSelectedAnnotations(int (CAnnotations::*remove)())
{
    CAnnotations* a = CAnnotations::Of(*this);
    if (!a)
        return ReportError(kMsgNoAnnotations);
    // Taken before the removal, which may leave nothing selected. With no selection the frame
    // still runs, but the layer is not marked as edited.
    const bool any = a->HasSelection();
    BeginOperation(true);
    const int rc = (a->*remove)();
    if (rc == kit::Ok && any)
        a->MarkEdited(true);
    return EndOperation(rc);
}

int CImageDoc::CopySelectedAnnotations()
{
    CAnnotations* a = CAnnotations::Of(*this);
    // Copying leaves the image and its layer unchanged, so it needs no operation frame; the kit's
    // code goes straight to ReportKitError.
    return a ? ReportKitError(a->CopySelected()) : ReportError(kMsgNoAnnotations);
}

int CImageDoc::PasteToAnnotations()
{
    CAnnotations* a = CAnnotations::Of(*this);
    if (!a)
        return ReportError(kMsgNoAnnotations);
    BeginOperation(true);
    const int r = a->Paste();
    // The frame is closed with kit::Ok whatever Paste returned, and the caller gets Paste's own
    // result instead of EndOperation's.
    EndOperation(kit::Ok);
    return r;
}

int CImageDoc::SelectAllAnnotations()
{
    CAnnotations* a = CAnnotations::Of(*this);
    return a ? ReportKitError(a->SelectAll()) : ReportError(kMsgNoAnnotations);
}

int CImageDoc::UnselectAllAnnotations()
{
    CAnnotations* a = CAnnotations::Of(*this);
    return a ? ReportKitError(a->UnselectAll()) : ReportError(kMsgNoAnnotations);
}

int CImageDoc::ClearSelectedAnnotations() { return RemoveSelectedAnnotations(&CAnnotations::DeleteSelected); }
