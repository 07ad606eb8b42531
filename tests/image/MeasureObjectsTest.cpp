/*
 * Checks measuring and counting of objects in an image overlay, from the thresholded plane to the
 * worksheet cells. Threshold fills a bit plane, Select picks the values wanted, and MeasureObjects
 * labels the plane and writes a row for each object while the sheet has room. The labels it leaves
 * serve GetNumberOfObjectAt, EliminateObject and EliminateObjectAt; CountObjects drops them.
 * Threshold, SetBits, PlaneBit and the overlay options count planes from 0, whereas MeasureObjects
 * and CountObjects take overlay numbers from 1. The order of the selection decides the column:
 * after Select({32, 13}) entry 32 goes to column 0 and entry 13 to column 1.
 */
#include "MeasureFixture.h"

#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/MainFrame.h"
#include "analysis/AnalysisThreads.h"
#include "kit/KitFileFormats.h"
#include "worksheet/WorksheetView.h"

#include "ThrottleScope.h"

#include <QPointer>
#include <QTabBar>
#include <QSignalSpy>
#include <QTimer>

#include <cmath>
#include <numbers>
#include <random>

namespace {

// The expected perimeters are built from whole steps and multiples of this length: the six-pixel
// object gives 2 + 4 * 1.41421, about 7.657.
constexpr double kRoot2 = std::numbers::sqrt2;

TEST_F(MeasureTest, MeasureObjectsFillsTheDataSheetWithTheSelectedColumns)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Threshold(doc, 0), 0);
    EXPECT_EQ(SetBits(doc, 0), 6 + 1 + 4);
    Select({kMeasObjectCount, 32 /* Number of Pixels */, 13 /* CM Binary X */, 12 /* Average Intensity */,
            33 /* Perimeter */});
    // There must be no worksheet yet, or finding one after the run would not prove that measuring
    // created it.
    ASSERT_EQ(Worksheet(), nullptr);

    EXPECT_EQ(MeasureObjects(*doc, 1), 3);

    // The worksheet is made for the values, with the headings of the selection.
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws);
    const SheetModel& book = ws->GetBook();
    EXPECT_EQ(book.columnHeading(0), "A\nObj Count\n(--)");
    EXPECT_EQ(book.columnHeading(1), "B\n# Pixels\n(--)");
    EXPECT_EQ(book.columnHeading(2), "C\nCMBin x\n(pixels)");
    EXPECT_EQ(book.columnHeading(3), "D\nAvg Inten\n(graylev)");
    EXPECT_EQ(book.columnHeading(4), "E\nPerim\n(pixels)");
    // Five entries fill columns 0 to 4, so the sixth column keeps just its letter as heading.
    EXPECT_EQ(book.columnHeading(5), "F");
    // One entry per object in label order, which is also the row order. The first column is left
    // out because it has the same value in every row.
    struct Row {
        double pixels, cmX, intensity, perimeter;
    } const rows[] = {
        {6, 2, 200, 2 + 4 * kRoot2}, // Σx = 12 over 6
        {1, 10, 150, 2 * kRoot2},
        {4, 15, 100, 4 * kRoot2}, // Σx = 62 over 4, truncated
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The object count column repeats the total in each object's row; it is not a running
        // number, so all three rows hold 3.
        EXPECT_EQ(ws->GetCellNumber(0, r), 3);
        EXPECT_EQ(ws->GetCellNumber(1, r), rows[r].pixels);
        EXPECT_EQ(ws->GetCellNumber(2, r), rows[r].cmX);
        EXPECT_DOUBLE_EQ(ws->GetCellNumber(3, r), rows[r].intensity);
        EXPECT_NEAR(ws->GetCellNumber(4, r), rows[r].perimeter, 1e-9);
    }
    EXPECT_EQ(ws->GetColumnLength(1), 3);
    EXPECT_EQ(ws->GetColumnLength(5), 0);
    // The labels stay for the queries: rows are one-based.
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 2, 2), 1);
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 10, 5), 2);
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 16, 9), 3);
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 0, 0), 0);
    // kWidth is one past the last column. While labels exist, a point outside the image and a
    // background point both give 0 without a message, as the empty prompter below confirms.
    EXPECT_EQ(GetNumberOfObjectAt(*doc, kWidth, 0), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

// Later runs append to a worksheet that has already been saved. Three runs of three objects make
// nine rows, and the two runs after the save must set the modified flag again, so that closing
// asks before the unsaved rows are lost.
TEST_F(MeasureTest, RunsAfterASaveAsMarkTheWorksheetAndItsCloseAsks)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Threshold(doc, 0), 0);
    Select({kMeasObjectCount, 32 /* Number of Pixels */});
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws);
    auto* view = qobject_cast<CWorksheetView*>(ws->GetFirstView());
    ASSERT_TRUE(view);
    ASSERT_EQ(ws->SaveAs(dir + "/counts.xls", 4, 1), 0);
    // The flag has to be clear here; otherwise the check after the later runs would pass even if
    // they never set it.
    ASSERT_FALSE(ws->IsModified());
    // The user looks at the statistics of what was saved, then measures twice more.
    view->Sheet()->Tabs()->setCurrentIndex(CWorksheetCells::kStatisticsSheet);
    view->Sheet()->Tabs()->setCurrentIndex(CWorksheetCells::kDataSheet);
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    EXPECT_EQ(ws->GetColumnLength(1), 9);
    EXPECT_TRUE(ws->IsModified());
    EXPECT_TRUE(ws->GetTitle().endsWith(" *")) << ws->GetTitle().toStdString();

    // File, Close asks; Cancel keeps the rows.
    QPointer<CWorksheetDoc> alive(ws);
    prompter.answers = {CPrompter::Cancel};
    // File, Close acts on the active frame, so the worksheet is brought to the front first; the
    // image document is open as well.
    app->MainFrame()->ActivateDocumentFrame(ws);
    app->MainFrame()->Router()->Execute(kCmdFileClose);
    // Pending events are run before looking at the pointer, so that a deletion put off by the
    // close would have happened by now and be seen.
    Flush();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().buttons, CPrompter::Buttons::YesNoCancel);
    ASSERT_TRUE(alive);
    EXPECT_EQ(ws->GetColumnLength(1), 9);
}

