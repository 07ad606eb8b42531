// Malformed and hostile macros: every one is refused with a message and a line, or runs to an
// error or a halt; none may crash or hang the program.
#include "BasicTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <random>

using namespace basictest;

namespace {

// Halts any run that goes on for more than a few tens of milliseconds.
class Watchdog : public basic::RunControl {
public:
    // Keeps a reference, so the interpreter has to be created first and stay alive while the
    // watchdog is in use.
    explicit Watchdog(basic::Interpreter& in) : m_in(in) { m_clock.start(); }
    // Works only because the interpreter calls it during a run; the halt is a request that the
    // interpreter then acts on. Once the 20 ms are over, each further call repeats it.
    void pump() override
    {
        if (m_clock.elapsed() > 20)
            m_in.requestHalt();
    }
    // A pause request is ignored, so no run can get stuck waiting for a resume.
    void pause(int) override {}
    void restart() { m_clock.restart(); }

private:
    basic::Interpreter& m_in;
    QElapsedTimer m_clock;
};

// Working material for the mutations, each seed using another part of the language: objects and
// arrays with CR LF, recursion, For with Select Case, an error handler with Resume Next, and GoTo
// inside a loop. In the fourth, a(5) lies outside a(3) on purpose, so that the handler runs.
const char* kSeeds[] = {
    "Sub Main\r\n    Dim App As Object\r\n    Set App = CreateObject(\"Velmora.Application\")\r\n"
    "    Dim Left0(2) As Long\r\n    Left0(0) = 10\r\n    ResultCode = App.Show\r\nEnd Sub",
    "Function F(n)\n If n < 2 Then F = 1 Else F = n * F(n - 1)\nEnd Function\nSub Main\n x = F(5)\nEnd Sub",
    "Sub Main\n For i = 1 To 3: s = s & i: Next\n Select Case s\n Case \"123\": y = 1\n Case Else: y = 2\n End Select\nEnd Sub",
    "Sub Main\n On Error GoTo h\n Dim a()\n ReDim a(3)\n a(5) = 1\n Exit Sub\nh:\n Resume Next\nEnd Sub",
    "Sub Main\n Do While i < 10\n  i = i + 1\n  If i Mod 2 = 0 Then GoTo skip\n  n = n + 1\nskip:\n Loop\nEnd Sub",
};

const char* kNoise[] = {"(", ")", "If ", "End ", "Next", ":", "\"", " _\n", "Dim ", "For ", "#", ",", "=", "1e999",
                        "&H", ".", "With ", "ReDim a(-1)", "Set ", "Nothing", "\r", "\n", "Sub ", "Loop", "Wend",
                        "Case ", "Else", "GoTo h", "Resume", "x(", "Err.Raise 0", "Mid(\"a\", 0)", "-",
                        "Not ", "^", "9223372036854775807", "Format(1e300, \"0.00E+00\")", "Like \"**\"", "Chr(65536)"};

TEST(RobustnessTest, MutatedMacrosNeverCrash)
{
    // A fixed seed makes each run try the same macros, so a failure can be repeated. The
    // generator's raw output is reduced with % because the standard distributions may give
    // different numbers on different libraries.
    std::mt19937 rng(20261219);
    int refused = 0, ran = 0;
    for (int round = 0; round < 400; ++round) {
        QString code = QString::fromUtf8(kSeeds[round % std::size(kSeeds)]);
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // The + 1 allows a position just after the last character and keeps the divisor above
            // zero if the text becomes empty.
            const int at = int(rng() % uint32_t(code.size() + 1));
            switch (rng() % 3) {
            case 0: code.remove(at, int(rng() % 6)); break;
            case 1: code.insert(at, QString::fromUtf8(kNoise[rng() % std::size(kNoise)])); break;
            default: code.insert(at, code.mid(int(rng() % uint32_t(code.size() + 1)), 8)); break;
            }
        }
        basic::Interpreter in;
        FakeHost host;
        in.setHost(&host);
        Watchdog dog(in);
        in.setRunControl(&dog);
        QString error;
        int line = -1;
        if (!in.load(code, QString(), &error, &line)) {
            ++refused;
            EXPECT_FALSE(error.isEmpty()) << code.toStdString();
            EXPECT_GE(line, 1) << code.toStdString();
            // A generous upper limit: a CR LF pair counts twice here, and the + 1 covers a last
            // line without an end.
            EXPECT_LE(line, code.count('\n') + code.count('\r') + 1) << code.toStdString();
            continue;
        }
        ++ran;
        // Loading must not use up the run's 20 ms.
        dog.restart();
        const basic::RunResult r = in.run();
        // Completed and halted runs are both fine; an error must at least carry a text.
        if (r.reason == basic::EndReason::Error) {
            EXPECT_FALSE(r.error.description.isEmpty()) << code.toStdString();
        }
    }
    // Both paths were exercised.
    EXPECT_GT(refused, 50);
    EXPECT_GT(ran, 20);
}

