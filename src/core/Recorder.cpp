/*
 * Builds the text of a Basic macro, one statement per reported automation call, in the string held
 * by the single CRecorder. StartRecording writes the prologue and the documents already open, the
 * Record functions then add statements, and StopRecording adds the ending and hands the script to
 * a hook. Most entries funnel their arguments through RecArg into Call or NewVariable, which drop
 * the statement unless a recording runs unpaused. Entries that need array arguments first build
 * the lists as separate text, append it, and then record the call that names them. The array
 * counter and the list of image variable names are shared state that keeps generated names apart.
 */
#include "Recorder.h"

#include "AppString.h"
#include "ErrorReport.h"
#include "MacroState.h"
#include "MessageIds.h"
#include "Numbers.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

const QString kIndent = QStringLiteral("    ");
const QString kEol = QStringLiteral("\r\n");
// The prefixes handed to NewArrayName in this code. AutomationNameFor steers image names away from
// them, so a new prefix belongs here too.
const QString kArrayPrefixes[] = {"Array", "Left", "Right", "Top", "Bottom", "NumDiffPixels"};

QString line(const QString& text) { return kIndent + text + kEol; }
QString num(long long v) { return QString::number(v); }
// Fixed notation with 4 decimals requested, so smaller differences between values are lost in the
// script.
QString real(double v) { return Numbers::FormatFixed(v, 4); }
// Takes its argument by value because replace changes the string in place; the caller's path stays
// as it was.
QString slashes(QString path) { return path.replace('\\', '/'); }

// Copies the current hooks, changes one and writes the set back, so hooks installed by others
// survive. Running it at every start just replaces the lambda with an equal one. The lambda asks
// the recorder at call time, so it follows later starts and stops.
void installMacroStateHook()
{
    MacroState::Hooks hooks = MacroState::GetHooks();
    hooks.isRecording = [] { return CRecorder::Instance().IsRecording(); };
    MacroState::SetHooks(std::move(hooks));
}

// The threshold entries report a failed allocation instead of letting it escape.
template <class F>
int withMemoryReport(F&& build)
{
    try {
        build();
        return 0;
    } catch (const std::bad_alloc&) {
        // Only a failed allocation is turned into a return value; any other exception still passes
        // to the caller.
        return ReportError(kMsgNoMemory);
    }
}

} // namespace

// Turns the argument into Basic source text according to its kind; only the member that the kind's
// factory filled is read.
QString RecArg::Text() const
{
    switch (m_kind) {
    case Int: return num(m_int);
    case Dbl: return real(m_dbl);
    // Compared with zero before the narrowing to int, so no high bits of the long long can be lost
    // on the way.
    case Bool: return BoolText(int(m_int != 0));
    case Str: return BasicStringLiteral(m_str);
    // Slashes are turned before quoting: C:\a\b.tif becomes "C:/a/b.tif".
    case Path: return BasicStringLiteral(slashes(m_str));
    // Unquoted, but still passed through BasicIdentifier, so the word matches the name NewVariable
    // declared. A word with a dot or a bracket would have it replaced by "_", so whole expressions
    // cannot go this way.
    case Word: return BasicIdentifier(m_str);
    }
    // Reached only by a kind outside the enum.
    return {};
}

QString BoolText(int value) { return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); }

// Splits the text into quoted runs and Chr() calls joined with " & ", since a line break cannot
// stand inside the quotes. For example a"b, CR, LF, c gives "a""b" & Chr(13) & Chr(10) & "c".
QString BasicStringLiteral(const QString& text)
{
    // Handled apart because flush drops empty runs: the join would give no text at all and leave a
    // hole in the argument list.
    if (text.isEmpty())
        return QStringLiteral("\"\"");
    QStringList parts;
    QString run;
    auto flush = [&] {
        // Skips the empty run between CR and LF, or at either end, so no needless "" terms appear.
        if (!run.isEmpty())
            parts << '"' + run + '"';
        run.clear();
    };
    for (QChar c : text) {
        if (c == '\r' || c == '\n') {
            flush();
            parts << (c == '\r' ? QStringLiteral("Chr(13)") : QStringLiteral("Chr(10)"));
        } else if (c == '"') {
            run += QStringLiteral("\"\"");
        } else {
            run += c;
        }
    }
    // The last run has no line break after it to push it out.
    flush();
    return parts.join(QStringLiteral(" & "));
}

