/*
 * Runs short Basic programs through the interpreter and compares what they print, ask or fail with
 * against fixed expectations. Statement cases are bare bodies given to RunBody, which returns all
 * output and any final error as one string. The other tests need whole modules with procedures, so
 * they use RunMain and inspect its outcome: whether parsing succeeded, the printed lines, and the
 * parse or run error. The syntax table covers code that must be refused before it runs, while the
 * last two tests check file access and the host that shows message and input boxes.
 */
#include "BasicTestSupport.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace basictest;

namespace {

struct Case {
    const char* name;
    const char* body;
    // The error text follows the last printed line with no "|" between them, as in "32767ERR 6@4:
    // Overflow". Line numbers start at 1 with the first line of the body. Items separated by
    // semicolons in one Debug.Print are joined without spaces, so UBound 4 and element 5 appear as
    // "45".
    const char* printed;  // Debug.Print lines joined by "|", then any error as "ERR n@line: text"
};
// GoogleTest finds this overload by argument-dependent lookup and names the failing case with it,
// instead of dumping the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StatementTest : public ::testing::TestWithParam<Case> {};

TEST_P(StatementTest, PrintsWhatBasicPrints)
{
    // The whole string is compared, so an extra line, a missing error or a wrong error line fails
    // the case just as a wrong value does.
    EXPECT_EQ(RunBody(QString::fromUtf8(GetParam().body)).toStdString(), GetParam().printed);
}

// Each body is chosen so that a wrong branch changes the text. In NestedExit, i = 1 prints 11 and
// leaves the inner loop at j = 2; i = 2 prints 21, leaves both loops and keeps i at 2, giving
// "end2". In ArraysAndBounds, 7.6 stored in a Long element becomes 8, so the bounds 1 and 3, then
// 8, 3, z and the type name read "1383zLong()". In ResumeRetries the handler sets d to 2 and
// Resume runs the failed division again, printing 5; Resume Next would have skipped it.
INSTANTIATE_TEST_SUITE_P(Table, StatementTest, ::testing::Values(
    Case{"NestedExit",
         "For i = 1 To 3\n For j = 1 To 3\n  If j = 2 Then Exit For\n  Debug.Print i & j\n Next j\n"
         " If i = 2 Then Exit For\nNext i\nDebug.Print \"end\" & i",
         "11|21|end2"},
    Case{"ExitDoInsideFor", "Do\n For k = 1 To 5\n  If k = 3 Then Exit Do\n Next\nLoop\nDebug.Print k", "3"},
    Case{"StepDownAndReal", "For i = 3 To 1 Step -1: Debug.Print i: Next\nFor x = 0 To 1 Step 0.5: Debug.Print x: Next",
         "3|2|1|0|0.5|1"},
    Case{"EmptyForSetsCounter", "For i = 5 To 1: Debug.Print \"no\": Next\nDebug.Print i", "5"},
    Case{"NextWithTwoVariables", "For i = 1 To 2\nFor j = 1 To 2\nn = n + 1\nNext j, i\nDebug.Print n", "4"},
    Case{"DoLoopForms",
         "i = 0\nDo While i < 3: i = i + 1: Loop\nDo: i = i + 1: Loop Until i >= 5\n"
         "Do Until i = 7\ni = i + 1\nLoop\nWhile i < 9\ni = i + 1\nWend\nDebug.Print i",
         "9"},
    Case{"SelectCaseRanges",
         "For Each v In Array(1, 5, 12, 50, \"x\")\nSelect Case v\nCase 1, 2: Debug.Print \"one-two\"\n"
         "Case 3 To 10\nDebug.Print \"range\"\nCase \"x\": Debug.Print \"text\"\nCase Is > 20: Debug.Print \"big\"\n"
         "Case Else: Debug.Print \"else\"\nEnd Select\nNext",
         "one-two|range|else|big|text"},
    Case{"BlockAndSingleLineIf",
         "x = 5\nIf x > 10 Then\nDebug.Print \"a\"\nElseIf x > 3 Then\nDebug.Print \"b\"\nElse\nDebug.Print \"c\"\nEnd If\n"
         "If x = 5 Then Debug.Print \"y\": Debug.Print \"z\" Else Debug.Print \"n\"\nIf x = 6 Then Debug.Print \"y\" Else Debug.Print \"n\"",
         "b|y|z|n"},
    Case{"GoToAndLabels", "i = 0\nagain:\ni = i + 1\nIf i < 3 Then GoTo again\nDebug.Print i\nGoTo done\nDebug.Print \"skipped\"\ndone:",
         "3"},
    Case{"ArraysAndBounds",
         "Dim a(1 To 3) As Long, m(2, 3)\na(3) = 7.6\nm(2, 3) = \"z\"\n"
         "Debug.Print LBound(a); UBound(a); a(3); UBound(m, 2); m(2, 3); TypeName(a)\na(4) = 1",
         "1383zLong()ERR 9@5: Subscript out of range"},
    Case{"ReDimPreserveAndErase",
         "Dim d() As Integer\nReDim d(2)\nd(2) = 5\nReDim Preserve d(4)\nDebug.Print UBound(d); d(2)\n"
         "Erase d\nDebug.Print IsArray(d)\nDim f(3)\nReDim f(5)",
         "45|TrueERR 10@9: This array is fixed or temporarily locked"},
    Case{"IntegerVariableRangeChecked", "Dim n As Integer\nn = 32767\nDebug.Print n\nn = n + 1", "32767ERR 6@4: Overflow"},
    Case{"OnErrorResumeNextAfterNothing",
         "Dim o As Object\nOn Error Resume Next\no.Invert\nDebug.Print Err.Number\nErr.Clear\nDebug.Print Err.Number\n"
         "x = 1 / 0\nDebug.Print Err.Number; Err.Description",
         "91|0|11Division by zero"},
    Case{"OnErrorGoToResumeNext",
         "On Error GoTo handler\nDebug.Print \"a\"\nx = 1 / 0\nDebug.Print \"b\"\nExit Sub\n"
         "handler:\nDebug.Print \"err\" & Err.Number\nResume Next",
         "a|err11|b"},
    Case{"ResumeRetries",
         "On Error GoTo fix\nd = 0\nDebug.Print 10 / d\nExit Sub\nfix:\nd = 2\nResume", "5"},
    Case{"ErrorInsideLoopResumesInTheLoop",
         "On Error GoTo h\nFor i = 1 To 3\nIf i = 2 Then Error 1000\nDebug.Print i\nNext\nExit Sub\nh:\nDebug.Print \"h\" & Err.Number\nResume Next",
         "1|h1000|2|3"},
    Case{"ErrRaiseAndGoToZero",
         "On Error Resume Next\nErr.Raise 5001, \"me\", \"custom\"\nDebug.Print Err.Number; Err.Description\n"
         "On Error GoTo 0\nErr.Raise 5002",
         "5001customERR 5002@5: Application-defined or object-defined error"},
    Case{"ResumeWithoutError", "Resume Next", "ERR 20@1: Resume without error"},
    Case{"WithoutHandlerTheLineIsReported", "x = 1\n\ny = Sqr(-1)", "ERR 5@3: Invalid procedure call or argument"},
    Case{"StringsAndConstants",
         "Const k = 3, name$ = \"ab\"\nDebug.Print k * 2 & name$ & Len(vbCrLf)\ns$ = \"x\"\ns = s & 1\nDebug.Print s",
         "6ab2|x1"},
    Case{"LineContinuationAndRem",
         "x = 1 + _\n    2 ' comment\nRem another\nDebug.Print x", "3"},
    Case{"EndStopsTheRun", "Debug.Print 1\nEnd\nDebug.Print 2", "1"}));

// Covers how arguments travel: a ByVal parameter leaves the caller's variable alone, a plain
// parameter writes through to it, and an omitted Optional one takes its default.
TEST(ProcedureTest, ByRefByValOptionalAndFunctions)
{
    // Twice changes only its own copy of v, so 10 and the untouched 5 print as "105". The three
    // Bump calls then add 1, 10 and 1 to reach 17. Bump adds 4 to arr(1), and Fill sets arr(0) to
    // 9 through the array parameter, giving "94". Early shows that Exit Function keeps the result
    // assigned so far.
    const RunOutcome o = RunMain(
        "Function Twice(ByVal n As Long) As Long\n n = n * 2\n Twice = n\nEnd Function\n"
        "Sub Bump(x, Optional by = 1)\n x = x + by\nEnd Sub\n"
        "Function Fact(n)\n If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\nEnd Function\n"
        "Sub Fill(a() As Long)\n a(0) = 9\nEnd Sub\n"
        "Function Early(v)\n Early = \"first\"\n If v Then Exit Function\n Early = \"second\"\nEnd Function\n"
        "Sub Main\n v = 5\n Debug.Print Twice(v); v\n Bump v\n Bump v, 10\n Call Bump(v)\n Debug.Print v\n"
        " Dim arr(2) As Long\n Bump arr(1), 4\n Fill arr\n Debug.Print arr(0); arr(1)\n"
        " Debug.Print Fact(10); Early(True); Early(False)\nEnd Sub\n");
    EXPECT_TRUE(RanAndPrinted(o, {"105", "17", "94", "3628800firstsecond"}));
}

// An array element passed by reference has to be found once and written back to that same place,
// even when the call changes the array in the meantime.
TEST(ProcedureTest, ByRefElementGoesBackToTheElementItsIndexNamedOnce)
{
    // Slot counts its own calls. One evaluation gives calls = 1, x(1) = 11 and x(2) = 2, printed
    // as "1112"; evaluating the index again for the write would raise the counter and hit another
    // element. Grow resizes g while g(2) is lent to it, and the later assignment must still land
    // in the enlarged array. Touch assigns nothing, so an Object element holding Nothing must
    // survive the round trip without an error.
    const RunOutcome o = RunMain(
        "Dim calls, g()\nFunction Slot()\n calls = calls + 1\n Slot = calls\nEnd Function\n"
        "Sub Bump(v)\n v = v + 10\nEnd Sub\n"
        "Sub Grow(v)\n ReDim Preserve g(5)\n v = \"set\"\nEnd Sub\n"
        "Sub Touch(v)\nEnd Sub\n"
        "Sub Main\n Dim x(3) As Integer\n x(1) = 1: x(2) = 2\n Bump x(Slot())\n Debug.Print calls; x(1); x(2)\n"
        " ReDim g(2)\n Grow g(2)\n Debug.Print UBound(g); g(2)\n"
        " Dim o(1) As Object\n Touch o(0)\n Debug.Print TypeName(o(0))\nEnd Sub\n");
    EXPECT_TRUE(RanAndPrinted(o, {"1112", "5set", "Nothing"}));
}

// Swap assigns a new array to x while x is being indexed, once in a read and once as the target of
// an assignment.
TEST(ProcedureTest, IndexThatReplacesItsArrayReadsTheNewOne)
{
    // The index runs first, so the element is looked up in the array the variable holds then.
    const RunOutcome o = RunMain("Dim x\nFunction Swap()\n x = Array(7, 8, 9)\n Swap = 2\nEnd Function\n"
                                 "Sub Main\n x = Array(1, 2)\n Debug.Print x(Swap())\n"
                                 " x = Array(1, 2)\n x(Swap() - 1) = 5\n Debug.Print x(1)\nEnd Sub\n");
    // The read takes element 2 of the new array, 9, an index the old two-element array does not
    // have. For the write, 5 shows that it reached the new array; had it gone to the old one, x(1)
    // would print 8.
    EXPECT_TRUE(RanAndPrinted(o, {"9", "5"}));
}

// Option Base 1 must apply to arrays declared in a procedure as well as at module level, and
// values set in Main must be visible in Show.
TEST(ProcedureTest, ModuleLevelDeclarationsAndOptionBase)
{
    const RunOutcome o = RunMain("Option Base 1\nPublic g As Long\nPrivate Const K = 2\nDim table(3) As Double\n"
                                 "Sub Main: g = K: table(1) = 0.5: Show: End Sub\n"
                                 "Sub Show\n Dim local(2)\n Debug.Print g; LBound(table); LBound(local); table(1)\nEnd Sub\n");
    // The pieces are g = 2 from the constant, lower bound 1 for the module array, lower bound 1
    // for the local array, and 0.5.
    EXPECT_TRUE(RanAndPrinted(o, {"2110.5"}));
}

// Endless recursion has to end as an ordinary Basic error and not exhaust the native stack, which
// would take the test process down.
TEST(ProcedureTest, RunawayRecursionIsOutOfStackSpace)
{
    const RunOutcome o = RunMain("Function Down(n)\n Down = Down(n + 1)\nEnd Function\nSub Main\n x = Down(1)\nEnd Sub\n");
    EXPECT_TRUE(EndedWithError(o, basic::ErrOutOfStack, 2));
    EXPECT_EQ(o.result.error.description, "Out of stack space");
}

// Inner has no handler, so its division error ends it and passes to Main. Resume Next there
// continues after the call to Inner, not inside it, which is why "not here" must not print.
// Err.Number still holds 11 back in the caller.
TEST(ProcedureTest, OnErrorInCallerCatchesCalleeError)
{
    EXPECT_EQ(RunMain("Sub Inner\n x = 1 / 0\n Debug.Print \"not here\"\nEnd Sub\n"
                      "Sub Main\n On Error Resume Next\n Inner\n Debug.Print Err.Number\nEnd Sub\n").printed,
              QStringList{"11"});
}

struct SyntaxCase {
    const char* code;
    // Counted from 1 over the whole module, so the Sub Main line takes part in the count.
    int line;
    // Only the beginning of the message; the parser may add details after it.
    const char* message;
};
void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.code; }

