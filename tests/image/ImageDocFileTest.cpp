// The file road of the image document: open with side files, save and save as, names,
// titles and the close rules.
#include "ImageDocFixture.h"

#include "FileLimits.h"

#include "app/TeskApp.h"
#include "core/MessageFormat.h"
#include "pixels/BitmapPixelOps.h"
#include "pixels/KitProgress.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFileInfo>
#include <QStatusBar>

#include <unistd.h>

using namespace imagedoctest;

namespace {

// Adds one helper to the shared fixture for the tests that need side files. A plane file ending in
// .ovN belongs to PlaneAt(N - 1), so cells.ov2 turns up below as PlaneAt(1).
class ImageDocFileTest : public ImageDocTest {
protected:
    // cells.bmp (30 x 20, 8 bits) with plane 2, annotations and a calibration beside it.
    QString WriteCellsWithSideFiles()
    {
        const QString image = path("cells.bmp");
        WriteImage(image, 30, 20, 8);
        // (0, 0) and (29, 19) are opposite corners of the 30 x 20 plane, and (5, 7) is off both
        // diagonals, so a flipped or shifted load would show.
        WritePlane(path("cells.ov2"), 30, 20, {{0, 0}, {29, 19}, {5, 7}});
        WriteText(path("cells.ann"), "marks 3 4");
        CCalibration cal;
        EXPECT_EQ(cal.CalibrateScaling(10.0, 2.5), 0);
        // Save gets the path of the image, not of a side file. The calibration finds its own name
        // beside it, which SaveAs later shows as copy.cal.
        EXPECT_EQ(cal.Save(image), 0);
        return image;
    }
};

TEST_F(ImageDocFileTest, OpenReadsEverySideFileAndLeavesTheDocumentUnmodified)
{
    CImageDoc* doc = open(WriteCellsWithSideFiles());
    ASSERT_NE(doc, nullptr);
    // A clean load asks and reports nothing. The collected messages are printed on failure,
    // because they say which side file went wrong.
    EXPECT_TRUE(prompter.shown.empty()) << messages().join("\n").toStdString();
    EXPECT_EQ(doc->GetWidth(), 30);
    EXPECT_EQ(doc->GetBitsPerPixel(), 8);
    ASSERT_TRUE(doc->PlaneAt(1)->Exists());
    EXPECT_TRUE(doc->PlaneAt(1)->IsShown());
    // The colour comes from the plane file: WritePlane stored kPlaneFileColor there, and nothing
    // in this test sets it again.
    EXPECT_EQ(doc->PlaneAt(1)->GetColor(), kPlaneFileColor);
    EXPECT_TRUE(doc->PlaneAt(1)->IsPixelSet(29, 19));
    EXPECT_TRUE(doc->PlaneAt(1)->IsPixelSet(5, 7));
    EXPECT_FALSE(doc->PlaneAt(1)->IsPixelSet(6, 7));
    EXPECT_EQ(doc->CountExistingPlanes(), 1);
    EXPECT_EQ(annotationsOf(doc)->marks, (std::vector<FakeAnnotations::Mark>{{3, 4}}));
    EXPECT_TRUE(doc->Calibration().IsXYCalibrated());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "cells.bmp (1x)");
    EXPECT_EQ(doc->SaveOptions().format, kit::FormatBmp);
    EXPECT_EQ(doc->SaveOptions().bitsPerPixel, 8);
    EXPECT_EQ(doc->SaveOptions().quality, 2);
    EXPECT_EQ(viewOf(doc)->fits, 1);
}

