// The image's automation methods for objects, measurement and thresholds; the analysis
// code does the work on the document.
#include "ImageDoc.h"

#include "MeasureCommands.h"

#include "framework/CommandIds.h"

int CImageDoc::MeasureObjects(int overlay) { return ::MeasureObjects(*this, overlay); }
int CImageDoc::CountObjects(int overlay) { return ::CountObjects(*this, overlay); }
int CImageDoc::GetNumberOfObjectAt(int x, int y) { return ::GetNumberOfObjectAt(*this, x, y); }
int CImageDoc::EliminateObject(int number) { return ::EliminateObject(*this, number); }
int CImageDoc::EliminateObjectAt(int x, int y) { return ::EliminateObjectAt(*this, x, y); }
int CImageDoc::SetPixelIntensity(int x, int y, int value) { return ::SetPixelIntensity(*this, x, y, value); }
int CImageDoc::GetPixelIntensity(int x, int y) { return ::GetPixelIntensity(*this, x, y); }
int CImageDoc::TestFunc(int& value) { return ::TestFunc(&value); }

int CImageDoc::IntensityThreshold(int overlay, int count, const QVariant& left, const QVariant& right)
{
    return ::IntensityThreshold(*this, overlay, count, left, right);
}

int CImageDoc::ColorThreshold(int overlay, bool includeMono, int count, const QVariant& left, const QVariant& top,
                              const QVariant& right, const QVariant& bottom)
{
    return ::ColorThreshold(*this, overlay, includeMono, count, left, top, right, bottom);
}

void CImageDoc::RegisterMeasureCommands()
{
    OnCommand(kCmdMeasurementsCountObjects, [this] { OnCountObjectsCommand(*this); });
    OnCommand(kCmdMeasurementsMeasureObjects, [this] { OnMeasureObjectsCommand(*this); });
    OnCommand(kCmdEliminateObject, [this] { OnEliminateObjectCommand(*this); });
}
