/*
 * Drives the recorder singleton through the Record functions and compares the BASIC text it
 * writes, then runs a finished script in the interpreter to see that it makes the same calls. The
 * fixture stands in for the application: its members answer the recorder's hooks and collect what
 * the recorder hands back. StartRecording must come first, since it writes the header and the open
 * documents; Record calls append statements after it, and StopRecording closes the script with the
 * trailer. For playback, fake objects write every call into one shared log, which is compared with
 * the calls recorded.
 */
#include "core/MacroState.h"
#include "core/Recorder.h"

#include "basic/BasicHost.h"
#include "basic/BasicInterpreter.h"
#include "basic/BasicValue.h"

#include "FakePrompter.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLocale>
#include <array>
#include <clocale>
#include <functional>
#include <memory>

namespace {

// One line of a recorded script: four blanks, the text, CR LF.
QString L(const QString& text) { return "    " + text + "\r\n"; }

// The whole script right after a start with no image or worksheet open. Worksheet is declared here
// once, so the statements that fetch or open a worksheet later need only a Set and no Dim.
const QString kHeader = "Sub Main\r\n"
                        "    Dim App As Object\r\n"
                        "    Set App = CreateObject(\"Velmora.Application\")\r\n"
                        "    Dim Worksheet As Object\r\n"
                        "    ' Recorded macro begins...\r\n"
                        "\r\n";
// Begins with a blank line and ends without CR LF, so a finished script stops exactly at End Sub.
const QString kTrailer = "\r\n"
                         "    'Recorded Macro Ends\r\n"
                         "End Sub";

// The hooks read these members at the moment they are called, so a test may change an answer after
// SetUp and still have it count.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambdas capture this fixture, while the recorder is a singleton that outlives it.
        // TearDown has to replace them, or the next use would reach a destroyed object.
        RecorderHooks h;
        h.closeMacroDocument = [this] { return macroSaveAnswer; };
        h.isRecordingBarVisible = [this] { return barVisible; };
        h.showRecordingBar = [this](bool on) { barVisible = on; };
        h.openImages = [this] { return images; };
        h.isWorksheetOpen = [this] { return worksheetOpen; };
        h.openRecordedMacro = [this](const QString& s) { opened.push_back(s); };
        rec().SetHooks(h);
    }
    void TearDown() override
    {
        // A test may end while still recording. Stopping comes before the hooks are cleared, so
        // that the recorder can still hand over the script and put the bar back through them.
        rec().StopRecording();
        rec().SetHooks({});
        MacroState::SetHooks({});
    }
    static CRecorder& rec() { return CRecorder::Instance(); }
    // What `call` adds to a fresh recording.
    QString recorded(const std::function<int()>& call)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only
        // in void functions. The recording is left running; the caller or TearDown stops it.
        EXPECT_TRUE(rec().StartRecording());
        // Measured after the start, so the header is cut off below and only the text appended by
        // the call remains.
        const qsizetype before = rec().Script().size();
        EXPECT_EQ(call(), 0);
        return rec().Script().mid(before);
    }

    // What the user answers when the open macro is to be closed; false stands for a cancel and
    // makes StartRecording fail.
    bool macroSaveAnswer = true;
    // Both read and written by the hooks, so it shows the recorder's effect on the bar as well as
    // the state it found.
    bool barVisible = false;
    bool worksheetOpen = false;
    // Listed in document order; the position counts, because an image without a path is fetched by
    // its place in this list.
    std::vector<RecorderImage> images;
    // Gets one entry for each script handed over at a stop, so its size also tells whether a stop
    // did anything.
    std::vector<QString> opened;
};

// The entry names the case in failure messages, and expected holds the complete text the call
// adds, with declarations and array elements before the statement that uses them.
struct EntryCase {
    const char* entry;
    std::function<int()> call;
    QString expected;
};

} // namespace

