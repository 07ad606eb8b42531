// The annotation layer of real image documents in real views: its side file, its methods
// and their refusals, recording, burning in, undo, the geometry it follows and its commands.
#include "ImageViewFixture.h"

#include "AppTestSupport.h"

#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "image/Annotations.h"
#include "image/ImageAutomation.h"
#include "image/OverlayCommands.h"
#include "kit/KitAnn.h"
#include "kit/KitDlgAnnWindow.h"

#include <QApplication>
#include <functional>
#include <QClipboard>
#include <QSignalSpy>

using namespace imageviewtest;

namespace {

// Builds the point list that AddAnnotation takes as its last argument: x and y alternate, so {3,
// 50, 40, 55} is the two points (3, 50) and (40, 55).
QVariant Longs(std::initializer_list<int> v) { return testsupport::LongArray(v); }

// Fixture for tests on an installed annotation layer. Its static helpers read a layer back through
// the Kit calls, as file text, objects or rectangles, so a test can compare what a document method
// did with what the container really holds.
class AnnotationLayerTest : public ImageViewTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first because the layer is installed on top of it. The
        // resolution is static and shared by all layers, so every test starts from the same 96 by
        // 96.
        ImageViewTest::SetUp();
        CAnnotations::Install();
        CAnnotations::SetResolution(96, 96);
    }
    void TearDown() override
    {
        // Undoes the static setting before the base fixture goes down, in the reverse order of
        // SetUp, so that no later test inherits it.
        CAnnotations::SetResolution(0, 0);
        ImageViewTest::TearDown();
    }
    static CAnnotations* layer(CImageDoc* d) { return CAnnotations::Of(*d); }
    // The file text of a layer: equal text, equal annotations.
    static QByteArray content(CImageDoc* d)
    {
        // Saves into a byte array instead of a file. The text is the same as that of the side file
        // on disk, which the first test checks byte for byte.
        QByteArray bytes;
        KitAnnSaveFile(layer(d)->Container(), &bytes);
        return bytes;
    }
    static std::vector<KitAnnObject*> objectsOf(CImageDoc* d)
    {
        std::vector<KitAnnObject*> v;
        // Containers are passed over, so an index into the result counts drawn objects alone. The
        // tests rely on the order of enumeration being the order in which the objects were added.
        KitAnnEnumerate(layer(d)->Container(), [&v](KitAnnObject* o, int type) {
            if (type != kit::AnnContainer)
                v.push_back(o);
            return kit::Ok;
        });
        return v;
    }
    static QRectF rectOf(KitAnnObject* o)
    {
        QRectF r;
        KitAnnGetRect(o, &r);
        return r;
    }
    // One of each kind through the automation methods.
    static void addEveryKind(CImageDoc* d)
    {
        // An ASSERT in here ends only this helper and not the calling test, so a failed addition
        // shows up again later as a missing object. All ten objects lie within a 100 by 60 image.
        ASSERT_EQ(d->AddNote(2, 2, 40, 20, "A note"), 0);
        // The quotes within the text make the save and reload comparison cover characters that a
        // text format has to treat with care.
        ASSERT_EQ(d->AddTextAnnotation(kit::AnnText, 45, 2, 90, 18, "Text \"quoted\"", "DejaVu Sans", 1, 10,
                                       kit::AnnTextBold, int(KitRgb(0, 0, 255)), 0, 0, 0),
                  0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnRectangle, 5, 25, 30, 45, int(KitRgb(255, 0, 0)), 2, int(KitRgb(0, 255, 0)), 1,
                                   0, 0, 0, QVariant()),
                  0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnEllipse, 35, 25, 60, 45, 0, 1, 0, 0, 2, 0, 0, QVariant()), 0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnHighlight, 62, 20, 95, 30, 0, 0, int(KitRgb(255, 255, 0)), 0, 0, 0, 0, QVariant()), 0);
        // For kinds made of points the four rectangle values are passed as 0, since the bounds
        // follow from the points. The count before the array is in points, so 2 goes with four
        // numbers.
        ASSERT_EQ(d->AddAnnotation(kit::AnnLine, 0, 0, 0, 0, int(KitRgb(0, 0, 0)), 1, 0, 0, 0, 0, 2, Longs({3, 50, 40, 55})), 0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnArrow, 0, 0, 0, 0, int(KitRgb(9, 9, 9)), 3, 0, 0, 0, 10, 2, Longs({50, 58, 90, 40})), 0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnPolyline, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, Longs({62, 35, 70, 45, 80, 36})), 0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnPolygon, 0, 0, 0, 0, 0, 1, int(KitRgb(0, 0, 200)), 1, 0, 0, 3,
                                   Longs({82, 45, 95, 45, 90, 58})),
                  0);
        ASSERT_EQ(d->AddAnnotation(kit::AnnFreehand, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4, Longs({10, 50, 11, 52, 14, 53, 18, 57})), 0);
    }
    void clearModified(CImageDoc* d)
    {
        // The layer and the document each have their own modified flag. Both are cleared, so that
        // a later check sees only new changes and closing the document finds nothing unsaved.
        layer(d)->SetModified(false);
        d->SetModifiedFlag(false);
    }
};

} // namespace

