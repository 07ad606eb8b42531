// Geometry of the image document: the image, its planes and its annotations turn, mirror,
// resize and resample together; duplicate, image replacement and zoom.
#include "ImageDoc.h"

#include "ImageViewHooks.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/Guards.h"
#include "pixels/KitProgress.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTextRotating = 20394;
constexpr int kTextResizing = 120;
constexpr int kTextResampling = 121;
constexpr int kTextFlipping = 122;
constexpr int kRotateDialogOptions = 0x40000003;

// A value a macro passes that no kit call could use.
int refuseNonFinite(double v) { return std::isfinite(v) ? 0 : ReportKitError(kit::ErrBadParameter); }
} // namespace

// The angle is in degrees and may be negative or past a full turn. The image is turned by whole
// hundredths of a degree, while a.degrees keeps the fraction for the annotations. With 450.129,
// fmod leaves 90.129 and the cast cuts 9012.9 to 9012; with -450 the sign stays and the kit gets
// -9000.
int CImageDoc::Rotate(double angle, bool flags, int red, int green, int blue)
{
    CMenuLockGuard lock;
    if (const int r = RecordCallDblBool3Int(m_strAutomationName, QStringLiteral("Rotate"), angle, flags, red, green,
                                            blue))
        return r;
    // Has to come before the arithmetic: fmod of an infinity gives NaN, and converting NaN to int
    // is undefined.
    if (const int r = refuseNonFinite(angle))
        return r;
    GeometryArgs a;
    // Whole turns dropped first, so that hundredths of a degree always fit an int.
    a.degrees = std::fmod(angle, 360.0);
    a.angle = int(a.degrees * 100);
    a.flags = flags ? kit::RotateResize : 0;
    a.fill = KitRgb(red, green, blue);
    return RunGeometry(Geometry::Rotate, a);
}

int CImageDoc::Resize(int width, int height) { return RunSizing(Geometry::Resize, width, height); }

int CImageDoc::Resample(int width, int height) { return RunSizing(Geometry::Resample, width, height); }

// Shared body of Resize and Resample. The kind picks the recorded method name, the progress text
// and the kit call together, so a replayed macro reaches the same branch again.
int CImageDoc::RunSizing(Geometry kind, int width, int height)
{
    CMenuLockGuard lock;
    const QString method = kind == Geometry::Resize ? QStringLiteral("Resize") : QStringLiteral("Resample");
    // A non-zero answer from the recorder ends the call while the document is still unchanged.
    if (const int r = RecordCall2Int(m_strAutomationName, method, width, height))
        return r;
    GeometryArgs a;
    a.width = width;
    a.height = height;
    return RunGeometry(kind, a);
}

int CImageDoc::FlipHorizontal()
{
    CMenuLockGuard lock;
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("FlipHorizontal")))
        return r;
    return RunGeometry(Geometry::FlipHorizontal, {});
}

int CImageDoc::FlipVertical()
{
    CMenuLockGuard lock;
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("FlipVertical")))
        return r;
    return RunGeometry(Geometry::FlipVertical, {});
}

// Applies one step to the image or to an overlay plane and returns the raw kit code. Nothing is
// reported here; RunGeometry collects the code and passes it to EndOperation, which reports it
// once.
int CImageDoc::GeometryOnBitmap(Geometry kind, const GeometryArgs& a, CTeskBitmap* bitmap, bool plane)
{
    KitBitmap* rec = bitmap->Record();
    int rc = kit::Ok;
    switch (kind) {
    case Geometry::Rotate:
        // On a plane the uncovered corners become black, so the image's fill color does not land
        // in the overlay.
        rc = KitRotateBitmap(rec, a.angle, a.flags, plane ? KitRgb(0, 0, 0) : a.fill);
        break;
    case Geometry::Resize:
        rc = KitResizeBitmap(rec, a.width, a.height, Opt(IntOpt::FavorBlack));
        break;
    case Geometry::Resample:
        rc = KitResampleBitmap(rec, a.width, a.height);
        break;
    case Geometry::FlipHorizontal:
        rc = KitFlipBitmap(rec);
        break;
    case Geometry::FlipVertical:
        rc = KitReverseBitmap(rec);
        break;
    }
    // The kit call works on the record behind the wrapper's back. UpdateDocument calls OnModified
    // on planes only for UpdateGeometry, which a flip does not pass, so the plane is told here.
    if (plane)
        bitmap->OnModified();
    return rc;
}

