// Work done while recording replays in a fresh program to the same planes and values.
#include "ClassifierCases.h"
#include "MacroFixture.h"

#include "app/Application.h"
#include "basic/BasicValue.h"
#include "core/Recorder.h"
#include "framework/CommandIds.h"
#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "pixels/TeskOverlay.h"
#include "sheet/SheetModel.h"
#include "sheet/WorksheetFile.h"
#include "worksheet/WorksheetDoc.h"

#include <vector>

namespace {

QVariant Longs(std::initializer_list<int> values) { return testsupport::LongArray(values); }

QString MakeImage(const QString& dir)
{
    const QString path = dir + "/objects.png";
    EXPECT_TRUE(testsupport::ThreeObjectsImage().save(path));
    return path;
}

// Reads one plane row by row at the size of the image. Planes count from 0 here, so plane 0 is the
// one that IntensityThreshold calls 1. A missing plane gives an empty list.
std::vector<std::uint8_t> PlaneBits(CImageDoc* doc, int plane)
{
    std::vector<std::uint8_t> bits;
    CTeskOverlay* o = doc->PlaneAt(plane);
    if (!o)
        return bits;
    for (int y = 0; y < doc->GetHeight(); ++y)
        for (int x = 0; x < doc->GetWidth(); ++x)
            bits.push_back(o->IsPixelSet(x, y) ? 1 : 0);
    return bits;
}

// Rows count from 1 and the column goes by its letter, unlike GetCellNumber, which counts both
// from 0.
std::vector<double> Column(CWorksheetDoc* ws, const QString& column, int rows)
{
    std::vector<double> v;
    for (int r = 1; r <= rows; ++r)
        v.push_back(ws->GetCellValue(column, r));
    return v;
}

} // namespace

TEST_F(MacroTest, RecordedWorkReplaysInAFreshProgram)
{
    const QString image = MakeImage(dir);
    const QString saved = dir + "/results.xls";

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    CApplication& a = CApplication::Instance();
    ASSERT_EQ(a.DoNotCollectMeasurement(2), 0);
    ASSERT_EQ(a.DoNotCollectMeasurement(3), 0);
    ASSERT_EQ(a.CollectMeasurement(11, "A"), 0);  // Area
    ASSERT_EQ(a.CollectMeasurement(33, "B"), 0);  // Perimeter
    auto* doc = qobject_cast<CImageAutomation*>(a.OpenImage(image));
    ASSERT_TRUE(doc);
    // Intensities from 128 to 255 go into plane 1, which MeasureObjects then reads; its result is
    // the number of objects measured.
    ASSERT_EQ(doc->IntensityThreshold(1, 1, Longs({128}), Longs({255})), 0);
    EXPECT_EQ(doc->MeasureObjects(1), 3);
    auto* ws = qobject_cast<CWorksheetDoc*>(a.GetWorksheet());
    ASSERT_TRUE(ws);
    // File, Save As from the menu, answered with an Excel 5 file.
    auto previousPrompt = CWorksheetDoc::SaveAsPrompt();
    // SaveAsPrompt() hands out the handler itself, so assigning to it replaces the dialog for
    // every worksheet. The handler gives the file type through index and the path as its result.
    CWorksheetDoc::SaveAsPrompt() = [&](const QString&, const QString&, const QString&, int* index) {
        *index = 1;
        return saved;
    };
    ws->OnFileSaveAs();
    // Put back at once, because the replacement refers to local variables of this test.
    CWorksheetDoc::SaveAsPrompt() = previousPrompt;
    ASSERT_TRUE(QFile::exists(saved));
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("IntensityThreshold(")) << script.toStdString();
    EXPECT_TRUE(script.contains("MeasureObjects(1)")) << script.toStdString();
    EXPECT_TRUE(script.contains("Worksheet.SaveAs(")) << script.toStdString();

    // Plane and columns are copied out now, as the restart ends the program that holds them.
    const std::vector<std::uint8_t> plane = PlaneBits(&doc->Document(), 0);
    const std::vector<double> area = Column(ws, "A", 3), perimeter = Column(ws, "B", 3);
    // 64 x 48 gives 3072 entries. A missing plane would give none, so this also shows that the
    // plane exists.
    ASSERT_EQ(plane.size(), 64u * 48u);
    // The rectangle alone has 60 pixels, so a count above 60 means that more than one object was
    // found.
    EXPECT_GT(std::count(plane.begin(), plane.end(), 1), 60);
    EXPECT_DOUBLE_EQ(area[0], 60.0); // the 10 x 6 rectangle comes first in raster order

    // A fresh program, started by the same user (same settings), runs the recorded macro.
    const QString macro = WriteMacro("replay.bas", script);
    ASSERT_NO_FATAL_FAILURE(RestartProgram());
    // With the recorded file gone, the last check can only succeed if the replay saved it again.
    QFile::remove(saved);

    ASSERT_EQ(app->runMacroFile(macro), 0);
    ASSERT_TRUE(WaitIdle());
    // Looks only for messages that report something that "could not" be done; others may appear.
    EXPECT_TRUE(prompter.Texts().filter("could not").isEmpty()) << prompter.Texts().join(" | ").toStdString();

    auto* again = qobject_cast<CImageDoc*>(app->FindOpenDocument(image));
    ASSERT_TRUE(again) << "the macro's image stays open";
    EXPECT_EQ(PlaneBits(again, 0), plane);
    auto* ws2 = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(ws2);
    EXPECT_EQ(Column(ws2, "A", 3), area);
    EXPECT_EQ(Column(ws2, "B", 3), perimeter);
    EXPECT_TRUE(QFile::exists(saved));
}

