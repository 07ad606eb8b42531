// Paste placement: the clipboard image floats over the view at its zoom, follows a drag by
// its inside and is pasted where it is dropped; a click outside it cancels.
#include "ImageViewFixture.h"

#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "image/Paster.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace imageviewtest;

namespace {

// Fixture for pasting by drag: it fills the clipboard, runs the view's paste commands, and finds
// where the pasted colour ended up in the image.
class PastePlacementTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        InstallPastePlacement();
        // With merging off the floating image is painted in its own colours, which the tests can
        // compare directly. The merge test switches it on for itself.
        Opt(IntOpt::MergeDragDuringPaste) = 0;
    }
    // A w x h clipboard image of one colour.
    static void clip(int w, int h, QRgb colour)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        QGuiApplication::clipboard()->setImage(img);
    }
    // Gives null if the handler for the paste mode is missing or of another type.
    static CPaster* paster(CImageView* v) { return dynamic_cast<CPaster*>(v->ModeHandler(CPaster::kMode)); }
    void run(CImageView* view, int id)
    {
        const CCmdTarget::Entry* e = view->FindCommand(id);
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with no
        // paste begun; the tests therefore check the paster's state afterwards.
        ASSERT_TRUE(e && e->run);
        e->run();
    }
    // Where the colour lies in the image.
    static QRect found(CImageDoc* doc, KitColorRef c)
    {
        // The result is the smallest rectangle round the pixels of that colour, or a null one if
        // there are none. It tells the place of a paste as long as the image's own pattern doesn't
        // contain the colour.
        QRect r;
        for (int y = 0; y < doc->GetHeight(); ++y)
            for (int x = 0; x < doc->GetWidth(); ++x)
                if (KitGetPixel(doc->GetBitmap()->Record(), y, x) == c)
                    r |= QRect(x, y, 1, 1);
        return r;
    }
};

TEST_F(PastePlacementTest, AtTwiceTheSizeTheImageShowsTwiceAsLargeAndDropsAtHalfTheClientPoint)
{
    CImageDoc* doc = patternImage(200, 150);
    CImageView* view = viewOf(doc);
    setClientSize(view, 500, 400);
    // 512 shows the image at twice its size, so the 100 by 50 clipboard image floats as 200 by 100
    // client pixels.
    view->SetZoom(512);
    clip(100, 50, qRgb(1, 2, 3));
    run(view, kCmdEditPasteToActiveWindow);
    CPaster* p = paster(view);
    ASSERT_TRUE(p && p->IsActive());
    EXPECT_EQ(CurrentMouseMode(), 1);
    EXPECT_EQ(p->ShownRect(), QRect(0, 0, 200, 100));
    // Painted over the image, framed.
    const QImage shown = render(view);
    EXPECT_EQ(shown.pixel(100, 50), qRgb(1, 2, 3));
    // This point lies outside the floating rectangle, so the colour must not reach it.
    EXPECT_NE(shown.pixel(250, 150), qRgb(1, 2, 3));

    QWidget* vp = view->Viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(vp, QPoint(30, 20));
    QTest::mouseMove(vp, QPoint(50, 30));
    // The pointer went from (10, 10) to (50, 30), and the image's corner moves by the same 40 and
    // 20. The point where it was gripped stays under the pointer.
    EXPECT_EQ(p->ShownRect().topLeft(), QPoint(40, 20));
    EXPECT_EQ(found(doc, KitRgb(1, 2, 3)), QRect()) << "nothing is pasted before the drop";
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    EXPECT_FALSE(p->IsActive());
    EXPECT_EQ(CurrentMouseMode(), 0);
    // The client corner (40, 20) halves to the image pixel (20, 10), while the pasted part has its
    // real size, 100 by 50.
    EXPECT_EQ(found(doc, KitRgb(1, 2, 3)), QRect(20, 10, 100, 50));
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(found(doc, KitRgb(1, 2, 3)), QRect());
}

