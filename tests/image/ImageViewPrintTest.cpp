// Printing an image: the composite with planes burnt in, its place on the page, the PDF,
// the dialogs and the recorded "Print".
#include "ImageViewFixture.h"

#include "image/ImageAutomation.h"
#include "image/PrintComposite.h"

#include <QFile>
#include <QPrinter>

using namespace imageviewtest;

namespace {

// Sends prints to a PDF in the test's folder, so that a print can be proved by the file it leaves.
class ImageViewPrintTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, as the output file name relies on the fixture's path.
        ImageViewTest::SetUp();
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(path("page.pdf"));
    }
    bool printed() const
    {
        // Looks at the start of the file, so a missing or empty file counts as not printed.
        QFile f(path("page.pdf"));
        return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
    }
    QPrinter pdf;
};

TEST_F(ImageViewPrintTest, PrintableRectanglesKeepTheImageAspect)
{
    // The result keeps the printable area's top left corner and shrinks one side. For 190x100 in
    // 9000x5000, full height would need a width of 9500, so the width stays 9000 and the height is
    // 9000 * 100 / 190 = 4736, rounded down. An area or image without width collapses to that
    // corner.
    struct Case {
        UtilRect printable;
        int w, h;
        UtilRect fit;
    } cases[] = {
        {{0, 0, 1000, 1000}, 200, 100, {0, 0, 1000, 500}},
        {{0, 0, 1000, 1000}, 100, 200, {0, 0, 500, 1000}},
        {{50, 60, 1050, 560}, 400, 200, {50, 60, 1050, 560}},
        // Ratios that integer division would call equal: the width limits, not the height.
        {{0, 0, 9000, 5000}, 190, 100, {0, 0, 9000, 4736}},
        {{0, 0, 6000, 4000}, 500, 400, {0, 0, 5000, 4000}},
        {{10, 10, 10, 500}, 100, 100, {10, 10, 10, 10}},
        {{0, 0, 100, 100}, 0, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const UtilRect r = FitPrintRect(c.printable, c.w, c.h);
        EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
                  (std::array{c.fit.left, c.fit.top, c.fit.right, c.fit.bottom}))
            << c.w << "x" << c.h;
    }
}

TEST_F(ImageViewPrintTest, SixteenBitGreyPrintsFromItsSignificantBitsWithShownPlanesBurntIn)
{
    CImageDoc* doc = newImage();
    CTeskBitmap b;
    ASSERT_EQ(KitCreateBitmap(b.Record(), 0, 6, 2, 12, kit::OrderGray), kit::Ok);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 2; ++y) {
            // Twelve significant bits sit at the top of each 16-bit sample, hence the shift by
            // four. The steps of 819 make column 5 exactly 5 * 819 = 4095.
            const auto raw = std::uint16_t((x * 819) << 4); // 0 .. 4095
            std::memcpy(b.Record()->row(y) + 2 * x, &raw, 2);
        }
    ASSERT_EQ(doc->ReplaceImage(&b), 0);
    CTeskOverlay* hidden = doc->GetOverlay(0);
    CTeskOverlay* shown = doc->GetOverlay(1);
    hidden->SetPixel(1, 0);
    hidden->Hide();
    shown->SetPixel(2, 1);
    shown->SetColor(KitRgb(255, 0, 0));

    CImageView* view = viewOf(doc);
    ASSERT_EQ(view->PrintTo(pdf, false), 0);
    EXPECT_TRUE(printed());
    // The composite stays with the view after printing, which lets the test inspect the pixels
    // that were sent to the page.
    const CTeskBitmap* composite = view->PrintBitmap();
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(composite->BitsPerPixel(), 24);
    EXPECT_EQ(composite->Width(), 6);
    std::uint16_t r = 0, g = 0, bl = 0;
    composite->GetPixel(0, 0, &r, &g, &bl);
    EXPECT_EQ(r, 0);
    composite->GetPixel(5, 0, &r, &g, &bl);
    EXPECT_EQ(r, 255); // the top of twelve bits is white, not a sixteenth of it
    composite->GetPixel(3, 0, &r, &g, &bl);
    // Column 3 holds 3 * 819 = 2457, and 2457 * 255 / 4095 = 153; the tolerance allows for
    // different rounding.
    EXPECT_NEAR(r, 153, 2);
    // The hidden plane is not in the print; the shown one is, in its colour.
    composite->GetPixel(1, 0, &r, &g, &bl);
    EXPECT_EQ(r, g);
    composite->GetPixel(2, 1, &r, &g, &bl);
    EXPECT_EQ((std::array{int(r), int(g), int(bl)}), (std::array{255, 0, 0}));
    // The document's own image is untouched.
    EXPECT_EQ(doc->GetBitsPerPixel(), 12);
    // The arguments are row and then column, so this reads column 5 of row 0, still in its shifted
    // form.
    EXPECT_EQ(KitGetPixelIndex(doc->GetBitmap()->Record(), 0, 5), 4095 << 4);
}

