// The measuring commands of the image window; the analysis code does the work on the document.
#include "ImageDoc.h"

#include "MeasureCommands.h"

#include "framework/CommandIds.h"

void CImageDoc::RegisterMeasureCommands()
{
    OnCommand(kCmdMeasurementsCountObjects, [this] { OnCountObjectsCommand(*this); });
    OnCommand(kCmdMeasurementsMeasureObjects, [this] { OnMeasureObjectsCommand(*this); });
    OnCommand(kCmdEliminateObject, [this] { OnEliminateObjectCommand(*this); });
}