// Rotate reads the new size from the document, so it must run after the image has turned. Scale
// needs only the requested and the old size and can run before. Without annotations the result is
// 0, which counts as success.
int CImageDoc::TransformAnnotations(Geometry kind, const GeometryArgs& a, int oldWidth, int oldHeight)
{
    if (!m_annotations)
        return 0;
    switch (kind) {
    case Geometry::Rotate:
        return m_annotations->Rotate(a.degrees, oldWidth, oldHeight, GetWidth(), GetHeight());
    case Geometry::Resize:
    case Geometry::Resample:
        // Going from 400 to 600 pixels wide gives a factor of 1.5. An old size of zero gives 1.0
        // instead of a division by zero.
        return m_annotations->Scale(oldWidth > 0 ? double(a.width) / oldWidth : 1.0,
                                    oldHeight > 0 ? double(a.height) / oldHeight : 1.0);
    case Geometry::FlipHorizontal:
        return m_annotations->Mirror(true, GetWidth(), GetHeight());
    case Geometry::FlipVertical:
        return m_annotations->Mirror(false, GetWidth(), GetHeight());
    }
    return 0;
}

// Runs one geometry change over image, annotations and planes between BeginOperation and
// EndOperation. The first failure stops the remaining steps. Returns 0 or a message id.
int CImageDoc::RunGeometry(Geometry kind, const GeometryArgs& a)
{
    const int text = kind == Geometry::Rotate     ? kTextRotating
                     : kind == Geometry::Resize   ? kTextResizing
                     : kind == Geometry::Resample ? kTextResampling
                                                  : kTextFlipping;
    CKitProgress progress(true, text);
    // The image and each existing plane get an equal share. With two planes the step is 33: the
    // image fills 0 to 33, the planes 33 to 66 and 66 to 99.
    const int step = 100 / (CountExistingPlanes() + 1);
    if (CImageViewHooks* v = ViewHooks())
        v->ClearSelection();
    // The snapshot has to be taken before the first change, because a cancel restores from it.
    BeginOperation(true);

    const int oldWidth = GetWidth(), oldHeight = GetHeight();
    const bool scaling = kind == Geometry::Resize || kind == Geometry::Resample;
    int annotationResult = 0;
    int rc = kit::Ok;
    progress.SetSubRange(0, step);
    // Sizes change the annotations first, from the old size; the others follow the image.
    if (scaling) {
        annotationResult = TransformAnnotations(kind, a, oldWidth, oldHeight);
        // Resize goes on with the image whatever the annotations answered. Resample keeps their
        // result, and a non-zero one leaves image and planes untouched.
        if (kind == Geometry::Resize)
            annotationResult = 0;
    }
    if (annotationResult == 0)
        rc = GeometryOnBitmap(kind, a, m_pBitmap.get(), false);
    if (rc == kit::Ok && annotationResult == 0 && !scaling)
        annotationResult = TransformAnnotations(kind, a, oldWidth, oldHeight);
    int k = 1;
    for (auto& p : m_pOverlays) {
        if (rc != kit::Ok || annotationResult != 0)
            break;
        // A skipped plane does not advance k, so the progress ranges stay without gaps.
        if (!p || !p->Exists())
            continue;
        progress.SetSubRange(k * step, (k + 1) * step);
        ++k;
        rc = GeometryOnBitmap(kind, a, p.get(), true);
    }
    const bool flip = kind == Geometry::FlipHorizontal || kind == Geometry::FlipVertical;
    // A flip is announced before EndOperation. UpdateDocument marks the document modified, and an
    // Undo run by a cancel must be able to set that flag back afterwards.
    if (flip)
        UpdateDocument(imagedoc::UpdatePixels);
    int id = EndOperation(rc);
    // A kit error takes precedence; the annotation result is returned only when the kit reported
    // none.
    if (id == 0 && annotationResult != 0)
        id = annotationResult;
    if (id == 0 && !flip) {
        UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdateGeometry | imagedoc::UpdatePixels);
        SnapIfOption();
    }
    return id;
}

void CImageDoc::SnapIfOption()
{
    if (Opt(IntOpt::SnapWhenResize))
        if (CImageViewHooks* v = ViewHooks())
            v->OnSnap();
}

// Each plane is emptied first, so one that the source lacks ends up empty here too. The undo
// planes go because they belong to the former contents. An error stops the loop, with the later
// planes not yet copied.
int CImageDoc::CopyPlanesFrom(const CImageDoc& other)
{
    for (int i = 0; i < kOverlayCount; ++i) {
        CTeskOverlay* plane = m_pOverlays[std::size_t(i)].get();
        m_pUndoOverlays[std::size_t(i)].reset();
        if (!plane)
            continue;
        plane->Free();
        const CTeskOverlay* source = other.PlaneAt(i);
        if (source && source->Exists())
            if (const int r = ReportKitError(plane->Copy(source)))
                return r;
    }
    return 0;
}

