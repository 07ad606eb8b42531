// Manual measurement driven in image pixels, as macros and the view drive it: rows per click,
// taking clicks back, traced areas, and what is recorded.
#include "MeasureFixture.h"

#include "analysis/MeasurementSettingsModel.h"
#include "app/Application.h"
#include "core/MessageIds.h"
#include "image/ManualClickHandler.h"
#include "image/ImageViewMode.h"

namespace {

constexpr int kMeasDistance = 6;
constexpr int kMeasPixels = 32;

class ManualMeasureTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        Opt(IntOpt::SourceOverlay) = 0;
        Opt(IntOpt::XYContinuous) = 0;
        Opt(IntOpt::LineIntenWidth) = 1;
        Catalogue()[kMeasTally].SetCount(0);
    }
    static ManualClickHandler& Handler() { return ManualClickHandler::Instance(); }
    static void Clicks(CImageDoc* doc, std::initializer_list<QPoint> points)
    {
        for (const QPoint& p : points)
            ASSERT_EQ(MeasurementLeftClick(*doc, p.x(), p.y()), 0);
    }
    // Column `column` from row 0 down to its length.
    std::vector<double> ColumnValues(int column)
    {
        std::vector<double> v;
        CWorksheetDoc* ws = Worksheet();
        for (int r = 0; ws && r < ws->GetColumnLength(column); ++r)
            v.push_back(ws->IsCellNumber(column, r) ? ws->GetCellNumber(column, r) : -999);
        return v;
    }
    static int PointCount() { return TheMeasurementContext().GetTracePointCount(); }
    // Every document goes, the worksheet too, between the cases of a table.
    void CloseAllImages()
    {
        app->DocManager().CloseAllDocuments();
        Flush();
    }
};

TEST_F(ManualMeasureTest, PointClicksWriteARowEachAndTheRightButtonClearsThePixelUnderIt)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasX, kMeasY});
    Clicks(doc, {{3, 4}, {5, 6}, {7, 8}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{3, 5, 7}));
    EXPECT_EQ(ColumnValues(1), (std::vector<double>{4, 6, 8}));
    EXPECT_EQ(SetBits(doc, 0), 3);
    EXPECT_TRUE(doc->IsModified());

    ASSERT_EQ(MeasurementRightClick(*doc, 5, 6), 0);
    EXPECT_FALSE(PlaneBit(doc, 0, 5, 6));
    EXPECT_TRUE(PlaneBit(doc, 0, 3, 4));
    EXPECT_TRUE(PlaneBit(doc, 0, 7, 8));
    EXPECT_EQ(ColumnValues(0).size(), 3u);
    EXPECT_EQ(PointCount(), 0);
    // The macro methods put the program into trace measurement.
    EXPECT_EQ(app->GetMouseMode(), 3);
}

TEST_F(ManualMeasureTest, BackspaceTakesBackTheLastClickAndEscDiscardsTheMeasurement)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasDistance});
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Clicks(doc, {{0, 0}, {3, 4}, {3, 10}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{5, 6}));

    EXPECT_EQ(MeasurementBackspace(*doc), 0);
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{5}));
    EXPECT_EQ(PointCount(), 2);
    // The next click measures from the point that is left.
    Clicks(doc, {{9, 4}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{5, 6}));

    EXPECT_EQ(EndMeasurement(*doc), 0);
    EXPECT_TRUE(ColumnValues(0).empty());
    EXPECT_EQ(PointCount(), 0);
    // Nothing left to end or take back is no failure of a macro.
    EXPECT_EQ(EndMeasurement(*doc), 0);
    EXPECT_EQ(Handler().MeasurementBackspace(), kMsgNoActionTaken);

    // The replay behind Backspace clicks again without recording the clicks again.
    const QString script = Script();
    EXPECT_EQ(script.count("MeasurementLeftClick("), 4) << script.toStdString();
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".MeasurementLeftClick(3, 10)")) << script.toStdString();
    EXPECT_EQ(script.count(".MeasurementBackspace"), 2) << script.toStdString();
    EXPECT_EQ(script.count(".EndMeasurement"), 2) << script.toStdString();
}

