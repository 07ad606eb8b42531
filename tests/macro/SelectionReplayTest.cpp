// Crops, cuts, copies, clears and pastes made with the mouse and the Edit commands while
// recording, and the palette taken from another image, replay in a fresh program to the
// same images and planes.
#include "ReplaySupport.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "image/ImageAutomation.h"
#include "image/ImageChooserDialog.h"
#include "image/ImageView.h"
#include "kit/KitFile.h"

#include <QComboBox>
#include <QTest>

using namespace replay;

namespace {

QString WriteImage(const QString& dir, const QString& name, int bpp, int width = 48, int height = 36)
{
    KitBitmap b;
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function without a
    // value and this one has to return a path. After a failure the code runs on to the save.
    EXPECT_EQ(KitCreateBitmap(&b, 1, width, height, bpp, kit::OrderBgr), kit::Ok);
    if (bpp == 8) {
        std::vector<KitRgbQuad> pal(256);
        // The seed scales the green ramp of the palette and the step between rows. With seed 9,
        // entry 2 is (2, 18, 253) and the pixel at x 3, y 2 has index 15 + 18 = 33.
        const int seed = name.size();
        for (int i = 0; i < 256; ++i)
            pal[std::size_t(i)] = {std::uint8_t(i), std::uint8_t((i * seed) & 255), std::uint8_t(255 - i), 0};
        KitSetPalette(&b, 0, 256, pal.data());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                b.row(y)[x] = std::uint8_t((x * 5 + y * seed) & 255);
    } else {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                KitPutPixel(&b, y, x, KitRgb((x * 5) & 255, (y * 7) & 255, (x * y) & 255));
    }
    const QString path = dir + "/" + name;
    EXPECT_EQ(KitSaveFile(path, b, kit::FormatBmp, bpp, 0), kit::Ok);
    return path;
}

// Every image's planes, by the image's name.
std::map<QString, std::vector<std::vector<std::uint8_t>>> OpenPlanes(CTeskApp& app)
{
    std::map<QString, std::vector<std::vector<std::uint8_t>>> out;
    for (CDocument* d : app.ImageTemplate()->Documents()) {
        auto* doc = qobject_cast<CImageDoc*>(d);
        // A document that is closing may still be in the template's list, so it is passed over, as
        // OpenPictures does, and both snapshots cover the same images.
        if (!doc || doc->IsClosing())
            continue;
        // The whole name is the key here, while OpenPictures shortens names holding " (". An image
        // without planes still gets its entry, so a missing image shows up as a difference between
        // the maps.
        auto& planes = out[doc->GetImageName()];
        for (int i = 0; i < 5; ++i) {
            // Stays empty when the plane does not exist. An existing plane with nothing set gives
            // a list of 2s, so the comparison also notices a plane that was created on one side
            // and not on the other.
            std::vector<std::uint8_t> bits;
            if (const CTeskOverlay* p = doc->PlaneAt(i); p && p->Exists())
                for (int y = 0; y < p->Height(); ++y)
                    for (int x = 0; x < p->Width(); ++x)
                        bits.push_back(p->IsPixelSet(x, y) ? 1 : 2);
            planes.push_back(bits);
        }
    }
    return out;
}

struct Mouse {
    CImageView* view;
    QWidget* vp() const { return view->Viewport(); }
    // Both points are in viewport coordinates. The calls expected in the script carry the same
    // numbers as image pixels, so the rows count on the image being shown unscaled and unscrolled
    // from the viewport's corner.
    void drag(QPoint from, QPoint to) const
    {
        QTest::mousePress(vp(), Qt::LeftButton, Qt::NoModifier, from);
        // A stop halfway makes the drag arrive as movement with the button held and not as one
        // jump: from (2, 3) to (12, 9) it passes (7, 6).
        QTest::mouseMove(vp(), (from + to) / 2);
        QTest::mouseMove(vp(), to);
        QTest::mouseRelease(vp(), Qt::LeftButton, Qt::NoModifier, to);
    }
};

// One case of the test: its name for the failure trace, the work done on the opened pair, and the
// depth of both files. The work returns false when a step did not run, which ends the test.
struct Row {
    const char* name;
    // On image `a` (24 bits, or 8 for the palette row) with a second image `b`.
    std::function<bool(CTeskApp&, CCommandRouter&, Mouse, CImageAutomation* a, CImageAutomation* b)> work;
    int bpp = 24;
};

} // namespace