TEST_F(ImageDocFileTest, SaveAsWritesImageAndSideFilesThatReopenTheSame)
{
    CImageDoc* doc = open(WriteCellsWithSideFiles());
    ASSERT_NE(doc, nullptr);
    // Only plane 2 was loaded, yet GetOverlay(4) must give a plane that can take pixels at once.
    // It is then saved as copy.ov5.
    CTeskOverlay* plane5 = doc->GetOverlay(4);
    ASSERT_NE(plane5, nullptr);
    plane5->SetPixel(2, 3);
    annotationsOf(doc)->marks.push_back({7, 8});
    const QString copyPath = path("copy.tif");
    // The last argument is the overwrite mode; 1 writes without a question. The document takes the
    // new path and ends up unmodified, with planes and annotations saved too.
    ASSERT_EQ(doc->SaveAs(copyPath, kit::FormatTiff, 8, 2, 1), 0);
    EXPECT_EQ(doc->GetPathName(), copyPath);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "copy.tif (1x)");
    for (const char* side : {"copy.ov2", "copy.ov5", "copy.ann", "copy.cal"})
        EXPECT_TRUE(QFileInfo::exists(path(side))) << side;
    for (const char* side : {"copy.ov1", "copy.ov3", "copy.ov4"})
        EXPECT_FALSE(QFileInfo::exists(path(side))) << side;

    doc->OnCloseDocument();
    // Runs the pending deleteLater calls now, since no event loop is running here. The closed
    // document is then gone before its path is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CImageDoc* reopened = open(copyPath);
    ASSERT_NE(reopened, nullptr);
    CTeskBitmap original;
    KitBitmap source;
    ASSERT_EQ(KitLoadFile(path("cells.bmp"), source, 0, 0, 0), kit::Ok);
    // Trades the loaded record into a CTeskBitmap, because BitmapCompare works on that type and
    // not on a bare KitBitmap.
    std::swap(*original.Record(), source);
    int differing = -1;
    EXPECT_EQ(BitmapCompare(*reopened->GetBitmap(), original, &differing), 0);
    EXPECT_TRUE(reopened->PlaneAt(4)->IsPixelSet(2, 3));
    EXPECT_TRUE(reopened->PlaneAt(1)->IsPixelSet(5, 7));
    EXPECT_FALSE(reopened->PlaneAt(0)->Exists());
    // Order counts here: the mark read from cells.ann comes first, then the one pushed before the
    // save.
    EXPECT_EQ(annotationsOf(reopened)->marks, (std::vector<FakeAnnotations::Mark>{{3, 4}, {7, 8}}));
    EXPECT_TRUE(reopened->Calibration().IsXYCalibrated());
}

TEST_F(ImageDocFileTest, OpeningAnOpenPathActivatesItAndMakesNoSecondDocument)
{
    const QString image = path("one.bmp");
    WriteImage(image, 8, 8, 24);
    CImageDoc* first = open(image);
    ASSERT_NE(first, nullptr);
    // The helper open goes through the manager, which hands back the document already open. The
    // template asked directly returns null for the same path, and neither way adds a document.
    EXPECT_EQ(open(image), first);
    EXPECT_EQ(tmpl->OpenDocumentFile(image), nullptr);
    EXPECT_EQ(tmpl->Documents().size(), 1);
}

TEST_F(ImageDocFileTest, ABadSideFileIsReportedAndTheOthersStillLoad)
{
    const QString image = WriteCellsWithSideFiles();
    WriteText(path("cells.ov1"), "not a bitmap");
    WritePlane(path("cells.ov3"), 10, 10, {{1, 1}});  // another size
    WritePlane(path("cells.ov4"), 30, 20, {{4, 4}});
    CImageDoc* doc = open(image);
    ASSERT_NE(doc, nullptr) << "the image itself loaded";
    // Two reports are due: cells.ov1 is no bitmap, and cells.ov3 is 10 x 10 while the image is 30
    // x 20. Planes 2 and 4, the annotations and the calibration must still load.
    EXPECT_EQ(prompter.shown.size(), 2u) << messages().join("\n").toStdString();
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
    EXPECT_FALSE(doc->PlaneAt(2)->Exists());
    EXPECT_TRUE(doc->PlaneAt(1)->IsPixelSet(5, 7));
    EXPECT_TRUE(doc->PlaneAt(3)->IsPixelSet(4, 4));
    EXPECT_EQ(annotationsOf(doc)->marks.size(), 1u);
    EXPECT_TRUE(doc->Calibration().IsXYCalibrated());
    prompter.shown.clear();
    // Loading again directly gives the result code, which open hides behind a document pointer. It
    // must be nonzero even though the image itself loads and later side files succeed.
    const int first = doc->LoadImageFiles(image);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_NE(first, 0);
    EXPECT_TRUE(prompter.shown[0].text.contains("cells.ov1")) << "plane 1 failed first";
    EXPECT_FALSE(doc->IsModified());
}