TEST_F(MeasureTest, TheCommandsShowTheCountMessageNamingTheOverlayAndTheImage)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    const QString file = dir + "/cells.bmp";
    // Saving gives the image the file name and folder that the message is expected to quote.
    ASSERT_EQ(doc->SaveAs(file, kit::FormatBmp, 24, 0, 1), 0);
    // The option holds a plane index counted from 0, while the message shows the overlay number
    // counted from 1: index 2 appears as 3, and index 4 further down as 5.
    Opt(IntOpt::SourceOverlay) = 2;
    ASSERT_EQ(Threshold(doc, 2), 0);
    prompter.shown.clear();

    const QString expected = "Object Count Completed...\r\n\r\nNumber of Objects: 3\r\nOverlay Number: 3\r\n"
                             "File Name: cells.bmp\r\nFolder: " + dir + "/";
    OnMeasureObjectsCommand(*doc);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, expected);
    EXPECT_FALSE(prompter.shown[0].dialog);
    // Counting alone ends in exactly the same text as measuring, so both commands are compared
    // with one expected string.
    OnCountObjectsCommand(*doc);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, expected);

    // An empty source plane: the message with no objects, nothing written.
    Opt(IntOpt::SourceOverlay) = 4;
    Select({32});
    OnMeasureObjectsCommand(*doc);
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_TRUE(prompter.shown[2].text.startsWith("Object Count Completed...\r\n\r\nNumber of Objects: 0\r\n"
                                                  "Overlay Number: 5\r\n"));
    CWorksheetDoc* ws = Worksheet();
    // Either outcome is accepted: no worksheet was made, or one exists with nothing in its first
    // column.
    EXPECT_TRUE(!ws || ws->GetColumnLength(0) == 0);
}

// The count and overlay number passed in appear unchanged, so the caller has to hand over the
// overlay number already counted from 1. Without a saved file the folder stays empty and the
// image's own name stands in for the file name.
TEST_F(MeasureTest, AnImageNeverSavedIsNamedByItsTitle)
{
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    const QString text = CountMessageText(*doc, 7, 2);
    EXPECT_EQ(text, "Object Count Completed...\r\n\r\nNumber of Objects: 7\r\nOverlay Number: 2\r\nFile Name: "
                        + doc->GetImageName() + "\r\nFolder: ");
    EXPECT_FALSE(doc->GetImageName().isEmpty());
}