// Works one QChar at a time. Letters of any alphabet stay, while digits count only as 0 to 9. "3d
// scan" becomes "3d_scan" and then "Img3d_scan".
QString BasicIdentifier(const QString& word)
{
    QString out;
    // Room for the three characters of "Img" as well.
    out.reserve(word.size() + 3);
    for (QChar c : word)
        out += (c.isLetter() || (c >= '0' && c <= '9') || c == '_') ? c : QChar('_');
    if (out.isEmpty() || (out[0] >= '0' && out[0] <= '9'))
        out.prepend(QStringLiteral("Img"));
    return out;
}

// "C:\pics\My Cell.v2.tif" with counter 3 gives "MyCell3", and "left.tif" with counter 2 gives
// "left_2". The counter is what tells two files of the same name apart, so the caller must pass
// different ones.
QString AutomationNameFor(const QString& path, int counter)
{
    // Backslashes are turned first, because QFileInfo does not split at them on every platform.
    QString base = RemoveSpaces(QFileInfo(slashes(path)).fileName());
    // Cuts at the first dot, not the last; a name such as ".tif" leaves nothing, which
    // BasicIdentifier then turns into "Img".
    base = base.left(base.indexOf('.') < 0 ? base.size() : base.indexOf('.'));
    base = BasicIdentifier(base);
    // "Left" plus a number would be the name of a recorded list.
    for (const QString& prefix : kArrayPrefixes)
        if (base.compare(prefix, Qt::CaseInsensitive) == 0)
            base += '_';
    return base + num(counter);
}

// Created at the first call and shared by all entries; the language makes that first creation
// happen once even with several threads.
CRecorder& CRecorder::Instance()
{
    static CRecorder recorder;
    return recorder;
}

// Begins a fresh script, discarding the previous one. The steps depend on their order: the refusal
// comes before any state changes, and the flags are set before the open documents are recorded.
bool CRecorder::StartRecording()
{
    // A hook that was never set counts as consent.
    if (m_hooks.closeMacroDocument && !m_hooks.closeMacroDocument())
        return false;
    installMacroStateHook();
    // Must be read before the bar is shown, since StopRecording uses it to decide whether to hide
    // the bar again.
    m_barWasVisible = m_hooks.isRecordingBarVisible && m_hooks.isRecordingBarVisible();
    if (m_hooks.showRecordingBar)
        m_hooks.showRecordingBar(true);
    m_script = QStringLiteral("Sub Main") + kEol + line("Dim App As Object")
               + line("Set App = CreateObject(\"Velmora.Application\")") + line("Dim Worksheet As Object")
               + line("' Recorded macro begins...") + kEol;
    m_imageVariables.clear();
    // Has to be true before recordOpenDocuments, whose statements go through NewVariable and
    // WorksheetLines and would otherwise be dropped.
    m_recording = true;
    // PauseRecording sets its flag even with no recording running, so a leftover pause is cleared
    // here.
    m_paused = false;
    recordOpenDocuments();
    // Array numbers begin at 0 in each script; the lines written just above use none.
    m_arrayCounter = 0;
    return true;
}

// Gives the macro a variable for each image already open, so later statements can refer to it by
// name. A saved image is reopened from its file; an unsaved one is fetched by its position,
// counted from 1: the first in the list is App.GetImage(1).
void CRecorder::recordOpenDocuments()
{
    if (m_hooks.openImages) {
        const std::vector<RecorderImage> images = m_hooks.openImages();
        for (size_t i = 0; i < images.size(); ++i) {
            // An image that was never saved has no file to open again.
            if (images[i].path.isEmpty())
                NewVariable(images[i].name, "App.GetImage(" + num((long long)i + 1) + ")");
            else
                RecordOpenImage(images[i].name, images[i].path);
        }
    }
    if (m_hooks.isWorksheetOpen && m_hooks.isWorksheetOpen())
        WorksheetLines(QString(), false);
}