TEST_F(MacroTest, SelectionsCropsAndPastesMadeByMouseReplayToTheSameImages)
{
    const std::vector<Row> rows = {
        {"crop of a dragged selection",
         [](CTeskApp&, CCommandRouter& r, Mouse m, CImageAutomation*, CImageAutomation*) {
             // Dragged from the lower right to the upper left on purpose. The script must still
             // hold the corners in order, as Crop(5, 4, 30, 25).
             m.drag({30, 25}, {5, 4});
             return r.Execute(kCmdImageCrop);
         }},
        {"copy and a paste placed by dragging",
         [](CTeskApp&, CCommandRouter& r, Mouse m, CImageAutomation*, CImageAutomation*) {
             m.drag({2, 3}, {12, 9});
             if (!r.Execute(kCmdEditCopySelection) || !r.Execute(kCmdEditPasteToActiveWindow))
                 return false;
             // The pasted piece starts at the image's corner and is 11 by 7 pixels, so (4, 4)
             // takes hold of it. Moving to (24, 20) shifts it by 20 and 16, which is the Paste(20,
             // 16, ...) looked for below.
             m.drag({4, 4}, {24, 20});
             return true;
         }},
        {"cut of a plane pasted into another",
         [](CTeskApp&, CCommandRouter& r, Mouse m, CImageAutomation* a, CImageAutomation*) {
             // Fills plane 1 where the intensity is 100 to 255, so that the cut that follows has
             // plane pixels to take. Zero means success for these automation calls.
             if (a->IntensityThreshold(1, 1, testsupport::LongArray({100}), testsupport::LongArray({255})) != 0)
                 return false;
             m.drag({10, 10}, {30, 20});
             if (!r.Execute(kCmdEditCutOverlay1) || !r.Execute(kCmdEditPasteToOverlay3))
                 return false;
             // The shift is what gets recorded: from (1, 1) to (15, 2) is 14 and 1, hence
             // Paste(14, 1, TRUE, 3), where TRUE marks a plane and 3 is its number.
             m.drag({1, 1}, {15, 2});
             return true;
         }},
        {"clear and cut of the selection",
         [](CTeskApp&, CCommandRouter& r, Mouse m, CImageAutomation*, CImageAutomation*) {
             m.drag({40, 30}, {20, 6});
             if (!r.Execute(kCmdEditClearSelection))
                 return false;
             m.drag({1, 1}, {8, 8});
             return r.Execute(kCmdEditCutSelection);
         }},
        {"paste into a new image",
         [](CTeskApp&, CCommandRouter& r, Mouse, CImageAutomation* a, CImageAutomation*) {
             // This row makes an image of its own, the one extra image counted after the
             // recording.
             return a->Copy(3, 4, 20, 30, false, 1) == 0 && r.Execute(kCmdEditPasteToNewImage);
         }},
        {"palette standardised through its chooser",
         [](CTeskApp&, CCommandRouter& r, Mouse, CImageAutomation* a, CImageAutomation* b) {
             // Stands in for running the dialog: the command hands its chooser to this function,
             // which fills in both names and accepts. The second image goes in the first list and
             // the active one in the second.
             CImageDoc::Dialogs().modal = [a, b](QDialog& d) {
                 auto& chooser = dynamic_cast<CImageChooserDialog&>(d);
                 d.show();
                 chooser.FirstList()->setEditText(b->Document().GetImageName());
                 chooser.SecondList()->setEditText(a->Document().GetImageName());
                 d.accept();
                 return int(QDialog::Accepted);
             };
             const bool ran = r.Execute(kCmdImageColorStandardizePalette);
             // The hook is shared by the image documents and holds pointers to this row's images,
             // so it is emptied as soon as the command is back, whether or not it ran.
             CImageDoc::Dialogs().modal = {};
             return ran;
         },
         8},
    };
    std::vector<std::pair<QString, QString>> files;
    for (std::size_t i = 0; i < rows.size(); ++i)
        files.emplace_back(WriteImage(dir, QStringLiteral("row%1a.bmp").arg(i), rows[i].bpp),
                           WriteImage(dir, QStringLiteral("row%1-second.bmp").arg(i), rows[i].bpp));

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    app->SetMouseMode(0);
    CApplication& app1 = CApplication::Instance();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        // The second image is opened first and the first one activated afterwards, because the
        // menu commands in the rows act on the active image.
        auto* b = qobject_cast<CImageAutomation*>(app1.OpenImage(files[i].second));
        auto* a = qobject_cast<CImageAutomation*>(app1.OpenImage(files[i].first));
        ASSERT_TRUE(a && b);
        auto* view = dynamic_cast<CImageView*>(a->Document().GetFirstView());
        ASSERT_TRUE(view);
        // Makes the frame larger than the 48 by 36 image, so that drags reaching as far as (40,
        // 30) land inside the viewport.
        view->GetParentFrame()->resize(300, 250);
        a->Document().Activate();
        // Activation and resizing post events. They are delivered before the work starts, so the
        // mouse meets a view that has settled.
        Flush();
        ASSERT_TRUE(rows[i].work(*app, *router, Mouse{view}, a, b));
        Flush();
    }
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    // The mouse's rectangles and drop points, in image pixels.
    for (const char* call : {".Crop(5, 4, 30, 25)", ".Copy(2, 3, 12, 9, FALSE, 1)", ".Paste(20, 16, FALSE, 1)",
                             ".Cut(10, 10, 30, 20, TRUE, 1)", ".Paste(14, 1, TRUE, 3)", ".Clear(20, 6, 40, 30, FALSE, 1)",
                             ".Cut(1, 1, 8, 8, FALSE, 1)", "App.PasteToNewImage", ".StandardizePalette("})
        EXPECT_TRUE(script.contains(call)) << call << "\n" << script.toStdString();
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();

    // Both snapshots are plain copies taken before the replay, since the documents and the
    // automation pointers from the loop do not outlive the restart.
    const std::map<QString, Picture> recorded = OpenPictures(*app);
    const auto planes = OpenPlanes(*app);
    // Six rows open two files each and the paste into a new image adds one, 13 in all. Two images
    // falling under one key would make the map smaller and fail here.
    ASSERT_EQ(recorded.size(), 2 * rows.size() + 1);

    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("selection.bas", script, 60000));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    ExpectSamePictures(OpenPictures(*app), recorded);
    EXPECT_EQ(OpenPlanes(*app), planes);
}