// Checks the exact wording of each statement, including blanks, letter case and line ends. The
// differences in case, such as "as Long" beside "As Long", are part of the expected text.
TEST_F(RecorderTest, EveryEntryWritesItsStatement)
{
    const std::array<QPoint, 3> imagePoints{QPoint(1, 2), QPoint(3, 4), QPoint(5, 6)};
    const std::array<QPointF, 3> unitPoints{QPointF(0.5, 1), QPointF(2, 3), QPointF(4, 5.25)};
    const std::array<int, 4> kernel{1, -2, 3, 4};
    // A threshold on intensity uses just the first and third number of a range: {10, 0, 20, 0}
    // gives left 10 and right 20. The colour threshold uses all four, so {1, 2, 3, 4} becomes left
    // 1, top 2, right 3 and bottom 4.
    const RecordRange intensity[] = {{10, 0, 20, 0}, {100, 0, 200, 0}};
    const RecordRange colour[] = {{1, 2, 3, 4}};
    const std::array<int, 10> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::array<int, 11> eleven{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Two points become four array elements in the order 5, 6, 7, 8, while the statement itself
    // passes the number of points, 2.
    const QPoint annotationPoints[] = {QPoint(5, 6), QPoint(7, 8)};

    // Conversions to know when adding a case: reals get four decimals, a nonzero flag becomes TRUE
    // (7 does too), and backslashes in paths become slashes. The plane of a threshold is written
    // one higher, 0 as 1 and 2 as 3, and so is the last argument of RecordCutCopyClear, 4 as 5.
    // The argument third from the end there picks Cut, Copy or Clear by 0, 1 or 2. Where there are
    // no elements to pass, NULL is written and no array is declared.
    const EntryCase cases[] = {
        {"RecordCall App", [] { return RecordCall("App", "Show"); }, L("ResultCode = App.Show")},
        {"RecordCall image", [] { return RecordCall("cells0", "Invert"); }, L("ResultCode = cells0.Invert")},
        {"RecordCallInt", [] { return RecordCallInt("cells0", "Despeckle", 3); }, L("ResultCode = cells0.Despeckle(3)")},
        {"RecordCall2Int", [] { return RecordCall2Int("cells0", "Resize", 640, -480); },
         L("ResultCode = cells0.Resize(640, -480)")},
        {"RecordCall3Int", [] { return RecordCall3Int("cells0", "AddNoise", 1, 2, 3); },
         L("ResultCode = cells0.AddNoise(1, 2, 3)")},
        {"RecordCall4Int", [] { return RecordCall4Int("cells0", "Crop", 1, 2, 3, 4); },
         L("ResultCode = cells0.Crop(1, 2, 3, 4)")},
        {"RecordCall5Int", [] { return RecordCall5Int("cells0", "TrackEdge", 1, 2, 3, 4, 5); },
         L("ResultCode = cells0.TrackEdge(1, 2, 3, 4, 5)")},
        {"RecordCall6Int", [] { return RecordCall6Int("cells0", "ApplyOverlayGrid", 1, 2, 3, 4, 5, 6); },
         L("ResultCode = cells0.ApplyOverlayGrid(1, 2, 3, 4, 5, 6)")},
        {"RecordCallDbl", [] { return RecordCallDbl("cells0", "SetZoomLevel", 2.5); },
         L("ResultCode = cells0.SetZoomLevel(2.5000)")},
        {"RecordCallStr", [] { return RecordCallStr("App", "SelectTwainSource", "test:0"); },
         L("ResultCode = App.SelectTwainSource(\"test:0\")")},
        {"RecordCall2Str", [] { return RecordCall2Str("cells0", "UncalibrateXY", "mm", "mm^2"); },
         L("ResultCode = cells0.UncalibrateXY(\"mm\", \"mm^2\")")},
        {"RecordCallStr2Int", [] { return RecordCallStr2Int("Worksheet", "SaveAs", "C:\\data\\a.xls", 1, 0); },
         L("ResultCode = Worksheet.SaveAs(\"C:/data/a.xls\", 1, 0)")},
        {"RecordCallStr4Int", [] { return RecordCallStr4Int("cells0", "SaveAs", "/tmp/a.tif", 3, 8, 0, 1); },
         L("ResultCode = cells0.SaveAs(\"/tmp/a.tif\", 3, 8, 0, 1)")},
        {"RecordCallDblBool3Int", [] { return RecordCallDblBool3Int("cells0", "Rotate", 12.5, 1, 0, 0, 0); },
         L("ResultCode = cells0.Rotate(12.5000, TRUE, 0, 0, 0)")},
        {"RecordCall2IntBoolInt", [] { return RecordCall2IntBoolInt("cells0", "Paste", 10, 20, 0, 1); },
         L("ResultCode = cells0.Paste(10, 20, FALSE, 1)")},
        {"RecordCall5IntBool", [] { return RecordCall5IntBool("cells0", "DrawLineOnOverlay", 1, 2, 3, 4, 5, 7); },
         L("ResultCode = cells0.DrawLineOnOverlay(1, 2, 3, 4, 5, TRUE)")},
        {"RecordCall3IntBool4Int", [] { return RecordCall3IntBool4Int("cells0", "Fill", 1, 2, 3, 0, 4, 5, 6, 7); },
         L("ResultCode = cells0.Fill(1, 2, 3, FALSE, 4, 5, 6, 7)")},
        {"RecordCall2Int2Dbl2Str",
         [] { return RecordCall2Int2Dbl2Str("cells0", "CalibrateTranslation", 1, 2, 0.5, -1.25, "mm", "mm"); },
         L("ResultCode = cells0.CalibrateTranslation(1, 2, 0.5000, -1.2500, \"mm\", \"mm\")")},
        {"RecordCall2Dbl2Str", [] { return RecordCall2Dbl2Str("cells0", "CalibrateScaling", 1, 2.25, "um", "um"); },
         L("ResultCode = cells0.CalibrateScaling(1.0000, 2.2500, \"um\", \"um\")")},
        {"RecordCall4DblStr", [] { return RecordCall4DblStr("cells0", "CalibrateIntensity", 0, 1, 255, 2.5, "OD"); },
         L("ResultCode = cells0.CalibrateIntensity(0.0000, 1.0000, 255.0000, 2.5000, \"OD\")")},
        {"RecordCall2Int3Str", [] { return RecordCall2Int3Str("cells0", "ApplyLookupTable", 0, 255, "a", "b", "c"); },
         L("ResultCode = cells0.ApplyLookupTable(0, 255, \"a\", \"b\", \"c\")")},
        {"RecordCallImage", [] { return RecordCallImage("cells1", "StandardizePalette", "cells0"); },
         L("ResultCode = cells1.StandardizePalette(cells0)")},
        {"RecordCall2Image", [] { return RecordCall2Image("App", "ClearFieldEqualization", "cells0", "blank1"); },
         L("ResultCode = App.ClearFieldEqualization(cells0, blank1)")},
        {"RecordCall2ImageInt", [] { return RecordCall2ImageInt("App", "Combine", "cells0", "cells1", 3); },
         L("ResultCode = App.Combine(cells0, cells1, 3)")},
        {"RecordCallImage4Int", [] { return RecordCallImage4Int("cells0", "Splice", "cells1", 1, 2, 3, 4); },
         L("ResultCode = cells0.Splice(cells1, 1, 2, 3, 4)")},
        {"RecordCutCopyClear cut", [] { return RecordCutCopyClear("cells0", 1, 2, 3, 4, 0, 1, 0); },
         L("ResultCode = cells0.Cut(1, 2, 3, 4, TRUE, 1)")},
        {"RecordCutCopyClear copy", [] { return RecordCutCopyClear("cells0", 1, 2, 3, 4, 1, 0, 4); },
         L("ResultCode = cells0.Copy(1, 2, 3, 4, FALSE, 5)")},
        {"RecordCutCopyClear clear", [] { return RecordCutCopyClear("cells0", 5, 6, 7, 8, 2, 0, 2); },
         L("ResultCode = cells0.Clear(5, 6, 7, 8, FALSE, 3)")},
        {"RecordCall4IntLongArray", [&] { return RecordCall4IntLongArray("cells0", "CustomFilter", 1, 2, 3, 4, kernel); },
         L("Dim Array0(4) As Long") + L("Array0(0) = 1") + L("Array0(1) = -2") + L("Array0(2) = 3")
             + L("Array0(3) = 4") + L("ResultCode = cells0.CustomFilter(1, 2, 3, 4, Array0)")},
        {"RecordCall4IntLongArray width 0", [] { return RecordCall4IntLongArray("cells0", "CustomFilter", 1, 0, 3, 4, {}); },
         L("ResultCode = cells0.CustomFilter(1, 0, 3, 4, NULL)")},
        {"RecordCall3PointPairs2Str",
         [&] {
             // Points are flattened to x, then y, so three of them fill six elements. Image points
             // go into a Long array and unit points into a Double array. The second array takes
             // the next number, hence Array1.
             return RecordCall3PointPairs2Str("cells0", "CalibrateXYThreePoints", imagePoints, unitPoints, "mm", "mm");
         },
         L("Dim Array0(6) As Long") + L("Array0(0) = 1") + L("Array0(1) = 2") + L("Array0(2) = 3")
             + L("Array0(3) = 4") + L("Array0(4) = 5") + L("Array0(5) = 6") + L("Dim Array1(6) As Double")
             + L("Array1(0) = 0.5000") + L("Array1(1) = 1.0000") + L("Array1(2) = 2.0000") + L("Array1(3) = 3.0000")
             + L("Array1(4) = 4.0000") + L("Array1(5) = 5.2500")
             + L("ResultCode = cells0.CalibrateXYThreePoints(Array0, Array1, \"mm\", \"mm\")")},
        {"RecordIntensityThreshold",
         [&] { return RecordIntensityThreshold("cells0", "IntensityThreshold", 0, 2, intensity); },
         L("Dim Left0(2) As Long") + L("Left0(0) = 10") + L("Left0(1) = 100") + L("Dim Right1(2) As Long")
             + L("Right1(0) = 20") + L("Right1(1) = 200")
             + L("ResultCode = cells0.IntensityThreshold(1, 2, Left0, Right1)")},
        {"RecordColorThreshold", [&] { return RecordColorThreshold("cells0", "ColorThreshold", 2, 1, 1, colour); },
         L("Dim Left0(1) As Long") + L("Left0(0) = 1") + L("Dim Right1(1) As Long") + L("Right1(0) = 3")
             + L("Dim Top2(1) As Long") + L("Top2(0) = 2") + L("Dim Bottom3(1) As Long") + L("Bottom3(0) = 4")
             + L("ResultCode = cells0.ColorThreshold(3, TRUE, 1, Left0, Top2, Right1, Bottom3)")},
        {"RecordCompare", [] { return RecordCompare("App", "Compare", "cells0", "cells1"); },
         L("Dim NumDiffPixels0 as Long") + L("ResultCode = App.Compare(cells0, cells1, NumDiffPixels0)")},
        {"RecordClassifyObjects", [&] { return RecordClassifyObjects("Worksheet", "A", "B", "C", ten, "D"); },
         L("ResultCode = Worksheet.ClassifyObjects(\"A\", \"B\", \"C\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \"D\")")},
        {"RecordAddTextAnnotation",
         [] {
             // A quote inside the text is doubled, and the line break leaves the literal to become
             // Chr(13) & Chr(10), joined with &. The recorded statement thus stays on one line.
             return RecordAddTextAnnotation("cells0", 1, 2, 3, 4, 5, "say \"hi\"\r\nnow", "Arial", 6, 7, 8, 9, 10, 11, 12);
         },
         L("ResultCode = cells0.AddTextAnnotation(1, 2, 3, 4, 5, \"say \"\"hi\"\"\" & Chr(13) & Chr(10) & \"now\", "
           "\"Arial\", 6, 7, 8, 9, 10, 11, 12)")},
        {"RecordAddAnnotation", [&] { return RecordAddAnnotation("cells0", eleven, 2, annotationPoints); },
         L("Dim Array0(4) As Long") + L("Array0(0) = 5") + L("Array0(1) = 6") + L("Array0(2) = 7")
             + L("Array0(3) = 8") + L("ResultCode = cells0.AddAnnotation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, Array0)")},
        {"RecordAddAnnotation no points", [&] { return RecordAddAnnotation("cells0", eleven, 0, {}); },
         L("ResultCode = cells0.AddAnnotation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, NULL)")},
        {"RecordDeleteAllAnnotations", [] { return RecordDeleteAllAnnotations("cells0"); },
         L("ResultCode = cells0.DeleteAllAnnotations")},
        {"RecordNewImage", [] { return RecordNewImage("Image3"); },
         L("Dim Image3 As Object") + L("Set Image3 = CreateObject(\"Velmora.Image\")")},
        {"RecordOpenImage", [] { return RecordOpenImage("cells0", "/data/cells.tif"); },
         L("Dim cells0 As Object") + L("Set cells0 = App.OpenImage(\"/data/cells.tif\")")},
        {"RecordAcquire", [] { return RecordAcquire("Image4"); }, L("Dim Image4 As Object") + L("Set Image4 = App.Acquire")},
        {"RecordPasteToNewImage", [] { return RecordPasteToNewImage("Image5"); },
         L("Dim Image5 As Object") + L("Set Image5 = App.PasteToNewImage")},
        {"RecordCallReturningImage", [] { return RecordCallReturningImage("cells0", "cells1", "Duplicate"); },
         L("Dim cells1 As Object") + L("Set cells1 = cells0.Duplicate")},
        {"RecordCallReturningImage2Int",
         [] { return RecordCallReturningImage2Int("cells0", "cells2", "CreatePseudoClearField", 5, 6); },
         L("Dim cells2 As Object") + L("Set cells2 = cells0.CreatePseudoClearField(5, 6)")},
        {"RecordCloseImage", [] { return RecordCloseImage("cells0"); }, L("Set cells0 = Nothing")},
        {"RecordGetWorksheet", [] { return RecordGetWorksheet(); },
         L("Set Worksheet = App.GetWorksheet") + L("Worksheet.Show") + L("Worksheet.MakePermanent")},
        {"RecordOpenWorksheet", [] { return RecordOpenWorksheet("D:\\w\\a.xls"); },
         L("Set Worksheet = App.OpenWorksheet(\"D:/w/a.xls\")") + L("Worksheet.Show") + L("Worksheet.MakePermanent")},
    };
    // The cases use EXPECT, so one wrong statement does not hide the others.
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(recorded(c.call), c.expected);
        // Gives the next case a fresh recording in which numbering begins at 0 again. Without that
        // the expected names Array0 and Left0 would depend on the order of the table.
        rec().StopRecording();
    }
}

