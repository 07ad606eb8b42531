// Filters and colour work done while recording, by macro calls and through the dialogs,
// replays in a fresh program to the same pixels, and the same separated images.
#include "ReplaySupport.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "image/CustomFilterDialog.h"
#include "image/FilterDialog.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "kit/KitFile.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <map>

using namespace replay;

namespace {

// The choice sets the bit depth, the pixel order and the file format that WriteSource uses, so
// each row of the table starts from the kind of image its filter is meant to meet.
enum class Source { Rgb, Grey, Deep };

// One case of the table. The name is the trace label, and a name that starts with "separate" also
// exempts the row from the changed-image check further down. The work returns 0 for success.
struct Row {
    const char* name;
    Source source;
    std::function<int(CImageAutomation*)> work;
};

QVariant Longs(std::initializer_list<int> values) { return testsupport::LongArray(values); }

// The index goes into the file name, so no two rows share a file. That name is later the key under
// which the row's picture is looked up.
QString WriteSource(const QString& dir, int i, Source s)
{
    KitBitmap b;
    // Rgb gives 24 bits, Grey 8 and Deep 16. The same number goes to the save call, so the file
    // keeps the depth of the bitmap.
    const int bpp = s == Source::Rgb ? 24 : s == Source::Grey ? 8 : 16;
    EXPECT_EQ(KitCreateBitmap(&b, 1, 48, 36, bpp, s == Source::Rgb ? kit::OrderBgr : kit::OrderGray), kit::Ok);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x) {
            // A slope with a checkerboard of 6-pixel squares on top, so that filters find both
            // edges and gradients. At x = 7, y = 0 the slope gives 91 and the odd square adds 90,
            // so v is 181. The final modulo keeps v within 0 to 255.
            const int v = (x * 13 + y * 29 + (x / 6 + y / 6) % 2 * 90) % 256;
            // Deep grey values are spread to at most 255 * 200 = 51000, which still fits in 16
            // bits. The other two kinds take three different channel values made from v; for v =
            // 181 at x = 7, y = 0 they are 181, 250 and 74.
            if (s == Source::Deep)
                KitPutPixel(&b, y, x, kit::DeepGrayMarker | std::uint32_t(v * 200));
            else
                KitPutPixel(&b, y, x, KitRgb(v, (v * 7 + x) % 256, (255 - v + 3 * y) % 256));
        }
    const QString path = dir + QStringLiteral("/row%1.%2").arg(i).arg(s == Source::Deep ? "tif" : "png");
    EXPECT_EQ(KitSaveFile(path, b, s == Source::Deep ? kit::FormatTiff : kit::FormatPng, bpp, 0), kit::Ok);
    return path;
}

// Drives the dialog as a user would. The filter runs on the Apply click, so the reject afterwards
// only closes the dialog and takes nothing back.
void ApplyFilterDialog(const QString& filter, int iterations, int parameter)
{
    CFilterDialog d;
    d.show();
    // An unknown filter name makes findText return -1, which leaves the box with no selection
    // instead of reporting an error here.
    d.FilterBox()->setCurrentIndex(d.FilterBox()->findText(filter));
    d.IterationsBox()->setValue(iterations);
    d.ParamBox(1)->setValue(parameter);
    QTest::mouseClick(d.ApplyButton(), Qt::LeftButton);
    d.reject();
}

