// The filter methods: their checks and recording, the arguments that reach the kit, the
// iterations, progress and Esc, and the custom kernel.
#include "ImageFiltersFixture.h"

#include "AppTestSupport.h"

#include "pixels/KitProgress.h"

#include <QTimer>

using namespace imagedoctest;

namespace {

// Runs the document's filter methods and compares the result with what the kit functions make of a
// copy of the same pixels, so no expected picture is stored. Two tables drive most of the calls:
// Refusal pairs a call with its message, Reach pairs one with the kit work and the script line it
// must produce. Refused arguments must leave pixels, undo and script alone, while an accepted call
// is one undo step however many iterations it runs. The remaining tests watch progress and Esc
// through timers that fire inside the operation, and check the custom kernel against kit filters
// and shifted pixels.
struct Refusal {
    const char* name;
    std::function<int(CImageDoc*)> call;
    const char* text; // the message names the parameter, the value and the bounds
};

TEST_F(ImageFiltersTest, OutOfRangeArgumentsAreToldOnceAndNotRecorded)
{
    const Refusal cases[] = {
        {"average size", [](CImageDoc* d) { return d->Average(1, 2); },
         "value of '2' for the parameter 'Neighborhood Size.'  That value is invalid because it is out of range.  Please specify a value between 3 and 30"},
        {"average iterations", [](CImageDoc* d) { return d->Average(0, 3); }, "'0' for the parameter 'Iterations.'"},
        {"emboss depth", [](CImageDoc* d) { return d->Emboss(1, 0, 1001); }, "'1001' for the parameter 'Depth.'"},
        {"despeckle iterations", [](CImageDoc* d) { return d->Despeckle(1001); }, "between 1 and 1000"},
        {"median size", [](CImageDoc* d) { return d->MedianFilter(1, 31); }, "'31' for the parameter 'Neighborhood Size.'"},
        {"mosaic tile", [](CImageDoc* d) { return d->Mosaic(1, 1); }, "'1' for the parameter 'Tile Width/Height.'"},
        {"posterize levels", [](CImageDoc* d) { return d->Posterize(1, 101); }, "'Number of Color Levels.'"},
        {"sharpen", [](CImageDoc* d) { return d->Sharpen(1, -101); }, "'Sharpness (-100 to 100).'  That value"},
        {"spatial iterations", [](CImageDoc* d) { return d->SpatialFilter(-1, 3); }, "'Iterations.'"},
        {"custom width", [](CImageDoc* d) { return d->CustomFilter(1, 10, 1, 0, testsupport::LongArray({1})); },
         "'10' for the parameter 'Kernel Width.'"},
        {"custom divisor", [](CImageDoc* d) { return d->CustomFilter(1, 2, 0, 0, testsupport::LongArray({1, 1, 1, 1})); },
         "'0' for the parameter 'Divisor.'"},
        {"custom offset", [](CImageDoc* d) { return d->CustomFilter(1, 2, 1, 1001, testsupport::LongArray({1, 1, 1, 1})); },
         "'1001' for the parameter 'Offset.'"},
        {"custom iterations first", [](CImageDoc* d) { return d->CustomFilter(0, 10, 0, 0, QVariant()); },
         "'0' for the parameter 'Iterations.'"},
    };
    // The last case has several bad arguments and an empty array, yet only the iterations are
    // told, so checking stops at the first fault. The width case likewise names the width although
    // its array is far too short.
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image();
        const auto before = Pixels(doc);
        int rc = 0;
        const QString script = Recorded([&] { rc = c.call(doc); });
        EXPECT_EQ(rc, 2040);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // Only a part of the message is compared, so a case can quote just the piece that matters
        // to it.
        EXPECT_TRUE(prompter.shown[0].text.contains(c.text)) << prompter.shown[0].text.toStdString();
        // Searching for the document's name with a dot rules out any recorded call on it, while
        // other script lines may be present.
        EXPECT_FALSE(script.contains(doc->GetAutomationName() + ".")) << script.toStdString();
        EXPECT_EQ(Pixels(doc), before);
        EXPECT_FALSE(doc->CanUndo());
        CloseAll();
    }
}