// Ends the script and delivers it. A call with no recording running does nothing, so the script is
// not closed or opened twice.
void CRecorder::StopRecording()
{
    if (!m_recording)
        return;
    // Cleared before the hooks run, so they already see the recorder as stopped.
    m_recording = false;
    m_paused = false;
    // A bar that was showing before the recording stays.
    if (!m_barWasVisible && m_hooks.showRecordingBar)
        m_hooks.showRecordingBar(false);
    // Added directly, since Append would refuse now that the recording flag is down. This also
    // means a paused recording still gets its ending.
    m_script += kEol + line("'Recorded Macro Ends") + QStringLiteral("End Sub");
    if (m_hooks.openRecordedMacro)
        m_hooks.openRecordedMacro(m_script);
}

void CRecorder::Append(const QString& lines)
{
    if (IsActive())
        m_script += lines;
}

// Call("Cell1", "Blur", {I(3), B(1)}) writes ResultCode = Cell1.Blur(3, TRUE). The object word is
// cleaned as an identifier, but the method name is written as given. The 0 returned does not tell
// whether anything was written.
int CRecorder::Call(const QString& object, const QString& method, std::initializer_list<RecArg> args)
{
    if (!IsActive())
        return 0;
    QString text = "ResultCode = " + RecArg::W(object).Text() + '.' + method;
    // Without arguments the brackets are left out altogether.
    if (args.size() > 0) {
        QStringList parts;
        for (const RecArg& a : args)
            parts << a.Text();
        text += '(' + parts.join(QStringLiteral(", ")) + ')';
    }
    m_script += line(text);
    return 0;
}

// Records a call whose result is an image: declares the variable and assigns the expression, which
// is written unchanged and must already be valid Basic.
int CRecorder::NewVariable(const QString& name, const QString& expression)
{
    if (!IsActive())
        return 0;
    const QString var = BasicIdentifier(name);
    // Kept in lower case because Basic names ignore case; NewArrayName compares in the same form.
    m_imageVariables.push_back(var.toLower());
    m_script += line("Dim " + var + " As Object") + line("Set " + var + " = " + expression);
    return 0;
}

int CRecorder::Release(const QString& name)
{
    // Tests the recording flag alone, so an image closed during a pause is still released in the
    // macro. The name is cleaned as in NewVariable to hit the same variable, and it stays in the
    // list, so no array takes it later.
    if (m_recording)
        m_script += line("Set " + BasicIdentifier(name) + " = Nothing");
    return 0;
}

// Fetches or opens the worksheet, then shows it and makes it permanent. There is no Dim here
// because the prologue declares Worksheet once; the path is ignored unless open is true.
int CRecorder::WorksheetLines(const QString& path, bool open)
{
    if (!IsActive())
        return 0;
    const QString source = open ? "App.OpenWorksheet(" + RecArg::P(path).Text() + ')' : QStringLiteral("App.GetWorksheet");
    m_script += line("Set Worksheet = " + source) + line("Worksheet.Show") + line("Worksheet.MakePermanent");
    return 0;
}

// One counter serves all prefixes, so a script may hold Left0, Right1 and Array2. A number whose
// name an image variable already has is skipped: with an image "array3", the counter at 3 yields
// Array4. The counter moves even while nothing is being recorded, which is why callers test
// IsActive first.
QString CRecorder::NewArrayName(const QString& prefix)
{
    for (;;) {
        const QString name = prefix + num(m_arrayCounter++);
        if (std::find(m_imageVariables.begin(), m_imageVariables.end(), name.toLower()) == m_imageVariables.end())
            return name;
    }
}

