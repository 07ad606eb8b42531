// Window level of 10-, 12- and 16-bit grey: the table the dialog fills, the pixels the kit
// writes through it (against numpy on the same values, the window's borders and values
// past it among them), the form without a table, and what it refuses.
#include "KernelTestUtil.h"

#include "TestSupport.h"

#include "kit/KitDlg.h"
#include "kit/KitPaint.h"
#include "kit/KitProcess.h"

#include <QFile>
#include <QImage>
#include <QTextStream>
#include <random>

using namespace kittest;

namespace {

// The value as a deep-grey word: 12-bit words hold it shifted left by 4.
void SetValue(KitBitmap& b, int x, int y, int v)
{
    // The shift puts a 12-bit value in the top of the word: 1000 becomes 16000, or 0x3E80, stored
    // as 0x80 and then 0x3E. Writing byte by byte keeps the low byte first on any host.
    const int raw = b.significantBits == 12 ? v << 4 : v;
    std::uint8_t* row = b.row(y);
    row[2 * x] = std::uint8_t(raw);
    row[2 * x + 1] = std::uint8_t(raw >> 8);
}

// The inverse of SetValue. For 12-bit images the four spare low bits are dropped, so a value read
// here says nothing about them.
int ValueAt(const KitBitmap& b, int x, int y)
{
    const std::uint8_t* row = b.row(y);
    const int raw = row[2 * x] | row[2 * x + 1] << 8;
    return b.significantBits == 12 ? raw >> 4 : raw;
}

KitBitmap Deep(int bits, const std::vector<int>& values, int width = 8)
{
    // Rounds up so that a partly filled last row still gets its place: 111 values at width 16 need
    // 7 rows and leave one pixel unset. Values are laid out row by row, which is how the tests
    // find them again.
    const int height = int((values.size() + std::size_t(width) - 1) / std::size_t(width));
    KitBitmap b = make(width, height, bits, kit::OrderGray);
    for (std::size_t i = 0; i < values.size(); ++i)
        SetValue(b, int(i) % width, int(i) / width, values[i]);
    return b;
}

// One line per case: bits; mode; a; b; under; over; values. Out: r g b of every value.
const char* kScript = R"(
import sys, numpy as np
for line in open(sys.argv[1]).read().split('\n'):
    if not line:
        continue
    f = line.split(';')
    mode, a, b = f[0], int(f[1]), int(f[2])
    under = [int(x) for x in f[3].split()]
    over = [int(x) for x in f[4].split()]
    v = np.array(list(map(int, f[5].split())), dtype=np.int64)
    if mode == 'value':
        g = ((v - a) * 255 + (b - a) // 2) // (b - a)
        lo, hi = v < a, v > b
    else:
        top = (1 << (b - a + 1)) - 1
        w = v >> a
        g = (w * 255 + top // 2) // top
        lo, hi = np.zeros_like(v, dtype=bool), w > top
    rgb = np.stack([g, g, g], axis=1)
    rgb[lo] = under
    rgb[hi] = over
    print(' '.join(map(str, rgb.ravel())))
)";

// One window, applied to one image by the kit and to the same values by the script.
struct Case {
    const char* name;
    int bits;
    KitWindowLevelChoice choice;
    // When set, values below the window become red and those above it blue. Otherwise they become
    // black and white, which keeps the table grey.
    bool mark;
    int bpp; // 8 when no entry is coloured
};

// Every value of the window's borders and one past them, the depth's ends, and random ones.
std::vector<int> Values(const Case& c, std::mt19937& rng)
{
    const int top = (1 << c.bits) - 1;
    std::vector<int> v = {0, 1, top - 1, top};
    if (c.choice.byBits) {
        // The highest value a bit window can show without overflow: for bits 2..9 it is 1023. The
        // lower limit of the window is tested through the first value that reaches lowBit and the
        // one just below it.
        const int windowTop = (1 << (c.choice.highBit + 1)) - 1;
        for (int d : {-1, 0, 1})
            v.push_back(windowTop + d);
        v.push_back(1 << c.choice.lowBit);
        v.push_back((1 << c.choice.lowBit) - 1);
    } else {
        for (int edge : {c.choice.start, c.choice.end})
            for (int d : {-1, 0, 1})
                v.push_back(edge + d);
    }
    std::uniform_int_distribution<int> any(0, top);
    // Fills up to exactly 200 values, the count that the comparison with the script relies on.
    while (v.size() < 200)
        v.push_back(any(rng));
    // A border may lie at the end of the depth, as with bits 4..11, where one past the window is
    // 4096. It is pulled back to 4095 because a 12-bit word cannot hold it.
    for (int& x : v)
        x = std::clamp(x, 0, top);
    return v;
}

TEST(ProcessWindowLevel, TheTableAndThePixelsAgreeWithNumpy)
{
    const QString python = testsupport::numpyPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 has no numpy";
    auto byValue = [](int s, int e) { KitWindowLevelChoice c; c.start = s; c.end = e; return c; };
    auto byBits = [](int l, int h) { KitWindowLevelChoice c; c.byBits = true; c.lowBit = l; c.highBit = h; return c; };
    const Case cases[] = {
        {"12-bit window, marked", 12, byValue(1000, 3000), true, 24},
        {"12-bit window, unmarked", 12, byValue(1, 4094), false, 8},
        {"12-bit bits 4..11, nothing above", 12, byBits(4, 11), true, 8},
        {"12-bit bits 2..9, values above", 12, byBits(2, 9), true, 24},
        {"16-bit window, marked", 16, byValue(4000, 60001), true, 24},
        {"16-bit bits 8..13", 16, byBits(8, 13), false, 8},
        {"10-bit narrow window", 10, byValue(511, 513), true, 24},
    };
    const KitColorRef red = KitRgb(255, 0, 0), blue = KitRgb(0, 0, 255);
    // The fixed seed makes the random values repeatable, and sharing one generator gives the cases
    // different ones.
    std::mt19937 rng(2122);
    const QString dir = testsupport::freshDir("window-level-numpy");
    QFile f(dir + "/cases.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream s(&f);
    std::vector<KitBitmap> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> values = Values(c, rng);
        KitBitmap b = Deep(c.bits, values, 10);
        int low = 0, high = 0;
        ASSERT_EQ(KitGetMinMaxBits(&b, &low, &high), kit::Ok);
        // One entry for each value that the bits from low to high can form, so a full 12-bit range
        // needs 4096.
        const int size = 1 << (high - low + 1);
        std::vector<KitRgbQuad> table(static_cast<std::size_t>(size));
        const KitColorRef under = c.mark ? red : KitRgb(0, 0, 0), over = c.mark ? blue : KitRgb(255, 255, 255);
        int first = -1, count = -1;
        // The table has to be filled with the same low bit that the bitmap is then mapped with,
        // since low decides which pixel value an entry stands for.
        ASSERT_EQ(KitFillWindowLevelTable(table.data(), size, low, c.choice, under, over, &first, &count), kit::Ok);
        EXPECT_GE(first, 0);
        EXPECT_GT(count, 0);
        ASSERT_EQ(KitWindowLevelBitmap(&b, low, high, table.data(), size, kit::WindowLevelLimit), kit::Ok);
        // The depth follows from the colours in the table, not from the mark alone: with bits
        // 4..11 of a 12-bit image no value lies outside the window, so red and blue do not occur
        // and the result stays at 8 bits.
        EXPECT_EQ(b.bitsPerPixel, c.bpp);
        EXPECT_EQ(b.width, 10);
        // Writes the fields in the order the script splits them: mode, the two window limits, the
        // colour below, the colour above, the values. For the window 1000 to 3000 the script turns
        // 2000 into (1000 * 255 + 1000) // 2000 = 128.
        s << (c.choice.byBits ? "bits" : "value") << ';' << (c.choice.byBits ? c.choice.lowBit : c.choice.start) << ';'
          << (c.choice.byBits ? c.choice.highBit : c.choice.end) << ';' << KitRed(under) << ' ' << KitGreen(under)
          << ' ' << KitBlue(under) << ';' << KitRed(over) << ' ' << KitGreen(over) << ' ' << KitBlue(over) << ';';
        for (int v : values)
            s << v << ' ';
        s << '\n';
        results.push_back(std::move(b));
    }
    // The script opens the file by name, so the text must have left the stream before it starts.
    // One run then answers all the cases.
    f.close();
    const QStringList lines = testsupport::runPythonScript(python, kScript, f.fileName());
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QStringList want = lines[qsizetype(i)].split(' ', Qt::SkipEmptyParts);
        const KitBitmap& b = results[i];
        // Three numbers, red, green and blue, for each of the 200 values.
        ASSERT_EQ(want.size(), qsizetype(3 * 200));
        for (int p = 0; p < 200; ++p) {
            // The row comes before the column here, and 10 is the width that was given to Deep
            // above.
            const KitColorRef got = KitGetPixel(&b, p / 10, p % 10);
            const KitColorRef expected = KitRgb(want[3 * p].toInt(), want[3 * p + 1].toInt(), want[3 * p + 2].toInt());
            ASSERT_EQ(got, expected) << "pixel " << p;
        }
    }
}

// What the view shows through a display table is what burning the table in writes.
TEST(ProcessWindowLevel, BurntInPixelsLookAsThePaintedWindow)
{
    // Steps of 37 spread 111 values over the 12-bit range, so the window from 700 to 2900 has
    // values below, inside and above it.
    std::vector<int> values;
    for (int v = 0; v < 4096; v += 37)
        values.push_back(v);
    KitBitmap b = Deep(12, values, 16);
    int low = 0, high = 0;
    ASSERT_EQ(KitGetMinMaxBits(&b, &low, &high), kit::Ok);
    const int size = 1 << (high - low + 1);
    std::vector<KitRgbQuad> table(static_cast<std::size_t>(size));
    KitWindowLevelChoice c;
    c.start = 700;
    c.end = 2900;
    ASSERT_EQ(KitFillWindowLevelTable(table.data(), size, low, c, KitRgb(255, 0, 0), KitRgb(0, 0, 255)), kit::Ok);
    ASSERT_EQ(KitSetPaintWindowLevel(&b, low, high, table.data(), size, 0), kit::Ok);
    QImage shown, burnt;
    // This picture has to be taken before the next call, which replaces the deep pixels with the
    // mapped ones.
    ASSERT_EQ(KitConvertToDDB(&b, &shown), kit::Ok);
    ASSERT_EQ(KitWindowLevelBitmap(&b, low, high, table.data(), size, kit::WindowLevelLimit), kit::Ok);
    ASSERT_EQ(KitConvertToDDB(&b, &burnt), kit::Ok);
    EXPECT_EQ(shown, burnt);
}

// Without a table the pixels stay deep grey: the window is shifted down by low and then up until
// its highest bit is the highest significant bit. For bits 2..9 of 12, the value 1020 becomes 255
// and then 255 << 4 = 4080.
TEST(ProcessWindowLevel, WithoutATableTheWindowMovesToTheTopBits)
{
    struct Row {
        const char* name;
        int bits, low, high, flags;
        std::vector<int> in, out;
    } rows[] = {
        // Bits 2..9 of a 12-bit image become bits 4..11.
        {"12-bit, two bits up", 12, 2, 9, kit::WindowLevelLimit, {0, 4, 1020, 512}, {0, 16, 4080, 2048}},
        // Values above the window take its top, or lose their higher bits.
        {"16-bit, limited", 16, 0, 11, kit::WindowLevelLimit, {4095, 4096, 65535, 1}, {65520, 65520, 65520, 16}},
        {"16-bit, masked", 16, 0, 11, 0, {4095, 4096, 65535, 1}, {65520, 0, 65520, 16}},
        {"10-bit, whole depth", 10, 0, 9, kit::WindowLevelLimit, {0, 1023, 500}, {0, 1023, 500}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The width equals the number of values, so they lie in a single row and the index is the
        // column.
        KitBitmap b = Deep(r.bits, r.in, int(r.in.size()));
        ASSERT_EQ(KitWindowLevelBitmap(&b, r.low, r.high, nullptr, 0, r.flags), kit::Ok);
        EXPECT_EQ(b.bitsPerPixel, 16);
        EXPECT_EQ(b.significantBits, r.bits);
        for (std::size_t i = 0; i < r.in.size(); ++i)
            EXPECT_EQ(ValueAt(b, int(i), 0), r.out[i]) << "value " << r.in[i];
    }
}

TEST(ProcessWindowLevel, RefusesWhatItCannotMapAndLeavesTheImage)
{
    const KitRgbQuad table[4] = {};
    struct Row {
        const char* name;
        int bpp, order, low, high;
        const KitRgbQuad* lut;
        int size, flags, result;
    } rows[] = {
        {"8-bit grey", 8, kit::OrderGray, 0, 1, table, 4, 1, kit::ErrBadBpp},
        {"24-bit", 24, kit::OrderBgr, 0, 1, table, 4, 1, kit::ErrBadBpp},
        {"high past the depth", 12, kit::OrderGray, 0, 12, nullptr, 0, 1, kit::ErrBadParameter},
        {"low above high", 16, kit::OrderGray, 5, 4, nullptr, 0, 1, kit::ErrBadParameter},
        {"negative low", 16, kit::OrderGray, -1, 4, nullptr, 0, 1, kit::ErrBadParameter},
        {"table without length", 12, kit::OrderGray, 0, 1, table, 0, 1, kit::ErrBadParameter},
        {"length without table", 12, kit::OrderGray, 0, 1, nullptr, 4, 1, kit::ErrBadParameter},
        {"one-entry table", 12, kit::OrderGray, 0, 1, table, 1, 1, kit::ErrBadParameter},
        {"unknown flag", 12, kit::OrderGray, 0, 1, table, 4, 2, kit::ErrBadParameter},
    };
    // A refused call must return its error before it touches anything, so both the pixels and the
    // depth are compared.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        KitBitmap b = make(5, 3, r.bpp, r.order);
        paintRaw(b, [](int x, int y) { return std::uint32_t(x * 3 + y); });
        const KitBitmap before = b;
        EXPECT_EQ(KitWindowLevelBitmap(&b, r.low, r.high, r.lut, r.size, r.flags), r.result);
        EXPECT_EQ(b.data, before.data);
        EXPECT_EQ(b.bitsPerPixel, before.bitsPerPixel);
    }
    EXPECT_EQ(KitWindowLevelBitmap(nullptr, 0, 1, nullptr, 0, 1), kit::ErrBadParameter);
}

TEST(ProcessWindowLevel, AStopLeavesTheImageAsItWas)
{
    // Tall enough for the work to report progress many times, so that the stop arrives while rows
    // are still being processed.
    KitBitmap b = make(64, 3000, 12, kit::OrderGray);
    paintRaw(b, [](int x, int y) { return std::uint32_t(((x * 61 + y * 7) % 4096) << 4); });
    const KitBitmap before = b;
    std::vector<KitRgbQuad> table(4096, KitRgbQuad{1, 2, 3, 0});
    // The first round moves the window without a table, the second maps through one. Both use the
    // same bitmap, which works because a stopped call has to leave it unchanged.
    for (const KitRgbQuad* lut : {static_cast<const KitRgbQuad*>(nullptr), static_cast<const KitRgbQuad*>(table.data())}) {
        Canceller stop;
        stop.stopAt = 40;
        // Declared after stop, so it is destroyed first and the callback is gone before the object
        // it refers to.
        ScopedCallback scope(stop.callback());
        EXPECT_EQ(KitWindowLevelBitmap(&b, 0, 10, lut, lut ? 4096 : 0, kit::WindowLevelLimit), kit::ErrUserCancel);
        EXPECT_EQ(b.bitsPerPixel, 16);
        EXPECT_EQ(b.data, before.data);
        // Shows that the call was stopped on the way and not at its first report.
        EXPECT_GT(stop.calls, 1);
    }
}

TEST(ProcessWindowLevel, TheTableRefusesAWindowOutsideItsValues)
{
    std::vector<KitRgbQuad> table(16);
    auto choice = [](bool bits, int a, int b) {
        KitWindowLevelChoice c;
        c.byBits = bits;
        (bits ? c.lowBit : c.start) = a;
        (bits ? c.highBit : c.end) = b;
        return c;
    };
    // The start must lie below the end, so an empty window is refused, as are limits outside 0 to
    // 65535 and bits outside 0 to 15. The last two calls have a valid window but no table, or one
    // with a single entry.
    EXPECT_EQ(KitFillWindowLevelTable(table.data(), 16, 0, choice(false, 5, 5), 0, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitFillWindowLevelTable(table.data(), 16, 0, choice(false, -1, 5), 0, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitFillWindowLevelTable(table.data(), 16, 0, choice(false, 0, 65536), 0, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitFillWindowLevelTable(table.data(), 16, 0, choice(true, 3, 2), 0, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitFillWindowLevelTable(table.data(), 16, 0, choice(true, 0, 16), 0, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitFillWindowLevelTable(nullptr, 16, 0, choice(false, 0, 5), 0, 0), kit::ErrBadParameter);
    EXPECT_EQ(KitFillWindowLevelTable(table.data(), 1, 0, choice(false, 0, 5), 0, 0), kit::ErrBadParameter);
    // Entry i stands for i << low: with low 4, values 32..96 are entries 2..6.
    int first = -1, count = -1;
    ASSERT_EQ(KitFillWindowLevelTable(table.data(), 16, 4, choice(false, 32, 96), KitRgb(255, 0, 0), KitRgb(0, 0, 255),
                                      &first, &count),
              kit::Ok);
    // 32 >> 4 = 2 is the first entry inside the window and 96 >> 4 = 6 the last, which makes five.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(count, 5);
    // The table stores blue first, so the red given for values below the window reads 0, 0, 255.
    // Entry 1 stands for 16, which is below 32.
    EXPECT_EQ(table[1], (KitRgbQuad{0, 0, 255, 0}));
    EXPECT_EQ(table[2], (KitRgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(table[4], (KitRgbQuad{128, 128, 128, 0})); // (32 x 255 + 32) / 64
    EXPECT_EQ(table[6], (KitRgbQuad{255, 255, 255, 0}));
    // Entry 7 stands for 112, past the end at 96, and takes the blue for values above the window.
    EXPECT_EQ(table[7], (KitRgbQuad{255, 0, 0, 0}));
}

} // namespace
