// Splicing two images at registration points: the layout, the canvas and planes, undo,
// the refusals, and the collection of the two points by clicks in the image windows.
#include "ImageViewFixture.h"

#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "image/Annotations.h"
#include "image/SplicePointCollection.h"
#include "image/SplicePromptDialog.h"
#include "image/Splicer.h"
#include "kit/KitAnn.h"

#include <QLabel>
#include <QPushButton>
#include <climits>

using namespace imageviewtest;

namespace {

// Checks splicing at three levels: the layout arithmetic in Splicer, the Splice call on a
// document, and the two clicks that gather the registration points. The document tests make a top
// and a bottom image, splice the top into the bottom, and compare pixels, overlays, undo state and
// the recorded script with values worked out from the two points. The click tests start a
// collection, send mouse clicks to the image windows and watch the mouse mode, the menu lock and
// the prompt. The prompter from the fixture keeps the messages shown, so a test can count
// refusals.
class SpliceTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        InstallSpliceMode();
    }
    void TearDown() override
    {
        // A test that stops halfway can leave a collection running. It is ended before the base
        // tear-down, and the posted deferred deletes are carried out here because no event loop
        // runs between tests to do it.
        EndSplicePointCollection();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ImageViewTest::TearDown();
    }
    // An 8-bit grey image whose pixel (x, y) is (x * 7 + y) & 255.
    CImageDoc* greyImage(const QString& name, int w, int h)
    {
        WriteImage(path(name), w, h, 8);
        return open(path(name));
    }
    // KitGetPixel takes the row before the column, so x and y change places in the call.
    static KitColorRef at(CImageDoc* doc, int x, int y) { return KitGetPixel(doc->GetBitmap()->Record(), y, x); }
    static KitColorRef grey(int x, int y)
    {
        // The mask wraps large sums: x = 40, y = 0 gives 280, which becomes 24. In the 30 by 12
        // images used here the largest value is 29 * 7 + 11 = 214, so nothing wraps there.
        const int v = (x * 7 + y) & 255;
        return KitRgb(v, v, v);
    }
    void clickAt(CImageDoc* doc, const QPoint& image)
    {
        CImageView* view = viewOf(doc);
        // The point is given in image pixels and turned into viewport coordinates, so the tests
        // need not know the zoom or scroll position. QTest delivers the click before it returns,
        // so its effects can be checked on the next line.
        QTest::mouseClick(view->Viewport(), Qt::LeftButton, {}, view->ImageToClient(image));
    }
};

