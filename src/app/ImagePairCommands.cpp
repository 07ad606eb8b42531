// The application's commands that work on two open images: Image Math, Compare,
// Clearfield Equalization and Splice. Each picks its images by name and calls the Application
// object, so that what it does is recorded as a macro would do it.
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

namespace {
constexpr int kTextCompareFirst = 32790;
constexpr int kTextCompareSecond = 32791;
constexpr int kTextClearFieldCaption = 20181;
constexpr int kTextClearFieldImage = 20974;
constexpr int kTextClearFieldField = 20250;
constexpr int kClearFieldBitsPerPixel = 32;

int runModal(QDialog& dialog)
{
    const auto& modal = CImageDoc::Dialogs().modal;
    return modal ? modal(dialog) : dialog.exec();
}

QObject* automationOf(CDocument* doc) { return doc ? doc->AutomationObject() : nullptr; }
} // namespace

QStringList CTeskApp::ImageNames() const
{
    QStringList names;
    for (CDocument* d : ImageTemplate()->Documents())
        if (!d->IsClosing())
            names << d->GetDisplayName();
    return names;
}

void CTeskApp::RegisterImagePairCommands()
{
    const auto anyImage = [this](CCmdUI& ui) { ui.Enable(!ImageNames().isEmpty()); };
    OnCommand(kCmdImageMath, [this] { OnImageMath(); }, anyImage);
    OnCommand(kCmdImageCompare, [this] { OnImageCompare(); }, anyImage);
    OnCommand(kCmdImageClearfieldEqualize, [this] { OnClearFieldEqualization(); }, anyImage);
    OnCommand(kCmdImageSplice, [this] { OnImageSplice(); }, anyImage);
}

bool CTeskApp::ChooseImagePair(int captionId, int firstLabelId, int secondLabelId, CImageDoc** first,
                               CImageDoc** second)
{
    CImageChooserDialog chooser(m_mainFrame);
    chooser.SetCaptionId(captionId);
    chooser.SetLabelIds(firstLabelId, secondLabelId);
    const QString items = CImageChooserDialog::ItemList(ImageNames());
    chooser.SetItems(items, items);
    if (runModal(chooser) != QDialog::Accepted)
        return false;
    *first = qobject_cast<CImageDoc*>(FindImageDocByName(chooser.FirstChoice()));
    *second = qobject_cast<CImageDoc*>(FindImageDocByName(chooser.SecondChoice()));
    return true;
}

void CTeskApp::OnImageSplice()
{
    CImageDoc *top = nullptr, *bottom = nullptr;
    if (ChooseImagePair(kTextSpliceCaption, kTextSpliceTop, kTextSpliceBottom, &top, &bottom) && top && bottom)
        StartSplicePointCollection(*top, *bottom);
}

void CTeskApp::OnImageMath()
{
    CCombineDialog::Hooks hooks;
    hooks.imageNames = [this] { return ImageNames(); };
    hooks.findImage = [this](const QString& name) { return qobject_cast<CImageDoc*>(FindImageDocByName(name)); };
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
    CImageChooserDialog chooser(m_mainFrame);
    chooser.SetLabelIds(kTextCompareFirst, kTextCompareSecond);
    const QString items = CImageChooserDialog::ItemList(ImageNames());
    chooser.SetItems(items, items);
    if (runModal(chooser) != QDialog::Accepted)
        return;
    QObject* first = automationOf(FindImageDocByName(chooser.FirstChoice()));
    QObject* second = automationOf(FindImageDocByName(chooser.SecondChoice()));
    int differing = 0;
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
    CImageDoc *image = nullptr, *field = nullptr;
    if (!ChooseImagePair(kTextClearFieldCaption, kTextClearFieldImage, kTextClearFieldField, &image, &field))
        return;
    if (image && field &&
        (image->GetBitsPerPixel() != kClearFieldBitsPerPixel || field->GetBitsPerPixel() != kClearFieldBitsPerPixel)) {
        if (!AskYesNoId(kMsgClearFieldConvert))
            return;
        for (CImageDoc* doc : {image, field})
            if (doc->GetBitsPerPixel() != kClearFieldBitsPerPixel &&
                doc->ChangeColorResolution(kClearFieldBitsPerPixel, kit::ResColor) != 0)
                return;
    }
    CApplication::Instance().ClearFieldEqualization(automationOf(image), automationOf(field));
}
