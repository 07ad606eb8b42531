// The operation frame: undo of every operation kind, cancel, UpdateDocument and Restore.
#include "ImageDocFixture.h"

#include "core/KitErrors.h"

#include <QFileInfo>
#include <QStatusBar>
#include <functional>

using namespace imagedoctest;

namespace {

// Everything an undo must bring back.
struct DocState {
    std::vector<KitColorRef> pixels;
    // A flat pixel list is equally long for 20 x 12 and 12 x 20, so the size has to be compared as
    // well.
    int width = 0, height = 0, bpp = 0;
    std::vector<std::vector<KitColorRef>> planes; // empty for a plane without a bitmap
    // Only whether a calibration exists is compared, not its factors.
    bool xyCalibrated = false;
    std::vector<FakeAnnotations::Mark> marks;
    bool modified = false;
    // The defaulted comparison takes in a new member by itself, but StateOf() must be extended to
    // fill it.
    bool operator==(const DocState&) const = default;
};

// Compares whole document states before and after an operation. PreparedImage() supplies a
// document with a plane, a calibration and a mark, so an undo that forgets one of them shows as a
// difference between two StateOf() results.
class ImageDocUndoTest : public ImageDocTest {
protected:
    // A saved 24-bit 20 x 12 image with plane 2 drawn, a calibration and an annotation.
    CImageDoc* PreparedImage()
    {
        // The plane and annotation files share the image's base name and must exist before open(),
        // which loads them along with the image.
        const QString image = path("undo.bmp");
        WriteImage(image, 20, 12, 24);
        WritePlane(path("undo.ov2"), 20, 12, {{0, 0}, {3, 1}, {19, 11}});
        WriteText(path("undo.ann"), "marks 2 3");
        CImageDoc* doc = open(image);
        EXPECT_NE(doc, nullptr);
        if (doc) {
            // The calibration and the red pixel are added after loading and exist only in memory.
            // The restore test relies on both being lost.
            EXPECT_EQ(doc->Calibration().CalibrateScaling(4.0, 1.0), 0);
            doc->GetBitmap()->SetPixel(1, 1, 200, 10, 10);
        }
        return doc;
    }
    static DocState StateOf(CImageDoc* d)
    {
        DocState s;
        s.pixels = PixelsOf(*d->GetBitmap());
        s.width = d->GetWidth();
        s.height = d->GetHeight();
        s.bpp = d->GetBitsPerPixel();
        // An absent plane gives an empty list and a blank but existing one a full list, so the two
        // compare as different.
        for (int i = 0; i < kOverlayCount; ++i)
            s.planes.push_back(d->PlaneAt(i)->Exists() ? PixelsOf(*d->PlaneAt(i)) : std::vector<KitColorRef>{});
        s.xyCalibrated = d->Calibration().IsXYCalibrated();
        s.marks = annotationsOf(d)->marks;
        s.modified = d->IsModified();
        return s;
    }
};

TEST_F(ImageDocUndoTest, UndoRightAfterOpeningHasNothingToUndo)
{
    CImageDoc* doc = PreparedImage();
    ASSERT_NE(doc, nullptr);
    // Calibrating and setting a pixel directly, as PreparedImage() does, leaves no undo step.
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_EQ(doc->Undo(), 20177);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("There is currently nothing that can be undone."));
}