// Adds the declaration and one assignment per value to out, not to the script; the caller must
// append out before the call that uses the name. Values 5 and 7 give Dim Array0(2) As Long,
// Array0(0) = 5 and Array0(1) = 7.
QString CRecorder::LongList(QString& out, const QString& prefix, std::span<const long long> values)
{
    const QString name = NewArrayName(prefix);
    out += line("Dim " + name + '(' + num((long long)values.size()) + ") As Long");
    for (size_t i = 0; i < values.size(); ++i)
        out += line(name + '(' + num((long long)i) + ") = " + num(values[i]));
    return name;
}

namespace {
// "Dim name(2n) As type", then x and y of every point at 2i and 2i + 1.
template <class Point, class Format>
QString pointList(QString& out, const QString& name, const char* type, std::span<const Point> points, Format value)
{
    // Three points declare size 6 and fill 0 to 5; the second point lands at 2 and 3. Doubled as
    // long long to avoid int overflow.
    out += line("Dim " + name + '(' + num(2 * (long long)points.size()) + ") As " + type);
    for (size_t i = 0; i < points.size(); ++i) {
        out += line(name + '(' + num(2 * (long long)i) + ") = " + value(points[i].x()));
        out += line(name + '(' + num(2 * (long long)i + 1) + ") = " + value(points[i].y()));
    }
    return name;
}
} // namespace

QString CRecorder::LongPointList(QString& out, const QString& prefix, std::span<const QPoint> points)
{
    return pointList(out, NewArrayName(prefix), "Long", points, [](int v) { return num(v); });
}

QString CRecorder::DoublePointList(QString& out, const QString& prefix, std::span<const QPointF> points)
{
    // Coordinates pass through real, so they are written with the same 4 decimals as a Dbl
    // argument.
    return pointList(out, NewArrayName(prefix), "Double", points, [](double v) { return real(v); });
}

bool IsRecording() { return CRecorder::Instance().IsRecording(); }
bool IsRecordingPaused() { return CRecorder::Instance().IsRecordingPaused(); }

namespace {
CRecorder& rec() { return CRecorder::Instance(); }
using A = RecArg;
} // namespace

// The entries from here on forward to Call; the order in the braces is the order of the arguments
// in the macro.
int RecordCall(const QString& obj, const QString& method) { return rec().Call(obj, method); }

int RecordCallInt(const QString& obj, const QString& method, int n) { return rec().Call(obj, method, {A::I(n)}); }

int RecordCall2Int(const QString& obj, const QString& method, int a, int b)
{
    return rec().Call(obj, method, {A::I(a), A::I(b)});
}

int RecordCall3Int(const QString& obj, const QString& method, int a, int b, int c)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::I(c)});
}

int RecordCall4Int(const QString& obj, const QString& method, int a, int b, int c, int d)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::I(c), A::I(d)});
}

int RecordCall5Int(const QString& obj, const QString& method, int a, int b, int c, int d, int e)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::I(c), A::I(d), A::I(e)});
}

int RecordCall6Int(const QString& obj, const QString& method, int a, int b, int c, int d, int e, int f)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::I(c), A::I(d), A::I(e), A::I(f)});
}

int RecordCallDbl(const QString& obj, const QString& method, double x) { return rec().Call(obj, method, {A::D(x)}); }

int RecordCallStr(const QString& obj, const QString& method, const QString& s)
{
    return rec().Call(obj, method, {A::S(s)});
}

int RecordCall2Str(const QString& obj, const QString& method, const QString& s1, const QString& s2)
{
    return rec().Call(obj, method, {A::S(s1), A::S(s2)});
}

// The text is a path, so its backslashes become slashes, unlike the plain strings of
// RecordCallStr.
int RecordCallStr2Int(const QString& obj, const QString& method, const QString& path, int a, int b)
{
    return rec().Call(obj, method, {A::P(path), A::I(a), A::I(b)});
}

int RecordCallStr4Int(const QString& obj, const QString& method, const QString& path, int a, int b, int c, int d)
{
    return rec().Call(obj, method, {A::P(path), A::I(a), A::I(b), A::I(c), A::I(d)});
}

