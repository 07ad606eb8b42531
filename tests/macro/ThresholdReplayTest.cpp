// Thresholds chosen in the threshold dialog, by mouse and from threshold files, record their
// statements, and the recorded macro gives the same planes and pixels in a fresh program.
#include "MacroFixture.h"
#include "PlanePixels.h"
#include "ReplaySupport.h"

#include "analysis/ThresholdStorage.h"
#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "image/ThresholdDialog.h"
#include "image/ThresholdMap.h"
#include "kit/KitFile.h"
#include "pixels/TeskOverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <map>

namespace {

// The identifiers by which the dialog's Button() finds its buttons.
constexpr int kOk = 1, kApply = 1028, kClose = 2;

QString WriteSource(const QString& dir, int i, bool grey)
{
    KitBitmap b;
    EXPECT_EQ(KitCreateBitmap(&b, 1, 48, 36, grey ? 8 : 24, grey ? kit::OrderGray : kit::OrderBgr), kit::Ok);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x) {
            // A slanted ramp with steps of 0, 50 or 100 added per block of 6 by 6 pixels, so that
            // thresholds cut out broken shapes and not plain bands. At x 5, y 0 the value is 25;
            // at x 6, y 0 it is 30 + 50 = 80.
            const int v = (x * 5 + y * 7 + (x / 6 + y / 6) % 3 * 50) % 256;
            KitPutPixel(&b, y, x, grey ? KitRgb(v, v, v) : KitRgb(v, (v * 3 + 2 * x) % 256, (255 - v + 4 * y) % 256));
        }
    const QString path = dir + QStringLiteral("/thr%1.png").arg(i);
    EXPECT_EQ(KitSaveFile(path, b, kit::FormatPng, grey ? 8 : 24, 0), kit::Ok);
    return path;
}

// The map shows a level every two pixels after its margin: level 150 lies 300 to the right of it.
// The height is fixed, as the level depends on the horizontal position alone.
QPoint Level(int i) { return {CThresholdMap::kMargin + 2 * i, CThresholdMap::kMargin + 192}; }
// Two pixels per step in both directions, with the second value counted from the top down: 100 is
// at the upper margin, 90 lies 20 pixels below it and 15 lies 170 below.
QPoint Cell(int h, int s) { return {CThresholdMap::kMargin + 2 * h, CThresholdMap::kMargin + 2 * (100 - s)}; }

void Drag(QWidget* w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

using Planes = std::map<QString, std::vector<planetest::Pixels>>;

Planes OpenPlanes(CTeskApp& app)
{
    Planes out;
    for (CDocument* d : app.ImageTemplate()->Documents()) {
        auto* doc = qobject_cast<CImageDoc*>(d);
        if (!doc || doc->IsClosing())
            continue;
        std::vector<planetest::Pixels>& planes = out[doc->GetImageName()];
        for (int i = 0; i < kOverlayCount; ++i) {
            const CTeskOverlay* p = doc->PlaneAt(i);
            // A missing plane adds an empty entry instead of being skipped, which keeps position i
            // for plane i.
            planes.push_back(p && p->Exists() ? planetest::SetPixels(*p) : planetest::Pixels{});
        }
    }
    return out;
}

// One opening of the dialog: the kind of source image, the command that opens it, the answers
// queued for the prompts it may raise, and what is done in it. The number of answers is also the
// number of prompts expected.
struct Row {
    const char* name;
    bool grey;
    int command;
    std::deque<int> answers;
    std::function<void(CThresholdDialog&)> work;
};

} // namespace

