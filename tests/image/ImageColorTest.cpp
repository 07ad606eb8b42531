// The colour methods and commands: what reaches the kit, what is recorded, when the image
// counts as changed, separation into new images, and the deep-grey refresh.
#include "ImageFiltersFixture.h"

#include "image/ImageChooserDialog.h"

#include <QComboBox>
#include <QLabel>
#include <cmath>
#include <limits>

using namespace imagedoctest;

namespace {

// Runs each colour operation twice, once through the document and once directly on a loose copy of
// its bitmap, and expects equal pixels; a ColorCase holds both calls and the script line the first
// must record. Later tests cover failures, undo, deep-grey levels and separation into new
// documents. The command tests replace the document's shared dialog hooks with lambdas that note
// what they were given and answer at once, and put the saved hooks back at the end.
struct ColorCase {
    const char* name;
    std::function<int(CImageDoc*)> call;
    std::function<int(CTeskBitmap*)> want; // what the call must do to the pixels
    const char* recorded;
};

TEST_F(ImageFiltersTest, ColourMethodsPassTheirScaledValuesAndRecordThemFirst)
{
    // The factors show in the kit calls: gamma and halftone are multiplied by 100, saturation by
    // 10, and hue is passed on as it is. 0.999 becomes 99.9 and is cut to 99, not rounded to 100.
    // The recorded text keeps the caller's own value with four decimals.
    const ColorCase cases[] = {
        {"gamma x100", [](CImageDoc* d) { return d->GammaCorrect(2.2); },
         [](CTeskBitmap* b) { return KitGammaCorrect(b->Record(), 220); }, ".GammaCorrect(2.2000)"},
        {"gamma toward zero", [](CImageDoc* d) { return d->GammaCorrect(0.999); },
         [](CTeskBitmap* b) { return KitGammaCorrect(b->Record(), 99); }, ".GammaCorrect(0.9990)"},
        {"hue as it is", [](CImageDoc* d) { return d->AdjustHue(-70); },
         [](CTeskBitmap* b) { return KitChangeHue(b->Record(), -70); }, ".AdjustHue(-70)"},
        {"saturation x10", [](CImageDoc* d) { return d->AdjustSaturation(-45); },
         [](CTeskBitmap* b) { return KitChangeSaturation(b->Record(), -450); }, ".AdjustSaturation(-45)"},
        {"halftone x100", [](CImageDoc* d) { return d->Halftone(45.5); },
         [](CTeskBitmap* b) { return KitHalftoneBitmap(b->Record(), 0, 4550); }, ".Halftone(45.5000)"},
        {"invert", [](CImageDoc* d) { return d->Invert(); }, [](CTeskBitmap* b) { return KitInvertBitmap(b->Record()); },
         ".Invert"},
        {"change resolution", [](CImageDoc* d) { return d->ChangeColorResolution(4, 2); },
         [](CTeskBitmap* b) { return KitConvertColorRes(b->Record(), b->Record(), 4, 2); }, ".ChangeColorResolution(4, 2)"},
        {"grey by the weights", [](CImageDoc* d) { return d->ConvertToGrayScale(); },
         [](CTeskBitmap* b) { return b->ConvertToGrayScale(); }, ".ConvertToGrayScale"},
        {"grey at 8 bits", [](CImageDoc* d) { return d->ChangeColorResolution(8, 0x80); },
         [](CTeskBitmap* b) {
             // Two steps in this order: the colour weights make the grey first, then the kit
             // reduces the result to 8 bits. Reducing straight away would bypass the weights.
             const int rc = b->ConvertToGrayScale();
             return rc == kit::Ok ? KitGrayScaleBitmap(b->Record(), 8) : rc;
         },
         ".ChangeColorResolution(8, 128)"},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image();
        // The copy has to be taken before the document call, since that call changes the bitmap it
        // is copied from.
        CTeskBitmap want;
        ASSERT_EQ(want.Copy(doc->GetBitmap()), kit::Ok);
        ASSERT_EQ(c.want(&want), kit::Ok);
        // Starts at -1 so that a call which never ran cannot pass as success.
        int rc = -1;
        const QString script = Recorded([&] { rc = c.call(doc); });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(doc->GetBitsPerPixel(), want.BitsPerPixel());
        EXPECT_EQ(Pixels(doc), PixelsOf(want));
        EXPECT_TRUE(script.contains(doc->GetAutomationName() + c.recorded)) << script.toStdString();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(doc->CanUndo());
        // A fresh document for each case, otherwise the modified mark and the undo of one case
        // would satisfy the next.
        CloseAll();
    }
}

// All four calls fail with one message and leave the pixels alone, but they differ in the modified
// mark. Gamma sets it only after success, whereas saturation and depth changes set it even when
// the kit refuses. Not-a-number is refused in the same way as 0.
TEST_F(ImageFiltersTest, AFailedGammaLeavesTheImageUnchangedTheOthersStillMarkIt)
{
    struct Case {
        const char* name;
        std::function<int(CImageDoc*)> call;
        int message;
        bool marked;
    } cases[] = {
        {"gamma 0", [](CImageDoc* d) { return d->GammaCorrect(0); }, 18012, false},
        {"gamma not a number", [](CImageDoc* d) { return d->GammaCorrect(std::numeric_limits<double>::quiet_NaN()); }, 18012,
         false},
        {"saturation out of the kit's range", [](CImageDoc* d) { return d->AdjustSaturation(500); }, 18012, true},
        {"no such depth", [](CImageDoc* d) { return d->ChangeColorResolution(7, 0); }, 18025, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image();
        const auto before = Pixels(doc);
        EXPECT_EQ(c.call(doc), c.message);
        EXPECT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(doc->IsModified(), c.marked);
        EXPECT_EQ(Pixels(doc), before);
        CloseAll();
    }
}

// An 8-bit grey image asked for 8-bit grey keeps its pixels, yet the call is recorded and can be
// undone like any other. On a deep-grey image ConvertToGrayScale also succeeds and is recorded,
// but leaves no undo.
TEST_F(ImageFiltersTest, GreyAtItsOwnDepthChangesNothingButIsOneUndoableOperation)
{
    CImageDoc* doc = Image(20, 10, 8, kit::OrderGray);
    const auto before = Pixels(doc);
    const QString script = Recorded([&] { EXPECT_EQ(doc->ChangeColorResolution(8, 0x80), 0); });
    EXPECT_TRUE(script.contains(".ChangeColorResolution(8, 128)"));
    EXPECT_EQ(Pixels(doc), before);
    EXPECT_TRUE(doc->CanUndo());

    CImageDoc* deep = Image(20, 10, 12);
    const auto deepBefore = Pixels(deep);
    const QString again = Recorded([&] { EXPECT_EQ(deep->ConvertToGrayScale(), 0); });
    EXPECT_TRUE(again.contains(deep->GetAutomationName() + ".ConvertToGrayScale"));
    EXPECT_FALSE(deep->CanUndo());
    EXPECT_EQ(Pixels(deep), deepBefore);
}

TEST_F(ImageFiltersTest, DeepGreyLevelsFollowTheLargestValue)
{
    // The limit lies just above 4096: a largest value of 4096 still gives 4096 levels, and 4097
    // gives 65536.
    struct Case {
        int bpp, order, top, levels;
    } cases[] = {{16, kit::OrderGray, 4096, 4096}, {16, kit::OrderGray, 4097, 65536}, {12, kit::OrderBgr, 4095, 4096}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        CImageDoc* doc = Image(8, 8, c.bpp, c.order);
        // 1 is a level count that no refresh produces, so a refresh that did nothing would show.
        // For the colour image below, finding 1 again is the expected result.
        doc->Calibration().SetMaxIntensities(1);
        doc->GetBitmap()->SetPixel(3, 3, std::uint16_t(c.top), std::uint16_t(c.top), std::uint16_t(c.top));
        doc->RefreshDeepGrayLevels();
        EXPECT_EQ(doc->Calibration().MaxIntensities(), c.levels);
        CloseAll();
    }
    CImageDoc* colour = Image();
    colour->Calibration().SetMaxIntensities(1);
    colour->RefreshDeepGrayLevels();
    EXPECT_EQ(colour->Calibration().MaxIntensities(), 1);
    // Opening a deep-grey file refreshes them too.
    KitBitmap wide;
    ASSERT_EQ(KitCreateBitmap(&wide, 1, 6, 4, 16, kit::OrderGray), kit::Ok);
    // The marker tells the kit that the number is a deep-grey value and not a packed colour. 5000
    // lies above 4096, so opening the file must give 65536 levels.
    KitPutPixel(&wide, 1, 1, kit::DeepGrayMarker | 5000u);
    ASSERT_EQ(KitSaveFile(path("wide.tif"), wide, kit::FormatTiff, 16, 0), kit::Ok);
    CImageDoc* opened = open(path("wide.tif"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Calibration().MaxIntensities(), 65536);
}

TEST_F(ImageFiltersTest, SeparateMakesOneNamedImagePerPlaneAndKeepsTheSourcesUndo)
{
    CImageDoc* doc = Image(2, 2, 24);
    // The colours differ between channels, 10, 20, 30 for instance, so planes in the wrong order
    // would not go unnoticed.
    const KitColorRef colours[4] = {KitRgb(255, 0, 0), KitRgb(0, 200, 0), KitRgb(10, 20, 30), KitRgb(255, 255, 255)};
    // KitPutPixel takes the row first and GetIntensity takes x first, which is why i / 2 and i % 2
    // change places in the check further down.
    for (int i = 0; i < 4; ++i)
        KitPutPixel(doc->GetBitmap()->Record(), i / 2, i % 2, colours[i]);
    // Inverting twice restores the pixels but leaves an undo behind, and separating must not use
    // it up or replace it.
    ASSERT_EQ(doc->Invert(), 0);
    ASSERT_EQ(doc->Invert(), 0); // back as it was, with an undo
    const QString source = doc->GetImageName();
    // New documents are added at the end of the template's list, so this count is also the index
    // of the first plane.
    const int before = int(tmpl->Documents().size());
    const QString script = Recorded([&] { EXPECT_EQ(doc->Separate(kit::SeparateRgb), 0); });
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".Separate(0)"));
    const QList<CDocument*> docs = tmpl->Documents();
    ASSERT_EQ(int(docs.size()), before + 3);
    // Planes arrive in the order blue, green, red, and the channel array below follows the same
    // order.
    const char* names[3] = {"Blue", "Green", "Red"};
    for (int p = 0; p < 3; ++p) {
        auto* plane = qobject_cast<CImageDoc*>(docs[before + p]);
        ASSERT_TRUE(plane);
        const QString name = plane->GetImageName();
        // The plane has an image name of its own, followed by the source's name and the plane's
        // name in brackets.
        EXPECT_TRUE(name.endsWith(QStringLiteral(" (%1 - %2)").arg(source, names[p]))) << name.toStdString();
        EXPECT_TRUE(name.startsWith("Image")) << name.toStdString();
        EXPECT_EQ(plane->GetBitsPerPixel(), 8);
        for (int i = 0; i < 4; ++i) {
            const int channel[3] = {KitBlue(colours[i]), KitGreen(colours[i]), KitRed(colours[i])};
            EXPECT_EQ(plane->GetBitmap()->GetIntensity(i % 2, i / 2), channel[p]) << names[p] << " " << i;
        }
    }
    EXPECT_TRUE(doc->CanUndo()) << "the inversion can still be undone";
    ASSERT_EQ(doc->Separate(kit::SeparateCmyk), 0);
    // Three planes from the first call and four from this one make seven.
    EXPECT_EQ(int(tmpl->Documents().size()), before + 7);

    // The kit refuses the type: told once, no image made.
    prompter.shown.clear();
    EXPECT_EQ(doc->Separate(7), 18012);
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(int(tmpl->Documents().size()), before + 7);
}

TEST_F(ImageFiltersTest, SeparateCommandAsksForTheTypeInTheChooser)
{
    // The hooks are shared by all documents, so the whole set is saved here and restored at the
    // end.
    CImageDocDialogs saved = CImageDoc::Dialogs();
    struct Case {
        // The text decides the type: four planes for CMYK, three for HLS. Text that matches no
        // type gives one message, and cancelling gives neither images nor a message.
        const char* chosen; // typed into the list; null: cancel
        int images, result;
    } cases[] = {{"CMYK (Cyan, Magenta, Yellow, Black)", 4, 0}, {"HLS (Hue, Luminance, Saturation)", 3, 0},
                 {"nothing known", 0, 20403}, {nullptr, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "cancel");
        CImageDoc* doc = Image();
        const int before = int(tmpl->Documents().size());
        CImageDoc::Dialogs().modal = [&](QDialog& d) {
            // The cast to a reference throws if the command opens some other dialog, so a wrong
            // dialog cannot pass.
            auto& chooser = dynamic_cast<CImageChooserDialog&>(d);
            d.show();
            EXPECT_EQ(d.windowTitle(), "Color Separation Type");
            EXPECT_EQ(chooser.FirstLabel()->text(), "&Separation Type:");
            EXPECT_TRUE(chooser.SecondList()->isHidden());
            EXPECT_EQ(chooser.FirstList()->count(), 5);
            EXPECT_EQ(chooser.FirstList()->currentText(), "RGB (Red, Green, Blue)");
            if (!c.chosen) {
                d.reject();
                return int(QDialog::Rejected);
            }
            // The text is set directly in the editable list, which is how an unknown type can be
            // entered at all.
            chooser.FirstList()->setEditText(c.chosen);
            d.accept();
            return int(QDialog::Accepted);
        };
        RunCommand(doc, kCmdImageColorSeparate);
        EXPECT_EQ(int(tmpl->Documents().size()), before + c.images);
        EXPECT_EQ(prompter.shown.size(), c.result ? 1u : 0u);
        CloseAll();
    }
    // Deep grey is refused before the chooser opens.
    bool opened = false;
    // This hook only notes that it was reached, which proves that the refusal comes before the
    // dialog.
    CImageDoc::Dialogs().modal = [&](QDialog&) {
        opened = true;
        return int(QDialog::Rejected);
    };
    CImageDoc* deep = Image(8, 8, 12);
    RunCommand(deep, kCmdImageColorSeparate);
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages(), QStringList{"This operation may not be performed on 10-, 12-, or 16-bit gray level images."});
    CImageDoc::Dialogs() = saved;
}

