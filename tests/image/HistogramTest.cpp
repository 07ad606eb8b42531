// The intensity histogram: counts against numpy, the display values, the graph's geometry,
// and saving into the worksheet from the dialog and from the automation method.
#include "ImageFiltersFixture.h"
#include "MeasureFixture.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "image/Histogram.h"
#include "image/HistogramDialog.h"
#include "kit/KitFile.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <map>

using namespace imagedoctest;

namespace {

// Checks the histogram from raw counts up to what a user sees and saves. The first tests compare
// bins with counts read from a text file and with hand-computed display values, then inspect the
// line and label list that Layout builds once Compute has succeeded. The save tests write through
// both the dialog and the document method and read the worksheet back. Two globals are shared
// along the way: the prompter, whose message list is emptied wherever messages are counted, and
// the colour weights, which one test changes and puts back.
const QString kFixture = QStringLiteral(TESK_TEST_DATA "/histogram/");

// name -> 256 counts, as make.py wrote them with numpy.
std::map<QString, std::vector<std::uint32_t>> NumpyCounts()
{
    // Each kept line is a file name followed by its counts. Blank lines and those starting with #
    // are skipped, so the file can carry remarks.
    std::map<QString, std::vector<std::uint32_t>> out;
    QFile f(kFixture + "counts.txt");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList words = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words[0].startsWith('#'))
            continue;
        std::vector<std::uint32_t>& c = out[words[0]];
        // Word 0 is the key, so the counts start at word 1. They are appended, and a name listed
        // twice would end up with more than 256 entries.
        for (qsizetype i = 1; i < words.size(); ++i)
            c.push_back(words[i].toUInt());
    }
    return out;
}

// Copies the bins into a vector so that one EXPECT_EQ compares the whole table and prints both
// sides when they differ.
std::vector<std::uint32_t> CountsOf(const CHistogram& h)
{
    std::vector<std::uint32_t> c;
    for (int i = 0; i < CHistogram::kBins; ++i)
        c.push_back(h.GetCount(i));
    return c;
}

// A w x h image of one depth whose pixels all hold `value`; 8, 12 and 16 bits are grey.
void Filled(CTeskBitmap& b, int w, int h, int bpp, int value)
{
    // ASSERT_EQ leaves only Filled, not the calling test, and works here because Filled returns
    // void.
    ASSERT_EQ(KitCreateBitmap(b.Record(), 1, w, h, bpp, bpp == 8 || (bpp >= 12 && bpp <= 16) ? kit::OrderGray : kit::OrderBgr),
              kit::Ok);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.SetPixel(x, y, std::uint16_t(value), std::uint16_t(value), std::uint16_t(value));
}

} // namespace

TEST_F(ImageFiltersTest, HistogramCountsEqualNumpysBincount)
{
    const auto want = NumpyCounts();
    // One entry for each of the three files in the cases. The lookup with at() further down throws
    // for a name that is absent.
    ASSERT_EQ(want.size(), 3u);
    struct Case {
        const char* file;
        int depth; // 0: as loaded
    } cases[] = {{"grey8.png", 0}, {"grey8.png", 24}, {"grey8.png", 32}, {"grey8.png", 4},
                 {"grey16.png", 0}, {"colour24.png", 0}, {"colour24.png", 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.depth));
        CTeskBitmap b;
        ASSERT_EQ(KitLoadFile(kFixture + c.file, *b.Record(), 0, 0, 0), kit::Ok);
        // Reducing to 4 bits moves levels, so the numpy counts no longer apply. The expected table
        // comes from the same reduced picture widened to 24 bits. The copy keeps b itself at 4
        // bits, so both routes are counted: through the palette and from direct colour.
        if (c.depth == 4) {
            // Sixteen greys: every level lands in the bin of its palette entry.
            ASSERT_EQ(b.ChangeBitsPerPixel(4), kit::Ok);
            CTeskBitmap wide;
            ASSERT_EQ(wide.Copy(&b), kit::Ok);
            ASSERT_EQ(wide.ChangeBitsPerPixel(24), kit::Ok);
            CHistogram h4, h24;
            ASSERT_EQ(h4.Count(b), 0);
            ASSERT_EQ(h24.Count(wide), 0);
            EXPECT_EQ(CountsOf(h4), CountsOf(h24));
            continue;
        }
        if (c.depth) {
            ASSERT_EQ(b.ChangeBitsPerPixel(c.depth), kit::Ok);
        }
        // Guards the fixture: only the 16-bit file may take the deep-grey path, and no depth
        // change may lead another file there.
        EXPECT_EQ(b.IsDeepGray(), QString(c.file) == "grey16.png");
        CHistogram h;
        ASSERT_EQ(h.Count(b), 0);
        EXPECT_EQ(CountsOf(h), want.at(c.file));
    }
}