TEST_F(MacroTest, ARecordingStartedWithImagesAndAWorksheetOpenReplays)
{
    const QString first = MakeImage(dir);
    const QString second = dir + "/second.png";
    // Both files hold the same picture, so the planes can differ only through the thresholds used.
    ASSERT_TRUE(QFile::copy(first, second));
    const QString saved = dir + "/before.xls";

    // Opened, and the worksheet made, before the recording starts.
    CApplication& a = CApplication::Instance();
    auto* one = qobject_cast<CImageAutomation*>(a.OpenImage(first));
    auto* two = qobject_cast<CImageAutomation*>(a.OpenImage(second));
    auto* ws = qobject_cast<CWorksheetDoc*>(a.GetWorksheet());
    ASSERT_TRUE(one && two && ws);
    // Unlike in the test above, the measurements are chosen before the recording starts. The
    // replay must still fill column A with the areas.
    ASSERT_EQ(a.DoNotCollectMeasurement(2), 0);
    ASSERT_EQ(a.DoNotCollectMeasurement(3), 0);
    ASSERT_EQ(a.CollectMeasurement(11, "A"), 0); // Area
    // The script refers to the images by these names, so they are needed to search it.
    const QString nameOne = one->Document().GetAutomationName();
    const QString nameTwo = two->Document().GetAutomationName();

    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    Flush();
    // The image opened second is worked on first, with another plane and a higher lower limit, 190
    // instead of 128. A replay that mixed up the two images would give different planes.
    ASSERT_EQ(two->IntensityThreshold(2, 1, Longs({190}), Longs({255})), 0);
    ASSERT_EQ(one->IntensityThreshold(1, 1, Longs({128}), Longs({255})), 0);
    EXPECT_EQ(one->MeasureObjects(1), 3);
    auto previousPrompt = CWorksheetDoc::SaveAsPrompt();
    CWorksheetDoc::SaveAsPrompt() = [&](const QString&, const QString&, const QString&, int* index) {
        *index = 1;
        return saved;
    };
    ws->OnFileSaveAs();
    CWorksheetDoc::SaveAsPrompt() = previousPrompt;
    CRecorder::Instance().StopRecording();
    const QString script = CRecorder::Instance().Script();
    // Each image is declared before the first statement that names it.
    for (const QString& name : {nameOne, nameTwo}) {
        const qsizetype declared = script.indexOf("Dim " + name + " As Object");
        // indexOf gives -1 for text that isn't found. Without this check a missing declaration
        // would count as coming before everything and pass the next one.
        EXPECT_GE(declared, 0) << script.toStdString();
        EXPECT_LT(declared, script.indexOf(name + ".IntensityThreshold")) << script.toStdString();
    }

    const std::vector<std::uint8_t> planeOne = PlaneBits(&one->Document(), 0);
    const std::vector<std::uint8_t> planeTwo = PlaneBits(&two->Document(), 1);
    const std::vector<double> area = Column(ws, "A", 3);
    // The second plane must hold something and differ from the first, or the comparisons after the
    // replay couldn't tell the images apart.
    ASSERT_GT(std::count(planeTwo.begin(), planeTwo.end(), 1), 0);
    ASSERT_NE(planeOne, planeTwo);

    // The images the macro opens go when it ends: a message at its end lets the test look.
    QString replayed = script;
    // Goes in just before the closing mark of the recording, so the message appears when the
    // recorded work is done and the images are still open.
    replayed.insert(replayed.indexOf("    'Recorded Macro Ends"), "    MsgBox \"replayed\"\r\n");
    const QString macro = WriteMacro("replay.bas", replayed);
    ASSERT_NO_FATAL_FAILURE(RestartProgram());
    QFile::remove(saved);

    // Filled only while the message is up. If it never comes or an image isn't found, they stay
    // empty and the comparisons with the recorded planes fail.
    std::vector<std::uint8_t> replayedOne, replayedTwo;
    prompter.onMessage = [&](const QString& text) {
        if (text != "replayed")
            return;
        auto* againOne = qobject_cast<CImageDoc*>(app->FindOpenDocument(first));
        auto* againTwo = qobject_cast<CImageDoc*>(app->FindOpenDocument(second));
        if (againOne && againTwo) {
            replayedOne = PlaneBits(againOne, 0);
            replayedTwo = PlaneBits(againTwo, 1);
        }
    };
    ASSERT_EQ(app->runMacroFile(macro), 0);
    ASSERT_TRUE(WaitIdle());
    // Exactly this one message: it proves that the handler's moment came, and that nothing else
    // was reported.
    EXPECT_EQ(prompter.Texts(), QStringList{"replayed"});
    EXPECT_EQ(replayedOne, planeOne);
    EXPECT_EQ(replayedTwo, planeTwo);
    auto* ws2 = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
    ASSERT_TRUE(ws2);
    EXPECT_EQ(Column(ws2, "A", 3), area);
    EXPECT_TRUE(QFile::exists(saved));
}