TEST(RobustnessTest, HostileInputsGiveErrors)
{
    // Several cases sit at the edge of 32 bits. With a lower bound of -2147483648, index 0 lies
    // 2147483648 places further on, which does not fit in a signed 32-bit integer and must not
    // wrap round to a valid element. In the loops the counter itself overflows: 2147483640 steps
    // to 2147483645, and the next step would be 2147483650, past the type's limit before the end
    // value is passed.
    struct Case {
        const char* body;
        int error;
    } cases[] = {
        {"x = Space(2000000000)", basic::ErrOutOfMemory},
        {"Dim a(100000, 100000)", basic::ErrOutOfMemory},
        {"ReDim b(2000000000)", basic::ErrOutOfMemory},
        {"x = CLng(2147483647) * CLng(2147483647) * 4", basic::ErrOverflow},
        {"Dim n As Long\nn = 2147483647\nn = n + 1", basic::ErrOverflow},
        {"x = CDate(1E300) & \"\"", basic::ErrOverflow},
        {"x = String(5, \"\")", basic::ErrInvalidCall},
        {"Open \"/nonexistent/dir/file\" For Output As #1", basic::ErrPathAccess},
        {"Print #7, 1", basic::ErrBadFileNumber},
        {"Err.Raise 0", basic::ErrInvalidCall},
        {"Dim a(-2147483648 To -2147483648)\na(-2147483648) = 1\nx = a(0)", basic::ErrSubscript},
        {"ReDim b(-2147483648 To -2147483648)\nReDim Preserve b(-2147483648 To -2147483647)\nx = b(0)",
         basic::ErrSubscript},
        {"For x = CSng(3.4E38) To 3.5E38 Step CSng(1E37)\nNext", basic::ErrOverflow},
        {"For x = 2147483640 To 2147483647 Step 5\nNext", basic::ErrOverflow},
        {"Dim n As Long\nFor n = -2147483640 To -2147483648 Step -5\nNext", basic::ErrOverflow},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(EndedWithError(RunMain(QString("Sub Main\n%1\nEnd Sub").arg(QString::fromUtf8(c.body))), c.error))
            << c.body;
    }
    // A long text against many stars answers at once.
    basic::Interpreter in;
    // The text has no b, so the match must fail. A matcher that retried each placement of the
    // eight a's in 100000 characters would practically never finish.
    EXPECT_EQ(in.evaluate("String(100000, \"a\") Like \"*a*a*a*a*a*a*a*a*b\""), "False");
}

TEST(RobustnessTest, DeeplyNestedBlocksAreRefused)
{
    QString code = "Sub Main\n";
    // The Ifs are never closed, yet the expected message is about depth: the limit has to stop the
    // parser on the way down, before its stack runs out.
    for (int k = 0; k < 5000; ++k)
        code += "If 1 Then\n";
    code += "End Sub\n";
    const RunOutcome o = RunMain(code);
    EXPECT_FALSE(o.parsed);
    EXPECT_EQ(o.parseError, "Blocks nested too deeply");
    QString calls = "Sub Main\n x = ";
    for (int k = 0; k < 5000; ++k)
        calls += "Abs(";
    // The brackets balance, so depth is the only thing wrong with the expression.
    calls += "1" + QString(5000, ')') + "\nEnd Sub\n";
    EXPECT_EQ(RunMain(calls).parseError, "Expression too complex");
}

} // namespace

TEST(RobustnessTest, AContinuationAtTheEndOfTheTextIsRefusedOnItsOwnLine)
{
    for (const char* code : {"Sub Ma( _", "Sub Ma( _  ", "Sub Main\nx = ( _"}) {
        basic::Interpreter in;
        QString error;
        int line = -1;
        ASSERT_FALSE(in.load(QString::fromUtf8(code), QString(), &error, &line)) << code;
        // The underscore joins a following line that does not exist. The error must name the line
        // holding the underscore, 1 for the first two texts and 2 for the third, not one past the
        // end.
        EXPECT_EQ(line, QString::fromUtf8(code).count('\n') + 1) << code;
    }
}
