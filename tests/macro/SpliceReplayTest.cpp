// Splices made while recording, by a macro call, by clicks in the image windows and by the
// keyboard pointer, replay in a fresh program to the same pixels and planes.
#include "ReplaySupport.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/Guards.h"
#include "image/ImageAutomation.h"
#include "image/ImageChooserDialog.h"
#include "image/ImageView.h"
#include "image/KeyboardPointerDialog.h"
#include "image/SplicePointCollection.h"
#include "kit/KitFile.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

using namespace replay;

namespace {

// The seed is the step of the pattern from column to column, so a top (7) and a bottom (5) differ
// even at the same position, and pasting one over the other changes pixels. PNG keeps these values
// exactly.
QString WriteImage(const QString& dir, const QString& name, int w, int h, int bpp, int seed)
{
    KitBitmap b;
    EXPECT_EQ(KitCreateBitmap(&b, 1, w, h, bpp, bpp == 8 ? kit::OrderGray : kit::OrderBgr), kit::Ok);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For seed 7 at x 10, y 4 this is 70 + 12 = 82. The colour image then gets (82, 172,
            // 177) there and the grey one 82 in each channel.
            const int v = (x * seed + y * 3) % 256;
            KitPutPixel(&b, y, x, bpp == 8 ? KitRgb(v, v, v) : KitRgb(v, (v + 90) % 256, (255 - v + y) % 256));
        }
    const QString path = dir + "/" + name;
    EXPECT_EQ(KitSaveFile(path, b, kit::FormatPng, bpp, 0), kit::Ok);
    return path;
}

// Every open image's set plane pixels, by plane.
std::map<QString, std::vector<std::vector<QPoint>>> OpenPlanes(CTeskApp& app)
{
    std::map<QString, std::vector<std::vector<QPoint>>> out;
    for (CDocument* d : app.ImageTemplate()->Documents()) {
        auto* doc = qobject_cast<CImageDoc*>(d);
        if (!doc || doc->IsClosing())
            continue;
        auto& planes = out[doc->GetImageName()];
        for (int i = 0; i < kOverlayCount; ++i) {
            // Added before the plane is looked at, so that entry i belongs to plane i even if
            // earlier planes do not exist. The comparison after the replay indexes by plane and
            // relies on there being kOverlayCount entries. A missing plane and a blank one both
            // give an empty list.
            planes.emplace_back();
            const CTeskOverlay* p = doc->PlaneAt(i);
            if (!p || !p->Exists())
                continue;
            for (int y = 0; y < doc->GetHeight(); ++y)
                for (int x = 0; x < doc->GetWidth(); ++x)
                    if (p->IsPixelSet(x, y))
                        planes.back().push_back({x, y});
        }
    }
    return out;
}

// Takes the point in image pixels and lets the view translate it, so the result does not depend on
// zoom or scrolling. If there is no view, the assertion leaves this helper alone; the caller goes
// on and notices that the points are still being collected.
void ClickIn(CImageDoc& doc, const QPoint& image)
{
    auto* view = qobject_cast<CImageView*>(doc.GetFirstView());
    ASSERT_TRUE(view);
    QTest::mouseClick(view->Viewport(), Qt::LeftButton, {}, view->ImageToClient(image));
}

// Image, Splice... with the chooser answered: `top` on `bottom`.
bool StartByCommand(CTeskApp& app, CImageDoc& top, CImageDoc& bottom)
{
    // Answers the chooser in place of the user. It captures the parameters by reference, which is
    // sound because the hook is emptied before this function returns.
    CImageDoc::Dialogs().modal = [&](QDialog& d) {
        auto& chooser = dynamic_cast<CImageChooserDialog&>(d);
        d.show();
        chooser.FirstList()->setEditText(top.GetImageName());
        chooser.SecondList()->setEditText(bottom.GetImageName());
        d.accept();
        return int(QDialog::Accepted);
    };
    const bool ran = app.MainFrame()->Router()->Execute(kCmdImageSplice);
    CImageDoc::Dialogs().modal = {};
    // Running the command is half of it: the splice itself waits for two points, so the collection
    // must still be open when the command returns. The caller then supplies the top's point and
    // after it the bottom's.
    return ran && IsCollectingSplicePoints();
}

struct Row {
    const char* name;
    int topBpp, bottomBpp;
    // Splices `top` onto `bottom`; 0 when it did.
    std::function<int(CTeskApp&, CImageAutomation* top, CImageAutomation* bottom)> work;
};

TEST_F(MacroTest, SplicesReplayToTheSamePixelsAndPlanes)
{
    // Splice takes the point in the top image first and the point in the bottom second. In the
    // grey row (30, 20) fits the 36 by 24 top but not the bottom, which is 18 rows high; the two
    // points are laid on each other.
    const std::vector<Row> rows = {
        {"macro call", 24, 24, [](CTeskApp&, CImageAutomation* t, CImageAutomation* b) { return b->Splice(t, 5, 4, 12, 9); }},
        {"grey bottom, top point further in", 24, 8,
         [](CTeskApp&, CImageAutomation* t, CImageAutomation* b) { return b->Splice(t, 30, 20, 2, 3); }},
        {"clicks in the windows", 8, 24, [](CTeskApp& app, CImageAutomation* t, CImageAutomation* b) {
             if (!StartByCommand(app, t->Document(), b->Document()))
                 return 1;
             // The order matters, as the top's point is asked for first. The second click
             // completes the splice and ends the collection, which the return value checks.
             ClickIn(t->Document(), {3, 2});
             ClickIn(b->Document(), {20, 7});
             return IsCollectingSplicePoints() ? 1 : 0;
         }},
        {"keyboard pointer on the active image", 24, 24, [](CTeskApp& app, CImageAutomation* t, CImageAutomation* b) {
             if (!StartByCommand(app, t->Document(), b->Document()))
                 return 1;
             Flush();
             // Like the automation calls, this returns 0 on success. The dialog is fetched
             // afterwards, since it exists once the pointer is switched on.
             if (app.MainFrame()->toggleKeyboardPointer() != 0)
                 return 1;
             CKeyboardPointerDialog* pointer = CKeyboardPointerDialog::Instance();
             if (!pointer)
                 return 1;
             // Start activated the top image, its point activates the bottom one.
             pointer->XBox()->setValue(7);
             pointer->YBox()->setValue(1);
             pointer->LeftButton()->click();
             // Lets the activation of the bottom image take effect. Without it the second point
             // could still go to the top image, because the pointer works on whichever image is
             // active.
             Flush();
             pointer->XBox()->setValue(0);
             pointer->YBox()->setValue(11);
             pointer->LeftButton()->click();
             // Closed before the next step so that the pointer dialog does not stay open into the
             // later checks and the replay.
             pointer->close();
             Flush();
             return IsCollectingSplicePoints() ? 1 : 0;
         }},
    };
    // Tops are 36 by 24 and bottoms 40 by 18, so neither image covers the other whichever points
    // are matched. Each pair holds the top first.
    std::vector<std::pair<QString, QString>> files;
    for (std::size_t i = 0; i < rows.size(); ++i)
        files.emplace_back(WriteImage(dir, QStringLiteral("top%1.png").arg(i), 36, 24, rows[i].topBpp, 7),
                           WriteImage(dir, QStringLiteral("bottom%1.png").arg(i), 40, 18, rows[i].bottomBpp, 5));

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CApplication& application = CApplication::Instance();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        auto* t = qobject_cast<CImageAutomation*>(application.OpenImage(files[i].first));
        auto* b = qobject_cast<CImageAutomation*>(application.OpenImage(files[i].second));
        ASSERT_TRUE(t && b);
        // Overlay 2 in both, overlay 4 in the top only.
        ASSERT_EQ(t->DrawLineOnOverlay(1, 1, 20, 9, 2, true), 0);
        // Runs down the last column of the top over its full height. Nothing is drawn on overlay 4
        // of the bottom, so finding that plane there later proves that the splice carried it over.
        ASSERT_EQ(t->DrawLineOnOverlay(35, 0, 35, 23, 4, true), 0);
        ASSERT_EQ(b->DrawLineOnOverlay(0, 17, 39, 2, 2, true), 0);
        // Taken right before the splice, so that a splice that reports success without changing
        // the image is caught.
        const Picture before = PictureOf(&b->Document());
        Flush();
        ASSERT_EQ(rows[i].work(*app, t, b), 0);
        // Equality covers depth as well as pixels. The 8-bit bottom already differs by becoming 24
        // bits; in the other rows the pixels themselves have to change.
        EXPECT_FALSE(PictureOf(&b->Document()) == before);
        // Holds in every row: a grey bottom is raised to 24 bits to take a colour top, and a grey
        // top leaves a colour bottom at its depth.
        EXPECT_EQ(b->BitsPerPixel(), 24);
        // PlaneAt counts from 0, so 3 is overlay 4.
        EXPECT_TRUE(b->Document().PlaneAt(3)->Exists());
    }
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    // Clicks and the keyboard pointer must end in the same single statement as the macro call:
    // four rows, four calls, with none recorded twice.
    EXPECT_EQ(script.count(".Splice("), int(rows.size())) << script.toStdString();
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();