TEST_F(ImageFiltersTest, ColourCommandsScaleTheirDialogsValues)
{
    CImageDocDialogs saved = CImageDoc::Dialogs();
    // Each dialog call leaves its option value here, and all but the resolution dialog leave their
    // starting value too.
    std::vector<int> options, starts;
    int answer = 0;
    // An answer of 0 stands for cancel, which the hooks report through the kit's own cancel code.
    CImageDoc::Dialogs().gamma = [&](const KitBitmap*, int* gamma, int o) {
        options.push_back(o);
        starts.push_back(*gamma);
        *gamma = answer;
        return answer ? kit::Ok : kit::ErrDialogCancelled;
    };
    CImageDoc::Dialogs().changeValue = [&](const KitBitmap*, int* value, int* second, int o) {
        options.push_back(o);
        starts.push_back(*value);
        EXPECT_EQ(*second, 0);
        *value = answer;
        return answer ? kit::Ok : kit::ErrDialogCancelled;
    };
    // The resolution dialog is given no starting value to note, so its case carries -1 and the
    // check on starts is skipped.
    CImageDoc::Dialogs().colorResolution = [&](const KitBitmap*, int* bpp, int* flags, int o) {
        options.push_back(o);
        *bpp = 8;
        *flags = 0x80;
        return answer ? kit::Ok : kit::ErrDialogCancelled;
    };
    // The order of the cases matters, because a dialog starts from the last value chosen in it.
    // Gamma opens at 100 and then at 220, and saturation reopens at 555, the raw value and not the
    // 550 that was applied. Dialog values for saturation and halftone are in tenths: 555 becomes
    // 55 and -555 becomes -55, both cut toward zero, while 455 becomes 45.5.
    struct Case {
        int command, answer, option, start;
        const char* recorded; // null: nothing
    } cases[] = {
        {kCmdImageColorGammaCorrect, 220, 0x40000000, 100, ".GammaCorrect(2.2000)"},
        {kCmdImageColorGammaCorrect, 0, 0x40000000, 220, nullptr}, // the last choice comes back
        {kCmdImageColorHue, -30, 0x40000020, 0, ".AdjustHue(-30)"},
        {kCmdImageColorSaturation, 555, 0x40000008, 0, ".AdjustSaturation(55)"},
        {kCmdImageColorSaturation, -555, 0x40000008, 555, ".AdjustSaturation(-55)"},
        {kCmdImageColorHalftone, 455, 0x40000040, 450, ".Halftone(45.5000)"},
        {kCmdImageColorChangeResolution, 1, 0x7FFFFFD, -1, ".ChangeColorResolution(8, 128)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        CImageDoc* doc = Image();
        options.clear();
        starts.clear();
        // Has to be set before the command runs, since the hooks read it by reference.
        answer = c.answer;
        const QString script = Recorded([&] { RunCommand(doc, c.command); });
        ASSERT_EQ(options.size(), 1u);
        EXPECT_EQ(options[0], c.option);
        if (c.start >= 0) {
            EXPECT_EQ(starts.at(0), c.start);
        }
        // After a cancel the script may not hold any call on this document, whatever the method.
        if (c.recorded)
            EXPECT_TRUE(script.contains(doc->GetAutomationName() + c.recorded)) << script.toStdString();
        else
            EXPECT_FALSE(script.contains(doc->GetAutomationName() + ".")) << script.toStdString();
        CloseAll();
    }
    CImageDoc* deep = Image(8, 8, 12);
    options.clear();
    RunCommand(deep, kCmdImageColorChangeResolution);
    ASSERT_EQ(options.size(), 1u);
    // For a deep-grey image the resolution dialog gets an option value one lower than in the
    // colour case above, so the lowest bit is off.
    EXPECT_EQ(options[0], 0x7FFFFFC);
    CImageDoc::Dialogs() = saved;
}

} // namespace
