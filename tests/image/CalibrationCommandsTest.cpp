// The image's calibration methods: what each records, what it does to the calibration,
// that Undo brings the previous one back, and the calibration one image takes from another.
#include "MeasureFixture.h"

#include "app/Application.h"
#include "core/MessageIds.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/MainFrame.h"
#include "image/ImageChooserDialog.h"
#include "image/CalibrationCommands.h"
#include "image/ImageAutomation.h"
#include "image/ManualClickHandler.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

using testsupport::DoubleArray;
using testsupport::LongArray;

// Fixture for calibration tests. It provides images with a known starting calibration and cleared
// flags, so that any later change of a flag must come from the method under test.
class CalibrationCommandsTest : public MeasureTest {
protected:
    // The cast result is used without a check, so the document's automation object has to be a
    // CImageAutomation.
    static CImageAutomation& Auto(CImageDoc* doc) { return *qobject_cast<CImageAutomation*>(doc->AutomationObject()); }
    // An image scaled by 2 that counts as unchanged.
    CImageDoc* ScaledImage()
    {
        CImageDoc* doc = NewImage();
        if (!doc)
            return nullptr;
        // One pixel stands for two units, which gives the matrix {2, 0, 0, 0, 2, 0}. The factor is
        // the second argument divided by the first.
        doc->Calibration().CalibrateScaling(1.0, 2.0);
        doc->Calibration().distanceUnits = "old";
        Settle(doc);
        return doc;
    }
    static void Settle(CImageDoc* doc)
    {
        // The calibration, the document and the bitmap each carry a modified flag. All three are
        // cleared, because one left set could make the image count as changed.
        doc->Calibration().SetModified(false);
        doc->SetModifiedFlag(false);
        doc->GetBitmap()->SetModified(false);
    }
    QString WritePng(const QString& name, int w = 20, int h = 10)
    {
        // A plain grey picture is enough, since the tests that open these files look only at the
        // calibration.
        QImage img(w, h, QImage::Format_RGB888);
        img.fill(qRgb(90, 90, 90));
        const QString path = dir + "/" + name;
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Returns the six numbers as a copy, so a value taken before a method call can be compared
    // after it. They form two rows: X = m0 x + m1 y + m2 and Y = m3 x + m4 y + m5.
    static std::array<double, 6> M(const CCalibration& c) { return c.Matrix(); }
};

TEST_F(CalibrationCommandsTest, EachMethodRecordsCalibratesAndUndoes)
{
    using Check = std::function<void(const CCalibration&)>;
    // One method per case: how to call it, the text that must follow the document's automation
    // name in the script, and what must hold for the calibration afterwards. Where arguments are
    // written as names of arrays or objects, only the start of the statement is given.
    struct Case {
        const char* name;
        std::function<int(CImageAutomation&, CImageDoc* other)> call;
        QString recorded;
        Check check;
    };
    const Case cases[] = {
        {"UncalibrateXY", [](CImageAutomation& a, CImageDoc*) { return a.UncalibrateXY("mm", "sq mm"); },
         ".UncalibrateXY(\"mm\", \"sq mm\")",
         [](const CCalibration& c) {
             EXPECT_FALSE(c.IsXYCalibrated());
             EXPECT_EQ(c.distanceUnits, "mm");
             EXPECT_EQ(c.areaUnits, "sq mm");
         }},
        {"CalibrateTranslation",
         [](CImageAutomation& a, CImageDoc*) { return a.CalibrateTranslation(10, 20, 0, 0, "mm", "sq mm"); },
         ".CalibrateTranslation(10, 20, 0.0000, 0.0000, \"mm\", \"sq mm\")",
         [](const CCalibration& c) {
             EXPECT_TRUE(c.IsXYCalibrated());
             // The pixel (10, 20) becomes the origin (0, 0), so the offsets are -10 and -20 while
             // the scale stays at 1. The earlier scaling by 2 does not carry over.
             EXPECT_EQ(c.Matrix(), (std::array<double, 6>{1, 0, -10, 0, 1, -20}));
         }},
        {"CalibrateScaling", [](CImageAutomation& a, CImageDoc*) { return a.CalibrateScaling(50, 10, "um", "sq um"); },
         ".CalibrateScaling(50.0000, 10.0000, \"um\", \"sq um\")",
         [](const CCalibration& c) {
             // Fifty pixels stand for 10 units, so each counts 10 / 50 = 0.2.
             EXPECT_EQ(c.Matrix(), (std::array<double, 6>{0.2, 0, 0, 0, 0.2, 0}));
             EXPECT_EQ(c.distanceUnits, "um");
         }},
        {"CalibrateXYThreePoints",
         [](CImageAutomation& a, CImageDoc*) {
             // The pixels (0, 0), (100, 0) and (0, 100) go to (1, 2), (51, 2) and (1, 52). That is
             // (51 - 1) / 100 = 0.5 per pixel with an offset of (1, 2).
             return a.CalibrateXYThreePoints(LongArray({0, 0, 100, 0, 0, 100}), DoubleArray({1, 2, 51, 2, 1, 52}), "mm",
                                             "sq mm");
         },
         ".CalibrateXYThreePoints(", [](const CCalibration& c) {
             const std::array<double, 6> m = c.Matrix();
             const double expected[6] = {0.5, 0, 1, 0, 0.5, 2};
             for (int i = 0; i < 6; ++i)
                 EXPECT_NEAR(m[std::size_t(i)], expected[i], 1e-12) << i;
         }},
        {"CopyCalibrations", [](CImageAutomation& a, CImageDoc* other) { return a.CopyCalibrations(other->AutomationObject()); },
         ".CopyCalibrations(", [](const CCalibration& c) {
             // The values are those given to the other image in the loop below: a scale of 3 and
             // an intensity calibration in OD. Both parts have to arrive with one call.
             EXPECT_EQ(c.Matrix(), (std::array<double, 6>{3, 0, 0, 0, 3, 0}));
             EXPECT_TRUE(c.IsIntensityCalibrated());
             EXPECT_EQ(c.intensityUnits, "OD");
         }},
        {"CalibrateIntensity",
         [](CImageAutomation& a, CImageDoc*) { return a.CalibrateIntensity(0, 255, 0, 1, "OD"); },
         ".CalibrateIntensity(0.0000, 255.0000, 0.0000, 1.0000, \"OD\")",
         [](const CCalibration& c) {
             ASSERT_TRUE(c.IsIntensityCalibrated());
             EXPECT_EQ(c.TableEntries(), 256);
             // Levels 0 to 255 are spread over 0 to 1, so level 51 reads 51 / 255 = 0.2.
             for (int v : {0, 51, 255})
                 EXPECT_DOUBLE_EQ(c.Table()[std::size_t(v)], v / 255.0);
             EXPECT_EQ(c.intensityUnits, "OD");
         }},
        {"UncalibrateIntensity", [](CImageAutomation& a, CImageDoc*) { return a.UncalibrateIntensity("none"); },
         ".UncalibrateIntensity(\"none\")",
         [](const CCalibration& c) {
             EXPECT_FALSE(c.IsIntensityCalibrated());
             EXPECT_EQ(c.intensityUnits, "none");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets two new images, so none of them sees the calibration that an earlier one
        // left.
        CImageDoc* other = NewImage();
        other->Calibration().CalibrateScaling(1.0, 3.0);
        const double pixel[2] = {0, 10}, value[2] = {0, 1};
        other->Calibration().CalibrateIntensity(pixel, value, "OD");
        CImageDoc* doc = ScaledImage();
        ASSERT_TRUE(doc);
        // Level 0 reads 5 and level 10 reads 10, so each level adds 0.5 and level 1 reads 5.5.
        // That value identifies this calibration after Undo.
        const double own[2] = {5, 10};
        doc->Calibration().CalibrateIntensity(pixel, own, "old");
        // The intensity calibration was added after ScaledImage cleared the flags, so they are
        // cleared again.
        Settle(doc);
        const std::array<double, 6> before = M(doc->Calibration());
        // Recording begins once both images are prepared, which keeps the preparation out of the
        // script.
        ASSERT_TRUE(CRecorder::Instance().StartRecording());
        EXPECT_EQ(c.call(Auto(doc), other), 0);
        EXPECT_TRUE(Script().contains(doc->GetAutomationName() + c.recorded)) << Script().toStdString();
        CRecorder::Instance().StopRecording();
        c.check(doc->Calibration());
        EXPECT_TRUE(doc->IsModified());

        ASSERT_EQ(doc->Undo(), 0);
        // Undo has to restore both the scaling and the intensity table, even where the method
        // touched only one of them, and the unmodified state as well.
        const CCalibration& back = doc->Calibration();
        EXPECT_EQ(M(back), before);
        EXPECT_TRUE(back.IsXYCalibrated());
        EXPECT_TRUE(back.IsIntensityCalibrated());
        EXPECT_DOUBLE_EQ(back.Table()[1], 5.5);
        EXPECT_EQ(back.distanceUnits, "old");
        EXPECT_FALSE(doc->IsModified());
        // Closes both images before the next case; Flush then lets pending work finish.
        app->DocManager().CloseAllDocuments();
        Flush();
    }
    // Checked once after the loop: none of the methods may have shown a message on valid input.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CalibrationCommandsTest, UnitTextsAreNotRecordedButMarkTheImageAndUndo)
{
    CImageDoc* doc = ScaledImage();
    ASSERT_TRUE(doc);
    CImageAutomation& a = Auto(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    // The same text changes nothing.
    EXPECT_EQ(a.SetDistanceUnits("old"), 0);
    EXPECT_FALSE(doc->IsModified());
    // Three separate changes, each with an undo step that replaces the one before it.
    EXPECT_EQ(a.SetDistanceUnits("mm"), 0);
    EXPECT_EQ(a.SetAreaUnits("sq mm"), 0);
    EXPECT_EQ(a.SetIntensityUnits("OD"), 0);
    // A reference to the live calibration and not a copy, so the reads after Undo show the
    // restored values.
    const CCalibration& c = doc->Calibration();
    EXPECT_EQ(c.distanceUnits, "mm");
    EXPECT_EQ(c.areaUnits, "sq mm");
    EXPECT_EQ(c.intensityUnits, "OD");
    EXPECT_TRUE(c.IsModified());
    EXPECT_TRUE(doc->IsModified());
    // The word is part of all three method names, so one search covers them.
    EXPECT_FALSE(Script().contains("Units")) << Script().toStdString();
    ASSERT_EQ(doc->Undo(), 0);
    // Only the last change is taken back: the intensity text returns to empty while the area text
    // set before it stays.
    EXPECT_EQ(c.areaUnits, "sq mm");
    EXPECT_EQ(c.intensityUnits, "");
}

TEST_F(CalibrationCommandsTest, BadArraysAreRefusedBeforeAnythingIsRecorded)
{
    CImageDoc* doc = ScaledImage();
    ASSERT_TRUE(doc);
    CImageAutomation& a = Auto(doc);
    // A valid pair of arrays, three points as six numbers each. The cases below spoil one side at
    // a time.
    const QVariant longs = LongArray({0, 0, 100, 0, 0, 100});
    const QVariant doubles = DoubleArray({0, 0, 1, 0, 0, 1});
    // The cases are, in order: doubles where whole pixels belong, a plain number instead of an
    // array, four numbers where three points need six, and whole numbers where doubles belong.
    struct Case {
        QVariant pixels, calibrated;
        int result;
    } const cases[] = {
        {doubles, doubles, kMsgArrayNotLong},
        {QVariant(7), doubles, kMsgBadPointArray},
        {LongArray({0, 0, 100, 0}), doubles, kMsgPointArrayTooSmall},
        {longs, longs, kMsgArrayNotDouble},
    };
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(a.CalibrateXYThreePoints(c.pixels, c.calibrated, "mm", "sq mm"), c.result);
    }
    EXPECT_FALSE(Script().contains("CalibrateXYThreePoints")) << Script().toStdString();
    // The scaling by 2 is still in place, so the arrays are checked before the old calibration is
    // touched.
    EXPECT_EQ(M(doc->Calibration()), (std::array<double, 6>{2, 0, 0, 0, 2, 0}));
    EXPECT_FALSE(doc->IsModified());

    // Three points on a line are refused by the calibration; the image is left uncalibrated.
    EXPECT_EQ(a.CalibrateXYThreePoints(LongArray({0, 0, 5, 5, 10, 10}), doubles, "mm", "sq mm"), kMsgColinear);
    // This refusal differs from those above: the arrays are well formed, the attempt is made, and
    // the earlier scaling is lost. Points on one line cannot fix a matrix, because nothing tells
    // how the image extends across that line.
    EXPECT_FALSE(doc->Calibration().IsXYCalibrated());
    EXPECT_EQ(ShownCount(prompter, kMsgColinear), 1);
}

TEST_F(CalibrationCommandsTest, CopyingAnImageOntoItselfIsRefusedAndNotRecorded)
{
    CImageDoc* doc = ScaledImage();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(Auto(doc).CopyCalibrations(doc->AutomationObject()), kMsgSameImageCalibrations);
    EXPECT_EQ(ShownCount(prompter, kMsgSameImageCalibrations), 1);
    // A missing source object has a result of its own, apart from that for the same image.
    EXPECT_EQ(Auto(doc).CopyCalibrations(nullptr), kMsgAutomationError);
    EXPECT_FALSE(Script().contains("CopyCalibrations")) << Script().toStdString();
    EXPECT_FALSE(doc->IsModified());
    // No undo step may be left behind, since the refusal comes before anything is changed.
    EXPECT_FALSE(doc->CanUndo());
}

TEST_F(CalibrationCommandsTest, WorksheetCalibrationMarksTheImageAndUndoesButIsNotRecorded)
{
    CImageDoc* doc = ScaledImage();
    ASSERT_TRUE(doc);
    CImageAutomation& a = Auto(doc);
    // Without a worksheet the method has no columns to read and says so. The next line then
    // provides one.
    EXPECT_EQ(a.CalibrateIntensityFromWorksheet(0, 1, "OD"), kMsgNoWorksheet);
    auto* ws = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_TRUE(ws);
    // Each pair is a pixel level and its calibrated value. The levels go into column 0 and the
    // values into column 1; PutCellNumber takes the column before the row.
    const double pairs[3][2] = {{10, 1.0}, {20, 3.0}, {40, 4.0}};
    for (int r = 0; r < 3; ++r) {
        ws->PutCellNumber(0, r, pairs[r][0]);
        ws->PutCellNumber(1, r, pairs[r][1]);
    }
    // Column 2 gets a single cell against three in column 0, so the two cannot be paired.
    ws->PutCellNumber(2, 0, 1);
    EXPECT_EQ(a.CalibrateIntensityFromWorksheet(0, 2, "OD"), kMsgColumnLengths);
    EXPECT_EQ(a.CalibrateIntensityFromWorksheet(0, 256, "OD"), kMsgBadColumn);
    EXPECT_FALSE(doc->Calibration().IsIntensityCalibrated());

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(a.CalibrateIntensityFromWorksheet(0, 1, "OD"), 0);
    EXPECT_FALSE(Script().contains("CalibrateIntensityFromWorksheet")) << Script().toStdString();
    const CCalibration& c = doc->Calibration();
    ASSERT_TRUE(c.IsIntensityCalibrated());
    // The table is straight between the pairs and continues the outer segments beyond them. From
    // 10 to 20 it rises 0.2 per level, so level 0 gives 1 - 10 * 0.2 = -1. From 20 to 40 it rises
    // 0.05, so level 30 gives 3.5 and level 255 gives 4 + 215 * 0.05 = 14.75.
    EXPECT_DOUBLE_EQ(c.Table()[0], -1.0);
    EXPECT_DOUBLE_EQ(c.Table()[15], 2.0);
    EXPECT_DOUBLE_EQ(c.Table()[30], 3.5);
    EXPECT_DOUBLE_EQ(c.Table()[255], 14.75);
    EXPECT_TRUE(doc->IsModified());
    // Undo works here although the call was left out of the script; the two do not depend on each
    // other.
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_FALSE(doc->Calibration().IsIntensityCalibrated());
}

TEST_F(CalibrationCommandsTest, AnImageWithoutCalibrationTakesThatOfTheLastCalibratedImage)
{
    CApplication& application = CApplication::Instance();
    const QString a = WritePng("a.png"), b = WritePng("b.png"), c = WritePng("c.png"), d = WritePng("d.png");
    auto* first = CImageAutomation::DocumentOf(application.OpenImage(a));
    ASSERT_TRUE(first);
    // No other image is open with a calibration yet, so there is nothing to take over.
    EXPECT_FALSE(first->Calibration().IsXYCalibrated());
    ASSERT_EQ(Auto(first).CalibrateScaling(5, 1, "mm", "sq mm"), 0);
    // An older calibrated image is passed over for the newer one.
    auto* second = CImageAutomation::DocumentOf(application.OpenImage(b));
    ASSERT_TRUE(second);
    // Replaces whatever this image took over on opening with a scale of 1 / 4 = 0.25, to be told
    // apart from the first image's 1 / 5 = 0.2.
    ASSERT_EQ(Auto(second).CalibrateScaling(4, 1, "cm", "sq cm"), 0);

    auto* third = CImageAutomation::DocumentOf(application.OpenImage(c));
    ASSERT_TRUE(third);
    EXPECT_EQ(M(third->Calibration()), (std::array<double, 6>{0.25, 0, 0, 0, 0.25, 0}));
    EXPECT_EQ(third->Calibration().distanceUnits, "cm");
    // Taking over a calibration marks the image as changed but leaves no undo step, because it is
    // part of opening the image.
    EXPECT_TRUE(third->IsModified());
    EXPECT_FALSE(third->CanUndo());
    // A new image takes it too; one with a calibration of its own keeps it.
    auto* fresh = CImageAutomation::DocumentOf(application.NewImage());
    ASSERT_TRUE(fresh && fresh->Calibration().IsXYCalibrated());
    // Called directly on an image that is already calibrated, the function reports that it did
    // nothing, and the scale of 0.2 remains.
    EXPECT_EQ(RetainCalibrationFromOtherImage(*first), kMsgNoActionTaken);
    EXPECT_EQ(M(first->Calibration())[0], 0.2);

    // With the option off, the next image opens uncalibrated and unchanged, though calibrated ones
    // are still open.
    Opt(IntOpt::RetainCalibrations) = 0;
    auto* fourth = CImageAutomation::DocumentOf(application.OpenImage(d));
    ASSERT_TRUE(fourth);
    EXPECT_FALSE(fourth->Calibration().IsXYCalibrated());
    EXPECT_FALSE(fourth->IsModified());
}

TEST_F(CalibrationCommandsTest, ARotatedThreePointFrameMeasuresAsTheMatrixSays)
{
    // Pixel (0, 0), (100, 0), (0, 100) onto (10, 5), (130, 165), (-150, 125):
    //   X = 1.2 x - 1.6 y + 10,  Y = 1.6 x + 1.2 y + 5,
    // a rotation by atan(4/3) with scale 2: lengths double, areas grow by det = 4, angles stay.
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Auto(doc).CalibrateXYThreePoints(LongArray({0, 0, 100, 0, 0, 100}),
                                               DoubleArray({10, 5, 130, 165, -150, 125}), "mm", "sq mm"),
              0);
    // The tolerance is needed because the matrix is solved from the three points and may differ
    // from these decimals in the last digits.
    const std::array<double, 6> m = M(doc->Calibration());
    const double expected[6] = {1.2, -1.6, 10, 1.6, 1.2, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m[std::size_t(i)], expected[i], 1e-12) << i;

    // Objects: the 3 x 2 object has area 6 x 4 and its perimeter (2 + 4 sqrt 2 pixels,
    // uncalibrated) doubles.
    ASSERT_EQ(Threshold(doc, 0), 0);
    Select({kMeasArea, 33 /* Perimeter */});
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws);
    // Columns follow the order of the selection and rows the objects. Six pixels at 4 sq mm give
    // 24; the second object, at 4, is a single pixel.
    EXPECT_NEAR(ws->GetCellNumber(0, 0), 24, 1e-9);
    EXPECT_NEAR(ws->GetCellNumber(1, 0), 2 * (2 + 4 * std::numbers::sqrt2), 1e-9);
    EXPECT_NEAR(ws->GetCellNumber(0, 1), 4, 1e-9);
    // Closing everything makes the click measurements below start with a new image and a new
    // worksheet.
    app->DocManager().CloseAllDocuments();
    Flush();

    // Clicks: the point (3, 4) lies at (7.2, 14.6); (0, 0) to (3, 4) is 5 pixels, 10 mm; the
    // right angle at (0, 0) stays 90 degrees; the slope is that of the turned segment.
    doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Auto(doc).CalibrateXYThreePoints(LongArray({0, 0, 100, 0, 0, 100}),
                                               DoubleArray({10, 5, 130, 165, -150, 125}), "mm", "sq mm"),
              0);
    // Four measurements give four columns, and each click fills a row: the first click goes to row
    // 0, the second to row 1.
    Select({kMeasX, kMeasY, 6 /* Distance */, 10 /* Slope */});
    ASSERT_EQ(MeasurementLeftClick(*doc, 0, 0), 0);
    ASSERT_EQ(MeasurementLeftClick(*doc, 3, 4), 0);
    ws = Worksheet();
    ASSERT_TRUE(ws);
    EXPECT_NEAR(ws->GetCellNumber(0, 0), 10, 1e-9);
    EXPECT_NEAR(ws->GetCellNumber(1, 0), 5, 1e-9);
    // For (3, 4), X = 1.2 * 3 - 1.6 * 4 + 10 = 7.2 and Y = 1.6 * 3 + 1.2 * 4 + 5 = 14.6.
    EXPECT_NEAR(ws->GetCellNumber(0, 1), 7.2, 1e-9);
    EXPECT_NEAR(ws->GetCellNumber(1, 1), 14.6, 1e-9);
    EXPECT_NEAR(ws->GetCellNumber(2, 1), 10, 1e-9);
    // The slope is taken between calibrated points: 9.6 / -2.8, about -3.43, where the bare pixels
    // would give 4 / 3.
    EXPECT_NEAR(ws->GetCellNumber(3, 1), (14.6 - 5) / (7.2 - 10), 1e-9);
    // Ends the running series of clicks, so that the next selection does not carry on from the
    // point (3, 4).
    ASSERT_EQ(EndMeasurement(*doc), 0);

    Select({5 /* Angle in Degrees */});
    // The vertex is the second of the three clicks, and the third one completes the angle.
    for (const QPoint& p : {QPoint(10, 0), QPoint(0, 0), QPoint(0, 10)})
        ASSERT_EQ(MeasurementLeftClick(*doc, p.x(), p.y()), 0);
    EXPECT_NEAR(ws->GetCellNumber(0, 0), 90, 1e-9);
    ASSERT_EQ(MeasurementRightClick(*doc, 20, 15), 0);

    // A traced 9 x 6 pixel rectangle, outline included: 54 pixels of 4 sq mm each.
    Select({kMeasArea});
    // The corners count as part of the shape: columns 2 to 10 are 9 pixels and rows 2 to 7 are 6.
    for (const QPoint& p : {QPoint(2, 2), QPoint(10, 2), QPoint(10, 7), QPoint(2, 7)})
        ASSERT_EQ(MeasurementLeftClick(*doc, p.x(), p.y()), 0);
    // The right click closes the outline, and only then is the area written. It lands in row 1,
    // below the angle.
    ASSERT_EQ(MeasurementRightClick(*doc, 20, 15), 0);
    EXPECT_NEAR(ws->GetCellNumber(0, 1), 216, 1e-9);
}

} // namespace

