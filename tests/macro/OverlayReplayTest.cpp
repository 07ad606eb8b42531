// Overlay work done while recording, from macros' methods, the mouse and the menus,
// replays in a fresh program to the same image, planes and worksheet values.
#include "MacroFixture.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "framework/FrameworkHost.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "image/ImageView.h"
#include "image/OverlayFiltersDialog.h"
#include "pixels/TeskOverlay.h"
#include "worksheet/WorksheetDoc.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace {

QVariant Longs(std::initializer_list<int> values) { return testsupport::LongArray(values); }

// Bright objects on a dark ground: a ring, a blob on the border, two blobs a pixel apart,
// a C, and a few single pixels.
QString MakeImage(const QString& dir)
{
    QImage img(96, 72, QImage::Format_RGB888);
    img.fill(QColor(20, 20, 20));
    QPainter p(&img);
    // Without a pen drawRect fills exactly the given width and height; an outline would add a
    // pixel to each.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPoint(20, 20), 12, 12);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPoint(20, 20), 5, 5);
    p.setBrush(QColor(210, 210, 210));
    p.drawRect(0, 50, 14, 12);
    // The squares cover columns 40 to 49 and 51 to 60, so only column 50 stays dark between them.
    // Each has 10 x 10 = 100 pixels, the area expected further down.
    p.drawRect(40, 40, 10, 10);
    p.drawRect(51, 40, 10, 10);
    p.drawRect(70, 10, 16, 4);
    p.drawRect(70, 10, 4, 20);
    p.drawRect(70, 26, 16, 4);
    // The painter has to let go of the image before single pixels are set in it directly.
    p.end();
    for (const QPoint& at : {QPoint(90, 60), QPoint(60, 65), QPoint(35, 5)})
        img.setPixelColor(at, QColor(230, 230, 230));
    const QString path = dir + "/shapes.png";
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(img.save(path));
    return path;
}