class SyntaxErrorTest : public ::testing::TestWithParam<SyntaxCase> {};

// Malformed code must be refused by the parser, so none of these programs reaches the point of
// running.
TEST_P(SyntaxErrorTest, MalformedMacroGivesMessageWithItsLine)
{
    const RunOutcome o = RunMain(QString::fromUtf8(GetParam().code));
    EXPECT_FALSE(o.parsed);
    EXPECT_EQ(o.parseLine, GetParam().line);
    // The full message is streamed on failure because the comparison alone would only say that the
    // prefix did not match.
    EXPECT_TRUE(o.parseError.startsWith(QString::fromUtf8(GetParam().message))) << o.parseError.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, SyntaxErrorTest, ::testing::Values(
    SyntaxCase{"Sub Main\n  x = (1 + \nEnd Sub", 2, "Expected: expression"},
    SyntaxCase{"Sub Main\n For i = 1 To 2\n  x = 1\nEnd Sub", 2, "Expected: Next"},
    SyntaxCase{"Sub Main\n If x Then\nEnd Sub", 2, "Expected: End If"},
    SyntaxCase{"Sub Main\n s = \"open\nEnd Sub", 2, "Unterminated string"},
    SyntaxCase{"Sub Main\n\n Dim a\n Dim a\nEnd Sub", 4, "Duplicate declaration"},
    SyntaxCase{"Sub Main\n GoTo nowhere\nEnd Sub", 2, "Label not defined"},
    SyntaxCase{"Sub Main\n x = 40000%\nEnd Sub", 2, "Overflow"},
    SyntaxCase{"Sub Main\n x = 1\n x = 3000000000&\nEnd Sub", 3, "Overflow"},
    SyntaxCase{"Sub Main\n x = 1E39!\nEnd Sub", 2, "Overflow"},
    SyntaxCase{"Declare Function GetTickCount Lib \"kernel32\" () As Long\nSub Main\nEnd Sub", 1, "'Declare' is not supported"},
    SyntaxCase{"Sub Main\n x = Shell(\"calc.exe\")\nEnd Sub", 2, "'Shell' is not supported"},
    SyntaxCase{"Sub Main\n AppActivate \"Calc\"\nEnd Sub", 2, "'AppActivate' is not supported"},
    SyntaxCase{"Sub Main\n DDEInitiate \"a\", \"b\"\nEnd Sub", 2, "'DDEInitiate' is not supported"},
    SyntaxCase{"Sub Main\n NotAThing 1, 2\nEnd Sub", 2, "Sub or Function not defined"},
    SyntaxCase{"Option Explicit\nSub Main\n y = 1\nEnd Sub", 3, "Variable not defined"},
    SyntaxCase{"Sub Main\n Const c = 1\n c = 2\nEnd Sub", 3, "Assignment to constant"},
    SyntaxCase{"x = 1\nSub Main\nEnd Sub", 1, "Invalid outside procedure"},
    SyntaxCase{"Sub Main\n Next\nEnd Sub", 2, "'Next' without its block"},
    SyntaxCase{"Sub Main\r x = 1 +* 2\rEnd Sub", 2, "Expected: expression"},
    SyntaxCase{"Sub Main\n x = 1 §\nEnd Sub", 2, "Invalid character"},
    SyntaxCase{"Sub Main\nEnd Sub\nSub Main\nEnd Sub", 3, "Ambiguous name"}));

