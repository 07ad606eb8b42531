/*
 * Shows an image document in a scrollable child window, turns mouse and key events into calls on
 * the handler of the current mouse mode, and prints the image. Qt events arrive at the inner
 * scroll area, which passes them to the view; the view adds image coordinates and picks the
 * handler through ModeHandler. The zoom belongs to the document, while m_rcImage caches the zoomed
 * image size and the scroll bars hold the position. Painting, coordinate conversion and frame
 * fitting rest on these three, so UpdateScrollSizes must run after a change of image size or zoom.
 */
#include "ImageView.h"

#include "ImageDoc.h"
#include "PrintComposite.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "core/StringTable.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/DocTemplate.h"
#include "framework/FrameworkHost.h"
#include "kit/KitPaint.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QRegion>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTextEliminateObject = 20353;
constexpr int kModeTrace = 3;
constexpr int kModeAnnotation = 7;
constexpr int kModeOverlayDraw = 10;
// In client pixels: how near the edge auto-scrolling starts, and the least distance it then
// scrolls.
constexpr int kEdgeZone = 10;
constexpr int kEdgeStep = 20;
// The display-mode bits painting sets from the options, and those printing sets.
constexpr int kPaintModeMask = kit::DisplayFastPaint | kit::DisplayFavorBlack | kit::DisplayDither | kit::DisplayPaletteOrdered;
// The flags are the mask without 0x04, so that bit is named in the mask but passed as zero.
constexpr int kPrintModeMask = 0x65;
constexpr int kPrintModeFlags = 0x61;

// Shared by all views. The array is built on first use, so factories can be registered during
// static initialisation in whatever order that runs.
std::array<CImageView::ModeFactory, kMouseModeCount>& modeFactories()
{
    static std::array<CImageView::ModeFactory, kMouseModeCount> factories;
    return factories;
}

// Toward minus infinity, so that points left of or above the image stay outside it.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division drops the fraction toward zero, so a negative inexact quotient is one too high:
    // -300 / 256 gives -1 and is corrected to -2. An exact -512 / 256 stays -2. The divisor must
    // not be zero.
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Computes a * b / c rounded to nearest, halves away from zero; c must be positive. The product is
// formed in 64 bits and the result clamped to int. A width of 333 at zoom 128 gives (42624 + 128)
// / 256 = 167.
int mulDiv(int a, int b, int c)
{
    const std::int64_t p = std::int64_t(a) * b;
    const std::int64_t q = (p >= 0 ? p + c / 2 : p - c / 2) / c;
    return int(std::clamp<std::int64_t>(q, INT_MIN, INT_MAX));
}

// Inclusive corners in either order. (QRect::normalized moves swapped corners inwards.)
QRect spanning(const QPoint& a, const QPoint& b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// QRect's right and bottom are the last pixel inside, KitRect's are one past it. A 100 by 50
// rectangle at the origin ends at 99, 49 and becomes {0, 0, 100, 50}; an empty QRect() becomes all
// zeros.
KitRect toKit(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

} // namespace

int ViewMouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int f = 0;
    if (buttons & Qt::LeftButton)
        f |= viewmouse::LButton;
    if (buttons & Qt::RightButton)
        f |= viewmouse::RButton;
    if (buttons & Qt::MiddleButton)
        f |= viewmouse::MButton;
    if (modifiers & Qt::ShiftModifier)
        f |= viewmouse::Shift;
    if (modifiers & Qt::ControlModifier)
        f |= viewmouse::Control;
    return f;
}