// The flag is written as TRUE or FALSE, any nonzero value being TRUE.
int RecordCallDblBool3Int(const QString& obj, const QString& method, double x, int flag, int a, int b, int c)
{
    return rec().Call(obj, method, {A::D(x), A::B(flag), A::I(a), A::I(b), A::I(c)});
}

int RecordCall2IntBoolInt(const QString& obj, const QString& method, int a, int b, int flag, int c)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::B(flag), A::I(c)});
}

int RecordCall5IntBool(const QString& obj, const QString& method, int a, int b, int c, int d, int e, int flag)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::I(c), A::I(d), A::I(e), A::B(flag)});
}

int RecordCall3IntBool4Int(const QString& obj, const QString& method, int a, int b, int c, int flag, int d, int e,
                           int f, int g)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::I(c), A::B(flag), A::I(d), A::I(e), A::I(f), A::I(g)});
}

int RecordCall2Int2Dbl2Str(const QString& obj, const QString& method, int a, int b, double x, double y,
                           const QString& s1, const QString& s2)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::D(x), A::D(y), A::S(s1), A::S(s2)});
}

int RecordCall2Dbl2Str(const QString& obj, const QString& method, double x, double y, const QString& s1,
                       const QString& s2)
{
    return rec().Call(obj, method, {A::D(x), A::D(y), A::S(s1), A::S(s2)});
}

int RecordCall4DblStr(const QString& obj, const QString& method, double w, double x, double y, double z,
                      const QString& s)
{
    return rec().Call(obj, method, {A::D(w), A::D(x), A::D(y), A::D(z), A::S(s)});
}

int RecordCall2Int3Str(const QString& obj, const QString& method, int a, int b, const QString& s1, const QString& s2,
                       const QString& s3)
{
    return rec().Call(obj, method, {A::I(a), A::I(b), A::S(s1), A::S(s2), A::S(s3)});
}

// Image names go in as words, without quotes, so the macro passes the variable and not a text.
int RecordCallImage(const QString& obj, const QString& method, const QString& image)
{
    return rec().Call(obj, method, {A::W(image)});
}

int RecordCall2Image(const QString& obj, const QString& method, const QString& image1, const QString& image2)
{
    return rec().Call(obj, method, {A::W(image1), A::W(image2)});
}

int RecordCall2ImageInt(const QString& obj, const QString& method, const QString& image1, const QString& image2, int n)
{
    return rec().Call(obj, method, {A::W(image1), A::W(image2), A::I(n)});
}

int RecordCallImage4Int(const QString& obj, const QString& method, const QString& image, int a, int b, int c, int d)
{
    return rec().Call(obj, method, {A::W(image), A::I(a), A::I(b), A::I(c), A::I(d)});
}

int RecordCutCopyClear(const QString& obj, int left, int top, int right, int bottom, int operation, int flag,
                       int plane)
{
    static const char* const methods[] = {"Cut", "Copy", "Clear"};
    // Guards the table below: any other operation records nothing and still returns 0.
    if (operation < 0 || operation > 2)
        return 0;
    // The macro counts planes from 1, so plane 0 is written as 1. Widening before the addition
    // keeps the largest int from overflowing.
    return rec().Call(obj, methods[operation],
                      {A::I(left), A::I(top), A::I(right), A::I(bottom), A::B(flag), A::I((long long)plane + 1)});
}

// Writes the kernel as a Long list and passes its name, or NULL when width is 0.
int RecordCall4IntLongArray(const QString& obj, const QString& method, int a, int width, int c, int d,
                            std::span<const int> values)
{
    // Tested before the list is built, so no array number is used up for text that would be
    // dropped.
    if (!rec().IsActive())
        return 0;
    QString lists;
    QString name = QStringLiteral("NULL");
    if (width != 0) {
        // Width 3 or -3 asks for 9 values, cut to what the span holds so the copy cannot run past
        // its end. The long long arithmetic keeps both the absolute value and the square of any
        // int in range.
        const size_t n = std::min(values.size(), size_t(std::abs((long long)width) * std::abs((long long)width)));
        const std::vector<long long> kernel(values.begin(), values.begin() + n);
        name = rec().LongList(lists, "Array", kernel);
    }
    // The list must stand before the statement that names it.
    rec().Append(lists);
    return rec().Call(obj, method, {A::I(a), A::I(width), A::I(c), A::I(d), A::W(name)});
}

