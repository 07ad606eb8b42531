// The tracking dialog over a real image view: caption, mouse mode 8 and its release at
// the close, the start point and direction from a click and drag, quick start and its
// recording, Ctrl and the keypad, the controls during a run, and resets by the user only.
#include "MeasureFixture.h"

#include "core/MessageIds.h"
#include "framework/FrameworkHost.h"
#include "image/ImageView.h"
#include "image/TrackingDialog.h"
#include "image/TrackingMode.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Opens the real tracking dialog on an image with a horizontal edge at row 10, drives it with
// synthetic mouse and key events, and checks the edits, the shared trace points, the marked
// pixels, the worksheet and the recorded script. Open stores the document in doc, which Viewport
// and Drag depend on, so it has to come first in a test. The options set in SetUp are shared state
// that a test overrides for itself.
class TrackingDialogTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        CImageView::RegisterTemplate(app->ImageTemplate());
        InstallTrackingMouseMode();
        Opt(IntOpt::TrackingSpeed) = 100;
        Opt(IntOpt::TrackingStability) = 50;
        Opt(IntOpt::TrackingQuckStart) = 0;
        Opt(IntOpt::SourceOverlay) = 0;
        Select({kMeasX, kMeasY});
    }
    void TearDown() override
    {
        // The factory is registered through a static call and so does not belong to this fixture;
        // an empty one is put in its place before the base tears down.
        CImageView::SetModeFactory(kMouseModeTracking, {});
        MeasureTest::TearDown();
    }
    // Dark above row 10, bright from it down: an edge running east-west.
    CTrackingDialog* Open(bool edge)
    {
        doc = NewImage();
        if (!doc)
            return nullptr;
        Grey(doc, 0, 10, kWidth - 1, kHeight - 1, 200);
        Flush();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A failed open reaches the test as a null dialog, hence the ASSERT_TRUE after
        // Open.
        EXPECT_EQ(OnTrackCommand(*doc, edge), 0);
        Flush();
        return qobject_cast<CTrackingDialog*>(doc->TrackingDlg());
    }
    QWidget* Viewport() const { return dynamic_cast<CImageView*>(doc->GetFirstView())->Viewport(); }
    // A press at `from`, moves to `to` with the button held, and the release there.
    void Drag(QPoint from, QPoint to)
    {
        QWidget* vp = Viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
        // Built by hand so that the move carries the left button as held while naming no button as
        // its cause. sendEvent delivers it before the release follows.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), vp->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    }
    CImageDoc* doc = nullptr;
};

} // namespace

TEST_F(TrackingDialogTest, CaptionMouseModeAndClose)
{
    for (bool edge : {true, false}) {
        // A mode other than tracking's own, so that its return after the close can be told apart.
        SetCurrentMouseMode(3);
        CTrackingDialog* d = Open(edge);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowTitle(), edge ? "Edge Tracking" : "Line Tracking");
        EXPECT_EQ(CurrentMouseMode(), kMouseModeTracking);
        d->XEdit()->setText("3");
        d->YEdit()->setText("4");
        // Step buttons count clockwise from north in eighths of a turn, so +2 is east and leads
        // from (3, 4) to (4, 4).
        QTest::mouseClick(d->Button(CTrackingDialog::kNorth + 2), Qt::LeftButton); // E
        // One step makes two points: the start and the pixel reached.
        EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 2);
        QTest::mouseClick(d->Button(CTrackingDialog::kClose), Qt::LeftButton);
        Flush();
        EXPECT_FALSE(doc->TrackingDlg());
        EXPECT_EQ(CurrentMouseMode(), 3);
        EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 0);
        // Closing empties the trace points but leaves the pixels already marked.
        EXPECT_TRUE(PlaneBit(doc, 0, 4, 4));
        doc->SetModifiedFlag(false);
        doc->OnCloseDocument();
        Flush();
    }
}