TEST_F(RecorderTest, StartDeclaresOpenDocumentsInListOrder)
{
    // An image with a path is reopened from its file. The second has none and is fetched by its
    // position counted from 1, hence GetImage(2) although its name ends in 1. The worksheet comes
    // after the images.
    images = {{"cells0", "/data/cells.tif"}, {"Image1", ""}};
    worksheetOpen = true;
    ASSERT_TRUE(rec().StartRecording());
    EXPECT_EQ(rec().Script(), kHeader + L("Dim cells0 As Object") + L("Set cells0 = App.OpenImage(\"/data/cells.tif\")")
                                  + L("Dim Image1 As Object") + L("Set Image1 = App.GetImage(2)")
                                  + L("Set Worksheet = App.GetWorksheet") + L("Worksheet.Show")
                                  + L("Worksheet.MakePermanent"));
}

TEST_F(RecorderTest, StopWritesTrailerOpensMacroAndRestoresTheBar)
{
    // Run with the bar hidden and shown at the start: recording shows it either way, and stopping
    // must bring back the earlier state rather than simply hide it.
    struct Case {
        bool barAtStart;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.barAtStart);
        // Emptied for each round, since the check below expects exactly one script per stop.
        opened.clear();
        barVisible = c.barAtStart;
        // An ASSERT, because the checks that follow mean nothing without a running recording.
        ASSERT_TRUE(rec().StartRecording());
        EXPECT_TRUE(barVisible);
        EXPECT_TRUE(rec().IsRecording());
        EXPECT_TRUE(MacroState::IsRecording());
        RecordCall("App", "SaveAll");
        rec().StopRecording();
        EXPECT_FALSE(rec().IsRecording());
        EXPECT_FALSE(MacroState::IsRecording());
        EXPECT_EQ(barVisible, c.barAtStart);
        // The same text must be readable from the recorder after the stop and be handed to the
        // hook.
        const QString whole = kHeader + L("ResultCode = App.SaveAll") + kTrailer;
        EXPECT_EQ(rec().Script(), whole);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], whole);
        EXPECT_FALSE(opened[0].endsWith("\r\n"));
    }
}

