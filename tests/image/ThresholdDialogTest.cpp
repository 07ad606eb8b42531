// The threshold dialog: ranges drawn and typed, the palette preview and its undoing, files
// saved and loaded, Apply with its overwrite question, the commands' checks, the colour map.
#include "ImageFiltersFixture.h"

#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "image/MeasureCommands.h"
#include "image/ThresholdDialog.h"
#include "image/ThresholdMap.h"
#include "pixels/ColorArithmetic.h"
#include "pixels/TeskOverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace imagedoctest;

namespace {

// Drives the threshold dialog through its real controls, whose button ids are listed here, and
// compares the result with the image's palette and overlay planes. A test either builds the dialog
// itself, calling Prepare before show, or runs a menu command and acts inside the hook that stands
// in for the modal loop. The file chooser and the random source are replaced as well, so file
// names and new ranges are known beforehand. Ranges, once set by mouse, spin box or file, reach
// the palette as a preview and the chosen overlay when they are applied. Hooks and remembered
// range files outlive a dialog, so the fixture resets them around each test.
enum { kOk = 1, kClose = 2, kUndo = 4, kApply = 1028, kLoad = 1031, kSave = 1032, kNew = 1033, kDelete = 1034, kNext = 1042 };

class ThresholdDialogTest : public ImageFiltersTest {
protected:
    void SetUp() override
    {
        ImageFiltersTest::SetUp();
        savedChooser = CThresholdDialog::ChooseFile();
        savedRandom = CThresholdDialog::Random();
        // With a constant zero the rule for a new range gives the same range each time, which the
        // expected values below depend on.
        CThresholdDialog::Random() = [] { return 0; };
        // The dialog takes up the last ranges again when it opens. Files left by an earlier test
        // would replace the starting range, so those of both modes are removed.
        QFile::remove(CThresholdDialog::LastRangesPath(true));
        QFile::remove(CThresholdDialog::LastRangesPath(false));
    }
    void TearDown() override
    {
        CThresholdDialog::ChooseFile() = savedChooser;
        CThresholdDialog::Random() = savedRandom;
        // The hooks capture local variables of the tests by reference and must not stay installed
        // once those are gone.
        CImageDoc::Dialogs().modal = {};
        ImageFiltersTest::TearDown();
    }
    // Answers Load and Save with these names in turn, then with nothing.
    void chooseFiles(std::vector<QString> names)
    {
        // Starts the list of names over. The log in saves is not cleared, so it runs on across
        // several calls within one test.
        chosen = 0;
        CThresholdDialog::ChooseFile() = [this, names](QWidget*, bool save) {
            saves.push_back(save);
            // An empty name stands for a chooser that was dismissed.
            return chosen < names.size() ? names[chosen++] : QString();
        };
    }
    // Gives one entry per pixel, row by row, so that two planes can be compared as a whole. A
    // plane that does not exist counts as all clear.
    static std::vector<std::uint8_t> bits(CImageDoc* doc, int plane)
    {
        std::vector<std::uint8_t> out;
        const CTeskOverlay* p = doc->PlaneAt(plane);
        for (int y = 0; y < doc->GetHeight(); ++y)
            for (int x = 0; x < doc->GetWidth(); ++x)
                out.push_back(p && p->Exists() && p->IsPixelSet(x, y) ? 1 : 0);
        return out;
    }
    // Map coordinates of intensity level i on the band, and of hue h, saturation s on the map.
    static QPoint level(int i) { return {CThresholdMap::kMargin + 2 * i, CThresholdMap::kMargin + 192}; }
    // Each cell is 2 by 2 map pixels. Saturation runs upwards: 100 lies at the top margin and 0
    // lies 200 pixels below it.
    static QPoint cell(int h, int s) { return {CThresholdMap::kMargin + 2 * h, CThresholdMap::kMargin + 2 * (100 - s)}; }
    static void drag(QWidget* w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        // The halfway move makes the drag arrive in steps, as from a real mouse, before the end
        // point is reached.
        QTest::mouseMove(w, (from + to) / 2);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
    CImageDoc* greyImage() { return Image(40, 30, 8, kit::OrderGray); }

    CThresholdDialog::FileChooser savedChooser;
    std::function<int()> savedRandom;
    std::size_t chosen = 0;
    std::vector<bool> saves;
};

} // namespace

TEST_F(ThresholdDialogTest, RangesDrawnByMouseSavedAndLoadedGiveTheMacrosPlane)
{
    CImageDoc* doc = greyImage();
    const QString file = path("drawn.thr");
    chooseFiles({file});
    // A copy, because the preview rewrites the document's own palette.
    const std::vector<KitRgbQuad> palette = doc->GetBitmap()->Record()->palette;
    // Called in place of the modal loop, so the whole session with the dialog takes place inside
    // this function while RunCommand waits for its result.
    CImageDoc::Dialogs().modal = [&](QDialog& d) {
        auto& dialog = static_cast<CThresholdDialog&>(d);
        dialog.show();
        EXPECT_TRUE(dialog.IsPreviewing());
        EXPECT_EQ(dialog.windowTitle(), "Intensity Threshold");
        // The New rule with r = 0: levels 0..32.
        EXPECT_EQ(dialog.Range(0).GetRange(), (CRangeValues{0, 0, 0, 0, 0, 32}));
        // A new range drawn over 50..100, then widened by its right handle to 110.
        drag(dialog.Map(), level(50), level(101));
        EXPECT_EQ(dialog.RangeCount(), 2);
        EXPECT_EQ(dialog.Spin(2)->value(), 50);
        EXPECT_EQ(dialog.Spin(5)->value(), 100);
        const CRangeRect r = dialog.Range(1).Rect();
        // The handle is gripped two pixels outside the right edge, at half height. A level is two
        // pixels wide, so moving 20 pixels adds 10 levels.
        const QPoint handle(r.right + 2, (r.top + r.bottom) / 2);
        drag(dialog.Map(), handle, handle + QPoint(20, 0));
        EXPECT_EQ(dialog.Range(1).GetRange(), (CRangeValues{0, 0, 50, 0, 0, 110}));
        // The preview shows the chosen levels in the overlay's colour, the others as they were.
        const std::vector<KitRgbQuad>& shown = doc->GetBitmap()->Record()->palette;
        const KitColorRef red = CImageDoc::GetOverlayColor(0);
        // A palette entry holds blue, green, red and a zero, in that order.
        EXPECT_EQ(shown[60], (KitRgbQuad{std::uint8_t(KitBlue(red)), std::uint8_t(KitGreen(red)),
                                         std::uint8_t(KitRed(red)), 0}));
        // Level 20 belongs to the first range, 0 to 32, so the preview covers all ranges and not
        // just the current one. Level 40 lies in the gap between them, and 111 is the first level
        // past the second.
        EXPECT_EQ(shown[20], shown[60]);
        EXPECT_EQ(shown[40], palette[40]);
        EXPECT_EQ(shown[111], palette[111]);
        EXPECT_EQ(dialog.OnSave(), 0);
        // The ranges are already on disk, so leaving by Cancel drops the preview but not the saved
        // file.
        dialog.reject();
        return int(dialog.result());
    };
    RunCommand(doc, kCmdImageThresholdIntensity);
    EXPECT_EQ(doc->GetBitmap()->Record()->palette, palette);
    EXPECT_FALSE(doc->CanUndo());
    ASSERT_TRUE(QFile::exists(file));

    // A second opening loads the file and applies it with OK.
    chooseFiles({file});
    CImageDoc::Dialogs().modal = [&](QDialog& d) {
        auto& dialog = static_cast<CThresholdDialog&>(d);
        dialog.show();
        EXPECT_EQ(dialog.OnLoad(), 0);
        EXPECT_EQ(dialog.RangeCount(), 2);
        // The list counts from zero, so entry 2 is the overlay the script calls 3.
        dialog.OverlayList()->setCurrentIndex(2);
        QTest::mouseClick(dialog.Button(kOk), Qt::LeftButton);
        return int(dialog.result());
    };
    const QString script = Recorded([&] { RunCommand(doc, kCmdImageThresholdIntensity); });
    // One question to save from the first opening and one to load from the second.
    EXPECT_EQ(saves, std::vector<bool>({true, false}));
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".IntensityThreshold(3, 2, ")) << script.toStdString();
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(prompter.shown.empty());

    // The same ranges as the macro method passes them.
    const CThresholdRange ranges[] = {{0, 0, 32, 0}, {50, 0, 110, 0}};
    // This call counts planes from zero, unlike the macro. It fills plane 4 so that the dialog's
    // result in plane 2 stays available for comparison.
    ASSERT_EQ(ApplyIntensityThreshold(*doc, 4, 2, ranges), 0);
    const std::vector<std::uint8_t> plane = bits(doc, 2);
    EXPECT_EQ(plane, bits(doc, 4));
    // Some pixels are set and some are clear, so the match above is not one between two blank or
    // two full planes.
    EXPECT_GT(std::count(plane.begin(), plane.end(), 1), 0);
    EXPECT_LT(std::count(plane.begin(), plane.end(), 1), long(plane.size()));
}

