// Clear-field correction through the Application object, the image object and the two
// Clearfield commands: what flattens, what is refused, what is recorded, and the new image.
#include "ApplicationFixture.h"

#include "framework/CommandIds.h"
#include "image/ImageAutomation.h"
#include "image/ImageChooserDialog.h"
#include "image/PseudoClearfieldDialog.h"
#include "pixels/ClearFieldBitmap.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

namespace {

// Builds images pixel by pixel in the document's own bitmap, runs a command or automation call on
// them, and reads the result back from that bitmap. Dialogs are answered by a function placed in
// CImageDoc::Dialogs().modal.
class ClearFieldTest : public ApplicationFixture {
protected:
    void TearDown() override
    {
        // The dialog functions capture locals of their test by reference and are held outside the
        // fixture, so one left in place could later run on variables that no longer exist.
        CImageDoc::Dialogs().modal = {};
        ApplicationFixture::TearDown();
    }
    // A new image of `bpp` bits whose channels are value(x, y).
    CImageAutomation* Make(int w, int h, int bpp, const std::function<int(int, int)>& value)
    {
        auto* image = qobject_cast<CImageAutomation*>(macroApp.NewImage());
        EXPECT_TRUE(image);
        // The expectation above records a failure without leaving the function, so this check
        // keeps a failed cast from being dereferenced. The caller then receives null.
        if (!image)
            return nullptr;
        CTeskBitmap* b = image->Document().GetBitmap();
        EXPECT_EQ(KitCreateBitmap(b->Record(), 0, w, h, bpp), kit::Ok);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto v = std::uint16_t(value(x, y));
                // Equal channels make even a 24-bit image grey in content, so it differs from a
                // 32-bit one in depth alone. They also let Red stand for the whole pixel.
                b->SetPixel(x, y, v, v, v);
            }
        image->Document().UpdateDocument(imagedoc::UpdateAll);
        // Filling the bitmap must not count as an edit, because the tests use IsModified to tell
        // whether the operation itself changed the image.
        image->Document().SetModifiedFlag(false);
        return image;
    }
    static int Red(CImageAutomation* image, int x, int y)
    {
        std::uint16_t r, g, b;
        image->Document().GetBitmap()->GetPixel(x, y, &r, &g, &b);
        return r;
    }
    // A vignette: bright in the middle, 60 percent at the corners.
    static int Light(int x, int y, int w, int h)
    {
        // Both offsets are -1 at the left and top edges and 0 in the middle, so the light falls
        // from 250 at the centre to 250 - 100 * 2 / 2 = 150 at (0, 0). It never reaches zero and
        // can therefore serve as a divisor.
        const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
        return int(250 - 100 * (dx * dx + dy * dy) / 2);
    }
};

TEST_F(ClearFieldTest, EqualisationDividesByTheClearFieldAndFlattensAVignette)
{
    constexpr int w = 64, h = 48;
    CImageAutomation* field = Make(w, h, 32, [](int x, int y) { return Light(x, y, w, h); });
    // An even grey of 180 under the vignette of the field, with a dark stripe.
    auto scene = [](int x, int y) { return (x / 8 == 3 ? 60 : 180) * Light(x, y, w, h) / 255; };
    CImageAutomation* image = Make(w, h, 32, scene);
    ASSERT_TRUE(field && image);
    // Recording has to be on before the call, since the script is searched for the line that this
    // call leaves behind.
    CRecorder::Instance().StartRecording();
    EXPECT_EQ(macroApp.ClearFieldEqualization(image, field), 0);
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains(QStringLiteral("App.ClearFieldEqualization(%1, %2)")
                                    .arg(image->Document().GetAutomationName(), field->Document().GetAutomationName())))
        << script.toStdString();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The match is exact, so the correction must multiply before it divides and truncate.
            // At (0, 0) the light is 150: the scene holds 180 * 150 / 255 = 105, and 105 * 255 /
            // 150 gives 178, two below the true 180.
            ASSERT_EQ(Red(image, x, y), std::min(255, scene(x, y) * 255 / Light(x, y, w, h))) << x << "," << y;
            // Flat to within the truncations of the two divisions.
            ASSERT_NEAR(Red(image, x, y), x / 8 == 3 ? 60 : 180, 2) << x << "," << y;
        }
    EXPECT_TRUE(image->Document().IsModified());
    EXPECT_FALSE(field->Document().IsModified());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ClearFieldTest, EqualisationRefusesImagesThatAreNot32BitAndReportsAZeroField)
{
    CImageAutomation* image = Make(6, 4, 32, [](int, int) { return 100; });
    CImageAutomation* colour = Make(6, 4, 24, [](int, int) { return 100; });
    // One column wide with its zero in the third row. It is also narrower than the six-pixel
    // image, which shows what happens to pixels the field does not cover.
    CImageAutomation* dark = Make(1, 4, 32, [](int, int y) { return y == 2 ? 0 : 200; });
    ASSERT_TRUE(image && colour && dark);
    // Both orders are tried because the depth is required of the image and of the field alike.
    for (auto [i, f] : {std::pair{image, colour}, std::pair{colour, image}}) {
        prompter.shown.clear();
        EXPECT_EQ(macroApp.ClearFieldEqualization(i, f), 20360);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("A 32 bits per pixel image and clearfield are required"));
        // A refusal comes before any undo state is kept or the image is marked as changed.
        EXPECT_FALSE(i->Document().CanUndo());
        EXPECT_FALSE(i->Document().IsModified());
    }
    // A one-pixel-wide field has no neighbour to stand in for its zero: the rows above it
    // stay divided, and Undo brings them back.
    prompter.shown.clear();
    EXPECT_EQ(macroApp.ClearFieldEqualization(image, dark), 20053);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("A pixel in the clearfield image has an intensity of zero."));
    // Row 1 was divided before the zero was met: 100 * 255 / 200 = 127 after truncation. Row 2,
    // where the field is zero, keeps its 100, and so does column 1, which lies outside the field.
    EXPECT_EQ(Red(image, 0, 1), 127);
    EXPECT_EQ(Red(image, 0, 2), 100);
    EXPECT_EQ(Red(image, 1, 1), 100);
    // The state for Undo must be kept before the first pixel is written, or a run that stops
    // halfway could not be taken back.
    EXPECT_EQ(image->Document().Undo(), 0);
    EXPECT_EQ(Red(image, 0, 1), 100);
}

