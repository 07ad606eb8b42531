// Manual measurement in a real image view: clicks at any zoom and scroll position reach it
// as image pixels, keys and the right button go to it, and the view paints its marks.
#include "ImageViewFixture.h"

#include "AnalysisFakes.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "image/ManualClickHandler.h"
#include "image/ManualMeasureMode.h"

using namespace imageviewtest;

namespace {

constexpr int kMeasDistance = 6;

// Runs the measurement through a real view, with rows written to a FakeSheet member instead of a
// worksheet document. SetUp hands the sheet to the shared measurement context and TearDown takes
// it back.
class ManualMeasureViewTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        InstallManualMeasurement();
        CMeasurementContext& ctx = TheMeasurementContext();
        // The context outlives the test while the lambda returns a member of it, so TearDown must
        // clear the provider before the fixture goes.
        ctx.sheetProvider = [this](bool) { return &sheet; };
        Select({});
        Opt(IntOpt::Mode) = 3;
        Opt(IntOpt::SourceOverlay) = 0;
        Opt(IntOpt::XYContinuous) = 0;
    }
    void TearDown() override
    {
        TheMeasurementContext().sheetProvider = {};
        Select({});
        ImageViewTest::TearDown();
    }
    static void Select(std::initializer_list<int> entries) { SelectMeasurements(entries); }
    static std::vector<QPoint> Points() { return ManualClickHandler::Instance().Points(); }
    static void Move(QWidget* vp, const QPoint& at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }

    FakeSheet sheet;
};

TEST_F(ManualMeasureViewTest, ClicksArriveAsImagePixelsAtAnyZoomAndScrollPosition)
{
    CImageDoc* doc = patternImage(400, 300);
    CImageView* view = viewOf(doc);
    setClientSize(view, 120, 100);
    Select({kMeasX, kMeasY});
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // The expected pixel is (scroll + client) x 256 / zoom, rounded down, with the scroll position
    // in zoomed pixels. At 512, (30 + 11) / 2 = 20.5 gives 20 and (40 + 21) / 2 = 30.5 gives 30;
    // at 128, (10 + 5) x 2 = 30.
    struct Case {
        int zoom;
        QPoint scroll, client, image;
    } const cases[] = {
        {256, {0, 0}, {7, 9}, {7, 9}},
        {512, {30, 40}, {11, 21}, {20, 30}},
        {128, {10, 0}, {5, 6}, {30, 12}},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        view->SetZoom(c.zoom);
        view->ScrollTo(c.scroll);
        // The expected pixels hold for just this scroll position, so a view that stopped short of
        // it must end the test.
        ASSERT_EQ(view->ScrollPosition(), c.scroll);
        QTest::mouseClick(view->Viewport(), Qt::LeftButton, Qt::NoModifier, c.client);
        EXPECT_EQ(sheet.At(0, row), c.image.x());
        EXPECT_EQ(sheet.At(1, row), c.image.y());
        EXPECT_TRUE(CRecorder::Instance().Script().contains(
            QString("MeasurementLeftClick(%1, %2)").arg(c.image.x()).arg(c.image.y())))
            << CRecorder::Instance().Script().toStdString();
        ++row;
    }
    // The right button belongs to the measurement here: it clears the pixel, no menu opens.
    view->SetZoom(256);
    // With zoom 256 and no scrolling, client (7, 9) is again the image pixel set by the first
    // case.
    view->ScrollTo({0, 0});
    EXPECT_TRUE(doc->PlaneAt(0)->IsPixelSet(7, 9));
    QTest::mouseClick(view->Viewport(), Qt::RightButton, Qt::NoModifier, {7, 9});
    EXPECT_FALSE(doc->PlaneAt(0)->IsPixelSet(7, 9));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(CRecorder::Instance().Script().contains("MeasurementRightClick(7, 9)"));
}