TEST_F(MacroTest, ClassificationsFromTheDialogAMacroAndTheRecordingAgree)
{
    const std::vector<ClassifierCase>& cases = ClassifierCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const ClassifierCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // The fixture has already started a program for the first case, so only later cases need a
        // fresh one.
        if (i > 0) {
            ASSERT_NO_FATAL_FAILURE(RestartProgram());
        }
        // The index keeps the files of the cases apart.
        const QString data = dir + "/classes" + QString::number(i) + ".txt";
        ASSERT_TRUE(WriteClassifierCase(data, c));

        // The user opens the worksheet and classifies it from the menu while recording.
        ASSERT_TRUE(CRecorder::Instance().StartRecording());
        auto* ws = qobject_cast<CWorksheetDoc*>(CApplication::Instance().OpenWorksheet(data));
        ASSERT_TRUE(ws);
        Flush();
        // The answer has to be arranged before the command, because the results are read as soon
        // as Execute returns.
        AnswerClassifyDialog(c);
        ASSERT_TRUE(app->MainFrame()->Router()->Execute(kCmdWorksheetClassifyObjects));
        // The dialog, the user's macro and the replay are each held against the same expected
        // values, so they must also agree with one another.
        EXPECT_EQ(ClassifierResults(*ws, c), c.expected);
        CRecorder::Instance().StopRecording();
        const QString script = CRecorder::Instance().Script();
        // Includes the indent and the line end, so the statement has to stand alone on its line
        // with nothing added.
        EXPECT_TRUE(script.contains("    ResultCode = Worksheet." + QString(c.statement) + "\r\n")) << script.toStdString();

        // A macro of the user's own makes the same call in a fresh program.
        ASSERT_NO_FATAL_FAILURE(RestartProgram());
        prompter.shown.clear();
        // The statement is the same text that the recording must contain. MsgBox shows its return
        // value, so the message "0" checked below is the result of the call.
        const QString own = "Sub Main\r\n"
                            "    Dim App As Object\r\n"
                            "    Set App = CreateObject(\"Velmora.Application\")\r\n"
                            "    Dim Sheet As Object\r\n"
                            "    Set Sheet = App.OpenWorksheet(\"" + data + "\")\r\n"
                            "    Sheet.MakePermanent\r\n"
                            "    MsgBox Sheet." + c.statement + "\r\n"
                            "End Sub\r\n";
        ASSERT_EQ(app->runMacroFile(WriteMacro("own.bas", own)), 0);
        ASSERT_TRUE(WaitIdle());
        // A single "0" means that the call succeeded and that no other message came up.
        EXPECT_EQ(prompter.Texts(), QStringList{"0"});
        auto* fromMacro = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
        ASSERT_TRUE(fromMacro);
        EXPECT_EQ(ClassifierResults(*fromMacro, c), c.expected);

        // The recording replays in a fresh program.
        ASSERT_NO_FATAL_FAILURE(RestartProgram());
        // Removes the "0" of the user's macro, which would otherwise be taken for a message of the
        // replay.
        prompter.shown.clear();
        ASSERT_EQ(app->runMacroFile(WriteMacro("replay.bas", script)), 0);
        ASSERT_TRUE(WaitIdle());
        // The recorded line keeps its result in ResultCode instead of showing it, so here any
        // message at all is a failure.
        EXPECT_TRUE(prompter.shown.empty()) << prompter.Texts().join(" | ").toStdString();
        auto* replayed = qobject_cast<CWorksheetDoc*>(app->FindWorksheetDoc());
        ASSERT_TRUE(replayed);
        EXPECT_EQ(ClassifierResults(*replayed, c), c.expected);
    }
}
