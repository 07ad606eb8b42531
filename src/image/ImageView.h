#pragma once
// The scroll view of an image window: the image at the document's zoom (1/256 steps),
// the shown overlay planes over it, the annotations and the tools' marks on top; the
// conversions between client and image points; mouse input by the application's mouse
// mode; printing with planes and annotations burnt in.
#include "ImageViewHooks.h"
#include "ImageViewMode.h"
#include "Selection.h"

#include "framework/View.h"

#include <QRect>
#include <array>
#include <functional>
#include <memory>

class CDocTemplate;
class CImageDoc;
class CImageScrollArea;
class CTeskBitmap;
class QMenu;
class QPrinter;
class QTimer;

constexpr int kMouseModeCount = 12;

class CImageView : public CView, public CImageViewHooks {
    Q_OBJECT
public:
    explicit CImageView(CImageDoc* doc, QWidget* parent = nullptr);
    ~CImageView() override;

    // Makes the image template build its documents with this view.
    static void RegisterTemplate(CDocTemplate* imageTemplate);

    // What the other parts of the program hand in. Each may stay empty.
    using ModeFactory = std::function<std::unique_ptr<CImageViewMode>(CImageView& view)>;
    // The handler of one mouse mode, made for each view on first use; mode 0 is the
    // selection unless replaced. An empty factory leaves the mode doing nothing.
    static void SetModeFactory(int mode, ModeFactory factory);
    struct Plugins {
        // The cursor readout for the image point under the mouse.
        std::function<void(CImageView& view, const QPoint& image)> cursorReadout;
        // The annotation layer draws itself, in client coordinates.
        std::function<void(CImageView& view, QPainter& painter, const QRect& clip)> paintAnnotations;
        // Burns the visible annotations into a print composite; 0 or a message id.
        std::function<int(CImageDoc& doc, CTeskBitmap& composite)> burnAnnotations;
        // Starts the paste placement into the image (overlay false) or a plane 0..4;
        // without it the paste commands are grey.
        std::function<int(CImageView& view, bool overlay, int plane)> startPaste;
        // Opens a context menu at a global point; replaced by tests. nullptr: nothing chosen.
        std::function<QAction*(QMenu& menu, const QPoint& global)> execMenu;
    };
    static Plugins& Hooks();

    CImageDoc* GetDocument() const;
    // The client area: the widget that receives the mouse and is painted.
    QWidget* Viewport() const;
    CImageViewMode* ModeHandler(int mode);
    CSelection& Selection() { return m_selection; }

    // Zoom, 256 = 1x; kept by the document, shared by its views.
    int GetZoom() const;
    void SetZoom(int zoom);
    // The zoomed image: 0, 0, width x zoom / 256, height x zoom / 256.
    QRect ImageRect() const { return m_rcImage; }
    QPoint ScrollPosition() const;
    void ScrollTo(const QPoint& position);

    // Coordinates: image pixels, view (zoomed) and client (scrolled) pixels. Rectangles
    // are inclusive; their corners may come in either order and go out normalised.
    QPoint ScaleToView(const QPoint& image) const;
    QRect ImageRectToView(const QRect& image) const;
    QPoint ImageToClient(const QPoint& image) const;
    QRect ImageToClientRect(const QRect& image) const;
    // Rounds toward minus infinity: points left of or above the image map outside it.
    QPoint ClientToImage(const QPoint& client) const;

    bool ImageFitsClient() const;
    void ScrollBy(int dx, int dy);
    QPoint GetAutoScrollDelta(const QPoint& client) const;
    void AutoScrollToPoint(const QPoint& image);
    // Inclusive image corners; repaints them with a pixel's margin at zooms above 1x.
    void InvalidateImageRect(const QRect& image);
    void SetViewCursor(const QCursor& cursor);
    void SnapFrameToImage();

    // Paints the visible part into a painter in client coordinates: the background
    // outside the image, the image, the shown planes, annotations, then the marks.
    void Draw(QPainter& painter, const QRect& clip);

    // File, Print (with the print dialog unless direct) and Print Preview.
    // 0, kMsgCancelled when the dialog was cancelled, or the reported failure.
    int OnFilePrint(bool direct);
    void OnFilePrintPreview();
    // The print of the image onto one page of `printer`; 0 or a message id. Recorded.
    int PrintTo(QPrinter& printer, bool record = true);
    int PrintFromAutomation() override;
    // The composite that was last printed; none before the first print.
    const CTeskBitmap* PrintBitmap() const { return m_pPrintBitmap.get(); }

    // The cursor resource of a mouse mode (0: the standard arrow); the measuring window
    // of mode 3 by its size 0..9 and shape 0..1.
    static int CursorIdForMode(int mode, int windowSize, int windowShape);
    static QCursor CursorForId(int id);

    // The object menu at an image point: refused without labels or without an object.
    void ShowObjectMenu(const QPoint& image, const QPoint& global);

    // CImageViewHooks.
    void FitFrameToImage() override;
    void OnSnap() override;
    void ClearSelection() override;
    void UpdateCursor() override;
    bool ImagePointUnderCursor(QPoint* imagePoint) const override;
    void CenterOnImagePoint(const QPoint& imagePoint) override;
    bool IsSelectionActive() const override { return m_selection.IsActive(); }
    UtilRect GetSelectionRect() const override { return m_selection.GetRect(); }
    void SetSelectionRect(const UtilRect& r) override { m_selection.SetRect(r.left, r.top, r.right, r.bottom); }

    void OnInitialUpdate() override;
    void OnUpdate(int hint);

private:
    friend class CImageScrollArea;
    void UpdateScrollSizes();
    void RegisterCommands();
    int MouseMode() const;
    CViewMouse MouseOf(const QPoint& client, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const;
    void OnMousePress(QMouseEvent* e);
    void OnMouseMove(QMouseEvent* e);
    void OnMouseRelease(QMouseEvent* e);
    bool OnKey(QKeyEvent* e);
    void OnFocus(bool gained);
    void PaintOverlays(QPainter& painter, const QRect& viewClip);
    void PaintBackground(QPainter& painter, const QRect& clip, const QRect& image);
    // The client area the image gets: the whole area when the image needs no scroll bars.
    QSize ClientSize() const;

    CImageScrollArea* m_area;
    QRect m_rcImage;
    CSelection m_selection;
    std::array<std::unique_ptr<CImageViewMode>, kMouseModeCount> m_modes;
    std::unique_ptr<CTeskBitmap> m_pPrintBitmap;
    bool m_bPrintFromAutomation = false;
    int m_lastMode = -1;
};