// Three saves follow, each with its own answers. A side file that failed to load is asked about on
// each save until the user agrees to replace it.
TEST_F(ImageDocFileTest, ASideFileThatFailedIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString image = WriteCellsWithSideFiles();
    WriteText(path("cells.ov1"), "not a bitmap");
    WriteText(path("cells.ann"), "damaged");
    CImageDoc* doc = open(image);
    ASSERT_NE(doc, nullptr);
    prompter.shown.clear();

    // Answers are used in the order of the questions: plane 1 first, then the annotations. Two
    // refusals leave both damaged files untouched, and Save still returns 0.
    prompter.answers = {CPrompter::No, CPrompter::No};
    EXPECT_EQ(doc->Save(), 0);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_TRUE(prompter.shown[0].text.contains("cells.ov1"));
    EXPECT_EQ(ReadAll(path("cells.ov1")), "not a bitmap");
    EXPECT_EQ(ReadAll(path("cells.ann")), "damaged");
    EXPECT_TRUE(QFileInfo::exists(path("cells.ov2")));

    prompter.shown.clear();
    // Yes for plane 1 settles that file for good, while No for the annotations keeps their
    // question alive for the next save.
    prompter.answers = {CPrompter::Yes, CPrompter::No};
    EXPECT_EQ(doc->Save(), 0);
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(path("cells.ov1"))) << "plane 1 holds nothing, so its stale file goes";
    EXPECT_EQ(ReadAll(path("cells.ann")), "damaged");

    prompter.shown.clear();
    // Just one answer is queued, for the annotations. Their load failed and left no marks, so
    // FakeAnnotations::Save removes cells.ann instead of writing it.
    prompter.answers = {CPrompter::Yes};
    EXPECT_EQ(doc->Save(), 0);
    EXPECT_EQ(prompter.shown.size(), 1u) << "plane 1 is no longer asked about";
    EXPECT_FALSE(QFileInfo::exists(path("cells.ann")));
}

TEST_F(ImageDocFileTest, ASideFileWithTheImagesOwnPathIsSkippedWithOneReport)
{
    // The image is named frame.ov1, so the file name for its plane 1 is the image's own path.
    // Loading must skip it with a report and not read the image as a plane.
    const QString image = path("frame.ov1");
    WriteImage(image, 12, 9, 1);
    CImageDoc* doc = open(image);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("frame.ov1"));
    EXPECT_FALSE(doc->PlaneAt(0)->Exists());
    prompter.shown.clear();
    EXPECT_EQ(doc->Save(), 0);
    // The clash is reported again on saving. Plane 1 holds nothing, so treating this path as a
    // plane file would remove the image just written.
    EXPECT_EQ(prompter.shown.size(), 1u);
    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(image, info), kit::Ok) << "the image was not deleted as a stale plane file";
    EXPECT_EQ(info.width, 12);
}

TEST_F(ImageDocFileTest, SaveDeletesTheSideFilesOfPlanesThatHoldNothing)
{
    const QString image = path("plain.bmp");
    WriteImage(image, 10, 10, 24);
    CImageDoc* doc = open(image);
    ASSERT_NE(doc, nullptr);
    // Written after the open on purpose. Had it been there before, it would have been loaded as
    // plane 5 and saved again instead of being deleted.
    WritePlane(path("plain.ov5"), 10, 10, {{1, 1}});
    EXPECT_EQ(doc->Save(), 0);
    EXPECT_FALSE(QFileInfo::exists(path("plain.ov5")));
}

