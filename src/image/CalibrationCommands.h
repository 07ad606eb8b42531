#pragma once
// The image document's side of calibration: the automation methods that set, clear and
// copy its calibrations, each recorded (where it records) before it runs in the operation
// frame, so that Undo brings the previous calibration back; taking over another image's
// calibration; the two calibration commands and the clicks the view hands to their
// dialogs. Each returns what the automation method returns.
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QVariant>

class CDocTemplate;
class CImageDoc;

// Not recorded; a changed text marks the image modified and can be undone.
int SetDistanceUnits(CImageDoc& doc, const QString& units);
int SetAreaUnits(CImageDoc& doc, const QString& units);
int SetIntensityUnits(CImageDoc& doc, const QString& units);

int UncalibrateXY(CImageDoc& doc, const QString& distanceUnits, const QString& areaUnits);
int CalibrateTranslation(CImageDoc& doc, int x, int y, double calibratedX, double calibratedY,
                         const QString& distanceUnits, const QString& areaUnits);
int CalibrateScaling(CImageDoc& doc, double hardwareDistance, double calibratedDistance,
                     const QString& distanceUnits, const QString& areaUnits);
// Long and Double arrays of x1, y1, x2, y2, x3, y3; their errors come before the recording.
int CalibrateXYThreePoints(CImageDoc& doc, const QVariant& pixelPoints, const QVariant& calibratedPoints,
                           const QString& distanceUnits, const QString& areaUnits);
int CalibrateXYThreePointsFromPoints(CImageDoc& doc, const QPoint pixel[3], const QPointF calibrated[3],
                                     const QString& distanceUnits, const QString& areaUnits);
// The same image is refused with kMsgSameImageCalibrations and nothing is recorded.
int CopyCalibrations(CImageDoc& target, CImageDoc* source);
int UncalibrateIntensity(CImageDoc& doc, const QString& units);
int CalibrateIntensity(CImageDoc& doc, double uncalibrated1, double uncalibrated2, double calibrated1,
                       double calibrated2, const QString& units);
// Zero-based columns of the open worksheet (none is made); not recorded.
int CalibrateIntensityFromWorksheet(CImageDoc& doc, int pixelColumn, int calibratedColumn, const QString& units);

// With the option RetainCalibrations on, an image without calibrations takes those of the
// most recently opened calibrated image and is marked modified; else kMsgNoActionTaken.
int RetainCalibrationFromOtherImage(CImageDoc& doc);

// Image > Calibrate > Intensity... and Distance and Area...: the dialog of the image.
void OnCalibrateIntensity(CImageDoc& doc);
void OnCalibrateDistance(CImageDoc& doc);
// Image > Calibrate > Copy Calibrations...: the images chosen among those of `images`.
void OnCopyCalibrationsCommand(CDocTemplate& images);
// A left click in mouse mode 5 or 4, handed to the open dialog of the image.
void IntensityCalibrationClick(CImageDoc& doc, const QPoint& image);
void DistanceCalibrationClick(CImageDoc& doc, const QPoint& image);