TEST_F(ThresholdDialogTest, CancelPutsThePaletteAndThePlanesBackExactly)
{
    CImageDoc* doc = greyImage();
    // One plane is left shown and one hidden, because putting them back must restore each state
    // and not simply show everything.
    doc->GetOverlay(1)->SetPixel(3, 3);
    doc->PlaneAt(1)->Show();
    doc->GetOverlay(3)->SetPixel(4, 4);
    doc->PlaneAt(3)->Hide();
    const std::vector<KitRgbQuad> palette = doc->GetBitmap()->Record()->palette;
    const bool modified = doc->IsModified();
    {
        CThresholdDialog dialog(*doc, true);
        ASSERT_EQ(dialog.Prepare(), 0);
        dialog.show();
        // With a preview the dialog offers OK and Cancel. Apply and Undo are hidden.
        EXPECT_TRUE(dialog.Button(kOk)->isVisible());
        EXPECT_FALSE(dialog.Button(kApply)->isVisible());
        EXPECT_FALSE(dialog.Button(kUndo)->isVisible());
        EXPECT_EQ(dialog.Button(kClose)->text(), "Cancel");
        // The preview hides planes that were shown, which is why their state has to be remembered.
        EXPECT_FALSE(doc->PlaneAt(1)->IsShown());
        EXPECT_NE(doc->GetBitmap()->Record()->palette, palette);
        // Raises the highest level to 200, so there is a changed preview to take back.
        dialog.Spin(5)->setValue(200);
        dialog.reject();
    }
    EXPECT_EQ(doc->GetBitmap()->Record()->palette, palette);
    EXPECT_TRUE(doc->PlaneAt(1)->IsShown());
    EXPECT_FALSE(doc->PlaneAt(3)->IsShown());
    EXPECT_EQ(doc->IsModified(), modified);
    EXPECT_FALSE(doc->CanUndo());
    // Leaving without Cancel restores it too.
    {
        // This dialog is never rejected or accepted, so the restoring has to come from its
        // destructor.
        CThresholdDialog dialog(*doc, true);
        ASSERT_EQ(dialog.Prepare(), 0);
        // The last ranges came back.
        EXPECT_EQ(dialog.Range(0).GetRange(), (CRangeValues{0, 0, 0, 0, 0, 200}));
    }
    EXPECT_EQ(doc->GetBitmap()->Record()->palette, palette);
    EXPECT_TRUE(doc->PlaneAt(1)->IsShown());
}