// Takes one macro through writing, appending, reading, listing and deleting files, in an order
// where each step relies on the files left by the one before.
TEST(FileStatementTest, WritesReadsAndListsFiles)
{
    const QString dir = testsupport::freshDir("basic-files");
    // The temporary QFile closes at the end of the statement and leaves an empty file behind.
    // Creating b before a means creation order differs from the order Dir is expected to return.
    QFile(dir + "/b.tif").open(QIODevice::WriteOnly);
    QFile(dir + "/a.tif").open(QIODevice::WriteOnly);
    QFile(dir + "/c.txt").open(QIODevice::WriteOnly);
    // A single arg call fills every %1 with the directory. The first Open uses a backslash and the
    // later ones a slash, so both spellings must reach the same log. Close without a number has to
    // release the file before it is opened for input. Input must keep the quoted "a,b" as one
    // value despite its comma.
    const QString code = QString(
        "Sub Main\n f = FreeFile\n Open \"%1\\log.txt\" For Output As #f\n Print #f, \"area\"; 12.5\n"
        " Write #f, \"a,b\", 3, True\n Close #f\n Open \"%1/log.txt\" For Append As #1\n Print #1, \"more\"\n Close\n"
        " Open \"%1/log.txt\" For Input As #2\n Line Input #2, first\n Input #2, t, n, b\n"
        " Do While Not EOF(2)\n  Line Input #2, rest\n Loop\n Close #2\n"
        " Debug.Print first; \"|\"; t; n; b; \"|\"; rest\n"
        " name = Dir(\"%1/*.tif\")\n Do While name <> \"\"\n  Debug.Print name\n  name = Dir()\n Loop\n"
        " Kill \"%1/c.txt\"\n Debug.Print Dir(\"%1/c.txt\") = \"\"\n Open \"%1/missing\" For Input As #3\nEnd Sub\n").arg(dir);
    const RunOutcome o = RunMain(code);
    // Stops here on a parse error, since the checks below would otherwise fail without giving the
    // cause.
    ASSERT_TRUE(o.parsed) << o.parseError.toStdString();
    EXPECT_EQ(o.printed, (QStringList{"area12.5|a,b3True|more", "a.tif", "b.tif", "True"}));
    // Opening a missing file for input is the last statement, so this error cannot hide output
    // from the earlier steps.
    EXPECT_TRUE(EndedWithError(o, basic::ErrFileNotFound));
}

