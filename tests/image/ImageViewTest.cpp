// The image view: coordinates, scrolling, zoom, painting, the frame and the cursors.
#include "ImageViewFixture.h"

#include <QMdiArea>
#include <QPaintEvent>
#include <QScrollBar>

using namespace imageviewtest;

namespace {

// Collects what the window is asked to paint.
class PaintRegions : public QObject {
public:
    // The filter stays installed for the object's lifetime, so a scope that creates a PaintRegions
    // collects just the paints delivered inside it. The widget must outlive the object, because
    // the destructor calls it again.
    explicit PaintRegions(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintRegions() override { m_widget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Regions are united, so several paint events for one change add up to a single region
        // whose bounding rectangle can be compared. Returning false lets the event go on to the
        // widget, which still paints itself.
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
    QRegion painted;

private:
    QWidget* m_widget;
};

// Delivers what is queued, paints once synchronously, then delivers what that caused, so that
// paints left over from opening, sizing or zooming are not counted by a PaintRegions created
// afterwards.
void settle(QWidget* w)
{
    QCoreApplication::processEvents();
    w->repaint();
    QCoreApplication::processEvents();
}

TEST_F(ImageViewTest, ClientPointsMapToImagePointsThroughZoomAndScroll)
{
    CImageDoc* doc = patternImage(2000, 2000);
    ASSERT_NE(doc, nullptr);
    CImageView* view = viewOf(doc);
    ASSERT_NE(view, nullptr);
    setClientSize(view, 300, 200);
    // Zoom counts in 256ths, so 256 is one to one. The scroll position is added to the client
    // point and the sum multiplied by 256 / zoom: at 512, scrolled by 100, client x 1 gives 101 /
    // 2 = 50. The result rounds down, not towards zero: at 1024, -5 / 4 = -1.25 becomes -2.
    // Rounding towards zero would put points just outside the image on its first row or column.
    struct Case {
        int zoom;
        QPoint scroll, client, image;
    } cases[] = {
        {128, {0, 0}, {10, 10}, {20, 20}},
        {384, {0, 0}, {10, 10}, {6, 6}},     // truncated
        {256, {30, 40}, {10, 10}, {40, 50}},
        {512, {100, 0}, {1, 3}, {50, 1}},
        {512, {0, 0}, {-1, -1}, {-1, -1}},   // left of and above the image stays outside
        {1024, {0, 0}, {-5, 3}, {-2, 0}},
        {256, {0, 0}, {-1, 0}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " client " << c.client.x() << "," << c.client.y());
        view->SetZoom(c.zoom);
        view->ScrollTo(c.scroll);
        ASSERT_EQ(view->ScrollPosition(), c.scroll);
        EXPECT_EQ(view->ClientToImage(c.client), c.image);
    }
    // Image to client scales alone and truncates.
    view->SetZoom(384);
    view->ScrollTo({5, 7});
    // At 1.5x the point (3, 5) scales to (4.5, 7.5), cut to (4, 7); taking off the scroll position
    // (5, 7) leaves (-1, 0). The rectangle's inclusive corner (10, 10) goes the same way: (15, 15)
    // less (5, 7) is (10, 8).
    EXPECT_EQ(view->ScaleToView({3, 5}), QPoint(4, 7));
    EXPECT_EQ(view->ImageToClient({3, 5}), QPoint(-1, 0));
    EXPECT_EQ(view->ImageToClientRect(QRect(QPoint(3, 5), QPoint(10, 10))), QRect(QPoint(-1, 0), QPoint(10, 8)));
}

TEST_F(ImageViewTest, AutoScrollStepsNearTheEdgesOnlyWhenTheImageDoesNotFit)
{
    CImageDoc* doc = patternImage(100, 80);
    CImageView* view = viewOf(doc);
    setClientSize(view, 300, 200);
    ASSERT_TRUE(view->ImageFitsClient());
    for (const QPoint p : {QPoint(5, 5), QPoint(-30, 100), QPoint(299, 199), QPoint(400, -40)})
        EXPECT_EQ(view->GetAutoScrollDelta(p), QPoint()) << p.x() << "," << p.y();

    view->SetZoom(2048);
    ASSERT_FALSE(view->ImageFitsClient());
    const int w = view->Viewport()->width(), h = view->Viewport()->height();
    // Within ten pixels of an edge the step is 20, and a point outside adds its distance: 30
    // pixels out gives 20 + 30 = 50. The band is exact: x = 9 scrolls and x = 10 does not. The
    // axes are independent, so a point past a corner scrolls both ways.
    struct Case {
        QPoint client, delta;
    } cases[] = {
        {{5, 100}, {-20, 0}},
        {{-30, 100}, {-50, 0}},
        {{9, 100}, {-20, 0}},
        {{10, 100}, {0, 0}},
        {{w - 5, 100}, {20, 0}},
        {{w + 30, 100}, {50, 0}},
        {{100, 5}, {0, -20}},
        {{100, h + 30}, {0, 50}},
        {{-30, h + 30}, {-50, 50}},
        {{100, 100}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->GetAutoScrollDelta(c.client), c.delta) << c.client.x() << "," << c.client.y();

    // At 8x a client point on a pixel boundary goes to the image and back unchanged.
    view->ScrollTo({200, 200});
    ASSERT_EQ(view->ScrollPosition(), QPoint(200, 200));
    // Client (-32, 40) plus the scroll position is (168, 240), which at 8x is image point (21,
    // 30). Mapped back it is again 32 pixels left of the client, so x moves by 20 + 32 = 52, while
    // y = 40 lies outside the edge band and stays.
    view->AutoScrollToPoint(view->ClientToImage({-32, 40}));
    EXPECT_EQ(view->ScrollPosition(), QPoint(200 - 52, 200));
    view->ScrollBy(0, 0);
    EXPECT_EQ(view->ScrollPosition(), QPoint(148, 200));
}

TEST_F(ImageViewTest, ZoomSetsScrollSizesTitleAndCommands)
{
    CImageDoc* doc = patternImage(301, 200);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 150);
    view->SetZoom(128);
    // The zoomed size rounds to the nearest pixel, as the scroll sizes do.
    EXPECT_EQ(view->ImageRect(), QRect(0, 0, 151, 100));
    EXPECT_EQ(view->GetZoom(), 128);

    const CCmdTarget::Entry* zoomIn = view->FindCommand(3006);
    const CCmdTarget::Entry* zoomOut = view->FindCommand(3007);
    ASSERT_TRUE(zoomIn && zoomOut);
    zoomIn->run();
    zoomIn->run();
    EXPECT_EQ(doc->Zoom(), 512);
    EXPECT_EQ(view->ImageRect(), QRect(0, 0, 602, 400));
    // The bar's maximum is the zoomed width less the visible width, so adding the viewport gives
    // the whole 602, whatever room a vertical bar takes.
    EXPECT_EQ(view->Viewport()->width() + view->findChild<QAbstractScrollArea*>()->horizontalScrollBar()->maximum(), 602);
    EXPECT_TRUE(doc->GetTitle().contains("(2x)")) << doc->GetTitle().toStdString();
    zoomOut->run();
    zoomOut->run();
    zoomOut->run();
    EXPECT_EQ(doc->Zoom(), 64);
    EXPECT_TRUE(doc->GetTitle().contains("(0.25x)")) << doc->GetTitle().toStdString();

    // At the limits the zoom stays.
    view->SetZoom(8192);
    zoomIn->run();
    EXPECT_EQ(doc->Zoom(), 8192);
    view->SetZoom(8);
    zoomOut->run();
    EXPECT_EQ(doc->Zoom(), 8);
}

TEST_F(ImageViewTest, PaintShowsTheZoomedImageAndTheBackgroundOutsideIt)
{
    CImageDoc* doc = patternImage(8, 6);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 150);
    view->SetZoom(512);
    const QImage out = render(view);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(out.pixel(x, y), rgbOf(PatternColor(x / 2, y / 2))) << x << "," << y;
    // Right of and below the image, nothing else.
    for (const QPoint p : {QPoint(16, 0), QPoint(16, 11), QPoint(0, 12), QPoint(199, 149), QPoint(100, 5)})
        EXPECT_EQ(out.pixel(p), background()) << p.x() << "," << p.y();

    // The window paints what Draw paints.
    const QImage grabbed = view->Viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grabbed.size(), out.size());
    EXPECT_EQ(grabbed, out);
}

TEST_F(ImageViewTest, PaintFollowsTheScrollPosition)
{
    CImageDoc* doc = patternImage(400, 300);
    CImageView* view = viewOf(doc);
    setClientSize(view, 120, 90);
    view->SetZoom(768);
    // Neither offset is a multiple of three, so the client area starts inside an image pixel: 301
    // / 3 = 100 and 152 / 3 = 50. One pixel further, x 302 still belongs to column 100 but y 153
    // begins row 51. Painting that started at whole image pixels would fail here.
    view->ScrollTo({301, 152});
    const QImage out = render(view);
    const QPoint corner(out.width() - 1, out.height() - 1);
    for (const QPoint c : {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2), QPoint(50, 40), corner}) {
        // Each image pixel covers three screen pixels.
        const QPoint v = c + view->ScrollPosition();
        EXPECT_EQ(out.pixel(c), rgbOf(PatternColor(v.x() / 3, v.y() / 3))) << c.x() << "," << c.y();
    }
}