// Everything a replay has to match, held as copies so that it outlives the documents it was read
// from. Cell values are compared exactly, with no tolerance.
struct Snapshot {
    std::vector<std::vector<std::uint8_t>> planes;
    std::vector<bool> shown;
    std::vector<KitColorRef> pixels;
    std::vector<double> cells;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(CImageDoc* doc, CWorksheetDoc* ws)
{
    Snapshot s;
    // A plane that doesn't exist is stored as an empty list, which differs from an existing plane
    // with no pixel set.
    for (int i = 0; i < kOverlayCount; ++i) {
        std::vector<std::uint8_t> bits;
        const CTeskOverlay* p = doc->PlaneAt(i);
        for (int y = 0; p && p->Exists() && y < p->Height(); ++y)
            for (int x = 0; x < p->Width(); ++x)
                bits.push_back(p->IsPixelSet(x, y));
        s.planes.push_back(bits);
        s.shown.push_back(p && p->Exists() && p->IsShown());
    }
    // KitGetPixel takes the row first and the column second, the reverse of IsPixelSet above.
    for (int y = 0; y < doc->GetHeight(); ++y)
        for (int x = 0; x < doc->GetWidth(); ++x)
            s.pixels.push_back(KitGetPixel(doc->GetBitmap()->Record(), y, x));
    // Columns 0 to 2 are A to C, the ones the test assigns its measurements to. Without a
    // worksheet no cells are stored.
    for (int c = 0; ws && c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            s.cells.push_back(ws->GetCellNumber(c, r));
    return s;
}

} // namespace

TEST_F(MacroTest, OverlayWorkReplaysInAFreshProgram)
{
    const QString image = MakeImage(dir);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CApplication& a = CApplication::Instance();
    // The measurements are chosen after the recording has started, so their setup belongs to the
    // recorded work too.
    for (int entry : {2, 3})
        ASSERT_EQ(a.DoNotCollectMeasurement(entry), 0);
    ASSERT_EQ(a.CollectMeasurement(11, "A"), 0); // Area
    ASSERT_EQ(a.CollectMeasurement(12, "B"), 0); // Average Intensity
    ASSERT_EQ(a.CollectMeasurement(33, "C"), 0); // Perimeter
    auto* img = qobject_cast<CImageAutomation*>(a.OpenImage(image));
    ASSERT_TRUE(img);
    CImageDoc& doc = img->Document();
    Flush();

    // Erosion then dilation from the menu's Overlay Filters dialog, plane 1 into plane 3.
    auto fromMenu = [&](int kind, int source, int destination, int iterations) {
        // The timer has to be queued before the command runs: Execute stays inside the modal
        // dialog, and the timer fires in that dialog's event loop, fills it in, applies and closes
        // it. The result is always 0, so whether the filter worked is left to the later plane
        // comparison.
        QTimer::singleShot(0, [&, kind, source, destination, iterations] {
            auto* dialog = qobject_cast<COverlayFiltersDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            // Kinds are picked by button id, while the plane lists count from 0: plane 3 is index
            // 2.
            dialog->Kinds()->button(kind)->click();
            dialog->Source()->setCurrentIndex(source - 1);
            dialog->Destination()->setCurrentIndex(destination - 1);
            dialog->Iterations()->setValue(iterations);
            dialog->EdgeSpeed()->setValue(3);
            dialog->ApplyButton()->click();
            dialog->reject();
        });
        doc.Activate();
        router->Execute(kCmdImageOverlayFilters);
        return 0;
    };
    // A stroke drawn in Overlay Draw Mode on plane 5.
    auto byMouse = [&] {
        // This option counts planes from 0, so 4 is the plane that the recorded statement calls 5.
        Opt(IntOpt::SourceOverlay) = 4;
        SetCurrentMouseMode(10);
        QWidget* vp = dynamic_cast<CImageView*>(doc.GetFirstView())->Viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(10, 60));
        // The moves are built by hand so that they carry the held left button: no button changes
        // during a move, but the left one is still down.
        for (const QPoint& at : {QPoint(30, 62), QPoint(50, 70)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), vp->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(50, 70));
        // The mouse mode is shared by the program, so it is put back for the steps that follow.
        SetCurrentMouseMode(0);
        return 0;
    };
    // The steps build on each other's planes, so their order matters. Calls number planes from 1,
    // while planes[] counts from 0: the comparison of planes[2] and planes[3] sets plane 3,
    // filtered through the menu, against plane 4, filtered by method calls with the same kinds,
    // iterations and speed. The wide line runs from x -20 to 120 on an image 96 pixels wide, so
    // both its ends lie outside.
    struct Step {
        const char* name;
        std::function<int()> run;
    } steps[] = {
        {"threshold", [&] { return img->IntensityThreshold(1, 1, Longs({128}), Longs({255})); }},
        {"erosion from the menu", [&] { return fromMenu(0, 1, 3, 2); }},
        {"dilation from the menu", [&] { return fromMenu(4, 3, 3, 2); }},
        {"erosion from a macro", [&] { return img->FilterOverlay(0, 1, 4, 2, 3); }},
        {"dilation from a macro", [&] { return img->FilterOverlay(4, 4, 4, 2, 3); }},
        {"the menu's plane is the macro's", [&] { return Take(&doc, nullptr).planes[2] == Take(&doc, nullptr).planes[3] ? 0 : 1; }},
        {"fill holes", [&] { return img->FilterOverlay(11, 1, 2, 1, 1); }},
        {"delete edge objects", [&] { return img->FilterOverlay(10, 2, 2, 1, 1); }},
        {"keep residues", [&] { return img->FilterOverlay(1, 2, 5, 6, 1); }},
        {"don't merge", [&] { return img->FilterOverlay(6, 5, 5, 3, 1); }},
        {"preserve shape erosion", [&] { return img->FilterOverlay(3, 1, 5, 4, 1); }},
        {"preserve shape dilation", [&] { return img->FilterOverlay(7, 5, 5, 4, 1); }},
        {"split objects", [&] { return img->FilterOverlay(2, 5, 5, 1, 1); }},
        {"dilate residues", [&] { return img->FilterOverlay(5, 5, 5, 1, 1); }},
        {"boundary", [&] { return img->FilterOverlay(9, 5, 5, 1, 1); }},
        {"delete residues", [&] { return img->FilterOverlay(8, 1, 1, 1, 1); }},
        {"a wide line", [&] { Opt(IntOpt::CursorWindowSize) = 2; return img->DrawLineOnOverlay(-20, 5, 120, 70, 2, true); }},
        {"a point", [&] { return img->DrawOnOverlay(60, 20, 2, true); }},
        {"an erased line", [&] { return img->DrawLineOnOverlay(0, 36, 95, 36, 2, false); }},
        {"a grid", [&] { return img->ApplyOverlayGrid(30, 20, 37, 31, 3, 2); }},
        {"a stroke by mouse", byMouse},
        {"and", [&] { return img->AndOverlays(1, 3, 4); }},
        {"or", [&] { return img->OrOverlays(2, 4, 4); }},
        {"xor", [&] { return img->XOrOverlays(4, 5, 5); }},
        {"not", [&] { return img->NotOverlay(3, 3); }},
        {"copy", [&] { return img->CopyOverlay(2, 1); }},
        {"hide", [&] { return img->HideOverlay(3); }},
        {"fill the square", [&] { return img->Fill(45, 45, 2, false, true, 150, 50, true); }},
        {"fill the C automatically", [&] { return img->Fill(72, 20, 2, false, false, 0, 60, true); }},
        {"burn plane 4 in", [&] { return img->AddOverlayToImage(4); }},
        {"mask with plane 2", [&] { return img->Mask(2); }},
        {"show all", [&] { return img->ShowAllOverlays(); }},
    };
    // Stops at the first step that fails, as those after it would work on the wrong planes.
    for (const Step& s : steps)
        ASSERT_EQ(s.run(), 0) << s.name << ": " << prompter.Texts().join(" | ").toStdString();
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    // Menu and mouse work must be recorded as the same statements a macro would use. Kind 0 from
    // plane 1 to plane 3 with two iterations and speed 3 becomes FilterOverlay(0, 1, 3, 2, 3), and
    // the press at (10, 60) becomes a line that starts and ends at that point.
    for (const char* call : {"FilterOverlay(0, 1, 3, 2, 3)", "FilterOverlay(4, 3, 3, 2, 3)", "DrawLineOnOverlay(10, 60, 10, 60, 5, TRUE)",
                             "ApplyOverlayGrid(30, 20, 37, 31, 3, 2)", "Fill(45, 45, 2, FALSE, 1, 150, 50, 1)", "Mask(2)"})
        EXPECT_TRUE(script.contains(call)) << call << "\n" << script.toStdString();

