// The image's intensity work: its histogram into the worksheet, and the commands of the
// Intensity menu, window level among them.
#include "ImageDoc.h"

#include "Histogram.h"
#include "HistogramDialog.h"

#include "HistoStretchDialog.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "kit/KitDlg.h"
#include "kit/KitProcess.h"
#include "pixels/KitProgress.h"
#include "pixels/BitmapPixelOps.h"
#include "worksheet/WorksheetDoc.h"

#include <QDialog>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>

namespace {

constexpr int kTextAdjusting = 2055;
// The number of grey levels a stretch range is checked against: 4096 for a deep-grey image, 256
// for others.
constexpr int kDeepGrayLevels = 4096;
constexpr int kLevels = 256;

// Multiplies in 64 bits and holds the product within int: 25 gives 250, while 300000000 gives
// INT_MAX instead of wrapping.
int permille(int value) { return int(std::clamp<long long>(value * 10LL, INT_MIN, INT_MAX)); }

// What the Brightness and Contrast dialogs start from, kept for the program run.
struct IntensityDialogMemory {
    // Both values are in the dialog's unit, ten times what the Adjust methods take: 255 is
    // remembered where 25 is run.
    int brightness = 0;
    int contrast = 0;
};
// Made at the first call and shared by all documents, so a value chosen for one image is offered
// for the next.
IntensityDialogMemory& remembered()
{
    static IntensityDialogMemory memory;
    return memory;
}

} // namespace

KitColorRef CImageDoc::GetOverlayColor(int plane) { return CTeskOverlay::DefaultColor(plane); }

// Counts first and then looks for the worksheet and column, so a failed count never gets as far as
// the worksheet.
int CImageDoc::SaveHistogram(const QString& column)
{
    CHistogram histogram;
    if (const int r = histogram.Count(*m_pBitmap))
        return r;
    CFrameworkHost* host = FrameworkHost();
    // The cast gives null both for no document and for one of another class, so one message covers
    // the two.
    auto* sheet = host ? qobject_cast<CWorksheetDoc*>(host->GetWorksheetDoc()) : nullptr;
    if (!sheet)
        return ReportError(kMsgWorksheetNotCreated);
    int error = 0;
    // The index counts only while error stays 0; otherwise error is the message to report, with
    // the column name as its text.
    const int index = ParseColumnName(column, &error);
    if (error)
        return ReportErrorWithText(error, column);
    return histogram.WriteCounts(*sheet, index);
}

// The method name and the unscaled value go into the recording, so the name must be that of the
// method a replay should call. The kit gets ten times the value. The deep-grey levels are
// refreshed even when the operation failed.
int CImageDoc::RunIntensityValue(const QString& method, int value, int (*kitCall)(KitBitmap*, int))
{
    CMenuLockGuard lock;
    if (const int r = RecordCallInt(m_strAutomationName, method, value))
        return r;
    const int scaled = permille(value);
    const int id = RunColorOperation(kTextAdjusting, true, [scaled, kitCall](KitBitmap* b) { return kitCall(b, scaled); });
    RefreshDeepGrayLevels();
    return id;
}

int CImageDoc::AdjustBrightness(int value)
{
    return RunIntensityValue(QStringLiteral("AdjustBrightness"), value, KitChangeBrightness);
}

int CImageDoc::AdjustContrast(int value) { return RunIntensityValue(QStringLiteral("AdjustContrast"), value, KitChangeContrast); }

// An invalid range is refused before it is recorded. After that the document is updated whatever
// the stretch returned, and EndOperation turns the code into the result.
int CImageDoc::StretchHistogram(int oldStart, int oldEnd, int newStart, int newEnd)
{
    CMenuLockGuard lock;
    const int levels = m_pBitmap->IsDeepGray() ? kDeepGrayLevels : kLevels;
    if (!IsValidStretchRange(oldStart, oldEnd, newStart, newEnd, levels))
        return ReportError(kMsgBadStretchRange);
    if (const int r = RecordCall4Int(m_strAutomationName, QStringLiteral("StretchHistogram"), oldStart, oldEnd, newStart,
                                     newEnd))
        return r;
    BeginOperation(false);
    const int rc = BitmapStretchHistogram(*m_pBitmap, oldStart, oldEnd, newStart, newEnd);
    UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return EndOperation(rc);
}

// Applies a finished table to the pixels. The table stays the caller's and must have an entry for
// each value the bits from lowBit to highBit can form: bits 0 to 11 need 4096.
int CImageDoc::WindowLevel(int lowBit, int highBit, const KitRgbQuad* table, int tableSize)
{
    CMenuLockGuard lock;
    CKitProgress progress(true, kTextAdjusting);
    BeginOperation(false);
    const int rc = KitWindowLevelBitmap(m_pBitmap->Record(), lowBit, highBit, table, tableSize, kit::WindowLevelLimit);
    const int id = EndOperation(rc);
    // The pixels and their depth change, not only how they are shown.
    if (id == 0)
        UpdateDocument(imagedoc::UpdatePalette | imagedoc::UpdatePixels);
    return id;
}