TEST_F(ImageDocFileTest, SaveAsOverwriteModes)
{
    // Mode 0 asks, 1 overwrites without asking, 2 refuses without asking, and 7 stands for an
    // unknown mode. A declined question and mode 2 give the same result, 20945.
    struct Case {
        int overwrite;
        int answer;
        int result;
        bool written;
        bool asked;
    } cases[] = {
        {0, CPrompter::No, 20945, false, true}, {0, CPrompter::Yes, 0, true, true},
        {1, 0, 0, true, false},                 {2, 0, 20945, false, false},
        {7, 0, 20403, false, false},
    };
    CImageDoc* doc = newImage();
    ASSERT_NE(doc, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overwrite);
        // Both the mode and the answer go into the name, so the two mode 0 cases get separate
        // targets and neither sees the file the other left.
        const QString target = path(QString("over%1-%2.bmp").arg(c.overwrite).arg(c.answer));
        // The marker text shows whether the target was touched: ReadAll still returns "keep"
        // unless SaveAs wrote an image over it.
        WriteText(target, "keep");
        prompter.shown.clear();
        prompter.answers.clear();
        if (c.asked)
            prompter.answers.push_back(c.answer);
        EXPECT_EQ(doc->SaveAs(target, kit::FormatBmp, 24, 2, c.overwrite), c.result);
        EXPECT_EQ(ReadAll(target) != "keep", c.written);
        // Mode 7 shows a message too, but an error report and not a question, so no answer is
        // queued for it. Mode 2 stays silent.
        EXPECT_EQ(!prompter.shown.empty(), c.asked || c.result == 20403);
        if (c.asked) {
            EXPECT_EQ(prompter.shown[0].text, "The file " + target + " already exists.  Do you want to overwrite it?");
        }
    }
    // A mode the method does not know writes nothing, whether or not the file is there.
    for (int mode : {3, -1}) {
        prompter.shown.clear();
        const QString fresh = path(QString("fresh%1.bmp").arg(mode));
        EXPECT_EQ(doc->SaveAs(fresh, kit::FormatBmp, 24, 2, mode), 20403);
        EXPECT_FALSE(QFileInfo::exists(fresh));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.startsWith("An unspecified internal error has occurred."));
    }
}

TEST_F(ImageDocFileTest, ASaveThatDoesNotFitKeepsTheFilesAndTheDocumentModified)
{
    const QString image = WriteCellsWithSideFiles();
    CImageDoc* doc = open(image);
    ASSERT_NE(doc, nullptr);
    // A pixel in plane 1 makes the document modified and gives it a side file to write, so the
    // test can see that a failed image save stops before cells.ov1 is created.
    doc->GetOverlay(0)->SetPixel(1, 1);
    ASSERT_TRUE(doc->IsModified());
    const QByteArray before = ReadAll(image);
    // The results live outside the inner block, so they are checked after the limit object is gone
    // and the checks do not run under it.
    int saved = 0, savedAs = 0;
    {
        // 1024 bytes is too little for either save. The 24-bit copy alone needs 20 rows of 90
        // bytes, padded to 92, so 1840 bytes of pixels before any header.
        testsupport::FileSizeLimit limit(1024);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        saved = doc->Save();
        savedAs = doc->SaveAs(path("other.bmp"), kit::FormatBmp, 24, 2, 1);
    }
    EXPECT_EQ(saved, 18004);
    EXPECT_EQ(savedAs, 18004);
    // The old image must survive byte for byte, so a failed save may not leave a truncated file in
    // its place.
    EXPECT_EQ(ReadAll(image), before);
    EXPECT_FALSE(QFileInfo::exists(path("other.bmp")));
    EXPECT_FALSE(QFileInfo::exists(path("cells.ov1"))) << "no side file of a failed save";
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetPathName(), image);
    // Two saves failed, but the message naming cells.bmp may appear just once; the failed SaveAs
    // has to name its own target.
    EXPECT_TRUE(messages().filter("An error occurred while trying to write to the file " + image).size() == 1)
        << messages().join("\n").toStdString();
}

TEST_F(ImageDocFileTest, AFileTheUserMayNotWriteIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file, so no file is read-only to this test";
    const QString image = path("locked.bmp");
    WriteImage(image, 6, 6, 24);
    const QByteArray before = ReadAll(image);
    ASSERT_TRUE(QFile::setPermissions(image, QFile::ReadOwner | QFile::ReadGroup));
    // A new image is used, so the target is not open in another document, which would be refused
    // with 11006 before any write is tried.
    CImageDoc* doc = newImage();
    // Mode 1 skips the overwrite question but does not override file permissions. The document
    // stays modified and without a path, as it was before the attempt.
    EXPECT_EQ(doc->SaveAs(image, kit::FormatBmp, 24, 2, 1), 18004);
    EXPECT_EQ(ReadAll(image), before);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetPathName().isEmpty());
}