TEST_F(ImageFiltersTest, AnUnknownFilterNumberIsToldOnceAndChangesNothing)
{
    CImageDoc* doc = Image();
    const auto before = Pixels(doc);
    int rc = 0;
    const QString script = Recorded([&] { rc = doc->SpatialFilter(1, 33); });
    // A different code from the 2040 of the range checks: an unknown filter number has its own
    // message.
    EXPECT_EQ(rc, 2041);
    ASSERT_EQ(messages(), QStringList{"The filter number that you specified, 33, is invalid.  Please specify one of the standard filters."});
    EXPECT_FALSE(script.contains("SpatialFilter")) << script.toStdString();
    EXPECT_FALSE(doc->CanUndo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Pixels(doc), before);
}

// One accepted call together with its expected effect on the pixels and on the script.
struct Reach {
    const char* name;
    std::function<int(CImageDoc*)> call;
    std::function<int(KitBitmap*)> kit; // the whole of what the call must do to the pixels
    // Follows the document's name in the script. Arguments stand as the caller gave them, before
    // scaling: -100 although the kit gets -1000. An iteration count below one is recorded as 1.
    const char* recorded;
};

TEST_F(ImageFiltersTest, EachMethodPassesItsScaledArgumentsToTheKitOncePerIteration)
{
    // Oilify() and AddNoise() raise an iteration count below one to 1, unlike Average(), which
    // refuses 0 in the table further up.
    const Reach cases[] = {
        {"sharpen x10", [](CImageDoc* d) { return d->Sharpen(1, -100); }, [](KitBitmap* b) { return KitSharpen(b, -1000); },
         ".Sharpen(1, -100)"},
        {"noise x10 on green", [](CImageDoc* d) { return d->AddNoise(1, 25, 2); },
         [](KitBitmap* b) { return KitAddNoise(b, 250, 2); }, ".AddNoise(1, 25, 2)"},
        {"oilify below one runs once", [](CImageDoc* d) { return d->Oilify(0, 5); }, [](KitBitmap* b) { return KitOilify(b, 5); },
         ".Oilify(1, 5)"},
        {"noise below one runs once", [](CImageDoc* d) { return d->AddNoise(-3, 10, 0); },
         [](KitBitmap* b) { return KitAddNoise(b, 100, 0); }, ".AddNoise(1, 10, 0)"},
        {"three averages", [](CImageDoc* d) { return d->Average(3, 3); },
         [](KitBitmap* b) {
             // Each pass works on the output of the one before, so the number of passes shows in
             // the pixels.
             for (int i = 0; i < 3; ++i)
                 KitAverageFilter(b, 3);
             return 1;
         },
         ".Average(3, 3)"},
        {"emboss", [](CImageDoc* d) { return d->Emboss(2, 5, 250); },
         [](KitBitmap* b) {
             KitEmboss(b, 5, 250);
             return KitEmboss(b, 5, 250);
         },
         ".Emboss(2, 5, 250)"},
        {"despeckle", [](CImageDoc* d) { return d->Despeckle(1); }, [](KitBitmap* b) { return KitDespeckle(b); },
         ".Despeckle(1)"},
        {"median", [](CImageDoc* d) { return d->MedianFilter(1, 4); }, [](KitBitmap* b) { return KitMedianFilter(b, 4); },
         ".MedianFilter(1, 4)"},
        {"mosaic", [](CImageDoc* d) { return d->Mosaic(1, 5); }, [](KitBitmap* b) { return KitMosaic(b, 5); },
         ".Mosaic(1, 5)"},
        {"posterize", [](CImageDoc* d) { return d->Posterize(1, 3); }, [](KitBitmap* b) { return KitPosterize(b, 3); },
         ".Posterize(1, 3)"},
        {"spatial", [](CImageDoc* d) { return d->SpatialFilter(2, 22); },
         [](KitBitmap* b) {
             KitSpatialFilter(b, 22);
             return KitSpatialFilter(b, 22);
         },
         ".SpatialFilter(2, 22)"},
        {"a hidden predefined filter", [](CImageDoc* d) { return d->SpatialFilter(1, 0); },
         [](KitBitmap* b) { return KitSpatialFilter(b, 0); }, ".SpatialFilter(1, 0)"},
    };
    for (const Reach& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image();
        // Taken before the call, since the document's own image is changed by it.
        KitBitmap want = CopyOf(doc);
        // Noise is random, so the same seed is set before each of the two runs; otherwise they
        // would draw different values and the pixels could not match.
        KitSetNoiseSeed(77);
        ASSERT_EQ(c.kit(&want), kit::Ok);
        KitSetNoiseSeed(77);
        int rc = -1;
        const QString script = Recorded([&] { rc = c.call(doc); });
        EXPECT_EQ(rc, 0);
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(Pixels(doc), PixelsOfRecord(want));
        EXPECT_TRUE(script.contains(doc->GetAutomationName() + c.recorded)) << script.toStdString();
        EXPECT_TRUE(doc->CanUndo());
        EXPECT_TRUE(doc->IsModified());
        // A single Undo() must succeed even where the call ran several iterations.
        ASSERT_EQ(doc->Undo(), 0);
        CloseAll();
    }
}

