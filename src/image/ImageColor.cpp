// The image's colour operations: gamma, hue, saturation, halftone, inversion, separation
// into new images and the change of depth, with the commands that ask for their values,
// and the refresh of a deep-grey image's display and levels.
#include "ImageDoc.h"

#include "ImageChooserDialog.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "kit/KitProcess.h"
#include "pixels/KitProgress.h"
#include "pixels/WaitCursor.h"

#include <QDialog>
#include <array>
#include <climits>
#include <cmath>

namespace {

constexpr int kTextCorrecting = 2054;
constexpr int kTextAdjusting = 2055;
constexpr int kTextHalftoning = 2056;
constexpr int kTextSeparating = 2057;
constexpr int kTextInverting = 2058;
constexpr int kTextSeparationList = 2044;
constexpr int kTextSeparationCaption = 2045;
constexpr int kTextSeparationLabel = 2043;

constexpr int kGammaDialogOptions = 0x40000000;
constexpr int kHueDialogOptions = 0x40000020;
constexpr int kSaturationDialogOptions = 0x40000008;
constexpr int kHalftoneDialogOptions = 0x40000040;
constexpr int kColorResOptions = 0x7FFFFFD;
constexpr int kColorResDeepGrayOptions = 0x7FFFFFC;
constexpr int kDeepGrayLevels = 4096;
constexpr int kFullLevels = 65536;

// x times 100 toward zero, as the kit takes it; what no int holds (or no number is)
// becomes a value the kit refuses or limits, never undefined.
int hundredths(double x)
{
    // NaN would pass through the clamp below unchanged, so it is caught here together with the
    // infinities.
    if (!std::isfinite(x))
        return 0;
    // Clamped while still a double, because casting a double outside the int range is undefined.
    // 1.239 gives 123, -1.239 gives -123 and 1e12 gives INT_MAX.
    return int(std::clamp(std::trunc(x * 100), double(INT_MIN), double(INT_MAX)));
}

// The values the colour commands' dialogs start from, kept for the program run.
struct ColorDialogMemory {
    int gamma = 100; // 1.00: no change
    int hue = 0;
    int saturation = 0;
    // Held in tenths: the command multiplies it by 0.1, so 450 runs Halftone(45.0).
    int halftone = 450;
};
// One memory shared by all images: a value accepted for one image is where the dialog starts for
// the next.
ColorDialogMemory& remembered()
{
    static ColorDialogMemory memory;
    return memory;
}

} // namespace

// The common frame of the colour operations: progress bar, BeginOperation, the kit call on the
// image's own record, refresh and EndOperation. With updateFirst the view is refreshed before
// EndOperation, even after a failed call; without it, only after a success. The caller takes the
// menu lock and records the call beforehand. The result is EndOperation's, 0 for success.
int CImageDoc::RunColorOperation(int textId, bool updateFirst, const std::function<int(KitBitmap*)>& kitCall)
{
    CKitProgress progress(true, textId);
    BeginOperation(false);
    const int rc = kitCall(m_pBitmap->Record());
    if (updateFirst)
        UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    const int id = EndOperation(rc);
    if (!updateFirst && id == 0)
        UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return id;
}

int CImageDoc::GammaCorrect(double gamma)
{
    CMenuLockGuard lock;
    // Recorded before the pixels are touched and with the unscaled value; if recording fails, the
    // image stays as it is. The other operations here keep the same order.
    if (const int r = RecordCallDbl(m_strAutomationName, QStringLiteral("GammaCorrect"), gamma))
        return r;
    const int scaled = hundredths(gamma);
    return RunColorOperation(kTextCorrecting, false, [scaled](KitBitmap* b) { return KitGammaCorrect(b, scaled); });
}

int CImageDoc::AdjustHue(int angle)
{
    CMenuLockGuard lock;
    if (const int r = RecordCallInt(m_strAutomationName, QStringLiteral("AdjustHue"), angle))
        return r;
    return RunColorOperation(kTextAdjusting, true, [angle](KitBitmap* b) { return KitChangeHue(b, angle); });
}

int CImageDoc::Halftone(double angle)
{
    CMenuLockGuard lock;
    if (const int r = RecordCallDbl(m_strAutomationName, QStringLiteral("Halftone"), angle))
        return r;
    // The macro holds the angle as given while the kit receives hundredths: 45.0 becomes 4500.
    const int scaled = hundredths(angle);
    return RunColorOperation(kTextHalftoning, true,
                             [scaled](KitBitmap* b) { return KitHalftoneBitmap(b, kit::HalftoneScreen, scaled); });
}

int CImageDoc::AdjustSaturation(int value)
{
    CMenuLockGuard lock;
    if (const int r = RecordCallInt(m_strAutomationName, QStringLiteral("AdjustSaturation"), value))
        return r;
    // Multiplied as long long so that a large value cannot overflow before the clamp: 25 gives
    // 250, and 300000000 gives INT_MAX instead of a wrapped number.
    const int permille = int(std::clamp<long long>(value * 10LL, INT_MIN, INT_MAX));
    return RunColorOperation(kTextAdjusting, true, [permille](KitBitmap* b) { return KitChangeSaturation(b, permille); });
}

