// Calibrations set in their dialogs and measurements clicked on the image, at one zoom and
// scroll position, replay in a fresh program at another to the same planes, calibrations and
// worksheet values.
#include "MacroFixture.h"

#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "app/Application.h"
#include "basic/BasicValue.h"
#include "core/Recorder.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "image/CalibrateDistanceDialog.h"
#include "image/CalibrateIntensityDialog.h"
#include "image/ImageAutomation.h"
#include "image/ImageChooserDialog.h"
#include "image/ImageDoc.h"
#include "image/ImageView.h"
#include "pixels/TeskOverlay.h"
#include "worksheet/WorksheetDoc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// What a session leaves that a replay must give again.
struct Outcome {
    // There is one entry for each open image, in the order of the template's documents. It holds
    // the bits of plane 0 row by row and is empty if the image has no such plane.
    std::vector<std::vector<std::uint8_t>> planes;
    // An image without a distance calibration is entered as six zeros, so the entries still line
    // up with the images.
    std::vector<std::array<double, 6>> matrices;
    std::vector<std::vector<double>> tables;
    // Distance, area and intensity units are joined by slashes, as in "mm/sq mm/OD". Units that
    // were not set leave their place empty, as in "cm//".
    QStringList units;
    // These are the first six worksheet columns, or none at all if there is no worksheet.
    std::vector<std::vector<double>> columns;
    // The comparison is exact, with no tolerance for doubles: the replay has to arrive at the very
    // same values.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest calls this when a comparison fails. Planes, matrices and tables are not printed, so
// if just those differ, both sides look alike in the message.
void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << "units " << o.units.join(",").toStdString() << "; columns";
    for (const auto& c : o.columns) {
        *os << " [";
        for (double v : c)
            *os << v << ' ';
        *os << ']';
    }
}