TEST_F(ImageFiltersTest, ADirectionTheKitRefusesIsToldAsItsInvalidParameter)
{
    CImageDoc* doc = Image();
    const auto before = Pixels(doc);
    int rc = 0;
    const QString script = Recorded([&] { rc = doc->Emboss(1, 9, 100); });
    // Direction 9 passes the document's own checks, so the call is recorded, and only then does
    // the kit refuse it. That is why the code is not 2040 and the script does contain the line.
    EXPECT_EQ(rc, 18012);
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(script.contains(".Emboss(1, 9, 100)"));
    EXPECT_EQ(Pixels(doc), before);
    // Sizes the kit cannot take are refused as quickly, however large.
    EXPECT_EQ(doc->Oilify(1, 1000000), 18012);
    // The scaling by ten would give 10,000,000,000, more than a 32-bit int holds. The value must
    // still be refused and not wrap round to something acceptable.
    EXPECT_EQ(doc->AddNoise(1, 1000000000, 0), 18012);
    EXPECT_EQ(doc->AddNoise(1, 10, 7), 18012);
    EXPECT_EQ(Pixels(doc), before);
}

TEST_F(ImageFiltersTest, ThreeIterationsShareTheBarInThirdsAndEscUndoesThemAll)
{
    CImageDoc* doc = Image(64, 3000, 8, kit::OrderGray);
    std::vector<int> positions;
    QTimer sample;
    // The timer can fire during the filter only if the filter lets events through. Outside an
    // operation there is no current progress, and nothing is sampled.
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (CKitProgress* p = CKitProgress::Current())
            positions.push_back(p->Position());
    });
    sample.start(0);
    ASSERT_EQ(doc->Posterize(3, 4), 0);
    sample.stop();
    // An ASSERT, because back() below needs at least one sample.
    ASSERT_GT(positions.size(), 6u);
    // A bar that started again at 0 for the second iteration would break this order.
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_LE(positions.back(), 99);
    // Both bounds are excluded, so a sample of exactly 33 counts for neither the first nor the
    // second third.
    auto seen = [&](int lo, int hi) {
        return std::any_of(positions.begin(), positions.end(), [&](int p) { return p > lo && p < hi; });
    };
    EXPECT_TRUE(seen(0, 33) && seen(33, 66) && seen(66, 99));

    // Esc in the second iteration: the first is undone too, and only the cancel is told.
    const auto before = Pixels(doc);
    prompter.shown.clear();
    bool sent = false;
    QTimer esc;
    QObject::connect(&esc, &QTimer::timeout, [&] {
        CKitProgress* p = CKitProgress::Current();
        // With three iterations the second covers about 33 to 66, so a position over 40 means that
        // the first one has finished.
        if (!sent && p && p->Position() > 40) {
            // Set before pressEsc(), because the timer keeps firing while the operation winds up.
            sent = true;
            pressEsc();
        }
    });
    esc.start(0);
    EXPECT_EQ(doc->Average(3, 5), 20945);
    esc.stop();
    EXPECT_TRUE(sent);
    // The reference already includes the posterizing above: Esc takes back the whole Average()
    // call, but not the operation before it.
    EXPECT_EQ(Pixels(doc), before);
    EXPECT_FALSE(doc->IsBusy());
    EXPECT_EQ(messages(), QStringList{"Operation canceled at your request."});
}

