// Image math, comparison and clear-field work done while recording, by macro calls and
// through the dialogs and commands, replays in a fresh program to the same pixels and the
// same new images.
#include "ReplaySupport.h"

#include "app/Application.h"
#include "core/MessageIds.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "image/CombineDialog.h"
#include "image/ImageAutomation.h"
#include "image/ImageChooserDialog.h"
#include "image/PseudoClearfieldDialog.h"
#include "kit/KitFile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QSpinBox>

using namespace replay;

namespace {

// The seed varies the pattern and the green channel, so two images with different seeds differ in
// content even where they overlap. The result is the full path, whose file name later identifies
// the open image.
QString WriteImage(const QString& dir, const QString& name, int w, int h, int seed)
{
    KitBitmap b;
    EXPECT_EQ(KitCreateBitmap(&b, 1, w, h, 24), kit::Ok);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A vignette over a pattern, so that a clear field has something to flatten.
            const int dx = x - w / 2, dy = y - h / 2;
            // The light falls from 255 in the centre to 135 in the corner. For 48 by 36 the corner
            // has dx = -24 and dy = -18, so 900 * 120 / 900 = 120 is taken off.
            const int light = 255 - (dx * dx + dy * dy) * 120 / (w * w / 4 + h * h / 4);
            // The pattern lies between 150 and 239 before it is dimmed. At the centre of a 48 by
            // 36 image with seed 29 it is 690 % 90 + 150 = 210, and the full light leaves it at
            // 210.
            const int v = ((x * 7 + y * seed) % 90 + 150) * light / 255;
            KitPutPixel(&b, y, x, KitRgb(v, (v * seed + x) % 256, (255 - v + 3 * y) % 256));
        }
    const QString path = dir + "/" + name;
    EXPECT_EQ(KitSaveFile(path, b, kit::FormatPng, 24, 0), kit::Ok);
    return path;
}

// Takes the last document in the template's list, so it must be called right after the command
// that created the image, before another one opens. The list must not be empty.
CImageDoc* NewestImage(CTeskApp& app) { return qobject_cast<CImageDoc*>(app.ImageTemplate()->Documents().last()); }

// The name labels the trace, and the name "compare" also exempts a row from the check that image a
// changed.
struct Row {
    const char* name;
    // On the destination `a` with a second image `b`; 0 when it did its work.
    std::function<int(CTeskApp&, CImageAutomation* a, CImageAutomation* b)> work;
};

// The order of the arguments matters: the rows pass b as source and a as destination, because the
// later check expects the change in a. The result code is handed on, so 0 means success to the
// row.
int combine(CImageAutomation* source, CImageAutomation* destination, int code)
{
    return CApplication::Instance().Combine(source, destination, code);
}