TEST_F(TrackingDialogTest, ClickAndDragSetStartAndDirection)
{
    CTrackingDialog* d = Open(true);
    ASSERT_TRUE(d);
    struct Case {
        QPoint to;
        // The drag snaps to the nearest eighth of a turn, with y growing downwards. From (10, 10),
        // (30, 15) lies 14 degrees below east and gives 2, (30, 25) lies 37 degrees below and
        // gives 3, and (30, 60) at 68 degrees is just past the 67.5 limit and gives 4. A release
        // on the start gives 0, not the 4 of the drag before.
        int direction; // 0 N, 2 E, 3 SE, 4 S
    } cases[] = {{{30, 15}, 2}, {{30, 25}, 3}, {{30, 60}, 4}, {{10, 40}, 4}, {{10, 10}, 0}, {{-10, 5}, 6}, {{0, 0}, 7}};
    for (const Case& c : cases) {
        Drag({10, 10}, c.to);
        EXPECT_EQ(d->XEdit()->text(), "10");
        EXPECT_EQ(d->YEdit()->text(), "10");
        EXPECT_EQ(d->DirectionIndexShown(), c.direction) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(d->Directions()->checkedId(), c.direction);
    }
    EXPECT_EQ(SetBits(doc, 0), 0) << "without quick start a release only sets the start";
}

TEST_F(TrackingDialogTest, QuickStartTracksAndRecordsTheRun)
{
    Opt(IntOpt::TrackingQuckStart) = 1;
    CTrackingDialog* d = Open(true);
    ASSERT_TRUE(d);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Drag({10, 10}, {30, 15});
    // The overlay is recorded counting from 1, so option value 0 becomes 1; the final 1, 0 is the
    // eastward step in x and y.
    EXPECT_TRUE(Script().contains("TrackEdge(1, 10, 10, 1, 0)")) << Script().toStdString();
    // Along the edge.
    for (int x = 11; x < kWidth - 2; ++x)
        EXPECT_TRUE(PlaneBit(doc, 0, x, 10)) << x;
    // The start pixel at x = 10 is not part of an automatic path, so the first row holds 11.
    EXPECT_EQ(Worksheet()->GetCellNumber(0, 0), 11);
    // Manual steps and steps back are not recorded.
    QTest::mouseClick(d->Button(CTrackingDialog::kBack), Qt::LeftButton);
    QTest::mouseClick(d->Button(CTrackingDialog::kNorth), Qt::LeftButton);
    EXPECT_EQ(Script().count("Track"), 1);
}

TEST_F(TrackingDialogTest, StartWaitsForTheButtonWithoutQuickStart)
{
    CTrackingDialog* d = Open(false);
    ASSERT_TRUE(d);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Opt(IntOpt::BlackOnWhite) = 0;
    Drag({10, 10}, {30, 15});
    EXPECT_EQ(SetBits(doc, 0), 0);
    EXPECT_FALSE(Script().contains("TrackLine"));
    QTest::mouseClick(d->Button(CTrackingDialog::kStart), Qt::LeftButton);
    EXPECT_TRUE(Script().contains("TrackLine(1, 10, 10, 1, 0)")) << Script().toStdString();
    // The bright area offers no line to follow, so just a minimum length is checked, not a path.
    EXPECT_GT(SetBits(doc, 0), 5);
}

TEST_F(TrackingDialogTest, CtrlAndTheKeypadStepByHand)
{
    CTrackingDialog* d = Open(true);
    ASSERT_TRUE(d);
    d->XEdit()->setText("5");
    d->YEdit()->setText("5");
    QTest::keyClick(d->XEdit(), Qt::Key_6, Qt::ControlModifier); // not the keypad
    EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 0);
    QTest::keyClick(d->XEdit(), Qt::Key_6, Qt::ControlModifier | Qt::KeypadModifier);
    ASSERT_EQ(TheMeasurementContext().GetTracePointCount(), 2);
    // Index 0 is the newest point, not the start.
    EXPECT_EQ(TheMeasurementContext().TracePoint(0), (CIntPoint{6, 5}));
    // Keypad 5 is the centre and has no direction, so the path stays as it was.
    QTest::keyClick(d->XEdit(), Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 2);
    // Keypad 1 points south-west: from (6, 5) to (5, 6).
    QTest::keyClick(d->XEdit(), Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(TheMeasurementContext().TracePoint(0), (CIntPoint{5, 6}));
    // The dialog shows where the path is.
    EXPECT_EQ(d->XEdit()->text(), "5");
    EXPECT_EQ(d->YEdit()->text(), "6");
    EXPECT_EQ(d->DirectionIndexShown(), 5);
}

