// Drawing into planes from macros and by mouse: the one-pixel and wide pens, coordinates
// far outside the plane, grids with their spacing and the narrow-grid refusal, and the
// draw and grid mouse modes with their undo snapshots.
#include "ImageViewFixture.h"

#include "core/MessageIds.h"
#include "image/OverlayDrawMode.h"
#include "image/OverlayDrawing.h"
#include "image/OverlayGridMode.h"
#include "image/OverlayMouseModes.h"

#include "PlaneArt.h"
#include "PlanePixels.h"

#include <climits>

using namespace imageviewtest;
using planetest::Block;
using planetest::Pixels;
using planetest::SetPixels;

namespace {

// Fixture for drawing by call and by mouse. Expected results are sets of points, so a plane is
// compared as a whole and a stray pixel fails a test just as a missing one does.
class OverlayDrawingTest : public ImageViewTest {
protected:
    // Both options steer the drawing, so they get fixed values after the base set-up: the mouse
    // modes draw into the first plane, and a cursor window size of 0 gives the one-pixel pen.
    void SetUp() override
    {
        ImageViewTest::SetUp();
        Opt(IntOpt::SourceOverlay) = 0;
        Opt(IntOpt::CursorWindowSize) = 0;
    }
    // A missing plane and a blank one both give the empty set. Where the difference matters, the
    // tests ask Exists() themselves.
    static Pixels planePixels(CImageDoc* doc, int plane)
    {
        const CTeskOverlay* p = doc->PlaneAt(plane);
        return p && p->Exists() ? SetPixels(*p) : Pixels{};
    }
    // The event is built by hand so that it carries exactly the given held buttons, which is what
    // tells a drawing move from an idle one. sendEvent delivers it before returning, so the result
    // can be checked at once.
    static void moveWith(QWidget* vp, const QPoint& at, Qt::MouseButtons buttons)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    // Vertical lines at the given x and horizontal lines at the given y across w x h.
    static Pixels gridLines(int w, int h, std::initializer_list<int> xs, std::initializer_list<int> ys)
    {
        // Being a set, the result holds a crossing of two lines once.
        Pixels out;
        for (int x : xs)
            for (int y = 0; y < h; ++y)
                out.insert({x, y});
        for (int y : ys)
            for (int x = 0; x < w; ++x)
                out.insert({x, y});
        return out;
    }
};

} // namespace

TEST_F(OverlayDrawingTest, TheNarrowPenSetsAndClearsTheOnePixelLine)
{
    CImageDoc* doc = patternImage(40, 30);
    // The expected line comes from the plane's own DrawLine on a separate plane of the same size,
    // so the test doesn't spell out which pixels a sloping line takes.
    CTeskOverlay reference;
    ASSERT_EQ(reference.Create(40, 30), kit::Ok);
    const QPoint a(1, 1), b(33, 12);
    reference.DrawLine(&a, &b, true);
    // The drawing calls number overlays from 1 while PlaneAt counts from 0, so overlay 1 here is
    // PlaneAt(0) below.
    EXPECT_EQ(DrawLineOnOverlay(*doc, 1, 1, 33, 12, 1, true), 0);
    EXPECT_EQ(planePixels(doc, 0), SetPixels(reference));
    EXPECT_EQ(DrawOnOverlay(*doc, 20, 25, 1, true), 0);
    EXPECT_TRUE(doc->PlaneAt(0)->IsPixelSet(20, 25));
    EXPECT_EQ(DrawOnOverlay(*doc, 20, 25, 1, false), 0);
    EXPECT_EQ(DrawLineOnOverlay(*doc, 1, 1, 33, 12, 1, false), 0);
    EXPECT_TRUE(planePixels(doc, 0).empty());
    // Overlay 6 is beyond the accepted numbers and is refused with a message id instead of 0.
    EXPECT_EQ(DrawLineOnOverlay(*doc, 1, 1, 2, 2, 6, true), kMsgValueOutOfRange);
    EXPECT_FALSE(doc->CanUndo()) << "drawing takes no snapshot of its own";
}

TEST_F(OverlayDrawingTest, TheWidePenIsTwiceTheCursorWindowSize)
{
    CImageDoc* doc = patternImage(40, 30);
    Opt(IntOpt::CursorWindowSize) = 2;
    EXPECT_EQ(OverlayPenWidth(), 4);
    EXPECT_EQ(DrawLineOnOverlay(*doc, 5, 10, 30, 10, 2, true), 0);
    const Pixels got = planePixels(doc, 1);
    // Along the line, away from its round ends, exactly four rows.
    for (int x = 9; x <= 26; ++x) {
        int rows = 0;
        for (int y = 0; y < 30; ++y)
            rows += int(got.count({x, y}));
        // An even width can't be centred on row 10. The test asks for four rows that include 9 and
        // 10 and leaves the place of the other two open.
        EXPECT_EQ(rows, 4) << x;
        EXPECT_TRUE(got.count({x, 9}) && got.count({x, 10})) << x;
    }
    // Erasing with the same pen and the same ends must remove the caps as well, leaving no pixel
    // behind.
    EXPECT_EQ(DrawLineOnOverlay(*doc, 5, 10, 30, 10, 2, false), 0);
    EXPECT_TRUE(planePixels(doc, 1).empty());
}