// All selected columns share one starting row, taken from the longest of them, so the values of an
// object stay side by side. Column 1 has ten cells here, so the three objects go to rows 10, 11
// and 12 even though column 0 is empty.
TEST_F(MeasureTest, NewRowsStartBelowTheLongestSelectedColumn)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc && Threshold(doc, 0) == 0);
    Select({32, 13});
    auto* ws = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_TRUE(ws);
    for (int r = 0; r < 10; ++r)
        ws->PutCellNumber(1, r, -1);
    ws->PutCellNumber(7, 40, -1); // a column nobody measures into does not count

    EXPECT_EQ(MeasureObjects(*doc, 1), 3);
    EXPECT_EQ(ws->GetCellNumber(0, 10), 6);
    EXPECT_EQ(ws->GetCellNumber(1, 10), 2);
    EXPECT_EQ(ws->GetCellNumber(0, 12), 4);
    EXPECT_EQ(ws->GetColumnLength(0), 13);
    // An object's number is its worksheet row plus one, not its place within the run: the first
    // object landed in row 10 and is therefore number 11.
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 1, 1), 11);
}

// The last row has index 16383. Column 0 is filled up to row 16382, which leaves room for the
// first object alone; the other two are still counted in the result but not written, and the
// message appears once rather than once for each of them.
TEST_F(MeasureTest, AFullWorksheetStopsAtItsLastRowWithOneMessage)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc && Threshold(doc, 0) == 0);
    Select({32, kMeasObjectCount});
    auto* ws = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_TRUE(ws);
    ws->PutCellNumber(0, 0, -5);
    ws->PutCellNumber(0, 16382, -1);

    EXPECT_EQ(MeasureObjects(*doc, 1), 3);
    EXPECT_EQ(ws->GetCellNumber(0, 16383), 6);
    EXPECT_EQ(ShownCount(prompter, 20491), 1);
    // Nothing wrapped over the top of the sheet.
    EXPECT_EQ(ws->GetCellNumber(0, 0), -5);
    // The count column was empty, yet its value also goes to row 16383, because the starting row
    // is common to the whole selection.
    EXPECT_EQ(ws->GetColumnLength(1), 16384);
    EXPECT_EQ(ws->GetCellText(1, 0), "");
}

// Counting writes a single cell, in the column of the object count entry, and keeps no labels.
// Queries afterwards find nothing to look up and answer with message 20959, unlike a miss on a
// labelled plane, which is silent.
TEST_F(MeasureTest, CountObjectsWritesOnlyTheCountAndFreesTheLabels)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc && Threshold(doc, 0) == 0);
    std::vector<int> modes;
    app->mouseModeChanged = [&](int mode) { modes.push_back(mode); };

    Select({32, kMeasObjectCount});
    auto* ws = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_TRUE(ws);
    // One cell in column 1 moves the first free row to 1, which is where the count must go.
    ws->PutCellNumber(1, 0, -1);
    EXPECT_EQ(CountObjects(*doc, 1), 3);
    EXPECT_EQ(ws->GetCellNumber(1, 1), 3) << "the first free row of the selection";
    EXPECT_EQ(ws->GetColumnLength(0), 0) << "no per-object value";
    EXPECT_TRUE(modes.empty()) << "the mouse mode is left alone";

    EXPECT_EQ(GetNumberOfObjectAt(*doc, 2, 2), 0);
    EXPECT_EQ(ShownCount(prompter, 20959), 1);
    EXPECT_EQ(EliminateObjectAt(*doc, 2, 2), 20959);

    // Without the count entry nothing is written.
    Select({32});
    EXPECT_EQ(CountObjects(*doc, 1), 3);
    EXPECT_EQ(ws->GetColumnLength(0), 0);
    // The length is still 2, the placed cell and the earlier count, so the second count added no
    // row.
    EXPECT_EQ(ws->GetColumnLength(1), 2);
}

// The callback logs each change of mode. A run must log exactly two, 9 on entry and the earlier
// mode 3 on leaving, so the user's tool is the same afterwards.
TEST_F(MeasureTest, MeasuringRunsInMode9AndPutsTheModeBack)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc && Threshold(doc, 0) == 0);
    app->SetMouseMode(3);
    std::vector<int> modes;
    app->mouseModeChanged = [&](int mode) { modes.push_back(mode); };
    EXPECT_EQ(MeasureObjects(*doc, 1), 3);
    EXPECT_EQ(modes, (std::vector<int>{9, 3}));
    EXPECT_EQ(app->GetMouseMode(), 3);
}