TEST_F(TrackingDialogTest, OnlyStopDuringARunAndEscStopsIt)
{
    Opt(IntOpt::TrackingSpeed) = 80; // 80 ms a step
    CTrackingDialog* d = Open(true);
    ASSERT_TRUE(d);
    d->XEdit()->setText("0");
    d->YEdit()->setText("10");
    QTest::mouseClick(d->Directions()->button(2), Qt::LeftButton);
    bool onlyStop = false, clickedAway = false;
    // The click on Start does not return until the run ends, so the timer is armed beforehand and
    // fires inside the run, about two steps in. That also keeps the captured locals alive.
    QTimer::singleShot(200, [&] {
        onlyStop = d->Button(CTrackingDialog::kStop)->isEnabled();
        for (int id : {CTrackingDialog::kStart, CTrackingDialog::kForward, CTrackingDialog::kBack,
                       CTrackingDialog::kSettings, CTrackingDialog::kClose, CTrackingDialog::kHelp, CTrackingDialog::kNorth})
            onlyStop = onlyStop && !d->Button(id)->isEnabled();
        onlyStop = onlyStop && !d->XEdit()->isEnabled() && !d->Directions()->button(0)->isEnabled();
        // A click on the image waits; Esc stops the run and leaves the dialog open.
        QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        clickedAway = d->XEdit()->text() == "3";
        // Stop is the target because it is the button still enabled.
        QTest::keyClick(d->Button(CTrackingDialog::kStop), Qt::Key_Escape);
    });
    QTest::mouseClick(d->Button(CTrackingDialog::kStart), Qt::LeftButton);
    EXPECT_TRUE(onlyStop);
    EXPECT_FALSE(clickedAway);
    // Esc would normally close a QDialog; here it may end just the run.
    ASSERT_EQ(doc->TrackingDlg(), d);
    EXPECT_FALSE(d->IsRunning());
    const int marked = SetBits(doc, 0);
    EXPECT_GT(marked, 0);
    // A full run from x = 0 would mark columns 1 to kWidth - 1, so fewer pixels show that it was
    // cut short.
    EXPECT_LT(marked, kWidth - 1);
    EXPECT_TRUE(d->Button(CTrackingDialog::kStart)->isEnabled());
    EXPECT_FALSE(d->Button(CTrackingDialog::kStop)->isEnabled());
}

TEST_F(TrackingDialogTest, UserEditsResetThePathOwnWritesDoNot)
{
    CTrackingDialog* d = Open(true);
    ASSERT_TRUE(d);
    d->XEdit()->setText("5");
    d->YEdit()->setText("5");
    QTest::mouseClick(d->Button(CTrackingDialog::kNorth), Qt::LeftButton);
    ASSERT_EQ(TheMeasurementContext().GetTracePointCount(), 2);
    // The step wrote the new position into the edits: no reset.
    QTest::mouseClick(d->Button(CTrackingDialog::kBack), Qt::LeftButton);
    // Had the dialog's own write reset the path, there would be no start point left here.
    EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 1);
    d->XEdit()->selectAll();
    // Typed keys count as a user's edit in QLineEdit, unlike setText. With the old text selected,
    // 7 replaces it.
    QTest::keyClicks(d->XEdit(), "7");
    EXPECT_EQ(TheMeasurementContext().GetTracePointCount(), 0);
    prompter.shown.clear();
    QTest::mouseClick(d->Button(CTrackingDialog::kBack), Qt::LeftButton);
    // The edit emptied the path, so Back has nothing to undo and reports that once.
    EXPECT_EQ(ShownCount(prompter, kMsgNoTrackPoints), 1);
}