TEST_F(ImageDocFileTest, APipeOrAnOverlongPathIsRefusedAtOnce)
{
    // Opening a named pipe for reading can block until a writer comes, so the path has to be
    // refused without being opened. The watch tells whether anything opened it.
    testsupport::PipeWatch pipe(path("pipe.bmp"));
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(open(path("pipe.bmp")), nullptr);
    EXPECT_FALSE(pipe.opened());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The file " + path("pipe.bmp") + " could not be accessed."));

    prompter.shown.clear();
    const QString overlong = testsupport::OverlongPath(dir);
    EXPECT_EQ(open(overlong), nullptr);
    CImageDoc* doc = newImage();
    // Mode 0 would ask about an existing file, but the length of the path is checked first. With
    // the failed open above, that makes two messages.
    EXPECT_EQ(doc->SaveAs(overlong, kit::FormatBmp, 24, 2, 0), 18007) << "refused before any question";
    ASSERT_EQ(prompter.shown.size(), 2u);
    for (const auto& s : prompter.shown) {
        // Both ends of the text are checked along with its length: the folder at the start and the
        // file name at the end must be readable, so any cut has to fall in the middle.
        EXPECT_TRUE(s.text.startsWith("The filename " + dir + "/ppp")) << s.text.left(100).toStdString();
        EXPECT_TRUE(s.text.endsWith("ppp.bmp is invalid."));
        EXPECT_LE(s.text.size(), kMaxMessageText);
    }
}

TEST_F(ImageDocFileTest, SaveAsOntoAnotherOpenImageIsRefused)
{
    const QString other = path("other.bmp");
    WriteImage(other, 6, 6, 24);
    ASSERT_NE(open(other), nullptr);
    const QByteArray before = ReadAll(other);
    CImageDoc* doc = newImage();
    // Even mode 1 may not replace the file of another open document, or that document would no
    // longer match what is on disk. The file and this document's empty path stay as they were.
    EXPECT_EQ(doc->SaveAs(other, kit::FormatBmp, 24, 2, 1), 11006);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The image " + other + " is currently being edited"));
    EXPECT_EQ(ReadAll(other), before);
    EXPECT_TRUE(doc->GetPathName().isEmpty());
}

TEST_F(ImageDocFileTest, SaveAsCommandTakesTheDialogsChoice)
{
    CImageDoc* doc = newImage();
    const QString chosen = path("chosen.tif");
    KitSaveFileRecord seen;
    // The dialog functions are shared by all image documents, so the originals are kept here and
    // put back at the end for the tests that follow.
    CImageDocDialogs saved = CImageDoc::Dialogs();
    // Stands in for the user. It first copies the record to see what the command proposed, then
    // fills in the choice and returns 1 to accept it.
    CImageDoc::Dialogs().save = [&](KitSaveFileRecord& r) {
        seen = r;
        r.fileName = chosen;
        r.options.format = kit::FormatTiff;
        r.options.bitsPerPixel = 8;
        return 1;
    };
    EXPECT_EQ(doc->SaveAsCommand(), 0);
    EXPECT_EQ(seen.title, "Save Image As");
    EXPECT_EQ(seen.defaultExtension, "bmp");
    EXPECT_EQ(seen.options.format, kit::FormatBmp) << "a new image saves as BMP";
    EXPECT_EQ(seen.options.bitsPerPixel, 24);
    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(chosen, info), kit::Ok);
    // The file is read back to show that the format and depth set in the dialog were used, and not
    // the proposed 24-bit BMP.
    EXPECT_EQ(info.format, kit::FormatTiff);
    EXPECT_EQ(info.bitsPerPixel, 8);
    EXPECT_EQ(doc->GetPathName(), chosen);
    // An accepted save also remembers the folder of the chosen file. QDir brings both paths to the
    // same form before they are compared.
    EXPECT_EQ(QDir(Opt(StrOpt::ImageDirectory)).absolutePath(), QDir(dir).absolutePath());
    EXPECT_EQ(doc->SaveOptions().format, kit::FormatTiff);

    CImageDoc::Dialogs().save = [](KitSaveFileRecord&) { return kit::ErrDialogCancelled; };
    prompter.shown.clear();
    // A cancelled dialog gives the same code as a declined overwrite and shows no message, since
    // the user already knows.
    EXPECT_EQ(doc->SaveAsCommand(), 20945);
    EXPECT_TRUE(prompter.shown.empty());
    CImageDoc::Dialogs() = saved;
}