TEST_F(ManualMeasureTest, TakingBackAClickDoesNotCountTheOthersTwice)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasTally, kMeasDistance});
    Clicks(doc, {{1, 1}, {4, 5}, {4, 9}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{1, 2, 3}));
    ASSERT_EQ(MeasurementBackspace(*doc), 0);
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{1, 2}));
    EXPECT_EQ(ColumnValues(1), (std::vector<double>{-999, 5}));
    EXPECT_EQ(Catalogue()[kMeasTally].GetCount(), 2);
    Clicks(doc, {{10, 5}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{1, 2, 3}));
}

TEST_F(ManualMeasureTest, ATracedAreaIsClosedMeasuredWithItsOutlineAndOredIntoThePlane)
{
    struct Case {
        const char* name;
        std::vector<QPoint> clicks;
        int pixels;
    } const cases[] = {
        // The corners' pixels and the outline count: (8 + 1) x (5 + 1).
        {"rectangle", {{2, 2}, {10, 2}, {10, 7}, {2, 7}}, 54},
        // Centres inside x + y < 10 fill 9 + 8 + ... + 1 = 45 pixels; the outline adds the
        // top row's x = 9, 10, the left column's y = 9, 10 and nine more of the diagonal.
        {"triangle", {{0, 0}, {10, 0}, {0, 10}}, 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = NewImage();
        ASSERT_TRUE(doc);
        Select({kMeasX, kMeasArea, kMeasPixels});
        // A pixel already in the plane inside the outline's box but outside the outline.
        doc->GetOverlay(0)->SetPixel(9, 9);
        for (const QPoint& p : c.clicks)
            ASSERT_EQ(MeasurementLeftClick(*doc, p.x(), p.y()), 0);
        const int clicks = int(c.clicks.size());
        // The clicks wrote x only; area entries wait for the outline.
        EXPECT_EQ(int(ColumnValues(0).size()), clicks);
        EXPECT_TRUE(ColumnValues(1).empty());

        ASSERT_EQ(MeasurementRightClick(*doc, 20, 15), 0);
        // The closing click on the first point writes its x into the row the area takes.
        const std::vector<double> x = ColumnValues(0);
        ASSERT_EQ(int(x.size()), clicks + 1);
        EXPECT_EQ(x.back(), c.clicks.front().x());
        std::vector<double> expectedArea(std::size_t(clicks), -999);
        expectedArea.push_back(c.pixels);
        EXPECT_EQ(ColumnValues(1), expectedArea);
        EXPECT_EQ(ColumnValues(2).back(), c.pixels);
        EXPECT_EQ(SetBits(doc, 0), c.pixels + 1);
        EXPECT_EQ(PointCount(), 0);
        EXPECT_FALSE(doc->ObjectMap().HasLabels());
        CloseAllImages();
    }
}

TEST_F(ManualMeasureTest, FinishingALineDrawsItsSegmentsIntoTheSourcePlane)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Opt(IntOpt::SourceOverlay) = 2;
    Select({kMeasDistance});
    Clicks(doc, {{2, 3}, {8, 3}, {8, 6}});
    // Until it is finished the line is only on the screen.
    EXPECT_EQ(SetBits(doc, 2), 0);
    ASSERT_EQ(MeasurementRightClick(*doc, 20, 1), 0);
    EXPECT_EQ(SetBits(doc, 2), 7 + 3);
    for (int x = 2; x <= 8; ++x)
        EXPECT_TRUE(PlaneBit(doc, 2, x, 3)) << x;
    EXPECT_TRUE(PlaneBit(doc, 2, 8, 6));
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{6, 3}));
}