class CalibrationReplayTest : public MacroTest {
public:
    // A grey ramp, so that every pixel tells its place by its value.
    QString MakeImage(const QString& name)
    {
        // The value is x + 2y, wrapped at 256. The pixel (10, 0) has 10 and (50, 20) has 90, the
        // two values the intensity calibration below must record.
        QImage img(200, 150, QImage::Format_Grayscale8);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x + 2 * y) % 256, (x + 2 * y) % 256, (x + 2 * y) % 256));
        const QString path = dir + "/" + name;
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Returns null if the image can't be opened. The window is shown and pending events are
    // handled before the caller starts clicking in it.
    CImageDoc* Open(const QString& path)
    {
        auto* a = qobject_cast<CImageAutomation*>(CApplication::Instance().OpenImage(path));
        if (!a)
            return nullptr;
        a->Show();
        Flush();
        return &a->Document();
    }
    static CImageView* ViewOf(CImageDoc* doc) { return dynamic_cast<CImageView*>(doc->GetFirstView()); }
    // The router is not told which document is meant, so the document is made active first. This
    // matters as soon as two images are open.
    void Command(CImageDoc* doc, int id)
    {
        doc->Activate();
        Flush();
        ASSERT_TRUE(router->Execute(id));
        Flush();
    }
    // Points are given in image coordinates and converted at the present zoom and scroll position,
    // so scenarios can name the same pixel at any zoom. A point scrolled out of view fails here,
    // since a click there could not reach the image.
    static void Click(CImageDoc* doc, const QPoint& image, Qt::MouseButton button = Qt::LeftButton)
    {
        CImageView* v = ViewOf(doc);
        ASSERT_TRUE(v);
        const QPoint client = v->ImageToClient(image);
        ASSERT_TRUE(v->Viewport()->rect().contains(client)) << image.x() << "," << image.y();
        QTest::mouseClick(v->Viewport(), button, Qt::NoModifier, client);
    }
    static void Key(CImageDoc* doc, Qt::Key key) { QTest::keyClick(ViewOf(doc)->Viewport(), key); }
    // Mode > Trace Measurement Mode, as the user chooses it.
    void TraceMode() { ASSERT_TRUE(router->Execute(kCmdModeTrace)); }
    // A zoom of 256 is actual size, so 512 is 2x, 384 is 1.5x and 128 is 0.5x. The frame is
    // restored and resized first because the scroll range depends on its size. The last check
    // catches a position that was cut back to that range.
    static void Zoom(CImageDoc* doc, int zoom, const QPoint& scroll)
    {
        CImageView* v = ViewOf(doc);
        ASSERT_TRUE(v);
        v->GetParentFrame()->showNormal();
        v->GetParentFrame()->resize(260, 220);
        Flush();
        v->SetZoom(zoom);
        v->ScrollTo(scroll);
        ASSERT_EQ(v->ScrollPosition(), scroll);
    }
    // Only these measurements, in columns A, B, ...
    static void CollectOnly(std::initializer_list<int> entries)
    {
        CApplication& a = CApplication::Instance();
        // Measurements chosen by an earlier scenario would otherwise still be collected and fill
        // columns of their own.
        for (int i = 0; i < 55; ++i)
            a.DoNotCollectMeasurement(i);
        int column = 0;
        // Columns follow the order of the list: {11, 12, 2} puts the area in A, the average
        // intensity in B and x in C.
        for (int e : entries)
            a.CollectMeasurement(e, QString(QChar('A' + column++)));
    }
    static void Set(QDialog* d, const char* edit, const QString& text) { d->findChild<QLineEdit*>(edit)->setText(text); }
    // The radio buttons are found by object name, so method 2 is the button called method2.
    static void Choose(QDialog* d, int method)
    {
        QTest::mouseClick(d->findChild<QRadioButton*>(QString("method%1").arg(method)), Qt::LeftButton);
    }
    static void Ok(QDialog* d)
    {
        d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        Flush();
    }

    Outcome Observe()
    {
        Outcome o;
        for (CDocument* d : app->ImageTemplate()->Documents()) {
            auto* doc = qobject_cast<CImageDoc*>(d);
            std::vector<std::uint8_t> bits;
            // An image without the plane leaves the list empty, which differs from a plane whose
            // pixels are all clear.
            if (const CTeskOverlay* p = doc->PlaneAt(0))
                for (int y = 0; y < doc->GetHeight(); ++y)
                    for (int x = 0; x < doc->GetWidth(); ++x)
                        bits.push_back(p->IsPixelSet(x, y));
            o.planes.push_back(bits);
            const CCalibration& c = doc->Calibration();
            o.matrices.push_back(c.IsXYCalibrated() ? c.Matrix() : std::array<double, 6>{});
            o.tables.push_back(c.IsIntensityCalibrated() ? c.Table() : std::vector<double>{});
            o.units << c.distanceUnits + "/" + c.areaUnits + "/" + c.intensityUnits;
        }
        if (auto* ws = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()))
            for (int col = 0; col < 6; ++col) {
                std::vector<double> values;
                // A cell without a number is entered as -1e300. NaN would not do, because it is
                // unequal to itself and two equal outcomes would compare as different.
                for (int r = 0; r < ws->GetColumnLength(col); ++r)
                    values.push_back(ws->IsCellNumber(col, r) ? ws->GetCellNumber(col, r) : -1e300);
                o.columns.push_back(values);
            }
        return o;
    }
    // A fresh program of the same user runs the script.
    void Replay(const QString& script)
    {
        const QString macro = WriteMacro("replay.bas", script);
        // The restart ends the first session and its documents, so callers must take the script
        // and the outcome before they call this.
        ASSERT_TRUE(RestartProgram());
        // A program of its own would count its Tally from 0.
        TheMeasurementContext().Catalogue()[kMeasTally].SetCount(0);
        ASSERT_EQ(app->runMacroFile(macro), 0);
        ASSERT_TRUE(WaitIdle());
    }
};

