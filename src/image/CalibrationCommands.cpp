/*
 * Changes an image's calibration for automation callers and for the dialogs, and connects menu
 * commands and image clicks to those dialogs. Most of the automation work follows one path: check
 * the arguments, record the call, then let inFrame run a small lambda on the calibration. An error
 * in the first two steps returns before the calibration is touched. The document holds the pointer
 * to its open dialog of each kind; openDialog sets it and clickedDialog reads it, so a click finds
 * the dialog of its own image.
 */
#include "CalibrationCommands.h"

#include "CalibrateDistanceDialog.h"
#include "CalibrateIntensityDialog.h"
#include "ImageDoc.h"
#include "ImageChooserDialog.h"
#include "ImageDocMeasuredImage.h"

#include "analysis/Calibration.h"
#include "analysis/Measurement.h"
#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/Recorder.h"
#include "framework/DocTemplate.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "kit/KitStatus.h"

#include <new>

namespace {

// Columns are zero-based, so 0 to 255 are accepted and 256 is refused.
constexpr int kLastColumn = 255;

// The work on the calibration inside the operation frame, so that Undo restores the
// calibration it found. The work's result wins over the frame's.
template <class Work>
int inFrame(CImageDoc& doc, Work work)
{
    // BeginOperation has to come before the work, as the state to return to is the one before the
    // change. The views are updated while the operation is still open.
    doc.BeginOperation(false);
    const int r = work(doc.Calibration());
    doc.UpdateDocument(0);
    const int end = doc.EndOperation(kit::Ok);
    // If the work returns 5 and the frame 7, the caller gets 5; if the work returns 0, the caller
    // gets 7.
    return r ? r : end;
}

// The member pointer selects which of the units texts is compared and written, so the three public
// setters share this code.
int setUnits(CImageDoc& doc, QString CCalibration::*field, const QString& units)
{
    // An equal text returns success without opening an operation, so it leaves no undo step and no
    // modified mark.
    if (doc.Calibration().*field == units)
        return 0;
    return inFrame(doc, [&](CCalibration& cal) {
        cal.*field = units;
        cal.SetModified(true);
        return 0;
    });
}

void setXYUnits(CCalibration& cal, const QString& distanceUnits, const QString& areaUnits)
{
    cal.distanceUnits = distanceUnits;
    cal.areaUnits = areaUnits;
}

CIntPoint toPoint(const QPoint& p) { return {p.x(), p.y()}; }
CDoublePoint toDouble(const QPointF& p) { return {p.x(), p.y()}; }

// The open dialog of the image, made and shown when there is none.
template <class Dialog>
void openDialog(CImageDoc& doc, CModelessToolDialog* open, void (CImageDoc::*keep)(CModelessToolDialog*))
{
    // One dialog of a kind per image: a second command brings the open one to the front, since the
    // document keeps a single pointer for it.
    if (open) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The nothrow form gives null when the memory for the dialog can't be had, which is reported
    // instead of thrown.
    auto* dlg = new (std::nothrow) Dialog(doc, GuardedFrame());
    if (!dlg) {
        ReportError(kMsgNoMemory);
        return;
    }
    (doc.*keep)(dlg);
    // The document already holds the pointer here, so a click made once the dialog is visible
    // finds it.
    dlg->show();
}

// The open dialog a click on the image goes to; a click beside the image only beeps.
template <class Dialog>
Dialog* clickedDialog(CImageDoc& doc, CModelessToolDialog* open, const QPoint& image)
{
    // Null when no dialog is open or it is of another class; such a click is dropped without a
    // beep.
    auto* dlg = qobject_cast<Dialog*>(open);
    if (dlg && !doc.IsPointInImage(image.x(), image.y())) {
        Prompter().Beep();
        return nullptr;
    }
    return dlg;
}

} // namespace

int SetDistanceUnits(CImageDoc& doc, const QString& units) { return setUnits(doc, &CCalibration::distanceUnits, units); }
int SetAreaUnits(CImageDoc& doc, const QString& units) { return setUnits(doc, &CCalibration::areaUnits, units); }
int SetIntensityUnits(CImageDoc& doc, const QString& units)
{
    return setUnits(doc, &CCalibration::intensityUnits, units);
}

int UncalibrateXY(CImageDoc& doc, const QString& distanceUnits, const QString& areaUnits)
{
    // The call is recorded before it runs; if recording fails, its error is returned and the
    // calibration stays as it was.
    if (const int r = RecordCall2Str(doc.GetAutomationName(), QStringLiteral("UncalibrateXY"), distanceUnits, areaUnits))
        return r;
    return inFrame(doc, [&](CCalibration& cal) {
        cal.UncalibrateXY();
        // Set after the clearing call, so the given texts stand whatever that call does to the
        // units.
        setXYUnits(cal, distanceUnits, areaUnits);
        return 0;
    });
}

