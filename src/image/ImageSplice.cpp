// Splicing: the bottom image becomes the canvas that holds both images, as one undoable
// operation.
#include "ImageDoc.h"
#include "Splicer.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "kit/Kit.h"
#include "pixels/KitProgress.h"

#include <utility>

namespace {
constexpr int kTextProcessing = 2059;
} // namespace

int CImageDoc::Splice(CImageDoc* top, int tx, int ty, int bx, int by)
{
    if (!top || !top->m_pBitmap || !top->m_pBitmap->IsAllocated() || !m_pBitmap || !m_pBitmap->IsAllocated())
        return ReportError(kMsgAutomationError);
    const Splicer splicer(top->GetWidth(), top->GetHeight(), GetWidth(), GetHeight(), tx, ty, bx, by);
    // Refused before a byte is allocated.
    if (const int r = splicer.CheckCanvas())
        return ReportError(r);
    CKitProgress progress(true, kTextProcessing);
    CTeskBitmap canvas;
    if (const int r = splicer.ComposeImage(canvas, *top->m_pBitmap, *m_pBitmap))
        return r;
    if (const int r = RecordCallImage4Int(GetAutomationName(), QStringLiteral("Splice"), top->GetAutomationName(), tx,
                                          ty, bx, by))
        return r;

    BeginOperation(true);
    int failure = 0;
    // The canvas is ours alone: it takes the old pixels' place without a copy.
    std::swap(*m_pBitmap->Record(), *canvas.Record());
    int rc = kit::Ok;
    if (rc == kit::Ok && m_annotations && top->m_annotations)
        rc = m_annotations->Splice(*top->m_annotations, tx, ty, bx, by);
    for (int i = 0; i < kOverlayCount && rc == kit::Ok && !failure; ++i) {
        CTeskOverlay* own = PlaneAt(i);
        const CTeskOverlay* other = top->PlaneAt(i);
        if (!(own && own->Exists()) && !(other && other->Exists()))
            continue;
        CTeskOverlay composed;
        failure = splicer.ComposePlane(composed, other, own);
        if (failure)
            break;
        CTeskOverlay* plane = PlaneAt(i);
        plane->Free();
        rc = plane->Copy(&composed);
        plane->Show();
        plane->SetModified(true);
    }
    // Inside the frame, so that the undo copies stay.
    UpdateDocument(imagedoc::UpdateAll);
    const int ended = EndOperation(failure ? kit::Ok : rc);
    const int id = failure ? failure : ended;
    // A canvas with old, misaligned planes is worse than no splice: a failure takes it all
    // back (a cancel has been undone already).
    if (id != 0 && id != kMsgCancelled && CanUndo())
        Undo();
    if (id == 0)
        SnapIfOption();
    return id;
}