TEST_F(SpliceTest, TheLayoutPutsBothPointsOnOneCanvasPixel)
{
    // The expected layout lists canvas width and height, then the top image's corner, then the
    // bottom's. In the first case the top moves by (50 - 10, 40 - 10) = (40, 30); the canvas is
    // max(40 + 100, 200) = 200 wide and max(30 + 100, 50) = 130 high. When the top point lies
    // further in, the bottom image moves instead, so that no corner is negative.
    struct Case {
        const char* name;
        int w1, h1, w2, h2, tx, ty, bx, by;
        CSpliceLayout layout;
    } cases[] = {
        {"top inside the bottom", 100, 100, 200, 50, 10, 10, 50, 40, {200, 130, 40, 30, 0, 0}},
        {"the same point", 30, 20, 50, 10, 0, 0, 0, 0, {50, 20, 0, 0, 0, 0}},
        {"top point further in", 60, 40, 20, 20, 50, 30, 10, 5, {60, 45, 0, 0, 40, 25}},
        {"points outside the images", 10, 10, 10, 10, -5, 0, 5, 0, {20, 10, 10, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Splicer s(c.w1, c.h1, c.w2, c.h2, c.tx, c.ty, c.bx, c.by);
        EXPECT_EQ(s.CheckCanvas(), 0);
        const CSpliceLayout& l = s.Layout();
        EXPECT_EQ(QRect(l.topX, l.topY, l.canvasWidth, l.canvasHeight),
                  QRect(c.layout.topX, c.layout.topY, c.layout.canvasWidth, c.layout.canvasHeight));
        EXPECT_EQ(QPoint(l.bottomX, l.bottomY), QPoint(c.layout.bottomX, c.layout.bottomY));
        // The two points meet.
        EXPECT_EQ(QPoint(l.topX + c.tx, l.topY + c.ty), QPoint(l.bottomX + c.bx, l.bottomY + c.by));
    }
    // Points no canvas can hold, and canvases larger than the kit allocates.
    EXPECT_EQ(Splicer(10, 10, 10, 10, INT_MIN, 0, INT_MAX, 0).CheckCanvas(), kMsgSpliceSizeInvalid);
    // The points are 4294967294 rows apart, more than an int holds. The distance has to be judged
    // before it is narrowed, or a wrapped value could pass as a small canvas.
    EXPECT_EQ(Splicer(10, 10, 10, 10, 0, INT_MIN + 1, 0, INT_MAX).CheckCanvas(), kMsgSpliceSizeInvalid);
    // Two single pixels 49999 apart need a canvas of 50000 by 50000, about 7.5 billion bytes at 24
    // bits. The sides alone are accepted here, so the answer is the memory message and not the
    // size message.
    EXPECT_EQ(Splicer(1, 1, 1, 1, 0, 0, 49999, 49999).CheckCanvas(), kMsgNoMemory);
}

TEST_F(SpliceTest, TheBottomBecomesA24BitCanvasWithBothImagesAndTheirPlanes)
{
    CImageDoc* top = patternImage(20, 10);
    CImageDoc* bottom = greyImage("bottom.bmp", 30, 12);
    ASSERT_TRUE(top && bottom);
    ASSERT_EQ(bottom->GetBitsPerPixel(), 8);
    // Overlay 1 only in the top; overlay 3 in both, where the top one covers the bottom one.
    top->GetOverlay(0)->SetPixel(2, 3);
    // This is the last pixel of the bottom image, which moves down three rows with it to (29, 14).
    // The next one, (8, 1), moves to (8, 4), inside the area the top image covers.
    bottom->GetOverlay(2)->SetPixel(29, 11);
    bottom->GetOverlay(2)->SetPixel(8, 1);
    top->GetOverlay(2)->SetPixel(0, 0);
    const std::vector<KitColorRef> topBefore = PixelsOf(*top->GetBitmap());
    // Named for the recorder as a macro would name them.
    top->AutomationObject();
    bottom->AutomationObject();
    ASSERT_TRUE(CRecorder::Instance().StartRecording());

    // Top point (5, 5) on bottom point (10, 2): the top lies at (5, 0), the bottom at (0, 3).
    ASSERT_EQ(bottom->Splice(top, 5, 5, 10, 2), 0);
    // The recorded line names the top image by its automation name and repeats the two points in
    // the order of the call.
    EXPECT_TRUE(CRecorder::Instance().Script().contains(
        QStringLiteral(".Splice(%1, 5, 5, 10, 2)").arg(top->GetAutomationName())))
        << CRecorder::Instance().Script().toStdString();
    EXPECT_EQ(bottom->GetBitsPerPixel(), 24);
    // The bottom image reaches from row 3 to row 14, which makes the height 15. The top ends at
    // column 24 and row 9, so the width stays 30.
    EXPECT_EQ(QSize(bottom->GetWidth(), bottom->GetHeight()), QSize(30, 15));
    EXPECT_EQ(at(bottom, 5, 0), PatternColor(0, 0));
    EXPECT_EQ(at(bottom, 24, 9), PatternColor(19, 9));
    EXPECT_EQ(at(bottom, 0, 3), grey(0, 0));
    EXPECT_EQ(at(bottom, 29, 14), grey(29, 11));
    // Column 4 is the last one left of the top image, and row 9 is the top's last row. A top image
    // placed one column too far left would cover this pixel.
    EXPECT_EQ(at(bottom, 4, 9), grey(4, 6));
    // Neither image covers the top left and the right of the top rows: black.
    EXPECT_EQ(at(bottom, 0, 0), KitRgb(0, 0, 0));
    EXPECT_EQ(at(bottom, 29, 2), KitRgb(0, 0, 0));

    CTeskOverlay* one = bottom->PlaneAt(0);
    // The bottom had no overlay 1 of its own, so the splice has to create the plane, show it and
    // give it the default colour.
    ASSERT_TRUE(one->Exists());
    EXPECT_TRUE(one->IsShown());
    EXPECT_EQ(one->GetColor(), CTeskOverlay::DefaultColor(0));
    // The top's pixel (2, 3) moves by the top's corner (5, 0).
    EXPECT_TRUE(one->IsPixelSet(7, 3));
    CTeskOverlay* three = bottom->PlaneAt(2);
    EXPECT_TRUE(three->IsPixelSet(29, 14));
    EXPECT_TRUE(three->IsPixelSet(5, 0));
    EXPECT_FALSE(three->IsPixelSet(8, 4)); // under the top image, whose plane is clear there
    for (int i : {1, 3, 4})
        EXPECT_FALSE(bottom->PlaneAt(i)->Exists()) << i;
    // The top image stays as it was.
    EXPECT_EQ(PixelsOf(*top->GetBitmap()), topBefore);
    EXPECT_EQ(top->GetWidth(), 20);

    // Undo gives the bottom image back with its planes.
    ASSERT_EQ(bottom->Undo(), 0);
    // One undo step has to bring back depth, size, pixels and planes together. A plane left at
    // canvas size would no longer fit the 12 rows of the image.
    EXPECT_EQ(bottom->GetBitsPerPixel(), 8);
    EXPECT_EQ(QSize(bottom->GetWidth(), bottom->GetHeight()), QSize(30, 12));
    EXPECT_EQ(at(bottom, 4, 6), grey(4, 6));
    EXPECT_FALSE(bottom->PlaneAt(0)->Exists());
    EXPECT_TRUE(bottom->PlaneAt(2)->IsPixelSet(8, 1));
    EXPECT_FALSE(bottom->PlaneAt(2)->IsPixelSet(5, 0));
}

TEST_F(SpliceTest, DeepGreyImagesAndAnImageOntoItselfSplice)
{
    CImageDoc* deep = newImage();
    CTeskBitmap b;
    // A 12-bit grey bitmap of 6 by 4 pixels. Splicing has to bring it to 24 bits as it does an
    // 8-bit one.
    ASSERT_EQ(KitCreateBitmap(b.Record(), 0, 6, 4, 12, kit::OrderGray), kit::Ok);
    ASSERT_EQ(deep->ReplaceImage(&b), 0);
    CImageDoc* colour = patternImage(6, 4);
    // The top starts at column 3, so the canvas is 3 + 6 = 9 wide and columns 0 to 2 still show
    // the deep image.
    ASSERT_EQ(deep->Splice(colour, 0, 0, 3, 0), 0);
    EXPECT_EQ(deep->GetBitsPerPixel(), 24);
    EXPECT_EQ(QSize(deep->GetWidth(), deep->GetHeight()), QSize(9, 4));
    EXPECT_EQ(at(deep, 3, 0), PatternColor(0, 0));
    EXPECT_EQ(at(deep, 0, 0), KitRgb(0, 0, 0));

    // One image as top and bottom: the image beside a copy of itself.
    CImageDoc* self = patternImage(5, 3);
    // Source and target are the same document here, so its pixels must be read before the canvas
    // takes their place. The copy begins at column 5, which puts its pixel (2, 2) at (7, 2).
    ASSERT_EQ(self->Splice(self, 0, 0, 5, 0), 0);
    EXPECT_EQ(QSize(self->GetWidth(), self->GetHeight()), QSize(10, 3));
    EXPECT_EQ(at(self, 7, 2), PatternColor(2, 2));
    EXPECT_EQ(at(self, 2, 2), PatternColor(2, 2));
}

TEST_F(SpliceTest, RefusedSplicesChangeAndRecordNothing)
{
    CImageDoc* top = patternImage(8, 8);
    CImageDoc* bottom = patternImage(9, 9);
    const std::vector<KitColorRef> before = PixelsOf(*bottom->GetBitmap());
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // Taken after recording has begun, so whatever the start itself writes is part of the
    // comparison.
    const QString script = CRecorder::Instance().Script();
    // The height case puts the top 2000000 rows down, for a canvas 2000008 high. The memory case
    // needs 40008 by 40008 pixels, about 4.8 billion bytes at 24 bits.
    struct Case {
        const char* name;
        CImageDoc* top;
        int tx, ty, bx, by;
        int id;
    } cases[] = {
        {"no top image", nullptr, 0, 0, 0, 0, kMsgAutomationError},
        {"a canvas wider than any bitmap", top, INT_MIN, 0, INT_MAX, 0, kMsgSpliceSizeInvalid},
        {"a canvas higher than any bitmap", top, 0, -2000000, 0, 0, kMsgSpliceSizeInvalid},
        {"a canvas larger than memory allows", top, 0, 0, 40000, 40000, kMsgNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the count below means one message per refusal.
        prompter.shown.clear();
        EXPECT_EQ(bottom->Splice(c.top, c.tx, c.ty, c.bx, c.by), c.id);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // Comparing the first 30 characters identifies the message without tying the test to the
        // whole text.
        EXPECT_TRUE(prompter.shown[0].text.startsWith(StringTable::Get(c.id).left(30)))
            << prompter.shown[0].text.toStdString();
        EXPECT_EQ(PixelsOf(*bottom->GetBitmap()), before);
        EXPECT_FALSE(bottom->CanUndo());
        EXPECT_EQ(CRecorder::Instance().Script(), script);
    }
}

TEST_F(SpliceTest, TheBottomTakesACopyOfTheTopsAnnotationsAndUndoTakesItBack)
{
    // Puts in the real annotations, which must happen before notes are added and counted.
    CAnnotations::Install();
    CImageDoc* top = patternImage(40, 40);
    CImageDoc* bottom = patternImage(50, 30);
    ASSERT_EQ(top->AddNote(1, 2, 10, 12, "top"), 0);
    ASSERT_EQ(bottom->AddNote(20, 5, 30, 15, "bottom"), 0);
    // The top lands at (0, 20) and the bottom at (20, 0), so both images move on the 70 by 60
    // canvas.
    ASSERT_EQ(bottom->Splice(top, 30, 5, 10, 25), 0);
    EXPECT_EQ(bottom->Annotations()->ObjectCount(), 2);
    EXPECT_EQ(top->Annotations()->ObjectCount(), 1);
    ASSERT_EQ(bottom->Undo(), 0);
    EXPECT_EQ(bottom->Annotations()->ObjectCount(), 1);
}

// Annotations whose splice fails, as a full memory would make it.
class FailingSpliceAnnotations : public imagedoctest::FakeAnnotations {
public:
    int Splice(const CDocAnnotations&, int, int, int, int) override { return kit::ErrNoMemory; }
};

TEST_F(SpliceTest, AFailureInsideTheOperationTakesTheWholeSpliceBack)
{
    // The factory is set before either image is made, so that their annotations come from it and
    // the failure strikes inside the splice.
    CImageDoc::SetAnnotationFactory([](CImageDoc&) { return std::make_unique<FailingSpliceAnnotations>(); });
    CImageDoc* top = patternImage(20, 10);
    CImageDoc* bottom = greyImage("failing.bmp", 30, 12);
    top->GetOverlay(1)->SetPixel(3, 3);
    bottom->GetOverlay(1)->SetPixel(29, 11);
    const std::vector<KitColorRef> before = PixelsOf(*bottom->GetBitmap());
    EXPECT_NE(bottom->Splice(top, 5, 5, 10, 2), 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    // Neither a canvas with the old planes nor half a splice: the image as it was.
    EXPECT_EQ(bottom->GetBitsPerPixel(), 8);
    // A finished canvas would also be 30 wide, so it is the height, 12 against 15, and the depth
    // that tell the old image from a splice.
    EXPECT_EQ(QSize(bottom->GetWidth(), bottom->GetHeight()), QSize(30, 12));
    EXPECT_EQ(PixelsOf(*bottom->GetBitmap()), before);
    EXPECT_EQ(bottom->PlaneAt(1)->Width(), 30);
    // On the canvas this pixel would have moved to (29, 14).
    EXPECT_TRUE(bottom->PlaneAt(1)->IsPixelSet(29, 11));
}

TEST_F(SpliceTest, PointsAreCollectedTopFirstByClicks)
{
    // A known mode is set first so that the end of the test can show it was put back.
    Opt(IntOpt::Mode) = 3;
    CImageDoc* top = patternImage(20, 10);
    CImageDoc* bottom = patternImage(30, 12);
    ASSERT_EQ(StartSplicePointCollection(*top, *bottom), 0);
    EXPECT_EQ(Opt(IntOpt::Mode), kMouseModeSplice);
    EXPECT_TRUE(CMenuLockGuard::IsLocked());
    ASSERT_TRUE(SplicePrompt());
    EXPECT_TRUE(SplicePrompt()->isVisible());
    EXPECT_TRUE(SplicePrompt()->Prompt().startsWith("Select the 'Registration Point' on the top image"));

    // The bottom image first: refused, naming the top image.
    clickAt(bottom, {3, 3});
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.toStdString(),
              "You are currently specifying a point in the " + top->GetImageName().toStdString() +
                  " window.  Please either click in that window or cancel the operation.");
    // The refused click leaves the collection at its first step.
    EXPECT_TRUE(SplicePrompt()->Prompt().contains("top image"));

    clickAt(top, {5, 5});
    EXPECT_TRUE(SplicePrompt()->Prompt().startsWith("Select the 'Registration Point' on the bottom image"));
    EXPECT_EQ(bottom->GetWidth(), 30);
    // Now the top image is the wrong one.
    clickAt(top, {1, 1});
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(prompter.shown[1].text.contains(bottom->GetImageName()));

    clickAt(bottom, {10, 2});
    // The second accepted point ends the collection and performs the splice in the same click, so
    // mode, menus and canvas can all be checked at once.
    EXPECT_FALSE(IsCollectingSplicePoints());
    EXPECT_EQ(Opt(IntOpt::Mode), 3);
    EXPECT_FALSE(CMenuLockGuard::IsLocked());
    EXPECT_EQ(QSize(bottom->GetWidth(), bottom->GetHeight()), QSize(30, 15));
    EXPECT_EQ(at(bottom, 5, 0), PatternColor(0, 0));
    EXPECT_EQ(prompter.shown.size(), 2u);
}

TEST_F(SpliceTest, CancelOrAClosedImageEndsTheCollectionWithBothImagesAsTheyWere)
{
    Opt(IntOpt::Mode) = 0;
    CImageDoc* top = patternImage(20, 10);
    CImageDoc* bottom = patternImage(30, 12);
    const std::vector<KitColorRef> before = PixelsOf(*bottom->GetBitmap());

    ASSERT_EQ(StartSplicePointCollection(*top, *bottom), 0);
    clickAt(top, {5, 5});
    SplicePrompt()->CancelButton()->click();
    EXPECT_FALSE(IsCollectingSplicePoints());
    EXPECT_EQ(Opt(IntOpt::Mode), 0);
    EXPECT_FALSE(CMenuLockGuard::IsLocked());
    // The prompt is still waiting for its deferred delete after Cancel. SplicePrompt gives null
    // once that has been carried out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SplicePrompt(), nullptr);
    EXPECT_EQ(PixelsOf(*bottom->GetBitmap()), before);
    EXPECT_FALSE(bottom->CanUndo());

    // The top image's close box, after its point: the collection ends, nothing is spliced.
    ASSERT_EQ(StartSplicePointCollection(*top, *bottom), 0);
    clickAt(top, {5, 5});
    // Closing one of the two images must end the collection, which would otherwise hold on to a
    // document that is going away. The test does not touch the top image after this.
    top->OnCloseDocument();
    EXPECT_FALSE(IsCollectingSplicePoints());
    EXPECT_EQ(Opt(IntOpt::Mode), 0);
    EXPECT_FALSE(CMenuLockGuard::IsLocked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the collection over, this is an ordinary click: it neither splices nor brings up the
    // refusal for a wrong window.
    clickAt(bottom, {10, 2});
    EXPECT_EQ(PixelsOf(*bottom->GetBitmap()), before);
    EXPECT_TRUE(prompter.shown.empty());
}

} // namespace
