#pragma once
// Mouse mode 7 in an image view: the mouse, the keys and the marks go to the image's
// annotation layer, whose editing object works in the view's client area.
#include "ImageViewMode.h"

class CAnnotations;
class CImageView;

class CAnnotationMode : public CImageViewMode {
public:
    explicit CAnnotationMode(CImageView& view) : m_view(view) {}

    void OnLButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnLButtonUp(const CViewMouse& m) override;
    // Opens the annotations' context menu.
    void OnRButtonDown(const CViewMouse& m) override;
    bool OnKeyDown(QKeyEvent* e) override;
    void PaintMarks(QPainter& painter, const QRect& clip) override;

private:
    // The layer with the view's transform, or nullptr.
    CAnnotations* Layer() const;

    CImageView& m_view;
};