// No real window may open in a test, so a fake host supplies the replies and records each request.
TEST(HostTest, MessageBoxesGoThroughTheHost)
{
    FakeHost host;
    // One answer and one input are queued, yet the macro opens two boxes of each kind. The second
    // InputBox then yields an empty string, printed as "[]", and the reply to the second MsgBox is
    // not used.
    host.answers = {basic::vbNo};
    host.inputs = {"typed"};
    const QString out = RunBody("r = MsgBox(\"Continue?\", vbYesNo + vbQuestion)\nDebug.Print r = vbNo\n"
                                "MsgBox \"done\", , \"Title\"\nDebug.Print InputBox(\"Name\", , \"def\")\n"
                                "Debug.Print \"[\" & InputBox(\"Again\") & \"]\"\nBeep",
                                &host);
    EXPECT_EQ(out, "True|typed|[]");
    // Each entry reads title, text and then the button flags, or the default text for an input
    // box. The 36 is vbYesNo (4) plus vbQuestion (32), and an omitted title is replaced by the
    // default one.
    EXPECT_EQ(host.shown, (QStringList{"Velmora Pro|Continue?|36", "Title|done|0", "Velmora Pro|Name|def",
                                       "Velmora Pro|Again|"}));
    EXPECT_EQ(host.beeps, 1);
}

} // namespace