TEST_F(RecorderTest, CancelledMacroSaveDoesNotStart)
{
    // The refused start must leave no trace: no recording state and no bar. A Record call then
    // returns 0 as usual, so callers need not ask first whether a recording runs, and a stop hands
    // over no script.
    macroSaveAnswer = false;
    EXPECT_FALSE(rec().StartRecording());
    EXPECT_FALSE(rec().IsRecording());
    EXPECT_FALSE(barVisible);
    EXPECT_EQ(RecordCall("App", "Show"), 0);
    rec().StopRecording();
    EXPECT_TRUE(opened.empty());
}

TEST_F(RecorderTest, PausedWritesOnlyTheCloseOfAnImage)
{
    ASSERT_TRUE(rec().StartRecording());
    // Taken before the pause, so the comparison below shows everything that was written while
    // paused.
    const QString start = rec().Script();
    rec().PauseRecording();
    EXPECT_TRUE(rec().IsRecordingPaused());
    // These four calls cover a plain statement, a declaration, the worksheet and a call with
    // arrays; all of them must stay out of the script.
    RecordCall("cells0", "Invert");
    RecordOpenImage("x0", "/a/x.tif");
    RecordGetWorksheet();
    const RecordRange r[] = {{1, 2, 3, 4}};
    RecordIntensityThreshold("cells0", "IntensityThreshold", 0, 1, r);
    // The one call here that is written in spite of the pause, so the script releases the image
    // variable even then.
    RecordCloseImage("cells0");
    EXPECT_EQ(rec().Script(), start + L("Set cells0 = Nothing"));
    rec().ResumeRecording();
    // After resuming, new statements follow directly on the close, with no marker or gap for the
    // pause.
    RecordCall("cells1", "Undo");
    EXPECT_TRUE(rec().Script().endsWith(L("Set cells0 = Nothing") + L("ResultCode = cells1.Undo")));
}

