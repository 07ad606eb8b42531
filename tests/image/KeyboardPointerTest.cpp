// The keyboard pointer: clicks and drags sent to the image view at a typed location, as
// the mouse would send them, in image units.
#include "ImageViewFixture.h"

#include "core/MessageIds.h"
#include "image/KeyboardPointerDialog.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

using namespace imageviewtest;

namespace {

constexpr int kTraceMode = 3; // the view hands it both buttons

struct Event {
    char kind; // D/U left down/up, R/r right down/up, M move
    QPoint image;
    int flags;
    bool operator==(const Event&) const = default;
};

// The log belongs to the fixture and is held by reference, so it must outlive the views that own
// such a mode.
class RecordingMode : public CImageViewMode {
public:
    explicit RecordingMode(std::vector<Event>& log) : m_log(log) {}
    void OnLButtonDown(const CViewMouse& m) override { m_log.push_back({'D', m.image, m.flags}); }
    void OnLButtonUp(const CViewMouse& m) override { m_log.push_back({'U', m.image, m.flags}); }
    void OnRButtonDown(const CViewMouse& m) override { m_log.push_back({'R', m.image, m.flags}); }
    void OnRButtonUp(const CViewMouse& m) override { m_log.push_back({'r', m.image, m.flags}); }
    void OnMouseMove(const CViewMouse& m) override { m_log.push_back({'M', m.image, m.flags}); }

private:
    std::vector<Event>& m_log;
};

class KeyboardPointerTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        // Set before a test opens an image, so that views get the recorder for this mode. They all
        // write to the fixture's one log.
        CImageView::SetModeFactory(kTraceMode, [this](CImageView&) { return std::make_unique<RecordingMode>(log); });
        Opt(IntOpt::Mode) = kTraceMode;
    }
    void TearDown() override
    {
        // The frame is the dialog's parent, so the dialog is deleted before the base class tears
        // down. The QPointer is null when the dialog was never opened or has already gone, and
        // deleting null does nothing.
        delete dialog.data();
        ImageViewTest::TearDown();
    }
    void openDialog(CImageDoc* doc)
    {
        target = doc;
        // The function reads target when it is called, not when the dialog is made, so the dialog
        // gets the document that is current at that moment.
        dialog = new CKeyboardPointerDialog([this]() -> CImageDoc* { return target; }, frame.get());
        dialog->show();
        QCoreApplication::processEvents();
    }
    std::vector<Event> log;
    CImageDoc* target = nullptr;
    QPointer<CKeyboardPointerDialog> dialog;
};

TEST_F(KeyboardPointerTest, ClicksLandOnTheTypedPixelAtAnyZoom)
{
    CImageDoc* doc = patternImage(60, 40);
    CImageView* view = viewOf(doc);
    setClientSize(view, 300, 200);
    view->SetZoom(512);
    openDialog(doc);
    EXPECT_FALSE(dialog->DragButton()->isEnabled());
    dialog->XBox()->setValue(10);
    dialog->YBox()->setValue(10);
    // Drops whatever opening the dialog and setting the boxes may have sent, so that the click
    // alone is compared.
    log.clear();
    dialog->LeftButton()->click();
    // The flags give the button state after each event, so the press carries the button and the
    // release does not. Points are logged in image pixels and stay (10, 10) although the view is
    // at 2x.
    const std::vector<Event> left = {{'M', {10, 10}, 0}, {'D', {10, 10}, viewmouse::LButton}, {'U', {10, 10}, 0}};
    EXPECT_EQ(log, left);
    EXPECT_EQ(dialog->LastXBox()->text(), dialog->XBox()->text());

    // The right button, with the right button's state.
    log.clear();
    dialog->YBox()->setValue(12);
    log.clear();
    dialog->RightButton()->click();
    const std::vector<Event> right = {{'M', {10, 12}, 0}, {'R', {10, 12}, viewmouse::RButton}, {'r', {10, 12}, 0}};
    EXPECT_EQ(log, right);

    // A drag from the last click to the new location.
    dialog->XBox()->setValue(25);
    ASSERT_TRUE(dialog->DragButton()->isEnabled());
    log.clear();
    dialog->DragButton()->click();
    // The drag starts at the last click, (10, 12), even though the right button made it, and is
    // done with the left. The move carries the held button; y stays 12 because X alone was
    // changed.
    const std::vector<Event> drag = {
        {'D', {10, 12}, viewmouse::LButton}, {'M', {25, 12}, viewmouse::LButton}, {'U', {25, 12}, 0}};
    EXPECT_EQ(log, drag);
}

TEST_F(KeyboardPointerTest, TheLocationIsInTheImagesCalibratedUnits)
{
    CImageDoc* doc = patternImage(60, 40);
    ASSERT_EQ(doc->Calibration().CalibrateScaling(4.0, 1.0), 0);
    openDialog(doc);
    // Four pixels make one unit, so 2.5 units are 10 pixels and 1 unit is 4. Entry 1 of the log is
    // the press, after the move.
    dialog->XBox()->setValue(2.5);
    dialog->YBox()->setValue(1.0);
    log.clear();
    dialog->LeftButton()->click();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].image, QPoint(10, 4));
}

TEST_F(KeyboardPointerTest, WithoutAnImageNothingIsSent)
{
    openDialog(nullptr);
    EXPECT_EQ(dialog->OnLeftClick(), kMsgPointerNeedsImage);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "This option is only available when an image window is open.");
    EXPECT_EQ(dialog->OnRightClick(), kMsgPointerNeedsImage);
    EXPECT_TRUE(log.empty());
}

TEST_F(KeyboardPointerTest, ToggleKeepsOneDialog)
{
    ASSERT_EQ(CKeyboardPointerDialog::Toggle(frame.get(), [] { return nullptr; }), 0);
    QPointer<CKeyboardPointerDialog> first = CKeyboardPointerDialog::Instance();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    ASSERT_EQ(CKeyboardPointerDialog::Toggle(frame.get(), [] { return nullptr; }), 0);
    // The second Toggle leaves the dialog's deletion as a posted event, so it is delivered here by
    // hand; after that the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(CKeyboardPointerDialog::Instance(), nullptr);
}

} // namespace
