#pragma once
// Mouse mode 3 in one image view: mouse, keys and focus go to manual measurement in image
// pixels, and the view paints its marks. While a multi-point measurement runs and the
// pointer rests beyond the view's edge, the view keeps scrolling and the rubber band
// follows.
#include "ImageViewMode.h"
#include "ManualClickHandler.h"

#include <QPoint>
#include <QTimer>

class CImageView;

class CManualMeasureMode : public CImageViewMode, public IManualMeasureView {
public:
    static constexpr int kAutoScrollMs = 125;

    explicit CManualMeasureMode(CImageView& view);
    ~CManualMeasureMode() override;

    void OnLButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnRButtonDown(const CViewMouse& m) override;
    bool OnKeyDown(QKeyEvent* e) override;
    void OnFocusChanged(bool gained) override;
    void PaintMarks(QPainter& painter, const QRect& clip) override;
    void Abandon() override;

    void InvalidateImageArea(const QRect& image) override;
    void InvalidateMarks() override;

private:
    // One auto-scroll step towards the last pointer position; true when it scrolled.
    bool step();
    QPoint clientOf(const QPoint& image) const;

    CImageView& m_view;
    QPoint m_lastClient;
    int m_lastFlags = 0;
    QTimer m_autoScroll;
};

// Every image view serves mode 3 this way, and the Measurement Settings sheet ends a
// measurement in progress before it shows the measurements.
void InstallManualMeasurement();
