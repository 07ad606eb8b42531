/*
 * Checks the functions that copy a Basic array, passed as a QVariant, into points, floating-point
 * points or 32-bit values. The table verifies the returned code and the single message that goes
 * with each failure; later tests look at the copied data and at an array that really comes from a
 * macro. A result of 0 means success, and any other result is also the id of the message shown.
 * Messages end up in a fake prompter, so nothing appears on screen.
 */
#include "core/AutomationUtil.h"
#include "core/ErrorReport.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"

#include "basic/BasicInterpreter.h"
#include "basic/BasicValue.h"

#include "FakePrompter.h"

#include <gtest/gtest.h>

#include <memory>

using basic::ArrayRef;
using basic::Type;

namespace {

// Element k holds ten times its index, plus a half for Double, so a value in the output tells
// which element it came from.
QVariant Array1D(Type t, int lower, int upper)
{
    ArrayRef a = ArrayRef::Make(t, lower, upper);
    for (int k = lower; k <= upper; ++k)
        a.setElement(k, basic::Value::Double(k * 10 + (t == Type::Double ? 0.5 : 0)));
    return QVariant::fromValue(a);
}

// Builds bounds 0 to 9 in both dimensions. The elements are not filled because these arrays are
// expected to be rejected for their shape.
QVariant Array2D(Type t)
{
    auto d = std::make_shared<basic::ArrayData>();
    d->elemType = t;
    d->resize({{0, 9}, {0, 9}}, false);
    return QVariant::fromValue(ArrayRef(d));
}

enum class Fn { Points, DoublePoints, Values };

struct Case {
    const char* name;
    Fn fn;
    // A plain function pointer, which lambdas without captures convert to. The array is therefore
    // built when the test runs, not while the table is set up.
    QVariant (*make)();
    int n;
    // 0 for success, otherwise the message id that must be both returned and shown.
    int result;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The cases that pass need at most 25 elements; the others fail before reading.
int Call(Fn fn, const QVariant& v, int n)
{
    // The buffers stay at 32 entries whatever n says. A new passing case with a larger count would
    // write past them.
    std::vector<QPoint> p(32);
    std::vector<QPointF> d(32);
    std::vector<int32_t> l(32);
    switch (fn) {
    case Fn::Points: return GetPointsFromArray(v, p.data(), n);
    case Fn::DoublePoints: return GetDoublePointsFromArray(v, d.data(), n);
    default: return GetValuesFromArray(v, l.data(), n);
    }
}

class AutomationUtilTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        OptionTable::DefineOptions();
        // Main window visibility is a global query; answering true makes failures appear as the
        // dialog that the test expects. TearDown clears it again for other tests.
        SetMainWindowVisibleQuery([] { return true; });
    }
    void TearDown() override { SetMainWindowVisibleQuery({}); }
    FakePrompter prompter;
};

TEST_P(AutomationUtilTest, ChecksInOrderAndReports)
{
    const Case& c = GetParam();
    EXPECT_EQ(Call(c.fn, c.make(), c.n), c.result);
    if (c.result == 0) {
        EXPECT_TRUE(prompter.shown.empty());
    } else {
        // Stops if the count is wrong, because the lines below index the first entry.
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].dialog);
        EXPECT_EQ(prompter.shown[0].messageId, c.result);
        EXPECT_FALSE(prompter.shown[0].text.isEmpty());
        EXPECT_EQ(prompter.shown[0].text, StringTable::Get(c.result));
        EXPECT_EQ(prompter.shown[0].iconId, kIconExclamation);
    }
}

