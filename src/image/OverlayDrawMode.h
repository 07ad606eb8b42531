#pragma once
// Mouse mode 10: the left button draws into the source overlay, the right button erases;
// a left stroke takes one undo snapshot before its first pixel, an erasing stroke none.
// Each segment reaches the plane through DrawLineOnOverlay, so a recording holds it.
#include "ImageViewMode.h"

class CImageDoc;

class COverlayDrawMode : public CImageViewMode {
public:
    explicit COverlayDrawMode(CImageView& view) : m_view(view) {}

    void OnLButtonDown(const CViewMouse& m) override;
    void OnRButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnLButtonUp(const CViewMouse&) override { Abandon(); }
    void OnRButtonUp(const CViewMouse&) override { Abandon(); }
    void Abandon() override { m_drawing = false; }

    bool IsDrawing() const { return m_drawing; }

private:
    void Start(const CViewMouse& m, bool draw);

    CImageView& m_view;
    QPoint m_last;
    bool m_drawing = false;
};
