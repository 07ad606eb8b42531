// The operation frame of the image document: undo snapshot, busy state, result mapping
// and the undo that a cancel runs.
#include "ImageDoc.h"

#include "ImageViewHooks.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/Guards.h"
#include "kit/KitFile.h"
#include "pixels/KitProgress.h"
#include "pixels/WaitCursor.h"

#include <new>

// Each call needs a matching EndOperation. A failed snapshot does not stop the operation; it is
// remembered, so that a later cancel reports the fact instead of running Undo.
void CImageDoc::BeginOperation(bool withAnnotations)
{
    m_pWaitCursor = std::make_unique<CWaitCursor>();
    // While this is set, UpdateDocument does not drop the snapshot.
    m_bBusy = true;
    m_bSnapshotFailed = SnapshotForUndo(withAnnotations) != 0;
    m_pBusyGuard = std::make_unique<CBusyGuard>();
}

// Turns the kit code into a message id, 0 for success. Only a cancel is undone here; after another
// error the snapshot, if there is one, stays for the user's own Undo.
int CImageDoc::EndOperation(int kitResult)
{
    m_pWaitCursor.reset();
    m_bBusy = false;
    const int id = ReportKitError(kitResult, GetPathName());
    if (id == kMsgCancelled) {
        // Without a snapshot an undo would claim there is nothing to undo over a
        // half-changed image; say what happened instead.
        if (m_bSnapshotFailed)
            ReportError(kMsgCancelNotUndone);
        else
            Undo();
    }
    // Released last, so that the undo still runs under the guard.
    m_pBusyGuard.reset();
    return id;
}

// Keeps one level of undo and reuses the bitmap and plane objects of the snapshot before. If a
// bitmap or plane cannot be copied, all undo pixels go, so Undo cannot restore a mixture of old
// and new.
int CImageDoc::SnapshotForUndo(bool withAnnotations)
{
    // Read before the operation marks the document modified; Undo puts this value back.
    m_bUndoModified = IsModified();
    if (!m_pUndoBitmap)
        m_pUndoBitmap.reset(new (std::nothrow) CTeskBitmap);
    if (!m_pUndoBitmap || m_pUndoBitmap->Copy(m_pBitmap.get()) != kit::Ok) {
        FreeUndo();
        return kMsgNoMemory;
    }
    m_undoCalibration.CopyFrom(m_calibration);
    if (m_annotations)
        if (const int r = m_annotations->SaveUndo(withAnnotations))
            return r;
    for (int i = 0; i < kOverlayCount; ++i) {
        CTeskOverlay* plane = m_pOverlays[std::size_t(i)].get();
        auto& undo = m_pUndoOverlays[std::size_t(i)];
        if (!plane || !plane->Exists()) {
            // An empty slot is itself information: RestoreUndoSnapshot takes it to mean that the
            // plane had no pixels.
            undo.reset();
            continue;
        }
        if (!undo)
            undo.reset(new (std::nothrow) CTeskOverlay);
        if (!undo || undo->Copy(plane) != kit::Ok) {
            FreeUndo();
            return kMsgNoMemory;
        }
    }
    return 0;
}

// Two things can be undone: an operation with a snapshot, or an annotation edit without one. Undo
// looks for the snapshot first.
bool CImageDoc::CanUndo() const { return m_pUndoBitmap || (m_annotations && m_annotations->Changed()); }

// Restores planes and calibration only. Undo copies the image back beforehand, where a failure can
// still be returned.
void CImageDoc::RestoreUndoSnapshot()
{
    if (CImageViewHooks* v = ViewHooks())
        v->ClearSelection();
    for (int i = 0; i < kOverlayCount; ++i) {
        CTeskOverlay* plane = m_pOverlays[std::size_t(i)].get();
        if (!plane)
            continue;
        plane->Free();
        if (const CTeskOverlay* undo = m_pUndoOverlays[std::size_t(i)].get())
            plane->Copy(undo);
        else
            plane->SetModified(false);
        plane->OnModified();
    }
    m_calibration.CopyFrom(m_undoCalibration);
}

void CImageDoc::FreeUndo()
{
    m_pUndoBitmap.reset();
    for (auto& p : m_pUndoOverlays)
        p.reset();
}