TEST_F(ClearFieldTest, APseudoClearFieldIsANewImageNamedAfterItsSourceAndRecordedAsOne)
{
    CImageAutomation* source = Make(100, 80, 32, [](int x, int y) { return (x * 3 + y) % 200; });
    ASSERT_TRUE(source);
    CRecorder::Instance().StartRecording();
    // The two counts differ so that swapping them on the way to the bitmap code would show in the
    // pixel comparison below.
    auto* made = qobject_cast<CImageAutomation*>(source->CreatePseudoClearField(5, 4));
    ASSERT_TRUE(made);
    CImageDoc& field = made->Document();
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains(QStringLiteral("Set %1 = %2.CreatePseudoClearField(5, 4)")
                                    .arg(field.GetAutomationName(), source->Document().GetAutomationName())))
        << script.toStdString();
    // The first word is taken from the new image's own name, so the check does not depend on how
    // many images were made before. The rest must quote the source's name.
    EXPECT_EQ(field.GetImageName(),
              QStringLiteral("%1 (%2 Pseudo-Clearfield)").arg(field.GetImageName().section(' ', 0, 0),
                                                              source->Document().GetImageName()));
    EXPECT_TRUE(field.IsPermanent()) << "kept for the recorded script";
    CClearFieldBitmap want;
    // The reference is computed directly from the source bitmap with the same divisions.
    // KitGetPixel takes the row before the column, unlike GetPixel and SetPixel on the bitmap
    // class.
    ASSERT_EQ(want.Create(*source->Document().GetBitmap(), 5, 4), 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(KitGetPixel(field.GetBitmap()->Record(), y, x), KitGetPixel(want.Record(), y, x));
    EXPECT_FALSE(source->Document().IsModified());
    EXPECT_FALSE(source->Document().CanUndo());

    // Refusals give Nothing and make no image.
    const int images = app->GetImageDocCount();
    // 9 and 1 lie just outside the range of 2 to 8 divisions, one on each side and one for each
    // direction.
    EXPECT_EQ(source->CreatePseudoClearField(9, 5), nullptr);
    EXPECT_EQ(source->CreatePseudoClearField(5, 1), nullptr);
    CImageAutomation* colour = Make(40, 40, 24, [](int, int) { return 5; });
    EXPECT_EQ(colour->CreatePseudoClearField(5, 5), nullptr);
    // Eight divisions are allowed in themselves, so here it is the width of 6 pixels that causes
    // the refusal.
    CImageAutomation* narrow = Make(6, 40, 32, [](int, int) { return 5; });
    EXPECT_EQ(narrow->CreatePseudoClearField(8, 5), nullptr);
    // The two extra documents are the colour and narrow sources made above. The four refused calls
    // add none.
    EXPECT_EQ(app->GetImageDocCount(), images + 2);
    ASSERT_EQ(prompter.shown.size(), 4u);
    EXPECT_TRUE(prompter.shown[3].text.startsWith("The image is too small for generating a clear field"));
}