TEST_F(RecorderTest, NothingIsWrittenWhileNotRecording)
{
    ASSERT_TRUE(rec().StartRecording());
    rec().StopRecording();
    // Already ends with End Sub, so anything appended now would land behind the end of the
    // program. Closing an image is ignored here too, unlike during a pause.
    const QString last = rec().Script();
    EXPECT_EQ(RecordCall("cells0", "Invert"), 0);
    EXPECT_EQ(RecordCloseImage("cells0"), 0);
    EXPECT_EQ(RecordCompare("App", "Compare", "a0", "b1"), 0);
    EXPECT_EQ(rec().Script(), last) << "the last script stays until the next start";
}

TEST_F(RecorderTest, ArrayNamesCountOnAndSkipImageVariables)
{
    ASSERT_TRUE(rec().StartRecording());
    // Takes the name Left0 for an image variable, which the first array of the threshold would
    // otherwise get.
    RecordOpenImage("Left0", "/a/Left.tif");
    const RecordRange r[] = {{1, 0, 2, 0}};
    // Number 0 is skipped because Left0 is taken, so the arrays become Left1 and Right2. One
    // counter serves all the prefixes and runs on across calls, which gives the comparison below
    // NumDiffPixels3.
    RecordIntensityThreshold("Left0", "IntensityThreshold", 1, 1, r);
    RecordCompare("App", "Compare", "Left0", "Left0");
    EXPECT_TRUE(rec().Script().contains(L("ResultCode = Left0.IntensityThreshold(2, 1, Left1, Right2)")));
    EXPECT_TRUE(rec().Script().contains(L("Dim NumDiffPixels3 as Long")));
}

