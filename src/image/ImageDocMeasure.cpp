// The measuring commands of the image window and its calibrated intensities; the analysis
// code does the work on the document.
#include "ImageDoc.h"

#include "MeasureCommands.h"
#include "ThresholdDialog.h"
#include "TrackingDialog.h"

#include "core/ErrorReport.h"
#include "core/MacroState.h"
#include "core/MessageIds.h"
#include "framework/CommandIds.h"

void CImageDoc::RegisterMeasureCommands()
{
    OnCommand(kCmdMeasurementsCountObjects, [this] { OnCountObjectsCommand(*this); });
    OnCommand(kCmdMeasurementsMeasureObjects, [this] { OnMeasureObjectsCommand(*this); });
    OnCommand(kCmdEliminateObject, [this] { OnEliminateObjectCommand(*this); });
    // The flag picks what is tracked: true for edges, false for lines.
    OnCommand(kCmdMeasurementsTrackEdges, [this] { OnTrackCommand(*this, true); });
    OnCommand(kCmdMeasurementsTrackLines, [this] { OnTrackCommand(*this, false); });
    OnCommand(kCmdImageThresholdIntensity, [this] { OnIntensityThresholdCommand(*this); });
    OnCommand(kCmdImageThresholdColor, [this] { OnColorThresholdCommand(*this); });
}

// The range check applies only while a macro runs: there 256 or more is reported and gives 0.0.
// Otherwise the value goes to the calibration as it is. Since 0.0 can also be a real calibrated
// intensity, the return value alone does not tell a caller that the input was refused.
double CImageDoc::GetCalibratedIntensity(int pixelValue)
{
    if (MacroState::IsMacroRunning() && pixelValue >= 256) {
        ReportError(kMsgInvalidIntensity);
        return 0.0;
    }
    return m_calibration.GetCalibratedIntensity(pixelValue);
}