    auto* ws = qobject_cast<CWorksheetDoc*>(a.GetWorksheet());
    ASSERT_TRUE(ws);
    EXPECT_GT(ws->GetCellNumber(0, 0), 0);
    const Snapshot done = Take(&doc, ws);
    // Planes 1, 2, 3 and 5 need a fair number of set pixels, or the comparison after the replay
    // could be one of empty planes. Plane 4 is left out because burning it in removes it.
    for (int i : {0, 1, 2, 4})
        EXPECT_GT(std::count(done.planes[std::size_t(i)].begin(), done.planes[std::size_t(i)].end(), 1), 20) << i + 1;
    EXPECT_TRUE(done.planes[3].empty()) << "plane 4 was burnt in";
    EXPECT_EQ(ws->GetCellNumber(0, 0), 100) << "the square's area";

    // An ASSERT that fails inside a helper only leaves the helper; this wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(ReplayInFreshProgram("overlays.bas", script));
    EXPECT_TRUE(prompter.Texts().isEmpty()) << prompter.Texts().join(" | ").toStdString();
    // The documents are looked up again in the new program, since the earlier pointers belong to
    // the one that was recorded.
    auto* again = qobject_cast<CImageDoc*>(app->FindOpenDocument(image));
    ASSERT_TRUE(again);
    const Snapshot replayed = Take(again, qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc()));
    // Compared plane by plane, so that a failure names the plane that differs.
    for (int i = 0; i < kOverlayCount; ++i) {
        EXPECT_EQ(replayed.planes[std::size_t(i)], done.planes[std::size_t(i)]) << "plane " << i + 1;
        EXPECT_EQ(replayed.shown[std::size_t(i)], done.shown[std::size_t(i)]) << "plane " << i + 1;
    }
    EXPECT_EQ(replayed.pixels, done.pixels);
    EXPECT_EQ(replayed.cells, done.cells);
}
