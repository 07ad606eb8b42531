// Writes the seeds of the fuzz targets into <folder>/<target>/: small valid files of each
// format, made through the program's own writers where it has one, so that they follow the
// formats as the code reads them.
#include "FuzzSupport.h"

#include "analysis/Calibration.h"
#include "analysis/ThresholdStorage.h"
#include "sheet/Biff.h"
#include "sheet/OleStorage.h"
#include "sheet/Sheet.h"
#include "sheet/TabText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstring>

namespace {

// Set once by main before the first seed function runs; Put builds its paths from it.
QString g_root;

// An existing seed of the same name is replaced, so the tool can run again over the same folder. A
// failed open or a short write aborts instead of leaving a cut-off seed.
void Put(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = g_root + '/' + QLatin1String(target);
    QDir().mkpath(dir);
    QFile f(dir + '/' + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

// One sheet feeds the BIFF, container and text seeds, so its cells are picked to strain all of
// these formats.
Sheet SampleSheet()
{
    Sheet s(QStringLiteral("Data"));
    s.cells().setText(0, 0, QStringLiteral("Area"));
    s.cells().setText(0, 1, QStringLiteral("Perimeter \"px\""));
    s.cells().setText(0, 2, QStringLiteral("Note"));
    const uint16_t fixed = s.formatIndex(QStringLiteral("0.00"));
    // The values mix fractions, negatives, very large and very small magnitudes, and 65536, one
    // more than 16 unsigned bits can hold.
    const double values[][2] = {{12.5, 3}, {-0.25, 1e300}, {65536, 7}, {1e-9, -42}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) {
            s.cells().setNumber(r + 1, c, values[r][c]);
            s.cells().setFormat(r + 1, c, fixed);
        }
    // Tab and line break are also the separators of tab text, so this cell reads back whole only
    // if the writer quotes it.
    s.cells().setText(2, 2, QStringLiteral("caf\u00e9\tcr\r\nlf"));
    // Text that looks like a number: the targets compare cell types too, so it must not come back
    // as a number.
    s.cells().setText(3, 2, QStringLiteral("123"));
    // A lone cell far from the rest leaves a wide gap and sets the 200 and 40 that SheetSeeds
    // passes as the last row and column.
    s.cells().setNumber(200, 40, 5);
    s.setColumnWidth(1, 4000);
    return s;
}

void SheetSeeds()
{
    const Sheet sheet = SampleSheet();
    const QByteArray biff5 = Biff::Write(sheet, Biff::Version::Biff5);
    const QByteArray biff4 = Biff::Write(sheet, Biff::Version::Biff4);
    // Excel 5 files hold the BIFF5 stream inside a compound file, so sheet_biff gets the bare
    // stream and the other two targets the wrapped one. BIFF4 goes to sheet_file bare.
    QByteArray excel5;
    if (!OleStorage::WriteSingleStream(biff5, "Book", &excel5))
        std::abort();
    const QByteArray text = TabText::Write(sheet, 0, 0, 200, 40, false).toUtf8();
    Put("sheet_biff", "biff5.bin", biff5);
    Put("sheet_biff", "biff4.bin", biff4);
    Put("sheet_ole", "excel5.xls", excel5);
    Put("sheet_file", "excel5.xls", excel5);
    Put("sheet_file", "excel4.xls", biff4);
    Put("sheet_file", "values.txt", text);
    Put("sheet_file", "displayed.txt", TabText::Write(sheet, 0, 0, 4, 2, true).toUtf8());
    Put("sheet_tabtext", "values.txt", text);
    // Written by hand for forms such as a doubled quote, a quoted number, an empty field, a line
    // break inside quotes and a lone carriage return.
    Put("sheet_tabtext", "quoted.txt", "\"a\"\"b\"\t\"1\"\t2e-3\r\nx\t\t\"multi\r\nline\"\ry\n");
}

// Records of the earlier product's data files: type, flags, length, body.
QByteArray Record(uint16_t type, uint8_t flags, uint32_t length, const QByteArray& body = {})
{
    // Type sits in bytes 0 and 1, low byte first, flags in byte 3 and length in bytes 4 to 7. The
    // length is not checked against the body, so a caller may store another number there or count
    // the records that follow.
    char h[8] = {char(type & 0xFF), char(type >> 8), 0, char(flags), 0, 0, 0, 0};
    std::memcpy(h + 4, &length, 4);
    return QByteArray(h, 8) + body;
}

QByteArray Cell(const QByteArray& payload, int kind)
{
    QByteArray c(16, '\0');
    // At most 15 bytes are copied, because byte 15 holds the kind; a shorter payload leaves zeros
    // behind it.
    std::memcpy(c.data(), payload.constData(), size_t(std::min<qsizetype>(payload.size(), 15)));
    c[15] = char(kind);
    return c;
}

void FnwSeeds()
{
    double v = 2.5;
    const QByteArray real64 = Cell(QByteArray(reinterpret_cast<const char*>(&v), 8), 22);
    // 1.5 as an 80-bit real: integer bit and the top fraction bit, exponent 16383.
    const unsigned char x87[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x3F};
    const QByteArray real80 = Cell(QByteArray(reinterpret_cast<const char*>(x87), 10), 17);
    const QByteArray cells = Cell("Length", 6) + real64 + real80;
    QByteArray file = Record(0x8888, 0, 4, "hdr!") + Record(0x1234, 0, 3, "xyz") + Record(0x8100, 0, 0);
    // The outer length covers the two records after it: 8 bytes of header for 0x2080, 8 for
    // 0x2081, and the cells. Three cells make 48 bytes, so it is 64. Record 0x2080 has no body and
    // carries the column in its length field.
    for (uint32_t column : {0u, 3u})
        file += Record(0x2001, 0x04, uint32_t(16 + cells.size())) + Record(0x2080, 0, column)
              + Record(0x2081, 0, uint32_t(cells.size()), cells);
    Put("worksheet_fnw", "two_columns.fnw", file);
}

void CalibrationSeeds()
{
    const QString dir = fuzzsupport::PrivateDir();
    CCalibration cal;
    cal.distanceUnits = QStringLiteral("mm");
    cal.areaUnits = QStringLiteral("sq mm");
    cal.CalibrateScaling(10, 2.5);
    const double pixel[2] = {0, 255}, calibrated[2] = {1, 2};
    cal.CalibrateIntensity(pixel, calibrated, QStringLiteral("OD"));
    // Save is given an image path and puts the calibration beside it, so full.tif here is read
    // back as full.cal below.
    if (cal.Save(dir + "/full.tif") != 0)
        std::abort();
    CCalibration xy;
    xy.CalibrateScaling(3, 1);
    if (xy.Save(dir + "/xy.tif") != 0)
        std::abort();
    for (const char* name : {"full", "xy"}) {
        QFile f(dir + '/' + QLatin1String(name) + ".cal");
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        Put("analysis_calibration", (QByteArray(name) + ".cal").constData(), f.readAll());
    }
    // The fixed-layout record of the earlier versions: signature, XY flag, matrix, reference
    // points, unit texts, intensity flag and method, 256 table entries, intensity units.
    QByteArray legacy(2382, '\0');
    std::memcpy(legacy.data(), "Velmora Calibration Data\n", 25);
    legacy[35] = 1;
    const double m[6] = {0.5, 0, 1, 0, 0.5, 2};
    std::memcpy(legacy.data() + 39, m, sizeof m);
    const int16_t points[3][2] = {{0, 0}, {100, 0}, {100, 100}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(legacy.data() + 95 + 12 * i, points[i], 4);
    std::memcpy(legacy.data() + 291, "um", 2);
    std::memcpy(legacy.data() + 304, "sq um", 5);
    legacy[317] = 1;
    for (int i = 0; i < 256; ++i) {
        const double t = i * 0.1;
        std::memcpy(legacy.data() + 321 + 8 * i, &t, 8);
    }
    std::memcpy(legacy.data() + 2369, "gray", 4);
    Put("analysis_calibration", "legacy.cal", legacy);
}

void ThresholdSeeds()
{
    const QString dir = fuzzsupport::PrivateDir();
    CThresholdFile colour;
    colour.mono = false;
    colour.includeMono = true;
    colour.overlay = 2;
    colour.ranges = {{10, 40, 0, 20, 30, 0}, {0, 100, 0, 255, 0, 0}};
    CThresholdFile mono;
    mono.ranges = {{0, 0, 5, 0, 0, 60}};
    if (SaveThresholdFile(dir + "/colour.thr", colour) != 0 || SaveThresholdFile(dir + "/mono.thr", mono) != 0)
        std::abort();
    for (const char* name : {"colour.thr", "mono.thr"}) {
        QFile f(dir + '/' + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly))
            std::abort();
        Put("analysis_threshold", name, f.readAll());
    }
    // The count claims 2147483647 ranges but only two lines follow, and the overlay lies outside
    // the 0 to 4 the target accepts. The text has six line ends, so the target allows at most 7
    // ranges from it.
    Put("analysis_threshold", "damaged.thr",
        "[general]\r\nMonoImage = 1\r\nNumSelections=2147483647\r\nOverlay=-7\r\n"
        "SelectionNumber000=1,2\r\nSelectionNumber001=,,,,,,,\r\n");
}

void HelpSeeds()
{
    // The target splits this at zero bytes into contents, contexts, page and query. Each zero is
    // added as a one-byte array, since a plain string literal would end at it. The lines "bad" and
    // "x" are malformed on purpose.
    Put("core_help", "catalogue.bin",
        QByteArray("0\tStart\tpage.html\n1\tLoops\tpage.html#loops\nbad\n") + QByteArray(1, '\0') +
            "11005\tpage.html#m\nx\tpage.html\n" + QByteArray(1, '\0') +
            "<html><head><title>A &amp; B</title><style>p{}</style></head><body><a name=\"loops\"></a>"
            "<p>For loops &lt;end&gt;</p></body></html>" + QByteArray(1, '\0') + "loop end");
}

void IniSeeds()
{
    // Covers spaces around the equals sign, a second equals sign inside a value, and a comment
    // that looks like a key.
    Put("core_ini", "errorlog.ini",
        "[ErrorLog]\r\nCurrentError=2\r\nError001=Error 20014 occurred at line 12 of a.cpp\r\n"
        "Error002 = spaced = value \r\n\r\n; comment=not a key\r\n[general]\r\nkey=1\r\n");
    // Covers a section without keys, a section without a name, a line without a key, and a number
    // too big for 32 bits.
    Put("core_ini", "threshold.thr", "[General]\nRange0=10,200\nRange1=-5,999999999999\n[Empty]\n[]\n=nameless\n");
}

void BasicSeeds()
{
    Put("basic_parser", "recorded.bas",
        "Sub Main\r\n"
        "    Dim App As Object\r\n"
        "    Set App = CreateObject(\"Velmora.Application\")\r\n"
        "    Set cells0 = App.OpenImage(\"C:\\images\\cells.tif\")\r\n"
        "    ResultCode = cells0.IntensityThreshold(1, 1, Array(10), Array(200))\r\n"
        "    ResultCode = App.Compare(cells0, cells0, NumDiffPixels0)\r\n"
        "End Sub\r\n");
    // The target only loads this text and calls no procedure, so it aims at breadth of syntax,
    // with plain line feeds where recorded.bas has CR LF.
    Put("basic_parser", "language.bas",
        "Option Explicit\n"
        "Const Limit = 10\n"
        "Dim total As Long\n"
        "Function Twice(ByVal n As Integer, Optional k = 2) As Long\n"
        "    Twice = n * k\n"
        "End Function\n"
        "Sub Bump(ByRef v)\n    v = v + 1\nEnd Sub\n"
        "Sub Main\n"
        "    Dim a(1 To 3) As Double, s$, i%\n"
        "    On Error GoTo Failed\n"
        "    For i = 1 To Limit Step 2: total = total + Twice(i): Next i\n"
        "    Do While total > 0: total = total \\ 2: Loop\n"
        "    Select Case total\n    Case 0, 1 To 3: s = \"small\"\n    Case Is > 3: s = \"big\"\n"
        "    Case Else: s = \"\"\n    End Select\n"
        "    If s Like \"s*\" Then Bump a(1) Else Bump total\n"
        "    With App\n        .Show\n    End With\n"
        "    ReDim Preserve b(5)\n"
        "    Exit Sub\n"
        "Failed:\n    MsgBox Err.Description, vbAbortRetryIgnore\n    Resume Next\n"
        "End Sub\n");
    // Expressions here must avoid the names the target filters out, even inside longer words, or
    // the seed is skipped. This one steps past the 32-bit limit with 2147483647 + 1 and past the
    // 16-bit one by negating -32768.
    Put("basic_expression", "arithmetic.txt", "CLng(2147483647) + 1 - -CInt(-32768) \\ 3 Mod 7 ^ 2");
    Put("basic_expression", "text.txt", "Format(Val(\"1e3\"), \"#,##0.00\") & Mid$(String$(5, \"x\"), 2) & Hex(-1)");
    // Int(-2.5) tells rounding down, which gives -3, from cutting toward zero, which gives -2.
    Put("basic_expression", "logic.txt", "IIf(Not 5 And 3 Or True Xor 1 Eqv 0 Imp -1, Int(-2.5), Round(2.345, 2))");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    // Each function fills target folders of its own, so their order does not matter.
    SheetSeeds();
    FnwSeeds();
    CalibrationSeeds();
    ThresholdSeeds();
    IniSeeds();
    HelpSeeds();
    BasicSeeds();
    return 0;
}
