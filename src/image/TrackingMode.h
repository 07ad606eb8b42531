#pragma once
// Mouse mode 8: clicks and drags on the image set the tracking dialog's start point and
// direction; the release may start a run.
#include "ImageViewMode.h"

class CTrackingMode : public CImageViewMode {
public:
    explicit CTrackingMode(CImageView& view) : m_view(view) {}
    void OnLButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnLButtonUp(const CViewMouse& m) override;

private:
    CImageView& m_view;
};

void InstallTrackingMouseMode();
