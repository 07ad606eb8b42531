// The resize and rotate dialogs, answered through the runner.
#include "DialogTestUtil.h"
#include "KernelTestUtil.h"

#include "kit/KitDlgResize.h"
#include "kit/KitDlgRotate.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <gtest/gtest.h>

using dialogtest::Click;
using dialogtest::ScopedRunner;
using dialogtest::Type;

namespace {

// Each test installs a ScopedRunner whose lambda plays the user, then calls KitDlgResize or
// KitDlgRotate, which hands its dialog to that lambda before returning. The lambda works the
// controls and clicks a button; afterwards the test checks the return code and the values behind
// the pointers, which carry the proposal in and the answer out. The runner has to exist before the
// kit call, and its destructor puts the earlier runner back. Tables of cases drive the size and
// angle arithmetic, and further tests cover cancelling, refused arguments, help callbacks and the
// nested colour dialog.
struct ResizeCase {
    const char* name;
    bool keepAspect;
    const char* typedWidth;  // null: leave
    const char* typedHeight; // null: leave
    int width, height;       // expected on OK
};

TEST(DialogResize, TypedSizesFollowTheAspectRatioOnlyWhenAsked)
{
    // The bitmap is 3:2. Width 150 gives height 150 * 200 / 300 = 100, and height 50 gives width
    // 75. Width 1 gives 0.67, rounded up to 1, and width 31 gives 20.67, rounded to 21, so cutting
    // off the fraction would fail both rows.
    const ResizeCase cases[] = {
        {"width, aspect kept", true, "150", nullptr, 150, 100},
        {"height, aspect kept", true, nullptr, "50", 75, 50},
        {"width, aspect free", false, "150", nullptr, 150, 200},
        {"both, aspect free", false, "7", "9", 7, 9},
        {"rounding to nearest", true, "1", nullptr, 1, 1},
        {"odd ratio", true, "31", nullptr, 31, 21},
    };
    KitBitmap b = kittest::make(300, 200, 8);
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the runner is put back before the next one is installed.
        // Capturing by reference is sound because the lambda runs inside the KitDlgResize call
        // below.
        ScopedRunner runner([&](QDialog& d) {
            // A cast to a reference throws std::bad_cast if some other dialog turns up, so the
            // steps below cannot work on the wrong one.
            auto& r = dynamic_cast<CKitResizeDialog&>(d);
            EXPECT_TRUE(r.KeepAspectBox()->isChecked()); // the proposal has the bitmap's ratio
            // This has to come before the typing, since the other side is adjusted as a size is
            // entered. Unticked, width 150 leaves the height at 200.
            r.KeepAspectBox()->setChecked(c.keepAspect);
            if (c.typedWidth)
                Type(r.WidthBox(), c.typedWidth);
            if (c.typedHeight)
                Type(r.HeightBox(), c.typedHeight);
            Click(d, QDialogButtonBox::Ok);
        });
        // In and out values: the proposal going in, the accepted size coming back. They are set
        // again for each case so that no result leaks into the next.
        int w = 300, h = 200;
        EXPECT_EQ(KitDlgResize(nullptr, &b, &w, &h, kit::ResizeModeResize), kit::Ok);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(DialogResize, WithoutBitmapTheProposalGivesTheRatioAndModeTheTitle)
{
    QString title;
    ScopedRunner runner([&](QDialog& d) {
        auto& r = dynamic_cast<CKitResizeDialog&>(d);
        // The title is copied here because the dialog is at hand only while the runner's lambda
        // runs.
        title = d.windowTitle();
        Type(r.HeightBox(), "20");
        Click(d, QDialogButtonBox::Ok);
    });
    // With no bitmap the ratio is 40:10, so typing height 20 gives width 80.
    int w = 40, h = 10;
    EXPECT_EQ(KitDlgResize(nullptr, nullptr, &w, &h, kit::ResizeModeResample), kit::Ok);
    EXPECT_EQ(title, "Resample");
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 20);
}

TEST(DialogResize, CancelAndImpossibleSizesLeaveTheValues)
{
    KitBitmap b = kittest::make(10, 10, 32);
    {
        // The braces around each half end this runner before the second one is installed.
        ScopedRunner runner([](QDialog& d) { Click(d, QDialogButtonBox::Cancel); });
        int w = 10, h = 10;
        EXPECT_EQ(KitDlgResize(nullptr, &b, &w, &h, kit::ResizeModeResize), kit::ErrDialogCancelled);
        EXPECT_EQ(w, 10);
        EXPECT_EQ(h, 10);
    }
    {
        // 40000 x 40000 at 32 bits is past the kit's memory limit: OK is refused.
        QString problem;
        bool stillOpenAfterOk = false;
        ScopedRunner runner([&](QDialog& d) {
            auto& r = dynamic_cast<CKitResizeDialog&>(d);
            // With the ratio free, each box holds just what is typed into it. The size asked for
            // needs 40000 * 40000 * 4 bytes, about 6.4 thousand million.
            r.KeepAspectBox()->setChecked(false);
            Type(r.WidthBox(), "40000");
            Type(r.HeightBox(), "40000");
            Click(d, QDialogButtonBox::Ok);
            // Must be read before Cancel is clicked: a refused OK leaves the result other than
            // Accepted, and after Cancel it would be so in any case.
            stillOpenAfterOk = d.result() != QDialog::Accepted;
            problem = r.Problem();
            Click(d, QDialogButtonBox::Cancel);
        });
        int w = 10, h = 10;
        EXPECT_EQ(KitDlgResize(nullptr, &b, &w, &h, kit::ResizeModeResize), kit::ErrDialogCancelled);
        EXPECT_TRUE(stillOpenAfterOk);
        EXPECT_FALSE(problem.isEmpty());
        EXPECT_EQ(w, 10);
    }
}

TEST(DialogResize, BadArgumentsAreRefusedWithoutADialog)
{
    // This runner would accept whatever it is given, so a count of 0 shows that the arguments were
    // refused before a dialog was run.
    ScopedRunner runner([](QDialog& d) { d.accept(); });
    int w = 5, h = 5;
    // Mode 0 is refused although both pointers are good; the next call has a null width pointer
    // instead.
    EXPECT_EQ(KitDlgResize(nullptr, nullptr, &w, &h, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitDlgResize(nullptr, nullptr, nullptr, &h, 1), kit::ErrBadParameter);
    EXPECT_EQ(runner.calls, 0);
}

TEST(DialogHelp, EveryDialogCallsTheGivenCallbackOrElseTheKitsOwn)
{
    std::vector<int> given, global;
    // The callback writes to a local vector, so the one it displaced is kept and set again before
    // the test ends. Otherwise the kit would be left with a reference to a dead variable.
    const KitHelpCallback previous = KitSetHelpCallback([&](int id) { global.push_back(id); });
    ScopedRunner runner([](QDialog& d) {
        Click(d, QDialogButtonBox::Help);
        d.reject();
    });
    int w = 5, h = 5, angle = 0, flags = 0;
    KitColorRef fill = 0;
    // Calls one and three bring their own callback, two and four do not. The return codes are of
    // no interest here, as every dialog ends in a reject.
    KitDlgResize(nullptr, nullptr, &w, &h, kit::ResizeModeResize, [&](int id) { given.push_back(id); });
    KitDlgResize(nullptr, nullptr, &w, &h, kit::ResizeModeResample);
    KitDlgRotate(nullptr, nullptr, &angle, &flags, &fill, 0, [&](int id) { given.push_back(id); });
    KitDlgRotate(nullptr, nullptr, &angle, &flags, &fill, 0);
    KitSetHelpCallback(previous);
    // Each id lands in one list and not in both: a given callback takes the place of the global
    // one. The resize dialog's id also depends on its mode, HelpResize or HelpResample.
    EXPECT_EQ(given, (std::vector<int>{kit::HelpResize, kit::HelpRotate}));
    EXPECT_EQ(global, (std::vector<int>{kit::HelpResample, kit::HelpRotate}));
}

// The angle is typed in degrees and comes back in hundredths of a degree, so "-30.25" becomes
// -3025. In flags, 1 means that the canvas grows and 0 that it is kept; newSize is the text shown
// before OK.
struct RotateCase {
    const char* name;
    const char* typedAngle;
    bool grow;
    int angle, flags;
    const char* newSize;
};

TEST(DialogRotate, AngleAndCanvasChoiceComeBackInHundredths)
{
    // A grown canvas is the box around the turned picture. At 45 degrees both sides are (300 +
    // 200) * 0.7071 = 353.6, shown as 354. At 30.25 degrees the width is 300 * 0.8638 + 200 *
    // 0.5038 = 359.9 and the height 300 * 0.5038 + 200 * 0.8638 = 323.9.
    const RotateCase cases[] = {
        {"45 grown", "45", true, 4500, 1, "New size: 354 x 354"},
        {"45 kept", "45", false, 4500, 0, "New size: 300 x 200"},
        {"90 grown swaps", "90", true, 9000, 1, "New size: 200 x 300"},
        {"negative, fraction", "-30.25", true, -3025, 1, "New size: 360 x 324"},
    };
    KitBitmap b = kittest::make(300, 200, 24);
    for (const RotateCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        ScopedRunner runner([&](QDialog& d) {
            auto& r = dynamic_cast<CKitRotateDialog&>(d);
            // A failed ASSERT leaves just this lambda, not the test. OK is then never clicked and
            // the return code check below fails as well.
            ASSERT_NE(r.ResizeBox(), nullptr);
            EXPECT_TRUE(r.ResizeBox()->isChecked());
            r.ResizeBox()->setChecked(c.grow);
            Type(r.AngleBox(), c.typedAngle);
            // Read after both the box and the angle are set, since the text depends on the two
            // together.
            shown = r.NewSizeText();
            Click(d, QDialogButtonBox::Ok);
        });
        // Flags go in as 1, which is why the box starts ticked; the "45 kept" row then shows that
        // unticking it brings back 0.
        int angle = 0, flags = 1;
        KitColorRef fill = KitRgb(1, 2, 3);
        EXPECT_EQ(KitDlgRotate(nullptr, &b, &angle, &flags, &fill, 0x40000003), kit::Ok);
        EXPECT_EQ(angle, c.angle);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(fill, KitRgb(1, 2, 3));
        EXPECT_EQ(shown, c.newSize);
        // The table pins the text to fixed numbers, and this ties it to KitRotatedSize, so the
        // dialog and the kit's own calculation cannot drift apart.
        int nw = 0, nh = 0;
        KitRotatedSize(300, 200, c.angle, c.flags, &nw, &nh);
        EXPECT_EQ(shown, QString("New size: %1 x %2").arg(nw).arg(nh));
    }
}

TEST(DialogRotate, FillColourComesFromTheColourDialog)
{
    // This lambda is entered twice, the second time from within the first: clicking the fill
    // button runs the colour dialog through the same runner. The inner call picks a colour and
    // returns, then the outer one goes on after its mouseClick.
    ScopedRunner runner([](QDialog& d) {
        // A pointer cast gives null for the rotate dialog, where a reference cast would throw, so
        // it can tell the two dialogs apart.
        if (auto* colors = dynamic_cast<QColorDialog*>(&d)) {
            colors->setCurrentColor(QColor(0, 128, 255));
            colors->accept();
            return;
        }
        auto& r = dynamic_cast<CKitRotateDialog&>(d);
        ASSERT_NE(r.FillButton(), nullptr);
        QTest::mouseClick(r.FillButton(), Qt::LeftButton);
        EXPECT_EQ(r.FillButton()->text(), "0, 128, 255");
        Click(d, QDialogButtonBox::Ok);
    });
    // 1000 is 10 degrees. It is not touched in the dialog and must survive the way into the angle
    // box and back.
    int angle = 1000, flags = 1;
    KitColorRef fill = KitRgb(255, 0, 0);
    EXPECT_EQ(KitDlgRotate(nullptr, nullptr, &angle, &flags, &fill, 0x40000003), kit::Ok);
    EXPECT_EQ(runner.calls, 2);
    EXPECT_EQ(fill, KitRgb(0, 128, 255));
    EXPECT_EQ(angle, 1000);
}

TEST(DialogRotate, OptionWordDecidesWhatIsOfferedAndCancelKeepsTheRecord)
{
    // Bit 0 goes with the canvas box and bit 1 with the fill button, as 0x40000001 and 0x40000003
    // show. 0x40000000 alone offers neither, but a plain 0 offers both.
    struct Case {
        int options;
        bool resize, fill;
    } cases[] = {{0x40000003, true, true}, {0x40000001, true, false}, {0x40000000, false, false}, {0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        ScopedRunner runner([&](QDialog& d) {
            auto& r = dynamic_cast<CKitRotateDialog&>(d);
            // A control that is not offered is a null pointer, so callers of these accessors must
            // test for it.
            EXPECT_EQ(r.ResizeBox() != nullptr, c.resize);
            EXPECT_EQ(r.FillButton() != nullptr, c.fill);
            Type(r.AngleBox(), "12");
            Click(d, QDialogButtonBox::Cancel);
        });
        // The typed 12 would come back as 1200 if Cancel let it through; 500 must remain.
        int angle = 500, flags = 1;
        KitColorRef fill = 7;
        EXPECT_EQ(KitDlgRotate(nullptr, nullptr, &angle, &flags, &fill, c.options), kit::ErrDialogCancelled);
        EXPECT_EQ(angle, 500);
        EXPECT_EQ(flags, 1);
        EXPECT_EQ(fill, 7u);
    }
    // Not offered, the canvas flag passes through unchanged.
    ScopedRunner runner([](QDialog& d) { Click(d, QDialogButtonBox::Ok); });
    int angle = 0, flags = 1;
    KitColorRef fill = 0;
    EXPECT_EQ(KitDlgRotate(nullptr, nullptr, &angle, &flags, &fill, 0x40000000), kit::Ok);
    EXPECT_EQ(flags, 1);
    EXPECT_EQ(KitDlgRotate(nullptr, nullptr, nullptr, &flags, &fill, 0), kit::ErrBadParameter);
}

} // namespace
