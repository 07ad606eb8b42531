// Rectangles of the image and its planes: select, crop, cut, copy, clear and paste through
// the clipboard, the Edit and Crop commands, and the palette taken from another image.
#include "ImageViewFixture.h"

#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "kit/KitPaint.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace imageviewtest;

namespace {

// The points come row by row from the top, and from left to right in a row. Expected lists must be
// in that order, for example (2, 2) before (12, 8). A null or missing plane gives an empty list.
std::vector<QPoint> SetOf(const CTeskOverlay* p)
{
    std::vector<QPoint> out;
    if (!p || !p->Exists())
        return out;
    for (int y = 0; y < p->Height(); ++y)
        for (int x = 0; x < p->Width(); ++x)
            if (p->IsPixelSet(x, y))
                out.emplace_back(x, y);
    return out;
}

// Fixture for the operations on rectangles. The tests call the document directly or run its
// commands, then compare pixels, planes, clipboard and messages with what was there before.
class SelectionClipboardTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        ImageViewTest::SetUp();
        // The clipboard belongs to the whole application and outlives a test, so content left by
        // an earlier one has to go first.
        QGuiApplication::clipboard()->clear();
    }
    void run(CCmdTarget* target, int id)
    {
        const CCmdTarget::Entry* e = target->FindCommand(id);
        // The ASSERT ends this helper and not the test that called it; the id in the message tells
        // which command was missing.
        ASSERT_TRUE(e && e->run) << id;
        e->run();
    }
    // The clipboard's image as the program would paste it.
    static QImage clipboardImage() { return QGuiApplication::clipboard()->image(); }
    static void drag(QWidget* vp, QPoint from, QPoint to)
    {
        // One move between press and release is enough to make a selection. Without it the gesture
        // would be a click, which selects nothing.
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(vp, to);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, to);
    }
    QStringList texts() const { return messages(); }
};

TEST_F(SelectionClipboardTest, AClickIsNoSelectionSoCropRefusesAndCopyTakesTheWholeImage)
{
    CImageDoc* doc = patternImage(30, 20);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 200);
    QTest::mouseClick(view->Viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 6));
    EXPECT_FALSE(doc->HasSelection());
    EXPECT_EQ(doc->Select(5, 6, 5, 6), 0) << "one pixel is a valid selection";
    // Although the call was accepted, a selection of a single pixel counts as none when the
    // rectangle is asked for: the whole image comes back. Right and bottom are included, so 30 by
    // 20 gives 29 and 19.
    const UtilRect whole = doc->GetSelectionRect();
    EXPECT_EQ((std::array{whole.left, whole.top, whole.right, whole.bottom}), (std::array{0, 0, 29, 19}));

    // Crop doesn't fall back to the whole image as Copy does below; it shows one message and
    // leaves the size alone.
    run(doc, kCmdImageCrop);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts()[0], StringTable::Get(kMsgNoSelectionShown));
    EXPECT_EQ(doc->GetWidth(), 30);

    run(doc, kCmdEditCopySelection);
    EXPECT_EQ(clipboardImage().size(), QSize(30, 20));
}

TEST_F(SelectionClipboardTest, ADraggedSelectionCropsImagePlanesAndAnnotationsAndUndoBringsThemBack)
{
    CImageDoc* doc = patternImage(40, 30);
    CImageView* view = viewOf(doc);
    setClientSize(view, 200, 200);
    CTeskOverlay* plane = doc->GetOverlay(1);
    // One pixel inside the coming crop and one outside, and the same for the annotation marks, so
    // that both the shift and the removal show.
    plane->SetPixel(12, 8);
    plane->SetPixel(2, 2); // outside the crop
    annotationsOf(doc)->marks = {{15, 9}, {1, 1}};
    const std::vector<KitColorRef> before = PixelsOf(*doc->GetBitmap());

    // Dragged up and to the left; the document gets it normalised.
    drag(view->Viewport(), QPoint(20, 15), QPoint(10, 5));
    ASSERT_TRUE(doc->HasSelection());
    const UtilRect sel = doc->GetSelection();
    // Both corners belong to the selection: columns 10 to 20 and rows 5 to 15 make the 11 by 11
    // image expected after the crop.
    EXPECT_EQ((std::array{sel.left, sel.top, sel.right, sel.bottom}), (std::array{10, 5, 20, 15}));

    run(doc, kCmdImageCrop);
    ASSERT_EQ(doc->GetWidth(), 11);
    ASSERT_EQ(doc->GetHeight(), 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x)
            ASSERT_EQ(KitGetPixel(doc->GetBitmap()->Record(), y, x), PatternColor(x + 10, y + 5)) << x << "," << y;
    // Contents move by the crop's corner (10, 5): the plane's pixel (12, 8) becomes (2, 3), and
    // the mark (15, 9) becomes (5, 4).
    EXPECT_EQ(SetOf(doc->PlaneAt(1)), (std::vector<QPoint>{{2, 3}}));
    EXPECT_EQ(doc->PlaneAt(1)->Width(), 11);
    EXPECT_EQ(annotationsOf(doc)->marks, (std::vector<imagedoctest::FakeAnnotations::Mark>{{5, 4}}));
    EXPECT_FALSE(doc->HasSelection());

    // A single Undo must bring back the image, its planes and the annotations together, including
    // the parts that lay outside the crop.
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(PixelsOf(*doc->GetBitmap()), before);
    EXPECT_EQ(SetOf(doc->PlaneAt(1)), (std::vector<QPoint>{{2, 2}, {12, 8}}));
    EXPECT_EQ(annotationsOf(doc)->marks.size(), 2u);
}