TEST_F(MacroTest, TheSelectionAndClipboardCommandsSitInTheMenusAndWork)
{
    const QString file = WriteImage(dir, "menu.bmp", 24);
    auto* image = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(file));
    ASSERT_TRUE(image);
    image->Document().Activate();
    Flush();
    // At this point the test has drawn no selection and copied nothing. The commands are expected
    // to be enabled by the open, active image alone.
    for (int id : {kCmdEditCutSelection, kCmdEditCopySelection, kCmdEditClearSelection, kCmdEditCutOverlay1,
                   kCmdEditCopyOverlay3, kCmdEditClearOverlay5, kCmdImageCrop, kCmdEditPasteToActiveWindow,
                   kCmdEditPasteToOverlay2}) {
        EXPECT_TRUE(router->Action(id)) << id;
        EXPECT_TRUE(Enabled(id)) << id;
    }
    EXPECT_TRUE(router->Action(kCmdEditCopySelection)->shortcuts().contains(QKeySequence("Ctrl+C")));
    EXPECT_TRUE(router->Action(kCmdEditPasteToActiveWindow)->shortcuts().contains(QKeySequence("Ctrl+V")));
    // With one image the palette has no other image to come from.
    EXPECT_FALSE(Enabled(kCmdImageColorStandardizePalette));
    // Paste to a new image wants an image on the clipboard.
    ASSERT_EQ(image->Copy(0, 0, 9, 9, false, 1), 0);
    Flush();
    EXPECT_TRUE(Enabled(kCmdEditPasteToNewImage));
    auto* pasted = qobject_cast<CImageAutomation*>(CApplication::Instance().PasteToNewImage());
    ASSERT_TRUE(pasted);
    // Both corners belong to the copied rectangle, so 0 to 9 is ten pixels.
    EXPECT_EQ(pasted->Width(), 10);
    EXPECT_EQ(pasted->Height(), 10);
    EXPECT_EQ(PictureOf(&pasted->Document()).pixels.front(), PictureOf(&image->Document()).pixels.front());
}

TEST_F(MacroTest, AnImagePastedIntoANewWindowGetsAWindowOfItsSize)
{
    const QString file = WriteImage(dir, "large.bmp", 24, 230, 170);
    auto* image = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(file));
    ASSERT_TRUE(image);
    // Copies the whole image, since the last column of 230 is 229 and the last row of 170 is 169.
    ASSERT_EQ(image->Copy(0, 0, 229, 169, false, 1), 0);
    auto* pasted = qobject_cast<CImageAutomation*>(CApplication::Instance().PasteToNewImage());
    ASSERT_TRUE(pasted);
    // The new window gets its final size through events, so they have to run before the view is
    // asked whether the image fits.
    Flush();
    auto* view = qobject_cast<CImageView*>(pasted->Document().GetFirstView());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->ImageFitsClient());
}