// The valid overlay numbers are 1 to 5, so 0 and 6 are the nearest values on either side. A
// refused call shows its message, leaves the macro script as it was and makes no worksheet; the
// valid calls below show that recording was on all the time.
TEST_F(MeasureTest, BadOverlayNumbersAreRefusedAndNotRecorded)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    const QString before = Script();
    for (int overlay : {0, 6}) {
        SCOPED_TRACE(overlay);
        prompter.shown.clear();
        EXPECT_EQ(MeasureObjects(*doc, overlay), 2040);
        EXPECT_EQ(CountObjects(*doc, overlay), 2040);
        // Both calls report the error, hence two messages for each number.
        EXPECT_EQ(ShownCount(prompter, 2040), 2);
    }
    EXPECT_EQ(Script(), before);
    EXPECT_EQ(Worksheet(), nullptr);

    ASSERT_EQ(Threshold(doc, 0), 0);
    EXPECT_EQ(MeasureObjects(*doc, 1), 3);
    EXPECT_EQ(CountObjects(*doc, 1), 3);
    const QString added = Script().mid(before.size());
    EXPECT_TRUE(added.contains(".MeasureObjects(1)")) << added.toStdString();
    EXPECT_TRUE(added.contains(".CountObjects(1)")) << added.toStdString();
}

TEST_F(MeasureTest, EscWhileLabellingCancelsSilently)
{
    Opt(IntOpt::DefaultHeight) = 200;
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    // Lines on every second row do not touch one another, so the plane holds 100 separate objects
    // to label.
    for (int y = 0; y < 200; y += 2)
        Grey(doc, 0, y, 5, y, 255);
    ASSERT_EQ(Threshold(doc, 0), 0);
    Select({32});
    // The key is sent before the run starts, so the run meets it at its first look at the events.
    // The result is -1 and not a count of zero, which lets callers tell a cancelled run from an
    // empty plane.
    pressEsc();
    EXPECT_EQ(MeasureObjects(*doc, 1), -1);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 0, 0), 0);
    EXPECT_EQ(ShownCount(prompter, 20959), 1) << "no labels are left";
    CWorksheetDoc* ws = Worksheet();
    EXPECT_TRUE(!ws || ws->GetColumnLength(0) == 0);
}

// Here Esc arrives in the middle of the work, so the run has to keep letting events through while
// it labels. The large image keeps it busy well beyond the ten milliseconds of the timer.
TEST_F(MeasureTest, EscDuringALongMeasurementStillCancels)
{
    ThrottleScope throttle;
    SetAnalysisThreads(1);
    Opt(IntOpt::DefaultWidth) = Opt(IntOpt::DefaultHeight) = 4000;
    Opt(IntOpt::DefaultBPP) = 8;
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    // Noise straight into the plane: a great many objects to label.
    KitBitmap* plane = doc->GetOverlay(0)->Record();
    // The fixed seed gives the same noise on each run, so the amount of labelling work does not
    // vary between runs.
    std::mt19937 rng(5);
    for (std::uint8_t& byte : plane->data)
        byte = std::uint8_t(rng());
    Select({kMeasArea});
    // The key comes while the measurement runs, as a user's would: a timer that only
    // events let through by the progress can fire.
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : app->MainFrame();
    QTimer::singleShot(10, to, [to] {
        // The event is made with new because postEvent takes ownership of it. Posting puts the key
        // in the queue, where the running measurement has to pick it up.
        QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    const int result = MeasureObjects(*doc, 1);
    SetAnalysisThreads(0);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(prompter.shown.empty()) << "Esc while labelling says nothing";
    CWorksheetDoc* ws = Worksheet();
    EXPECT_TRUE(!ws || ws->GetColumnLength(0) == 0);
}

// Three entries for three objects fill nine cells. The worksheet must announce them together with
// one dataChanged, since a signal for each cell would redraw the sheet once per value.
TEST_F(MeasureTest, StoringTheValuesOfManyObjectsTellsTheWorksheetOnce)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Threshold(doc, 0), 0);
    Select({kMeasArea, 32, 13});
    auto* ws = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_TRUE(ws);
    // The spy is attached after the worksheet is made and before the run, so it counts the signals
    // of the measurement alone.
    QSignalSpy changed(ws, &CWorksheetDoc::dataChanged);
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    EXPECT_EQ(changed.count(), 1) << "nine cells, one redraw";
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(0, 0), 6);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(0, 2), 4);
    EXPECT_DOUBLE_EQ(ws->GetCellNumber(2, 1), 10);
}

