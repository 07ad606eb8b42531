// Tracking runs started from the tracking dialog, by a click and drag with quick start and by
// its Start button, record TrackEdge and TrackLine, and the recorded macro tracks the same
// paths into the same planes and worksheet rows in a fresh program.
#include "MacroFixture.h"
#include "PlanePixels.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "image/ImageView.h"
#include "image/TrackingDialog.h"
#include "pixels/TeskOverlay.h"
#include "worksheet/WorksheetDoc.h"

#include <QApplication>
#include <QButtonGroup>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

namespace {

// A bright disc, a bright line and a noisy step.
QString MakeImage(const QString& dir)
{
    // The disc spans x and y from about 10 to 38, so the point (38, 24) that the drag starts from
    // lies on its right edge.
    QImage img(96, 72, QImage::Format_RGB888);
    img.fill(QColor(20, 20, 20));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPoint(24, 24), 14, 14);
    p.end();
    // The line is one pixel thick and covers x from 4 to 91, 88 pixels in row 60, below the disc
    // and the step.
    for (int x = 4; x < 92; ++x)
        img.setPixelColor(x, 60, QColor(220, 220, 220));
    for (int y = 0; y < 50; ++y)
        for (int x = 60; x < 96; ++x) {
            // The noise comes from x and y alone, so the picture is the same on each run. It adds
            // -10 to 10, which gives 30 to 50 left of x = 75 and 160 to 180 from there on, so the
            // step stays clear of the noise.
            const int v = (x < 75 ? 40 : 170) + (x * 7 + y * 13) % 21 - 10;
            img.setPixelColor(x, y, QColor(v, v, v));
        }
    const QString path = dir + "/tracks.png";
    EXPECT_TRUE(img.save(path));
    return path;
}

struct Snapshot {
    std::vector<planetest::Pixels> planes;
    std::vector<double> cells;
    bool operator==(const Snapshot&) const = default;
};

// A plane that is missing or does not exist still adds an empty entry, which keeps the index in
// planes equal to the plane's index in the document.
Snapshot Take(CImageDoc* doc, CWorksheetDoc* ws)
{
    Snapshot s;
    for (int i = 0; i < kOverlayCount; ++i) {
        const CTeskOverlay* p = doc->PlaneAt(i);
        s.planes.push_back(p && p->Exists() ? planetest::SetPixels(*p) : planetest::Pixels{});
    }
    // The three columns are x, y and the cumulative distance. Without a worksheet cells stays
    // empty, so a replay that made none fails the comparison instead of crashing here.
    for (int c = 0; ws && c < 3; ++c)
        for (int r = 0; r < ws->GetColumnLength(c); ++r)
            s.cells.push_back(ws->GetCellNumber(c, r));
    return s;
}

} // namespace

