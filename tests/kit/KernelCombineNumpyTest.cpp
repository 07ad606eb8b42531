// The arithmetic combine codes on 8-bit grey, 16-bit grey and 24-bit pairs of different
// sizes against numpy on the same samples: saturating add and subtract, the product over
// the full value, the quotient scaled to the full value and capped, the average rounded
// down, and only the overlap of the two bitmaps touched.
#include "KernelTestUtil.h"

#include "TestSupport.h"

#include <QFile>
#include <QTextStream>
#include <random>

using namespace kittest;

namespace {

struct Depth {
    const char* name;
    int bpp, order, max;
};

// Samples of a row as the kit stores them: bytes, or 16-bit words.
std::vector<int> Samples(const KitBitmap& b)
{
    std::vector<int> out;
    const int perRow = b.bitsPerPixel == 16 ? b.width : b.width * b.bitsPerPixel / 8;
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* row = b.row(y);
        for (int i = 0; i < perRow; ++i)
            out.push_back(b.bitsPerPixel == 16 ? row[2 * i] | row[2 * i + 1] << 8 : row[i]);
    }
    return out;
}

void Fill(KitBitmap& b, std::mt19937& rng, int max)
{
    // Many extremes, so that every saturation and the zero divisor are met.
    std::uniform_int_distribution<int> pick(0, 9), any(0, max);
    for (int y = 0; y < b.height; ++y) {
        std::uint8_t* row = b.row(y);
        const int perRow = b.bitsPerPixel == 16 ? b.width : b.width * b.bitsPerPixel / 8;
        for (int i = 0; i < perRow; ++i) {
            const int k = pick(rng);
            const int v = k == 0 ? 0 : k == 1 ? max : k == 2 ? 1 : any(rng);
            if (b.bitsPerPixel == 16) {
                row[2 * i] = std::uint8_t(v);
                row[2 * i + 1] = std::uint8_t(v >> 8);
            } else {
                row[i] = std::uint8_t(v);
            }
        }
    }
}

const char* kScript = R"(
import sys, numpy as np
out = []
for line in open(sys.argv[1]).read().split('\n'):
    if not line:
        continue
    f = line.split(';')
    op, mx, ch = int(f[0], 16), int(f[1]), int(f[2])
    dw, dh, sw, sh = map(int, f[3].split())
    d = np.array(list(map(int, f[4].split())), dtype=np.int64).reshape(dh, dw * ch)
    s = np.array(list(map(int, f[5].split())), dtype=np.int64).reshape(sh, sw * ch)
    h, w = min(dh, sh), min(dw, sw) * ch
    a, b = d[:h, :w], s[:h, :w]
    if op == 0x300: r = np.minimum(a + b, mx)
    elif op == 0x500: r = np.maximum(a - b, 0)
    elif op == 0x900: r = (a + b) // 2
    elif op == 0x600: r = a * b // mx
    elif op == 0x800: r = np.where(b == 0, np.where(a == 0, 0, mx), np.minimum(mx, a * mx // np.maximum(b, 1)))
    elif op == 0xA00: r = np.minimum(a, b)
    else: r = np.maximum(a, b)
    d = d.copy()
    d[:h, :w] = r
    out.append(' '.join(map(str, d.ravel())))
print('\n'.join(out))
)";

TEST(KernelCombine, ArithmeticAgreesWithNumpy)
{
    const QString python = testsupport::numpyPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 has no numpy";
    const Depth depths[] = {{"8-bit grey", 8, kit::OrderGray, 255},
                            {"16-bit grey", 16, kit::OrderGray, 65535},
                            {"24-bit", 24, kit::OrderBgr, 255}};
    const int ops[] = {kit::CombineAdd, kit::CombineSubtract, kit::CombineAverage, kit::CombineMultiply,
                       kit::CombineDivide, kit::CombineMin, kit::CombineMax};
    // Destination larger in one direction, the source in the other, as image math passes
    // the larger of each.
    const int sizes[][4] = {{37, 11, 29, 17}, {8, 8, 8, 8}};
    std::mt19937 rng(2125);
    struct Case {
        std::string what;
        KitBitmap result;
    };
    std::vector<Case> cases;
    const QString dir = testsupport::freshDir("combine-numpy");
    QFile f(dir + "/cases.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream s(&f);
    for (const Depth& depth : depths)
        for (const int op : ops)
            for (const auto& size : sizes) {
                KitBitmap d = make(size[0], size[1], depth.bpp, depth.order), src = make(size[2], size[3], depth.bpp, depth.order);
                Fill(d, rng, depth.max);
                Fill(src, rng, depth.max);
                const int channels = depth.bpp == 24 ? 3 : 1;
                s << Qt::hex << op << Qt::dec << ';' << depth.max << ';' << channels << ';' << d.width << ' '
                  << d.height << ' ' << src.width << ' ' << src.height << ';';
                for (int v : Samples(d))
                    s << v << ' ';
                s << ';';
                for (int v : Samples(src))
                    s << v << ' ';
                s << '\n';
                ASSERT_EQ(KitCombineBitmap(&d, 0, 0, std::max(d.width, src.width), std::max(d.height, src.height), &src,
                                           0, 0, op),
                          kit::Ok);
                cases.push_back({std::string(depth.name) + " op " + std::to_string(op) + " " +
                                     std::to_string(size[0]) + "x" + std::to_string(size[1]),
                                 std::move(d)});
            }
    f.close();
    const QStringList lines = testsupport::runPythonScript(python, kScript, f.fileName());
    ASSERT_EQ(lines.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<int> want;
        for (const QString& v : lines[qsizetype(i)].split(' ', Qt::SkipEmptyParts))
            want.push_back(v.toInt());
        EXPECT_EQ(Samples(cases[i].result), want) << cases[i].what;
    }
}

} // namespace