TEST_F(ImageDocFileTest, SaveAsProposesTheFormatTheImageCameFrom)
{
    struct Case {
        const char* file;
        // The entry depends on format and depth together: the two PNG rows differ only in depth,
        // 24 and 8 bits, and must propose entries 85 and 83.
        int format, bpp, entry;
    } const cases[] = {
        {"cells.png", kit::FormatPng, 24, 85},
        {"grey.png", kit::FormatPng, 8, 83},
        {"cells.tif", kit::FormatTiff, 8, 63},
        {"cells.jpg", kit::FormatJpeg, 24, 88},
        {"cells.bmp", kit::FormatBmp, 8, 69},
    };
    CImageDocDialogs saved = CImageDoc::Dialogs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteImage(path(c.file), 12, 8, c.bpp, c.format);
        CImageDoc* doc = open(path(c.file));
        ASSERT_TRUE(doc);
        int proposed = 0;
        // Cancels at once after noting the proposed entry, so nothing is written. It is set anew
        // in each round because it refers to that round's variable.
        CImageDoc::Dialogs().save = [&](KitSaveFileRecord& r) {
            proposed = r.fileTypeEntry;
            return kit::ErrDialogCancelled;
        };
        EXPECT_EQ(doc->SaveAsCommand(), 20945);
        EXPECT_EQ(proposed, c.entry);
        doc->OnCloseDocument();
    }
    CImageDoc::Dialogs() = saved;
}

TEST_F(ImageDocFileTest, SaveOfAnImageWithoutAFileFailsCleanly)
{
    CImageDoc* doc = newImage();
    // The new image has no path to save to. Only a nonzero result is required, and the image must
    // still count as modified so its content is not taken as saved.
    EXPECT_NE(doc->Save(), 0);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ImageDocFileTest, NewImagesTakeTheOptionsAndTheirNamesAndTitles)
{
    // The colour options are read when an image is created, so they have to be set before
    // newImage.
    Opt(IntOpt::BackgroundRed) = 10;
    Opt(IntOpt::BackgroundGreen) = 20;
    Opt(IntOpt::BackgroundBlue) = 30;
    CImageDoc* a = newImage();
    CImageDoc* b = newImage();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetWidth(), 40);
    EXPECT_EQ(a->GetHeight(), 30);
    EXPECT_EQ(a->GetBitsPerPixel(), 24);
    // KitGetPixel takes the row first, so this is the last pixel of the 40 x 30 image: row 29,
    // column 39.
    EXPECT_EQ(KitGetPixel(a->GetBitmap()->Record(), 29, 39), KitRgb(10, 20, 30));
    // Automation names count from 0 but titles from 1, so the same image is Image0 in scripts and
    // Image1 on screen. SetUp resets the counter, which makes these numbers predictable.
    EXPECT_EQ(a->GetAutomationName(), "Image0");
    EXPECT_EQ(b->GetAutomationName(), "Image1");
    EXPECT_EQ(a->GetTitle(), "Image1 (1x) *") << "a new image is modified";
    EXPECT_EQ(a->GetImageName(), "Image1");
    // The document layer sees the image's own answers (image lists, save-if-modified).
    CDocument* base = a;
    EXPECT_EQ(base->GetDisplayName(), "Image1");
    EXPECT_TRUE(base->IsModified());
    // Zoom is kept in 256ths: 512 / 256 gives 2x in the title and 128 / 256 gives 0.5x.
    a->SetZoom(512);
    EXPECT_EQ(a->GetTitle(), "Image1 (2x) *");
    a->SetZoom(128);
    EXPECT_EQ(a->GetTitle(), "Image1 (0.5x) *");
    // The document and its bitmap each carry a modified flag, and both are cleared here before
    // RefreshTitle drops the star.
    a->SetModifiedFlag(false);
    a->GetBitmap()->SetModified(false);
    a->RefreshTitle();
    EXPECT_EQ(a->GetTitle(), "Image1 (0.5x)");
    // Folder, extension and space are dropped, then the next counter value is added. The two new
    // images used 0 and 1, so this name gets 2 and the next one 3.
    b->SetAutomationName("/data/my cells.tif");
    EXPECT_EQ(b->GetAutomationName(), "mycells2");
    b->SetAutomationName("/data/2004-cells.tif");
    EXPECT_EQ(b->GetAutomationName(), BasicIdentifier("2004-cells") + "3");
}