int CImageDoc::Invert()
{
    CMenuLockGuard lock;
    if (const int r = RecordCall(m_strAutomationName, QStringLiteral("Invert")))
        return r;
    return RunColorOperation(kTextInverting, true, [](KitBitmap* b) { return KitInvertBitmap(b); });
}

// Changes the depth in one of two ways: with ResGray in the flags through a gray conversion
// followed by the kit's gray scaling, otherwise through ColorRes. The first step that fails skips
// the later ones, but the refresh and EndOperation still run.
int CImageDoc::ChangeColorResolution(int bitsPerPixel, int flags)
{
    CMenuLockGuard lock;
    if (const int r = RecordCall2Int(m_strAutomationName, QStringLiteral("ChangeColorResolution"), bitsPerPixel, flags))
        return r;
    // Large images take a while to requantise: the bar shows it and Esc stops it.
    CKitProgress progress(true, kTextConverting);
    BeginOperation(false);
    // Comes before both ways, since each works on the pixels this step leaves.
    int rc = m_pBitmap->MapToSignificantBits(bitsPerPixel);
    if (rc == kit::Ok && (flags & kit::ResGray)) {
        if (bitsPerPixel != GetBitsPerPixel()) {
            // The lambda returns SetPercent's answer to the conversion, so the bar is heard at
            // each report and not only at the end.
            rc = m_pBitmap->ConvertToGrayScale([&progress](int percent, int) { return progress.SetPercent(percent); });
            if (rc == kit::Ok)
                rc = KitGrayScaleBitmap(m_pBitmap->Record(), bitsPerPixel);
        }
    } else if (rc == kit::Ok) {
        rc = m_pBitmap->ColorRes(m_pBitmap->Record(), bitsPerPixel, flags);
    }
    // Not tied to rc, because an earlier step may have changed the pixels before a later one
    // failed.
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return EndOperation(rc);
}

// Brings the display range and the calibration's top intensity in line with the pixels of a
// deep-grey image; other images are left alone. It has to run again whenever such pixels are
// replaced, as after a load or a change of depth.
void CImageDoc::RefreshDeepGrayLevels()
{
    if (!m_pBitmap || !m_pBitmap->IsDeepGray())
        return;
    m_pBitmap->UpdatePaintRange();
    int low = 0, high = 0;
    if (KitGetMinMaxValues(m_pBitmap->Record(), &low, &high) != kit::Ok)
        return;
    // Only the highest value decides: a maximum of 3000 gives 4096 levels, one of 5000 gives
    // 65536.
    m_calibration.SetMaxIntensities(high <= kDeepGrayLevels ? kDeepGrayLevels : kFullLevels);
}

int CImageDoc::Separate(int type)
{
    CMenuLockGuard lock;
    if (const int r = RecordCallInt(m_strAutomationName, QStringLiteral("Separate"), type))
        return r;
    CKitProgress progress(true, kTextSeparating);
    // The source never changes, so its own undo stays as it was; only the busy state of an
    // operation is taken.
    CWaitCursor wait;
    // While this is set CloseRefused turns down a close, so the source cannot go away under the
    // kit call.
    m_bBusy = true;
    // Held by pointer so that it can be released before the error report and the opening of new
    // documents, not at the end of the method.
    auto busy = std::make_unique<CBusyGuard>();
    // Four targets are handed over whatever the type; SeparateIntoImages takes the first three
    // unless the type is CMYK.
    std::array<CTeskBitmap, 4> planes;
    std::array<KitBitmap*, 4> targets = {planes[0].Record(), planes[1].Record(), planes[2].Record(), planes[3].Record()};
    const int rc = KitSeparatePlanes(m_pBitmap->Record(), targets.data(), type);
    m_bBusy = false;
    busy.reset();
    if (const int id = ReportKitError(rc, GetPathName()))
        return id;
    return SeparateIntoImages(type, planes.data());
}

// A plane that finds no image to go into ends the separation with the message told.
int CImageDoc::SeparateIntoImages(int type, CTeskBitmap* planes)
{
    const int n = type == kit::SeparateCmyk ? 4 : 3;
    CDocTemplate* t = GetDocTemplate();
    for (int i = 0; i < n; ++i) {
        auto* doc = t ? qobject_cast<CImageDoc*>(t->OpenDocumentFile(QString(), true)) : nullptr;
        if (!doc)
            return ReportError(kMsgNoMemory);
        // Closes just the document that failed; the images made from earlier planes stay open.
        if (const int r = doc->ReplaceImage(&planes[i])) {
            doc->ForceClose();
            return r;
        }
        // The new image has no path, so GetImageName still gives its own title here. A new
        // "Image2" made from cells.bmp becomes "Image2 (cells.bmp - ...)" with the plane's name at
        // the end.
        doc->m_strBaseTitle = QStringLiteral("%1 (%2 - %3)").arg(doc->GetImageName(), GetImageName(),
                                                                 GetColorPlaneName(type, i));
        doc->UpdateDocument(imagedoc::UpdateAll);
    }
    return 0;
}

