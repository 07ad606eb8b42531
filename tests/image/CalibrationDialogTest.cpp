// The two calibration dialogs in the program: opened from their commands on the active
// image, filled by clicks on the image view, applied through the image's methods.
#include "MeasureFixture.h"

#include "core/MessageIds.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "image/CalibrateDistanceDialog.h"
#include "image/CalibrateIntensityDialog.h"
#include "image/CalibrationCommands.h"
#include "image/ImageView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Drives the intensity and distance calibration dialogs from outside: a command opens one on an
// image, mouse clicks on the image view or typed texts fill its edits, and OK hands the values to
// the image's calibration. Results are read back from the edits, the prompter's messages and
// beeps, the worksheet, the recorded script and the document. Mouse mode, options, menu lock and
// recorder belong to the whole program, not to a dialog, so SetUp puts mouse mode and the display
// option at known values. Dialog pointers hold only until the dialog closes; after that the tests
// ask the document again.
class CalibrationDialogTest : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        // Real image windows, whose clicks go by mouse mode.
        CImageView::RegisterTemplate(app->ImageTemplate());
        // Mode 0 and a display option of 0 are the state from before a dialog, which the first
        // test expects to find again after reject.
        app->SetMouseMode(0);
        Opt(IntOpt::DisplayUnCal) = 0;
    }
    // Runs a command of the main menu on `doc`'s window.
    void Command(CImageDoc* doc, int id)
    {
        // Execute takes only a command id, so the target image has to be the active one before it
        // runs. A failed ASSERT here leaves just this helper, which is why callers check the
        // dialog pointer themselves.
        doc->Activate();
        Flush();
        ASSERT_TRUE(app->MainFrame()->Router()->Execute(id));
        Flush();
    }
    static void ClickImage(CImageDoc* doc, const QPoint& image)
    {
        // The cast succeeds only for views made as CImageView, hence the template registration in
        // SetUp.
        auto* view = dynamic_cast<CImageView*>(doc->GetFirstView());
        ASSERT_TRUE(view);
        // Tests give image pixels; the view converts them to client coordinates. Points beyond the
        // image may be passed too, to click beside it.
        QTest::mouseClick(view->Viewport(), Qt::LeftButton, Qt::NoModifier, view->ImageToClient(image));
    }
    static QLineEdit* Edit(QDialog* dlg, const QString& name) { return dlg->findChild<QLineEdit*>(name); }
    bool messagesContain(const QString& part) const
    {
        // Looks through every message shown so far, not just the last one.
        for (const auto& s : prompter.shown)
            if (s.text.contains(part))
                return true;
        return false;
    }
    template <class Dialog>
    static void Choose(Dialog* dlg, int method)
    {
        // The word template is needed because the type of dlg depends on the template parameter.
        // The buttons are found by object name, method0 and up.
        auto* b = dlg->template findChild<QRadioButton*>(QString("method%1").arg(method));
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void Ok(QDialog* dlg)
    {
        auto* box = dlg->findChild<QDialogButtonBox*>();
        ASSERT_TRUE(box);
        // OK may close the dialog, so after this call a test should ask the document for it before
        // using its pointer again.
        box->button(QDialogButtonBox::Ok)->click();
        Flush();
    }
    static CalibrateIntensityDialog* IntensityDialog(CImageDoc* doc)
    {
        // A null result is how the tests see that no intensity dialog is open on the image.
        return qobject_cast<CalibrateIntensityDialog*>(doc->IntensityCalibrationDlg());
    }
    static CalibrateDistanceDialog* DistanceDialog(CImageDoc* doc)
    {
        return qobject_cast<CalibrateDistanceDialog*>(doc->DistanceCalibrationDlg());
    }
};

