// The fill measurement on an image document: the filled object measured into the
// worksheet and OR-ed into the plane, the level's refusals and question, Esc, and its
// recording after success only.
#include "MeasureFixture.h"

#include "core/MessageIds.h"
#include "framework/FrameworkHost.h"
#include "image/FillCommand.h"
#include "image/ImageView.h"

#include <QTest>
#include <QTimer>

namespace {

class FillCommandTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        Select({32 /* Number of Pixels */, 13 /* CM Binary X */, 12 /* Average Intensity */});
    }
    // Light objects at or above the manual level.
    static int FillLight(CImageDoc* doc, int x, int y, int level, int overlay = 1)
    {
        return Fill(*doc, x, y, overlay, false, true, level, 50, true);
    }
};

} // namespace

TEST_F(FillCommandTest, TheFilledObjectIsMeasuredAndAddedToThePlane)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    EXPECT_EQ(FillLight(doc, 2, 1, 120), 0);
    EXPECT_EQ(SetBits(doc, 0), 6);
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x)
            EXPECT_TRUE(PlaneBit(doc, 0, x, y)) << x << "," << y;
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws);
    EXPECT_EQ(ws->GetCellNumber(0, 0), 6);
    EXPECT_EQ(ws->GetCellNumber(1, 0), 2);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(2, 0), 200);
    // A second fill of the same plane adds its object and the next row.
    EXPECT_EQ(FillLight(doc, 16, 9, 90), 0);
    EXPECT_EQ(SetBits(doc, 0), 6 + 4);
    EXPECT_EQ(ws->GetCellNumber(0, 1), 4);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(2, 1), 100);
    EXPECT_EQ(ws->GetColumnLength(0), 2);
    // The fill is one undoable operation.
    ASSERT_TRUE(doc->CanUndo());
    doc->Undo();
    EXPECT_EQ(SetBits(doc, 0), 6);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(FillCommandTest, ObjectsTouchingAtACornerFillTogether)
{
    CImageDoc* doc = NewImage();
    Grey(doc, 4, 4, 6, 6, 220);
    Grey(doc, 7, 7, 9, 8, 220);
    EXPECT_EQ(FillLight(doc, 5, 5, 200, 3), 0);
    EXPECT_EQ(SetBits(doc, 2), 9 + 6);
    EXPECT_EQ(Worksheet()->GetCellNumber(0, 0), 15);
}

TEST_F(FillCommandTest, RefusedLevelsAndPointsChangeNothing)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    struct Case {
        const char* name;
        int x, y;
        bool dark, absolute;
        int level, percent, result;
        const char* text;
    } cases[] = {
        {"dark objects, the seed above the manual level", 2, 1, true, true, 100, 50, kMsgAboveManualThreshold,
         "The intensity of the point you have chosen is above the manual threshold you selected."},
        {"light objects, the seed below the manual level", 2, 1, false, true, 201, 50, kMsgBelowManualThreshold,
         "The intensity of the point you have chosen is below the manual threshold you selected."},
        {"a seed outside the image", kWidth, 1, false, true, 10, 50, kMsgOutsideImage,
         "The point you have selected is outside of the image."},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        EXPECT_EQ(Fill(*doc, c.x, c.y, 2, c.dark, c.absolute, c.level, c.percent, true), c.result) << c.name;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.name;
        EXPECT_TRUE(prompter.shown[0].text.startsWith(c.text)) << c.name;
    }
    EXPECT_EQ(Fill(*doc, 2, 1, 0, false, true, 10, 50, true), kMsgValueOutOfRange);
    EXPECT_EQ(SetBits(doc, 1), 0);
    EXPECT_EQ(Worksheet(), nullptr);
    EXPECT_FALSE(Script().contains("Fill("));
    doc->SetModifiedFlag(false);
    EXPECT_EQ(FillLight(doc, 2, 1, 120, 2), 0);
    EXPECT_TRUE(Script().contains(doc->GetAutomationName() + ".Fill(2, 1, 2, FALSE, 1, 120, 50, 1)")) << Script().toStdString();
}