TEST_F(ClearFieldTest, TheGenerateCommandAsksToConvertThenTakesTheGridFromItsDialog)
{
    struct Case {
        const char* name;
        int bpp;
        int answer;  // to the conversion question, 0: none asked
        bool accept; // the dialog
        int made;
    } cases[] = {{"grey 32-bit", 32, 0, true, 1}, {"colour, No", 24, CPrompter::No, true, 0},
                 {"colour, Yes", 24, CPrompter::Yes, true, 1}, {"dialog cancelled", 32, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        // An answer left unused by one case must not be taken by the next.
        prompter.answers.clear();
        if (c.answer)
            prompter.answers.push_back(c.answer);
        CImageAutomation* image = Make(50, 40, c.bpp, [](int x, int) { return 40 + x; });
        ASSERT_TRUE(image);
        // The menu command gets no image as an argument and works on the active one, so this image
        // has to be active before the router is asked.
        image->Document().Activate();
        Flush();
        const int before = app->GetImageDocCount();
        bool opened = false;
        // This function runs in place of the modal loop, and its return value is the dialog's
        // result. It is set anew in each pass because it captures that pass's case and flag.
        CImageDoc::Dialogs().modal = [&](QDialog& d) {
            // A cast to a reference throws if some other dialog is opened, which fails the test.
            auto& dlg = dynamic_cast<CPseudoClearfieldDialog&>(d);
            d.show();
            opened = true;
            EXPECT_EQ(d.windowTitle(), "Pseudo-Clearfield Creation");
            EXPECT_EQ(dlg.XDivisions(), 5);
            EXPECT_EQ(dlg.YDivisions(), 5);
            dlg.XBox()->setValue(9);
            EXPECT_EQ(dlg.XDivisions(), 8) << "the box keeps to 2 .. 8";
            dlg.YBox()->setValue(2);
            if (!c.accept) {
                d.reject();
                return int(QDialog::Rejected);
            }
            d.accept();
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(Enabled(kCmdImageClearfieldGenerate));
        EXPECT_TRUE(router->Execute(kCmdImageClearfieldGenerate));
        EXPECT_EQ(prompter.shown.size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_TRUE(prompter.shown[0].text.startsWith("This operation requires a monochrome, 32 bits per pixel"));
        }
        // Declining the conversion is the one answer that keeps the dialog from opening. In the
        // cancelled case it does open, and it is the rejection that prevents the new image.
        EXPECT_EQ(opened, c.answer != CPrompter::No);
        EXPECT_EQ(app->GetImageDocCount(), before + c.made);
        // Agreeing converts the source itself, not a temporary copy, so it is still 32-bit and
        // grey afterwards.
        if (c.answer == CPrompter::Yes) {
            EXPECT_EQ(image->Document().GetBitsPerPixel(), 32);
            EXPECT_TRUE(image->Document().GetBitmap()->IsGrayscale());
        }
    }
}

TEST_F(ClearFieldTest, ThePerformCommandChoosesBothImagesAndConvertsThemAfterAsking)
{
    CImageAutomation* image = Make(20, 10, 24, [](int, int) { return 100; });
    CImageAutomation* field = Make(20, 10, 32, [](int, int) { return 200; });
    ASSERT_TRUE(image && field);
    // No must come first: it leaves the image at 24 bits, so the question is asked again in the
    // second pass. After Yes there would be nothing left to convert.
    for (int answer : {CPrompter::No, CPrompter::Yes}) {
        SCOPED_TRACE(answer);
        prompter.shown.clear();
        prompter.answers = {answer};
        CImageDoc::Dialogs().modal = [&](QDialog& d) {
            auto& chooser = dynamic_cast<CImageChooserDialog&>(d);
            d.show();
            EXPECT_EQ(d.windowTitle(), "Clearfield Equalization");
            EXPECT_EQ(chooser.FirstLabel()->text(), "&Image:");
            EXPECT_EQ(chooser.SecondLabel()->text(), "&Clearfield Image:");
            // The images are picked by typing their names, the image in the first list and its
            // clearfield in the second.
            chooser.FirstList()->setEditText(image->Document().GetImageName());
            chooser.SecondList()->setEditText(field->Document().GetImageName());
            d.accept();
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(router->Execute(kCmdImageClearfieldEqualize));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("The image and its clearfield must both be 32 bits per pixel"));
        EXPECT_EQ(image->Document().GetBitsPerPixel(), answer == CPrompter::Yes ? 32 : 24);
        // The conversion keeps the grey of 100, and dividing by the field gives 100 * 255 / 200 =
        // 127. After No the pixel is untouched.
        EXPECT_EQ(Red(image, 3, 3), answer == CPrompter::Yes ? 127 : 100);
    }
}

} // namespace