TEST_F(ImageViewTest, ScrollingAndInvalidatingRepaintOnlyWhatChanged)
{
    CImageDoc* doc = patternImage(2000, 2000);
    CImageView* view = viewOf(doc);
    setClientSize(view, 300, 200);
    view->SetZoom(512);
    QWidget* vp = view->Viewport();
    settle(vp);
    {
        PaintRegions regions(vp);
        view->ScrollBy(0, 10);
        QCoreApplication::processEvents();
        // The rest is moved on the screen, not painted again.
        EXPECT_EQ(regions.painted.boundingRect(), QRect(0, vp->height() - 10, vp->width(), 10));
    }
    {
        PaintRegions regions(vp);
        // The corners are given in reverse. Put in order they are (2, 8) and (4, 10), at 2x (4,
        // 16) and (8, 20), and less the scroll position (4, 6) and (8, 10). Two more pixels for
        // the last image pixel give (10, 12).
        view->InvalidateImageRect(QRect(QPoint(4, 10), QPoint(2, 8)));
        QCoreApplication::processEvents();
        // Normalised, with the last pixel's width at 2x; scrolled by 10 lines.
        EXPECT_EQ(regions.painted.boundingRect(), QRect(QPoint(4, 6), QPoint(10, 12)));
    }
}

TEST_F(ImageViewTest, ShownPlanesCoverOnlyTheirSetPixelsAndHiddenPlanesNothing)
{
    CImageDoc* doc = patternImage(10, 10);
    CImageView* view = viewOf(doc);
    setClientSize(view, 100, 100);
    view->SetZoom(512);
    CTeskOverlay* hidden = doc->GetOverlay(0);
    CTeskOverlay* shown = doc->GetOverlay(2);
    ASSERT_TRUE(hidden && shown);
    // The hidden plane's pixel lies inside the area compared below, at client 2 to 3 each way, so
    // the loop would see it if hiding had no effect.
    hidden->SetPixel(1, 1);
    hidden->Hide();
    shown->SetPixel(4, 6);
    shown->SetPixel(9, 9);
    ASSERT_TRUE(shown->IsShown());
    const QRgb planeColour = rgbOf(shown->GetColor());
    const QImage out = render(view);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const QPoint image(x / 2, y / 2);
            const bool set = image == QPoint(4, 6) || image == QPoint(9, 9);
            ASSERT_EQ(out.pixel(x, y), set ? planeColour : rgbOf(PatternColor(image.x(), image.y()))) << x << "," << y;
        }

    // A plane that exists but holds nothing changes nothing either.
    shown->Free();
    CTeskOverlay* empty = doc->GetOverlay(3);
    ASSERT_TRUE(empty && empty->IsShown());
    const QImage clean = render(view);
    EXPECT_EQ(clean.pixel(8, 12), rgbOf(PatternColor(4, 6)));
}