// The scrolled client area. Everything it receives goes to its image view.
class CImageScrollArea : public QAbstractScrollArea {
public:
    explicit CImageScrollArea(CImageView* view) : QAbstractScrollArea(view), m_view(view)
    {
        setFrameShape(QFrame::NoFrame);
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking, moves would arrive only while a button is held, and the cursor readout
        // and cursor shape would stand still.
        viewport()->setMouseTracking(true);
        // Every pixel is painted, the background outside the image included.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(viewport());
        m_view->Draw(p, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override { m_view->OnMousePress(e); }
    void mouseMoveEvent(QMouseEvent* e) override { m_view->OnMouseMove(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { m_view->OnMouseRelease(e); }
    // The event keeps its double-click type, from which OnMousePress sets the DoubleClick flag.
    void mouseDoubleClickEvent(QMouseEvent* e) override { m_view->OnMousePress(e); }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Keys the view does not use fall to the base class, which scrolls on the arrow and page
        // keys.
        if (!m_view->OnKey(e))
            QAbstractScrollArea::keyPressEvent(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QAbstractScrollArea::focusInEvent(e);
        m_view->OnFocus(true);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QAbstractScrollArea::focusOutEvent(e);
        m_view->OnFocus(false);
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        // The scroll ranges depend on the client size. Bars that appear or vanish resize the
        // viewport too and lead here again.
        m_view->UpdateScrollSizes();
    }
    void scrollContentsBy(int dx, int dy) override
    {
        // Only the uncovered strip is painted anew.
        viewport()->scroll(dx, dy);
    }

private:
    // Not owned: the view is this widget's parent and outlives it.
    CImageView* m_view;
};

// One set of callbacks for all views. A callback may be empty: the paste commands are then
// disabled, and the readout, annotation painting and menu replacement are passed over.
CImageView::Plugins& CImageView::Hooks()
{
    static Plugins plugins;
    return plugins;
}

// Modes out of range are ignored without a message. A view that has already built its handler for
// the mode keeps that one, since ModeHandler asks the factory only while the slot is empty.
void CImageView::SetModeFactory(int mode, ModeFactory factory)
{
    // Mode 0 is the view's own selection.
    if (mode > 0 && mode < kMouseModeCount)
        modeFactories()[std::size_t(mode)] = std::move(factory);
}

void CImageView::RegisterTemplate(CDocTemplate* imageTemplate)
{
    CImageDoc::RegisterTemplate(imageTemplate, [](CDocument* d) -> CView* {
        // A document of another class yields no view, so the caller can get null.
        auto* doc = qobject_cast<CImageDoc*>(d);
        return doc ? new CImageView(doc) : nullptr;
    });
}

// A null document is allowed: nothing is connected, the zoom falls back to ZoomUnit and the image
// rectangle stays empty.
CImageView::CImageView(CImageDoc* doc, QWidget* parent) : CView(doc, parent), m_area(new CImageScrollArea(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    // Focus given to the view must land on the scroll area, because that is where key and focus
    // events are caught.
    setFocusProxy(m_area);
    m_selection.Reset(this);
    if (doc) {
        connect(doc, &CImageDoc::documentUpdated, this, &CImageView::OnUpdate);
        connect(doc, &CImageDoc::zoomChanged, this, [this] {
            UpdateScrollSizes();
            Viewport()->update();
        });
    }
    RegisterCommands();
    UpdateScrollSizes();
}

CImageView::~CImageView()
{
    // Unfinished work is dropped here, while the handlers and the scroll area still exist: the
    // members go after this body, and the child widgets later still, with the base class.
    m_selection.Abandon();
    for (auto& h : m_modes)
        if (h)
            h->Abandon();
}

// Null when there is no document or it is of another class, so callers test the result.
CImageDoc* CImageView::GetDocument() const { return qobject_cast<CImageDoc*>(CView::GetDocument()); }

QWidget* CImageView::Viewport() const { return m_area->viewport(); }

// Handlers are built on first request and then kept in m_modes. The result is null for a mode out
// of range or one without a factory, and callers must allow for that.
CImageViewMode* CImageView::ModeHandler(int mode)
{
    if (mode == 0)
        return &m_selection;
    if (mode < 0 || mode >= kMouseModeCount)
        return nullptr;
    auto& handler = m_modes[std::size_t(mode)];
    if (!handler && modeFactories()[std::size_t(mode)])
        handler = modeFactories()[std::size_t(mode)](*this);
    return handler.get();
}

int CImageView::MouseMode() const { return CurrentMouseMode(); }

void CImageView::RegisterCommands()
{
    OnCommand(kCmdImageSnapWindow, [this] { OnSnap(); });
    // Zoom is stored in 256ths but SetZoomLevel takes a factor: 384 / 256.0 * 2 asks for 3.0.
    OnCommand(kCmdViewZoomIn, [this] {
        if (CImageDoc* d = GetDocument())
            d->SetZoomLevel(GetZoom() / 256.0 * 2);
    });
    OnCommand(kCmdViewZoomOut, [this] {
        if (CImageDoc* d = GetDocument())
            d->SetZoomLevel(GetZoom() / 256.0 * 0.5);
    });
    // The flag is read when the command runs, not when it is registered, so a print command run
    // during PrintFromAutomation shows no dialog.
    OnCommand(kCmdFilePrint, [this] { OnFilePrint(m_bPrintFromAutomation); });
    OnCommand(kCmdFilePrintPreview, [this] { OnFilePrintPreview(); });
    const auto pasteEnabled = [](CCmdUI& ui) { ui.Enable(bool(Hooks().startPaste)); };
    OnCommand(
        kCmdEditPasteToActiveWindow,
        [this] {
            ClearSelection();
            if (Hooks().startPaste)
                Hooks().startPaste(*this, false, 0);
        },
        pasteEnabled);
    // The distance from the first id is passed on as the overlay index, so these command ids must
    // stay in sequence.
    OnCommandRange(
        kCmdEditPasteToOverlay1, kCmdEditPasteToOverlay5,
        [this](int id) {
            ClearSelection();
            if (Hooks().startPaste)
                Hooks().startPaste(*this, true, id - kCmdEditPasteToOverlay1);
        },
        pasteEnabled);
}

// ---- Zoom and scrolling ----

int CImageView::GetZoom() const
{
    // Fixed point, where 256 means one screen pixel per image pixel. ClientToImage divides by this
    // value, so it must not be zero.
    const CImageDoc* d = GetDocument();
    return d ? d->Zoom() : imagedoc::ZoomUnit;
}

void CImageView::SetZoom(int zoom)
{
    if (CImageDoc* d = GetDocument())
        d->SetZoom(zoom);
    // The document tells every view when the zoom changed; an unchanged zoom still
    // gets its sizes and a repaint.
    UpdateScrollSizes();
    Viewport()->update();
}

QSize CImageView::ClientSize() const
{
    // An image that fits without scroll bars gets the whole area, even while the bars
    // are still up from the size before.
    const QSize whole = m_area->maximumViewportSize();
    // With an area of 400 by 300 and bars that leave 383 by 283, an image of 390 by 290 still gets
    // 400 by 300. Both scroll ranges then become zero and the bars can go; measured against the
    // smaller size, they would keep themselves up.
    if (m_rcImage.width() <= whole.width() && m_rcImage.height() <= whole.height())
        return whole;
    return Viewport()->size();
}

void CImageView::UpdateScrollSizes()
{
    const CImageDoc* d = GetDocument();
    const int zoom = GetZoom();
    // Set before ClientSize is called, which compares this rectangle with the area.
    m_rcImage = d ? QRect(0, 0, mulDiv(d->GetWidth(), zoom, 256), mulDiv(d->GetHeight(), zoom, 256)) : QRect();
    const QSize client = ClientSize();
    QScrollBar* h = m_area->horizontalScrollBar();
    QScrollBar* v = m_area->verticalScrollBar();
    // An image 1000 wide at zoom 128 is 500 on screen; with a client width of 300 the range is 0
    // to 200. A range that shrinks also pulls the current position back inside it.
    h->setRange(0, std::max(0, m_rcImage.width() - client.width()));
    v->setRange(0, std::max(0, m_rcImage.height() - client.height()));
    h->setPageStep(std::max(1, client.width()));
    v->setPageStep(std::max(1, client.height()));
    // The lower limit of 1 keeps the steps from becoming zero in a window less than 10 pixels wide
    // or high.
    h->setSingleStep(std::max(1, client.width() / 10));
    v->setSingleStep(std::max(1, client.height() / 10));
}

QPoint CImageView::ScrollPosition() const
{
    return {m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value()};
}

// Positions beyond the range are clamped by the scroll bars, so callers need not check them. The
// change of value is what moves the picture, through scrollContentsBy.
void CImageView::ScrollTo(const QPoint& position)
{
    m_area->horizontalScrollBar()->setValue(position.x());
    m_area->verticalScrollBar()->setValue(position.y());
}

bool CImageView::ImageFitsClient() const
{
    const QSize client = ClientSize();
    return client.width() >= m_rcImage.width() && client.height() >= m_rcImage.height();
}

void CImageView::ScrollBy(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    ScrollTo(ScrollPosition() + QPoint(dx, dy));
}

QPoint CImageView::GetAutoScrollDelta(const QPoint& client) const
{
    if (ImageFitsClient())
        return {};
    const QSize extent = ClientSize();
    // Inside the edge zone the step is 20, and past the edge it grows with the distance. For a
    // size of 200, 5 gives -20, -30 gives -50, 195 gives 20 and 230 gives 50; from 10 to 190
    // nothing scrolls. The low edge is tested first, so it wins in a very narrow window.
    const auto axis = [](int c, int size) {
        if (c < kEdgeZone)
            return std::min(c - kEdgeStep, -kEdgeStep);
        if (c > size - kEdgeZone)
            return std::max(c - size + kEdgeStep, kEdgeStep);
        return 0;
    };
    return {axis(client.x(), extent.width()), axis(client.y(), extent.height())};
}

void CImageView::AutoScrollToPoint(const QPoint& image)
{
    if (ImageFitsClient())
        return;
    // One call makes one step, so a drag has to call again to keep scrolling.
    const QPoint d = GetAutoScrollDelta(ImageToClient(image));
    ScrollBy(d.x(), d.y());
}

void CImageView::CenterOnImagePoint(const QPoint& image)
{
    if (!ImageFitsClient()) {
        const QPoint c = ImageToClient(image);
        const QSize client = ClientSize();
        ScrollBy(c.x() - client.width() / 2, c.y() - client.height() / 2);
    }
    // Converted again after scrolling: near the image border the scroll bars stop early and the
    // point does not reach the middle. This moves the user's real mouse pointer, even when the
    // image fits and nothing scrolled.
    QCursor::setPos(Viewport()->mapToGlobal(ImageToClient(image)));
}

// ---- Coordinates ----

QPoint CImageView::ScaleToView(const QPoint& p) const
{
    // 64 bits, so that coordinate times zoom cannot overflow before the division.
    const std::int64_t z = GetZoom();
    return {int(p.x() * z / 256), int(p.y() * z / 256)};
}

QRect CImageView::ImageRectToView(const QRect& r) const
{
    // Both corners map to the top left screen pixel of their image pixel. At zoom 512, image
    // columns 2 to 4 become 4 to 8, although the last one also covers 9.
    return spanning(ScaleToView(r.topLeft()), ScaleToView(r.bottomRight()));
}

QPoint CImageView::ImageToClient(const QPoint& p) const { return ScaleToView(p) - ScrollPosition(); }

QRect CImageView::ImageToClientRect(const QRect& r) const
{
    return spanning(ImageToClient(r.topLeft()), ImageToClient(r.bottomRight()));
}

QPoint CImageView::ClientToImage(const QPoint& client) const
{
    const QPoint s = ScrollPosition();
    const std::int64_t z = GetZoom();
    // Undoes scroll and zoom: client x 7 at scroll 100 and zoom 512 is 107 * 256 / 512 = 53.5, so
    // pixel 53. Client x -1 at scroll 0 gives -1, not 0. Nothing is clamped here, so callers can
    // get points outside the image.
    int x = int(floorDiv((std::int64_t(client.x()) + s.x()) * 256, z));
    int y = int(floorDiv((std::int64_t(client.y()) + s.y()) * 256, z));
    if (const CImageDoc* d = GetDocument(); d && d->GetBitmap() && d->GetBitmap()->IsAllocated())
        KitPointToBitmap(d->GetBitmap()->Record(), 0, &x, &y);
    return {x, y};
}

void CImageView::InvalidateImageRect(const QRect& image)
{
    QRect r = ImageToClientRect(image);
    // Makes up for the last pixel's own width, which ImageToClientRect leaves out. At zoom 512 an
    // end column of 4 maps to 8 and grows to 10, covering 8 and 9. Below 256 nothing is added.
    const int grow = GetZoom() / 256;
    r.setRight(r.right() + grow);
    r.setBottom(r.bottom() + grow);
    Viewport()->update(r);
}

// ---- Frame and cursor ----

void CImageView::SetViewCursor(const QCursor& cursor) { Viewport()->setCursor(cursor); }

void CImageView::SnapFrameToImage()
{
    CChildFrame* frame = GetParentFrame();
    if (!frame || frame->isMaximized() || frame->isMinimized())
        return;
    // Pending layout changes must be applied first, or the sizes measured below would be out of
    // date.
    if (QLayout* l = frame->layout())
        l->activate();
    if (QLayout* l = layout())
        l->activate();
    // What the frame needs around the image. The maximum viewport size is used so that scroll bars
    // now showing do not count as decoration. A frame of 420 by 340 around an area of 400 by 300
    // gives 20 by 40, so an image of 256 by 256 asks for 276 by 296.
    const QSize decoration = frame->size() - m_area->maximumViewportSize();
    QSize size = m_rcImage.size() + decoration;
    if (QMdiArea* mdi = frame->mdiArea()) {
        const QRect client = mdi->viewport()->rect();
        const QRect placed(frame->pos(), size);
        // Kept where it is and no larger than the client area: cutting it to the room left
        // beside a window placed far right would leave a new image a few pixels wide.
        if (!client.contains(placed.topLeft()) || !client.contains(placed.bottomRight()))
            size = size.boundedTo(client.size());
    }
    // Keeps the frame usable when the image is tiny or m_rcImage is empty.
    frame->resize(size.expandedTo(frame->minimumSizeHint()));
}

void CImageView::FitFrameToImage()
{
    // The document may have just been given another image at an unchanged zoom, which
    // tells the view nothing.
    UpdateScrollSizes();
    SnapFrameToImage();
}

void CImageView::OnSnap()
{
    CChildFrame* frame = GetParentFrame();
    if (frame && frame->isMaximized())
        return;
    SnapFrameToImage();
}

void CImageView::ClearSelection() { m_selection.Clear(); }

// Returns an id that CursorForId understands; 0 stands for the plain arrow.
int CImageView::CursorIdForMode(int mode, int windowSize, int windowShape)
{
    switch (mode) {
    case 1:
        return 158;
    case 2:
        return 177;
    case 3: {
        static constexpr int table[20] = {187, 188, 189, 190, 191, 192, 193, 194, 195, 196,
                                          187, 197, 198, 199, 200, 201, 202, 203, 204, 205};
        // The first ten entries serve shape 0, the last ten shape 1. Size 3 with shape 1 is index
        // 13, id 199. Size 0 gives 187 for both shapes. The clamps keep the index within the
        // table.
        const int index = std::clamp(windowSize, 0, 9) + 10 * std::clamp(windowShape, 0, 1);
        return table[index];
    }
    case 4:
    case 5:
        return 186;
    case 6:
        return 161;
    case 10:
        return 215;
    case 11:
        return 216;
    default:
        return 0;
    }
}

QCursor CImageView::CursorForId(int id)
{
    if (id == 0)
        return QCursor(Qt::ArrowCursor);
    // Paste placement: the desktop's own cursor for moving a thing.
    if (id == 158)
        return QCursor(Qt::SizeAllCursor);
    constexpr int side = 32, c = 15;
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    {
        // The painter lives in its own block because it must finish before the pixmap is made into
        // a cursor.
        QPainter p(&pm);
        // Black strokes on a white halo, visible on any image.
        const auto stroke = [&p](const std::function<void()>& shape) {
            p.setPen(QPen(Qt::white, 3));
            shape();
            p.setPen(QPen(Qt::black, 1));
            shape();
        };
        // The arms stop 3 pixels short of the centre, so the pixel being pointed at stays visible.
        const auto cross = [&p] {
            p.drawLine(c, 2, c, c - 3);
            p.drawLine(c, c + 3, c, side - 3);
            p.drawLine(2, c, c - 3, c);
            p.drawLine(c + 3, c, side - 3, c);
        };
        p.setBrush(Qt::NoBrush);
        if (id >= 187 && id <= 205) {
            // The measuring window: squares for 187..196, circles for 197..205.
            const bool circle = id >= 197;
            // Turns the id back into the window size of CursorIdForMode: 199 is a circle of size
            // 3, 190 a square of size 3, both with r = 4.
            const int size = circle ? id - 196 : id - 187;
            const int r = size + 1;
            stroke([&] {
                if (circle)
                    p.drawEllipse(QPoint(c, c), r, r);
                else
                    p.drawRect(c - r, c - r, 2 * r, 2 * r);
                p.drawLine(c, c - r - 6, c, c - r - 2);
                p.drawLine(c, c + r + 2, c, c + r + 6);
                p.drawLine(c - r - 6, c, c - r - 2, c);
                p.drawLine(c + r + 2, c, c + r + 6, c);
            });
        } else {
            stroke(cross);
            stroke([&] {
                switch (id) {
                case 177: // fill: a drop under the cross
                    p.drawEllipse(QPoint(c + 8, c + 8), 3, 3);
                    break;
                case 161: // splice point: a ring
                    p.drawEllipse(QPoint(c, c), 5, 5);
                    break;
                case 215: // overlay pen
                    p.drawLine(c + 4, c - 4, c + 12, c - 12);
                    break;
                case 216: // grid
                    p.drawRect(c + 4, c + 4, 8, 8);
                    p.drawLine(c + 8, c + 4, c + 8, c + 12);
                    p.drawLine(c + 4, c + 8, c + 12, c + 8);
                    break;
                // Ids without a mark of their own, such as 186, show the cross alone.
                default:
                    break;
                }
            });
        }
    }
    // The hot spot is the centre of the drawing, so the point clicked is the one the cross or
    // window surrounds.
    return QCursor(pm, c, c);
}

void CImageView::UpdateCursor()
{
    // The options are read on each call, so a new window size or shape shows at the next mouse
    // move.
    const int id = CursorIdForMode(MouseMode(), OptClamped(IntOpt::CursorWindowSize, 0, 9),
                                   OptClamped(IntOpt::CursorWindowShape, 0, 1));
    SetViewCursor(CursorForId(id));
}

// False means the pointer is outside the viewport, and *imagePoint is then left alone. True does
// not mean it is over the image: the background counts as well. A null imagePoint asks only for
// the test.
bool CImageView::ImagePointUnderCursor(QPoint* imagePoint) const
{
    const QPoint c = Viewport()->mapFromGlobal(QCursor::pos());
    if (!Viewport()->rect().contains(c))
        return false;
    if (imagePoint)
        *imagePoint = ClientToImage(c);
    return true;
}

void CImageView::OnInitialUpdate()
{
    // Must come before the snap, because it computes the m_rcImage that the frame is fitted to.
    SetZoom(imagedoc::ZoomUnit);
    SnapFrameToImage();
}

void CImageView::OnUpdate(int)
{
    // Palettes need no realising on true-colour displays; sizes are cheap to recompute.
    UpdateScrollSizes();
    Viewport()->update();
}

// ---- Painting ----

void CImageView::PaintBackground(QPainter& painter, const QRect& clip, const QRect& image)
{
    // Only what lies outside the image is filled, so the image area is not painted twice and does
    // not flicker. An empty image rectangle leaves the whole clip to fill.
    const QRegion outside = QRegion(clip) - QRegion(image);
    if (outside.isEmpty())
        return;
    const QColor colour(std::clamp(Opt(IntOpt::BackgroundRed), 0, 255), std::clamp(Opt(IntOpt::BackgroundGreen), 0, 255),
                        std::clamp(Opt(IntOpt::BackgroundBlue), 0, 255));
    for (const QRect& r : outside)
        painter.fillRect(r, colour);
}

void CImageView::PaintOverlays(QPainter& painter, const QRect& clip)
{
    // Not checked for null: Draw calls this only once it has an image.
    CImageDoc* d = GetDocument();
    // The whole image, not just the visible part, so that the scale stays the same whatever the
    // clip is.
    const KitRect destination = toKit(m_rcImage.translated(-ScrollPosition()));
    for (int i = 0; i < kOverlayCount; ++i) {
        CTeskOverlay* plane = d->PlaneAt(i);
        if (!plane || !plane->Exists() || !plane->IsShown())
            continue;
        KitRect extent;
        plane->GetExtent(&extent);
        if (extent.bottom <= extent.top)
            continue;
        // Only the rows that hold set pixels; a pixel more each way, since a row's first
        // and last screen lines round differently from the nearest-pixel sampling.
        const int top = ScaleToView({0, extent.top}).y() - ScrollPosition().y() - 1;
        // With rows 10 to 20, zoom 512 and no scrolling, the band runs from 19 to 41.
        const int bottom = ScaleToView({0, extent.bottom}).y() - ScrollPosition().y() + 1;
        const QRect rows = QRect(clip.left(), top, clip.width(), bottom - top) & clip;
        if (rows.isEmpty())
            continue;
        const KitRect kitClip = toKit(rows);
        KitEffectPaintBitmap(&painter, plane->Record(), nullptr, &destination, &kitClip);
    }
}

void CImageView::Draw(QPainter& painter, const QRect& clip)
{
    CImageDoc* d = GetDocument();
    // A document between its contents (freed, not yet rebuilt) shows background only.
    const bool hasImage = d && d->GetBitmap() && d->GetBitmap()->IsAllocated() && !m_rcImage.isEmpty();
    PaintBackground(painter, clip, hasImage ? m_rcImage.translated(-ScrollPosition()) : QRect());
    if (!hasImage)
        return;
    // The zoom in the title is always current.
    d->RefreshTitle();
    int flags = 0;
    if (Opt(IntOpt::FastPaint))
        flags |= kit::DisplayFastPaint;
    if (Opt(IntOpt::FavorBlack))
        flags |= kit::DisplayFavorBlack;
    if (Opt(IntOpt::Dithering))
        flags |= kit::DisplayDither;
    // The mode outlives this call, so the earlier value is put back at the end. A return added in
    // between would leave this view's options in force for later painting.
    const int saved = KitSetDisplayMode(kPaintModeMask, flags);
    const QRect imageClip = clip & m_rcImage.translated(-ScrollPosition());
    if (!imageClip.isEmpty()) {
        const KitRect destination = toKit(m_rcImage.translated(-ScrollPosition()));
        const KitRect kitClip = toKit(imageClip);
        KitPaintBitmap(&painter, d->GetBitmap()->Record(), nullptr, &destination, &kitClip);
        PaintOverlays(painter, imageClip);
    }
    // Annotations and marks get the full clip, not the image's part, and come after the image and
    // overlays so that they lie on top. Every handler built so far paints its marks, not just that
    // of the current mode.
    if (Hooks().paintAnnotations)
        Hooks().paintAnnotations(*this, painter, clip);
    m_selection.PaintMarks(painter, clip);
    for (auto& h : m_modes)
        if (h)
            h->PaintMarks(painter, clip);
    KitSetDisplayMode(kPaintModeMask, saved);
}

// ---- Mouse and keys ----

CViewMouse CImageView::MouseOf(const QPoint& client, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const
{
    return {ViewMouseFlags(buttons, modifiers), client, ClientToImage(client)};
}

void CImageView::OnMousePress(QMouseEvent* e)
{
    const int mode = MouseMode();
    // A change of mode is noticed at the next press, and only then is the old handler told to
    // abandon its work. Moves and releases already go to the new mode's handler before that.
    if (mode != m_lastMode) {
        if (CImageViewMode* old = ModeHandler(m_lastMode))
            old->Abandon();
        m_lastMode = mode;
    }
    CViewMouse m = MouseOf(e->position().toPoint(), e->buttons(), e->modifiers());
    if (e->type() == QEvent::MouseButtonDblClick)
        m.flags |= viewmouse::DoubleClick;
    CImageViewMode* h = ModeHandler(mode);
    if (e->button() == Qt::LeftButton) {
        if (h)
            h->OnLButtonDown(m);
    } else if (e->button() == Qt::RightButton) {
        // Trace measurement, annotation and overlay drawing keep the right button.
        if (mode == kModeTrace || mode == kModeAnnotation || mode == kModeOverlayDraw) {
            if (h)
                h->OnRButtonDown(m);
        } else {
            ShowObjectMenu(m.image, e->globalPosition().toPoint());
        }
    }
    e->accept();
}

void CImageView::OnMouseMove(QMouseEvent* e)
{
    const int mode = MouseMode();
    const CViewMouse m = MouseOf(e->position().toPoint(), e->buttons(), e->modifiers());
    // Called for the background too, so the point may lie outside the image.
    if (Hooks().cursorReadout)
        Hooks().cursorReadout(*this, m.image);
    if (mode != kModeAnnotation)
        UpdateCursor();
    if (CImageViewMode* h = ModeHandler(mode))
        h->OnMouseMove(m);
    e->accept();
}

void CImageView::OnMouseRelease(QMouseEvent* e)
{
    // On a release, Qt's buttons() no longer includes the button let go, so OnLButtonUp sees no
    // LButton flag for it.
    const CViewMouse m = MouseOf(e->position().toPoint(), e->buttons(), e->modifiers());
    if (CImageViewMode* h = ModeHandler(MouseMode())) {
        if (e->button() == Qt::LeftButton)
            h->OnLButtonUp(m);
        else if (e->button() == Qt::RightButton)
            h->OnRButtonUp(m);
    }
    e->accept();
}

// Returning false hands the key back to the scroll area for its default handling.
bool CImageView::OnKey(QKeyEvent* e)
{
    // Manual measurement takes keys; the annotation tool works on the window itself.
    const int mode = MouseMode();
    if (mode != kModeTrace && mode != kModeAnnotation)
        return false;
    CImageViewMode* h = ModeHandler(mode);
    return h && h->OnKeyDown(e);
}

void CImageView::OnFocus(bool gained)
{
    const int mode = MouseMode();
    if (mode != kModeTrace)
        return;
    if (CImageViewMode* h = ModeHandler(mode))
        h->OnFocusChanged(gained);
}

void CImageView::ShowObjectMenu(const QPoint& image, const QPoint& global)
{
    // A guarded pointer, which turns null if the document is destroyed while the menu is open.
    QPointer<CImageDoc> doc = GetDocument();
    if (!doc)
        return;
    // Belongs to the document, so it must not be used once the menu has run.
    CObjectMap& map = doc->ObjectMap();
    if (!map.HasLabels()) {
        ReportError(kMsgObjectsNotMeasured);
        return;
    }
    if (!map.IsObjectAt(image.x(), image.y())) {
        ShowAndLogError(FormatMessageText(StringTable::Get(kMsgNoObjectAt), {image.x(), image.y()}), kMsgNoObjectAt);
        return;
    }
    // The command's run() takes no argument, so the clicked point is left with the document
    // beforehand.
    doc->SetContextObject(image);
    QMenu menu(this);
    QAction* eliminate =
        menu.addAction(FormatMessageText(StringTable::Get(kTextEliminateObject), {map.GetObjectRowAt(image.x(), image.y()) + 1}));
    eliminate->setData(kCmdEliminateObject);
    const CCmdTarget::Entry* entry = doc->FindCommand(kCmdEliminateObject);
    eliminate->setEnabled(entry && entry->run);
    // Null when the menu is dismissed, which the comparison below treats as not chosen.
    QAction* chosen = Hooks().execMenu ? Hooks().execMenu(menu, global) : menu.exec(global);
    // The menu ran its own loop: the document may be gone.
    if (chosen != eliminate || !doc)
        return;
    // Looked up again instead of reusing entry, since the commands may have changed while the menu
    // was open.
    if (const CCmdTarget::Entry* e = doc->FindCommand(kCmdEliminateObject); e && e->run)
        e->run();
}

// ---- Printing ----

int CImageView::PrintTo(QPrinter& printer, bool record)
{
    CImageDoc* d = GetDocument();
    if (!d || !d->GetBitmap() || !d->GetBitmap()->IsAllocated())
        return ReportError(kMsgUnknownError);
    // The print uses a separately built bitmap, not the document's own; burnAnnotations is handed
    // on for that build.
    m_pPrintBitmap = BuildPrintBitmap(*d, Hooks().burnAnnotations);
    if (!m_pPrintBitmap)
        return ReportError(kMsgUnknownError);
    QPainter painter;
    if (!painter.begin(&printer))
        return ReportError(kMsgUnknownError);
    // Set only after the last early return, so that failures above leave the display mode as it
    // was.
    const int saved = KitSetDisplayMode(kPrintModeMask, kPrintModeFlags);
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const UtilRect printable =
        ComputePrintableRect(paper.width(), paper.height(), page.width(), page.height(), printer.resolution(),
                             printer.resolution(), Opt(IntOpt::MarginLeft), Opt(IntOpt::MarginTop),
                             Opt(IntOpt::MarginRight), Opt(IntOpt::MarginBottom));
    const UtilRect fit = FitPrintRect(printable, m_pPrintBitmap->Width(), m_pPrintBitmap->Height());
    // An empty fit skips the painting only: the job still ends normally and is recorded if asked
    // for.
    if (fit.right > fit.left && fit.bottom > fit.top) {
        const KitRect destination{fit.left, fit.top, fit.right, fit.bottom};
        KitPaintBitmap(&painter, m_pPrintBitmap->Record(), nullptr, &destination, nullptr);
    }
    painter.end();
    KitSetDisplayMode(kPrintModeMask, saved);
    if (record)
        return RecordCall(d->GetAutomationName(), QStringLiteral("Print"));
    return 0;
}

int CImageView::OnFilePrint(bool direct)
{
    QPrinter& printer = ProgramPrinter();
    // Without an installed prompt, a print that is not direct counts as cancelled. The prompt gets
    // the same printer object that PrintTo then uses, so settings made there apply.
    if (!direct && (!PrintDialogPrompt() || !PrintDialogPrompt()(printer, this)))
        return kMsgCancelled;
    return PrintTo(printer);
}

void CImageView::OnFilePrintPreview()
{
    // A preview is no print: nothing is recorded.
    if (PreviewRunner())
        PreviewRunner()(ProgramPrinter(), this, [this](QPrinter* p) {
            if (p)
                PrintTo(*p, false);
        });
}

int CImageView::PrintFromAutomation()
{
    // Holds for the length of this print only, so that later print commands prompt again.
    m_bPrintFromAutomation = true;
    const int rc = OnFilePrint(true);
    m_bPrintFromAutomation = false;
    return rc;
}