TEST_F(ImageDocFileTest, ModifiedFollowsPlanesAnnotationsAndCalibration)
{
    const QString image = path("m.bmp");
    WriteImage(image, 10, 10, 24);
    CImageDoc* doc = open(image);
    ASSERT_NE(doc, nullptr);
    EXPECT_FALSE(doc->IsModified());
    // One source is set at a time and cleared before the next, so each check shows that this
    // source alone makes the document modified.
    doc->GetOverlay(2)->SetModified(true);
    EXPECT_TRUE(doc->IsModified());
    doc->GetOverlay(2)->SetModified(false);
    annotationsOf(doc)->modified = true;
    EXPECT_TRUE(doc->IsModified());
    annotationsOf(doc)->modified = false;
    doc->Calibration().SetModified(true);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ImageDocFileTest, CloseIsRefusedWhileAToolDialogIsOpenWhileBusyAndWhilePaused)
{
    CImageDoc* doc = newImage();
    // A new image counts as modified. Both flags are cleared so that no save question comes
    // between the close and the refusals tested here.
    doc->SetModifiedFlag(false);
    doc->GetBitmap()->SetModified(false);

    // Two refusals give just a beep: a disallowed close and a running operation. The paused macro
    // below shows a message instead.
    doc->SetCloseAllowed(false);
    doc->OnCloseDocument();
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_EQ(tmpl->Documents().size(), 1);
    doc->SetCloseAllowed(true);

    doc->BeginOperation(false);
    EXPECT_FALSE(doc->CanCloseFrame(qobject_cast<CChildFrame*>(doc->FirstViewFrame())));
    EXPECT_EQ(prompter.beeps, 2);
    doc->EndOperation(kit::Ok);

    // The hooks hold this variable by reference, so setting it to false later lifts the pause
    // without installing new hooks.
    bool paused = true;
    MacroState::Hooks hooks;
    hooks.isPaused = [&] { return paused; };
    hooks.isRunning = [&] { return paused; };
    MacroState::SetHooks(hooks);
    doc->OnCloseDocument();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("This operation is unavailable when the macro is paused."));
    EXPECT_EQ(tmpl->Documents().size(), 1);
    paused = false;

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // The name is read before the close, since the document may not be used afterwards. The script
    // must then mention it.
    const QString name = doc->GetAutomationName();
    doc->OnCloseDocument();
    EXPECT_TRUE(tmpl->Documents().isEmpty());
    EXPECT_TRUE(CRecorder::Instance().Script().contains(name));
}

TEST_F(ImageDocFileTest, ClosingAModifiedImageAsksAndCancelKeepsIt)
{
    CImageDoc* doc = newImage();
    prompter.answers = {CPrompter::Cancel};
    // CanCloseFrame only asks and answers; it does not close. The same document can therefore be
    // asked again with another answer.
    EXPECT_FALSE(doc->CanCloseFrame(qobject_cast<CChildFrame*>(doc->FirstViewFrame())));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Save changes to Image1?");
    prompter.answers = {CPrompter::No};
    EXPECT_TRUE(doc->CanCloseFrame(qobject_cast<CChildFrame*>(doc->FirstViewFrame())));
}