// Each set of three points becomes a list of six numbers, Long for the image and Double for the
// units. Both use the prefix "Array" and differ by the counter, such as Array0 and Array1.
int RecordCall3PointPairs2Str(const QString& obj, const QString& method, std::span<const QPoint, 3> imagePoints,
                              std::span<const QPointF, 3> unitPoints, const QString& s1, const QString& s2)
{
    if (!rec().IsActive())
        return 0;
    QString lists;
    const QString image = rec().LongPointList(lists, "Array", imagePoints);
    const QString units = rec().DoublePointList(lists, "Array", unitPoints);
    rec().Append(lists);
    return rec().Call(obj, method, {A::W(image), A::W(units), A::S(s1), A::S(s2)});
}

namespace {
// A Long list of one field of every range, at most `count` of them.
QString rangeList(QString& lists, const QString& prefix, std::span<const RecordRange> ranges, int count,
                  int RecordRange::*field)
{
    std::vector<long long> values;
    // A negative count gives an empty list, and a count above the number of ranges is cut to it.
    // The clamp to 0 comes before the cast, which would turn a negative into a huge size.
    const size_t n = std::min(ranges.size(), size_t(std::max(count, 0)));
    values.reserve(n);
    for (size_t i = 0; i < n; ++i)
        values.push_back(ranges[i].*field);
    return CRecorder::Instance().LongList(lists, prefix, values);
}

// The threshold entries build their lists first and write nothing when memory runs out.
template <class F>
int recordThreshold(F&& build)
{
    // Leaves before the lambda runs, so an inactive recorder allocates nothing and uses no array
    // numbers.
    if (!CRecorder::Instance().IsActive())
        return 0;
    return withMemoryReport(std::forward<F>(build));
}
} // namespace

int RecordIntensityThreshold(const QString& obj, const QString& method, int plane, int count,
                             std::span<const RecordRange> ranges)
{
    return recordThreshold([&] {
        QString lists;
        const QString left = rangeList(lists, "Left", ranges, count, &RecordRange::left);
        const QString right = rangeList(lists, "Right", ranges, count, &RecordRange::right);
        // Appended once both lists are complete, so running out of memory while building the
        // second leaves no half-written first one in the script.
        rec().Append(lists);
        rec().Call(obj, method, {A::I((long long)plane + 1), A::I(count), A::W(left), A::W(right)});
    });
}

// Like RecordIntensityThreshold with two more lists and a flag. The lists are numbered in the
// order built, for example Left0, Right1, Top2, Bottom3.
int RecordColorThreshold(const QString& obj, const QString& method, int plane, int flag, int count,
                         std::span<const RecordRange> ranges)
{
    return recordThreshold([&] {
        QString lists;
        const QString left = rangeList(lists, "Left", ranges, count, &RecordRange::left);
        const QString right = rangeList(lists, "Right", ranges, count, &RecordRange::right);
        const QString top = rangeList(lists, "Top", ranges, count, &RecordRange::top);
        const QString bottom = rangeList(lists, "Bottom", ranges, count, &RecordRange::bottom);
        rec().Append(lists);
        // The arguments run left, top, right, bottom, which differs from the order in which the
        // lists were declared.
        rec().Call(obj, method,
                   {A::I((long long)plane + 1), A::B(flag), A::I(count), A::W(left), A::W(top), A::W(right),
                    A::W(bottom)});
    });
}

int RecordCompare(const QString& obj, const QString& method, const QString& image1, const QString& image2)
{
    if (!rec().IsActive())
        return 0;
    // A single Long and not an array, but it takes a numbered name too, so a second compare in the
    // same macro does not declare the same variable again.
    const QString name = rec().NewArrayName("NumDiffPixels");
    rec().Append(line("Dim " + name + " as Long"));
    return rec().Call(obj, method, {A::W(image1), A::W(image2), A::W(name)});
}