// The log display is 1000 times log10 of the count, rounded: 2 pixels give 301, 9 give 954 and 7 x
// 5 = 35 give 1544. A single pixel would give 0 and vanish, so it is shown as 60. Linear display
// is the count itself. Deep values share 16 to a bin, so 4095 falls in bin 255, while 4096 would
// need bin 256 and is refused.
TEST_F(ImageFiltersTest, HistogramDisplayValuesAndLevels)
{
    struct Case {
        const char* name;
        int w, h, bpp, value;
        bool log;
        int bin, display, result;
    } cases[] = {
        {"one pixel, log", 1, 1, 8, 77, true, 77, 60, 0},
        {"one pixel, linear", 1, 1, 8, 77, false, 77, 1, 0},
        {"ten pixels", 10, 1, 8, 5, true, 5, 1000, 0},
        {"two pixels", 2, 1, 24, 200, true, 200, 301, 0},
        {"all black", 7, 5, 8, 0, true, 0, 1544, 0},
        {"12-bit at the top", 3, 3, 12, 4095, true, 255, 954, 0},
        {"16-bit past 4095", 2, 2, 16, 4096, true, -1, 0, kMsgDeepGrayTooHigh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        CTeskBitmap b;
        Filled(b, c.w, c.h, c.bpp, c.value);
        CHistogram h;
        EXPECT_EQ(h.Compute(b, QRect(0, 0, 600, 300), 2, c.log, true, false), c.result);
        // On refusal the message id is the return value, the user is told once and the histogram
        // stays uncomputed, so the checks on bins are skipped.
        if (c.result) {
            EXPECT_FALSE(h.IsComputed());
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_TRUE(prompter.shown[0].text.startsWith("For this operation, all pixel intensities must be below 4096."));
            continue;
        }
        EXPECT_TRUE(prompter.shown.empty());
        // With a single value in the image the lowest and highest occupied level are the same bin,
        // and that bin also holds the largest count.
        EXPECT_EQ(h.GetLowestLevel(), c.bin);
        EXPECT_EQ(h.GetHighestLevel(), c.bin);
        EXPECT_EQ(h.GetCount(c.bin), std::uint32_t(c.w * c.h));
        EXPECT_EQ(h.GetDisplay(c.bin), c.display);
        EXPECT_EQ(h.LargestDisplay(), c.display);
        EXPECT_EQ(h.LargestCount(), c.w * c.h);
    }
}

// Negative and zero weights must still give a bin from 0 to 255. A total of 16 shows that none of
// the 4 x 4 pixels was lost, and white has to stay alone in bin 255 for every set of weights.
TEST_F(ImageFiltersTest, HistogramBinsStayInTheTableWhateverTheWeights)
{
    CTeskBitmap b;
    Filled(b, 4, 4, 24, 0);
    KitPutPixel(b.Record(), 0, 0, KitRgb(255, 255, 255));
    KitPutPixel(b.Record(), 1, 1, KitRgb(90, 10, 10));
    // The weights are program-wide options, so they are kept here and written back at the end for
    // the tests that follow.
    const int saved[3] = {Opt(IntOpt::RedWeighting), Opt(IntOpt::GreenWeighting), Opt(IntOpt::BlueWeighting)};
    struct Case {
        int r, g, b;
    } weights[] = {{-100, 0, 0}, {0, 0, 0}, {-50, 200, -300}};
    for (const Case& w : weights) {
        Opt(IntOpt::RedWeighting) = w.r;
        Opt(IntOpt::GreenWeighting) = w.g;
        Opt(IntOpt::BlueWeighting) = w.b;
        CHistogram h;
        ASSERT_EQ(h.Count(b), 0);
        std::uint32_t total = 0;
        for (int i = 0; i < CHistogram::kBins; ++i)
            total += h.GetCount(i);
        EXPECT_EQ(total, 16u);
        EXPECT_EQ(h.GetCount(255), 1u);
    }
    // No weight at all counts the channels equally: (90 + 10 + 10) / 3.
    Opt(IntOpt::RedWeighting) = Opt(IntOpt::GreenWeighting) = Opt(IntOpt::BlueWeighting) = 0;
    CHistogram h;
    ASSERT_EQ(h.Count(b), 0);
    // 110 / 3 is 36.67, and bin 37 shows that the mean is rounded rather than cut off.
    EXPECT_EQ(h.GetCount(37), 1u);
    Opt(IntOpt::RedWeighting) = saved[0];
    Opt(IntOpt::GreenWeighting) = saved[1];
    Opt(IntOpt::BlueWeighting) = saved[2];
}

TEST_F(ImageFiltersTest, HistogramGraphGeometry)
{
    // Five pixels of 10 and one of 20 in a frame at (100, 10) of 540 x 300, bin width 2.
    CTeskBitmap b;
    Filled(b, 6, 1, 8, 10);
    // The sixth pixel becomes 20, which leaves two occupied bins and therefore two bars.
    b.SetPixel(5, 0, 20, 20, 20);
    CHistogram h;
    ASSERT_EQ(h.Compute(b, QRect(100, 10, 540, 300), 2, true, true, true), 0);
    // left 100 + 1 - 25, bottom 310 - 2: x0 = 101, baseline 308 - 40 = 268.
    const CHistogramGraph g = h.Layout(nullptr, 0, 12, 14);
    const int x0 = 101, yb = 268, top = 10;
    // The scale stretches the largest display value over the full 258 pixels, so the bar for 10
    // ends exactly at the top. The bar for 20 shows 60, which is 60 * 258 / 699 = 22 pixels, and
    // ends at y = 246.
    const double s = double(yb - top) / 699; // round(1000 log10 5) is the largest display
    ASSERT_GE(g.lines.size(), 2u);
    // Bars come first in the list, one per occupied bin in rising order, and the ramp follows.
    // With a bin width of 2, bin 10 stands 20 pixels right of x0. An extra line for an empty bin
    // would shift every index used below.
    EXPECT_EQ(g.lines[0].from, QPoint(x0 + 20, yb));
    EXPECT_EQ(g.lines[0].to, QPoint(x0 + 20, yb - int(699 * s + 0.5)));
    EXPECT_EQ(g.lines[0].colour, QColor(0, 128, 128));
    EXPECT_EQ(g.lines[0].width, 2);
    EXPECT_EQ(g.lines[1].from, QPoint(x0 + 40, yb));
    EXPECT_EQ(g.lines[1].to, QPoint(x0 + 40, yb - int(60 * s + 0.5)));
    // The ramp: 256 lines of their own grey from 288 - 2 up to 288 - 19.
    EXPECT_EQ(g.lines[2].from, QPoint(x0, 286));
    EXPECT_EQ(g.lines[2].to, QPoint(x0, 269));
    EXPECT_EQ(g.lines[2 + 255].colour, QColor(255, 255, 255));
    QStringList xLabels, yLabels;
    for (const auto& l : g.labels)
        (l.xAxis ? xLabels : yLabels) << l.text;
    // A label stands at every 32nd bin. The last one reads 255 because bin 256 does not exist.
    EXPECT_EQ(xLabels.join(' '), "0 32 64 96 128 160 192 224 255");
    // No power of ten lies below the largest count 5: "0" at the baseline, 5 at the top.
    EXPECT_EQ(yLabels.join(' '), "0 5");
    EXPECT_EQ(g.labels.back().at, QPoint(x0 - 8 - 5, top + 2 - 6));

    bool highlight[256] = {};
    highlight[20] = true;
    // The same computed histogram is laid out again with a flag per bin. Only the flagged bin
    // takes the given colour, and bin 10 keeps the default one.
    const CHistogramGraph lit = h.Layout(highlight, KitRgb(255, 255, 0), 12, 14);
    EXPECT_EQ(lit.lines[0].colour, QColor(0, 128, 128));
    EXPECT_EQ(lit.lines[1].colour, QColor(255, 255, 0));
}

TEST_F(ImageFiltersTest, HistogramLogLabelsAndDeepGreyAxis)
{
    // 2000 pixels in one bin: 10 and 100 are labelled, 1000 would come within two "00" widths
    // (14 each) of the top; two labels leave the largest count unlabelled. A 12-bit image
    // reads its axis in 12-bit values with no label at 255.
    CTeskBitmap b;
    // 800 / 16 puts all 2000 pixels in bin 50. Their display value is 3301 and that of 1000 is
    // 3000, so the two are 301 / 3301 of the graph apart. Even over the frame's full 300 pixels
    // that is about 27, less than the 28 required.
    Filled(b, 50, 40, 12, 800);
    CHistogram h;
    ASSERT_EQ(h.Compute(b, QRect(0, 0, 540, 300), 2, true, true, false), 0);
    QStringList xLabels, yLabels;
    for (const auto& l : h.Layout(nullptr, 0, 12, 14).labels)
        (l.xAxis ? xLabels : yLabels) << l.text;
    // 32 bins of 16 values each make steps of 512, and the last one below 4096 is 3584.
    EXPECT_EQ(xLabels.join(' '), "0 512 1024 1536 2048 2560 3072 3584");
    EXPECT_EQ(yLabels.join(' '), "0 10 100");
    // Linear: only "0".
    ASSERT_EQ(h.Compute(b, QRect(0, 0, 540, 300), 2, false, true, false), 0);
    yLabels.clear();
    for (const auto& l : h.Layout(nullptr, 0, 12, 14).labels)
        if (!l.xAxis)
            yLabels << l.text;
    EXPECT_EQ(yLabels.join(' '), "0");
}

TEST(HistogramOverlayColour, PlanesGiveTheirColours)
{
    EXPECT_EQ(CImageDoc::GetOverlayColor(0), KitRgb(255, 0, 0));
    EXPECT_EQ(CImageDoc::GetOverlayColor(1), KitRgb(0, 255, 0));
    EXPECT_EQ(CImageDoc::GetOverlayColor(2), KitRgb(0, 0, 255));
    EXPECT_EQ(CImageDoc::GetOverlayColor(3), KitRgb(255, 255, 0));
    EXPECT_EQ(CImageDoc::GetOverlayColor(4), KitRgb(0, 255, 255));
}

namespace {

// Adds a deep-grey image to the measuring fixture, along with a column length that can be asked
// for before a worksheet exists.
class HistogramSaveTest : public MeasureTest {
protected:
    // A 12-bit image: 3 pixels of 17, 5 of 18 (bin 1), the rest 4000.
    CImageDoc* DeepImage()
    {
        CImageDoc* doc = NewImage();
        CTeskBitmap b;
        Filled(b, kWidth, kHeight, 12, 4000);
        // 17 and 18 both divide down to bin 1, so full resolution keeps them apart as 3 and 5
        // while the bins merge them into 8.
        for (int i = 0; i < 8; ++i)
            {
            const auto v = std::uint16_t(i < 3 ? 17 : 18);
            b.SetPixel(i, 0, v, v, v);
        }
        EXPECT_EQ(doc->ReplaceImage(&b), 0);
        // Messages from the setup are dropped so that the tests count only their own.
        prompter.shown.clear();
        return doc;
    }
    int Rows(int column)
    {
        CWorksheetDoc* sheet = Worksheet();
        // -1 means that there is no worksheet, which differs from 0 for an empty column.
        return sheet ? sheet->GetColumnLength(column) : -1;
    }
};

} // namespace

// Both routes save the same image. The dialog writes 4096 rows, one per 12-bit value, then records
// the call and reports success. The method writes 256 bins and does neither. A lower-case column
// name is accepted by both and recorded in capitals.
TEST_F(HistogramSaveTest, TheDialogWritesFullResolutionTheMethodTheBins)
{
    CImageDoc* doc = DeepImage();
    CHistogramDialog dialog(*doc);
    ASSERT_EQ(dialog.Prepare(), 0);
    dialog.ColumnEdit()->setText("b");
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(dialog.OnSave(), 0);
    CRecorder::Instance().StopRecording();
    EXPECT_TRUE(Script().contains(doc->GetAutomationName() + ".SaveHistogram(\"B\")")) << Script().toStdString();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].messageId, kMsgHistogramSaved);
    EXPECT_EQ(prompter.shown[0].iconId, kIconInformation);
    EXPECT_TRUE(prompter.shown[0].text.contains("column B of"));
    // Column B has index 1, and the row number is the pixel value itself.
    EXPECT_EQ(Rows(1), 4096);
    EXPECT_EQ(Worksheet()->GetCellNumber(1, 17), 3);
    EXPECT_EQ(Worksheet()->GetCellNumber(1, 18), 5);
    EXPECT_EQ(Worksheet()->GetCellNumber(1, 4000), kWidth * kHeight - 8);

    prompter.shown.clear();
    ASSERT_TRUE(CRecorder::Instance().StartRecording());
    EXPECT_EQ(doc->SaveHistogram("c"), 0);
    CRecorder::Instance().StopRecording();
    EXPECT_FALSE(Script().contains("SaveHistogram"));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(Rows(2), 256);
    EXPECT_EQ(Worksheet()->GetCellNumber(2, 1), 8);
    // 4000 / 16 = 250, so the background pixels are found in row 250.
    EXPECT_EQ(Worksheet()->GetCellNumber(2, 250), kWidth * kHeight - 8);
}

