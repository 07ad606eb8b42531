#pragma once
// The rectangle the user drags on an image in mouse mode 0, one per image view. The
// frame is a mark the view paints from this state; while the pointer rests beyond the
// view's edge during a drag, the view keeps scrolling and the selection keeps growing.
#include "ImageViewMode.h"

#include "core/GeneralUtilities.h"

#include <QPoint>
#include <QRect>
#include <QTimer>

class CImageView;

class CSelection : public CImageViewMode {
public:
    static constexpr int kAutoScrollMs = 125;

    CSelection();
    ~CSelection() override;

    void Reset(CImageView* view);

    void OnLButtonDown(const CViewMouse& m) override;
    void OnMouseMove(const CViewMouse& m) override;
    void OnLButtonUp(const CViewMouse& m) override;
    void PaintMarks(QPainter& painter, const QRect& clip) override;
    void Abandon() override;

    // Image pixels, inclusive, as stored (not normalised while dragging).
    void SetRect(int left, int top, int right, int bottom);
    UtilRect GetRect() const { return m_rect; }
    void Clear();
    // More than one pixel.
    bool IsActive() const { return m_rect.left != m_rect.right || m_rect.top != m_rect.bottom; }
    bool IsDragging() const { return m_bDragging; }
    bool IsFrameShown() const { return m_bFrameShown; }
    QPoint Anchor() const { return m_anchor; }
    // 0, or kMsgUnknownError without a view.
    int Show();
    // 0, or kMsgNoSelectionShown without a view or when no frame is shown.
    int Hide();
    // The frame's outer rectangle in client pixels (inclusive); empty for one pixel.
    QRect FrameRect() const;
    // One-pixel dotted bars along the inside of `frame` that invert what lies under them.
    static void PaintFrame(QPainter& painter, const QRect& frame, const QRect& clip);

private:
    void StartAt(const QPoint& image);
    void DragTo(const QPoint& image);
    QPoint Held(const QPoint& image) const;
    // One auto-scroll step towards the last pointer position; true when it scrolled.
    bool Step();
    void InvalidateFrame();

    QPoint m_anchor;
    bool m_bFrameShown = false;
    QRect m_frame; // where the frame was painted, client pixels
    UtilRect m_rect;
    bool m_bDragging = false;
    CImageView* m_pView = nullptr;
    QPoint m_lastClient;
    QTimer m_autoScroll;
};
