// The gamma, change-value and colour-resolution dialogs, answered through the runner.
#include "DialogTestUtil.h"
#include "KernelTestUtil.h"

#include "kit/KitDlgChangeValue.h"
#include "kit/KitDlgColorResolution.h"
#include "kit/KitDlgGamma.h"
#include "kit/KitDlgPreview.h"
#include "kit/KitPaint.h"
#include "kit/KitProcess.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <gtest/gtest.h>

using dialogtest::Click;
using dialogtest::ScopedRunner;
using dialogtest::Type;

namespace {

// Plays the user in three colour dialogs: a runner callback receives each dialog, checks what it
// shows at the start, types or selects a value, reads the preview and presses a button. When the
// dialog function returns, the test checks the result code and the values handed back. For gamma
// and change-value, the preview's after picture must also equal the same kit operation run
// directly on a copy of the source, which works because a picture this small is its own thumbnail.
KitBitmap Picture(int bpp = 24, int order = kit::OrderBgr)
{
    // At this size no channel leaves its byte: x * 4 ends at 236, y * 6 at 234, and 255 - x * 4
    // falls to 19.
    KitBitmap b = kittest::make(60, 40, bpp, order);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            KitPutPixel(&b, y, x, KitRgb(x * 4, y * 6, 255 - x * 4));
    return b;
}

// What the preview's after picture must be: the operation on a picture of the same size.
QImage Expected(const KitBitmap& b, const std::function<int(KitBitmap*)>& op)
{
    KitBitmap copy = b;
    EXPECT_EQ(op(&copy), kit::Ok);
    QImage image;
    EXPECT_EQ(KitConvertToDDB(&copy, &image), kit::Ok);
    return image;
}

TEST(DialogGamma, TheTypedGammaComesBackInHundredthsAndThePreviewFollowsIt)
{
    const KitBitmap b = Picture();
    QImage after, before;
    ScopedRunner runner([&](QDialog& d) {
        // The cast to a reference throws if another kind of dialog turns up, so a wrong dialog
        // cannot pass unnoticed.
        auto& g = dynamic_cast<CKitGammaDialog&>(d);
        EXPECT_DOUBLE_EQ(g.GammaBox()->value(), 1.0);
        EXPECT_EQ(g.Slider()->value(), 100);
        ASSERT_TRUE(g.Preview());
        EXPECT_EQ(g.Preview()->After(), g.Preview()->Before()) << "gamma 1 changes nothing";
        Type(g.GammaBox(), "2.2");
        EXPECT_EQ(g.Slider()->value(), 220);
        // The images are copied out here, while the dialog is still open, and compared once the
        // call has returned.
        before = g.Preview()->Before();
        after = g.Preview()->After();
        Click(d, QDialogButtonBox::Ok);
    });
    int gamma = 100;
    EXPECT_EQ(KitDlgGamma(nullptr, &b, &gamma, kit::DialogPreview), kit::Ok);
    EXPECT_EQ(gamma, 220);
    // The thumbnail of a 60 x 40 picture is the picture itself.
    EXPECT_EQ(after, Expected(b, [](KitBitmap* t) { return KitGammaCorrect(t, 220); }));
    // Guards the comparison above: a gamma that did nothing on both sides would make it pass as
    // well.
    EXPECT_NE(after, before);
}

TEST(DialogGamma, CancelAndNoPreviewLeaveTheValue)
{
    const KitBitmap b = Picture();
    ScopedRunner runner([](QDialog& d) {
        // Without DialogPreview in the options the dialog has no preview at all, so Preview() is
        // null and must be tested before use.
        EXPECT_EQ(dynamic_cast<CKitGammaDialog&>(d).Preview(), nullptr);
        Type(dynamic_cast<CKitGammaDialog&>(d).GammaBox(), "3");
        Click(d, QDialogButtonBox::Cancel);
    });
    int gamma = 5000; // outside the range: shown at its end, kept on cancel
    EXPECT_EQ(KitDlgGamma(nullptr, &b, &gamma, 0), kit::ErrDialogCancelled);
    EXPECT_EQ(gamma, 5000);
    EXPECT_EQ(KitDlgGamma(nullptr, &b, nullptr, 0), kit::ErrBadParameter);
}

TEST(DialogChangeValue, EachKindAsksForItsValueInItsUnits)
{
    // Values travel as integers: hue in whole units, the other kinds in tenths, so 255 is shown as
    // 25.5 and a typed -3.7 comes back as -37. The preview column uses the scale of the kit
    // operation. Brightness and saturation are expected there without their tenths, -37 as -30 and
    // -473 as -470, while the returned value keeps them; halftone 125 becomes 1250.
    struct Case {
        int option;
        const char* title;
        int start;
        double shown;
        const char* typed;
        int chosen;
        std::function<int(KitBitmap*)> preview;
    } cases[] = {
        {kit::ChangeHue, "Hue", 30, 30, "-120", -120, [](KitBitmap* t) { return KitChangeHue(t, -120); }},
        {kit::ChangeBrightness, "Brightness", 255, 25.5, "-3.7", -37,
         [](KitBitmap* t) { return KitChangeBrightness(t, -30); }},
        {kit::ChangeContrast, "Contrast", 0, 0.0, "40", 400, [](KitBitmap* t) { return KitChangeContrast(t, 400); }},
        {kit::ChangeSaturation, "Saturation", 555, 55.5, "-47.3", -473,
         [](KitBitmap* t) { return KitChangeSaturation(t, -470); }},
        {kit::ChangeHalftone, "Halftone", 450, 45.0, "12.5", 125,
         [](KitBitmap* t) { return KitHalftoneBitmap(t, kit::HalftoneScreen, 1250); }},
    };
    const KitBitmap b = Picture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QImage after;
        ScopedRunner runner([&](QDialog& d) {
            auto& v = dynamic_cast<CKitChangeValueDialog&>(d);
            EXPECT_EQ(d.windowTitle(), c.title);
            EXPECT_DOUBLE_EQ(v.ValueBox()->value(), c.shown);
            Type(v.ValueBox(), c.typed);
            EXPECT_EQ(v.Slider()->value(), c.chosen);
            ASSERT_TRUE(v.Preview());
            after = v.Preview()->After();
            Click(d, QDialogButtonBox::Ok);
        });
        int value = c.start, second = 0;
        EXPECT_EQ(KitDlgChangeValue(nullptr, &b, &value, &second, c.option | kit::DialogPreview), kit::Ok);
        EXPECT_EQ(value, c.chosen);
        EXPECT_EQ(after, Expected(b, c.preview));
    }
    // Exactly one kind has to be named: none and two at once are both refused. The second value's
    // pointer is required even for hue.
    int value = 0, second = 0;
    EXPECT_EQ(KitDlgChangeValue(nullptr, &b, &value, &second, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitDlgChangeValue(nullptr, &b, &value, &second, kit::ChangeHue | kit::ChangeSaturation), kit::ErrBadParameter);
    EXPECT_EQ(KitDlgChangeValue(nullptr, &b, &value, nullptr, kit::ChangeHue), kit::ErrBadParameter);
}

TEST(DialogColorResolution, TheTargetsOfferedAndTheFlagsChosen)
{
    struct Case {
        const char* name;
        KitBitmap image;
        int options;
        int offered;
        const char* current;
        const char* choose;
        // Both indexes are set in every case, but they count only for a paletted target. "grey to
        // 24" selects dither entry 2 and still expects nothing beyond ResColor.
        int palette, dither; // combo indexes
        int bpp, flags;
    } cases[] = {
        {"24 to 8 colours, fixed, diffused", Picture(), 0x7FFFFFD, 10, "24 bits (true colour)", "8 bits (256 colours)", 1, 1,
         8, kit::ResFixedPalette | kit::ResDitherDiffusion},
        {"24 to 4 colours, optimised", Picture(), 0x7FFFFFD, 10, "24 bits (true colour)", "4 bits (16 colours)", 0, 0, 4,
         kit::ResOptimizedPalette},
        {"grey to 24", Picture(8, kit::OrderGray), 0x7FFFFFD, 10, "8 bits grey (256 levels)", "24 bits (true colour)", 0, 2,
         24, kit::ResColor},
        {"deep grey to 8 grey", Picture(12), 0x7FFFFFC, 6, "12 bits grey (4,096 levels)", "8 bits grey (256 levels)", 0, 0,
         8, kit::ResGray},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedRunner runner([&](QDialog& d) {
            auto& r = dynamic_cast<CKitColorResolutionDialog&>(d);
            EXPECT_EQ(r.DepthBox()->count(), c.offered);
            // Before anything is chosen, the list stands on the picture's own depth.
            EXPECT_EQ(r.DepthBox()->currentText(), c.current);
            r.DepthBox()->setCurrentIndex(r.DepthBox()->findText(c.choose));
            // Palette and dithering apply to colour targets of at most 8 bits; an 8-bit grey
            // target has both boxes disabled, as 24 bits does.
            const bool paletted = c.bpp <= 8 && !(c.flags & kit::ResGray);
            EXPECT_EQ(r.PaletteBox()->isEnabled(), paletted);
            EXPECT_EQ(r.DitherBox()->isEnabled(), paletted);
            r.PaletteBox()->setCurrentIndex(c.palette);
            r.DitherBox()->setCurrentIndex(c.dither);
            ASSERT_TRUE(r.Preview());
            EXPECT_FALSE(r.Preview()->After().isNull());
            Click(d, QDialogButtonBox::Ok);
        });
        // Both start at 0, a depth no case expects, so the values checked below must have been
        // written by the dialog.
        int bpp = 0, flags = 0;
        EXPECT_EQ(KitDlgColorResolution(nullptr, &c.image, &bpp, &flags, c.options), kit::Ok);
        EXPECT_EQ(bpp, c.bpp);
        EXPECT_EQ(flags, c.flags);
    }
}

} // namespace