TEST_F(ManualMeasureTest, AClickOutsideTheImageOnlyBeeps)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasX});
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    for (const QPoint& p : {QPoint(-1, 0), QPoint(kWidth, 3), QPoint(2, kHeight)})
        EXPECT_EQ(MeasurementLeftClick(*doc, p.x(), p.y()), 0);
    EXPECT_EQ(prompter.beeps, 3);
    EXPECT_EQ(PointCount(), 0);
    EXPECT_TRUE(ColumnValues(0).empty());
    EXPECT_FALSE(Script().contains("MeasurementLeftClick")) << Script().toStdString();
}

TEST_F(ManualMeasureTest, AClickOnAnotherImageStartsAMeasurementThere)
{
    CImageDoc* a = NewImage();
    CImageDoc* b = NewImage();
    ASSERT_TRUE(a && b);
    Select({kMeasDistance});
    Clicks(a, {{0, 0}, {3, 4}});
    Clicks(b, {{1, 1}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{5}));
    EXPECT_EQ(Handler().Document(), b);
    Clicks(b, {{1, 5}});
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{5, 4}));
    // Esc discards only what the measurement on b wrote.
    EXPECT_EQ(EndMeasurement(*b), 0);
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{5}));
}

TEST_F(ManualMeasureTest, ContinuousCollectionTakesAPointForEveryPixelDraggedOver)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasX});
    Opt(IntOpt::XYContinuous) = 1;
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    ManualClickHandler& h = Handler();
    app->SetMouseMode(3);
    ASSERT_EQ(h.RecordedLeftClick(*doc, {1, 1}, viewmouse::LButton), 0);
    for (const QPoint& p : {QPoint(2, 1), QPoint(2, 1), QPoint(3, 1), QPoint(kWidth + 4, 1)})
        h.OnMouseMove(*doc, p, viewmouse::LButton);
    h.OnMouseMove(*doc, {5, 1}, 0);
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{1, 2, 3}));
    // Each collected point replays: it is recorded as a click.
    EXPECT_EQ(Script().count("MeasurementLeftClick("), 3) << Script().toStdString();
    EXPECT_EQ(prompter.beeps, 0);
}

TEST_F(ManualMeasureTest, WideLineIntensityShowsNoSegments)
{
    Select({kMeasLineIntensity});
    Opt(IntOpt::LineIntenWidth) = 3;
    EXPECT_FALSE(Handler().SegmentsShown());
    Opt(IntOpt::LineIntenWidth) = 1;
    EXPECT_TRUE(Handler().SegmentsShown());
    Select({kMeasDistance});
    Opt(IntOpt::LineIntenWidth) = 3;
    EXPECT_TRUE(Handler().SegmentsShown());
}

TEST_F(ManualMeasureTest, TheSettingsSheetAndClosingTheImageEndTheMeasurement)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasDistance});
    Clicks(doc, {{0, 0}, {0, 7}});
    ASSERT_TRUE(CMeasurementSettingsModel::EndManualMeasurement());
    CMeasurementSettingsModel::EndManualMeasurement()();
    EXPECT_TRUE(ColumnValues(0).empty());
    EXPECT_EQ(PointCount(), 0);

    Clicks(doc, {{0, 0}, {0, 7}});
    EXPECT_TRUE(Handler().IsMultiPointIn(*doc));
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    Flush();
    EXPECT_EQ(PointCount(), 0);
    EXPECT_EQ(Handler().Document(), nullptr);
    // What was measured stays.
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{7}));
}

} // namespace

namespace {

TEST_F(ManualMeasureTest, TheKindFollowsASelectionThatAMacroChanged)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Select({kMeasX});
    // The Application object's selection methods leave the stored kind as it was.
    CApplication& a = CApplication::Instance();
    ASSERT_EQ(a.DoNotCollectMeasurement(kMeasX), 0);
    ASSERT_EQ(a.CollectMeasurement(kMeasArea, "A"), 0);
    Clicks(doc, {{0, 0}, {10, 0}, {0, 10}});
    EXPECT_TRUE(Handler().IsMultiPointIn(*doc));
    ASSERT_EQ(MeasurementRightClick(*doc, 20, 15), 0);
    EXPECT_EQ(ColumnValues(0), (std::vector<double>{58}));
}

} // namespace