TEST_F(SelectionClipboardTest, RectanglesAndPlanesThatDoNotFitAreRefusedAndChangeNothing)
{
    CImageDoc* doc = patternImage(20, 10);
    doc->GetOverlay(0)->SetPixel(1, 1);
    const std::vector<KitColorRef> before = PixelsOf(*doc->GetBitmap());
    // Text serves twice: it is what the last but one case tries to paste, and it shows whether a
    // refused cut or copy touched the clipboard.
    QGuiApplication::clipboard()->setText("kept");
    // An empty text means that the wording isn't compared, only that one message came. The swapped
    // copy expects its corners in order in the message, so they are sorted before the check; row
    // 10 is the first one below an image of 10 rows.
    struct Case {
        const char* what;
        std::function<int()> call;
        int result;
        QString text;
    } cases[] = {
        {"cut past the right edge", [&] { return doc->Cut(-1, 2, 20, 5, false, 1); }, kMsgRectBeyondImage,
         FormatMessageText(StringTable::Get(kMsgRectBeyondImage), {-1, 2, 20, 5})},
        {"copy with corners swapped past the bottom", [&] { return doc->Copy(5, 10, 0, 0, false, 1); },
         kMsgRectBeyondImage, FormatMessageText(StringTable::Get(kMsgRectBeyondImage), {0, 0, 5, 10})},
        {"clear of overlay 6", [&] { return doc->Clear(0, 0, 1, 1, true, 6); }, kMsgValueOutOfRange, QString()},
        {"cut of a plane that does not exist", [&] { return doc->Cut(0, 0, 1, 1, true, 4); }, kMsgOverlayMissing,
         FormatMessageText(StringTable::Get(kMsgOverlayMissing), {4})},
        {"paste into overlay 0", [&] { return doc->Paste(0, 0, true, 0); }, kMsgValueOutOfRange, QString()},
        {"paste of text", [&] { return doc->Paste(0, 0, false, 1); }, kMsgBadClipboardData,
         StringTable::Get(kMsgBadClipboardData)},
        {"a crop of one pixel", [&] { return doc->Crop(3, 3, 3, 3); }, kMsgBadRectangle, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages pile up in the prompter, so they are dropped before each call to let the count
        // of 1 belong to this case.
        prompter.shown.clear();
        EXPECT_EQ(c.call(), c.result);
        ASSERT_EQ(prompter.shown.size(), 1u);
        if (!c.text.isEmpty()) {
            EXPECT_EQ(prompter.shown[0].text, c.text);
        }
        // The image, the first plane and the clipboard are compared after each refusal, so a call
        // that changes something before it checks its arguments fails here.
        EXPECT_EQ(PixelsOf(*doc->GetBitmap()), before);
        EXPECT_EQ(SetOf(doc->PlaneAt(0)), (std::vector<QPoint>{{1, 1}}));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
        // The cut names overlay 4, which is PlaneAt(3). Refusing it must not bring the plane into
        // being.
        EXPECT_FALSE(doc->PlaneAt(3)->Exists());
    }
}

TEST_F(SelectionClipboardTest, CutFillsWithTheBackgroundAndPutsThePartOnTheClipboard)
{
    CImageDoc* doc = patternImage(20, 10);
    // The corners are given in reverse and are both included: columns 3 to 15 and rows 2 to 8, so
    // the part is 13 by 7.
    ASSERT_EQ(doc->Cut(15, 8, 3, 2, false, 1), 0);
    const QImage part = clipboardImage();
    ASSERT_EQ(part.size(), QSize(13, 7));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            // Inside the rectangle the image must hold the background colour, here (10, 20, 30),
            // and outside it the untouched pattern.
            const bool cut = x >= 3 && x <= 15 && y >= 2 && y <= 8;
            ASSERT_EQ(KitGetPixel(doc->GetBitmap()->Record(), y, x), cut ? KitRgb(10, 20, 30) : PatternColor(x, y))
                << x << "," << y;
            if (cut) {
                // The part's own origin is the corner (3, 2) of the image. The mask drops the
                // alpha byte, which says nothing about the colour.
                ASSERT_EQ(part.pixel(x - 3, y - 2) & 0xFFFFFF, rgbOf(PatternColor(x, y)) & 0xFFFFFF);
            }
        }
    EXPECT_TRUE(doc->CanUndo());
}

