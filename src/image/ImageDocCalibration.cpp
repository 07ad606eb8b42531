// The calibration commands of the image window; CalibrationCommands does the work.
#include "ImageDoc.h"

#include "CalibrationCommands.h"

#include "framework/CommandIds.h"

void CImageDoc::RegisterCalibrationCommands()
{
    OnCommand(kCmdImageCalibrateIntensity, [this] { OnCalibrateIntensity(*this); });
    OnCommand(kCmdImageCalibrateDistance, [this] { OnCalibrateDistance(*this); });
}