TEST_F(ImageFiltersTest, CustomKernelsAreCorrelationsOverThePixelAndItsRightAndLower)
{
    struct Case {
        const char* name;
        int width, divisor, offset;
        // Cells row by row, width times width of them. Their weighted sum is divided by the
        // divisor, and then the offset is added.
        std::initializer_list<int> kernel;
        std::function<int(KitBitmap*)> want;
    } cases[] = {
        {"identity", 3, 1, 0, {0, 0, 0, 0, 1, 0, 0, 0, 0}, [](KitBitmap*) { return 1; }},
        {"box over 9 is the mean", 3, 9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}, [](KitBitmap* b) { return KitAverageFilter(b, 3); }},
        {"2 x 2: the top-left cell lies over the pixel", 2, 1, 0, {1, 0, 0, 0}, [](KitBitmap*) { return 1; }},
        {"2 x 2 offset", 2, 1, -1000, {1, 0, 0, 0},
         [](KitBitmap* b) { return KitPosterize(b, 1); }}, // everything falls to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageDoc* doc = Image();
        KitBitmap want = CopyOf(doc);
        ASSERT_EQ(c.want(&want), kit::Ok);
        EXPECT_EQ(doc->CustomFilter(1, c.width, c.divisor, c.offset, testsupport::LongArray(c.kernel)), 0);
        // In the offset case no channel can exceed 255 - 1000 = -745, so everything is clamped to
        // 0. In the box case edges and rounding must match the kit's average too.
        EXPECT_EQ(Pixels(doc), PixelsOfRecord(want));
        CloseAll();
    }
    // A kernel whose right cell is 1 brings each pixel its right neighbour (the last
    // column keeps its own, the edge repeated).
    for (int width : {2, 3}) {
        SCOPED_TRACE(width);
        CImageDoc* doc = Image();
        const KitBitmap before = CopyOf(doc);
        std::vector<int> shift(std::size_t(width * width), 0);
        // The cell over the pixel is at row and column (width - 1) / 2, and the one after it is
        // set. Width 2 gives index 0 * 2 + 0 + 1 = 1, width 3 gives 1 * 3 + 1 + 1 = 5.
        shift[std::size_t((width - 1) / 2 * width + (width - 1) / 2 + 1)] = 1;
        EXPECT_EQ(doc->CustomFilter(1, width, 1, 0, testsupport::LongArray(shift)), 0);
        for (int y = 0; y < before.height; ++y)
            for (int x = 0; x < before.width; ++x)
                ASSERT_EQ(KitGetPixel(doc->GetBitmap()->Record(), y, x),
                          KitGetPixel(&before, y, std::min(x + 1, before.width - 1)));
        CloseAll();
    }
}

TEST_F(ImageFiltersTest, CustomFilterArraysAreCheckedAndHugeWidthsNeverAllocate)
{
    CImageDoc* doc = Image();
    // A width of 3 needs nine entries and there are eight. The next call has the right number but
    // the wrong element type, which gives a different code.
    EXPECT_EQ(doc->CustomFilter(1, 3, 1, 0, testsupport::LongArray({1, 2, 3, 4, 5, 6, 7, 8})), 4046);
    EXPECT_EQ(doc->CustomFilter(1, 2, 1, 0, testsupport::DoubleArray({1, 2, 3, 4})), 4041);
    // 46341 is the smallest width whose square, 2147488281, exceeds the largest 32-bit int. The
    // array is empty, yet the code is that of the width, so the width is checked before the array
    // is looked at.
    for (int width : {INT_MAX, INT_MIN, 46341, -3, 0})
        EXPECT_EQ(doc->CustomFilter(1, width, 1, 0, QVariant()), 2040) << width;
    EXPECT_FALSE(doc->CanUndo());
    const QString script = Recorded([&] {
        EXPECT_EQ(doc->CustomFilter(2, 2, 3, -4, testsupport::LongArray({5, 6, 7, 8})), 0);
    });
    // The kernel is not written into the call itself: the script declares an array, fills it entry
    // by entry and passes its name. The fourth value, 8, therefore stands at index 3.
    EXPECT_TRUE(script.contains("Dim Array0(4) As Long")) << script.toStdString();
    EXPECT_TRUE(script.contains("Array0(3) = 8"));
    EXPECT_TRUE(script.contains(doc->GetAutomationName() + ".CustomFilter(2, 2, 3, -4, Array0)")) << script.toStdString();
}

} // namespace
