/*
 * Registers one view mode for mouse modes 4 and 5 and passes left clicks, with the view's
 * document, to the matching calibration click command.
 */
#include "CalibrationClickMode.h"

#include "CalibrationCommands.h"
#include "ImageDoc.h"
#include "ImageView.h"

#include <memory>

namespace {
constexpr int kModeDistance = 4;
constexpr int kModeIntensity = 5;
} // namespace

void CCalibrationClickMode::OnLButtonDown(const CViewMouse& m)
{
    CImageDoc* doc = m_view.GetDocument();
    if (!doc)
        return;
    // Mode 4 goes to distance; any other value counts as intensity.
    if (m_mode == kModeDistance)
        DistanceCalibrationClick(*doc, m.image);
    else
        IntensityCalibrationClick(*doc, m.image);
}

void InstallCalibrationModes()
{
    // The mode is captured by value because the factory runs after the loop variable is gone.
    for (int mode : {kModeDistance, kModeIntensity})
        CImageView::SetModeFactory(mode, [mode](CImageView& view) { return std::make_unique<CCalibrationClickMode>(view, mode); });
}
