// A recorded macro, written exactly as the recorder writes it (CR LF, four blanks, the
// trailer without a line end), parsed and run against fake automation objects.
#include "BasicTestSupport.h"
#include "FakeAutomation.h"

#include <gtest/gtest.h>

using namespace basictest;

namespace {

class RecordedMacroTest : public ::testing::Test {
protected:
    // Declared before app, which keeps a pointer to it.
    CallLog log;
    FakeApp app{&log};
    FakeHost host;

    void SetUp() override
    {
        // The factories capture this and are registered through static calls, so TearDown has to
        // remove them before the fixture is destroyed. This one hands out the same app each time,
        // whereas the image factory below makes a new image per call.
        basic::ProgIds::Register("Velmora.Application", [this] { return &app; });
        basic::ProgIds::Register("Velmora.Image", [this] { return app.newImage("Image"); });
    }
    void TearDown() override
    {
        basic::ProgIds::Unregister("Velmora.Application");
        basic::ProgIds::Unregister("Velmora.Image");
    }

    static QString script(const QStringList& statements)
    {
        QString s = "Sub Main\r\n"
                    "    Dim App As Object\r\n"
                    "    Set App = CreateObject(\"Velmora.Application\")\r\n"
                    "    Dim Worksheet As Object\r\n"
                    "    ' Recorded macro begins...\r\n"
                    "\r\n";
        for (const QString& st : statements)
            s += "    " + st + "\r\n";
        // There is no line end after End Sub, so code appended to the result has to begin with
        // one.
        s += "\r\n    'Recorded Macro Ends\r\nEnd Sub";
        return s;
    }

