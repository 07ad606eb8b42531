#pragma once
// Paste placement, mouse mode 1, one per image view: the clipboard image floats over the
// view at its zoom, the user drags it by its inside and the release pastes it through the
// document's Paste; a click outside it (or Esc) cancels.
#include "ImageViewMode.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>

class CImageView;

class CPaster : public QObject, public CImageViewMode {
public:
    static constexpr int kMode = 1;

    explicit CPaster(CImageView& view);
    ~CPaster() override;

    // Starts a placement into the image or into plane 0..4; 0 or the reported message id.
    int Begin(bool overlay, int plane);
    void Cancel();
    bool IsActive() const { return m_bActive; }
    bool IsDragging() const { return m_bDragging; }
    // Where the image is shown, in client pixels.
    QRect ShownRect() const { return {m_position, m_shownSize}; }

    void OnLButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnLButtonUp(const CViewMouse& m) override;
    void PaintMarks(QPainter& painter, const QRect& clip) override;
    void Abandon() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveTo(const QPoint& position, bool withFrame);
    // Ends the placement; the mouse mode goes back to what it was when `restoreMode`.
    void End(bool restoreMode);
    void Drop();

    CImageView& m_view;
    QImage m_image;
    QSize m_shownSize;
    QPoint m_position;
    QPoint m_grab;
    bool m_bOverlay = false;
    int m_nPlane = 0;
    bool m_bShown = false;
    bool m_bFrameShown = false;
    bool m_bDragging = false;
    bool m_bActive = false;
    int m_nSavedMode = 0;
};

// Makes mode 1 the paste placement and lets the paste commands start it.
void InstallPastePlacement();