TEST_F(AnnotationLayerTest, AnnotationsSaveBesideTheImageAndReloadTheSame)
{
    // The size has to take in every object of addEveryKind, the largest coordinates being 95
    // across and 58 down.
    CImageDoc* doc = patternImage(100, 60);
    addEveryKind(doc);
    EXPECT_TRUE(doc->IsModified());
    const QString file = path("pic.bmp");
    ASSERT_EQ(doc->SaveAs(file, kit::FormatBmp, 24, 0, 1), 0);
    EXPECT_FALSE(layer(doc)->IsModified());
    // Taken before CloseAll, after which doc must no longer be used. The side file has the image's
    // base name with the extension ann.
    const QByteArray saved = content(doc);
    EXPECT_EQ(ReadAll(path("pic.ann")), saved);
    CloseAll();

    CImageDoc* again = open(file);
    ASSERT_TRUE(again);
    // Comparing the whole text covers every property that is written, so a value rounded or lost
    // on the way through the file would show here.
    EXPECT_EQ(content(again), saved);
    EXPECT_EQ(layer(again)->GetObjectCount(), 10);
    // Reading the side file adds objects but must not count as a change, or every annotated image
    // would ask to be saved on closing.
    EXPECT_FALSE(again->IsModified());
    // Without objects the side file goes.
    ASSERT_EQ(again->DeleteAllAnnotations(), 0);
    EXPECT_TRUE(again->IsModified());
    ASSERT_EQ(again->Save(), 0);
    EXPECT_FALSE(QFile::exists(path("pic.ann")));
}

TEST_F(AnnotationLayerTest, ADamagedSideFileIsReportedTheImageStaysAndItIsNotOverwrittenUnasked)
{
    const QString file = path("damaged.bmp");
    WriteImage(file, 30, 20, 24);
    // The header is good, but the text breaks off inside the first object, with three numbers
    // after rect. Loading has to give up on the layer and still open the image.
    WriteText(path("damaged.ann"), "VELMORA-ANNOTATIONS 1\nobject 2\nrect 1 1 5");
    CImageDoc* doc = open(file);
    ASSERT_TRUE(doc);
    // One message and no more: the damage is reported once, and the image itself raises no
    // complaint.
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], "The format of the file " + path("damaged.ann") + " is invalid.");
    EXPECT_EQ(doc->GetWidth(), 30);
    // The layer is there to draw on; saving asks before the unread file is replaced.
    ASSERT_EQ(doc->AddNote(1, 1, 10, 10, "new"), 0);
    // A single No is lined up for the question that Save asks. What Save returns is not looked at;
    // the unchanged bytes on disk are what counts.
    prompter.answers = {CPrompter::No};
    doc->Save();
    EXPECT_EQ(ReadAll(path("damaged.ann")), QByteArray("VELMORA-ANNOTATIONS 1\nobject 2\nrect 1 1 5"));
    // A later version is refused with its own message.
    clearModified(doc);
    // The refused save left the new note unsaved, which is why the flags were cleared before
    // closing.
    CloseAll();
    WriteText(path("damaged.ann"), "VELMORA-ANNOTATIONS 7\n");
    // The earlier messages are dropped so that the count of one below belongs to this opening
    // alone.
    prompter.shown.clear();
    ASSERT_TRUE(open(file));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages()[0], FormatMessageText(StringTable::Get(kMsgAnnotationFileNewer), {path("damaged.ann")}));
}