    basic::RunResult run(const QStringList& statements)
    {
        const RunOutcome o = RunMain(script(statements), &host);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a result. The caller still gets a result after a parse failure
        // and must check its reason.
        EXPECT_TRUE(o.parsed) << o.parseError.toStdString() << " at line " << o.parseLine;
        return o.result;
    }
};

TEST_F(RecordedMacroTest, EveryStatementFormMakesItsCall)
{
    // Declarations, array element assignments and Set to Nothing make no call, so they leave no
    // line in the log; neverOpened6 is set to Nothing without having been declared or assigned,
    // and that must not fail. CreateObject is not logged either. Arrays are filled one element at
    // a time before the call that takes them, and the literal NULL stands where a call gets no
    // array.
    const QStringList statements = {
        "Dim cells0 As Object",
        "Set cells0 = App.OpenImage(\"C:\\images\\cells.tif\")",
        "Set Worksheet = App.GetWorksheet",
        "Worksheet.Show",
        "Worksheet.MakePermanent",
        "ResultCode = App.Show",
        "ResultCode = cells0.Invert",
        "ResultCode = App.SetCursorWidth(3)",
        "ResultCode = cells0.CountObjects(1)",
        "ResultCode = cells0.Resize(100, 200)",
        "ResultCode = cells0.AndOverlays(1, 2, 3)",
        "ResultCode = cells0.Crop(1, 2, 30, 40)",
        "ResultCode = cells0.TrackEdge(1, 2, 3, 4, 5)",
        "ResultCode = cells0.ApplyOverlayGrid(1, 2, 3, 4, 5, 6)",
        "ResultCode = cells0.SetZoomLevel(2.5000)",
        "ResultCode = cells0.SaveHistogram(\"say \"\"hi\"\"\" & Chr(13) & Chr(10) & \"next\")",
        "ResultCode = cells0.UncalibrateXY(\"mm\", \"cm\")",
        "ResultCode = Worksheet.SaveAs(\"/tmp/w.xls\", 1, 0)",
        "ResultCode = cells0.SaveAs(\"/tmp/c.tif\", 1, 8, 2, 75)",
        "ResultCode = cells0.Rotate(-12.5000, TRUE, 1, 0, 255)",
        "ResultCode = cells0.Paste(10, 20, FALSE, 1)",
        "ResultCode = cells0.DrawLineOnOverlay(1, 2, 3, 4, 5, TRUE)",
        "ResultCode = cells0.Fill(1, 2, 3, FALSE, 4, 5, 6, 7)",
        "ResultCode = cells0.CalibrateTranslation(1, 2, 0.5000, -1.2500, \"mm\", \"mm\")",
        "ResultCode = cells0.CalibrateScaling(0.1000, 0.2000, \"um\", \"um\")",
        "ResultCode = cells0.CalibrateIntensity(0.0000, 1.0000, 2.0000, 3.0000, \"OD\")",
        "ResultCode = cells0.ApplyLookupTable(1, 2, \"r\", \"g\", \"b\")",
        "Dim Image1 As Object",
        "Set Image1 = CreateObject(\"Velmora.Image\")",
        "ResultCode = cells0.CopyCalibrations(Image1)",
        "ResultCode = App.ClearFieldEqualization(cells0, Image1)",
        "ResultCode = App.Combine(cells0, Image1, 2)",
        "ResultCode = cells0.Splice(Image1, 1, 2, 3, 4)",
        "ResultCode = cells0.Copy(1, 2, 3, 4, TRUE, 5)",
        "Dim Array0(4) As Long",
        "Array0(0) = 1",
        "Array0(1) = -2",
        "Array0(2) = 3",
        "Array0(3) = 4",
        "ResultCode = cells0.CustomFilter(1, 2, 3, 4, Array0)",
        "ResultCode = cells0.CustomFilter(1, 0, 3, 4, NULL)",
        "Dim Array1(6) As Long",
        "Array1(0) = 10", "Array1(1) = 11", "Array1(2) = 12", "Array1(3) = 13", "Array1(4) = 14", "Array1(5) = 15",
        "Dim Array2(6) As Double",
        "Array2(0) = 0.5000", "Array2(1) = 1.5000", "Array2(2) = 2.5000", "Array2(3) = 3.5000",
        "Array2(4) = 4.5000", "Array2(5) = -5.5000",
        "ResultCode = cells0.CalibrateXYThreePoints(Array1, Array2, \"mm\", \"mm\")",
        "Dim Left3(2) As Long", "Left3(0) = 10", "Left3(1) = 100",
        "Dim Right4(2) As Long", "Right4(0) = 20", "Right4(1) = 200",
        "ResultCode = cells0.IntensityThreshold(1, 2, Left3, Right4)",
        "Dim Left5(1) As Long", "Left5(0) = 1",
        "Dim Right6(1) As Long", "Right6(0) = 2",
        "Dim Top7(1) As Long", "Top7(0) = 3",
        "Dim Bottom8(1) As Long", "Bottom8(0) = 4",
        "ResultCode = cells0.ColorThreshold(2, TRUE, 1, Left5, Top7, Right6, Bottom8)",
        "Dim NumDiffPixels9 as Long",
        "ResultCode = App.Compare(cells0, Image1, NumDiffPixels9)",
        "ResultCode = Worksheet.ClassifyObjects(\"a\", \"b\", \"c\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \"d\")",
        "ResultCode = cells0.DeleteAllAnnotations",
        "ResultCode = cells0.AddTextAnnotation(1, 2, 3, 4, 5, \"two\" & Chr(13) & Chr(10) & \"lines\", \"Arial\", 6, 7, 8, 9, 10, 11, 12)",
        "Dim Array10(4) As Long", "Array10(0) = 1", "Array10(1) = 2", "Array10(2) = 3", "Array10(3) = 4",
        "ResultCode = cells0.AddAnnotation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, Array10)",
        "ResultCode = cells0.AddAnnotation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, NULL)",
        "Dim Image2 As Object",
        "Set Image2 = App.Acquire",
        "Dim Image3 As Object",
        "Set Image3 = App.PasteToNewImage",
        "Dim dup4 As Object",
        "Set dup4 = cells0.Duplicate",
        "Dim clear5 As Object",
        "Set clear5 = cells0.CreatePseudoClearField(3, 4)",
        "ResultCode = App.SelectTwainSource(\"test:0\")",
        "Set Image2 = Nothing",
        "Set neverOpened6 = Nothing",
        "Set Worksheet = App.OpenWorksheet(\"/tmp/w.xls\")",
        "Worksheet.Show",
        "Worksheet.MakePermanent",
        "ResultCode = Worksheet.Save",
    };
    const basic::RunResult r = run(statements);
    // Stops here on an error, since a log that breaks off early would only hide the real message.
    ASSERT_EQ(r.reason, basic::EndReason::Completed) << basic::Interpreter::describe(r.error).toStdString();
    // One line per call, in call order, as the fake objects saw it after conversion. Dim Array0(4)
    // sets the upper bound, not the count, so the array has five elements and the unassigned last
    // one shows as 0: Long[0..4]{1,-2,3,4,0}. The doubled quotes in the SaveHistogram text arrive
    // as single ones and Chr(13) & Chr(10) as a real CR LF. Compare shows 0 for its third argument
    // because the line holds the value passed in, not the one written back.
    const QStringList expected = {
        "App.OpenImage(\"C:\\images\\cells.tif\")",
        "App.GetWorksheet()",
        "Worksheet.Show()",
        "Worksheet.MakePermanent()",
        "App.Show()",
        "cells0.Invert()",
        "App.SetCursorWidth(3)",
        "cells0.CountObjects(1)",
        "cells0.Resize(100, 200)",
        "cells0.AndOverlays(1, 2, 3)",
        "cells0.Crop(1, 2, 30, 40)",
        "cells0.TrackEdge(1, 2, 3, 4, 5)",
        "cells0.ApplyOverlayGrid(1, 2, 3, 4, 5, 6)",
        "cells0.SetZoomLevel(2.5000)",
        "cells0.SaveHistogram(\"say \"hi\"<CR><LF>next\")",
        "cells0.UncalibrateXY(\"mm\", \"cm\")",
        "Worksheet.SaveAs(\"/tmp/w.xls\", 1, 0)",
        "cells0.SaveAs(\"/tmp/c.tif\", 1, 8, 2, 75)",
        "cells0.Rotate(-12.5000, true, 1, 0, 255)",
        "cells0.Paste(10, 20, false, 1)",
        "cells0.DrawLineOnOverlay(1, 2, 3, 4, 5, true)",
        "cells0.Fill(1, 2, 3, false, 4, 5, 6, 7)",
        "cells0.CalibrateTranslation(1, 2, 0.5000, -1.2500, \"mm\", \"mm\")",
        "cells0.CalibrateScaling(0.1000, 0.2000, \"um\", \"um\")",
        "cells0.CalibrateIntensity(0.0000, 1.0000, 2.0000, 3.0000, \"OD\")",
        "cells0.ApplyLookupTable(1, 2, \"r\", \"g\", \"b\")",
        "cells0.CopyCalibrations(Image1)",
        "App.ClearFieldEqualization(cells0, Image1)",
        "App.Combine(cells0, Image1, 2)",
        "cells0.Splice(Image1, 1, 2, 3, 4)",
        "cells0.Copy(1, 2, 3, 4, true, 5)",
        "cells0.CustomFilter(1, 2, 3, 4, Long[0..4]{1,-2,3,4,0})",
        "cells0.CustomFilter(1, 0, 3, 4, NULL)",
        "cells0.CalibrateXYThreePoints(Long[0..6]{10,11,12,13,14,15,0}, Double[0..6]{0.5,1.5,2.5,3.5,4.5,-5.5,0}, \"mm\", \"mm\")",
        "cells0.IntensityThreshold(1, 2, Long[0..2]{10,100,0}, Long[0..2]{20,200,0})",
        "cells0.ColorThreshold(2, true, 1, Long[0..1]{1,0}, Long[0..1]{3,0}, Long[0..1]{2,0}, Long[0..1]{4,0})",
        "App.Compare(cells0, Image1, 0)",
        "Worksheet.ClassifyObjects(\"a\", \"b\", \"c\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, \"d\")",
        "cells0.DeleteAllAnnotations()",
        "cells0.AddTextAnnotation(1, 2, 3, 4, 5, \"two<CR><LF>lines\", \"Arial\", 6, 7, 8, 9, 10, 11, 12)",
        "cells0.AddAnnotation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 2, Long[0..4]{1,2,3,4,0})",
        "cells0.AddAnnotation(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, NULL)",
        "App.Acquire()",
        "App.PasteToNewImage()",
        "cells0.Duplicate()",
        "cells0.CreatePseudoClearField(3, 4)",
        "App.SelectTwainSource(\"test:0\")",
        "App.OpenWorksheet(\"/tmp/w.xls\")",
        "Worksheet.Show()",
        "Worksheet.MakePermanent()",
        "Worksheet.Save()",
    };
    // Joined into one string so that a failure prints a line-by-line difference instead of two
    // long lists.
    EXPECT_EQ(log.lines.join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST_F(RecordedMacroTest, OutArgumentComesBackIntoTheLongVariable)
{
    // NumDiffPixels0 is passed as a plain variable, and the call has to write its result back into
    // it. Items separated by semicolons print without blanks, so 42, Long and the result code 0
    // give "42Long0".
    const RunOutcome o = RunMain("Sub Main\r\n    Dim App As Object\r\n    Set App = CreateObject(\"Velmora.Application\")\r\n"
                                 "    Set a = App.OpenImage(\"x\")\r\n    Set b = App.OpenImage(\"y\")\r\n"
                                 "    Dim NumDiffPixels0 as Long\r\n"
                                 "    ResultCode = App.Compare(a, b, NumDiffPixels0)\r\n"
                                 "    Debug.Print NumDiffPixels0; TypeName(NumDiffPixels0); ResultCode\r\nEnd Sub",
                                 &host);
    ASSERT_TRUE(o.parsed) << o.parseError.toStdString();
    EXPECT_EQ(o.result.reason, basic::EndReason::Completed);
    EXPECT_EQ(o.printed, QStringList{"42Long0"});
}

TEST_F(RecordedMacroTest, OutArgumentComesBackIntoAnArrayElement)
{
    // The element decides the type of the value that comes back. A Long array keeps Long and a
    // Double array converts 42 to Double. An element of an untyped array is still empty and takes
    // the Long as it is, while one made by Array(1, 2, 3) already holds an Integer and stays one.
    // The third case also checks two dimensions with a lower bound of 1.
    const struct {
        const char* declare;
        const char* element;
        const char* printed;
    } cases[] = {
        {"Dim counts(3) As Long", "counts(2)", "42Long"},
        {"Dim counts(3)", "counts(2)", "42Long"},
        {"Dim counts(1 To 2, 0 To 3) As Double", "counts(2, 3)", "42Double"},
        {"counts = Array(1, 2, 3)", "counts(2)", "42Integer"},
    };
    for (const auto& c : cases) {
        const RunOutcome o = RunMain(script({c.declare, "Set a = App.OpenImage(\"x\")",
                                             QString("ResultCode = App.Compare(a, a, %1)").arg(c.element),
                                             QString("Debug.Print %1; TypeName(%1)").arg(c.element)}));
        EXPECT_TRUE(RanAndPrinted(o, {c.printed})) << c.declare;
    }
}

TEST_F(RecordedMacroTest, ElementOutArgumentReadsItsIndexOnce)
{
    // Slot returns a higher number at each call, which exposes a second evaluation of the index.
    // Read once, v(1) supplies 7 and receives 42, so calls, v(1) and v(2) print as 1, 42 and 0. If
    // the index were worked out again for the write-back, Slot would return 2, the result would
    // land in v(2) and the output would be "2742".
    const RunOutcome o = RunMain("Dim calls\r\nFunction Slot()\r\n    calls = calls + 1\r\n    Slot = calls\r\nEnd Function\r\n"
                                 "Sub Main\r\n    Set App = CreateObject(\"Velmora.Application\")\r\n"
                                 "    Set a = App.OpenImage(\"x\")\r\n    Dim v(3) As Long\r\n"
                                 "    v(1) = 7\r\n    ResultCode = App.Compare(a, a, v(Slot()))\r\n"
                                 "    Debug.Print calls; v(1); v(2)\r\nEnd Sub", &host);
    EXPECT_TRUE(RanAndPrinted(o, {"1420"}));
    // The macro's variable is a, but the log shows the name the fake image carries.
    EXPECT_EQ(log.lines.last(), "App.Compare(cells0, cells0, 7)");
}

TEST_F(RecordedMacroTest, ArraysTravelByReference)
{
    // FillFirst writes 7 into element 0 of the array it is given. The macro sees the change only
    // if the call worked on its own array and not on a copy.
    const RunOutcome o = RunMain(script({"Dim Array0(2) As Double", "ResultCode = App.FillFirst(Array0, 7)",
                                         "Debug.Print Array0(0); TypeName(Array0(0)); ResultCode"}), &host);
    ASSERT_TRUE(o.parsed) << o.parseError.toStdString();
    EXPECT_EQ(o.result.reason, basic::EndReason::Completed);
    // The element keeps its declared type.
    EXPECT_EQ(o.printed, QStringList{"7Double0"});
}

TEST_F(RecordedMacroTest, ObjectNamesAndKeywordsIgnoreCase)
{
    // Variables, keywords, the created object's name and its methods are all written in mixed
    // case. The log still shows the methods' own spelling, so the lookup finds the real member and
    // does not echo the macro's text.
    const basic::RunResult r = run({"dim CELLS0 as object", "set Cells0 = APP.openimage(\"p\")",
                                    "resultcode = cells0.INVERT", "ResultCode = CELLS0.resize(1, 2)"});
    EXPECT_EQ(r.reason, basic::EndReason::Completed);
    EXPECT_EQ(log.lines, (QStringList{"App.OpenImage(\"p\")", "cells0.Invert()", "cells0.Resize(1, 2)"}));
}

TEST_F(RecordedMacroTest, UnicodeImageNamesAreIdentifiers)
{
    // The recorder's variable names can carry letters outside ASCII, here ö and ß. The two log
    // lines are the open and the Invert, which proves that both statements found the same
    // variable.
    const basic::RunResult r = run({"Dim Zellen_größe0 As Object", "Set Zellen_größe0 = App.OpenImage(\"ä.tif\")",
                                    "ResultCode = Zellen_größe0.Invert"});
    EXPECT_EQ(r.reason, basic::EndReason::Completed);
    EXPECT_EQ(log.lines.size(), 2);
}

TEST_F(RecordedMacroTest, ImageOpenedWhilePausedGivesARuntimeErrorWithItsLine)
{
    // The recorder skipped the Set; the next call uses an unset variable (line 8 of the script).
    const basic::RunResult r = run({"Dim cells0 As Object", "ResultCode = cells0.Invert"});
    ASSERT_EQ(r.reason, basic::EndReason::Error);
    // Dim As Object leaves the variable without an object, so the call fails at run time while the
    // macro itself parses.
    EXPECT_EQ(r.error.number, basic::ErrObjectNotSet);
    EXPECT_EQ(r.error.line, 8);
}

TEST_F(RecordedMacroTest, CallOnAClosedDocumentRaisesInsteadOfCrashing)
{
    const RunOutcome o = RunMain(script({"Dim cells0 As Object", "Set cells0 = App.OpenImage(\"p\")",
                                         "App.CloseImage cells0", "ResultCode = cells0.Invert"}), &host);
    EXPECT_TRUE(EndedWithError(o, basic::ErrObjectGone, 10));
    EXPECT_EQ(o.result.error.description, "Object no longer exists");
}

TEST_F(RecordedMacroTest, DocumentClosedWhileItsArgumentsAreReadRaisesInsteadOfCrashing)
{
    // The object dies later here than in the test above: Resize's target is already known when
    // Shut, called for the first argument, closes it. A check made only before the arguments are
    // read would miss this, so the object must be checked again before the call goes out. Shut
    // stands after End Sub and gets the app and the image as parameters, because App and cells0
    // are local to Main.
    const QString code = script({"Dim cells0 As Object", "Set cells0 = App.OpenImage(\"p\")",
                                 "ResultCode = cells0.Resize(Shut(App, cells0), 2)"}) +
                         "\r\nFunction Shut(a, img)\r\n    a.CloseImage img\r\n    Shut = 1\r\nEnd Function\r\n";
    const RunOutcome o = RunMain(code, &host);
    EXPECT_TRUE(EndedWithError(o, basic::ErrObjectGone, 9));
    // Resize did not reach the image. The fake does not log CloseImage, so the open is the sole
    // line.
    EXPECT_EQ(log.lines, QStringList{"App.OpenImage(\"p\")"});
}

TEST_F(RecordedMacroTest, BadCallsAreRuntimeErrors)
{
    // deleteLater is a public slot of QObject, yet a macro must not reach it, so it counts as an
    // unknown member. 3000000000 is a valid number but exceeds 2147483647, which gives an overflow
    // and not a type mismatch. The last case passes the application where Splice takes an image:
    // an object of the wrong kind is a type mismatch as well.
    const std::pair<const char*, int> cases[] = {
        {"Set x = CreateObject(\"Corvane.Application\")", basic::ErrCantCreate},
        {"ResultCode = App.NoSuchMethod(1)", basic::ErrNoSuchMember},
        {"ResultCode = App.deleteLater", basic::ErrNoSuchMember},
        {"ResultCode = App.SetCursorWidth(1, 2)", basic::ErrWrongArgs},
        {"ResultCode = App.SetCursorWidth(\"wide\")", basic::ErrTypeMismatch},
        {"ResultCode = App.SetCursorWidth(3000000000)", basic::ErrOverflow},
        {"ResultCode = App.OpenImage(\"p\").Splice(App, 1, 2, 3, 4)", basic::ErrTypeMismatch},
    };
    for (const auto& c : cases) {
        const basic::RunResult r = run({QString::fromUtf8(c.first)});
        // Without an error there is no number or line worth comparing, so the test stops at the
        // first case that runs through.
        ASSERT_EQ(r.reason, basic::EndReason::Error) << c.first;
        EXPECT_EQ(r.error.number, c.second) << c.first;
        EXPECT_EQ(r.error.line, 7) << c.first;
    }
}

TEST_F(RecordedMacroTest, MoreThanTenArgumentsPropertiesAndChains)
{
    // Thirteen arguments go past the ten that QMetaObject::invokeMethod accepts in its
    // QGenericArgument form; 1 to 13 add up to 91. The rest covers a property written and read in
    // different case, a call chained onto a returned object, and a member call inside With.
    const RunOutcome o = RunMain(script({"Debug.Print App.Sum13(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13)",
                                         "App.CursorWidth = 7", "Debug.Print App.cursorwidth",
                                         "Set c = App.OpenImage(\"p\")", "App.GetImage(1).Invert",
                                         "With App.GetImage(1)", ".Resize 5, 6", "End With"}), &host);
    ASSERT_TRUE(o.parsed) << o.parseError.toStdString();
    EXPECT_EQ(o.result.reason, basic::EndReason::Completed) << o.result.error.description.toStdString();
    EXPECT_EQ(o.printed, (QStringList{"91", "7"}));
    // Assigning the property appears as a call of its setter. Reading it and GetImage leave no
    // line. GetImage(1) returns the first opened image, so its index starts at 1.
    EXPECT_EQ(log.lines, (QStringList{"App.setCursorWidth(7)", "App.OpenImage(\"p\")", "cells0.Invert()", "cells0.Resize(5, 6)"}));
}

TEST_F(RecordedMacroTest, StartCodeWithBareCarriageReturnsLoadsBesideTheMacro)
{
    // The third argument is a second piece of code, loaded so that Main can call its Sub. A lone
    // CR must end a line there; otherwise the whole Sub would be one line and would not parse.
    const RunOutcome o = RunMain("Sub Main\r\n    FileExit\r\nEnd Sub", &host, "Sub FileExit\rSendKeys \"%FX\"\rEnd Sub");
    ASSERT_TRUE(o.parsed) << o.parseError.toStdString();
    EXPECT_EQ(o.result.reason, basic::EndReason::Completed);
    EXPECT_EQ(host.keys, QStringList{"%FX"});
}

TEST_F(RecordedMacroTest, RecordedTextLiteralRoundTrips)
{
    const QString original = "a \"quoted\"\r\nword\there";
    // As the recorder writes it: quotes doubled, CR and LF as Chr() concatenations.
    QString lit = original;
    // The order matters. Quotes are doubled first, because the outer quotes and those around the
    // Chr() calls are delimiters and must stay single. The text up to the line break becomes "a
    // ""quoted""" & Chr(13) & "" & Chr(10) & "word, with an empty literal between CR and LF. The
    // tab stays in the literal unchanged.
    lit.replace("\"", "\"\"");
    lit = "\"" + lit + "\"";
    lit.replace("\r", "\" & Chr(13) & \"").replace("\n", "\" & Chr(10) & \"");
    // A bare interpreter is enough, since evaluate takes an expression without a loaded macro.
    basic::Interpreter in;
    EXPECT_EQ(in.evaluate(lit), original);
}

} // namespace
