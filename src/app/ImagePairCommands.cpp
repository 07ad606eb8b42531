// The application's commands that work on two open images: Image Math, Compare,
// Clearfield Equalization, Standardize Palette and Splice. Each picks its images by name and
// works through the methods a macro calls, so that what it does is recorded as a macro would do it.
#include "Application.h"
#include "TeskApp.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/DocTemplate.h"
#include "image/CombineDialog.h"
#include "image/ImageChooserDialog.h"
#include "image/ImageDoc.h"
#include "image/SplicePointCollection.h"
#include "kit/Kit.h"

#include <QDialog>
#include <optional>
#include <utility>

namespace {
constexpr int kTextCompareFirst = 32790;
constexpr int kTextCompareSecond = 32791;
constexpr int kTextClearFieldCaption = 20181;
constexpr int kTextClearFieldImage = 20974;
constexpr int kTextClearFieldField = 20250;
constexpr int kClearFieldBitsPerPixel = 32;

// When CImageDoc::Dialogs().modal is set it replaces exec(), so the dialogs here must be run
// through this function and not by calling exec() directly. The hook has to answer with a QDialog
// result code, since ChooseImagePair compares it with QDialog::Accepted.
int runModal(QDialog& dialog)
{
    const auto& modal = CImageDoc::Dialogs().modal;
    return modal ? modal(dialog) : dialog.exec();
}

// Passes a null document on as a null object, so Compare and ClearFieldEqualization are still
// called when a chosen name led to no image.
QObject* automationOf(CDocument* doc) { return doc ? doc->AutomationObject() : nullptr; }
} // namespace

QStringList CTeskApp::ImageNames() const
{
    QStringList names;
    // Documents that are already closing are left out, so they are neither offered in the dialogs
    // nor counted when the commands are enabled.
    for (CDocument* d : ImageTemplate()->Documents())
        if (!d->IsClosing())
            names << d->GetDisplayName();
    return names;
}

void CTeskApp::RegisterImagePairCommands()
{
    // One open image is enough for these commands, because both lists of the chooser offer the
    // same names. Only Standardize Palette asks for two.
    const auto anyImage = [this](CCmdUI& ui) { ui.Enable(!ImageNames().isEmpty()); };
    OnCommand(kCmdImageMath, [this] { OnImageMath(); }, anyImage);
    OnCommand(kCmdImageCompare, [this] { OnImageCompare(); }, anyImage);
    OnCommand(kCmdImageClearfieldEqualize, [this] { OnClearFieldEqualization(); }, anyImage);
    OnCommand(kCmdImageColorStandardizePalette, [this] { OnStandardizePalette(); },
              [this](CCmdUI& ui) { ui.Enable(ImageNames().size() >= 2); });
    OnCommand(kCmdImageSplice, [this] { OnImageSplice(); }, anyImage);
}

// Has two kinds of empty result: nullopt when the dialog was not accepted, and a pair with a null
// member when a name found no image document. Callers have to check for both before they
// dereference anything.
std::optional<std::pair<CImageDoc*, CImageDoc*>> CTeskApp::ChooseImagePair(int captionId, int firstLabelId,
                                                                           int secondLabelId)
{
    CImageChooserDialog chooser(m_mainFrame);
    // A caption of 0 keeps the chooser's own caption, as Compare does.
    if (captionId)
        chooser.SetCaptionId(captionId);
    chooser.SetLabelIds(firstLabelId, secondLabelId);
    const QString items = CImageChooserDialog::ItemList(ImageNames());
    chooser.SetItems(items, items);
    if (runModal(chooser) != QDialog::Accepted)
        return std::nullopt;
    // The chooser returns names, so the documents are looked up only after it has closed; the cast
    // turns a missing document or one of another type into null.
    return std::pair{qobject_cast<CImageDoc*>(FindImageDocByName(chooser.FirstChoice())),
                     qobject_cast<CImageDoc*>(FindImageDocByName(chooser.SecondChoice()))};
}

void CTeskApp::OnStandardizePalette()
{
    const auto chosen = ChooseImagePair(kTextStandardizeCaption, kTextGetPaletteFrom, kTextApplyPaletteTo);
    // The method runs on the image that receives the palette, so that one must exist. The image
    // that supplies it is only an argument.
    if (chosen && chosen->second)
        chosen->second->StandardizePalette(chosen->first);
}

void CTeskApp::OnImageSplice()
{
    const auto chosen = ChooseImagePair(kTextSpliceCaption, kTextSpliceTop, kTextSpliceBottom);
    if (chosen && chosen->first && chosen->second)
        StartSplicePointCollection(*chosen->first, *chosen->second);
}

void CTeskApp::OnImageMath()
{
    CCombineDialog::Hooks hooks;
    // The dialog asks for the names and looks up images through these hooks, so each call sees the
    // images open at that moment. They capture this, which is fine for a modal dialog that ends
    // with this function.
    hooks.imageNames = [this] { return ImageNames(); };
    hooks.findImage = [this](const QString& name) { return qobject_cast<CImageDoc*>(FindImageDocByName(name)); };
    // Both documents are dereferenced here, so the dialog may call this only with images that were
    // found.
    hooks.combine = [](CImageDoc* source, CImageDoc* destination, int code) {
        // A fresh Application object of its own, as a client would hold.
        CApplication app;
        return app.Combine(source->AutomationObject(), destination->AutomationObject(), code);
    };
    CCombineDialog dialog(std::move(hooks), m_mainFrame);
    runModal(dialog);
}

void CTeskApp::OnImageCompare()
{
    const auto chosen = ChooseImagePair(0, kTextCompareFirst, kTextCompareSecond);
    if (!chosen)
        return;
    QObject* first = automationOf(chosen->first);
    QObject* second = automationOf(chosen->second);
    int differing = 0;
    // Compare returns 0 for identical images and otherwise a message id, which is why rc can be
    // handed straight to ReportError below. The count in differing is used only with
    // kMsgPixelsDiffer.
    const int rc = CApplication::Instance().Compare(first, second, differing);
    if (rc == 0)
        ReportError(kMsgImagesIdentical, kIconInformation);
    else if (rc == kMsgPixelsDiffer)
        ShowAndLogError(FormatMessageText(StringTable::Get(kMsgPixelsDiffer), {differing}), 0, kIconInformation);
    else if (rc == kMsgSizeDiffers || rc == kMsgDepthDiffers || rc == kMsgPaletteDiffers)
        ReportError(rc, kIconInformation);
    // Any other result is a failure that has been reported where it happened.
}

void CTeskApp::OnClearFieldEqualization()
{
    const auto chosen = ChooseImagePair(kTextClearFieldCaption, kTextClearFieldImage, kTextClearFieldField);
    if (!chosen)
        return;
    auto [image, field] = *chosen;
    // With a 24-bit image and a 32-bit field the question is asked once and only the image is
    // converted. When either document is null the depth check is skipped altogether.
    if (image && field &&
        (image->GetBitsPerPixel() != kClearFieldBitsPerPixel || field->GetBitsPerPixel() != kClearFieldBitsPerPixel)) {
        if (!AskYesNoId(kMsgClearFieldConvert))
            return;
        // The depth is tested again for each document, so an image chosen for both roles is
        // converted once. A result other than 0 ends the command before the equalization.
        for (CImageDoc* doc : {image, field})
            if (doc->GetBitsPerPixel() != kClearFieldBitsPerPixel &&
                doc->ChangeColorResolution(kClearFieldBitsPerPixel, kit::ResColor) != 0)
                return;
    }
    CApplication::Instance().ClearFieldEqualization(automationOf(image), automationOf(field));
}