// A decimal comma would split 12,5000 into two arguments in the script. Both the Qt default locale
// and the C library's numeric locale are changed, as number formatting may follow either.
TEST_F(RecorderTest, RealsUseAPointWhateverTheLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string keep = old ? old : "C";
    // If this locale is not installed, the call returns null and changes nothing; the Qt locale is
    // then the only one under test.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QString text = recorded([] { return RecordCallDblBool3Int("cells0", "Rotate", 12.5, 0, 1, 2, 3); });
    // Both locales are process-wide, so they are put back before the check and cannot affect later
    // tests.
    std::setlocale(LC_NUMERIC, keep.c_str());
    QLocale::setDefault(saved);
    EXPECT_EQ(text, L("ResultCode = cells0.Rotate(12.5000, FALSE, 1, 2, 3)"));
}

// A plain TEST without the fixture, since both functions work on their arguments alone and need
// neither hooks nor a recording.
TEST(RecorderText, LiteralsAndNames)
{
    // Carriage return and line feed are taken out of the literal, while a tab stays inside it. A
    // text that begins with a line feed starts with Chr(10) directly, without an empty literal in
    // front.
    struct Literal {
        QString text, expected;
    } literals[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b", "\"a\"\"b\""},
        {"a\r\nb", "\"a\" & Chr(13) & Chr(10) & \"b\""},
        {"\nend", "Chr(10) & \"end\""},
        {"tab\there", "\"tab\there\""},
    };
    for (const Literal& l : literals)
        EXPECT_EQ(BasicStringLiteral(l.text), l.expected) << l.text.toStdString();

    // The name is built from the file name up to its first dot, so x.y.tif gives x. Blanks are
    // dropped, other characters unfit for a name become underscores, and letters beyond ASCII
    // stay. A name that is empty or starts with a digit gets Img in front. The counter comes last,
    // after an extra underscore if the name equals an array prefix in any letter case: Left.tif
    // gives Left_0, which cannot clash with the array Left0.
    struct Name {
        QString path;
        int counter;
        QString expected;
    } names[] = {
        {"/data/cells.tif", 0, "cells0"},
        {"/data/my cells.tif", 4, "mycells4"},
        {"C:\\data\\x.y.tif", 1, "x1"},
        {"/d/2024-05-01 scan.tif", 3, "Img2024_05_01scan3"},
        {"/d/a(1).tif", 0, "a_1_0"},
        {"/d/my+cells.tif", 2, "my_cells2"},
        {"/d/.tif", 5, "Img5"},
        {"/d/Zelle\u00e4.tif", 0, "Zelle\u00e40"},
        {"/d/Left.tif", 0, "Left_0"},
        {"/d/numdiffpixels.png", 7, "numdiffpixels_7"},
    };
    for (const Name& n : names)
        EXPECT_EQ(AutomationNameFor(n.path, n.counter), n.expected) << n.path.toStdString();
}