// Records all rows in one session, keeps copies of the resulting pictures, then runs the script
// and compares. The three checks between these steps make sure that the recording was complete and
// that the filters really did something.
TEST_F(MacroTest, FiltersAndColourWorkReplayToTheSamePixels)
{
    const std::vector<Row> rows = {
        {"oilify", Source::Rgb, [](CImageAutomation* i) { return i->Oilify(1, 5); }},
        {"noise twice", Source::Rgb, [](CImageAutomation* i) { return i->AddNoise(2, 30, 0); }},
        {"noise on deep grey", Source::Deep, [](CImageAutomation* i) { return i->AddNoise(1, 20, 2); }},
        {"average", Source::Grey, [](CImageAutomation* i) { return i->Average(1, 4); }},
        {"emboss", Source::Rgb, [](CImageAutomation* i) { return i->Emboss(1, 3, 150); }},
        {"despeckle", Source::Deep, [](CImageAutomation* i) { return i->Despeckle(2); }},
        {"median even", Source::Rgb, [](CImageAutomation* i) { return i->MedianFilter(1, 6); }},
        {"mosaic", Source::Grey, [](CImageAutomation* i) { return i->Mosaic(1, 7); }},
        {"posterize", Source::Rgb, [](CImageAutomation* i) { return i->Posterize(1, 6); }},
        {"sharpen", Source::Deep, [](CImageAutomation* i) { return i->Sharpen(1, 60); }},
        {"spatial", Source::Rgb, [](CImageAutomation* i) { return i->SpatialFilter(1, 19); }},
        {"custom", Source::Rgb,
         [](CImageAutomation* i) { return i->CustomFilter(1, 3, 2, 5, Longs({0, 1, 0, 1, -2, 3, 0, 1, 0})); }},
        {"gamma", Source::Grey, [](CImageAutomation* i) { return i->GammaCorrect(1.7); }},
        {"hue", Source::Rgb, [](CImageAutomation* i) { return i->AdjustHue(40); }},
        {"halftone", Source::Rgb, [](CImageAutomation* i) { return i->Halftone(30.5); }},
        {"saturation", Source::Rgb, [](CImageAutomation* i) { return i->AdjustSaturation(-30); }},
        {"separate CMYK", Source::Rgb, [](CImageAutomation* i) { return i->Separate(1); }},
        {"separate HLS", Source::Rgb, [](CImageAutomation* i) { return i->Separate(3); }},
        {"invert", Source::Deep, [](CImageAutomation* i) { return i->Invert(); }},
        {"optimised palette", Source::Rgb, [](CImageAutomation* i) { return i->ChangeColorResolution(8, 2); }},
        {"grey of deep grey", Source::Deep, [](CImageAutomation* i) { return i->ChangeColorResolution(8, 128); }},
        {"grey", Source::Rgb, [](CImageAutomation* i) { return i->ConvertToGrayScale(); }},
        {"Filter dialog", Source::Rgb, [](CImageAutomation*) {
             // The dialog is not handed the row's image, so the row relies on that image being the
             // active one. The values 2 and 5 must come back in the script as .Mosaic(2, 5).
             ApplyFilterDialog("Mosaic", 2, 5);
             return 0;
         }},
        {"Custom Filter dialog", Source::Grey, [](CImageAutomation*) {
             CCustomFilterDialog d;
             d.show();
             // The width 2 and the divisor 4 come back as the second and third arguments of the
             // recorded CustomFilter call, which the script check below looks for.
             d.WidthBox()->setValue(2);
             d.Cell(4, 5)->setText("3");
             d.DivisorBox()->setValue(4);
             QTest::mouseClick(d.ApplyButton(), Qt::LeftButton);
             d.reject();
             return 0;
         }},
    };
    std::vector<QString> files;
    for (std::size_t i = 0; i < rows.size(); ++i)
        files.push_back(WriteSource(dir, int(i), rows[i].source));

    replay::RecordOverImages(files, [&](std::size_t i, CImageAutomation* image) {
        SCOPED_TRACE(rows[i].name);
        // A failed ASSERT inside a lambda leaves only the lambda, not the test. The
        // HasFatalFailure check after the recording is what stops the test then.
        ASSERT_EQ(rows[i].work(image), 0);
    });
    ASSERT_FALSE(HasFatalFailure());
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains(".Mosaic(2, 5)")) << script.toStdString();
    EXPECT_TRUE(script.contains(".CustomFilter(1, 2, 4, 0, Array")) << script.toStdString();
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    const std::map<QString, Picture> recorded = OpenPictures(*app);
    // Separating into CMYK opens four more images and separating into HLS three more. With 24 rows
    // that makes 31 pictures.
    ASSERT_EQ(recorded.size(), rows.size() + 4 + 3);
    // Every row but the separations changed its image, so the comparison below has
    // something to find.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // A separation delivers its result as new images, so its source is not expected to differ
        // from the file.
        if (QString(rows[i].name).startsWith("separate"))
            continue;
        KitBitmap source;
        // The untouched pixels are read again from the file, because the open document already
        // holds the filtered ones. They are collected row by row.
        ASSERT_EQ(KitLoadFile(files[i], source, 0, 4, 3), kit::Ok);
        std::vector<KitColorRef> pixels;
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x)
                pixels.push_back(KitGetPixel(&source, y, x));
        EXPECT_NE(recorded.at(QFileInfo(files[i]).fileName()).pixels, pixels) << rows[i].name;
    }

    // The recorded map holds copies of the pixels, so it can still be compared after the replay,
    // when app is asked for its pictures again.
    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("filters.bas", script, 60000));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    ExpectSamePictures(OpenPictures(*app), recorded);
}

} // namespace

namespace {

// First checks that each command has an action and is enabled with an image open, then runs one of
// them from start to end. Invert serves for that because it needs no dialog to be answered.
TEST_F(MacroTest, TheFilterAndColourCommandsWorkFromTheMenusOfAnImage)
{
    const QString file = WriteSource(dir, 0, Source::Rgb);
    auto* image = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(file));
    ASSERT_TRUE(image);
    image->Document().Activate();
    Flush();
    for (int id : {kCmdImageFilterStandard, kCmdImageFilterCustom, kCmdImageColorGammaCorrect, kCmdImageColorHue,
                   kCmdImageColorSaturation, kCmdImageColorHalftone, kCmdImageColorChangeResolution,
                   kCmdImageColorInvert, kCmdImageColorSeparate, kCmdImageColorToGrayScale}) {
        EXPECT_TRUE(router->Action(id)) << id;
        EXPECT_TRUE(Enabled(id)) << id;
    }
    // Taken before the command, so that the last check can tell a real change of pixels from a
    // command that was merely recorded.
    const Picture before = PictureOf(&image->Document());
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_TRUE(router->Execute(kCmdImageColorInvert));
    CRecorder::Instance().StopRecording();
    EXPECT_TRUE(CRecorder::Instance().Script().contains(".Invert")) << CRecorder::Instance().Script().toStdString();
    EXPECT_FALSE(PictureOf(&image->Document()) == before);
}

} // namespace