TEST_F(ImageDocFileTest, LargeImagesLoadUnderACancellableProgressWindow)
{
    const QString small = path("small.bmp"), big = path("big.bmp");
    // 1000 x 1000 is exactly a million pixels and loads without a progress window. One more column
    // gives 1,001,000 and goes over the limit.
    WriteImage(small, 1000, 1000, 8);
    WriteImage(big, 1001, 1000, 8);
    QStringList seen;
    bool escOnLoading = true;
    // Watches the status bar and presses Esc as soon as the loading text appears. The key is only
    // posted, so it takes effect when the loader lets events through.
    QObject::connect(frame->statusBar(), &QStatusBar::messageChanged, frame.get(), [&](const QString& text) {
        seen << text;
        if (escOnLoading && text.startsWith("Loading"))
            pressEsc();
    });
    ASSERT_NE(open(small), nullptr);
    EXPECT_TRUE(seen.filter("Loading").isEmpty()) << "no progress window up to a million pixels";

    EXPECT_EQ(open(big), nullptr);
    // The small image is the only document left; the cancelled one must not stay behind half
    // loaded.
    EXPECT_EQ(tmpl->Documents().size(), 1);
    ASSERT_FALSE(seen.filter("Loading").isEmpty());
    EXPECT_EQ(seen.filter("Loading").first(), "Loading big.bmp... (Esc to Cancel)");
    ASSERT_EQ(prompter.shown.size(), 1u) << "the cancel is told once";
    EXPECT_EQ(prompter.shown[0].text, "Operation canceled at your request.");

    // With Esc switched off the same file loads, so the earlier cancel left nothing that blocks a
    // second try.
    escOnLoading = false;
    CImageDoc* loaded = open(big);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetWidth(), 1001);
}

TEST_F(ImageDocFileTest, TheApplicationsPageChoosesThePageOfAMultiPageFile)
{
    const QString image = path("pages.tif");
    WriteImage(image, 8, 8, 24, kit::FormatTiff);
    KitFileOptions options, kept;
    KitGetFileOptions(kept);
    options = kept;
    // With the page option at 2, writing to the same path adds a second page to the TIFF. The
    // kit's options are global, so the kept ones are put back right after.
    options.page = 2;
    KitSetFileOptions(options);
    WriteImage(image, 12, 6, 8, kit::FormatTiff);
    KitSetFileOptions(kept);
    ASSERT_EQ(GetFilePageCount(image), 2);

    CTeskApp app;
    struct Case {
        // The width tells which page was loaded: 8 for page 1 and 12 for page 2. Page 9 is past
        // the end and gives the last page, again 12.
        int page, width;
    } cases[] = {{1, 8}, {2, 12}, {9, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        app.SetNextImageLoad(c.page, 4);
        CImageDoc* doc = open(image);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetWidth(), c.width);
        KitFileOptions after;
        KitGetFileOptions(after);
        EXPECT_EQ(after.page, kept.page) << "the kit's page option is put back";
        // The image has to be closed between cases, or the next open would just activate it and
        // never read the requested page.
        CloseAll();
    }
}

TEST_F(ImageDocFileTest, ShowActivateAndTheFrameOfTheFirstView)
{
    CImageDoc* a = newImage();
    CImageDoc* b = newImage();
    ASSERT_TRUE(a && b);
    auto* frameA = qobject_cast<QMdiSubWindow*>(a->FirstViewFrame());
    ASSERT_NE(frameA, nullptr);
    // The image created last is the active one, so activating the first is a visible change.
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), b->FirstViewFrame());
    EXPECT_EQ(a->Activate(), 0);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), frameA);

    frameA->showMinimized();
    // Recording starts after Activate, so the script checks below concern the calls to Show and
    // MakePermanent. Both are recorded under the automation name, Image0, and not the title.
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(a->Show(), 0);
    EXPECT_FALSE(frameA->isMinimized());
    EXPECT_EQ(a->MakePermanent(), 0);
    EXPECT_TRUE(a->IsPermanent());
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("Image0.Show")) << script.toStdString();
    EXPECT_TRUE(script.contains("Image0.MakePermanent")) << script.toStdString();

    a->EnableFrame(false);
    EXPECT_FALSE(frameA->isEnabled());
    a->EnableFrame(true);
    EXPECT_TRUE(frameA->isEnabled());

    const CCmdTarget::Entry* undo = a->FindCommand(57643);
    ASSERT_NE(undo, nullptr);
    // Each query gets a fresh CCmdUI, so the second result cannot be left over from the first. The
    // command is disabled until FlipVertical gives it something to undo.
    CCmdUI ui(57643);
    undo->update(ui);
    EXPECT_FALSE(ui.IsEnabled());
    ASSERT_EQ(a->FlipVertical(), 0);
    CCmdUI after(57643);
    undo->update(after);
    EXPECT_TRUE(after.IsEnabled());
}

} // namespace