TEST_F(ImageViewTest, SixteenBitImagesPaintThroughTheirSignificantBits)
{
    CImageDoc* doc = newImage();
    CTeskBitmap b;
    ASSERT_EQ(KitCreateBitmap(b.Record(), 0, 4, 1, 12, kit::OrderGray), kit::Ok);
    const std::uint16_t values[] = {0, 1024, 2048, 4095};
    for (int x = 0; x < 4; ++x) {
        // The 12 significant bits sit at the top of each 16-bit sample, hence the shift by 4. The
        // high byte is then the grey to expect: 1024 << 4 is 16384, and 16384 / 256 = 64; 4095 <<
        // 4 is 65520, which gives 255.
        const std::uint16_t raw = std::uint16_t(values[x] << 4);
        std::memcpy(b.Record()->row(0) + 2 * x, &raw, 2);
    }
    ASSERT_EQ(doc->ReplaceImage(&b), 0);
    CImageView* view = viewOf(doc);
    setClientSize(view, 100, 100);
    const QImage out = render(view);
    EXPECT_EQ(qGray(out.pixel(0, 0)), 0);
    EXPECT_NEAR(qGray(out.pixel(1, 0)), 64, 1);
    EXPECT_NEAR(qGray(out.pixel(2, 0)), 128, 1);
    EXPECT_EQ(qGray(out.pixel(3, 0)), 255);
}