TEST_F(CalibrationDialogTest, TheIntensityDialogWorksOnItsImageAndLocksTheRest)
{
    // This second image is never calibrated; it shows what happens to the windows that the dialog
    // does not work on.
    CImageDoc* other = NewImage();
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc && other);
    Command(doc, kCmdImageCalibrateIntensity);
    CalibrateIntensityDialog* dlg = IntensityDialog(doc);
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    // The first opening of the run on an uncalibrated image.
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method0")->isChecked());
    EXPECT_EQ(Edit(dlg, "uncalibrated1")->text(), "0");
    EXPECT_EQ(Edit(dlg, "uncalibrated2")->text(), "255");
    EXPECT_EQ(Edit(dlg, "calibrated1")->text(), "0");
    EXPECT_EQ(Edit(dlg, "calibrated2")->text(), "255");
    EXPECT_EQ(Edit(dlg, "uncalibratedColumn")->text(), "A");
    EXPECT_EQ(Edit(dlg, "calibratedColumn")->text(), "B");
    // Method 0 needs no values, so their edits are disabled while the units can still be typed.
    EXPECT_FALSE(Edit(dlg, "uncalibrated1")->isEnabled());
    EXPECT_TRUE(Edit(dlg, "units")->isEnabled());
    // The dialog takes over the mouse mode, 5 here and 4 for distance, and turns on the display of
    // uncalibrated values while it is open.
    EXPECT_EQ(app->GetMouseMode(), 5);
    EXPECT_EQ(Opt(IntOpt::DisplayUnCal), 1);
    // Menus grey, the other image's window disabled, this image cannot close.
    EXPECT_TRUE(CMenuLockGuard::IsLocked());
    // The result is ignored because the command is expected to be refused: no distance dialog
    // appears and the prompter beeps once.
    app->MainFrame()->Router()->Execute(kCmdImageCalibrateDistance);
    EXPECT_EQ(DistanceDialog(doc), nullptr);
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_FALSE(other->FirstViewFrame()->isEnabled());
    EXPECT_TRUE(doc->FirstViewFrame()->isEnabled());
    // Closing is refused as well. The beep count adds up, so this second refusal makes it 2.
    doc->OnCloseDocument();
    Flush();
    EXPECT_EQ(prompter.beeps, 2);
    EXPECT_TRUE(app->ImageTemplate()->Documents().contains(doc));

    // Cancelling must give back everything taken at opening: mouse mode, display option, menus and
    // the other window.
    dlg->reject();
    Flush();
    EXPECT_EQ(IntensityDialog(doc), nullptr);
    EXPECT_EQ(app->GetMouseMode(), 0);
    EXPECT_EQ(Opt(IntOpt::DisplayUnCal), 0);
    EXPECT_FALSE(CMenuLockGuard::IsLocked());
    EXPECT_TRUE(other->FirstViewFrame()->isEnabled());
}

