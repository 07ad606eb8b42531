// Clear-field correction of the image: division by a clear-field image, and the pseudo
// clear field built from the image itself into a new image.
#include "ImageDoc.h"

#include "PseudoClearfieldDialog.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "pixels/BitmapPixelOps.h"
#include "pixels/ClearFieldBitmap.h"

#include <QDialog>

namespace {
constexpr int kTextPseudoClearfield = 2009;
constexpr int kFieldBitsPerPixel = 32;
} // namespace

// Both images must have 32 bits per pixel. The check stands before BeginOperation, so a refused
// call starts no operation.
int CImageDoc::ClearFieldEqualization(CTeskBitmap* clearField)
{
    CMenuLockGuard lock;
    if (!clearField || !m_pBitmap || clearField->BitsPerPixel() != kFieldBitsPerPixel ||
        GetBitsPerPixel() != kFieldBitsPerPixel)
        return ReportError(kMsgClearFieldNot32Bit);
    BeginOperation(false);
    const int rc = BitmapEqualizeClearField(*m_pBitmap, *clearField);
    // Redrawn whatever rc says, because a pass that stopped halfway has already changed some rows.
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    // The rows done so far stay; the undo snapshot brings the image back.
    EndOperation(kit::Ok);
    // Kit failures have been reported where they happened.
    if (rc == kMsgZeroClearField || rc == kMsgNoMemory)
        ReportError(rc);
    return rc;
}

// Builds the field in a local bitmap first, so a failure there opens no document. The result is
// null on failure, and the caller gets no error code.
CImageDoc* CImageDoc::CreatePseudoClearField(int xDivisions, int yDivisions)
{
    if (!m_pBitmap)
        return nullptr;
    CClearFieldBitmap field;
    if (field.Create(*m_pBitmap, xDivisions, yDivisions) != 0)
        return nullptr;
    CDocTemplate* t = GetDocTemplate();
    auto* doc = t ? qobject_cast<CImageDoc*>(t->OpenDocumentFile(QString(), true)) : nullptr;
    if (!doc)
        return nullptr;
    // From here on a failure must also close the new document, or an empty image would be left
    // behind.
    if (doc->ReplaceImage(&field) != 0) {
        doc->ForceClose();
        return nullptr;
    }
    doc->m_strBaseTitle = QStringLiteral("%1 (%2 %3)").arg(doc->GetImageName(), GetImageName(),
                                                          StringTable::Get(kTextPseudoClearfield));
    // Recorded only now because the call names both images, and the new one gets its automation
    // name when its document opens. If recording fails, the image is closed again, so none exists
    // that the macro does not know.
    if (RecordCallReturningImage2Int(m_strAutomationName, doc->GetAutomationName(),
                                     QStringLiteral("CreatePseudoClearField"), xDivisions, yDivisions) != 0) {
        doc->ForceClose();
        return nullptr;
    }
    // Show and MakePermanent record calls of their own on the new image, so they must follow the
    // call that creates it.
    if (IsRecording()) {
        doc->Show();
        doc->MakePermanent();
    }
    doc->UpdateDocument(imagedoc::UpdateAll);
    return doc;
}

int CImageDoc::OnPseudoClearFieldCommand()
{
    // The depth is changed before the gray conversion, and a failure of either ends the command
    // before the dialog opens.
    if (GetBitsPerPixel() != kFieldBitsPerPixel || !m_pBitmap->IsGrayscale()) {
        if (!AskYesNoId(kMsgPseudoClearFieldConvert))
            return kMsgCancelled;
        if (const int r = ChangeColorResolution(kFieldBitsPerPixel, kit::ResColor))
            return r;
        if (const int r = ConvertToGrayScale())
            return r;
    }
    CPseudoClearfieldDialog dialog(MainFrame());
    // The modal hook can be replaced; when it is empty the dialog runs itself.
    const int result = Dialogs().modal ? Dialogs().modal(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return kMsgCancelled;
    return CreatePseudoClearField(dialog.XDivisions(), dialog.YDivisions()) ? 0 : kMsgInternal;
}

void CImageDoc::RegisterClearFieldCommands()
{
    OnCommand(kCmdImageClearfieldGenerate, [this] { OnPseudoClearFieldCommand(); });
}
