// The image object's calibrations: CalibrationCommands does the work on the document.
#include "ImageAutomation.h"

#include "CalibrationCommands.h"
#include "ImageDoc.h"

// The leading :: is needed throughout this file. Without it the name finds the member of the same
// name, which takes no document, and the call does not compile.
int CImageAutomation::SetDistanceUnits(const QString& units) { return ::SetDistanceUnits(m_doc, units); }
int CImageAutomation::SetAreaUnits(const QString& units) { return ::SetAreaUnits(m_doc, units); }
int CImageAutomation::SetIntensityUnits(const QString& units) { return ::SetIntensityUnits(m_doc, units); }

int CImageAutomation::UncalibrateXY(const QString& distanceUnits, const QString& areaUnits)
{
    // Distance unit first, then area unit, as in the three calibrating calls below.
    return ::UncalibrateXY(m_doc, distanceUnits, areaUnits);
}

int CImageAutomation::CalibrateTranslation(int x, int y, double calibratedX, double calibratedY,
                                           const QString& distanceUnits, const QString& areaUnits)
{
    // The pixel position is a pair of ints and the calibrated one a pair of doubles, so fractions
    // of a pixel cannot be given here.
    return ::CalibrateTranslation(m_doc, x, y, calibratedX, calibratedY, distanceUnits, areaUnits);
}

int CImageAutomation::CalibrateScaling(double hardwareDistance, double calibratedDistance,
                                       const QString& distanceUnits, const QString& areaUnits)
{
    // Both distances are doubles; the hardware one must stay first, since a swap would compile
    // unnoticed.
    return ::CalibrateScaling(m_doc, hardwareDistance, calibratedDistance, distanceUnits, areaUnits);
}

int CImageAutomation::CalibrateXYThreePoints(const QVariant& pixelPoints, const QVariant& calibratedPoints,
                                             const QString& distanceUnits, const QString& areaUnits)
{
    // Both point lists are passed on packed, the pixel points first; their length and content are
    // not tested here.
    return ::CalibrateXYThreePoints(m_doc, pixelPoints, calibratedPoints, distanceUnits, areaUnits);
}

// This document comes first and source second. An object of another kind of document becomes
// nullptr in DocumentOf and is passed on as such.
int CImageAutomation::CopyCalibrations(QObject* source) { return ::CopyCalibrations(m_doc, DocumentOf(source)); }

int CImageAutomation::UncalibrateIntensity(const QString& units) { return ::UncalibrateIntensity(m_doc, units); }

int CImageAutomation::CalibrateIntensity(double uncalibrated1, double uncalibrated2, double calibrated1,
                                         double calibrated2, const QString& units)
{
    // The order is uncalibrated, uncalibrated, calibrated, calibrated, so the two values of one
    // pair are not neighbours.
    return ::CalibrateIntensity(m_doc, uncalibrated1, uncalibrated2, calibrated1, calibrated2, units);
}

int CImageAutomation::CalibrateIntensityFromWorksheet(int pixelColumn, int calibratedColumn, const QString& units)
{
    return ::CalibrateIntensityFromWorksheet(m_doc, pixelColumn, calibratedColumn, units);
}