TEST_F(CalibrationDialogTest, ClicksFillIntensityOneThenTwoAndOkCalibrates)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    // Three single pixels with different greys, so that the text of an edit tells which click
    // filled it.
    Grey(doc, 2, 2, 2, 2, 40);
    Grey(doc, 5, 5, 5, 5, 200);
    Grey(doc, 7, 7, 7, 7, 90);
    Command(doc, kCmdImageCalibrateIntensity);
    CalibrateIntensityDialog* dlg = IntensityDialog(doc);
    ASSERT_TRUE(dlg);
    // The lambda copies the pointer, so it speaks for this first dialog only and must not be used
    // after dlg is set to the next one.
    auto note = [dlg] { return dlg->findChild<QLabel*>("note")->text(); };
    EXPECT_TRUE(note().endsWith("Uncalibrated Intensity 1")) << note().toStdString();

    // The first click also leaves method 0 for method 1, which enables the calibrated values.
    ClickImage(doc, {2, 2});
    EXPECT_EQ(Edit(dlg, "uncalibrated1")->text(), "40");
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method1")->isChecked());
    EXPECT_TRUE(Edit(dlg, "calibrated1")->isEnabled());
    EXPECT_TRUE(note().endsWith("Intensity 2"));
    ClickImage(doc, {5, 5});
    EXPECT_EQ(Edit(dlg, "uncalibrated2")->text(), "200");
    EXPECT_TRUE(note().endsWith("Intensity 1"));
    // The target alternates, so the third click returns to value 1: 40 becomes 90 while the 200 in
    // value 2 stays.
    ClickImage(doc, {7, 7});
    EXPECT_EQ(Edit(dlg, "uncalibrated1")->text(), "90");
    EXPECT_EQ(Edit(dlg, "uncalibrated2")->text(), "200");
    // A click beside the image changes nothing.
    ClickImage(doc, {kWidth + 3, 1});
    EXPECT_EQ(Edit(dlg, "uncalibrated1")->text(), "90");

    // An empty value keeps the dialog open and says what it needs.
    Edit(dlg, "calibrated1")->setText("");
    Ok(dlg);
    // An ASSERT, because the lines below go on using dlg and need the same dialog still open.
    ASSERT_EQ(IntensityDialog(doc), dlg);
    EXPECT_EQ(prompter.shown.back().text, "Please enter a number.");
    Edit(dlg, "calibrated1")->setText("1.5");
    Edit(dlg, "calibrated2")->setText("7");
    Edit(dlg, "units")->setText("OD");
    // Recording starts after the refused OK, so the script can only hold the accepted one.
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Ok(dlg);
    EXPECT_EQ(IntensityDialog(doc), nullptr);
    const CCalibration& c = doc->Calibration();
    ASSERT_TRUE(c.IsIntensityCalibrated());
    // The two pairs are 90 to 1.5 and 200 to 7, and the table must hit both exactly.
    EXPECT_DOUBLE_EQ(c.Table()[90], 1.5);
    EXPECT_DOUBLE_EQ(c.Table()[200], 7);
    EXPECT_EQ(c.intensityUnits, "OD");
    EXPECT_EQ(c.intensityMethod, 1);
    EXPECT_TRUE(Script().contains(".CalibrateIntensity(90.0000, 200.0000, 1.5000, 7.0000, \"OD\")"))
        << Script().toStdString();
    CRecorder::Instance().StopRecording();

    // The next opening starts from what was applied, and shows the calibration's values.
    Command(doc, kCmdImageCalibrateIntensity);
    dlg = IntensityDialog(doc);
    ASSERT_TRUE(dlg);
    // 90 instead of the default 0 shows that the values come from the applied calibration.
    EXPECT_EQ(Edit(dlg, "uncalibrated1")->text(), "90");
    EXPECT_EQ(Edit(dlg, "calibrated2")->text(), "7");
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method1")->isChecked());
    dlg->reject();
}

TEST_F(CalibrationDialogTest, WorksheetColumnsCollectClicksAndMustMatchInLength)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Grey(doc, 1, 1, 1, 1, 10);
    Grey(doc, 3, 1, 3, 1, 20);
    Grey(doc, 5, 1, 5, 1, 40);
    Command(doc, kCmdImageCalibrateIntensity);
    CalibrateIntensityDialog* dlg = IntensityDialog(doc);
    ASSERT_TRUE(dlg);
    // Method 2 swaps the enabled edits: column names instead of single values.
    Choose(dlg, 2);
    EXPECT_TRUE(Edit(dlg, "uncalibratedColumn")->isEnabled());
    EXPECT_FALSE(Edit(dlg, "uncalibrated1")->isEnabled());
    ASSERT_EQ(Worksheet(), nullptr);
    for (int x : {1, 3, 5})
        ClickImage(doc, {x, 1});
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws) << "made for the first click";
    // Each click appended one row to column A, giving 10, 20, 40, so row 2 holds 40.
    EXPECT_EQ(ws->GetColumnLength(0), 3);
    EXPECT_EQ(ws->GetCellNumber(0, 2), 40);
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method2")->isChecked());

    // Column B gets two values against three in column A, which OK must refuse without closing.
    ws->PutCellNumber(1, 0, 1.0);
    ws->PutCellNumber(1, 1, 3.0);
    Ok(dlg);
    EXPECT_EQ(IntensityDialog(doc), dlg);
    EXPECT_EQ(ShownCount(prompter, kMsgColumnLengths), 1);
    // A column name the worksheet does not have is told as it was typed.
    Edit(dlg, "calibratedColumn")->setText("Z9");
    Ok(dlg);
    EXPECT_EQ(IntensityDialog(doc), dlg);
    EXPECT_EQ(ShownCount(prompter, kMsgBadColumnName), 1);
    EXPECT_TRUE(messagesContain("'Z9'"));
    // Lower case is accepted: the last OK below succeeds with this name for column B.
    Edit(dlg, "calibratedColumn")->setText("b");
    // A click checks its column's name before anything is written.
    Edit(dlg, "uncalibratedColumn")->setText("9");
    // An accepted click would have made a fourth row; the length of 3 shows that nothing was
    // written.
    ClickImage(doc, {2, 2});
    EXPECT_EQ(ShownCount(prompter, kMsgBadColumnName), 2);
    EXPECT_EQ(ws->GetColumnLength(0), 3);
    Edit(dlg, "uncalibratedColumn")->setText("A");

    // The third value evens the lengths. The pairs are now 10 to 1, 20 to 3 and 40 to 4.
    ws->PutCellNumber(1, 2, 4.0);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Ok(dlg);
    EXPECT_EQ(IntensityDialog(doc), nullptr);
    const CCalibration& c = doc->Calibration();
    ASSERT_TRUE(c.IsIntensityCalibrated());
    // Between points the table is linear: 15 lies halfway from 10 to 20 and gives (1 + 3) / 2 = 2,
    // and 30 lies halfway from 20 to 40 and gives (3 + 4) / 2 = 3.5.
    EXPECT_DOUBLE_EQ(c.Table()[15], 2.0);
    EXPECT_DOUBLE_EQ(c.Table()[30], 3.5);
    EXPECT_EQ(c.intensityMethod, 2);
    EXPECT_TRUE(doc->IsModified());
    // Calibrating from worksheet columns changes the image but leaves no calibration call in the
    // script.
    EXPECT_FALSE(Script().contains("Calibrate")) << Script().toStdString();
}