    const std::map<QString, Picture> recorded = OpenPictures(*app);
    const auto recordedPlanes = OpenPlanes(*app);
    // A splice changes the bottom in place and opens no image, so four rows leave eight.
    ASSERT_EQ(recorded.size(), 2 * rows.size());

    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("splice.bas", script, 60000));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    ExpectSamePictures(OpenPictures(*app), recorded);
    const auto replayedPlanes = OpenPlanes(*app);
    // Equal counts, with each recorded name found below, mean that both sides hold the same
    // images. The size is asserted first so that an additional image in the replay does not go
    // unnoticed.
    ASSERT_EQ(replayedPlanes.size(), recordedPlanes.size());
    for (const auto& [name, planes] : recordedPlanes) {
        ASSERT_TRUE(replayedPlanes.count(name)) << name.toStdString();
        for (int i = 0; i < kOverlayCount; ++i)
            EXPECT_TRUE(replayedPlanes.at(name)[std::size_t(i)] == planes[std::size_t(i)])
                << name.toStdString() << " overlay " << i + 1 << ": " << replayedPlanes.at(name)[std::size_t(i)].size()
                << " against " << planes[std::size_t(i)].size();
    }
}

TEST_F(MacroTest, SpliceSitsInTheImageMenuAndAWrongWindowIsNamed)
{
    const QString file = WriteImage(dir, "one.png", 20, 20, 24, 3);
    auto* image = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(file));
    ASSERT_TRUE(image);
    image->Document().Activate();
    Flush();
    EXPECT_TRUE(Enabled(kCmdImageSplice));
    auto* other = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(WriteImage(dir, "two.png", 20, 20, 24, 5)));
    // The first image is the top, so its point is the one being waited for.
    ASSERT_TRUE(StartByCommand(*app, image->Document(), other->Document()));
    // Other commands wait while the points are collected.
    EXPECT_TRUE(CMenuLockGuard::IsLocked());
    // A click in the bottom's window while the top's point is due. It must bring up one message
    // that names the top image, and must not be taken as a point.
    ClickIn(other->Document(), {2, 2});
    // Fatal, because the next line reads the first message.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains(image->Document().GetImageName()));
    // The wrong click leaves the collection open, so it is ended here. That must also release the
    // menu lock, or the commands would stay blocked.
    EndSplicePointCollection();
    EXPECT_FALSE(CMenuLockGuard::IsLocked());
}

} // namespace
