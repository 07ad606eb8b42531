// TrackEdge and TrackLine on an image document: the path into the plane and the worksheet,
// one undo for the run, the overlay range, Esc, the locks held while the run takes events,
// and no recording of their own.
#include "MeasureFixture.h"

#include "core/MessageIds.h"
#include "framework/Guards.h"
#include "image/ImageAutomation.h"
#include "image/TrackCommand.h"
#include "pixels/TeskOverlay.h"

#include <QTimer>

namespace {

class TrackCommandTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        Opt(IntOpt::TrackingSpeed) = 100;
        Opt(IntOpt::TrackingStability) = 50;
        Opt(IntOpt::GridSampling) = 0;
        Opt(IntOpt::SamplingFrequency) = 1;
        Opt(IntOpt::BlackOnWhite) = 1;
        Select({kMeasX, kMeasY});
    }
    // A bright right half from x = 12 on.
    CImageDoc* StepImage()
    {
        CImageDoc* doc = NewImage();
        if (doc)
            Grey(doc, 12, 0, kWidth - 1, kHeight - 1, 200);
        return doc;
    }
    // A dark line on row 5 from x = 2 to x = 20 on a bright ground.
    CImageDoc* LineImage()
    {
        CImageDoc* doc = NewImage();
        if (doc) {
            Grey(doc, 0, 0, kWidth - 1, kHeight - 1, 200);
            Grey(doc, 2, 5, 20, 5, 20);
        }
        return doc;
    }
};

} // namespace

TEST_F(TrackCommandTest, EdgeIsTrackedIntoThePlaneAndTheWorksheet)
{
    CImageDoc* doc = StepImage();
    ASSERT_TRUE(doc);
    EXPECT_EQ(TrackEdge(*doc, 2, 12, 12, 0, -1), 0);
    // Up the edge's column; beside the top border the bright corner wins.
    for (int y = 1; y <= 11; ++y)
        EXPECT_TRUE(PlaneBit(doc, 1, 12, y)) << y;
    EXPECT_TRUE(PlaneBit(doc, 1, 13, 0));
    EXPECT_EQ(SetBits(doc, 1), 12);
    EXPECT_FALSE(PlaneBit(doc, 1, 12, 12)); // the start point is not on an automatic path
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->GetCellNumber(0, 0), 12);
    EXPECT_EQ(ws->GetCellNumber(1, 0), 11);
    EXPECT_EQ(ws->GetCellNumber(0, 11), 13);
    EXPECT_EQ(ws->GetCellNumber(1, 11), 0);
    EXPECT_EQ(ws->GetColumnLength(0), 12);
    EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 0) << "the temporary tracker empties the points";
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_EQ(SetBits(doc, 1), 0);
}

TEST_F(TrackCommandTest, LineIsTrackedFromTheAutomationObject)
{
    CImageDoc* doc = LineImage();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    auto* img = qobject_cast<CImageAutomation*>(doc->AutomationObject());
    ASSERT_TRUE(img);
    EXPECT_EQ(img->TrackLine(1, 2, 5, 1, 0), 0);
    EXPECT_EQ(SetBits(doc, 0), 18);
    EXPECT_EQ(Worksheet()->GetCellNumber(0, 17), 20);
    EXPECT_FALSE(Script().contains("TrackLine")) << Script().toStdString();
}

TEST_F(TrackCommandTest, OverlayOutOfRangeTracksNothing)
{
    CImageDoc* doc = StepImage();
    ASSERT_TRUE(doc);
    for (int overlay : {0, 6}) {
        prompter.shown.clear();
        EXPECT_EQ(TrackEdge(*doc, overlay, 12, 12, 0, -1), kMsgValueOutOfRange) << overlay;
        EXPECT_EQ(TrackLine(*doc, overlay, 12, 12, 0, -1), kMsgValueOutOfRange) << overlay;
        EXPECT_EQ(prompter.shown.size(), 2u);
    }
    for (int p = 0; p < kOverlayCount; ++p)
        EXPECT_EQ(SetBits(doc, p), 0);
    EXPECT_FALSE(Worksheet());
}

TEST_F(TrackCommandTest, EscStopsARunThatHoldsTheLocks)
{
    CImageDoc* doc = LineImage();
    ASSERT_TRUE(doc);
    Opt(IntOpt::TrackingSpeed) = 90; // 40 ms a step
    bool locked = false, nested = true;
    int pointsAtEsc = -1;
    QTimer::singleShot(150, [&] {
        locked = CCloseLockGuard::IsLocked() && CMenuLockGuard::IsLocked();
        nested = TrackLine(*doc, 1, 2, 5, 1, 0) != kMsgNoActionTaken;
        pointsAtEsc = TheMeasurementContext().GetTracePointCount();
        pressEsc();
    });
    EXPECT_EQ(TrackLine(*doc, 1, 2, 5, 1, 0), 0);
    EXPECT_TRUE(locked);
    EXPECT_FALSE(nested) << "a run inside a run is refused";
    EXPECT_FALSE(CCloseLockGuard::IsLocked());
    ASSERT_GT(pointsAtEsc, 0);
    const int marked = SetBits(doc, 0);
    EXPECT_GE(marked, pointsAtEsc);
    EXPECT_LT(marked, 18) << "stopped before the line's end";
    EXPECT_EQ(Worksheet()->GetColumnLength(0), marked);
}

TEST_F(TrackCommandTest, NoStartDirectionAddsNothing)
{
    CImageDoc* doc = StepImage();
    ASSERT_TRUE(doc);
    Select({kMeasX, kMeasCumulativeDistance});
    EXPECT_EQ(TrackEdge(*doc, 1, 12, 12, 0, 0), 0);
    EXPECT_EQ(SetBits(doc, 0), 0);
    CWorksheetDoc* ws = Worksheet();
    EXPECT_TRUE(!ws || ws->GetColumnLength(1) == 0);
    EXPECT_EQ(prompter.beeps, 1);
}