namespace {

// Objects that log every call a played-back script makes on them.
class PlaybackLog : public QObject {
public:
    // Kept in the order of the calls, which the playback test compares as a whole. As the parent
    // of the fake objects, the log must live until the script has finished.
    QStringList calls;
};

// The methods are Q_INVOKABLE so that they can be found by name at run time through Qt's
// meta-object, as a script needs. That takes Q_OBJECT in this source file and the moc include at
// its end.
class FakeImage : public QObject {
    Q_OBJECT
public:
    // The log owns every object a played-back script makes.
    FakeImage(QString name, PlaybackLog* log, QObject* parent = nullptr)
        : QObject(parent), m_name(std::move(name)), m_log(log)
    {
    }
    Q_INVOKABLE int Invert() { return note("Invert"); }
    Q_INVOKABLE int Rotate(double angle, bool resize, int a, int b, int c)
    {
        // The flag is logged as a number, so a TRUE in the script shows as 1.
        return note(QString("Rotate %1 %2 %3 %4 %5").arg(angle).arg(resize).arg(a).arg(b).arg(c));
    }
    // Reads the arrays back one element at a time, up to the count passed by the script. The
    // ranges 10 to 20 and 100 to 200 are logged as "10-20 100-200", so swapped arrays or a wrong
    // element would show.
    Q_INVOKABLE int IntensityThreshold(int plane, int count, basic::ArrayRef left, basic::ArrayRef right)
    {
        QStringList values;
        for (int i = 0; i < count; ++i) {
            basic::Value l, r;
            left.element(i, &l);
            right.element(i, &r);
            values << QString("%1-%2").arg(l.toLong()).arg(r.toLong());
        }
        return note(QString("IntensityThreshold %1 %2 %3").arg(plane).arg(count).arg(values.join(' ')));
    }
    Q_INVOKABLE int AddTextAnnotation(int a, int b, int c, int d, int e, const QString& text, const QString& font,
                                      int f, int g, int h, int i, int j, int k, int l)
    {
        // The sum stands for the twelve numbers in the log: 1 to 12 give 78, and a lost one would
        // change it.
        const int sum = a + b + c + d + e + f + g + h + i + j + k + l;
        return note("AddTextAnnotation [" + text + "] " + font + ' ' + QString::number(sum));
    }
    Q_INVOKABLE QObject* Duplicate()
    {
        note("Duplicate");
        // Owned by the log and not by the script, so the object stays valid after the script sets
        // its variable to Nothing. The changed name tells calls on the copy from calls on the
        // source.
        return new FakeImage(m_name + "-copy", m_log, m_log);
    }

private:
    int note(const QString& call)
    {
        // Puts the object's own name in front, not the script's variable, which the object cannot
        // know.
        m_log->calls << m_name + '.' + call;
        return 0;
    }
    QString m_name;
    PlaybackLog* m_log;
};

// Both methods return nothing, matching the recorded lines for the worksheet, which are bare calls
// without ResultCode.
class FakeWorksheet : public QObject {
    Q_OBJECT
public:
    explicit FakeWorksheet(PlaybackLog* log) : QObject(log), m_log(log) {}
    Q_INVOKABLE void Show() { m_log->calls << "Worksheet.Show"; }
    Q_INVOKABLE void MakePermanent() { m_log->calls << "Worksheet.MakePermanent"; }

private:
    PlaybackLog* m_log;
};

class FakeApp : public QObject {
    Q_OBJECT
public:
    // Has no parent, unlike the other fakes, because the test holds it in a unique_ptr and a
    // second owner would delete it twice.
    explicit FakeApp(PlaybackLog* log) : m_log(log) {}
    Q_INVOKABLE QObject* OpenImage(const QString& path)
    {
        m_log->calls << "App.OpenImage " + path;
        // Named after the file, so calls on the script's variable cells0 appear in the log as
        // cells.
        return new FakeImage(QFileInfo(path).baseName(), m_log, m_log);
    }
    Q_INVOKABLE QObject* GetWorksheet()
    {
        m_log->calls << "App.GetWorksheet";
        return new FakeWorksheet(m_log);
    }
    // The third parameter is a reference, so the script has to pass a variable that can take the
    // 7. The return value 103 goes to ResultCode and must not end the script, which goes on with
    // App.Show.
    Q_INVOKABLE int Compare(QObject* a, QObject* b, int& differing)
    {
        differing = 7;
        m_log->calls << QString("App.Compare %1").arg(a != nullptr && b != nullptr);
        return 103;
    }
    Q_INVOKABLE void Show() { m_log->calls << "App.Show"; }

private:
    PlaybackLog* m_log;
};

// Answers dialogs at once so that a script can run unattended: message boxes with OK, input boxes
// as cancelled.
class NoHost : public basic::Host {
public:
    int msgBox(const QString&, int, const QString&) override { return basic::vbOK; }
    bool inputBox(const QString&, const QString&, const QString&, QString*) override { return false; }
};

} // namespace