TEST_F(ImageViewPrintTest, AnnotationsAreBurntInWhenTheLayerCan)
{
    CImageDoc* doc = patternImage(8, 8);
    int burnt = 0;
    // The hook gets the composite after it has been made 24-bit, and answers 0 for success.
    CImageView::Hooks().burnAnnotations = [&](CImageDoc& d, CTeskBitmap& composite) {
        EXPECT_EQ(&d, doc);
        EXPECT_EQ(composite.BitsPerPixel(), 24);
        ++burnt;
        return 0;
    };
    CImageView* view = viewOf(doc);
    ASSERT_EQ(view->PrintTo(pdf, false), 0);
    EXPECT_EQ(burnt, 1);

    // A layer that fails stops the print with the unknown-error message.
    CImageView::Hooks().burnAnnotations = [](CImageDoc&, CTeskBitmap&) { return 20403; };
    // Removes the PDF of the first print, which would otherwise make the failed one look printed.
    QFile::remove(path("page.pdf"));
    // The hook's own code 20403 is not passed on; the caller sees the general print failure 20935.
    EXPECT_EQ(view->PrintTo(pdf, false), 20935);
    EXPECT_FALSE(printed());
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_TRUE(prompter.shown.back().text.startsWith("An unknown error occurred."));
}

TEST_F(ImageViewPrintTest, PrintCommandsAskRecordAndPreviewWithoutRecording)
{
    CImageDoc* doc = patternImage(30, 20);
    CImageView* view = viewOf(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    int asked = 0;
    bool answer = false;
    // Takes the place of the print dialog: it points the printer at the PDF and answers false for
    // cancel or true for OK.
    CView::PrintDialogPrompt() = [&](QPrinter& printer, QWidget*) {
        ++asked;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("page.pdf"));
        return answer;
    };
    const QString printLine = doc->GetAutomationName() + ".Print";

    view->FindCommand(57607)->run();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(printed());
    // A cancelled dialog must leave neither a page nor a recorded line.
    EXPECT_FALSE(CRecorder::Instance().Script().contains(printLine));

    answer = true;
    view->FindCommand(57607)->run();
    EXPECT_TRUE(printed());
    EXPECT_EQ(CRecorder::Instance().Script().count(printLine), 1);

    // From automation there is no dialog.
    view->PrintFromAutomation();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(CRecorder::Instance().Script().count(printLine), 2);

    int previews = 0;
    // Calls the paint function at once with the test's printer. The page is really painted, yet
    // the number of recorded prints must stay at two.
    CView::PreviewRunner() = [&](QPrinter&, QWidget*, const std::function<void(QPrinter*)>& paint) {
        ++previews;
        paint(&pdf);
    };
    view->FindCommand(57609)->run();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(CRecorder::Instance().Script().count(printLine), 2);
}

TEST_F(ImageViewPrintTest, TheImageObjectPrintsWithoutTheDialogAndRecords)
{
    CImageDoc* doc = patternImage(12, 9);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    int asked = 0;
    CView::PrintDialogPrompt() = [&](QPrinter&, QWidget*) { return ++asked, false; };
    // This printer is shared by the whole program, so its output name and format are put back
    // right after the print, before later tests can use it.
    QPrinter& printer = CView::ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path("page.pdf"));
    auto* image = qobject_cast<CImageAutomation*>(doc->AutomationObject());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Print(), 0);
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(printed());
    ASSERT_TRUE(viewOf(doc)->PrintBitmap());
    EXPECT_EQ(viewOf(doc)->PrintBitmap()->Width(), 12);
    // The whole line is compared, with its indentation and its carriage return and line feed.
    EXPECT_EQ(CRecorder::Instance().Script().count("    ResultCode = " + doc->GetAutomationName() + ".Print\r\n"), 1);

    // A print that fails is reported, and the method still answers 0.
    doc->FreeContents();
    prompter.shown.clear();
    // Here the message is the only sign of failure, unlike PrintTo, which returns 20935 for an
    // image without pixels.
    EXPECT_EQ(image->Print(), 0);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("An unknown error occurred."));
    CRecorder::Instance().StopRecording();
}

TEST_F(ImageViewPrintTest, AnImageWithoutPixelsDoesNotPrint)
{
    CImageDoc* doc = newImage();
    // The document and its view remain after their pixels are freed, so PrintTo itself has to
    // refuse, and does so before a PDF is written.
    doc->FreeContents();
    EXPECT_EQ(viewOf(doc)->PrintTo(pdf, false), 20935);
    EXPECT_FALSE(printed());
}

} // namespace