TEST_F(CalibrationReplayTest, RecordedCalibrationsAndClicksReplayAtAnotherZoom)
{
    struct Scenario {
        const char* name;
        std::function<void(CalibrationReplayTest&)> work;
        // Fragments the script must contain, in no particular order. Measurement clicks are
        // recorded in image coordinates, as in MeasurementRightClick(40, 30), so the replay does
        // not depend on zoom or scrolling.
        QStringList recorded;
        // What the session itself measured, worked out by hand.
        std::function<void(const Outcome&)> expect;
    };
    const Scenario scenarios[] = {
        {"dialogs, then a traced area at 2x, scrolled, with a click taken back",
         [](CalibrationReplayTest& t) {
             CImageDoc* doc = t.Open(t.MakeImage("ramp1.png"));
             ASSERT_TRUE(doc);
             t.Command(doc, kCmdImageCalibrateDistance);
             // The dialog is fetched from the document after the command has returned. It stays
             // open beside the image, which is why other steps can click in the image while a
             // dialog waits.
             auto* dist = qobject_cast<CalibrateDistanceDialog*>(doc->DistanceCalibrationDlg());
             ASSERT_TRUE(dist);
             // Method 2 relates a known length to a new one: 40 pixels become 10 mm, so a pixel is
             // 0.25 mm wide.
             Choose(dist, 2);
             Set(dist, "oldDistance", "40");
             Set(dist, "newDistance", "10");
             Set(dist, "distanceUnits", "mm");
             Set(dist, "areaUnits", "sq mm");
             Ok(dist);
             t.Command(doc, kCmdImageCalibrateIntensity);
             auto* inten = qobject_cast<CalibrateIntensityDialog*>(doc->IntensityCalibrationDlg());
             ASSERT_TRUE(inten);
             // Clicks made while the dialog is open choose the two grey values, 10 and 90, which
             // are then given the calibrated values 0 and 100.
             Click(doc, {10, 0});
             Click(doc, {50, 20});
             Set(inten, "calibrated1", "0");
             Set(inten, "calibrated2", "100");
             Set(inten, "units", "OD");
             Ok(inten);
             CollectOnly({11 /* Area */, 12 /* Average Intensity */, 2 /* x */});
             t.TraceMode();
             Zoom(doc, 512, {30, 20});
             for (const QPoint& p : {QPoint(20, 15), QPoint(60, 15), QPoint(77, 70)})
                 Click(doc, p);
             // Backspace takes back the click at (77, 70). The two clicks that follow complete the
             // rectangle, and the right click ends the measurement.
             Key(doc, Qt::Key_Backspace);
             for (const QPoint& p : {QPoint(60, 50), QPoint(20, 50)})
                 Click(doc, p);
             Click(doc, {40, 30}, Qt::RightButton);
         },
         {"CalibrateScaling(40.0000, 10.0000, \"mm\", \"sq mm\")", "CalibrateIntensity(10.0000, 90.0000",
          "MeasurementBackspace", "MeasurementRightClick(40, 30)"},
         [](const Outcome& o) {
             // The rectangle (20, 15) - (60, 50), outline included, of 0.25 mm pixels.
             ASSERT_EQ(o.columns.size(), 6u);
             // With the outline included the sides are 60 - 20 + 1 = 41 and 50 - 15 + 1 = 36
             // pixels. Each pixel covers 0.25 * 0.25 = 0.0625 sq mm, which makes 92.25.
             EXPECT_EQ(o.columns[0].back(), 41 * 36 * 0.0625);
             // The corners at x 20, 60, 60 and 20 give 5, 15, 15 and 5 mm, and a fifth row holds 5
             // again. Neither the click taken back nor the right click at x 40 has a row.
             EXPECT_EQ(o.columns[2], (std::vector<double>{5, 15, 15, 5, 5}));
             EXPECT_EQ(o.units[0], "mm/sq mm/OD");
         }},
        {"lines and an angle at 0.5x, Esc discarding the second measurement",
         [](CalibrationReplayTest& t) {
             CImageDoc* doc = t.Open(t.MakeImage("ramp2.png"));
             ASSERT_TRUE(doc);
             CollectOnly({1 /* Tally */, 6 /* Distance */, 5 /* Angle in Degrees */, 18 /* Cumulative Distance */});
             t.TraceMode();
             Zoom(doc, 128, {0, 0});
             // At half size one window pixel covers two image pixels, so the points that count
             // have even coordinates and come back from the window exactly. The last one, (70,
             // 140), is replaced by (60, 90) after the Backspace.
             for (const QPoint& p : {QPoint(50, 30), QPoint(130, 30), QPoint(130, 100), QPoint(70, 140)})
                 Click(doc, p);
             Key(doc, Qt::Key_Backspace);
             Click(doc, {60, 90});
             Click(doc, {180, 140}, Qt::RightButton);
             Click(doc, {45, 45});
             Click(doc, {100, 45});
             // Esc throws away the measurement begun with the two clicks before it, so the columns
             // must end after the four rows of the first one.
             Key(doc, Qt::Key_Escape);
         },
         {"MeasurementBackspace", "EndMeasurement"},
         [](const Outcome& o) {
             ASSERT_EQ(o.columns.size(), 6u);
             constexpr double none = -1e300;
             EXPECT_EQ(o.columns[0], (std::vector<double>{1, 2, 3, 4}));
             // From (50, 30) to (130, 30) is 80, on to (130, 100) is 70, and to (60, 90) it is 70
             // across and 10 up. The first point has no distance, so its cell is empty; the
             // cumulative column adds up to 80, 150 and about 220.7.
             EXPECT_EQ(o.columns[1], (std::vector<double>{none, 80, 70, std::hypot(70, 10)}));
             // The third point completes the angle at (130, 30), between the level line and the
             // upright one.
             EXPECT_EQ(o.columns[2][2], 90);
             EXPECT_EQ(o.columns[3], (std::vector<double>{none, 80, 150, 150 + std::hypot(70, 10)}));
         }},
        {"three points clicked in the dialog, copied to a second image, points measured there",
         [](CalibrationReplayTest& t) {
             CImageDoc* first = t.Open(t.MakeImage("ramp3.png"));
             CImageDoc* second = t.Open(t.MakeImage("ramp4.png"));
             ASSERT_TRUE(first && second);
             Zoom(first, 384, {10, 10});
             t.Command(first, kCmdImageCalibrateDistance);
             auto* dist = qobject_cast<CalibrateDistanceDialog*>(first->DistanceCalibrationDlg());
             ASSERT_TRUE(dist);
             Choose(dist, 3);
             // The points pair up with the edits in order: (10, 10) becomes (0, 0), (50, 12)
             // becomes (4.5, 1.25) and (12, 40) becomes (-0.5, 3).
             for (const QPoint& p : {QPoint(10, 10), QPoint(50, 12), QPoint(12, 40)})
                 Click(first, p);
             const char* calibrated[6] = {"calibratedX1", "calibratedY1", "calibratedX2",
                                          "calibratedY2", "calibratedX3", "calibratedY3"};
             const char* values[6] = {"0", "0", "4.5", "1.25", "-0.5", "3"};
             for (int i = 0; i < 6; ++i)
                 Set(dist, calibrated[i], values[i]);
             Set(dist, "distanceUnits", "cm");
             Ok(dist);
             // The hooks are kept and put back after the command. The replacement refers to local
             // variables of this scenario and must not be called once it has returned.
             const CImageDocDialogs saved = CImageDoc::Dialogs();
             CImageDoc::Dialogs().modal = [&](QDialog& dialog) {
                 // The cast to a reference throws if some other dialog comes up, so the scenario
                 // can't go on with the wrong one.
                 auto& d = dynamic_cast<CImageChooserDialog&>(dialog);
                 d.show();
                 d.FirstList()->setCurrentText(first->GetImageName());
                 d.SecondList()->setCurrentText(second->GetImageName());
                 d.accept();
                 return int(QDialog::Accepted);
             };
             t.Command(second, kCmdImageCalibrateCopy);
             CImageDoc::Dialogs() = saved;
             CollectOnly({2 /* x */, 3 /* y */});
             t.TraceMode();
             Zoom(second, 512, {15, 5});
             for (const QPoint& p : {QPoint(20, 20), QPoint(33, 47), QPoint(99, 60)})
                 Click(second, p);
             Click(second, {33, 47}, Qt::RightButton);
         },
         {"CalibrateXYThreePoints(", "CopyCalibrations(ramp3"},
         [](const Outcome& o) {
             ASSERT_EQ(o.matrices.size(), 2u);
             // Copying must carry over the matrix exactly, so the two are compared without a
             // tolerance.
             EXPECT_EQ(o.matrices[0], o.matrices[1]);
             EXPECT_EQ(o.units[1], "cm//");
             ASSERT_EQ(o.columns[0].size(), 3u);
             // (10, 10) lies at (0, 0) of the three points.
             EXPECT_NEAR(o.columns[0][0], o.matrices[1][0] * 20 + o.matrices[1][1] * 20 + o.matrices[1][2], 1e-9);
             // The matrix maps a pixel to m[0] * x + m[1] * y + m[2]. The first calibration point
             // was assigned x 0, so (10, 10) must give 0; the tolerance allows for rounding in
             // solving for the matrix.
             EXPECT_NEAR(o.matrices[1][0] * 10 + o.matrices[1][1] * 10 + o.matrices[1][2], 0, 1e-9);
         }},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(CRecorder::Instance().StartRecording());
        Flush();
        s.work(*this);
        CRecorder::Instance().StopRecording();
        const QString script = CRecorder::Instance().Script();
        for (const QString& part : s.recorded)
            EXPECT_TRUE(script.contains(part)) << part.toStdString() << "\n" << script.toStdString();
        // The outcome is taken while the session's documents are still open, and checked against
        // the hand-made values first. Otherwise a replay that repeats a wrong result would pass.
        const Outcome recorded = Observe();
        s.expect(recorded);
        EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();

        Replay(script);
        EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
        EXPECT_EQ(Observe(), recorded);
        prompter.shown.clear();
        // With the modified flags cleared, closing has no changes to ask about. The next scenario
        // then starts without documents, and Observe sees just the images that scenario opens.
        for (CDocument* d : app->DocManager().Documents())
            d->SetModifiedFlag(false);
        app->DocManager().CloseAllDocuments();
        Flush();
    }
}

} // namespace