TEST_F(FillCommandTest, ASmallAutomaticRangeAsksFirst)
{
    CImageDoc* doc = NewImage();
    Grey(doc, 0, 0, kWidth - 1, kHeight - 1, 200);
    Grey(doc, 0, 3, kWidth - 1, 3, 60);
    Grey(doc, 5, 3, 6, 3, 40);
    // Dark objects: the seed's 40 is within 30 of the row's brightest 60.
    prompter.answers = {CPrompter::No};
    EXPECT_EQ(Fill(*doc, 5, 3, 1, true, false, 0, 0, true), kMsgCancelled);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The difference between the intensity of the point you have clicked on and the maximum"));
    EXPECT_EQ(prompter.shown[0].buttons, CPrompter::Buttons::YesNo);
    EXPECT_EQ(SetBits(doc, 0), 0);
    // Yes: the level is 40 + 20 x 50 / 100 (a range of 0 is taken as 50), so the 60s stay out.
    prompter.shown.clear();
    prompter.answers = {CPrompter::Yes};
    EXPECT_EQ(Fill(*doc, 5, 3, 1, true, false, 0, 0, true), 0);
    EXPECT_EQ(SetBits(doc, 0), 2);
}

TEST_F(FillCommandTest, EscLeavesThePlaneAndWritesNothing)
{
    Opt(IntOpt::DefaultWidth) = 300;
    Opt(IntOpt::DefaultHeight) = 300;
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    pressEsc();
    EXPECT_EQ(Fill(*doc, 10, 10, 1, true, true, 10, 50, true), kMsgCancelled);
    EXPECT_FALSE(doc->PlaneAt(0)->Exists() && doc->PlaneAt(0)->IsPixelSet(10, 10));
    EXPECT_EQ(Worksheet(), nullptr);
    // The next fill runs.
    EXPECT_EQ(Fill(*doc, 10, 10, 1, true, true, 10, 50, true), 0);
    EXPECT_TRUE(doc->PlaneAt(0)->IsPixelSet(299, 299));
}

TEST_F(FillCommandTest, AClickInFillModeFillsWithTheFillPagesOptions)
{
    CImageView::RegisterTemplate(app->ImageTemplate());
    CImageDoc* doc = ObjectsImage();
    auto* view = dynamic_cast<CImageView*>(doc->GetFirstView());
    ASSERT_TRUE(view);
    view->SetZoom(512);
    Flush();
    Opt(IntOpt::SourceOverlay) = 3;
    Opt(IntOpt::FloodDark) = 0;
    Opt(IntOpt::FloodAbsolute) = 1;
    Opt(IntOpt::FloodManualLevel) = 120;
    SetCurrentMouseMode(2);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // At twice the size, client (4, 3) is image pixel (2, 1) of object 1.
    QTest::mouseClick(view->Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 3));
    EXPECT_EQ(SetBits(doc, 3), 6);
    EXPECT_EQ(Worksheet()->GetCellNumber(0, 0), 6);
    EXPECT_TRUE(Script().contains(".Fill(2, 1, 4, FALSE, 1, 120, 50, 1)")) << Script().toStdString();
    // The right button is the object menu's, not the fill's.
    QTest::mouseClick(view->Viewport(), Qt::RightButton, Qt::NoModifier, QPoint(32, 16));
    EXPECT_EQ(SetBits(doc, 3), 6);
}

TEST_F(FillCommandTest, APlaneThatCannotTakeTheFillIsReportedAndNotRecorded)
{
    Opt(IntOpt::DefaultWidth) = 300;
    Opt(IntOpt::DefaultHeight) = 300;
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // Something else frees the target plane while the fill's progress window pumps events.
    QTimer::singleShot(0, doc, [doc] { doc->PlaneAt(0)->Free(); });
    EXPECT_NE(Fill(*doc, 10, 10, 1, true, true, 10, 50, true), 0);
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_FALSE(Script().contains("Fill(")) << Script().toStdString();
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
}