TEST_F(OverlayDrawingTest, CoordinatesFarOutsideDrawTheirPartInside)
{
    CImageDoc* doc = patternImage(40, 30);
    // Size 0 runs the one-pixel pen and size 3 the wide one, 6 pixels across, through the same
    // coordinates.
    for (int size : {0, 3}) {
        Opt(IntOpt::CursorWindowSize) = size;
        // The plane is freed before each line that is checked, so pixels left by an earlier one
        // can't make the check pass.
        doc->GetOverlay(0)->Free();
        // The distance between these ends is 4294967295, more than a 32-bit int holds, so
        // differences of coordinates need a wider type or clipping first.
        EXPECT_EQ(DrawLineOnOverlay(*doc, INT_MIN, 5, INT_MAX, 5, 1, true), 0);
        for (int x = 0; x < 40; ++x)
            EXPECT_TRUE(doc->PlaneAt(0)->IsPixelSet(x, 5)) << size << ": " << x;
        doc->GetOverlay(0)->Free();
        // The ends lie on x = y, so inside the plane the line must pass through (i, i). The 30
        // rows end before the 40 columns do, hence the bound of 30.
        EXPECT_EQ(DrawLineOnOverlay(*doc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, 1, true), 0);
        for (int i = 0; i < 30; ++i)
            EXPECT_TRUE(doc->PlaneAt(0)->IsPixelSet(i, i)) << size << ": " << i;
        // A line that misses the plane altogether is still a success.
        EXPECT_EQ(DrawLineOnOverlay(*doc, -5000, -5000, -4000, -100, 1, true), 0);
    }
}

TEST_F(OverlayDrawingTest, AGridRepeatsTheRectangleOverThePlane)
{
    CImageDoc* doc = patternImage(100, 100);
    // The corners come in reverse order. They lie 10 apart in x and 20 in y, which gives the
    // spacing; the lines pass through x = 60 and y = 70, so they start at 60 % 10 = 0 and 70 % 20
    // = 10.
    EXPECT_EQ(ApplyOverlayGrid(*doc, 60, 70, 50, 50, 1, 0), 0);
    EXPECT_EQ(planePixels(doc, 0), gridLines(100, 100, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 30, 50, 70, 90}));
    EXPECT_TRUE(doc->CanUndo());
    // Unlike the line calls, the grid takes its own snapshot, and the one Undo goes back to before
    // the plane existed.
    doc->Undo();
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
}

TEST_F(OverlayDrawingTest, ANarrowGridIsRefusedBeforeItIsRecorded)
{
    CImageDoc* doc = patternImage(100, 100);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // The two x values are equal, so the spacing across is 0; the next refusal has equal y values
    // instead.
    EXPECT_EQ(ApplyOverlayGrid(*doc, 20, 30, 20, 60, 1, 2), kMsgGridTooNarrow);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("You have specified a grid that is too narrow."));
    EXPECT_EQ(ApplyOverlayGrid(*doc, 20, 30, 25, 30, 1, 2), kMsgGridTooNarrow);
    // A refused grid must leave neither a line in the script nor a snapshot to undo. The accepted
    // one after it, 5 by 10, shows that recording was running all along.
    EXPECT_FALSE(CRecorder::Instance().Script().contains("ApplyOverlayGrid"));
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(ApplyOverlayGrid(*doc, 20, 30, 25, 40, 1, 2), 0);
    EXPECT_TRUE(CRecorder::Instance().Script().contains("ApplyOverlayGrid(20, 30, 25, 40, 1, 2)"));
}

TEST_F(OverlayDrawingTest, FarRectanglesAndPensWiderThanTheirSpacingStillDrawTheSameGrid)
{
    CImageDoc* doc = patternImage(120, 90);
    // Lines lie at every multiple of the spacing from the rectangle, however far it lies.
    const long long x0 = 2000000000LL, y0 = 1999999999LL;
    ASSERT_EQ(ApplyOverlayGrid(*doc, int(x0), int(y0), int(x0 + 7), int(y0 + 5), 1, 3), 0);
    // The same grid near the origin, in overlay 2: 2000000000 % 7 = 5 and 1999999999 % 5 = 4, so
    // the rectangle runs from (5, 4) to (12, 9) with the spacing 7 by 5 unchanged.
    ASSERT_EQ(ApplyOverlayGrid(*doc, int(x0 % 7), int(y0 % 5), int(x0 % 7 + 7), int(y0 % 5 + 5), 2, 3), 0);
    EXPECT_EQ(planePixels(doc, 0), planePixels(doc, 1));
    // Two blank planes would compare equal too, so the grid must be shown to have drawn something.
    EXPECT_FALSE(planePixels(doc, 0).empty());
    // A pen much wider than the spacing covers the plane.
    ASSERT_EQ(ApplyOverlayGrid(*doc, -3, -2, -2, -1, 3, 100000), 0);
    EXPECT_EQ(planePixels(doc, 2), Block(0, 0, 119, 89));
}