// Finds the bits the image uses, lets the dialog fill a table for them and applies that table. A
// cancel is returned as kMsgCancelled without a message.
int CImageDoc::OnWindowLevelCommand()
{
    CBusyGuard busy;
    int low = 0, high = 0;
    if (const int id = ReportKitError(KitGetMinMaxBits(m_pBitmap->Record(), &low, &high), GetPathName()))
        return id;
    // Limits the table to 16 bits, or 65536 entries; a wider span could push the shift below
    // beyond int. The tests run from left to right, so the subtraction only sees ordered values
    // that are not negative.
    if (low < 0 || high < low || high - low + 1 > 16)
        return ReportError(kMsgInternal);
    const int size = 1 << (high - low + 1);
    std::unique_ptr<KitRgbQuad[]> table(new (std::nothrow) KitRgbQuad[std::size_t(size)]);
    if (!table)
        return ReportError(kMsgNoMemory);
    // Starting values for the dialog, which may change them through the pointers. Afterwards only
    // the table is used, since WindowLevel takes neither the window nor the two colours.
    int first = low, count = size;
    KitColorRef under = KitRgb(255, 0, 0), over = KitRgb(0, 0, 255);
    // Having no dialog function counts as a cancel.
    if (!Dialogs().windowLevel)
        return kMsgCancelled;
    const int rc = Dialogs().windowLevel(m_pBitmap->Record(), table.get(), size, low, high, &first, &count, &under,
                                         &over, kit::WindowLevelPreview);
    if (rc == kit::ErrDialogCancelled)
        return kMsgCancelled;
    if (rc != kit::Ok)
        return ReportKitError(rc, GetPathName());
    return WindowLevel(low, high, table.get(), size);
}

void CImageDoc::RegisterIntensityCommands()
{
    // The second function decides whether the menu entry is enabled; it tests the pointer first
    // because a document may have no bitmap yet.
    OnCommand(
        kCmdImageIntensityWindowLevel, [this] { OnWindowLevelCommand(); },
        [this](CCmdUI& ui) { ui.Enable(m_pBitmap && m_pBitmap->IsDeepGray()); });
    // Member pointers let one handler serve both commands: one picks the remembered value, the
    // other the method to run.
    struct ValueCommand {
        int id, option, IntensityDialogMemory::*value;
        int (CImageDoc::*run)(int);
    };
    static const ValueCommand valueCommands[] = {
        {kCmdImageIntensityBrightness, kit::ChangeBrightness, &IntensityDialogMemory::brightness,
         &CImageDoc::AdjustBrightness},
        {kCmdImageIntensityContrast, kit::ChangeContrast, &IntensityDialogMemory::contrast, &CImageDoc::AdjustContrast},
    };
    // Each handler keeps its own copy of the table row along with the document pointer.
    for (const ValueCommand& c : valueCommands)
        OnCommand(c.id, [this, c] {
            CBusyGuard busy;
            // The dialog function wants two values; the second is not used for these commands.
            int value = remembered().*c.value, second = 0;
            // A deep-grey image gets no preview.
            const int options = c.option | (m_pBitmap->IsDeepGray() ? 0 : kit::DialogPreview);
            if (!Dialogs().changeValue || Dialogs().changeValue(m_pBitmap->Record(), &value, &second, options) != kit::Ok)
                return;
            // Remembered in full before it is cut to whole units. Truncation goes towards zero, so
            // 255 runs 25 and -255 runs -25.
            remembered().*c.value = value;
            (this->*c.run)(int(std::trunc(value * 0.1)));
        });
    OnCommand(kCmdImageIntensityHistogramStretch, [this] {
        int values[4] = {};
        {
            // The inner block destroys the dialog before the stretch starts; only the four numbers
            // leave it. A non-zero result from Prepare means it is not shown.
            CHistoStretchDialog dialog(*this, MainFrame());
            if (dialog.Prepare())
                return;
            const int result = Dialogs().modal ? Dialogs().modal(dialog) : dialog.exec();
            if (result != QDialog::Accepted)
                return;
            dialog.GetValues(values);
        }
        StretchHistogram(values[0], values[1], values[2], values[3]);
    });
    // Only shows the histogram, so nothing is applied after the dialog closes.
    OnCommand(kCmdImageIntensityHistogram, [this] {
        CBusyGuard busy;
        CHistogramDialog dialog(*this, MainFrame());
        if (dialog.Prepare())
            return;
        if (Dialogs().modal)
            Dialogs().modal(dialog);
        else
            dialog.exec();
    });
}