TEST_F(AnnotationLayerTest, AdditionsFromAMacroShowAtOnceAndKeepTheUndo)
{
    CImageDoc* doc = patternImage(50, 40);
    // The conversion leaves an undo image behind. Adding a note through the method must not
    // discard it, unlike an edit by mouse, which does.
    ASSERT_EQ(doc->ConvertToGrayScale(), 0);
    clearModified(doc);
    QSignalSpy updates(doc, &CImageDoc::documentUpdated);
    ASSERT_EQ(doc->AddNote(5, 5, 45, 35, "shown"), 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(updates.isEmpty());
    EXPECT_TRUE(doc->HasUndoImage());
    // The point (40, 32) lies inside the note, which spans 5 to 45 across and 5 to 35 down, near
    // the corner opposite the start of its text. It therefore shows the note's fill and not the
    // image.
    EXPECT_EQ(render(viewOf(doc)).pixel(40, 32), qRgb(255, 255, 176));
}

TEST_F(AnnotationLayerTest, BadArgumentsAreRefusedAndNothingIsAdded)
{
    CImageDoc* doc = patternImage(50, 40);
    // None of these types may be accepted by either method. Each refusal has to show a message of
    // its own, hence two per type after the list is cleared.
    for (const int type : {0, 6, 16, 17, -3}) {
        SCOPED_TRACE(type);
        prompter.shown.clear();
        EXPECT_NE(doc->AddAnnotation(type, 1, 1, 9, 9, 0, 1, 0, 0, 0, 0, 0, QVariant()), 0);
        EXPECT_NE(doc->AddTextAnnotation(type, 1, 1, 9, 9, "t", "", 0, 0, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(prompter.shown.size(), 2u);
    }
    prompter.shown.clear();
    // A negative count is refused as a value, before the length of the array matters, and the
    // message names the argument at fault.
    EXPECT_EQ(doc->AddAnnotation(kit::AnnPolyline, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, Longs({1, 2})), kMsgValueOutOfRange);
    EXPECT_TRUE(messages().value(0).contains("'Point Count.'")) << messages().value(0).toStdString();
    // Three points need six numbers and the array has four, so reading on would run past its end.
    EXPECT_EQ(doc->AddAnnotation(kit::AnnPolyline, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, Longs({1, 2, 3, 4})),
              kMsgPointArrayTooSmall);
    // The right edge still fits in an int but is far beyond what the layer takes as a coordinate,
    // so the range check has to catch it.
    EXPECT_NE(doc->AddAnnotation(kit::AnnRectangle, 0, 0, 2000000000, 5, 0, 1, 0, 0, 0, 0, 0, QVariant()), 0);
    EXPECT_EQ(layer(doc)->GetObjectCount(), 0);
    // Showing or hiding nothing is refused and not recorded, since the replay would halt on it.
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(doc->ViewAnnotations(), kMsgNoAnnotations);
    EXPECT_EQ(doc->HideAnnotations(), kMsgNoAnnotations);
    // The search text is common to both method names, so one check covers showing and hiding.
    EXPECT_FALSE(CRecorder::Instance().Script().contains("Annotations")) << CRecorder::Instance().Script().toStdString();
    EXPECT_TRUE(messages().contains(StringTable::Get(kMsgNoAnnotations)));
}

TEST_F(AnnotationLayerTest, RecordingWritesTheWholeLayerOncePerStatement)
{
    CImageDoc* doc = patternImage(100, 60);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // Starting the recorder may already put text into the script, so the comparisons use only what
    // comes after this position.
    const int start = int(CRecorder::Instance().Script().size());
    // An unchanged layer writes nothing.
    doc->RecordAnnotations();
    EXPECT_EQ(CRecorder::Instance().Script().size(), start);
    // The rectangle is passed as zeros here, yet the expected statement has 1, 2, 30, 40, the
    // bounds worked out from the two points.
    ASSERT_EQ(doc->AddAnnotation(kit::AnnLine, 0, 0, 0, 0, 255, 2, 0, 0, 0, 0, 2, Longs({1, 2, 30, 40})), 0);
    ASSERT_EQ(doc->AddTextAnnotation(kit::AnnNote, 10, 11, 60, 30, "He said \"hi\"\nand left", "DejaVu Sans", 4, 12, 16,
                                     0, 8454143, 0, 1),
              0);
    ASSERT_EQ(doc->AddAnnotation(kit::AnnPolygon, 0, 0, 0, 0, 7, 1, 9, 1, 2, 0, 3, Longs({5, 5, 20, 5, 9, 15})), 0);
    // The three additions wrote nothing by themselves. This call writes the whole layer in one go,
    // starting with DeleteAllAnnotations so that a replay ends with these three objects whatever
    // was there before.
    doc->RecordAnnotations();
    const QString n = doc->GetAutomationName();
    // Each Dim gives twice the point count as its bound, 4 for two points and 6 for three, while
    // the filled elements run from 0 to one less. Inside a text, quotes are doubled and a line
    // break becomes Chr(10), so the statement stays on one line.
    const QString expected = "    ResultCode = " + n + ".DeleteAllAnnotations\r\n"
                             "    Dim Array0(4) As Long\r\n"
                             "    Array0(0) = 1\r\n    Array0(1) = 2\r\n    Array0(2) = 30\r\n    Array0(3) = 40\r\n"
                             "    ResultCode = " + n + ".AddAnnotation(1, 1, 2, 30, 40, 255, 2, 0, 0, 0, 0, 2, Array0)\r\n"
                             "    ResultCode = " + n + ".AddTextAnnotation(9, 10, 11, 60, 30, \"He said \"\"hi\"\"\" & Chr(10) & "
                             "\"and left\", \"DejaVu Sans\", 4, 12, 16, 0, 8454143, 0, 1)\r\n"
                             "    Dim Array1(6) As Long\r\n"
                             "    Array1(0) = 5\r\n    Array1(1) = 5\r\n    Array1(2) = 20\r\n    Array1(3) = 5\r\n"
                             "    Array1(4) = 9\r\n    Array1(5) = 15\r\n"
                             "    ResultCode = " + n + ".AddAnnotation(8, 5, 5, 20, 15, 7, 1, 9, 1, 2, 0, 3, Array1)\r\n";
    EXPECT_EQ(CRecorder::Instance().Script().mid(start), expected);
}

TEST_F(AnnotationLayerTest, BurningInMatchesTheWindowAtZoomOneEmptiesTheLayerAndUndoBringsBothBack)
{
    CImageDoc* doc = patternImage(100, 60);
    addEveryKind(doc);
    CImageView* view = viewOf(doc);
    // With the client area as large as the image, one window pixel stands for one image pixel and
    // the two can be compared at equal coordinates.
    setClientSize(view, 100, 60);
    // The window, the pixels and the layer text are all captured before burning in, because that
    // step changes the bitmap and empties the layer.
    const QImage shown = render(view);
    const std::vector<KitColorRef> before = PixelsOf(*doc->GetBitmap());
    const QByteArray layerBefore = content(doc);

    ASSERT_EQ(doc->AddAnnotationsToImage(), 0);
    EXPECT_EQ(layer(doc)->GetObjectCount(), 0);
    int changed = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            // The Kit call takes the row first and the column second, the other way round from
            // QImage::pixel below.
            const KitColorRef c = KitGetPixel(doc->GetBitmap()->Record(), y, x);
            ASSERT_EQ(rgbOf(c), shown.pixel(x, y)) << x << "," << y;
            // The earlier pixels are stored row by row, 100 to a row, so the pixel at x 5, y 2 has
            // index 205.
            changed += c != before[std::size_t(y * 100 + x)];
        }
    // Guards against an empty success: if nothing were drawn in either place, the pixels would
    // still agree. More than 1000 of the 6000 must differ from the plain image.
    EXPECT_GT(changed, 1000);

    // A single Undo has to restore the bitmap and the objects together; the layer text must match
    // to the byte.
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(PixelsOf(*doc->GetBitmap()), before);
    EXPECT_EQ(content(doc), layerBefore);
}

TEST_F(AnnotationLayerTest, TheLayerTurnsMirrorsAndScalesWithTheImage)
{
    CImageDoc* doc = patternImage(100, 50);
    ASSERT_EQ(doc->AddAnnotation(kit::AnnRectangle, 10, 5, 49, 14, 0, 1, 0, 0, 0, 0, 0, QVariant()), 0);
    // The pointer is kept through the turns, flips and scaling, which therefore have to change the
    // object in place.
    KitAnnObject* r = objectsOf(doc)[0];
    // A clockwise quarter turn of the 100 by 50 image sends (x, y) to (49 - y, x). Rows 5 to 14
    // become columns 35 to 44, and columns 10 to 49 become rows 10 to 49.
    ASSERT_EQ(doc->Rotate(90, true, 0, 0, 0), 0);
    EXPECT_EQ(rectOf(r), QRectF(QPointF(35, 10), QPointF(44, 49)));
    // The image is now 50 wide and 100 high, so y becomes 99 - y, and rows 10 to 49 turn into 50
    // to 89.
    ASSERT_EQ(doc->FlipHorizontal(), 0); // top and bottom
    EXPECT_EQ(rectOf(r), QRectF(QPointF(35, 50), QPointF(44, 89)));
    // Here x becomes 49 - x, which takes columns 35 to 44 to 5 to 14.
    ASSERT_EQ(doc->FlipVertical(), 0); // left and right
    EXPECT_EQ(rectOf(r), QRectF(QPointF(5, 50), QPointF(14, 89)));
    // Both sides double. An edge counts as a whole pixel, so the right side goes from 14 to (14 +
    // 1) * 2 - 1 = 29 and not to 28; the bottom goes from 89 to 179 in the same way.
    ASSERT_EQ(doc->Resize(100, 200), 0);
    EXPECT_EQ(rectOf(r), QRectF(QPointF(10, 100), QPointF(29, 179)));
    ASSERT_EQ(doc->Undo(), 0);
    // The object is looked up afresh instead of through r, so the check does not depend on Undo
    // keeping the same object alive.
    EXPECT_EQ(rectOf(objectsOf(doc)[0]), QRectF(QPointF(5, 50), QPointF(14, 89)));
}

TEST_F(AnnotationLayerTest, CropAndSpliceKeepAndMoveWhatTheyShould)
{
    CImageDoc* doc = patternImage(100, 60);
    ASSERT_EQ(doc->AddAnnotation(kit::AnnRectangle, 10, 10, 20, 20, 0, 1, 0, 0, 0, 0, 0, QVariant()), 0);
    ASSERT_EQ(doc->AddAnnotation(kit::AnnRectangle, 70, 40, 90, 50, 0, 1, 0, 0, 0, 0, 0, QVariant()), 0);
    ASSERT_EQ(doc->AddAnnotation(kit::AnnLine, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2, Longs({15, 30, 60, 30})), 0);
    // Pixels 20 to 64 across and 18 to 45 down are kept.
    ASSERT_EQ(layer(doc)->Crop(QRect(QPoint(20, 18), QPoint(64, 45))), kit::Ok);
    // The first rectangle only touches the kept area at its lower right corner, but that is enough
    // to stay. The second starts at column 70, beyond 64, and goes.
    const std::vector<KitAnnObject*> kept = objectsOf(doc);
    ASSERT_EQ(kept.size(), 2u);
    // Kept objects are shifted by (-20, -18) and not clipped, so coordinates may turn negative:
    // (10, 10) becomes (-10, -8), and the line from 15 to 60 becomes -5 to 40.
    EXPECT_EQ(rectOf(kept[0]), QRectF(QPointF(-10, -8), QPointF(0, 2)));
    EXPECT_EQ(rectOf(kept[1]), QRectF(QPointF(-5, 12), QPointF(40, 12)));

    CImageDoc* top = patternImage(40, 40);
    ASSERT_EQ(top->AddNote(1, 2, 10, 12, "top"), 0);
    // The top image's point (30, 5) lies on this image's (10, 25): this image moves 20 right,
    // the top one 20 down.
    ASSERT_EQ(layer(doc)->Splice(*layer(top), 30, 5, 10, 25), kit::Ok);
    // The objects of the top layer come after those already here, so its note is the last of the
    // three. Its corner (1, 2) moves 20 down to (1, 22).
    const std::vector<KitAnnObject*> spliced = objectsOf(doc);
    ASSERT_EQ(spliced.size(), 3u);
    EXPECT_EQ(rectOf(spliced[0]), QRectF(QPointF(10, -8), QPointF(20, 2)));
    EXPECT_EQ(rectOf(spliced[2]), QRectF(QPointF(1, 22), QPointF(10, 32)));
}

TEST_F(AnnotationLayerTest, PasteBringsObjectsFromALargerImageInsideAndUndoTakesThemAway)
{
    CImageDoc* big = patternImage(300, 200);
    // This note lies wholly outside the 60 by 40 image it is pasted into, while the next one fits
    // there. Only the first has to be moved.
    ASSERT_EQ(big->AddNote(250, 150, 290, 190, "far"), 0);
    ASSERT_EQ(big->AddNote(5, 5, 20, 20, "near"), 0);
    ASSERT_EQ(big->SelectAllAnnotations(), 0);
    ASSERT_EQ(big->CopySelectedAnnotations(), 0);
    CImageDoc* small = patternImage(60, 40);
    ASSERT_EQ(small->PasteToAnnotations(), 0);
    const std::vector<KitAnnObject*> p = objectsOf(small);
    ASSERT_EQ(p.size(), 2u);
    // The far note keeps its size of 40 by 40 and is brought to (2, 2), even though its lower edge
    // then passes the bottom of the image. The near one keeps its place.
    EXPECT_EQ(rectOf(p[0]), QRectF(QPointF(2, 2), QPointF(42, 42)));
    EXPECT_EQ(rectOf(p[1]), QRectF(QPointF(5, 5), QPointF(20, 20)));
    // Outside mode 7 nothing stays selected.
    EXPECT_FALSE(layer(small)->HasSelection());
    // One Undo takes away both pasted objects, since the paste is a single step.
    ASSERT_EQ(small->Undo(), 0);
    EXPECT_EQ(layer(small)->GetObjectCount(), 0);
    // Text that is not annotation data replaces the copied objects on the clipboard, so the paste
    // must refuse it.
    QApplication::clipboard()->setText("no annotations");
    EXPECT_EQ(small->PasteToAnnotations(), kMsgBadClipboardData);
}

TEST_F(AnnotationLayerTest, AnEditByMouseDropsTheImageUndoAndIsUndoneOnItsOwnUnrecorded)
{
    CImageDoc* doc = patternImage(100, 60);
    ASSERT_EQ(doc->ConvertToGrayScale(), 0);
    ASSERT_TRUE(doc->HasUndoImage());
    CImageView* view = viewOf(doc);
    Opt(IntOpt::Mode) = 7;
    Opt(IntOpt::AnnotationTool) = kit::AnnToolRectangle;
    // Setting the options alone does not reach the layer; this call makes it take up the mode and
    // the tool.
    layer(doc)->UpdateToolMode();
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    QWidget* vp = view->Viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(vp, QPoint(30, 20));
    QTest::mouseMove(vp, QPoint(40, 30));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    ASSERT_EQ(layer(doc)->GetObjectCount(), 1);
    // The image undo is gone, but CanUndo still holds because the layer has a step of its own.
    // That step is the only one, so nothing is left after the Undo below.
    EXPECT_FALSE(doc->HasUndoImage());
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_TRUE(layer(doc)->IsModified());
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(layer(doc)->GetObjectCount(), 0);
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(CRecorder::Instance().Script().contains(".Undo"));
    // Out of mode 7 the mouse leaves the annotations alone and nothing stays selected.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseMove(vp, QPoint(40, 30));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(40, 30));
    ASSERT_EQ(layer(doc)->GetObjectCount(), 1);
    // An object just drawn stays selected while mode 7 lasts; leaving the mode has to clear that
    // selection.
    EXPECT_TRUE(layer(doc)->HasSelection());
    Opt(IntOpt::Mode) = 0;
    layer(doc)->UpdateToolMode();
    EXPECT_FALSE(layer(doc)->HasSelection());
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
    QTest::mouseMove(vp, QPoint(70, 30));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(70, 30));
    // The same kind of drag that drew a rectangle in mode 7 adds nothing now.
    EXPECT_EQ(layer(doc)->GetObjectCount(), 1);
}

TEST_F(AnnotationLayerTest, TextIsTypedInPlaceWithTheEditorsKeys)
{
    CImageDoc* doc = patternImage(200, 100);
    CImageView* view = viewOf(doc);
    // This zoom shows each image pixel as two window pixels, which the position check at the end
    // depends on.
    view->SetZoom(512);
    Opt(IntOpt::Mode) = 7;
    Opt(IntOpt::AnnotationTool) = kit::AnnToolNote;
    layer(doc)->UpdateToolMode();
    QWidget* vp = view->Viewport();
    // The window has to be active for the typed keys to be handled as they would be for a user.
    frame->activateWindow();
    QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // The click opens an editor as a child of the viewport, so it can only be looked up
    // afterwards.
    auto* edit = vp->findChild<CKitAnnTextEdit*>();
    ASSERT_TRUE(edit);
    ASSERT_TRUE(edit->isVisible());
    QTest::keyClicks(edit, "first");
    // Select all belongs to the text here, not to the window's Close All.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typing replaces the selected word, so "first" must not appear in the final text. Return then
    // adds a line break, and Escape closes the editor and keeps what was typed.
    QTest::keyClicks(edit, "Cells");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, "counted");
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_EQ(layer(doc)->GetObjectCount(), 1);
    KitAnnProps p;
    KitAnnGetProps(objectsOf(doc)[0], &p);
    EXPECT_EQ(p.text, QStringLiteral("Cells\ncounted"));
    // The view is still there, which shows that Ctrl+A never reached the command that closes the
    // windows.
    EXPECT_TRUE(doc->GetFirstView());
    // The box starts under the click, in image pixels.
    EXPECT_EQ(rectOf(objectsOf(doc)[0]).topLeft(), QPointF(10, 10));
}