TEST_F(ThresholdDialogTest, TypedAndClickedRangesKeepTheListConsistent)
{
    CImageDoc* doc = Image();
    CThresholdDialog dialog(*doc, false);
    ASSERT_EQ(dialog.Prepare(), 0);
    dialog.show();
    // In colour mode a range is made of hues and saturations, so the level boxes are off.
    EXPECT_FALSE(dialog.Spin(2)->isEnabled());
    EXPECT_TRUE(dialog.IncludeMonoBox()->isVisible());
    // r = 0: hues 5..37, saturations 6..16.
    EXPECT_EQ(dialog.Range(0).GetRange(), (CRangeValues{5, 16, 0, 37, 6, 0}));
    EXPECT_FALSE(dialog.Button(kNext)->isEnabled());
    EXPECT_FALSE(dialog.Button(kDelete)->isEnabled());
    // A hue "to" below "from" waits; the range keeps its hues until the pair is consistent.
    dialog.Spin(3)->setValue(3);
    // The box says 3 while the lower hue is still 5, so the range keeps 5 to 37. Setting the lower
    // hue to 1 makes the pair valid, and both values are taken together as 1 to 3.
    EXPECT_EQ(dialog.Range(0).GetRange().hueTo, 37);
    dialog.Spin(0)->setValue(1);
    EXPECT_EQ(dialog.Range(0).GetRange(), (CRangeValues{1, 16, 0, 3, 6, 0}));
    // A click without a drag on an empty place adds nothing.
    QTest::mouseClick(dialog.Map(), Qt::LeftButton, {}, cell(200, 80));
    EXPECT_EQ(dialog.RangeCount(), 1);
    // A drawn one is added and current; a click into the first selects it again.
    drag(dialog.Map(), cell(100, 60), cell(121, 40));
    ASSERT_EQ(dialog.RangeCount(), 2);
    EXPECT_EQ(dialog.Current(), 1);
    EXPECT_EQ(dialog.Range(1).GetRange(), (CRangeValues{100, 60, 0, 120, 41, 0}));
    EXPECT_TRUE(dialog.Button(kNext)->isEnabled());
    // The point is one pixel off the corner of its cell but still well inside hues 1 to 3 and
    // saturations 6 to 16.
    QTest::mouseClick(dialog.Map(), Qt::LeftButton, {}, cell(2, 10) + QPoint(1, -1));
    EXPECT_EQ(dialog.Current(), 0);
    // Selecting a range also loads its values into the boxes.
    EXPECT_EQ(dialog.Spin(3)->value(), 3);
    QTest::mouseClick(dialog.Button(kNext), Qt::LeftButton);
    EXPECT_EQ(dialog.Current(), 1);
    QTest::mouseClick(dialog.Button(kDelete), Qt::LeftButton);
    EXPECT_EQ(dialog.RangeCount(), 1);
    EXPECT_EQ(dialog.Current(), 0);
    EXPECT_FALSE(dialog.Button(kDelete)->isEnabled());
    // Calls the handler directly, past the disabled button. The last range stays, so there is
    // always a current one.
    dialog.OnDelete();
    EXPECT_EQ(dialog.RangeCount(), 1);
    dialog.reject();
}