namespace {

TEST_F(CalibrationCommandsTest, CopyCalibrationsAsksForTheTwoImages)
{
    CCommandRouter* router = app->MainFrame()->Router();
    CImageDoc* from = NewImage();
    ASSERT_TRUE(from);
    // With one uncalibrated image open there is nothing to copy and nowhere to copy it.
    EXPECT_FALSE(router->Query(kCmdImageCalibrateCopy).IsEnabled());
    ASSERT_EQ(CalibrateScaling(*from, 4, 1, "mm", "sq mm"), 0);
    // Switched off before the second image is made, since that image would otherwise take over the
    // scaling at once and the copy would prove nothing.
    Opt(IntOpt::RetainCalibrations) = 0;
    CImageDoc* to = NewImage();
    ASSERT_TRUE(to);
    EXPECT_TRUE(router->Query(kCmdImageCalibrateCopy).IsEnabled());

    QStringList items;
    QString caption, first, second;
    // The dialog hooks are shared by all documents, so the present ones are kept to be put back
    // after the command.
    const CImageDocDialogs saved = CImageDoc::Dialogs();
    // Stands in for running the dialog: it notes the texts, picks both images by name, accepts and
    // returns at once, so the test does not wait for a user. The cast to a reference throws if
    // some other dialog turns up.
    CImageDoc::Dialogs().modal = [&](QDialog& dialog) {
        auto& d = dynamic_cast<CImageChooserDialog&>(dialog);
        d.show();
        caption = d.windowTitle();
        first = d.FirstLabel()->text();
        second = d.SecondLabel()->text();
        for (int i = 0; i < d.FirstList()->count(); ++i)
            items << d.FirstList()->itemText(i);
        d.FirstList()->setCurrentText(from->GetImageName());
        d.SecondList()->setCurrentText(to->GetImageName());
        d.accept();
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    const bool executed = router->Execute(kCmdImageCalibrateCopy);
    // Restored before the first assertion after the command. A failing ASSERT leaves the test, and
    // the hook holds references to local variables that would then be gone.
    CImageDoc::Dialogs() = saved;
    ASSERT_TRUE(executed);
    EXPECT_EQ(caption, "Copy Calibrations");
    EXPECT_EQ(first, "C&alibrations From:");
    EXPECT_EQ(second, "&Copy Calibrations to:");
    // Both images are on offer as the source, in the order in which they were made.
    EXPECT_EQ(items, (QStringList{from->GetImageName(), to->GetImageName()}));
    // Four pixels to 1 mm give 0.25, which can only have come through the copy.
    EXPECT_EQ(to->Calibration().Matrix()[0], 0.25);
    EXPECT_EQ(to->Calibration().distanceUnits, "mm");
    // The statement is recorded on the receiving image, with the source as its argument.
    EXPECT_TRUE(Script().contains(to->GetAutomationName() + ".CopyCalibrations(" + from->GetAutomationName() + ")"))
        << Script().toStdString();
}

} // namespace