int CalibrateTranslation(CImageDoc& doc, int x, int y, double calibratedX, double calibratedY,
                         const QString& distanceUnits, const QString& areaUnits)
{
    if (const int r = RecordCall2Int2Dbl2Str(doc.GetAutomationName(), QStringLiteral("CalibrateTranslation"), x, y,
                                             calibratedX, calibratedY, distanceUnits, areaUnits))
        return r;
    return inFrame(doc, [&](CCalibration& cal) {
        setXYUnits(cal, distanceUnits, areaUnits);
        // The result of the calculation becomes the result of inFrame, so a refused calibration
        // reaches the caller as its message id.
        return cal.CalibrateTranslation({x, y}, {calibratedX, calibratedY});
    });
}

int CalibrateScaling(CImageDoc& doc, double hardwareDistance, double calibratedDistance,
                     const QString& distanceUnits, const QString& areaUnits)
{
    if (const int r = RecordCall2Dbl2Str(doc.GetAutomationName(), QStringLiteral("CalibrateScaling"), hardwareDistance,
                                         calibratedDistance, distanceUnits, areaUnits))
        return r;
    return inFrame(doc, [&](CCalibration& cal) {
        setXYUnits(cal, distanceUnits, areaUnits);
        // The ratio of the two distances sets the scale here; for example, 200 measured and 50
        // calibrated stand for the same length.
        return cal.CalibrateScaling(hardwareDistance, calibratedDistance);
    });
}

int CalibrateXYThreePoints(CImageDoc& doc, const QVariant& pixelPoints, const QVariant& calibratedPoints,
                           const QString& distanceUnits, const QString& areaUnits)
{
    // Unpacks the arrays into points and leaves the recording to CalibrateXYThreePointsFromPoints.
    // Recording here as well would enter the call twice.
    QPoint pixel[3];
    QPointF calibrated[3];
    if (const int r = GetPointsFromArray(pixelPoints, pixel, 3))
        return r;
    if (const int r = GetDoublePointsFromArray(calibratedPoints, calibrated, 3))
        return r;
    return CalibrateXYThreePointsFromPoints(doc, pixel, calibrated, distanceUnits, areaUnits);
}

int CalibrateXYThreePointsFromPoints(CImageDoc& doc, const QPoint pixel[3], const QPointF calibrated[3],
                                     const QString& distanceUnits, const QString& areaUnits)
{
    // Recorded under the name of the array method, so calls from the dialog and from automation
    // look the same in a recording.
    if (const int r = RecordCall3PointPairs2Str(doc.GetAutomationName(), QStringLiteral("CalibrateXYThreePoints"),
                                                std::span<const QPoint, 3>(pixel, 3),
                                                std::span<const QPointF, 3>(calibrated, 3), distanceUnits, areaUnits))
        return r;
    return inFrame(doc, [&](CCalibration& cal) {
        setXYUnits(cal, distanceUnits, areaUnits);
        // The points pair up by index: p[0] is the pixel whose calibrated position is c[0], and so
        // on.
        const CIntPoint p[3] = {toPoint(pixel[0]), toPoint(pixel[1]), toPoint(pixel[2])};
        const CDoublePoint c[3] = {toDouble(calibrated[0]), toDouble(calibrated[1]), toDouble(calibrated[2])};
        return cal.CalibrateThreePoints(p, c);
    });
}

int CopyCalibrations(CImageDoc& target, CImageDoc* source)
{
    // Both refusals come before the recording and the frame, so they leave neither a recorded call
    // nor an undo step.
    if (!source)
        return ReportError(kMsgAutomationError);
    if (source == &target)
        return ReportError(kMsgSameImageCalibrations);
    if (const int r = RecordCallImage(target.GetAutomationName(), QStringLiteral("CopyCalibrations"),
                                      source->GetAutomationName()))
        return r;
    // The operation is opened on the target alone; the source is just read.
    return inFrame(target, [&](CCalibration& cal) {
        cal.CopyFrom(source->Calibration());
        cal.SetModified(true);
        return 0;
    });
}

int UncalibrateIntensity(CImageDoc& doc, const QString& units)
{
    if (const int r = RecordCallStr(doc.GetAutomationName(), QStringLiteral("UncalibrateIntensity"), units))
        return r;
    return inFrame(doc, [&](CCalibration& cal) {
        cal.UncalibrateIntensity();
        cal.intensityUnits = units;
        return 0;
    });
}

int CalibrateIntensity(CImageDoc& doc, double uncalibrated1, double uncalibrated2, double calibrated1,
                       double calibrated2, const QString& units)
{
    if (const int r = RecordCall4DblStr(doc.GetAutomationName(), QStringLiteral("CalibrateIntensity"), uncalibrated1,
                                        uncalibrated2, calibrated1, calibrated2, units))
        return r;
    return inFrame(doc, [&](CCalibration& cal) {
        const double pixel[2] = {uncalibrated1, uncalibrated2};
        const double value[2] = {calibrated1, calibrated2};
        const int r = cal.CalibrateIntensity(pixel, value, units);
        // Assigned after the calculation and regardless of its result, which is still what gets
        // returned.
        cal.intensityUnits = units;
        return r;
    });
}