// Removing object 2 empties its cells in row 1 but does not move the rows below up, so object 3
// keeps row 2 and the numbers of the remaining objects still match their rows.
TEST_F(MeasureTest, EliminationClearsTheDataRowAndThePixels)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc && Threshold(doc, 0) == 0);
    Select({32, 13});
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    CWorksheetDoc* ws = Worksheet();
    ASSERT_TRUE(ws);
    // With another sheet in front, the clearing has to reach the data sheet and not whichever
    // sheet is showing.
    ws->SetSheet(2); // the Statistics sheet in front

    EXPECT_EQ(EliminateObject(*doc, 2), 0);
    EXPECT_EQ(ws->GetCellText(0, 1), "");
    EXPECT_EQ(ws->GetCellText(1, 1), "");
    EXPECT_EQ(ws->GetCellNumber(0, 0), 6);
    EXPECT_EQ(ws->GetCellNumber(0, 2), 4);
    EXPECT_FALSE(PlaneBit(doc, 0, 10, 5));
    EXPECT_EQ(GetNumberOfObjectAt(*doc, 10, 5), 0);

    // Three objects were measured, so 0 and 4 lie just outside the valid numbers 1 to 3.
    for (int n : {0, 4}) {
        prompter.shown.clear();
        EXPECT_EQ(EliminateObject(*doc, n), 20989) << n;
        EXPECT_EQ(ShownCount(prompter, 20989), 1);
    }
}

TEST_F(MeasureTest, EliminateObjectAtIsRecordedAndUndoable)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc && Threshold(doc, 0) == 0);
    Select({32});
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    const QString before = Script();

    prompter.shown.clear();
    EXPECT_EQ(EliminateObjectAt(*doc, 0, 0), 20612);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "There is no object at coordinates 0,0.");
    EXPECT_EQ(Script(), before);

    // The point belongs to object 3, so the whole object goes, including its pixel at 15,8, and
    // its worksheet row 2 is emptied.
    EXPECT_EQ(EliminateObjectAt(*doc, 16, 9), 0);
    EXPECT_TRUE(Script().mid(before.size()).contains(".EliminateObjectAt(16, 9)"))
        << Script().mid(before.size()).toStdString();
    EXPECT_FALSE(PlaneBit(doc, 0, 15, 8));
    EXPECT_EQ(Worksheet()->GetCellText(0, 2), "");
    ASSERT_EQ(doc->Undo(), 0);
    EXPECT_TRUE(PlaneBit(doc, 0, 15, 8));
    // All 6 + 1 + 4 pixels are back, so one undo step restores the complete object.
    EXPECT_EQ(SetBits(doc, 0), 11);
}

TEST_F(MeasureTest, PixelIntensities)
{
    CImageDoc* doc = ObjectsImage();
    ASSERT_TRUE(doc);
    doc->SetModifiedFlag(false);
    EXPECT_EQ(GetPixelIntensity(*doc, 1, 1), 200);
    EXPECT_EQ(GetPixelIntensity(*doc, 0, 0), 0);
    // One column too far, one row too far and a negative column. Reading gives -1, which no pixel
    // can have, and writing gives the message number; each shows the message, so two per point.
    for (auto [x, y] : {std::pair{kWidth, 0}, std::pair{0, kHeight}, std::pair{-1, 3}}) {
        prompter.shown.clear();
        EXPECT_EQ(GetPixelIntensity(*doc, x, y), -1);
        EXPECT_EQ(SetPixelIntensity(*doc, x, y, 9), 20679);
        EXPECT_EQ(ShownCount(prompter, 20679), 2);
    }
    // Neither reading nor a refused write may mark the image as changed.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(SetPixelIntensity(*doc, 5, 5, 77), 0);
    EXPECT_EQ(GetPixelIntensity(*doc, 5, 5), 77);
    EXPECT_TRUE(doc->IsModified()) << "a changed pixel asks to be saved";
    int v = 0;
    EXPECT_EQ(TestFunc(&v), 2);
    EXPECT_EQ(v, 3);
}