TEST_F(ImageViewTest, AViewWithoutPixelsPaintsOnlyTheBackground)
{
    CImageDoc* doc = newImage();
    CImageView* view = viewOf(doc);
    // The view is created first and the pixels are freed under it, so painting and mapping have to
    // cope with a bitmap that has gone.
    doc->FreeContents();
    const QImage out = render(view);
    EXPECT_EQ(out.pixel(0, 0), background());
    EXPECT_EQ(out.pixel(out.width() - 1, out.height() - 1), background());
    EXPECT_EQ(view->ClientToImage({3, 4}), QPoint(3, 4));
}

TEST_F(ImageViewTest, SnapFitsTheFrameToTheImageExceptWhenMaximised)
{
    CImageDoc* doc = patternImage(300, 200);
    CImageView* view = viewOf(doc);
    CChildFrame* f = view->GetParentFrame();
    f->move(0, 0);
    setClientSize(view, 500, 450);
    view->OnSnap();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Viewport()->size(), QSize(300, 200));

    view->SetZoom(512);
    view->FitFrameToImage();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->Viewport()->size(), QSize(600, 400));

    // A frame that would reach past the client area keeps its place and is cut to it.
    view->SetZoom(2048);
    view->OnSnap();
    QCoreApplication::processEvents();
    const QRect client = f->mdiArea()->viewport()->rect();
    EXPECT_TRUE(client.contains(f->geometry())) << f->width() << "x" << f->height();
    EXPECT_EQ(f->pos(), QPoint(0, 0));

    f->showMaximized();
    QCoreApplication::processEvents();
    // Taken after the events, so that it is the size the maximised frame settled at. At the zoom
    // set next the image is just 300 by 200, so a snap that ignored the maximised state would
    // change the frame.
    const QSize maximised = f->size();
    view->SetZoom(256);
    view->OnSnap();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->isMaximized());
    EXPECT_EQ(f->size(), maximised);
}

