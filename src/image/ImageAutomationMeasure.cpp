// The image object's thresholds, objects, tracking, pixel intensities, measuring clicks and
// calibrated intensities: the measuring and tracking commands and the document's
// calibration do the work.
#include "ImageAutomation.h"

#include "ImageDoc.h"
#include "ManualClickHandler.h"
#include "MeasureCommands.h"
#include "TrackCommand.h"

int CImageAutomation::IntensityThreshold(int overlay, int count, const QVariant& left, const QVariant& right)
{
    // The leading :: picks the free function; the member of the same name would hide it. left and
    // right are passed on packed, together with count.
    return ::IntensityThreshold(m_doc, overlay, count, left, right);
}

int CImageAutomation::ColorThreshold(int overlay, bool includeMono, int count, const QVariant& left,
                                     const QVariant& top, const QVariant& right, const QVariant& bottom)
{
    // The four lists go in the order left, top, right, bottom, all of one type, so a swap would
    // compile.
    return ::ColorThreshold(m_doc, overlay, includeMono, count, left, top, right, bottom);
}

// Coordinates are not tested against the image size here, in this call or in the other pixel and
// object calls.
int CImageAutomation::SetPixelIntensity(int x, int y, int value) { return ::SetPixelIntensity(m_doc, x, y, value); }
int CImageAutomation::GetPixelIntensity(int x, int y) { return ::GetPixelIntensity(m_doc, x, y); }
int CImageAutomation::CountObjects(int overlay) { return ::CountObjects(m_doc, overlay); }
int CImageAutomation::MeasureObjects(int overlay) { return ::MeasureObjects(m_doc, overlay); }
int CImageAutomation::GetNumberOfObjectAt(int x, int y) { return ::GetNumberOfObjectAt(m_doc, x, y); }
int CImageAutomation::EliminateObject(int number) { return ::EliminateObject(m_doc, number); }
int CImageAutomation::EliminateObjectAt(int x, int y) { return ::EliminateObjectAt(m_doc, x, y); }
// The overlay leads, then the position, then dx and dy, all ints.
int CImageAutomation::TrackEdge(int overlay, int x, int y, int dx, int dy) { return ::TrackEdge(m_doc, overlay, x, y, dx, dy); }
int CImageAutomation::TrackLine(int overlay, int x, int y, int dx, int dy) { return ::TrackLine(m_doc, overlay, x, y, dx, dy); }
// The address of a reference is passed, so the callee gets a pointer to the caller's own variable
// and what it writes there is seen by the caller.
int CImageAutomation::TestFunc(int& value) { return ::TestFunc(&value); }

// The four measuring calls share no state in this object. Each passes only the document and its
// own arguments, so whatever links one click to the next is kept by the callee or the document.
int CImageAutomation::MeasurementLeftClick(int x, int y) { return ::MeasurementLeftClick(m_doc, x, y); }
int CImageAutomation::MeasurementRightClick(int x, int y) { return ::MeasurementRightClick(m_doc, x, y); }
int CImageAutomation::EndMeasurement() { return ::EndMeasurement(m_doc); }
int CImageAutomation::MeasurementBackspace() { return ::MeasurementBackspace(m_doc); }
// This one asks the document directly instead of a free function.
double CImageAutomation::GetCalibratedIntensity(int pixelValue) { return m_doc.GetCalibratedIntensity(pixelValue); }