TEST_F(ThresholdDialogTest, TheOverwriteQuestionComesOncePerOverlay)
{
    CImageDoc* doc = Image();
    doc->GetOverlay(0)->SetPixel(1, 1);
    // The question depends on the plane having unsaved changes, so the flag is set along with the
    // pixel.
    doc->PlaneAt(0)->SetModified(true);
    doc->GetOverlay(2)->SetPixel(1, 1);
    doc->PlaneAt(2)->SetModified(true);
    CThresholdDialog dialog(*doc, false);
    ASSERT_EQ(dialog.Prepare(), 0);
    dialog.show();
    QTest::mouseClick(dialog.Button(kApply), Qt::LeftButton);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("You have asked to use overlay number 1 for a threshold overlay"));
    // The prompter's default answer let the threshold go ahead, so there is now something to undo.
    EXPECT_TRUE(dialog.Button(kUndo)->isEnabled());
    QTest::mouseClick(dialog.Button(kApply), Qt::LeftButton);
    // Consent holds for this overlay while the dialog is open, although the plane was written
    // again.
    EXPECT_EQ(prompter.shown.size(), 1u);
    // Another plane with unsaved pixels asks again; No leaves it alone.
    dialog.OverlayList()->setCurrentIndex(2);
    const std::vector<std::uint8_t> before = bits(doc, 2);
    prompter.answers = {CPrompter::No};
    // A refused overwrite comes back as the cancel code, which the caller can tell from success.
    EXPECT_EQ(dialog.OnApply(), kMsgCancelled);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(prompter.shown[1].text.contains("overlay number 3"));
    EXPECT_EQ(bits(doc, 2), before);
    // Undo follows the image.
    QTest::mouseClick(dialog.Button(kUndo), Qt::LeftButton);
    // One undo step is enough to turn the button off again, although Apply was clicked twice on
    // the first overlay.
    EXPECT_FALSE(dialog.Button(kUndo)->isEnabled());
    dialog.reject();
}