TEST_F(SelectionClipboardTest, ClearingAWholePlaneFreesItAndAPartKeepsTheRest)
{
    CImageDoc* doc = patternImage(8, 6);
    CTeskOverlay* plane = doc->GetOverlay(1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            plane->SetPixel(x, y);
    // The cleared part is 6 by 4, so 24 of the plane's 48 pixels stay, as a frame one pixel wide.
    ASSERT_EQ(doc->Clear(1, 1, 6, 4, true, 2), 0);
    const std::vector<QPoint> left = SetOf(plane);
    EXPECT_EQ(left.size(), 48u - 24u);
    for (const QPoint& p : left)
        EXPECT_FALSE(p.x() >= 1 && p.x() <= 6 && p.y() >= 1 && p.y() <= 4) << p.x() << "," << p.y();
    ASSERT_EQ(doc->Clear(0, 0, 7, 5, true, 2), 0);
    // With no part left over, the plane's storage goes too. The pointer can still be asked,
    // because the overlay object itself stays.
    EXPECT_FALSE(plane->Exists());
    ASSERT_EQ(doc->Undo(), 0);
    // Undo takes back the last Clear alone, so the frame left by the first one returns and not the
    // full plane.
    EXPECT_EQ(SetOf(doc->PlaneAt(1)), left);
}

TEST_F(SelectionClipboardTest, CopiedPartsPasteBackClippedAtTheEdges)
{
    CImageDoc* source = patternImage(20, 10);
    // The part is 5 by 4 pixels, columns 2 to 6 and rows 1 to 4. It is copied once and then pasted
    // in each of the cases.
    ASSERT_EQ(source->Copy(2, 1, 6, 4, false, 1), 0);
    struct Case {
        // On the 40 by 30 image three of these positions fit entirely. At (-3, -2) a 2 by 2 corner
        // remains, and at (100, -100) nothing does, which still counts as success.
        int x, y;
    } cases[] = {{0, 0}, {10, 7}, {-3, -2}, {18, 9}, {100, -100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        CImageDoc* doc = newImage(); // 40 x 30, 24 bits, white
        const std::vector<KitColorRef> blank = PixelsOf(*doc->GetBitmap());
        ASSERT_EQ(doc->Paste(c.x, c.y, false, 1), 0);
        for (int y = 0; y < doc->GetHeight(); ++y)
            for (int x = 0; x < doc->GetWidth(); ++x) {
                // These are the coordinates within the part. Pasted at (-3, -2), the image's pixel
                // (0, 0) shows the part's (3, 2), which came from (5, 3) in the source.
                const int sx = x - c.x, sy = y - c.y;
                const bool inside = sx >= 0 && sx < 5 && sy >= 0 && sy < 4;
                ASSERT_EQ(KitGetPixel(doc->GetBitmap()->Record(), y, x),
                          inside ? PatternColor(sx + 2, sy + 1) : blank[std::size_t(y * doc->GetWidth() + x)])
                    << x << "," << y;
            }
        // Each case gets its own image, closed here so that they don't pile up over the loop.
        doc->OnCloseDocument();
    }
}

TEST_F(SelectionClipboardTest, PastingIntoAPlaneThatDoesNotExistMakesItBlueAndShown)
{
    CImageDoc* doc = patternImage(10, 10);
    CTeskOverlay* first = doc->GetOverlay(0);
    // With the copy starting at (0, 0) and the paste at (5, 7), these two pixels should arrive at
    // (6, 7) and (7, 8).
    first->SetPixel(1, 0);
    first->SetPixel(2, 1);
    ASSERT_EQ(doc->Copy(0, 0, 3, 1, true, 1), 0);
    // A plane travels as an image with one bit per pixel, not as a coloured picture.
    EXPECT_EQ(clipboardImage().format(), QImage::Format_Mono);
    // The paste has to create the plane itself, so the test is worth nothing if it already exists.
    ASSERT_FALSE(doc->PlaneAt(2)->Exists());
    ASSERT_EQ(doc->Paste(5, 7, true, 3), 0);
    const CTeskOverlay* third = doc->PlaneAt(2);
    ASSERT_TRUE(third->Exists());
    EXPECT_TRUE(third->IsShown());
    // Overlay 3 in the call is index 2 here, both for the plane and for its default colour.
    EXPECT_EQ(third->GetColor(), CTeskOverlay::DefaultColor(2));
    EXPECT_EQ(SetOf(third), (std::vector<QPoint>{{6, 7}, {7, 8}}));
}

TEST_F(SelectionClipboardTest, DeepGreyTravelsThroughTheClipboardWithItsValues)
{
    CImageDoc* doc = newImage();
    CTeskBitmap deep;
    ASSERT_EQ(KitCreateBitmap(deep.Record(), 0, 6, 4, 16, kit::OrderGray), kit::Ok);
    // The pixels are stored in 16 bits but 12 of them count, and that is the depth the document
    // reports once it has the image.
    deep.Record()->significantBits = 12;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The 24 values fall from 4000 to 4000 - 97 * 23 = 1769. They all differ, fit in 12
            // bits and are above 255, so a trip through eight bits would show.
            const auto v = std::uint16_t(4000 - 97 * (x + 6 * y));
            ASSERT_EQ(deep.SetPixel(x, y, v, v, v), kit::Ok);
        }
    ASSERT_EQ(doc->ReplaceImage(&deep), 0);
    ASSERT_EQ(doc->GetBitsPerPixel(), 12);
    ASSERT_EQ(doc->Copy(0, 0, 5, 3, false, 1), 0);
    EXPECT_EQ(clipboardImage().format(), QImage::Format_Grayscale16);
    CImageDoc* other = newImage();
    ASSERT_EQ(other->ReplaceImage(&deep), 0);
    // The second image starts with the same pixels, so they are cleared first; otherwise a paste
    // that did nothing would pass.
    ASSERT_EQ(other->Clear(0, 0, 5, 3, false, 1), 0);
    ASSERT_EQ(other->Paste(0, 0, false, 1), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(other->GetBitmap()->GetIntensity(x, y), 4000 - 97 * (x + 6 * y)) << x << "," << y;
}

TEST_F(SelectionClipboardTest, TheOperationsRecordWhatReplaysThem)
{
    CImageDoc* doc = patternImage(20, 10);
    doc->GetOverlay(1)->SetPixel(0, 0);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(doc->Select(1, 1, 4, 4), 0);
    // The corners are swapped on purpose: the script must hold them sorted, as 1, 0, 4, 3.
    EXPECT_EQ(doc->Copy(4, 3, 1, 0, true, 2), 0);
    EXPECT_EQ(doc->Paste(-2, 3, true, 2), 0);
    EXPECT_EQ(doc->Clear(0, 0, 2, 2, false, 1), 0);
    EXPECT_EQ(doc->Cut(0, 0, 1, 1, true, 2), 0);
    // This crop is refused and still appears in the script, so recording comes before the check of
    // the rectangle.
    EXPECT_EQ(doc->Crop(9, 9, 9, 9), kMsgBadRectangle);
    const QString name = doc->GetAutomationName();
    const QString script = CRecorder::Instance().Script();
    const QStringList expected = {name + ".Copy(1, 0, 4, 3, TRUE, 2)", name + ".Paste(-2, 3, TRUE, 2)",
                                  name + ".Clear(0, 0, 2, 2, FALSE, 1)", name + ".Cut(0, 0, 1, 1, TRUE, 2)",
                                  name + ".Crop(9, 9, 9, 9)"};
    // Each search starts where the last line was found, so the lines must appear in the order of
    // the calls and not merely be present.
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = script.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString() << "\n" << script.toStdString();
        // A missing line gives -1; keeping the larger value leaves the start valid for the lines
        // after it.
        at = std::max(at, found);
    }
    // Select is absent from the script. The recorded calls carry their own rectangles and don't
    // need it.
    EXPECT_FALSE(script.contains(".Select(")) << script.toStdString();
}

TEST_F(SelectionClipboardTest, StandardizePaletteGivesTheOtherPaletteAndRemapsThePixels)
{
    // Builds an eight-bit image whose palette comes from the given function. Its 16 by 16 pixels
    // take the indices 0 to 255 once each, so a remapping is tested for each palette entry.
    auto eightBit = [this](std::function<KitRgbQuad(int)> entry) {
        CImageDoc* doc = newImage();
        CTeskBitmap b;
        KitCreateBitmap(b.Record(), 0, 16, 16, 8, kit::OrderBgr);
        std::vector<KitRgbQuad> pal(256);
        for (int i = 0; i < 256; ++i)
            pal[std::size_t(i)] = entry(i);
        KitSetPalette(b.Record(), 0, 256, pal.data());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                b.Record()->row(y)[x] = std::uint8_t(y * 16 + x);
        doc->ReplaceImage(&b);
        return doc;
    };
    // The standard: grey levels, in reverse order. The image: grey levels, in order.
    CImageDoc* standard = eightBit([](int i) { return KitRgbQuad{std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i), 0}; });
    CImageDoc* doc = eightBit([](int i) { return KitRgbQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0}; });
    // The colours are saved before the call, since the indices are expected to change while the
    // colours stay.
    const std::vector<KitColorRef> shown = PixelsOf(*doc->GetBitmap());
    ASSERT_EQ(doc->StandardizePalette(standard), 0);
    KitRgbQuad got[256], want[256];
    KitGetPalette(doc->GetBitmap()->Record(), 0, 256, got);
    KitGetPalette(standard->GetBitmap()->Record(), 0, 256, want);
    // Comparing red is enough here, because both palettes were built from greys.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(got[i].red, want[i].red) << i;
    // Same colours on the screen, through the other's indices.
    EXPECT_EQ(PixelsOf(*doc->GetBitmap()), shown);
    // The first pixel was index 0, black. In the reversed palette black sits at 255 - 0 = 255, so
    // its index must change to that.
    EXPECT_EQ(doc->GetBitmap()->Record()->row(0)[0], 255);

    prompter.shown.clear();
    EXPECT_EQ(doc->StandardizePalette(doc), kMsgPaletteFromItself);
    CImageDoc* colour = patternImage(4, 4);
    // An image that isn't eight-bit is refused on either side, as the source of the palette here
    // and as the target in the next call. Both messages name that same image, whichever document
    // was called.
    EXPECT_EQ(doc->StandardizePalette(colour), kMsgNotEightBit);
    EXPECT_EQ(colour->StandardizePalette(doc), kMsgNotEightBit);
    EXPECT_EQ(doc->StandardizePalette(nullptr), kMsgAutomationError);
    // One message for each of the four refusals, in the order of the calls, so the two about the
    // depth are at 1 and 2.
    ASSERT_EQ(texts().size(), 4);
    EXPECT_EQ(texts()[1], FormatMessageText(StringTable::Get(kMsgNotEightBit), {colour->GetImageName()}));
    EXPECT_EQ(texts()[2], texts()[1]);
}