TEST_F(MacroTest, ImageMathAndClearFieldWorkReplayToTheSamePixels)
{
    const std::vector<Row> rows = {
        {"add", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineAdd); }},
        {"subtract", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineSubtract); }},
        {"average", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineAverage); }},
        {"multiply", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineMultiply); }},
        {"divide", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineDivide); }},
        {"minimum", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineMin); }},
        {"maximum", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) { return combine(b, a, kit::CombineMax); }},
        {"with itself", [](CTeskApp&, CImageAutomation* a, CImageAutomation*) { return combine(a, a, kit::CombineAdd); }},
        {"Image Math dialog", [](CTeskApp& app, CImageAutomation* a, CImageAutomation* b) {
             // Takes the place of the modal dialog loop while the command runs. It captures the
             // row's a and b by reference, so it must not outlive the row; the recording loop
             // clears it after each one.
             CImageDoc::Dialogs().modal = [&](QDialog& d) {
                 // A cast to a reference throws when the command brings up a different dialog, so
                 // a wrong dialog cannot pass unnoticed.
                 auto& dlg = dynamic_cast<CCombineDialog&>(d);
                 d.show();
                 dlg.SourceList()->setEditText(b->Document().GetImageName());
                 dlg.DestinationList()->setEditText(a->Document().GetImageName());
                 dlg.Operations()->button(1)->click(); // Subtract
                 dlg.ApplyButton()->click();
                 // The Apply click has already done the subtraction, so the command still counts
                 // as done although the dialog ends as rejected.
                 d.reject();
                 return int(QDialog::Rejected);
             };
             return app.MainFrame()->Router()->Execute(kCmdImageMath) ? 0 : 1;
         }},
        {"compare", [](CTeskApp&, CImageAutomation* a, CImageAutomation* b) {
             // Image a is 48 by 36 and b is 40 by 44, so the expected answer is the message about
             // differing sizes, which the row turns into 0.
             int differing = 0;
             return CApplication::Instance().Compare(a, b, differing) == kMsgSizeDiffers ? 0 : 1;
         }},
        {"pseudo clear field and equalisation", [](CTeskApp&, CImageAutomation* a, CImageAutomation*) {
             // Converts by hand to a 32-bit monochrome image first, so this row raises no
             // conversion question. A nonzero code from either step ends the row.
             if (a->ChangeColorResolution(32, 4) || a->ConvertToGrayScale())
                 return 1;
             // A null field means that nothing was created and fails the row. Otherwise the new
             // image is used at once to equalise its own source.
             auto* field = qobject_cast<CImageAutomation*>(a->CreatePseudoClearField(4, 3));
             return field ? CApplication::Instance().ClearFieldEqualization(a, field) : 1;
         }},
        {"clear-field commands", [](CTeskApp& app, CImageAutomation* a, CImageAutomation*) {
             // The command converts the colour image after its question, which the fake
             // prompter answers Yes.
             CImageDoc::Dialogs().modal = [](QDialog& d) {
                 auto& dlg = dynamic_cast<CPseudoClearfieldDialog&>(d);
                 d.show();
                 // The values 3 and 6 differ from the 4 and 3 of the row above, so the script
                 // check can tell the command's call from the macro's.
                 dlg.XBox()->setValue(3);
                 dlg.YBox()->setValue(6);
                 d.accept();
                 return int(QDialog::Accepted);
             };
             if (!app.MainFrame()->Router()->Execute(kCmdImageClearfieldGenerate))
                 return 1;
             // The name is read between the two commands, while the generated field is still the
             // newest image. The second dialog needs it as text.
             const QString field = NewestImage(app)->GetImageName();
             CImageDoc::Dialogs().modal = [&](QDialog& d) {
                 auto& chooser = dynamic_cast<CImageChooserDialog&>(d);
                 d.show();
                 chooser.FirstList()->setEditText(a->Document().GetImageName());
                 chooser.SecondList()->setEditText(field);
                 d.accept();
                 return int(QDialog::Accepted);
             };
             return app.MainFrame()->Router()->Execute(kCmdImageClearfieldEqualize) ? 0 : 1;
         }},
    };
    std::vector<std::pair<QString, QString>> files;
    for (std::size_t i = 0; i < rows.size(); ++i)
        files.emplace_back(WriteImage(dir, QStringLiteral("row%1a.png").arg(i), 48, 36, 29),
                           WriteImage(dir, QStringLiteral("row%1b.png").arg(i), 40, 44, 11));

    // Recording begins before any image opens, so the OpenImage calls below fall within it.
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CApplication& app1 = CApplication::Instance();
    std::vector<Picture> before;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        auto* a = qobject_cast<CImageAutomation*>(app1.OpenImage(files[i].first));
        auto* b = qobject_cast<CImageAutomation*>(app1.OpenImage(files[i].second));
        ASSERT_TRUE(a && b);
        before.push_back(PictureOf(&a->Document()));
        // The dialog rows go through menu commands, which are not handed an image, so a is made
        // the active one first.
        a->Document().Activate();
        Flush();
        ASSERT_EQ(rows[i].work(*app, a, b), 0);
        CImageDoc::Dialogs().modal = {};
    }
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains(".CreatePseudoClearField(4, 3)")) << script.toStdString();
    EXPECT_TRUE(script.contains(".CreatePseudoClearField(3, 6)")) << script.toStdString();
    EXPECT_TRUE(script.contains("App.ClearFieldEqualization(")) << script.toStdString();
    // Seven rows combine b into a, one combines a with itself and one goes through the dialog,
    // which makes nine calls.
    EXPECT_EQ(script.count("App.Combine("), 9) << script.toStdString();
    // The fake prompter answered the one question: the conversion for the pseudo clear field.
    ASSERT_EQ(prompter.Texts().size(), 1) << prompter.Texts().join(" | ").toStdString();
    EXPECT_TRUE(prompter.Texts()[0].startsWith("This operation requires a monochrome, 32 bits per pixel image."));
    // Emptied here so that the check after the replay sees only what the replay itself asked.
    prompter.shown.clear();

    const std::map<QString, Picture> recorded = OpenPictures(*app);
    // Each of the 12 rows opens two images, and the two clear-field rows each add a generated one,
    // which makes 26.
    ASSERT_EQ(recorded.size(), 2 * rows.size() + 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Comparing only reads its images, so no change is expected in this row.
        if (QString(rows[i].name) == "compare")
            continue;
        EXPECT_FALSE(recorded.at(QFileInfo(files[i].first).fileName()) == before[i]) << rows[i].name;
    }

    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("imagemath.bas", script, 60000));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    ExpectSamePictures(OpenPictures(*app), recorded);
}

// One open image is enough to enable all four commands, even those that work on a pair.
TEST_F(MacroTest, TheImageMathAndClearFieldCommandsSitInTheMenus)
{
    const QString file = WriteImage(dir, "menu.png", 20, 20, 3);
    auto* image = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(file));
    ASSERT_TRUE(image);
    image->Document().Activate();
    Flush();
    for (int id : {kCmdImageMath, kCmdImageCompare, kCmdImageClearfieldEqualize, kCmdImageClearfieldGenerate}) {
        EXPECT_TRUE(router->Action(id)) << id;
        EXPECT_TRUE(Enabled(id)) << id;
    }
}

} // namespace
