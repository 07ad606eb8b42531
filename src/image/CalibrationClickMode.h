#pragma once
// Mouse modes 4 and 5: a left click on an image hands its image point to the open
// distance or intensity calibration dialog of that image.
#include "ImageViewMode.h"

class CImageView;

class CCalibrationClickMode : public CImageViewMode {
public:
    CCalibrationClickMode(CImageView& view, int mode) : m_view(view), m_mode(mode) {}
    void OnLButtonDown(const CViewMouse& m) override;

private:
    CImageView& m_view;
    int m_mode;
};

// Makes every image view serve modes 4 and 5 this way.
void InstallCalibrationModes();