TEST_F(CalibrationDialogTest, DistanceClicksFillTheMethodsOldValues)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    Command(doc, kCmdImageCalibrateDistance);
    CalibrateDistanceDialog* dlg = DistanceDialog(doc);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(app->GetMouseMode(), 4);
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method0")->isChecked());
    EXPECT_EQ(Edit(dlg, "oldDistance")->text(), "100");
    EXPECT_EQ(Edit(dlg, "newDistance")->text(), "100");
    EXPECT_EQ(Edit(dlg, "uncalibratedX2")->text(), "100");
    EXPECT_FALSE(Edit(dlg, "oldX")->isEnabled());

    // Raw pixels: a click switches to the translation and fills the old point.
    ClickImage(doc, {6, 7});
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method1")->isChecked());
    EXPECT_EQ(Edit(dlg, "oldX")->text(), "6");
    EXPECT_EQ(Edit(dlg, "oldY")->text(), "7");
    EXPECT_TRUE(Edit(dlg, "oldX")->isEnabled());
    EXPECT_FALSE(Edit(dlg, "oldDistance")->isEnabled());

    // Rescaling: pairs of clicks; the second of a pair gives the distance.
    Choose(dlg, 2);
    EXPECT_TRUE(Edit(dlg, "oldDistance")->isEnabled());
    ClickImage(doc, {1, 1});
    EXPECT_EQ(Edit(dlg, "oldDistance")->text(), "0");
    // The handler is called directly because a mouse click beside the image is ignored. The
    // distance is the root of 30 x 30 + 40 x 40, which is 50.
    dlg->OnImageClick({31, 41}); // (30, 40) away: beyond this small image
    EXPECT_EQ(Edit(dlg, "oldDistance")->text(), "50");
    // A third click opens a new pair, so the distance falls back to 0 until its partner comes.
    ClickImage(doc, {2, 2});
    EXPECT_EQ(Edit(dlg, "oldDistance")->text(), "0");

    // Three points: the clicks go to points 1, 2, 3 and then 1 again.
    Choose(dlg, 3);
    const QPoint clicks[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    for (const QPoint& p : clicks)
        ClickImage(doc, p);
    // The fourth click overwrote point 1, (1, 2) with (7, 8); points 2 and 3 keep their clicks.
    EXPECT_EQ(Edit(dlg, "uncalibratedX1")->text(), "7");
    EXPECT_EQ(Edit(dlg, "uncalibratedY1")->text(), "8");
    EXPECT_EQ(Edit(dlg, "uncalibratedX2")->text(), "3");
    EXPECT_EQ(Edit(dlg, "uncalibratedX3")->text(), "5");
    dlg->reject();
    Flush();
    EXPECT_EQ(app->GetMouseMode(), 0);

    // The click index belongs to the program run, not to the dialog.
    Command(doc, kCmdImageCalibrateDistance);
    dlg = DistanceDialog(doc);
    ASSERT_TRUE(dlg);
    Choose(dlg, 3);
    // The four clicks above ended on point 1, so the first click in this new dialog goes to point
    // 2.
    ClickImage(doc, {9, 9});
    EXPECT_EQ(Edit(dlg, "uncalibratedX2")->text(), "9");
    dlg->reject();
}