TEST_F(ImageViewTest, CentreOnImagePointScrollsItToTheMiddle)
{
    CImageDoc* doc = patternImage(1000, 800);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 100);
    const QSize c = view->Viewport()->size();
    view->CenterOnImagePoint({500, 400});
    EXPECT_EQ(view->ScrollPosition(), QPoint(500 - c.width() / 2, 400 - c.height() / 2));
    EXPECT_EQ(view->ImageToClient({500, 400}), QPoint(c.width() / 2, c.height() / 2));

    // An image that fits does not move.
    view->SetZoom(32);
    view->CenterOnImagePoint({900, 700});
    EXPECT_EQ(view->ScrollPosition(), QPoint(0, 0));
}

TEST_F(ImageViewTest, CursorsFollowTheMouseMode)
{
    // In the rows for mode 3 the cursor depends on size and shape. Size 0 gives 187 for both
    // shapes. Otherwise shape 0 adds the size to 187, so 9 gives 196, and shape 1 adds it to 196,
    // so 1 gives 197 and 9 gives 205. Size 42 with shape 7 ends at the same 205, and modes such as
    // -1 and 12 give 0.
    struct Case {
        int mode, size, shape, id;
    } cases[] = {
        {0, 0, 0, 0},     {1, 0, 0, 158},   {2, 0, 0, 177},   {3, 0, 0, 187},  {3, 9, 0, 196},
        {3, 0, 1, 187},   {3, 1, 1, 197},   {3, 9, 1, 205},   {3, 42, 7, 205}, {4, 0, 0, 186},
        {5, 0, 0, 186},   {6, 0, 0, 161},   {7, 0, 0, 0},     {8, 0, 0, 0},    {9, 0, 0, 0},
        {10, 0, 0, 215},  {11, 0, 0, 216},  {12, 0, 0, 0},    {-1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CImageView::CursorIdForMode(c.mode, c.size, c.shape), c.id) << c.mode << " " << c.size << " " << c.shape;

    CImageDoc* doc = patternImage(50, 50);
    CImageView* view = viewOf(doc);
    // The mode is an option outside the view, so UpdateCursor is called after each change. Mode 2
    // has a cursor of its own, 177 in the table; mode 0 has none and shows the arrow.
    Opt(IntOpt::Mode) = 2;
    view->UpdateCursor();
    EXPECT_EQ(view->Viewport()->cursor().shape(), Qt::BitmapCursor);
    Opt(IntOpt::Mode) = 0;
    view->UpdateCursor();
    EXPECT_EQ(view->Viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ImageViewTest, DocumentUpdatesReachTheView)
{
    CImageDoc* doc = patternImage(20, 10);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 150);
    // Nothing is called on the view between the turn and the checks, so it must learn the new
    // size, 10 by 20, from the document. Client x 10 is the first column outside, and (9, 19) is
    // the last image pixel.
    ASSERT_EQ(doc->Rotate(90, true, 0, 0, 0), 0);
    EXPECT_EQ(view->ImageRect(), QRect(0, 0, 10, 20));
    const QImage out = render(view);
    EXPECT_EQ(out.pixel(10, 0), background());
    EXPECT_NE(out.pixel(9, 19), background());
}

} // namespace

TEST_F(ImageViewTest, AWindowPlacedFarRightSnapsToItsImageNotToTheRoomBesideIt)
{
    CImageDoc* doc = patternImage(300, 200);
    CImageView* view = viewOf(doc);
    CChildFrame* f = view->GetParentFrame();
    ASSERT_TRUE(f && f->mdiArea());
    const QRect client = f->mdiArea()->viewport()->rect();
    // Just 60 by 40 pixels of the client area remain right of and below this position. The
    // viewport must still reach the image's 300 by 200 instead of being cut to that room; a larger
    // one is accepted.
    f->move(client.width() - 60, client.height() - 40);
    view->OnSnap();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->pos(), QPoint(client.width() - 60, client.height() - 40)) << "snapping never moves the window";
    EXPECT_GE(view->Viewport()->width(), 300);
    EXPECT_GE(view->Viewport()->height(), 200);
}