TEST_F(PastePlacementTest, AClickOutsideTheImageCancelsAndRestoresTheMode)
{
    CImageDoc* doc = patternImage(100, 100);
    CImageView* view = viewOf(doc);
    setClientSize(view, 300, 300);
    clip(20, 10, qRgb(1, 2, 3));
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    run(view, kCmdEditPasteToOverlay2);
    ASSERT_TRUE(paster(view)->IsActive());
    // The floating image is 20 by 10 at the top left, so (50, 50) is well outside it.
    QTest::mouseClick(view->Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_FALSE(paster(view)->IsActive());
    EXPECT_EQ(CurrentMouseMode(), 0);
    // The command aimed at overlay 2, which is PlaneAt(1). Cancelling must not even create the
    // plane.
    EXPECT_FALSE(doc->PlaneAt(1)->Exists());
    EXPECT_FALSE(CRecorder::Instance().Script().contains(".Paste(")) << CRecorder::Instance().Script().toStdString();
    // Esc cancels too.
    run(view, kCmdEditPasteToActiveWindow);
    ASSERT_TRUE(paster(view)->IsActive());
    QTest::keyClick(view->Viewport(), Qt::Key_Escape);
    EXPECT_FALSE(paster(view)->IsActive());
    EXPECT_EQ(found(doc, KitRgb(1, 2, 3)), QRect());
}

TEST_F(PastePlacementTest, TextOnTheClipboardIsRefusedAndTheModeStays)
{
    CImageDoc* doc = patternImage(30, 30);
    CImageView* view = viewOf(doc);
    // A mode other than 0 is needed here: after a cancelled or finished paste the mode is 0 in the
    // other tests, so 0 couldn't show that the refusal left it alone.
    SetCurrentMouseMode(3);
    QGuiApplication::clipboard()->setText("words");
    run(view, kCmdEditPasteToActiveWindow);
    EXPECT_FALSE(paster(view)->IsActive());
    EXPECT_EQ(CurrentMouseMode(), 3);
    EXPECT_EQ(messages(), QStringList{StringTable::Get(kMsgClipboardUnavailable)});
    // The mode isn't held by this view, so it is put back by hand.
    SetCurrentMouseMode(0);
}

TEST_F(PastePlacementTest, ADropIntoOverlayTwoPastesThereAndRecordsIt)
{
    CImageDoc* doc = patternImage(60, 40);
    CImageView* view = viewOf(doc);
    setClientSize(view, 300, 300);
    QImage plane(4, 3, QImage::Format_Mono);
    plane.setColorTable({qRgb(0, 0, 0), qRgb(0, 255, 0)});
    // Index 1 sets all 12 bits of the 4 by 3 plane, so a pixel missing after the paste can have
    // only been clipped.
    plane.fill(1);
    QGuiApplication::clipboard()->setImage(plane);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    run(view, kCmdEditPasteToOverlay2);
    QWidget* vp = view->Viewport();
    // Dragged up and to the left of the image: the paste clips.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(3, 2));
    QTest::mouseMove(vp, QPoint(1, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    const QString script = CRecorder::Instance().Script();
    // From (3, 2) to (1, 1) the corner moves by -2 and -1. The script keeps the negative position
    // as it is and names the overlay from 1.
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".Paste(-2, -1, TRUE, 2)")) << script.toStdString();
    const CTeskOverlay* p = doc->PlaneAt(1);
    ASSERT_TRUE(p->Exists());
    int set = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (p->IsPixelSet(x, y)) {
                ++set;
                EXPECT_TRUE(x < 2 && y < 2) << x << "," << y;
            }
    // At (-2, -1) two columns and one row of the 4 by 3 plane fall outside, leaving 2 by 2 = 4
    // pixels in the corner.
    EXPECT_EQ(set, 4);
}

TEST_F(PastePlacementTest, MergeDragPaintsTheImageOredWithTheScreen)
{
    CImageDoc* doc = patternImage(40, 40);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 200);
    // The colour has one bit in red and nothing else, so the merged pixel should differ from the
    // pattern by at most that bit. A plain copy would lose the pattern's green and blue.
    clip(10, 10, qRgb(0x10, 0, 0));
    Opt(IntOpt::MergeDragDuringPaste) = 1;
    run(view, kCmdEditPasteToActiveWindow);
    const QImage merged = render(view);
    const KitColorRef under = PatternColor(5, 5);
    EXPECT_EQ(merged.pixel(5, 5) & 0xFFFFFF,
              qRgb(KitRed(under) | 0x10, KitGreen(under), KitBlue(under)) & 0xFFFFFF);
    // The paste is still floating at this point, and the test ends it without a drop.
    paster(view)->Cancel();
}

} // namespace