void CImageDoc::FreeContents()
{
    // The objects stay, only their pixels go, so a view painting in between finds an
    // empty image rather than no image.
    if (m_pBitmap)
        KitFreeBitmap(m_pBitmap->Record());
    for (auto& p : m_pOverlays)
        if (p)
            p->Free();
    FreeUndo();
    if (m_annotations)
        m_annotations->Destroy();
}

// The snapshot is used up, so a second call finds only annotation edits, if there are any.
int CImageDoc::Undo()
{
    if (!CanUndo())
        return ReportError(kMsgNothingToUndo);
    // An annotation edit is not recorded, so neither is its undo: the recording ends with
    // the annotations as they are, and a replayed "Undo" would undo the operation before.
    if (!m_pUndoBitmap)
        return m_annotations ? m_annotations->UndoEdit() : 0;
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("Undo")))
        return r;
    CWaitCursor wait;
    // The image comes first: if its copy fails, planes, calibration and annotations have not been
    // touched.
    if (const int rc = m_pBitmap->Copy(m_pUndoBitmap.get()); rc != kit::Ok)
        return ReportKitError(rc);
    RestoreUndoSnapshot();
    if (m_annotations)
        m_annotations->RestoreUndo();
    FreeUndo();
    // UpdateDocument below marks document and bitmap modified, so both flags are set again after
    // it: the document's from the snapshot, the bitmap's from this saved value.
    const bool imageModified = m_pBitmap->IsModified();
    UpdateDocument(imagedoc::UpdateAll);
    SetModifiedFlag(m_bUndoModified);
    m_pBitmap->SetModified(imageModified);
    RefreshTitle();
    SnapIfOption();
    return 0;
}

// Marks the document modified whatever the flags are, even for 0. A caller that wants another
// state must set it afterwards, as Undo does.
void CImageDoc::UpdateDocument(int flags)
{
    SetModifiedFlag(true);
    if ((flags & imagedoc::UpdatePixels) && m_pBitmap)
        m_pBitmap->SetModified(true);
    if (flags & imagedoc::UpdateGeometry) {
        if (m_annotations)
            m_annotations->SetBounds(GetWidth(), GetHeight());
        m_objectMap.FreeLabels();
        for (auto& p : m_pOverlays)
            if (p && p->Exists())
                p->OnModified();
    }
    // During an operation the request is ignored, because a cancel still needs the snapshot.
    if ((flags & imagedoc::UpdateDropUndo) && !m_bBusy)
        FreeUndo();
    RefreshTitle();
    emit documentUpdated(flags);
}

// OnRestore runs this before asking the user, and RestoreImage runs it again because it can be
// called without the dialog.
int CImageDoc::CheckRestorable() const
{
    const QString path = GetPathName();
    if (path.isEmpty())
        return ReportError(kMsgNeverSaved);
    if (!FileExists(path))
        return ReportErrorWithText(kMsgFileNotFound, path);
    return 0;
}

int CImageDoc::RestoreImage()
{
    if (const int r = CheckRestorable())
        return r;
    const QString path = GetPathName();
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("RestoreImage")))
        return r;
    // The file is read before anything goes, so a damaged file or Esc loses nothing.
    CTeskBitmap loaded;
    KitFileInfo info;
    if (const int r = LoadImageBitmap(path, loaded, &info))
        return r;
    FreeContents();
    // The old contents are gone by now, so a document that cannot be set up again is closed.
    if (const int r = Init()) {
        ForceClose();
        return r;
    }
    return InstallLoadedImage(path, loaded, info);
}

int CImageDoc::OnRestore()
{
    if (const int r = CheckRestorable())
        return r;
    if (!AskYesNoId(kMsgDiscardChanges))
        return kMsgCancelled;
    return RestoreImage();
}

int CImageDoc::ConvertToGrayScale()
{
    CMenuLockGuard lock;
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("ConvertToGrayScale")))
        return r;
    // A deep gray image is already gray; the call is recorded but takes no snapshot and changes
    // nothing.
    if (m_pBitmap->IsDeepGray())
        return 0;
    BeginOperation(false);
    int rc;
    {
        // The inner scope ends the progress display before EndOperation reports an error or runs
        // the undo.
        CPercentProgress progress(true, StringTable::Get(kTextConverting));
        rc = m_pBitmap->ConvertToGrayScale([&progress](int percent, int) { return progress.SetPercent(percent); });
    }
    // Comes before EndOperation so that an undo after a cancel has the last word on the modified
    // flag.
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return EndOperation(rc);
}