int CImageDoc::OnSeparateCommand()
{
    CBusyGuard busy;
    // Refused before the chooser opens, so the user does not pick a type in vain.
    if (m_pBitmap->IsDeepGray())
        return ReportError(kMsgDeepGrayRefused);
    CImageChooserDialog chooser(MainFrame());
    chooser.SetCaptionId(kTextSeparationCaption);
    chooser.SetLabelIds(kTextSeparationLabel, 0);
    chooser.SetItems(StringTable::Get(kTextSeparationList));
    chooser.SetDefaults(QStringLiteral("RGB"));
    const int result = Dialogs().modal ? Dialogs().modal(chooser) : chooser.exec();
    if (result != QDialog::Accepted)
        return kMsgCancelled;
    const QString chosen = chooser.FirstChoice();
    // CMYK before CMY: the one holds the other.
    static const std::pair<const char*, int> kTypes[] = {
        {"CMYK", kit::SeparateCmyk}, {"CMY", kit::SeparateCmy}, {"RGB", kit::SeparateRgb},
        {"HSV", kit::SeparateHsv},   {"HLS", kit::SeparateHls},
    };
    // The first word found in the chosen text decides. Each item of the list text must therefore
    // hold one of these words, also in a translation; otherwise the command ends with
    // kMsgInternal.
    for (const auto& [word, type] : kTypes)
        if (chosen.contains(QLatin1String(word)))
            return Separate(type);
    return ReportError(kMsgInternal);
}

void CImageDoc::RegisterColorCommands()
{
    // Fetches the record when a command runs, not at registration, because Init can put another
    // bitmap object in its place.
    auto image = [this] { return m_pBitmap->Record(); };
    OnCommand(kCmdImageColorGammaCorrect, [this, image] {
        CBusyGuard busy;
        int gamma = remembered().gamma;
        // An empty hook counts as a cancel. The remembered value changes only after OK, and 150
        // from the dialog runs GammaCorrect(1.5).
        if (!Dialogs().gamma || Dialogs().gamma(image(), &gamma, kGammaDialogOptions) != kit::Ok)
            return;
        remembered().gamma = gamma;
        GammaCorrect(gamma * 0.01);
    });
    // One row for each command with the same kind of dialog: the member pointer picks the
    // remembered value, and run turns the dialog's number into the operation's unit.
    struct ValueCommand {
        int id, options, ColorDialogMemory::*value;
        std::function<void(CImageDoc&, int)> run;
    };
    // The memory keeps the dialog's own number, not the converted one. A saturation of 255 is
    // remembered as 255, runs AdjustSaturation(25) because 25.5 is cut toward zero, and reaches
    // the kit as 250.
    const ValueCommand valueCommands[] = {
        {kCmdImageColorHue, kHueDialogOptions, &ColorDialogMemory::hue,
         [](CImageDoc& d, int v) { d.AdjustHue(v); }},
        {kCmdImageColorSaturation, kSaturationDialogOptions, &ColorDialogMemory::saturation,
         [](CImageDoc& d, int v) { d.AdjustSaturation(int(std::trunc(v * 0.1))); }},
        {kCmdImageColorHalftone, kHalftoneDialogOptions, &ColorDialogMemory::halftone,
         [](CImageDoc& d, int v) { d.Halftone(v * 0.1); }},
    };
    // Each handler copies its row, because the table is local and is gone when the command runs.
    for (const ValueCommand& c : valueCommands)
        OnCommand(c.id, [this, image, c] {
            CBusyGuard busy;
            int value = remembered().*c.value, second = 0;
            if (!Dialogs().changeValue || Dialogs().changeValue(image(), &value, &second, c.options) != kit::Ok)
                return;
            remembered().*c.value = value;
            c.run(*this, value);
        });
    OnCommand(kCmdImageColorChangeResolution, [this, image] {
        CBusyGuard busy;
        int bitsPerPixel = 0, flags = 0;
        const int options = m_pBitmap->IsDeepGray() ? kColorResDeepGrayOptions : kColorResOptions;
        if (!Dialogs().colorResolution || Dialogs().colorResolution(image(), &bitsPerPixel, &flags, options) != kit::Ok)
            return;
        ChangeColorResolution(bitsPerPixel, flags);
        // The new depth may have made the image deep grey or given it another range; for other
        // images this does nothing.
        RefreshDeepGrayLevels();
    });
    OnCommand(kCmdImageColorInvert, [this] { Invert(); });
    OnCommand(kCmdImageColorSeparate, [this] { OnSeparateCommand(); });
    OnCommand(kCmdImageColorToGrayScale, [this] { ConvertToGrayScale(); });
}