TEST_F(AnnotationLayerTest, CommandsFollowTheLayer)
{
    CImageDoc* doc = patternImage(60, 40);
    // Gives enabled and checked for a command, asking afresh at each call. A command without a run
    // handler counts as disabled, whatever its update handler says.
    const auto state = [doc](int id) {
        const CCmdTarget::Entry* e = doc->FindCommand(id);
        CCmdUI ui(id);
        if (e && e->update)
            e->update(ui);
        return std::pair<bool, bool>(e && e->run && ui.IsEnabled(), ui.IsChecked());
    };
    EXPECT_FALSE(state(kCmdViewAnnotations).first);
    EXPECT_FALSE(state(kCmdImageAddAnnotations).first);
    ASSERT_EQ(doc->AddNote(1, 1, 20, 20, "n"), 0);
    EXPECT_EQ(state(kCmdViewAnnotations), std::make_pair(true, true));
    EXPECT_TRUE(state(kCmdImageAddAnnotations).first);
    // The layer has an object but no selection yet, and Cut depends on the selection, not on the
    // object count.
    EXPECT_FALSE(state(kCmdEditCutAnnotations).first);
    // Running the command on a visible layer hides it. It stays enabled, since there are still
    // annotations to show again, and only the check mark goes.
    doc->FindCommand(kCmdViewAnnotations)->run();
    EXPECT_EQ(state(kCmdViewAnnotations), std::make_pair(true, false));
    EXPECT_FALSE(layer(doc)->IsVisible());
    ASSERT_EQ(doc->SelectAllAnnotations(), 0);
    EXPECT_TRUE(state(kCmdEditCutAnnotations).first);
    EXPECT_TRUE(state(kCmdEditCopyAnnotations).first);
    EXPECT_TRUE(state(kCmdEditClearAnnotations).first);
    doc->FindCommand(kCmdEditCopyAnnotations)->run();
    EXPECT_TRUE(state(kCmdEditPasteToAnnotations).first);
    doc->FindCommand(kCmdEditClearAnnotations)->run();
    EXPECT_EQ(layer(doc)->GetObjectCount(), 0);
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(layer(doc)->GetObjectCount(), 1);
    // Cut runs straight after Undo, without another call to SelectAllAnnotations, and must still
    // empty the layer.
    doc->FindCommand(kCmdEditCutAnnotations)->run();
    EXPECT_EQ(layer(doc)->GetObjectCount(), 0);
    doc->FindCommand(kCmdEditPasteToAnnotations)->run();
    EXPECT_EQ(layer(doc)->GetObjectCount(), 1);
    EXPECT_TRUE(layer(doc)->IsVisible()) << "what is pasted is shown";
}