TEST_F(CalibrationDialogTest, TheDistanceDialogShowsAndAppliesTheScale)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    // 50 pixels are 10 mm, so one pixel is 0.2 mm.
    ASSERT_EQ(CalibrateScaling(*doc, 50, 10, "mm", "sq mm"), 0);
    Command(doc, kCmdImageCalibrateDistance);
    CalibrateDistanceDialog* dlg = DistanceDialog(doc);
    ASSERT_TRUE(dlg);
    // An image that already has a scale opens on method 3, with the calibrated edits computed from
    // it: 100 x 0.2 = 20.
    EXPECT_TRUE(dlg->findChild<QRadioButton*>("method3")->isChecked());
    EXPECT_EQ(Edit(dlg, "oldDistance")->text(), "100");
    EXPECT_EQ(Edit(dlg, "newDistance")->text(), "20");
    EXPECT_EQ(Edit(dlg, "calibratedX2")->text(), "20");
    EXPECT_EQ(Edit(dlg, "distanceUnits")->text(), "mm");

    Choose(dlg, 2);
    Edit(dlg, "oldDistance")->setText("10");
    Edit(dlg, "newDistance")->setText("2.5");
    Edit(dlg, "distanceUnits")->setText("um");
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Ok(dlg);
    EXPECT_EQ(DistanceDialog(doc), nullptr);
    // 2.5 / 10 = 0.25 per pixel replaces the old scale instead of multiplying it. The scales are
    // elements 0 and 4 of the matrix.
    EXPECT_EQ(doc->Calibration().Matrix(), (std::array<double, 6>{0.25, 0, 0, 0, 0.25, 0}));
    EXPECT_EQ(doc->Calibration().distanceUnits, "um");
    // Only the distance units were edited, so the area units stay as they were.
    EXPECT_TRUE(Script().contains(".CalibrateScaling(10.0000, 2.5000, \"um\", \"sq mm\")")) << Script().toStdString();
    CRecorder::Instance().StopRecording();
    // Applying the dialog is one undoable step, which brings back 0.2.
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_EQ(doc->Calibration().Matrix(), (std::array<double, 6>{0.2, 0, 0, 0, 0.2, 0}));

    // Three points that lie on a line are refused and the dialog stays for a correction.
    Command(doc, kCmdImageCalibrateDistance);
    dlg = DistanceDialog(doc);
    ASSERT_TRUE(dlg);
    // Points (10, 10), (20, 20) and (30, 30) lie on one line. No Choose is needed, since the scale
    // is back and the dialog opens on method 3 as above.
    for (int i = 1; i <= 3; ++i) {
        Edit(dlg, QString("uncalibratedX%1").arg(i))->setText(QString::number(10 * i));
        Edit(dlg, QString("uncalibratedY%1").arg(i))->setText(QString::number(10 * i));
    }
    Ok(dlg);
    EXPECT_EQ(DistanceDialog(doc), dlg);
    EXPECT_EQ(ShownCount(prompter, kMsgColinear), 1);
    // What was refused is not kept as the image's reference points.
    EXPECT_EQ(doc->Calibration().referencePoints[1], (CIntPoint{100, 0}));
    // Moving point 3 to (30, 70) takes it off the line, and the same dialog can now be applied.
    Edit(dlg, "uncalibratedY3")->setText("70");
    Ok(dlg);
    EXPECT_EQ(DistanceDialog(doc), nullptr);
    EXPECT_EQ(doc->Calibration().referencePoints[2], (CIntPoint{30, 70}));
    EXPECT_TRUE(doc->Calibration().IsXYCalibrated());
}

} // namespace