TEST_F(SelectionClipboardTest, TheEditCommandsWorkOnTheSelectionOfTheImageOrAPlane)
{
    CImageDoc* doc = patternImage(20, 10);
    CImageView* view = viewOf(doc);
    CTeskOverlay* plane = doc->GetOverlay(4);
    // The selection below covers 2 to 5 in both directions, so this pixel is inside it and (9, 9)
    // is not.
    plane->SetPixel(3, 3);
    plane->SetPixel(9, 9);
    ASSERT_EQ(doc->Select(2, 2, 5, 5), 0);
    run(doc, kCmdEditCopyOverlay5);
    // The plane's copy takes the selected 4 by 4 part, not the whole plane.
    EXPECT_EQ(clipboardImage().size(), QSize(4, 4));
    run(doc, kCmdEditCutOverlay5);
    EXPECT_EQ(SetOf(plane), (std::vector<QPoint>{{9, 9}}));
    run(doc, kCmdEditClearSelection);
    EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), 2, 2), KitRgb(10, 20, 30));
    // (6, 6) is the first pixel diagonally past the selection's corner and must keep the pattern.
    EXPECT_EQ(KitGetPixel(doc->GetBitmap()->Record(), 6, 6), PatternColor(6, 6));
    run(doc, kCmdEditCutSelection);
    run(doc, kCmdEditCopySelection);
    // The commands before this one may have shown messages; from here the list must hold just the
    // one for the missing plane.
    prompter.shown.clear();
    run(doc, kCmdEditClearOverlay2);
    // The menu command counts overlays from 1, and the message gives the same number, 2.
    EXPECT_EQ(texts(), QStringList{FormatMessageText(StringTable::Get(kMsgOverlayMissing), {2})});
    EXPECT_TRUE(view->Selection().IsActive()) << "the selection stays for the next command";
}

} // namespace
