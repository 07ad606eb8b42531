#pragma once
// Mouse mode 11: a rectangle dragged with the left button gives a grid's origin and
// spacing; on release the grid is drawn into the source overlay (ApplyOverlayGrid). The
// rectangle shows as inverted one-pixel edges while it is dragged.
#include "ImageViewMode.h"

#include <QRect>

class COverlayGridMode : public CImageViewMode {
public:
    explicit COverlayGridMode(CImageView& view) : m_view(view) {}

    void OnLButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnLButtonUp(const CViewMouse& m) override;
    void PaintMarks(QPainter& painter, const QRect& clip) override;
    void Abandon() override;

    bool IsActive() const { return m_active; }
    // The band in client pixels, inclusive; empty when none is shown.
    QRect Band() const { return m_band; }

private:
    void SetBand(const QRect& band);

    CImageView& m_view;
    QPoint m_anchor;
    QRect m_band;
    bool m_active = false;
};
