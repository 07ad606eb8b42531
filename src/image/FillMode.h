#pragma once
// Mouse mode 2: a left click fills and measures the object under it with the options of
// the Fill page; while a fill of this view's image runs, the pixels found show in the
// target plane's colour.
#include "ImageViewMode.h"

class CFillMode : public CImageViewMode {
public:
    explicit CFillMode(CImageView& view) : m_view(view) {}

    void OnLButtonDown(const CViewMouse& m) override;
    void PaintMarks(QPainter& painter, const QRect& clip) override;

private:
    CImageView& m_view;
};