TEST_F(ThresholdDialogTest, AFileOfTheOtherModeAsksForAnotherFile)
{
    CImageDoc* doc = Image();
    CThresholdFile mono;
    mono.ranges = {{0, 0, 10, 0, 0, 20}};
    ASSERT_EQ(SaveThresholdFile(path("mono.thr"), mono), 0);
    CThresholdFile colour;
    // The mode is stored in the file and is intensity unless changed, as in the first file above.
    colour.mono = false;
    colour.overlay = 3;
    colour.includeMono = true;
    colour.ranges = {{10, 40, 0, 20, 30, 0}, {100, 90, 0, 110, 80, 0}};
    ASSERT_EQ(SaveThresholdFile(path("colour.thr"), colour), 0);
    CThresholdDialog dialog(*doc, false);
    ASSERT_EQ(dialog.Prepare(), 0);
    // The first name leads to the message about the mode, after which the same load asks again and
    // gets the second.
    chooseFiles({path("mono.thr"), path("colour.thr")});
    EXPECT_EQ(dialog.OnLoad(), 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The file you selected contains data for defining objects by intensity."));
    EXPECT_EQ(saves, std::vector<bool>({false, false}));
    EXPECT_EQ(dialog.RangeCount(), 2);
    EXPECT_EQ(dialog.Range(1).GetRange(), colour.ranges[1]);
    EXPECT_EQ(dialog.Overlay(), 3);
    EXPECT_TRUE(dialog.IncludeMono());
    // The file also carries the overlay, and the ranges are drawn in the colour of that overlay.
    EXPECT_EQ(dialog.RangeColor(), CImageDoc::GetOverlayColor(3));
    // A file that cannot be read leaves the ranges as they were.
    prompter.shown.clear();
    // Loading by name bypasses the chooser, so the error comes straight back.
    EXPECT_EQ(dialog.LoadRanges(path("none.thr")), kMsgReadError);
    EXPECT_EQ(dialog.RangeCount(), 2);
    dialog.reject();
}

TEST_F(ThresholdDialogTest, TheCommandsCheckTheImage)
{
    int opened = 0;
    bool preview = false;
    CImageDoc::Dialogs().modal = [&](QDialog& d) {
        ++opened;
        preview = static_cast<CThresholdDialog&>(d).IsPreviewing();
        // Returns at once without working the dialog; the tests here look at whether and how it
        // was opened.
        return int(QDialog::Rejected);
    };
    CImageDoc* grey = greyImage();
    RunCommand(grey, kCmdImageThresholdColor);
    // The image is checked before the dialog is made, so a grey image gets the message alone.
    EXPECT_EQ(opened, 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "This operation requires a color image.");

    // A colour image: No keeps it and opens the dialog without preview; Yes converts it.
    CImageDoc* colour = Image();
    prompter.shown.clear();
    prompter.answers = {CPrompter::No};
    RunCommand(colour, kCmdImageThresholdIntensity);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(preview);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("If you wish to have the image updated as you adjust"));
    EXPECT_EQ(colour->GetBitsPerPixel(), 24);
    prompter.answers = {CPrompter::Yes};
    RunCommand(colour, kCmdImageThresholdIntensity);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(preview);
    // The conversion happens before the dialog opens and stays, even though the dialog was
    // rejected.
    EXPECT_EQ(colour->GetBitsPerPixel(), 8);
    EXPECT_TRUE(colour->GetBitmap()->IsGrayscale());
}

TEST_F(ThresholdDialogTest, TheColourMapMarksEachColourInItsOwnCell)
{
    CImageDoc* doc = Image(3, 1);
    // A pure red, a grey (no dot) and a pale colour.
    KitPutPixel(doc->GetBitmap()->Record(), 0, 0, KitRgb(255, 0, 0));
    KitPutPixel(doc->GetBitmap()->Record(), 0, 1, KitRgb(90, 90, 90));
    KitPutPixel(doc->GetBitmap()->Record(), 0, 2, KitRgb(120, 100, 100));
    CMBitmap map;
    ASSERT_EQ(map.Build(*doc->GetBitmap()), 0);
    const QImage& image = map.Image();
    // There are 256 hues and 101 saturations, 0 to 100, at two pixels each.
    ASSERT_EQ(image.size(), QSize(512, 202));
    std::uint16_t r = 0, g = 0, b = 0;
    HlsToRgb(64, 50, 128, false, &r, &g, &b);
    // Pixel (128, 100) is hue 128 / 2 = 64 and saturation 100 - 100 / 2 = 50. Both this and the
    // opposite corner of the cell are read, so the cell is filled evenly.
    EXPECT_EQ(image.pixel(128, 100), qRgb(r, g, b));
    EXPECT_EQ(image.pixel(129, 101), qRgb(r, g, b));
    int dots = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dots += image.pixel(x, y) == qRgb(0, 0, 0);
    // Three pixels give two dots, because the grey one has no hue to be placed by.
    EXPECT_EQ(dots, 2);
    // Red: hue 0, saturation 100: the lower row of the top cell.
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
    bool grey = false;
    // Adding a half before the cast rounds to the nearest whole hue and saturation, which picks
    // the cell.
    const int h = int(RgbToHue(120, 100, 100, &grey) + 0.5), s = int(RgbToSaturation(120, 100, 100) + 0.5);
    EXPECT_EQ(CMBitmap::DotOf(h, s), QPoint(2 * h + 1, 201 - 2 * s));
    EXPECT_EQ(image.pixel(2 * h + 1, 201 - 2 * s), qRgb(0, 0, 0));
    // A range drawn round the dot's cell selects that colour.
    CRangeTrackerSettings settings;
    settings.right = 513;
    settings.bottom = 203;
    CRangeTracker t(&settings);
    // Both ends are the same, so the range is a single cell and must still enclose its dot.
    t.SetRange(h, s, 128, h, s, 128);
    EXPECT_TRUE(t.Rect().Contains(CMBitmap::DotOf(h, s)));
    EXPECT_EQ(CMBitmap::DotOf(10, 0), QPoint(21, 201));
    // Saturation stops at 100, so 101 has no cell and gives the point (-1, -1).
    EXPECT_EQ(CMBitmap::DotOf(10, 101), QPoint(-1, -1));
}
