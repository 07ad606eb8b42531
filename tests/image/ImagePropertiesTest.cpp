/*
 * Checks the figures an image document reports about itself, first as plain calculations, then as
 * the list of strings read from a document, and last in the dialog the command opens. The list
 * tests index the strings by the enum below, so its order has to match the list's. Documents come
 * from the shared fixture, and options or side files are set up before the document is created or
 * opened, because the expected strings depend on them.
 */
#include "ImageDocFixture.h"

#include "core/AppString.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "image/ImagePropertiesDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace imagedoctest;

namespace {

// Positions in the list from ImagePropertyValues, 0 to 13. The dialog's child names follow the
// same numbers: "value0" is the path and "value1" the width.
enum Value { Path, Width, Height, Bpp, Colors, ImageModified, Pixels, Bytes, Annotations,
             PlanesModified, AnnotationsModified, CalibrationModified, IntensityCalibrated, DistanceCalibrated };

// Digits in groups of three with the locale's separator, as the dialog shows numbers.
QString grouped(const char* digitsWithCommas)
{
    return QString::fromLatin1(digitsWithCommas).replace(',', GetLocaleText(LocaleItem::ThousandSeparator));
}

class ImagePropertiesTest : public ImageDocTest {};

} // namespace

TEST_F(ImagePropertiesTest, ColoursAndMemoryFollowTheDepthAndDoNotOverflow)
{
    // Bytes are the pixel bits divided by eight, rounded down, plus a fixed 160: 10x10 at 1 bit
    // gives 100 / 8 = 12, so 172. The last case exceeds 32 bits even as a pixel count,
    // 3,600,000,000 against a signed limit of 2,147,483,647.
    const struct {
        int w, h, bpp;
        long long colors, bytes;
    } cases[] = {
        {640, 480, 8, 256, 307360},
        {640, 480, 24, 16777216, 921760},
        {640, 480, 32, 16777216, 1228960},
        {10, 10, 1, 2, 172},
        {20000, 20000, 32, 16777216, 1600000160LL},
        {60000, 60000, 32, 16777216, 14400000160LL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaxColorsOf(c.bpp), c.colors) << c.bpp;
        EXPECT_EQ(ApproximateImageBytes(c.w, c.h, c.bpp), c.bytes) << c.w << "x" << c.h << "x" << c.bpp;
    }
}

TEST_F(ImagePropertiesTest, ANewImageShowsItsSizeAndNoFile)
{
    Opt(IntOpt::DefaultWidth) = 640;
    Opt(IntOpt::DefaultHeight) = 480;
    Opt(IntOpt::DefaultBPP) = 8;
    CImageDoc* doc = newImage();
    ASSERT_TRUE(doc);
    const QStringList v = ImagePropertyValues(*doc);
    ASSERT_EQ(v.size(), 14);
    EXPECT_EQ(v[Path], "");
    EXPECT_EQ(v[Width], "640");
    EXPECT_EQ(v[Bpp], "8");
    EXPECT_EQ(v[Colors], "256");
    EXPECT_EQ(v[Pixels], grouped("307,200"));
    EXPECT_EQ(v[Bytes], grouped("307,360"));
    EXPECT_EQ(v[Annotations], "0");
    for (int flag : {PlanesModified, AnnotationsModified, CalibrationModified, IntensityCalibrated, DistanceCalibrated})
        EXPECT_EQ(v[flag], "No") << flag;
}

TEST_F(ImagePropertiesTest, TheFlagsShowTheDocumentsState)
{
    const QString image = path("cells.bmp");
    WriteImage(image, 30, 20, 24);
    WriteText(path("cells.ann"), "marks 3 4 5 6");
    CCalibration cal;
    // Saved beside the image before it is opened, so the document starts out with a distance
    // calibration but no intensity calibration.
    ASSERT_EQ(cal.CalibrateScaling(10.0, 2.5), 0);
    ASSERT_EQ(cal.Save(image), 0);
    CImageDoc* doc = open(image);
    ASSERT_TRUE(doc);
    QStringList v = ImagePropertyValues(*doc);
    EXPECT_EQ(v[Path], QFileInfo(image).absoluteFilePath());
    EXPECT_EQ(v[Colors], grouped("16,777,216"));
    EXPECT_EQ(v[Annotations], "2");
    EXPECT_EQ(v[DistanceCalibrated], "Yes");
    EXPECT_EQ(v[IntensityCalibrated], "No");

    // The changes pile up on one document. Each flag must still read "No" after the earlier
    // changes, which shows that no change spills into a later flag.
    const struct {
        Value shown;
        std::function<void()> change;
    } cases[] = {
        {ImageModified, [&] { doc->GetBitmap()->SetModified(true); }},
        {PlanesModified, [&] { doc->GetOverlay(3)->SetModified(true); }},
        {AnnotationsModified, [&] { annotationsOf(doc)->SetModified(true); }},
        {CalibrationModified, [&] { doc->Calibration().SetModified(true); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImagePropertyValues(*doc)[c.shown], "No") << c.shown;
        c.change();
        v = ImagePropertyValues(*doc);
        EXPECT_EQ(v[c.shown], "Yes") << c.shown;
    }
}

TEST_F(ImagePropertiesTest, ThePropertiesCommandShowsTheDialogOfTheImage)
{
    CImageDoc* doc = newImage();
    ASSERT_TRUE(doc);
    const bool modified = doc->IsModified();
    bool shown = false;
    // Queued before the command runs, since the modal dialog holds run() until it is accepted from
    // inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CImagePropertiesDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        shown = true;
        EXPECT_EQ(dialog->windowTitle(), "Image Properties");
        EXPECT_EQ(dialog->findChild<QLabel*>("value1")->text(), "40");
        EXPECT_TRUE(dialog->findChild<QLineEdit*>("value0")->isReadOnly());
        dialog->accept();
    });
    const CCmdTarget::Entry* properties = doc->FindCommand(kCmdImageProperties);
    ASSERT_TRUE(properties && properties->run);
    properties->run();
    EXPECT_TRUE(shown);
    EXPECT_EQ(doc->IsModified(), modified);
}