TEST_F(MeasureTest, InitializeMeasurementsAppliesTheStoredSelection)
{
    // Each entry is either x, for a value not selected, or a column number counted from 1: the
    // stored 3 becomes column index 2.
    Opt(StrOpt::MeasurementsList) = "x,x,x,x,x,x,x,x,x,x,x,3,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,"
                                    "x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,";
    InitializeMeasurements();
    EXPECT_TRUE(Catalogue()[kMeasArea].selected);
    EXPECT_EQ(Catalogue()[kMeasArea].column, 2);
    EXPECT_FALSE(Catalogue()[kMeasX].selected);
    // Selecting the area also raises the kind of trace the context asks for, so the selection
    // decides how much work is done per object.
    EXPECT_EQ(TheMeasurementContext().maxTraceKind, kTraceArea);
    // The values go to the program's worksheet, made on demand.
    EXPECT_EQ(TheMeasurementContext().Sheet(false), nullptr);
    IMeasurementSink* sheet = TheMeasurementContext().Sheet(true);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet, Worksheet()->MeasurementSink());
}

} // namespace

namespace {

TEST_F(MeasureTest, NumbersAndAxesAreDrawnIntoTheirPlanesAndGoWithTheirObjects)
{
    Opt(IntOpt::DefaultWidth) = 120;
    Opt(IntOpt::DefaultHeight) = 60;
    CImageDoc* doc = NewImage();
    ASSERT_TRUE(doc);
    // The two rectangles lie on either side of column 60, so counting pixels left and right of it
    // tells which object a number or axis belongs to.
    Grey(doc, 5, 5, 40, 30, 200);
    Grey(doc, 70, 20, 110, 50, 200);
    ASSERT_EQ(Threshold(doc, 0), 0);
    Opt(IntOpt::DrawObjNumbers) = 1;
    Opt(IntOpt::DrawMajMinAxes) = 1;
    Opt(IntOpt::LabelingOverlay) = 2;
    Opt(IntOpt::MajMinLabelOverlay) = 3;
    Select({32});
    ASSERT_EQ(MeasureObjects(*doc, 1), 2);
    const auto count = [&](int plane, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = x0; x < x1; ++x)
                n += doc->PlaneAt(plane)->IsPixelSet(x, y);
        return n;
    };
    EXPECT_GT(count(2, 0, 60), 0) << "the number of object 1";
    EXPECT_GT(count(2, 60, 120), 0);
    // The major axis of the first rectangle is its diagonal.
    EXPECT_TRUE(doc->PlaneAt(3)->IsPixelSet(5, 5));
    EXPECT_TRUE(doc->PlaneAt(3)->IsPixelSet(40, 30));

    // Elimination takes away the object's number and its axes too, each from its own plane, and
    // leaves the drawings of the other object.
    EXPECT_EQ(EliminateObject(*doc, 1), 0);
    EXPECT_EQ(count(2, 0, 60), 0);
    EXPECT_EQ(count(3, 0, 60), 0);
    EXPECT_GT(count(2, 60, 120), 0) << "the other object keeps its number";
    EXPECT_GT(count(3, 60, 120), 0);
}

} // namespace

// The measurement context outlives every document: a closed image must leave it pointing
// at nothing, so that a later measurement cannot read the freed document or its records.
TEST_F(MeasureTest, ClosingTheMeasuredImageLeavesTheContextPointingAtNothing)
{
    QPointer<CImageDoc> doc = ObjectsImage();
    ASSERT_TRUE(doc);
    ASSERT_EQ(Threshold(doc, 0), 0);
    Select({kMeasArea});
    ASSERT_EQ(MeasureObjects(*doc, 1), 3);
    CMeasurementContext& ctx = TheMeasurementContext();
    ASSERT_NE(ctx.measuredDocument, nullptr);
    ASSERT_NE(ctx.currentRecord, nullptr);

    // A clean flag lets the close go through without a question to save.
    doc->SetModifiedFlag(false);
    doc->OnCloseDocument();
    Flush();
    // The document must really be gone; if it were still alive, the null pointers below would
    // prove nothing about a freed one.
    ASSERT_TRUE(doc.isNull());
    EXPECT_EQ(ctx.measuredDocument, nullptr);
    EXPECT_EQ(ctx.currentRecord, nullptr);

    // An area value without a record is not a number, shown as "--".
    EXPECT_EQ(Catalogue()[kMeasArea].MeasureObject(ctx, 5), 0);
    ASSERT_TRUE(Worksheet());
    EXPECT_TRUE(std::isnan(Catalogue()[kMeasArea].value));
}