// A point takes two elements, so bounds 0 to 19 hold 10 points but not 11. Element types must
// match exactly: Single has the size of Long, and Date that of Double, yet both are refused. A
// lower bound of 1 fails even with 30 elements, since element 0 is missing. Count 0 succeeds even
// for a non-array. Doubling 0x40000001 in 32-bit signed arithmetic would wrap to a negative number
// and pass a bound check, so that case must still report too few elements.
INSTANTIATE_TEST_SUITE_P(Table, AutomationUtilTest, ::testing::Values(
    Case{"LongBound19Holds10Points", Fn::Points, [] { return Array1D(Type::Long, 0, 19); }, 10, 0},
    Case{"LongBound19NotFor11Points", Fn::Points, [] { return Array1D(Type::Long, 0, 19); }, 11, 4043},
    Case{"IntegerElements", Fn::Points, [] { return Array1D(Type::Integer, 0, 19); }, 10, 4041},
    Case{"SingleIsNotLongThoughFourBytes", Fn::Values, [] { return Array1D(Type::Single, 0, 19); }, 10, 4041},
    Case{"DoubleWhereLongExpected", Fn::Points, [] { return Array1D(Type::Double, 0, 19); }, 10, 4041},
    Case{"LongWhereDoubleExpected", Fn::DoublePoints, [] { return Array1D(Type::Long, 0, 19); }, 10, 4051},
    Case{"DateIsNotDoubleThoughEightBytes", Fn::DoublePoints, [] { return Array1D(Type::Date, 0, 19); }, 10, 4051},
    Case{"DoublePointsFit", Fn::DoublePoints, [] { return Array1D(Type::Double, 0, 5); }, 3, 0},
    Case{"TwoDimensionalPoints", Fn::Points, [] { return Array2D(Type::Long); }, 2, 4042},
    Case{"TwoDimensionalDoublePoints", Fn::DoublePoints, [] { return Array2D(Type::Double); }, 2, 4042},
    Case{"TwoDimensionalValues", Fn::Values, [] { return Array2D(Type::Long); }, 2, 4045},
    Case{"TooFewValues", Fn::Values, [] { return Array1D(Type::Long, 0, 23); }, 25, 4046},
    Case{"ValuesBoundIsCount", Fn::Values, [] { return Array1D(Type::Long, 0, 25); }, 25, 0},
    Case{"OptionBase1FailsOnElement0", Fn::Values, [] { return Array1D(Type::Long, 1, 30); }, 25, 4044},
    Case{"NotAnArrayPoints", Fn::Points, [] { return QVariant(5); }, 1, 4042},
    Case{"NotAnArrayValues", Fn::Values, [] { return QVariant(QString("x")); }, 1, 4045},
    Case{"NullArrayValues", Fn::Values, [] { return QVariant::fromValue(nullptr); }, 1, 4045},
    Case{"CountZeroLooksAtNothing", Fn::Points, [] { return QVariant(5); }, 0, 0},
    Case{"HugeCountDoesNotOverflow", Fn::Points, [] { return Array1D(Type::Long, 0, 19); }, 0x40000001, 4043}));

TEST(AutomationUtilValues, ElementsLandInTheOutput)
{
    OptionTable::DefineOptions();
    FakePrompter prompter;
    QPoint p[10];
    ASSERT_EQ(GetPointsFromArray(Array1D(Type::Long, 0, 19), p, 10), 0);
    EXPECT_EQ(p[0], QPoint(0, 10));
    // The tenth point comes from elements 18 and 19, which proves that x and y are taken in pairs.
    EXPECT_EQ(p[9], QPoint(180, 190));
    QPointF d[3];
    ASSERT_EQ(GetDoublePointsFromArray(Array1D(Type::Double, 0, 5), d, 3), 0);
    EXPECT_EQ(d[2], QPointF(40.5, 50.5));
    int32_t v[3] = {7, 7, 7};
    // A null output and a count of zero both return 0 without a message, and the zero count leaves
    // the 7 in place.
    EXPECT_EQ(GetValuesFromArray(Array1D(Type::Long, 0, 2), nullptr, 3), 0);
    EXPECT_EQ(GetValuesFromArray(Array1D(Type::Long, 0, 2), v, 0), 0);
    EXPECT_EQ(v[0], 7);
    EXPECT_TRUE(prompter.shown.empty());
}

// The array as a macro passes it: declared in Basic, handed over by reference.
class Receiver : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE makes the method callable by name through the meta-object, as a macro does.
    Q_INVOKABLE int Take(int n, const QVariant& list)
    {
        // Sizes the buffer to exactly n before the copy and clears what an earlier call left
        // behind.
        values.assign(size_t(n), 0);
        return GetValuesFromArray(list, values.data(), n);
    }
    std::vector<int32_t> values;
};

TEST(AutomationUtilValues, ArrayDeclaredInAMacro)
{
    OptionTable::DefineOptions();
    FakePrompter prompter;
    Receiver r;
    // The factory hands out the address of a local object, so the registration has to be removed
    // before that object goes out of scope. The interpreter is declared after it and is therefore
    // destroyed first.
    basic::ProgIds::Register("Test.Receiver", [&r] { return &r; });
    basic::Interpreter in;
    // The macro checks the results itself and raises 1000 or 1001, so the final error tells which
    // call went wrong. The Long array must be accepted and the Integer array refused with 4041.
    ASSERT_TRUE(in.load("Sub Main\n Set o = CreateObject(\"Test.Receiver\")\n Dim Array0(3) As Long\n"
                        " Array0(0) = 4: Array0(1) = -5: Array0(2) = 6\n rc = o.Take(3, Array0)\n"
                        " If rc <> 0 Then Error 1000\n Dim Small(3) As Integer\n rc = o.Take(3, Small)\n"
                        " If rc <> 4041 Then Error 1001\nEnd Sub\n"));
    const basic::RunResult res = in.run();
    basic::ProgIds::Unregister("Test.Receiver");
    EXPECT_EQ(res.reason, basic::EndReason::Completed) << res.error.description.toStdString();
    // Only the refused Integer array may have produced a message.
    EXPECT_EQ(prompter.shown.size(), 1u);
}

} // namespace

#include "AutomationUtilTest.moc"