int CalibrateIntensityFromWorksheet(CImageDoc& doc, int pixelColumn, int calibratedColumn, const QString& units)
{
    // Checked outside the frame, so a bad column doesn't open an operation.
    if (pixelColumn < 0 || pixelColumn > kLastColumn || calibratedColumn < 0 || calibratedColumn > kLastColumn)
        return ReportError(kMsgBadColumn);
    IMeasurementSink* sheet = TheMeasurementContext().Sheet(false);
    return inFrame(doc, [&](CCalibration& cal) { return cal.CalibrateFromWorksheet(sheet, pixelColumn, calibratedColumn, units); });
}

int RetainCalibrationFromOtherImage(CImageDoc& doc)
{
    const CCalibration& own = doc.Calibration();
    // One kind of calibration is enough to leave the image alone: an image with calibrated
    // distances but no intensity calibration takes nothing over.
    if (!Opt(IntOpt::RetainCalibrations) || own.IsIntensityCalibrated() || own.IsXYCalibrated())
        return kMsgNoActionTaken;
    CDocTemplate* t = doc.GetDocTemplate();
    if (!t)
        return kMsgNoActionTaken;
    const QList<CDocument*>& docs = t->Documents();
    // Walks from the end of the list, where the newest documents are. With A and B calibrated, C
    // not, and this image last, the image itself and C are passed over and B is used.
    for (qsizetype i = docs.size() - 1; i >= 0; --i) {
        auto* other = qobject_cast<CImageDoc*>(docs[i]);
        if (!other || other == &doc || other->IsClosing())
            continue;
        const CCalibration& cal = other->Calibration();
        // A donor needs just one of the two calibrations.
        if (!cal.IsIntensityCalibrated() && !cal.IsXYCalibrated())
            continue;
        // Runs without inFrame and without recording, so no operation is opened for this takeover.
        doc.Calibration().CopyFrom(cal);
        doc.Calibration().SetModified(true);
        doc.UpdateDocument(0);
        return 0;
    }
    return kMsgNoActionTaken;
}

void OnCalibrateIntensity(CImageDoc& doc)
{
    openDialog<CalibrateIntensityDialog>(doc, doc.IntensityCalibrationDlg(), &CImageDoc::SetIntensityCalibrationDlg);
}

void OnCalibrateDistance(CImageDoc& doc)
{
    openDialog<CalibrateDistanceDialog>(doc, doc.DistanceCalibrationDlg(), &CImageDoc::SetDistanceCalibrationDlg);
}

void OnCopyCalibrationsCommand(CDocTemplate& images)
{
    QStringList names;
    for (CDocument* d : images.Documents())
        names << d->GetDisplayName();
    // Both lists of the chooser show the same images; nothing here keeps the user from choosing
    // one image twice.
    const QString items = CImageChooserDialog::ItemList(names);
    CImageChooserDialog chooser(GuardedFrame());
    chooser.SetCaptionId(kTextCopyCaption);
    chooser.SetLabelIds(kTextCopyFrom, kTextCopyTo);
    chooser.SetItems(items, items);
    // When the modal hook is set it stands in for exec and must return QDialog::Accepted for the
    // copy to go on.
    const auto& modal = CImageDoc::Dialogs().modal;
    if ((modal ? modal(chooser) : chooser.exec()) != QDialog::Accepted)
        return;
    // Finds the document again by its display name. With equal names the first in the list is
    // taken, and a document that isn't an image gives null.
    auto byName = [&images](const QString& name) -> CImageDoc* {
        for (CDocument* d : images.Documents())
            if (d->GetDisplayName() == name)
                return qobject_cast<CImageDoc*>(d);
        return nullptr;
    };
    CImageDoc* source = byName(chooser.FirstChoice());
    CImageDoc* target = byName(chooser.SecondChoice());
    // The same image chosen in both lists gets this far and is refused by CopyCalibrations with
    // its message.
    if (source && target)
        CopyCalibrations(*target, source);
}

void IntensityCalibrationClick(CImageDoc& doc, const QPoint& image)
{
    // The mask keeps the low 16 bits, so the dialog receives 0 to 65535: a reading of -1 becomes
    // 65535 and 70000 becomes 4464.
    if (auto* dlg = clickedDialog<CalibrateIntensityDialog>(doc, doc.IntensityCalibrationDlg(), image))
        dlg->OnImageClick(CImageDocMeasuredImage::For(doc).GetPixelValue(image.x(), image.y()) & 0xFFFF);
}

void DistanceCalibrationClick(CImageDoc& doc, const QPoint& image)
{
    if (auto* dlg = clickedDialog<CalibrateDistanceDialog>(doc, doc.DistanceCalibrationDlg(), image))
        dlg->OnImageClick(image);
}
