// Image math through the Application object and the Image Math dialog, and the Compare
// command: sizes, the 24-bit rule, undo, what is recorded, and the messages shown.
#include "ApplicationFixture.h"

#include "framework/CommandIds.h"
#include "image/CombineDialog.h"
#include "image/ImageAutomation.h"
#include "image/ImageChooserDialog.h"
#include "kit/KitFile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace {

class ImageMathTest : public ApplicationFixture {
protected:
    void TearDown() override
    {
        // The hook is static and holds lambdas that capture a finished test's locals by reference,
        // so it must be emptied before the base class closes anything that might open a dialog.
        CImageDoc::Dialogs().modal = {};
        ApplicationFixture::TearDown();
    }
    // A file of one colour; `bpp` 24 or 8 (grey).
    QObject* Open(const QString& name, int w, int h, QRgb fill, int bpp = 24)
    {
        QImage img(w, h, bpp == 24 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
        img.fill(fill);
        const QString path = dir + "/" + name;
        EXPECT_TRUE(img.save(path, "PNG"));
        return CApplication::Instance().OpenImage(path);
    }
    static CImageDoc* Doc(QObject* image) { return CImageAutomation::DocumentOf(image); }
    // Lists the pixels row by row, so pixel (x, y) is at y * width + x. KitGetPixel takes the row
    // before the column.
    static std::vector<KitColorRef> Pixels(CImageDoc* doc)
    {
        std::vector<KitColorRef> out;
        for (int y = 0; y < doc->GetHeight(); ++y)
            for (int x = 0; x < doc->GetWidth(); ++x)
                out.push_back(KitGetPixel(doc->GetBitmap()->Record(), y, x));
        return out;
    }
    static std::size_t Count(const std::vector<KitColorRef>& pixels, KitColorRef v)
    {
        return std::size_t(std::count(pixels.begin(), pixels.end(), v));
    }
};

TEST_F(ImageMathTest, CombineCoversTheLargerSizeAndChangesOnlyTheOverlap)
{
    // The sources are in turn larger in both directions, smaller in both, and narrower but taller
    // than the destination.
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {{640, 480, 320, 240}, {120, 40, 200, 90}, {50, 90, 80, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " into " << c.dw << "x" << c.dh);
        QObject* source = Open("source.png", c.sw, c.sh, qRgb(100, 50, 200));
        QObject* destination = Open("destination.png", c.dw, c.dh, qRgb(10, 20, 30));
        ASSERT_TRUE(source && destination);
        // A copy taken before the operation, against which the undo is compared pixel by pixel
        // further down.
        const std::vector<KitColorRef> before = Pixels(Doc(destination));
        CRecorder::Instance().StartRecording();
        EXPECT_EQ(macroApp.Combine(source, destination, kit::CombineAdd), 0);
        const QString script = CRecorder::Instance().Script();
        CRecorder::Instance().StopRecording();
        CImageDoc* d = Doc(destination);
        // The destination keeps its own size even when the source is larger, as in the first case.
        EXPECT_EQ(d->GetWidth(), c.dw);
        EXPECT_EQ(d->GetHeight(), c.dh);
        const std::vector<KitColorRef> after = Pixels(d);
        // The overlap is the smaller width times the smaller height: 50x90 into 80x30 gives 50 *
        // 30 = 1500 of 2400 pixels. In the first case it is 320 * 240, the whole destination.
        const std::size_t overlap = std::size_t(std::min(c.sw, c.dw)) * std::size_t(std::min(c.sh, c.dh));
        // 10 + 100, 20 + 50 and 30 + 200 stay below 255, so no component is clamped and the sum
        // cannot be confused with the untouched colour.
        EXPECT_EQ(Count(after, KitRgb(110, 70, 230)), overlap);
        EXPECT_EQ(Count(after, KitRgb(10, 20, 30)), after.size() - overlap);
        // The recorded line names both images by their automation names and gives the operation as
        // a number.
        EXPECT_TRUE(script.contains(QStringLiteral("App.Combine(%1, %2, 768)")
                                        .arg(Doc(source)->GetAutomationName(), d->GetAutomationName())))
            << script.toStdString();
        EXPECT_TRUE(d->IsModified());
        EXPECT_EQ(d->Undo(), 0);
        EXPECT_EQ(Pixels(d), before);
        EXPECT_FALSE(Doc(source)->IsModified());
        EXPECT_TRUE(prompter.shown.empty());
        // The flags are cleared so that closing asks nothing, and the images are closed because
        // the next case writes and opens the same file names again.
        for (CDocument* doc : app->DocManager().Documents())
            doc->SetModifiedFlag(false);
        app->DocManager().CloseAllDocuments();
        Flush();
    }
}

TEST_F(ImageMathTest, AnImageCombinedWithItselfUsesItsOwnOriginalValues)
{
    QObject* image = Open("self.png", 30, 20, qRgb(100, 150, 7));
    ASSERT_TRUE(image);
    // From (100, 150, 7): adding gives 200, 300 clamped to 255, and 14. Dividing equal values
    // gives full scale, 255. Multiplying scales the product back by 255: 100 * 100 / 255 is 39,
    // 150 * 150 / 255 is 88, and 49 / 255 falls to 0.
    const struct {
        int code;
        KitColorRef want;
    } cases[] = {{kit::CombineAdd, KitRgb(200, 255, 14)}, {kit::CombineSubtract, KitRgb(0, 0, 0)},
                 {kit::CombineDivide, KitRgb(255, 255, 255)}, {kit::CombineMultiply, KitRgb(39, 88, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(macroApp.Combine(image, image, c.code), 0);
        EXPECT_EQ(Count(Pixels(Doc(image)), c.want), 600u);
        // Undoing puts the original colours back, so each case starts from the same values; the
        // count of 600 above is all 30 * 20 pixels.
        EXPECT_EQ(Doc(image)->Undo(), 0);
    }
}

TEST_F(ImageMathTest, AnImageThatIsNot24BitIsRefusedUnchangedAndNotRecorded)
{
    QObject* colour = Open("colour.png", 8, 8, qRgb(1, 2, 3));
    QObject* grey = Open("grey.png", 8, 8, qRgb(9, 9, 9), 8);
    ASSERT_TRUE(colour && grey);
    CRecorder::Instance().StartRecording();
    // Taken after recording starts, so anything the recorder writes at the start is already in it
    // and only a recorded Combine would make a difference.
    const QString before = CRecorder::Instance().Script();
    // Both orders are tried, because one image that is not 24-bit is enough for a refusal, whether
    // it is the source or the destination.
    for (auto [source, destination] : {std::pair{colour, grey}, std::pair{grey, colour}}) {
        prompter.shown.clear();
        EXPECT_EQ(macroApp.Combine(source, destination, kit::CombineAdd), 2018);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("At least one of the images involved in the image math"));
        EXPECT_FALSE(Doc(destination)->IsModified());
        // The refusal must come before any undo step is stored, or Undo would be offered for a
        // change that never happened.
        EXPECT_FALSE(Doc(destination)->CanUndo());
    }
    EXPECT_EQ(CRecorder::Instance().Script(), before);
}

TEST_F(ImageMathTest, TheDialogOpensOnAddAndTheFirstTwoImagesAndKeepsItsChoice)
{
    // The remembered choice is static and outlives a dialog, so an earlier test could otherwise
    // decide what the first opening shows.
    CCombineDialog::Remembered() = {};
    // The files are opened as b, a, c, yet the lists are expected to start with a.png and then
    // b.png, which shows that they go by name and not by order of opening.
    QObject* b = Open("b.png", 10, 10, qRgb(40, 40, 40));
    QObject* a = Open("a.png", 10, 10, qRgb(5, 6, 7));
    QObject* c = Open("c.png", 10, 10, qRgb(1, 1, 1));
    ASSERT_TRUE(a && b && c);
    int openings = 0;
    // The hook takes the place of the dialog's own modal loop: it works the controls directly and
    // returns the result the command would have received.
    CImageDoc::Dialogs().modal = [&](QDialog& d) {
        auto& dlg = dynamic_cast<CCombineDialog&>(d);
        d.show();
        ++openings;
        EXPECT_EQ(d.windowTitle(), "Image Math");
        if (openings == 1) {
            EXPECT_EQ(dlg.Operations()->checkedId(), 0);
            EXPECT_EQ(dlg.SourceList()->currentText(), "a.png");
            EXPECT_EQ(dlg.DestinationList()->currentText(), "b.png");
            EXPECT_FALSE(dlg.UndoButton()->isEnabled());
            // The larger of (5, 6, 7) and (1, 1, 1) in each component is (5, 6, 7), so after Apply
            // all 100 pixels of c.png carry the source's colour.
            dlg.Operations()->button(6)->click(); // Maximum
            dlg.DestinationList()->setCurrentIndex(2);
            dlg.ApplyButton()->click();
            EXPECT_TRUE(dlg.UndoButton()->isEnabled());
            EXPECT_EQ(dlg.DestinationList()->currentText(), "c.png");
            EXPECT_EQ(Count(Pixels(Doc(c)), KitRgb(5, 6, 7)), 100u);
            dlg.UndoButton()->click();
            EXPECT_EQ(Count(Pixels(Doc(c)), KitRgb(1, 1, 1)), 100u);
            // Apply and Undo both leave the dialog open, and undoing its one step must switch the
            // button off again.
            EXPECT_FALSE(dlg.UndoButton()->isEnabled());
        } else {
            // The operation and both images come back although the first dialog ended with
            // reject(), so what was applied is remembered, not what was accepted.
            EXPECT_EQ(dlg.Operations()->checkedId(), 6);
            EXPECT_EQ(dlg.SourceList()->currentText(), "a.png");
            EXPECT_EQ(dlg.DestinationList()->currentText(), "c.png");
        }
        d.reject();
        return int(QDialog::Rejected);
    };
    EXPECT_TRUE(Enabled(kCmdImageMath));
    EXPECT_TRUE(router->Execute(kCmdImageMath));
    EXPECT_TRUE(router->Execute(kCmdImageMath));
    EXPECT_EQ(openings, 2);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ImageMathTest, TheDialogOffersToConvertAndCombinesAnImageWithItself)
{
    CCombineDialog::Remembered() = {};
    QObject* grey = Open("grey.png", 6, 4, qRgb(60, 60, 60), 8);
    ASSERT_TRUE(grey);
    // No comes first because it must leave the image at 8 bits; only then can the second pass be
    // asked again and answer Yes.
    for (int answer : {CPrompter::No, CPrompter::Yes}) {
        SCOPED_TRACE(answer);
        prompter.shown.clear();
        prompter.answers = {answer};
        CImageDoc::Dialogs().modal = [&](QDialog& d) {
            auto& dlg = dynamic_cast<CCombineDialog&>(d);
            d.show();
            // With a single image open, both lists can only offer that one.
            EXPECT_EQ(dlg.SourceList()->currentText(), "grey.png");
            EXPECT_EQ(dlg.DestinationList()->currentText(), "grey.png");
            dlg.ApplyButton()->click();
            d.reject();
            return int(QDialog::Rejected);
        };
        EXPECT_TRUE(router->Execute(kCmdImageMath));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("For image math operations, both the source"));
        EXPECT_EQ(prompter.shown[0].buttons, CPrompter::Buttons::YesNo);
        if (answer == CPrompter::No) {
            EXPECT_EQ(Doc(grey)->GetBitsPerPixel(), 8);
        } else {
            EXPECT_EQ(Doc(grey)->GetBitsPerPixel(), 24);
            // After the conversion the image is added to itself: 60 + 60 = 120 in each component,
            // over 6 * 4 = 24 pixels.
            EXPECT_EQ(Count(Pixels(Doc(grey)), KitRgb(120, 120, 120)), 24u);
        }
    }
}

TEST_F(ImageMathTest, CompareShowsWhetherTheImagesAreIdenticalAndHowManyPixelsDiffer)
{
    QObject* a = Open("a.png", 8, 8, qRgb(9, 9, 9));
    QObject* b = Open("b.png", 8, 8, qRgb(9, 9, 9));
    QObject* wide = Open("wide.png", 9, 8, qRgb(9, 9, 9));
    ASSERT_TRUE(a && b && wide);
    // The two pixels are written straight into the bitmap, with row before column: (0, 0) and row
    // 7, column 5. They account for the 2 in the expected message.
    KitPutPixel(Doc(b)->GetBitmap()->Record(), 0, 0, KitRgb(1, 2, 3));
    KitPutPixel(Doc(b)->GetBitmap()->Record(), 7, 5, KitRgb(1, 2, 3));
    struct Case {
        const char* first;
        const char* second;
        const char* text;
    } cases[] = {{"a.png", "a.png", "The images are identical."},
                 {"a.png", "b.png", "The images are not identical.\r\n\r\nNumber of non-identical pixels: 2"},
                 {"wide.png", "a.png", "The two images differ in size."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        prompter.shown.clear();
        CImageDoc::Dialogs().modal = [&](QDialog& d) {
            auto& chooser = dynamic_cast<CImageChooserDialog&>(d);
            d.show();
            EXPECT_EQ(d.windowTitle(), "Compare Images");
            EXPECT_EQ(chooser.FirstLabel()->text(), "&Image 1:");
            EXPECT_EQ(chooser.SecondLabel()->text(), "I&mage 2:");
            // The second list starts on its second entry, so the dialog does not begin by
            // comparing an image with itself.
            EXPECT_EQ(chooser.SecondList()->currentIndex(), 1);
            // The names are typed into the edit fields, so the command has to find the images by
            // name, including the same name given twice.
            chooser.FirstList()->setEditText(c.first);
            chooser.SecondList()->setEditText(c.second);
            d.accept();
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(router->Execute(kCmdImageCompare));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text.toStdString(), c.text);
        // The same icon is expected for all three results, the size difference included.
        EXPECT_EQ(prompter.shown[0].iconId, 32516);
    }
}

} // namespace