// The old pixels are freed before the copy, so a failed copy leaves an empty image; Duplicate
// closes the new document in that case.
int CImageDoc::ReplaceImage(const CTeskBitmap* source)
{
    KitFreeBitmap(m_pBitmap->Record());
    FreeUndo();
    if (const int r = ReportKitError(m_pBitmap->Copy(source)))
        return r;
    SetZoom(imagedoc::ZoomUnit);
    if (CImageViewHooks* v = ViewHooks())
        v->OnSnap();
    UpdateDocument(imagedoc::UpdateAll);
    return 0;
}

// Fills a new document with planes, image and annotations, and records the call only once all of
// that has worked. Any failure closes the copy and returns null.
CImageDoc* CImageDoc::Duplicate()
{
    CDocTemplate* t = GetDocTemplate();
    // The flag is up only while the template opens the new document.
    s_bDuplicating = true;
    auto* copy = t ? qobject_cast<CImageDoc*>(t->OpenDocumentFile(QString(), true)) : nullptr;
    s_bDuplicating = false;
    if (!copy)
        return nullptr;
    int r = copy->CopyPlanesFrom(*this);
    if (r == 0)
        r = copy->ReplaceImage(m_pBitmap.get());
    if (r == 0 && m_annotations && copy->m_annotations)
        r = copy->m_annotations->CopyFrom(*m_annotations);
    if (r == 0)
        r = RecordCallReturningImage(m_strAutomationName, copy->GetAutomationName(), QStringLiteral("Duplicate"));
    if (r != 0) {
        copy->ForceClose();
        return nullptr;
    }
    if (IsRecording()) {
        copy->Show();
        copy->MakePermanent();
    }
    return copy;
}

int CImageDoc::SetZoomLevel(double zoom)
{
    if (const int r = RecordCallDbl(m_strAutomationName, QStringLiteral("SetZoomLevel"), zoom))
        return r;
    // clamp would let NaN through, and the cast to int below needs a finite number.
    if (const int r = refuseNonFinite(zoom))
        return r;
    // A zoom of 100 becomes 32; zero or a negative zoom becomes 1/32.
    zoom = std::clamp(zoom, 1.0 / 32, 32.0);
    CImageViewHooks* v = ViewHooks();
    QPoint point;
    // The point must be read at the old zoom; it is centered again once the new zoom is in place.
    const bool underCursor = v && v->ImagePointUnderCursor(&point);
    SetZoom(int(zoom * imagedoc::ZoomUnit + 0.5));
    SnapIfOption();
    if (m_annotations)
        m_annotations->SetDisplayZoom(m_nZoom);
    // Emitted directly, since UpdateDocument would mark the document modified for a mere change of
    // view.
    emit documentUpdated(0);
    if (underCursor)
        v->CenterOnImagePoint(point);
    return 0;
}

// The dialog works in hundredths of a degree: 4550 becomes 45.5. The command then goes through
// Rotate, so it is recorded like a macro call.
int CImageDoc::OnRotateAnyAngle()
{
    int angle = 0, flags = 1;
    KitColorRef fill = KitRgb(Opt(IntOpt::BackgroundRed), Opt(IntOpt::BackgroundGreen), Opt(IntOpt::BackgroundBlue));
    // With no dialog installed the command ends as if cancelled.
    const int rc = Dialogs().rotate ? Dialogs().rotate(m_pBitmap->Record(), &angle, &flags, &fill, kRotateDialogOptions)
                                    : kit::ErrDialogCancelled;
    if (rc != kit::Ok)
        return rc;
    return Rotate(angle / 100.0, flags != 0, KitRed(fill), KitGreen(fill), KitBlue(fill));
}

// The dialog starts from the current size and changes it in place; the chosen public method then
// does the recording.
int CImageDoc::OnResizeCommand(bool resample)
{
    int width = GetWidth(), height = GetHeight();
    const int mode = resample ? kit::ResizeModeResample : kit::ResizeModeResize;
    const int rc = Dialogs().resize ? Dialogs().resize(m_pBitmap->Record(), &width, &height, mode)
                                    : kit::ErrDialogCancelled;
    if (rc != kit::Ok)
        return rc;
    return resample ? Resample(width, height) : Resize(width, height);
}