TEST_F(RecorderTest, RecordedSessionPlaysBackTheSameCalls)
{
    // Recording starts with documents open, so the playback also has to carry out the opening
    // statements of the script.
    images = {{"cells0", "/data/cells.tif"}};
    worksheetOpen = true;
    ASSERT_TRUE(rec().StartRecording());
    RecordCall("cells0", "Invert");
    RecordCallDblBool3Int("cells0", "Rotate", 12.5, 1, 0, 0, 0);
    const RecordRange ranges[] = {{10, 0, 20, 0}, {100, 0, 200, 0}};
    RecordIntensityThreshold("cells0", "IntensityThreshold", 0, 2, ranges);
    RecordAddTextAnnotation("cells0", 1, 2, 3, 4, 5, "say \"hi\"\r\n\tnow", "Arial", 6, 7, 8, 9, 10, 11, 12);
    RecordCallReturningImage("cells0", "cells1", "Duplicate");
    RecordCall("cells1", "Invert");
    RecordCompare("App", "Compare", "cells0", "cells1");
    RecordCall("App", "Show");
    // Writes Set cells1 = Nothing, which calls no method, so the expected log has no entry for it.
    RecordCloseImage("cells1");
    // Needed before loading, since only the stop adds End Sub and completes the program.
    rec().StopRecording();

    PlaybackLog log;
    // Keeps the application object alive during the run, as the factory below hands out a bare
    // pointer.
    std::vector<std::unique_ptr<QObject>> keep;
    // The registration is global and its lambda refers to locals of this test, so it must be
    // removed before they go.
    basic::ProgIds::Register("Velmora.Application", [&]() -> QObject* {
        keep.push_back(std::make_unique<FakeApp>(&log));
        return keep.back().get();
    });
    basic::Interpreter interpreter;
    NoHost host;
    interpreter.setHost(&host);
    QString error;
    int errorLine = 0;
    ASSERT_TRUE(interpreter.load(rec().Script(), QString(), &error, &errorLine))
        << error.toStdString() << " at line " << errorLine;
    const basic::RunResult result = interpreter.run();
    // Done before the results are checked, so a failing check cannot leave the factory registered.
    basic::ProgIds::Unregister("Velmora.Application");
    EXPECT_EQ(result.reason, basic::EndReason::Completed) << basic::Interpreter::describe(result.error).toStdString();
    // Joined into one string so that the order and number of the calls are compared along with
    // their text.
    EXPECT_EQ(log.calls.join('|').toStdString(), QStringList({"App.OpenImage /data/cells.tif", "App.GetWorksheet", "Worksheet.Show",
                                      "Worksheet.MakePermanent", "cells.Invert", "cells.Rotate 12.5 1 0 0 0",
                                      "cells.IntensityThreshold 1 2 10-20 100-200",
                                      "cells.AddTextAnnotation [say \"hi\"\r\n\tnow] Arial 78", "cells.Duplicate",
                                      "cells-copy.Invert", "App.Compare 1", "App.Show"})
                                                     .join('|')
                                                     .toStdString());
}

#include "RecorderTest.moc"