TEST_F(AnnotationLayerTest, BurningOverlaysInRecordsTheLayerFirst)
{
    // Each case pairs the text to look for in the script with the call that should write it, so
    // both ways of burning in go through the same checks.
    struct Case {
        const char* statement;
        std::function<int(CImageDoc&)> burn;
    } cases[] = {
        {"AddOverlayToImage(1)", [](CImageDoc& d) { return AddOverlayToImage(d, 1); }},
        {"AddAllOverlaysToImage", [](CImageDoc& d) { return AddAllOverlaysToImage(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        CImageDoc* doc = patternImage(40, 30);
        // Gives the overlay a pixel to burn in. Recording starts only after this, so the script
        // holds just the annotation and the burning.
        ASSERT_EQ(SetOverlayPixel(*doc, 3, 3, 1, true), 0);
        ASSERT_TRUE(CRecorder::Instance().StartRecording());
        ASSERT_EQ(doc->AddAnnotation(kit::AnnLine, 0, 0, 0, 0, 255, 2, 0, 0, 0, 0, 2, Longs({1, 2, 30, 20})), 0);
        ASSERT_EQ(c.burn(*doc), 0);
        const QString script = CRecorder::Instance().Script();
        // A missing text gives -1. The first check rules that out for the layer, and the second
        // then covers both the presence and the order of the burn statement.
        const qsizetype layerAt = script.indexOf(".AddAnnotation("), burnAt = script.indexOf(c.statement);
        EXPECT_GE(layerAt, 0) << script.toStdString();
        EXPECT_GT(burnAt, layerAt) << script.toStdString();
        // Recording is ended here so that the next case can start it again with a script of its
        // own.
        CRecorder::Instance().StopRecording();
        doc->SetModifiedFlag(false);
    }
}