// The fixed extent makes the ten indexed reads valid; the integers go between the third and fourth
// strings.
int RecordClassifyObjects(const QString& obj, const QString& s1, const QString& s2, const QString& s3,
                          std::span<const int, 10> values, const QString& s4)
{
    const auto& v = values;
    return rec().Call(obj, "ClassifyObjects",
                      {A::S(s1), A::S(s2), A::S(s3), A::I(v[0]), A::I(v[1]), A::I(v[2]), A::I(v[3]), A::I(v[4]),
                       A::I(v[5]), A::I(v[6]), A::I(v[7]), A::I(v[8]), A::I(v[9]), A::S(s4)});
}

// Five integers, two strings, then seven integers, in the order of the parameters.
int RecordAddTextAnnotation(const QString& obj, int a, int b, int c, int d, int e, const QString& s1,
                            const QString& s2, int f, int g, int h, int i, int j, int k, int l)
{
    return rec().Call(obj, "AddTextAnnotation",
                      {A::I(a), A::I(b), A::I(c), A::I(d), A::I(e), A::S(s1), A::S(s2), A::I(f), A::I(g), A::I(h),
                       A::I(i), A::I(j), A::I(k), A::I(l)});
}

int RecordAddAnnotation(const QString& obj, std::span<const int, 11> values, int count, std::span<const QPoint> points)
{
    if (!rec().IsActive())
        return 0;
    QString lists;
    QString name = QStringLiteral("NULL");
    // A count of 0 or less passes NULL and writes no list. Otherwise the points are cut to the
    // smaller of count and the span's size, so first cannot reach beyond it.
    if (count > 0)
        name = rec().LongPointList(lists, "Array", points.first(std::min(points.size(), size_t(count))));
    rec().Append(lists);
    const auto& v = values;
    return rec().Call(obj, "AddAnnotation",
                      {A::I(v[0]), A::I(v[1]), A::I(v[2]), A::I(v[3]), A::I(v[4]), A::I(v[5]), A::I(v[6]),
                       A::I(v[7]), A::I(v[8]), A::I(v[9]), A::I(v[10]), A::I(count), A::W(name)});
}

int RecordDeleteAllAnnotations(const QString& obj) { return rec().Call(obj, "DeleteAllAnnotations"); }

int RecordNewImage(const QString& image)
{
    return rec().NewVariable(image, QStringLiteral("CreateObject(\"Velmora.Image\")"));
}

// Also used by recordOpenDocuments for the saved images found open at the start.
int RecordOpenImage(const QString& image, const QString& path)
{
    return rec().NewVariable(image, "App.OpenImage(" + A::P(path).Text() + ')');
}

int RecordAcquire(const QString& image) { return rec().NewVariable(image, QStringLiteral("App.Acquire")); }

int RecordPasteToNewImage(const QString& image)
{
    return rec().NewVariable(image, QStringLiteral("App.PasteToNewImage"));
}

// The result goes into a new image variable, so the statement is a Set and no ResultCode is
// assigned. Only the object word is cleaned; the method is written as given.
int RecordCallReturningImage(const QString& obj, const QString& newImage, const QString& method)
{
    return rec().NewVariable(newImage, A::W(obj).Text() + '.' + method);
}

int RecordCallReturningImage2Int(const QString& obj, const QString& newImage, const QString& method, int a, int b)
{
    // The bracketed arguments are put together here because NewVariable takes a finished
    // expression, not RecArg values.
    return rec().NewVariable(newImage, A::W(obj).Text() + '.' + method + '(' + num(a) + ", " + num(b) + ')');
}

int RecordCloseImage(const QString& image) { return rec().Release(image); }

// The empty path is a placeholder, unread when open is false.
int RecordGetWorksheet() { return rec().WorksheetLines(QString(), false); }

int RecordOpenWorksheet(const QString& path) { return rec().WorksheetLines(path, true); }