TEST_F(OverlayDrawingTest, DrawModeDrawsWithTheLeftButtonAndErasesWithTheRight)
{
    InstallOverlayMouseModes();
    Opt(IntOpt::Mode) = 10;
    CImageDoc* doc = patternImage(60, 40);
    CImageView* view = viewOf(doc);
    setClientSize(view, 100, 100);
    QWidget* vp = view->Viewport();
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // The press alone already draws: the script shows it as a line from (5, 5) to itself.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    moveWith(vp, {20, 5}, Qt::LeftButton);
    // Each move joins the previous point to the new one, so this segment starts at (20, 5), where
    // the last one ended.
    moveWith(vp, {20, 15}, Qt::LeftButton);
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
    // 16 pixels across and 11 down share the corner (20, 5), which makes 26.
    Pixels stroke;
    for (int x = 5; x <= 20; ++x)
        stroke.insert({x, 5});
    for (int y = 5; y <= 15; ++y)
        stroke.insert({20, y});
    EXPECT_EQ(planePixels(doc, 0), stroke);
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("DrawLineOnOverlay(5, 5, 5, 5, 1, TRUE)")) << script.toStdString();
    EXPECT_TRUE(script.contains("DrawLineOnOverlay(20, 5, 20, 15, 1, TRUE)")) << script.toStdString();
    // The erasing stroke takes no snapshot: Undo goes back to before the drawing.
    QTest::mousePress(vp, Qt::RightButton, Qt::NoModifier, QPoint(20, 10));
    moveWith(vp, {20, 15}, Qt::RightButton);
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, QPoint(20, 15));
    // The right button takes rows 10 to 15 out of the vertical part, 6 pixels, and leaves the rest
    // of the stroke alone.
    for (int y = 10; y <= 15; ++y)
        stroke.erase({20, y});
    EXPECT_EQ(planePixels(doc, 0), stroke);
    EXPECT_TRUE(CRecorder::Instance().Script().contains("DrawLineOnOverlay(20, 10, 20, 10, 1, FALSE)"));
    doc->Undo();
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
    // Moving without a button draws nothing.
    moveWith(vp, {40, 30}, Qt::NoButton);
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
}

TEST_F(OverlayDrawingTest, GridModeDrawsTheDraggedGridAndShowsTheBand)
{
    InstallOverlayMouseModes();
    Opt(IntOpt::Mode) = 11;
    // The option counts planes from 0, so the grid lands in PlaneAt(2).
    Opt(IntOpt::SourceOverlay) = 2;
    CImageDoc* doc = patternImage(100, 100);
    CImageView* view = viewOf(doc);
    setClientSize(view, 150, 150);
    QWidget* vp = view->Viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    moveWith(vp, {60, 70}, Qt::LeftButton);
    auto* grid = dynamic_cast<COverlayGridMode*>(view->ModeHandler(11));
    // The cast gives null if another handler holds mode 11, and the test must stop before using
    // it.
    ASSERT_TRUE(grid);
    // A QRect made from two points includes both, so this band is 11 by 21 pixels although the
    // grid spacing it stands for is 10 by 20.
    EXPECT_EQ(grid->Band(), QRect(QPoint(50, 50), QPoint(60, 70)));
    // The band's edges invert the image under them.
    const QImage shown = render(view);
    const KitColorRef under = PatternColor(55, 50);
    // (55, 50) lies on the band's top edge and must be inverted; (55, 60) lies inside it and must
    // show the image unchanged.
    EXPECT_EQ(shown.pixel(55, 50), qRgb(255 - KitRed(under), 255 - KitGreen(under), 255 - KitBlue(under)));
    EXPECT_EQ(shown.pixel(55, 60), rgbOf(PatternColor(55, 60)));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
    EXPECT_TRUE(grid->Band().isNull());
    // The drag spans 10 by 20 from (50, 50), so the lines fall at multiples of 10 across and at 50
    // plus or minus multiples of 20 down.
    EXPECT_EQ(planePixels(doc, 2), gridLines(100, 100, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 30, 50, 70, 90}));
    // A click without a drag is too narrow a grid.
    prompter.shown.clear();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("You have specified a grid that is too narrow."));
}
