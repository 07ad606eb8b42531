#pragma once
// What one mouse mode does in one image view. The view converts every event and hands
// it to the handler of the application's current mode; the tools of the other parts of
// the program plug their handlers in through CImageView::SetModeFactory.
#include <QPoint>

class CImageView;
class QKeyEvent;
class QPainter;
class QRect;

// The key and button flags of a mouse event, as the program's tools test them.
namespace viewmouse {
constexpr int LButton = 0x01;
constexpr int RButton = 0x02;
constexpr int Shift = 0x04;
constexpr int Control = 0x08;
constexpr int MButton = 0x10;
constexpr int DoubleClick = 0x100; // the press is the second of a double-click
} // namespace viewmouse

// The viewmouse bits of Qt's buttons and modifiers.
int ViewMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

struct CViewMouse {
    int flags = 0;  // viewmouse bits
    QPoint client;  // in the view's client area
    QPoint image;   // the image pixel under it (may lie outside the image)
};

class CImageViewMode {
public:
    virtual ~CImageViewMode() = default;

    virtual void OnLButtonDown(const CViewMouse&) {}
    virtual void OnMouseMove(const CViewMouse&) {}
    virtual void OnLButtonUp(const CViewMouse&) {}
    // Reaches the handler only in the modes that keep the right button for themselves
    // (trace measurement, annotation, overlay drawing); elsewhere it opens the object menu.
    virtual void OnRButtonDown(const CViewMouse&) {}
    virtual void OnRButtonUp(const CViewMouse&) {}
    // True when the key was used.
    virtual bool OnKeyDown(QKeyEvent*) { return false; }
    virtual void OnFocusChanged(bool /*gained*/) {}
    // Marks the tool keeps on the screen (frames, rubber bands), painted over the image
    // on every paint in client coordinates; `clip` is the part being painted. Scrolling
    // moves what is on the screen with the image, so marks tied to the window itself
    // must repaint their place when the view scrolls.
    virtual void PaintMarks(QPainter&, const QRect& /*clip*/) {}
    // The mode was left or the view is going: drop any drag in progress.
    virtual void Abandon() {}
};