TEST_F(MacroTest, TrackingRunsReplayInAFreshProgram)
{
    const QString image = MakeImage(dir);
    Opt(IntOpt::TrackingSpeed) = 100;
    Opt(IntOpt::TrackingStability) = 50;
    Opt(IntOpt::BlackOnWhite) = 0;
    Opt(IntOpt::GridSampling) = 0;
    Opt(IntOpt::SamplingFrequency) = 1;
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CApplication& a = CApplication::Instance();
    ASSERT_EQ(a.CollectMeasurement(18, "C"), 0); // Cumulative Distance beside x and y
    auto* img = qobject_cast<CImageAutomation*>(a.OpenImage(image));
    ASSERT_TRUE(img);
    CImageDoc& doc = img->Document();
    Flush();
    QWidget* vp = dynamic_cast<CImageView*>(doc.GetFirstView())->Viewport();

    // The plane is chosen before the command opens the dialog. It counts from 0 here but from 1 in
    // the macro, so plane 0 is recorded as TrackEdge(1, ...).
    auto open = [&](bool edge, int plane) {
        Opt(IntOpt::SourceOverlay) = plane;
        doc.Activate();
        router->Execute(edge ? kCmdMeasurementsTrackEdges : kCmdMeasurementsTrackLines);
        Flush();
        return qobject_cast<CTrackingDialog*>(doc.TrackingDlg());
    };
    // Returns 0 once the document has no tracking dialog left; the steps pass this on as their own
    // result.
    auto close = [&](CTrackingDialog* d) {
        QTest::mouseClick(d->Button(CTrackingDialog::kClose), Qt::LeftButton);
        Flush();
        return doc.TrackingDlg() ? 1 : 0;
    };
    // Quick start: a click on the disc's right edge and a drag upwards.
    auto dragOnDisc = [&] {
        Opt(IntOpt::TrackingQuckStart) = 1;
        CTrackingDialog* d = open(true, 0);
        if (!d)
            return 1;
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(38, 24));
        // No button changes during a move, hence NoButton, but the left one is passed as held so
        // that the event counts as a drag. The way from (38, 24) to (38, 10) is recorded as
        // direction 0, -1.
        QMouseEvent move(QEvent::MouseMove, QPointF(38, 10), vp->mapToGlobal(QPointF(38, 10)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(38, 10));
        Opt(IntOpt::TrackingQuckStart) = 0;
        return close(d);
    };
    // Typed in and started by the button.
    auto startTyped = [&](bool edge, int plane, const char* x, const char* y, int direction) {
        CTrackingDialog* d = open(edge, plane);
        if (!d)
            return 1;
        d->XEdit()->setText(x);
        d->YEdit()->setText(y);
        // Button 0 is recorded as direction 0, -1 and button 2 as 1, 0.
        QTest::mouseClick(d->Directions()->button(direction), Qt::LeftButton);
        QTest::mouseClick(d->Button(CTrackingDialog::kStart), Qt::LeftButton);
        return close(d);
    };
    struct Step {
        const char* name;
        std::function<int()> run;
    } steps[] = {
        {"the disc by a drag", dragOnDisc},
        {"the line by Start", [&] { return startTyped(false, 1, "4", "60", 2); }},
        {"the noisy step by Start", [&] { return startTyped(true, 2, "75", "45", 0); }},
    };
    // The steps run in order, each into its own plane; the first failure ends the test and shows
    // what the program prompted.
    for (const Step& s : steps)
        ASSERT_EQ(s.run(), 0) << s.name << ": " << prompter.Texts().join(" | ").toStdString();
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    for (const char* call : {"TrackEdge(1, 38, 24, 0, -1)", "TrackLine(2, 4, 60, 1, 0)", "TrackEdge(3, 75, 45, 0, -1)"})
        EXPECT_TRUE(script.contains(call)) << call << "\n" << script.toStdString();

    auto* ws = qobject_cast<CWorksheetDoc*>(a.GetWorksheet());
    ASSERT_TRUE(ws);
    const Snapshot done = Take(&doc, ws);
    // Guards the comparison below, which two empty planes would pass as well.
    for (int i : {0, 1, 2})
        EXPECT_GT(done.planes[std::size_t(i)].size(), 40u) << i + 1;
    // The line's path: x and y of every point, its length in the path's first row.
    EXPECT_GT(ws->GetColumnLength(0), 80 + 40);

    // A fatal failure inside the helper would only leave the helper; the macro ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("tracks.bas", script));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    auto* again = qobject_cast<CImageDoc*>(app->FindOpenDocument(image));
    ASSERT_TRUE(again);
    const Snapshot replayed = Take(again, qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()));
    // Planes that no step drew into are compared too, so a replay that tracks into the wrong plane
    // fails.
    for (int i = 0; i < kOverlayCount; ++i)
        EXPECT_EQ(replayed.planes[std::size_t(i)], done.planes[std::size_t(i)]) << "plane " << i + 1;
    EXPECT_EQ(replayed.cells, done.cells);
}