TEST_F(MacroTest, ThresholdDialogWorkReplaysToTheSamePlanes)
{
    const QString monoFile = dir + "/levels.thr";
    const QString colourFile = dir + "/hues.thr";
    CThresholdFile mono;
    // Counted from 0, unlike in the recorded statements: 3 comes out as IntensityThreshold(4,
    // ...), and the 1 in the colour file as ColorThreshold(2, ...).
    mono.overlay = 3;
    mono.ranges = {{0, 0, 30, 0, 0, 90}, {0, 0, 200, 0, 0, 255}};
    ASSERT_EQ(SaveThresholdFile(monoFile, mono), 0);
    CThresholdFile colour;
    colour.mono = false;
    colour.includeMono = true;
    colour.overlay = 1;
    colour.ranges = {{0, 100, 0, 60, 10, 0}, {150, 80, 0, 255, 30, 0}};
    ASSERT_EQ(SaveThresholdFile(colourFile, colour), 0);
    // The file chooser and the random source are shared by all threshold dialogs, so the originals
    // are kept and put back after the recording.
    auto chooser = CThresholdDialog::ChooseFile();
    QString next;
    // Hands out the path in next once and empties it, so a row has to set next before loading, and
    // a further request gets an empty path.
    CThresholdDialog::ChooseFile() = [&](QWidget*, bool) { return std::exchange(next, QString()); };
    auto random = CThresholdDialog::Random();
    // A constant makes whatever the dialog draws from it the same on each run.
    CThresholdDialog::Random() = [] { return 5000; };

    // The dialogs start from the ranges last used, which are the user's.
    QFile::remove(CThresholdDialog::LastRangesPath(true));
    QFile::remove(CThresholdDialog::LastRangesPath(false));
    const std::vector<Row> rows = {
        {"intensity drawn on the preview, OK", true, kCmdImageThresholdIntensity, {},
         [](CThresholdDialog& d) {
             // One range is drawn, yet the call expected below carries two, so the dialog brings
             // one of its own even with no last ranges stored.
             Drag(d.Map(), Level(150), Level(201));
             QTest::mouseClick(d.Button(kOk), Qt::LeftButton);
         }},
        {"intensity loaded on a colour image kept as it is, Apply", false, kCmdImageThresholdIntensity,
         {CPrompter::No},
         [&](CThresholdDialog& d) {
             next = monoFile;
             d.OnLoad();
             // Apply writes the plane and leaves the dialog open, so Close has to follow. OK does
             // both in one click.
             QTest::mouseClick(d.Button(kApply), Qt::LeftButton);
             QTest::mouseClick(d.Button(kClose), Qt::LeftButton);
         }},
        {"intensity on a colour image converted for the preview", false, kCmdImageThresholdIntensity,
         {CPrompter::Yes},
         [](CThresholdDialog& d) {
             // The list counts from 0, so this is overlay 5. The range drawn next joins the two
             // left from the file in the row before, which gives IntensityThreshold(5, 3, ...).
             d.OverlayList()->setCurrentIndex(4);
             Drag(d.Map(), Level(10), Level(41));
             QTest::mouseClick(d.Button(kOk), Qt::LeftButton);
         }},
        {"colour drawn with mono pixels, applied to two planes", false, kCmdImageThresholdColor, {},
         [](CThresholdDialog& d) {
             Drag(d.Map(), Cell(20, 90), Cell(141, 15));
             d.IncludeMonoBox()->setChecked(true);
             QTest::mouseClick(d.Button(kApply), Qt::LeftButton);
             // Changing the plane between two Apply clicks must record a second statement with the
             // same ranges, for overlay 3 after overlay 1.
             d.OverlayList()->setCurrentIndex(2);
             QTest::mouseClick(d.Button(kApply), Qt::LeftButton);
             QTest::mouseClick(d.Button(kClose), Qt::LeftButton);
         }},
        {"colour loaded from a file, Apply", false, kCmdImageThresholdColor, {},
         [&](CThresholdDialog& d) {
             next = colourFile;
             d.OnLoad();
             QTest::mouseClick(d.Button(kApply), Qt::LeftButton);
             QTest::mouseClick(d.Button(kClose), Qt::LeftButton);
         }},
    };
    std::vector<QString> files;
    for (std::size_t i = 0; i < rows.size(); ++i)
        files.push_back(WriteSource(dir, int(i), rows[i].grey));

    replay::RecordOverImages(files, [&](std::size_t i, CImageAutomation*) {
        SCOPED_TRACE(rows[i].name);
        // Emptied for each row, so that the count of prompts checked at the end belongs to this
        // row alone.
        prompter.shown.clear();
        prompter.answers = rows[i].answers;
        int shown = 0;
        // Runs while the command waits for its dialog: shows it, does the row's work and returns
        // the result the buttons left. The cast relies on the row's command opening a threshold
        // dialog and nothing else.
        CImageDoc::Dialogs().modal = [&](QDialog& d) {
            ++shown;
            d.show();
            rows[i].work(static_cast<CThresholdDialog&>(d));
            return int(d.result());
        };
        router->Execute(rows[i].command);
        Flush();
        // The function refers to locals of this call, so it must not stay in the hook after it.
        CImageDoc::Dialogs().modal = {};
        // The result of the command is not looked at; this count proves that the dialog came up,
        // and came up once.
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(prompter.shown.size(), rows[i].answers.size()) << prompter.Texts().join(" | ").toStdString();
    });
    // A fatal failure inside the helper returns from the helper alone, so the test has to stop
    // here itself.
    ASSERT_FALSE(HasFatalFailure());
    CRecorder::Instance().StopRecording();
    // Put back before next goes out of scope, since the replacement holds a reference to it.
    CThresholdDialog::ChooseFile() = chooser;
    CThresholdDialog::Random() = random;
    const QString script = CRecorder::Instance().Script();
    // The third opening starts from the two ranges the second one loaded.
    for (const char* call : {".IntensityThreshold(1, 2, ", ".IntensityThreshold(4, 2, ", ".ChangeColorResolution(8, 4)",
                             ".IntensityThreshold(5, 3, ", ".ColorThreshold(1, TRUE, 2, ", ".ColorThreshold(3, TRUE, 2, ",
                             ".ColorThreshold(2, TRUE, 2, "})
        EXPECT_TRUE(script.contains(call)) << call << "\n" << script.toStdString();
    const Planes planes = OpenPlanes(*app);
    const auto pictures = replay::OpenPictures(*app);
    // Thresholding opens no images, and the one converted to 8 bits stays the same document, so
    // there is one entry per source file.
    ASSERT_EQ(planes.size(), rows.size());
    for (const auto& [name, list] : planes) {
        std::size_t set = 0;
        for (const planetest::Pixels& p : list)
            set += p.size();
        // Without a set pixel in each image, two runs that both did nothing would compare as
        // equal.
        EXPECT_GT(set, 0u) << name.toStdString();
    }

    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("threshold.bas", script, 60000));
    // The question about converting the colour image belongs to the dialog. The macro states the
    // conversion as ChangeColorResolution and must run without asking.
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    EXPECT_EQ(OpenPlanes(*app), planes);
    // Planes alone would not show whether the conversion was repeated, so depth and pixels are
    // compared too.
    replay::ExpectSamePictures(replay::OpenPictures(*app), pictures);
}