TEST_F(ManualMeasureViewTest, SegmentsAndTheRubberBandArePaintedFromTheMeasurement)
{
    CImageDoc* doc = patternImage(60, 50);
    CImageView* view = viewOf(doc);
    setClientSize(view, 100, 100);
    Select({kMeasDistance});
    QWidget* vp = view->Viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, {10, 10});
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, {30, 10});
    // The band runs from the last click at (30, 10) down to (30, 40), so (30, 25) lies on it and
    // (31, 25) beside it. Inverting the expected colour also flips its alpha bits, which the OR
    // with 0xFF000000 sets again.
    Move(vp, {30, 40});
    EXPECT_TRUE(ManualClickHandler::Instance().IsRubberBandShown());
    QImage shot = render(view);
    const QRgb red = rgbOf(CTeskOverlay::DefaultColor(0));
    EXPECT_EQ(shot.pixel(20, 10), red);
    EXPECT_EQ(shot.pixel(20, 11), rgbOf(PatternColor(20, 11)));
    // The rubber band inverts what lies under it, so it shows on any image.
    EXPECT_EQ(shot.pixel(30, 25), ~rgbOf(PatternColor(30, 25)) | 0xFF000000);
    EXPECT_EQ(shot.pixel(31, 25), rgbOf(PatternColor(31, 25)));
    EXPECT_EQ(sheet.At(0, 0), 20);

    // The view losing the focus takes the rubber band away; Backspace takes back the
    // second click, Esc the rest, and a key without a measurement stays the view's.
    CImageViewMode* mode = view->ModeHandler(3);
    ASSERT_TRUE(mode);
    // Called directly, so the check does not depend on the window having the real focus. The band
    // goes, but both points stay for Backspace.
    mode->OnFocusChanged(false);
    EXPECT_FALSE(ManualClickHandler::Instance().IsRubberBandShown());
    EXPECT_EQ(render(view).pixel(30, 25), rgbOf(PatternColor(30, 25)));
    QTest::keyClick(vp, Qt::Key_Backspace);
    EXPECT_EQ(Points(), (std::vector<QPoint>{{10, 10}}));
    // The distance of 20 came from the second click and goes with it.
    EXPECT_FALSE(sheet.Has(0, 0));
    shot = render(view);
    EXPECT_EQ(shot.pixel(20, 10), rgbOf(PatternColor(20, 10)));
    QTest::keyClick(vp, Qt::Key_Escape);
    EXPECT_TRUE(Points().empty());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // False means the key was not used, as no measurement is left for it to end.
    EXPECT_FALSE(mode->OnKeyDown(&esc));
    EXPECT_EQ(render(view).pixel(12, 10), rgbOf(PatternColor(12, 10)));
}

TEST_F(ManualMeasureViewTest, TheViewScrollsWhileTheRubberBandRestsBeyondItsEdge)
{
    CImageDoc* doc = patternImage(400, 300);
    CImageView* view = viewOf(doc);
    setClientSize(view, 150, 120);
    Select({kMeasDistance});
    QWidget* vp = view->Viewport();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, {20, 20});
    const int w = vp->width();
    Move(vp, {w - 3, 60});
    // The move itself scrolls by 20 at once. Three timer intervals later at least two more steps
    // are due, 20 + 2 x 20 = 60; more are allowed, as timing is not exact.
    EXPECT_EQ(view->ScrollPosition().x(), 20);
    QTest::qWait(3 * CManualMeasureMode::kAutoScrollMs);
    EXPECT_GE(view->ScrollPosition().x(), 60);
    // The pointer rests at one client position while the image moves under it, so the band's end
    // has to be mapped anew after scrolling.
    EXPECT_EQ(ManualClickHandler::Instance().RubberBandEnd(), view->ClientToImage({w - 3, 60}));
    // Inside the view it stops.
    Move(vp, {60, 60});
    const QPoint stopped = view->ScrollPosition();
    QTest::qWait(2 * CManualMeasureMode::kAutoScrollMs);
    EXPECT_EQ(view->ScrollPosition(), stopped);
    // A point measurement does not scroll.
    ManualClickHandler::Instance().EndMeasurement();
    Select({kMeasX});
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, {20, 20});
    Move(vp, {w - 3, 60});
    // No wait is needed: a band would have scrolled on the move itself, as above.
    EXPECT_EQ(view->ScrollPosition(), stopped);
}

} // namespace