TEST_F(ImageDocUndoTest, EveryOperationIsUndoneExactlyAndOnlyOnce)
{
    struct Case {
        const char* name;
        std::function<int(CImageDoc*)> run;
    } cases[] = {
        {"Rotate 90", [](CImageDoc* d) { return d->Rotate(90, true, 0, 0, 0); }},
        {"Rotate 30", [](CImageDoc* d) { return d->Rotate(30, true, 255, 0, 0); }},
        {"Resize", [](CImageDoc* d) { return d->Resize(33, 7); }},
        {"Resample", [](CImageDoc* d) { return d->Resample(9, 25); }},
        {"FlipHorizontal", [](CImageDoc* d) { return d->FlipHorizontal(); }},
        {"FlipVertical", [](CImageDoc* d) { return d->FlipVertical(); }},
        {"ConvertToGrayScale", [](CImageDoc* d) { return d->ConvertToGrayScale(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = PreparedImage();
        ASSERT_NE(doc, nullptr);
        const DocState before = StateOf(doc);
        ASSERT_EQ(c.run(doc), 0);
        // Guards the test itself: an operation that did nothing would make the comparison after
        // Undo() pass for no reason.
        EXPECT_NE(StateOf(doc), before);
        EXPECT_TRUE(doc->CanUndo());
        EXPECT_TRUE(doc->IsModified());
        ASSERT_EQ(doc->Undo(), 0);
        // Resampling to 9 x 25 or turning by 30 degrees loses pixels, so an exact match needs the
        // stored image, not the reverse operation.
        EXPECT_EQ(StateOf(doc), before);
        // There is one step, and Undo() uses it up. A second call only shows the message and
        // returns 20177.
        EXPECT_FALSE(doc->CanUndo());
        prompter.shown.clear();
        EXPECT_EQ(doc->Undo(), 20177);
        EXPECT_EQ(prompter.shown.size(), 1u);
        CloseAll();
    }
}

TEST_F(ImageDocUndoTest, APlaneDrawnAfterTheSnapshotIsAbsentAgainAfterUndo)
{
    CImageDoc* doc = PreparedImage();
    ASSERT_NE(doc, nullptr);
    // Both flags are cleared before the snapshot, so the unmodified state checked at the end is
    // the one that Undo() brought back.
    doc->SetModifiedFlag(false);
    doc->Calibration().SetModified(false);
    ASSERT_EQ(doc->SnapshotForUndo(false), 0);
    // A null entry records that the plane had no bitmap, which is what Undo() must return it to.
    EXPECT_EQ(doc->UndoPlaneAt(0), nullptr);
    ASSERT_NE(doc->UndoPlaneAt(1), nullptr);
    doc->GetOverlay(0)->SetPixel(4, 4);
    doc->GetOverlay(0)->SetModified(true);
    // This pixel comes from the plane file, so the snapshot holds it set.
    doc->PlaneAt(1)->ClearPixel(3, 1);
    doc->UpdateDocument(imagedoc::UpdatePlanes);
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
    EXPECT_TRUE(doc->PlaneAt(1)->IsPixelSet(3, 1));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ImageDocUndoTest, UndoKeepsTheModifiedStateOfTheSnapshot)
{
    CImageDoc* doc = newImage();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsModified());
    ASSERT_EQ(doc->FlipVertical(), 0);
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_TRUE(doc->IsModified()) << "a new image was modified before the flip";
    EXPECT_EQ(doc->GetTitle(), "Image1 (1x) *");
}

TEST_F(ImageDocUndoTest, EscDuringAnOperationUndoesItAtOnce)
{
    struct Case {
        const char* name;
        const char* method;
        std::function<int(CImageDoc*)> run;
    } cases[] = {
        {"rotate", "Rotate", [](CImageDoc* d) { return d->Rotate(90, true, 0, 0, 0); }},
        {"grey", "ConvertToGrayScale", [](CImageDoc* d) { return d->ConvertToGrayScale(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opt(IntOpt::DefaultWidth) = 300;
        Opt(IntOpt::DefaultHeight) = 400;
        CImageDoc* doc = newImage();
        ASSERT_NE(doc, nullptr);
        doc->GetBitmap()->SetPixel(5, 5, 250, 0, 0);
        doc->GetOverlay(3)->SetPixel(7, 9);
        const DocState before = StateOf(doc);
        ASSERT_TRUE(CRecorder::Instance().StartRecording());
        bool escSent = false;
        // The slot runs inside the operation, as soon as its status text appears. With doc as the
        // context object, the connection ends when the document is destroyed.
        QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, doc, [&](const QString& t) {
            if (!escSent && (t.startsWith("Rotating") || t.startsWith("Converting"))) {
                // Set before pressEsc(), so that status messages raised while Esc is handled do
                // not send it again.
                escSent = true;
                pressEsc();
            }
        });
        EXPECT_EQ(c.run(doc), 20945);
        EXPECT_TRUE(escSent);
        EXPECT_EQ(StateOf(doc), before);
        // The cancel has already used the snapshot, so nothing is left to undo.
        EXPECT_FALSE(doc->CanUndo());
        EXPECT_FALSE(doc->IsBusy());
        ASSERT_EQ(prompter.shown.size(), 1u) << "only the progress window tells of the cancel";
        const QString script = CRecorder::Instance().Script();
        const qsizetype call = script.indexOf(QString(".%1").arg(c.method));
        EXPECT_GE(call, 0) << script.toStdString();
        // The search starts at the recorded call, so the Undo must stand after it; replaying the
        // script then ends in the same state.
        EXPECT_GT(script.indexOf(".Undo", call), call) << script.toStdString();
        CRecorder::Instance().StopRecording();
        CloseAll();
    }
}

TEST_F(ImageDocUndoTest, UpdateDocumentFlags)
{
    CImageDoc* doc = PreparedImage();
    ASSERT_NE(doc, nullptr);
    // -1 is none of the hints passed below, so reading 0 later proves that the signal was sent.
    int hints = -1;
    QObject::connect(doc, &CImageDoc::documentUpdated, doc, [&](int h) { hints = h; });
    doc->Calibration().SetModified(false);

    doc->UpdateDocument(0);
    EXPECT_TRUE(doc->IsModified()) << "even a repaint marks the image changed";
    // The document and its bitmap keep separate modified flags; only UpdatePixels sets the second
    // one here.
    EXPECT_FALSE(doc->GetBitmap()->IsModified());
    EXPECT_EQ(hints, 0);
    doc->UpdateDocument(imagedoc::UpdatePixels);
    EXPECT_TRUE(doc->GetBitmap()->IsModified());

    doc->UpdateDocument(imagedoc::UpdateGeometry);
    EXPECT_EQ(annotationsOf(doc)->bounds, QSize(20, 12));

    // The snapshot must exist first, or there would be nothing to drop. Between BeginOperation()
    // and EndOperation() the drop request is ignored; the same request afterwards is honoured.
    ASSERT_EQ(doc->SnapshotForUndo(true), 0);
    doc->BeginOperation(false);
    doc->UpdateDocument(imagedoc::UpdateDropUndo);
    EXPECT_TRUE(doc->HasUndoImage()) << "an operation keeps its undo";
    doc->EndOperation(kit::Ok);
    doc->UpdateDocument(imagedoc::UpdateDropUndo);
    EXPECT_FALSE(doc->HasUndoImage());
    EXPECT_EQ(hints, imagedoc::UpdateDropUndo);
}

TEST_F(ImageDocUndoTest, AFailedOperationIsReportedAndNotUndone)
{
    CImageDoc* doc = PreparedImage();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Resize(0, 5), KitErrorToMessageId(kit::ErrBadSize));
    EXPECT_EQ(prompter.shown.size(), 1u);
    // The snapshot is kept after the failure and not played back, so Undo() stays available
    // although the size is unchanged.
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(doc->GetWidth(), 20);
}

TEST_F(ImageDocUndoTest, AnnotationEditsAloneAreUndoneByTheLayer)
{
    CImageDoc* doc = PreparedImage();
    ASSERT_NE(doc, nullptr);
    annotationsOf(doc)->changed = true;
    // No image snapshot was taken, so this answer comes from the annotation layer alone, and
    // Undo() is passed on to it.
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(doc->Undo(), 0);
    EXPECT_FALSE(annotationsOf(doc)->changed);
}

TEST_F(ImageDocUndoTest, RestoreImage)
{
    CImageDoc* fresh = newImage();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->RestoreImage(), 20413);
    EXPECT_EQ(prompter.shown.back().text, "The image cannot be restored, since it has never been saved to a file.");

    CImageDoc* doc = PreparedImage();
    ASSERT_NE(doc, nullptr);
    const DocState saved = StateOf(doc);
    ASSERT_EQ(doc->Rotate(90, true, 0, 0, 0), 0);
    doc->GetOverlay(4)->SetPixel(1, 1);
    prompter.shown.clear();
    ASSERT_EQ(doc->RestoreImage(), 0);
    DocState restored = StateOf(doc);
    // The file is read directly through the kit as the reference, because the saved state above
    // already contains the unsaved red pixel.
    CTeskBitmap onDisk;
    ASSERT_EQ(KitLoadFile(doc->GetPathName(), *onDisk.Record(), 0, 0, 0), kit::Ok);
    EXPECT_EQ(restored.pixels, PixelsOf(onDisk)) << "the unsaved red pixel is gone too";
    EXPECT_EQ(restored.planes, saved.planes);
    EXPECT_EQ(restored.marks, saved.marks);
    EXPECT_FALSE(restored.xyCalibrated) << "the calibration was never saved";
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->CanUndo());

    // OnRestore() asks first, and answering No returns the same code as a cancelled operation.
    // RestoreImage() above needed no answer.
    prompter.answers = {CPrompter::No};
    EXPECT_EQ(doc->OnRestore(), 20945);

    ASSERT_EQ(doc->FlipVertical(), 0);
    const DocState flipped = StateOf(doc);
    // The file still exists but can no longer be decoded. The flipped image and its undo step must
    // survive, so the load has to succeed before anything is replaced.
    WriteText(doc->GetPathName(), "damaged");
    prompter.shown.clear();
    EXPECT_NE(doc->RestoreImage(), 0);
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(StateOf(doc), flipped) << "a file that cannot be read takes nothing away";
    EXPECT_TRUE(doc->CanUndo());

    ASSERT_TRUE(QFile::remove(doc->GetPathName()));
    prompter.shown.clear();
    // A missing file has its own code and message, unlike a damaged one.
    EXPECT_EQ(doc->RestoreImage(), 18009);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "The file " + doc->GetPathName() + " was not found.");
}

} // namespace