TEST_F(HistogramSaveTest, BadColumnsAreRefusedBeforeAnythingIsWritten)
{
    CImageDoc* doc = ObjectsImage();
    CHistogramDialog dialog(*doc);
    ASSERT_EQ(dialog.Prepare(), 0);
    // A digit, no name at all, a letter followed by a digit, and IW, which has index 256 and so
    // lies one past the last column checked below.
    for (const char* name : {"1", "", "IW", "a1"}) {
        SCOPED_TRACE(name);
        prompter.shown.clear();
        dialog.ColumnEdit()->setText(name);
        EXPECT_EQ(dialog.OnSave(), kMsgBadColumnName);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_TRUE(prompter.shown[0].text.contains(QStringLiteral("'%1' is invalid").arg(QString(name).toUpper())));
        // Emptied between the two calls so that the method must report the bad name by itself.
        prompter.shown.clear();
        EXPECT_EQ(doc->SaveHistogram(name), kMsgBadColumnName);
        EXPECT_EQ(prompter.shown.size(), 1u);
    }
    // The field holds two characters at most.
    dialog.ColumnEdit()->clear();
    QTest::keyClicks(dialog.ColumnEdit(), "abc");
    EXPECT_EQ(dialog.ColumnEdit()->text(), "ab");
    // No worksheet at all also counts as nothing written. It is tested first because Rows would
    // answer -1.
    for (int c = 0; c < 256; ++c)
        ASSERT_EQ(Worksheet() ? Rows(c) : 0, 0);

    prompter.shown.clear();
    // The dialog that refused four names still saves with a good one. This image gives 256 rows:
    // 11 pixels are not 0, and 6 of those are 200.
    dialog.ColumnEdit()->setText("a");
    EXPECT_EQ(dialog.OnSave(), 0);
    EXPECT_EQ(Rows(0), 256);
    EXPECT_EQ(Worksheet()->GetCellNumber(0, 0), kWidth * kHeight - 11);
    EXPECT_EQ(Worksheet()->GetCellNumber(0, 200), 6);
}

// The document accepts the 16-bit image, and only the histogram refuses it. The dialog and the
// method each report it once, hence two messages, and neither goes as far as creating a worksheet.
TEST_F(HistogramSaveTest, A16BitImagePast4095ShowsNoHistogram)
{
    CImageDoc* doc = NewImage();
    CTeskBitmap b;
    Filled(b, kWidth, kHeight, 16, 5000);
    ASSERT_EQ(doc->ReplaceImage(&b), 0);
    prompter.shown.clear();
    CHistogramDialog dialog(*doc);
    EXPECT_EQ(dialog.Prepare(), kMsgDeepGrayTooHigh);
    EXPECT_EQ(doc->SaveHistogram("A"), kMsgDeepGrayTooHigh);
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(Worksheet(), nullptr);
}
