/*
 * Checks a bitmap wrapper over a kit record: pixel access, grey detection and depth conversion at
 * depths from 1 to 32 bits. A typical test makes a record, fills it through SetPixel or straight
 * through its row bytes, converts it, and reads the result by the other route, so that accessors
 * and storage layout check each other. Conversions report to a callback if one is passed and
 * otherwise run under a progress window that Esc can stop; either way the kit's own progress
 * callback is expected to be empty afterwards.
 */
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "pixels/ColorArithmetic.h"
#include "pixels/TeskBitmap.h"

#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <vector>

namespace {

class TeskBitmapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        OptionTable::DefineOptions();
    }
};

// A bitmap of the kit's own making at a depth: 0 = 8-bit grey, 10/12 deep grey,
// 16 with gray = true deep grey too.
void Make(CTeskBitmap& b, int w, int h, int bpp, bool gray = false)
{
    ASSERT_EQ(KitCreateBitmap(b.Record(), 1, w, h, bpp, gray ? kit::OrderGray : kit::OrderBgr), kit::Ok);
}

std::uint16_t RawWord(const CTeskBitmap& b, int x, int y)
{
    // The low byte comes first in the row: 1600 is 0x0640 and lies there as 0x40, 0x06. Reading
    // the bytes directly shows the stored word before GetPixel undoes any shift.
    const std::uint8_t* row = b.Record()->row(y);
    return std::uint16_t(row[2 * x] | (row[2 * x + 1] << 8));
}

void PutWord(CTeskBitmap& b, int x, int y, int v)
{
    std::uint8_t* row = b.Record()->row(y);
    row[2 * x] = std::uint8_t(v);
    row[2 * x + 1] = std::uint8_t(v >> 8);
}

TEST_F(TeskBitmapTest, NewBitmapIsAnEmptyOneByOneOneBitRecord)
{
    CTeskBitmap b;
    EXPECT_FALSE(b.IsAllocated());
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Height(), 1);
    EXPECT_EQ(b.BitsPerPixel(), 1);
    EXPECT_FALSE(b.IsModified());
    EXPECT_FALSE(b.IsGrayscale());
    EXPECT_FALSE(b.IsDeepGray());
}

TEST_F(TeskBitmapTest, DeepGreyPixelsFollowTheKitsWordLayout)
{
    struct Case {
        int bpp;
        int value;
        int raw;
    } cases[] = {
        {12, 100, 1600},      // 12 bits are stored shifted left by 4
        {12, 4095, 65520},
        {10, 1000, 1000},     // 10 and 16 bits unshifted
        {16, 40000, 40000},
        {16, 65535, 65535},
    };
    for (const Case& c : cases) {
        CTeskBitmap b;
        Make(b, 3, 2, c.bpp, true);
        ASSERT_TRUE(b.IsDeepGray()) << c.bpp;
        EXPECT_EQ(b.BitsPerPixel(), c.bpp);
        const auto v = std::uint16_t(c.value);
        EXPECT_EQ(b.SetPixel(2, 1, v, v, v), kit::Ok);
        // For 12 bits and 100 the raw word is 100 << 4 = 1600, while GetIntensity must give 100
        // again. The left neighbour stays 0, so the write touches its own two bytes and not those
        // before them.
        EXPECT_EQ(RawWord(b, 2, 1), c.raw) << c.bpp << " " << c.value;
        EXPECT_EQ(RawWord(b, 1, 1), 0);
        EXPECT_EQ(b.GetIntensity(2, 1), c.value);
        std::uint16_t r = 0, g = 0, bl = 0;
        EXPECT_EQ(b.GetPixel(2, 1, &r, &g, &bl), 0);
        EXPECT_EQ(r, c.value);
        EXPECT_EQ(g, c.value);
        EXPECT_EQ(bl, c.value);
        EXPECT_FALSE(b.IsModified()); // pixel writes leave the flag to the caller
    }
}

TEST_F(TeskBitmapTest, DeepGreyWritesAreWeightedAndKeptWithinTheDepth)
{
    CTeskBitmap b;
    Make(b, 2, 1, 12);
    // Pure red gives 68, not the 85 of a plain average, so the channels carry different weights
    // before the result is stored.
    b.SetPixel(0, 0, 255, 0, 0);
    EXPECT_EQ(b.GetIntensity(0, 0), 68);
    // Beyond 4095 the word would wrap into nonsense; the depth's top is stored instead.
    b.SetPixel(1, 0, 9000, 9000, 9000);
    EXPECT_EQ(b.GetIntensity(1, 0), 4095);
    EXPECT_EQ(b.SetPixel(2, 0, 1, 1, 1), kit::ErrBadParameter);
}

TEST_F(TeskBitmapTest, ColourAndPalettePixelsPassAsChannels)
{
    CTeskBitmap c;
    Make(c, 4, 4, 24);
    EXPECT_EQ(c.SetPixel(3, 2, 10, 20, 30), kit::Ok);
    const std::uint8_t* row = c.Record()->row(2);
    EXPECT_EQ(row[9], 30); // B, G, R in the row
    EXPECT_EQ(row[10], 20);
    EXPECT_EQ(row[11], 10);
    std::uint16_t r, g, b;
    c.GetPixel(3, 2, &r, &g, &b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    EXPECT_EQ(c.GetIntensity(3, 2), RgbToIntensity(10, 20, 30));

    CTeskBitmap p;
    Make(p, 4, 4, 8);
    // KitRgbQuad lists blue, green, red, so this entry is red 50, green 100, blue 200. Row byte 2
    // then holds the index 7, and GetPixel looks the colour up in the palette.
    const KitRgbQuad entry{200, 100, 50, 0};
    ASSERT_EQ(KitSetPalette(p.Record(), 7, 1, &entry), kit::Ok);
    p.Record()->row(1)[2] = 7;
    p.GetPixel(2, 1, &r, &g, &b);
    EXPECT_EQ(r, 50);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 200);
}

TEST_F(TeskBitmapTest, CopyTakesPixelsAndModifiedFlag)
{
    CTeskBitmap a, b;
    Make(a, 5, 3, 24);
    a.SetPixel(4, 2, 1, 2, 3);
    a.SetModified(true);
    EXPECT_EQ(b.Copy(&a), kit::Ok);
    EXPECT_TRUE(b.IsModified());
    EXPECT_EQ(b.Width(), 5);
    std::uint16_t r, g, bl;
    b.GetPixel(4, 2, &r, &g, &bl);
    EXPECT_EQ(bl, 3);
    // Copying onto itself must not free the pixels before they are read.
    EXPECT_EQ(b.Copy(&b), kit::Ok);
    EXPECT_TRUE(b.IsAllocated());

    // The empty source has its flag off, so a flag still on in b proves that the failed copy left
    // it alone.
    CTeskBitmap empty;
    EXPECT_NE(b.Copy(&empty), kit::Ok);
    EXPECT_TRUE(b.IsModified()); // a failed copy does not take the flag
}

TEST_F(TeskBitmapTest, IsGrayscaleByDepth)
{
    // Sets the three channels equal at each pixel. With spoil, only the last pixel differs, by one
    // step of green, so the check has to scan to the end and allow no tolerance.
    auto greyFill = [](CTeskBitmap& b, bool spoil) {
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) {
                const auto v = std::uint16_t((x * 37 + y * 11) % 256);
                b.SetPixel(x, y, v, v, v);
            }
        if (spoil)
            b.SetPixel(b.Width() - 1, b.Height() - 1, 10, 11, 10);
    };
    for (int bpp : {24, 32}) {
        CTeskBitmap b;
        Make(b, 9, 7, bpp);
        greyFill(b, false);
        EXPECT_TRUE(b.IsGrayscale()) << bpp;
        greyFill(b, true);
        EXPECT_FALSE(b.IsGrayscale()) << bpp;
    }
    {
        // More than 256 colours, all of them grey-free: FALSE from the count alone.
        CTeskBitmap b;
        Make(b, 40, 40, 24);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                b.SetPixel(x, y, std::uint16_t(x), std::uint16_t(y), 0);
        EXPECT_FALSE(b.IsGrayscale());
    }
    {
        // RGB555: the channels are compared as five-bit fields, not as bytes.
        CTeskBitmap b;
        Make(b, 4, 2, 16);
        for (int x = 0; x < 4; ++x) {
            // The levels 0, 9, 18 and 27 fit five bits. Level 9 packs to 0x2529, whose two bytes
            // differ although its three fields are equal.
            const int v = x * 9;
            PutWord(b, x, 0, (v << 10) | (v << 5) | v);
            PutWord(b, x, 1, (v << 10) | (v << 5) | v);
        }
        EXPECT_TRUE(b.IsGrayscale());
        PutWord(b, 3, 1, (1 << 10) | (2 << 5) | 1);
        EXPECT_FALSE(b.IsGrayscale());
    }
    {
        CTeskBitmap grey, cube;
        Make(grey, 3, 3, 0);
        Make(cube, 3, 3, 8);
        EXPECT_TRUE(grey.IsGrayscale());
        EXPECT_FALSE(cube.IsGrayscale());
        CTeskBitmap deep;
        Make(deep, 3, 3, 16, true);
        EXPECT_TRUE(deep.IsGrayscale());
    }
}

TEST_F(TeskBitmapTest, ChangeBitsPerPixelChoosesPaletteByArgument)
{
    const KitColorRef colours[] = {KitRgb(255, 0, 0), KitRgb(0, 200, 0), KitRgb(10, 20, 250)};
    // The colours run diagonally, so pixel x of row 1 has colours[(x + 1) % 3], which the check
    // below uses.
    auto make = [&](CTeskBitmap& b) {
        Make(b, 6, 2, 24);
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < 2; ++y) {
                const KitColorRef c = colours[(x + y) % 3];
                b.SetPixel(x, y, std::uint16_t(KitRed(c)), std::uint16_t(KitGreen(c)), std::uint16_t(KitBlue(c)));
            }
    };
    {
        CTeskBitmap b;
        make(b);
        ASSERT_EQ(b.ChangeBitsPerPixel(8), kit::Ok);
        EXPECT_EQ(b.BitsPerPixel(), 8);
        // The optimised palette keeps the three colours exactly.
        for (int x = 0; x < 6; ++x) {
            std::uint16_t r, g, bl;
            b.GetPixel(x, 1, &r, &g, &bl);
            EXPECT_EQ(KitRgb(r, g, bl), colours[(x + 1) % 3]) << x;
        }
    }
    {
        std::vector<KitRgbQuad> given(256);
        for (int i = 0; i < 256; ++i)
            given[std::size_t(i)] = {std::uint8_t(255 - i), std::uint8_t(i / 2), std::uint8_t(i), 0};
        CTeskBitmap b;
        make(b);
        ASSERT_EQ(b.ChangeBitsPerPixel(8, given.data()), kit::Ok);
        EXPECT_EQ(b.Record()->palette, given);
    }
    {
        CTeskBitmap b;
        make(b);
        ASSERT_EQ(b.ChangeBitsPerPixel(16), kit::Ok);
        EXPECT_TRUE(b.IsDeepGray()); // 12 and 16 bits are deep grey
        CTeskBitmap c;
        make(c);
        ASSERT_EQ(c.ChangeBitsPerPixel(32), kit::Ok);
        EXPECT_EQ(c.BitsPerPixel(), 32);
        EXPECT_FALSE(c.IsGrayscale());
    }
}

TEST_F(TeskBitmapTest, ColorResToEightBitsOfAGreyImageGivesGreyLevels)
{
    CTeskBitmap b;
    Make(b, 300, 2, 24);
    // The width exceeds 256 so that the levels wrap: x = 256 is 0 again. Row 1 holds the
    // complements. After the conversion the row bytes must equal the levels themselves, which
    // means the palette became a plain grey ramp although an optimised one was asked for.
    for (int x = 0; x < 300; ++x) {
        const auto v = std::uint16_t(x % 256);
        b.SetPixel(x, 0, v, v, v);
        b.SetPixel(x, 1, std::uint16_t(255 - v), std::uint16_t(255 - v), std::uint16_t(255 - v));
    }
    b.SetModified(true);
    ASSERT_EQ(b.ColorRes(b.Record(), 8, kit::ResOptimizedPalette), kit::Ok);
    EXPECT_EQ(b.BitsPerPixel(), 8);
    EXPECT_EQ(KitIsGrayscale(b.Record()), 1);
    for (int x = 0; x < 300; x += 7) {
        EXPECT_EQ(b.Record()->row(0)[x], x % 256) << x;
        EXPECT_EQ(b.Record()->row(1)[x], 255 - x % 256) << x;
    }
    EXPECT_TRUE(b.IsModified());
}

TEST_F(TeskBitmapTest, ColorResToEightBitsOfAGreyPaletteImageKeepsItsLevels)
{
    CTeskBitmap b;
    Make(b, 16, 1, 4);
    const CGrayPalette ramp(4);
    ASSERT_EQ(KitSetPalette(b.Record(), 0, 16, ramp.GetEntries()), kit::Ok);
    // Two pixels share a byte, the even one in the high half: x = 2 puts 0x20 into byte 1 and x =
    // 3 adds 0x03. The OR relies on a new bitmap being all zero.
    for (int x = 0; x < 16; ++x)
        b.Record()->row(0)[x / 2] |= std::uint8_t(x % 2 ? x : x << 4);
    ASSERT_EQ(b.ColorRes(b.Record(), 8, kit::ResOptimizedPalette), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(b.Record()), 1);
    // A 4-bit ramp rises by 255 / 15 = 17, so index 15 must come out as level 255.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(b.Record()->row(0)[x], 17 * x) << x;
}

TEST_F(TeskBitmapTest, ColorResWithAGivenPaletteKeepsItForGreyImages)
{
    // Matching one image's palette to another's must not fall back to a grey ramp.
    CTeskBitmap b;
    Make(b, 4, 1, 24);
    for (int x = 0; x < 4; ++x)
        b.SetPixel(x, 0, std::uint16_t(x * 80), std::uint16_t(x * 80), std::uint16_t(x * 80));
    // Red fills the palette except for black at 0 and a light grey at 1. The last pixel's level, 3
    // * 80 = 240, matches entry 1 exactly; with a grey ramp it would be stored as 240.
    std::vector<KitRgbQuad> pal(256, KitRgbQuad{0, 0, 255, 0});
    pal[0] = {0, 0, 0, 0};
    pal[1] = {240, 240, 240, 0};
    ASSERT_EQ(b.ColorRes(b.Record(), 8, kit::ResUserPalette, pal.data(), 256), kit::Ok);
    EXPECT_EQ(b.Record()->palette, pal);
    EXPECT_EQ(b.Record()->row(0)[0], 0);
    EXPECT_EQ(b.Record()->row(0)[3], 1);
}

TEST_F(TeskBitmapTest, ConvertGrayTo8BitScalesDeepGreyBySignificantBits)
{
    struct Case {
        int bpp;
        int top;    // the largest value in the image
        int shift;  // what maps it into eight bits
    } cases[] = {{12, 4095, 4}, {16, 65535, 8}, {16, 1000, 2}, {10, 200, 0}};
    for (const Case& c : cases) {
        CTeskBitmap b;
        Make(b, 5, 3, c.bpp, true);
        for (int x = 0; x < 5; ++x) {
            // Five levels spread from 0 up to top. In the case {16, 1000, 2} the image uses only
            // 10 of its 16 bits, so the shift is 10 - 8 = 2 and 1000 becomes 250; a fixed shift of
            // 8 would leave 3.
            const auto v = std::uint16_t(c.top * x / 4);
            b.SetPixel(x, 2, v, v, v);
        }
        ASSERT_EQ(b.ConvertGrayTo8Bit(), kit::Ok) << c.bpp;
        EXPECT_EQ(b.BitsPerPixel(), 8);
        EXPECT_EQ(KitIsGrayscale(b.Record()), 1);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(b.Record()->row(2)[x], (c.top * x / 4) >> c.shift) << c.bpp << " " << c.top << " " << x;
        EXPECT_EQ(b.Record()->row(0)[4], 0);
    }
}

TEST_F(TeskBitmapTest, MapToSignificantBitsThenEightBitsGivesTheSameLevels)
{
    CTeskBitmap direct, mapped;
    // The brightest pixel is 7 * 140 = 980, which needs 10 bits. Mapping shifts it left by 6 to
    // 62720, and taking the high byte gives 245, the same as 980 >> 2 in the direct route.
    Make(direct, 8, 1, 16, true);
    for (int x = 0; x < 8; ++x)
        direct.SetPixel(x, 0, std::uint16_t(x * 140), std::uint16_t(x * 140), std::uint16_t(x * 140));
    ASSERT_EQ(mapped.Copy(&direct), kit::Ok);
    EXPECT_EQ(mapped.MapToSignificantBits(8), kit::Ok);
    EXPECT_EQ(mapped.GetIntensity(7, 0), 980 << 6); // top bit 9 moved to bit 15
    ASSERT_EQ(direct.ConvertGrayTo8Bit(), kit::Ok);
    ASSERT_EQ(mapped.ColorRes(mapped.Record(), 8, kit::ResOptimizedPalette), kit::Ok);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(mapped.Record()->row(0)[x], direct.Record()->row(0)[x]) << x;

    // Deep targets and other images are left alone.
    CTeskBitmap keep;
    Make(keep, 2, 1, 16, true);
    keep.SetPixel(1, 0, 300, 300, 300);
    EXPECT_EQ(keep.MapToSignificantBits(12), kit::Ok);
    EXPECT_EQ(keep.MapToSignificantBits(16), kit::Ok);
    EXPECT_EQ(keep.GetIntensity(1, 0), 300);
}

TEST_F(TeskBitmapTest, UpdatePaintRangeShowsTheSignificantBits)
{
    CTeskBitmap b;
    Make(b, 4, 1, 16, true);
    // 0x0040 sets bit 6 and 0x0300 sets bits 8 and 9, so the range runs from the lowest to the
    // highest bit set in any pixel. Pixels left at 0 do not lower it.
    b.SetPixel(0, 0, 0x0040, 0x0040, 0x0040);
    b.SetPixel(1, 0, 0x0300, 0x0300, 0x0300);
    b.UpdatePaintRange();
    EXPECT_EQ(b.Record()->paintLowBit, 6);
    EXPECT_EQ(b.Record()->paintHighBit, 9);
}

TEST_F(TeskBitmapTest, ConvertToGrayScaleKeepsTheDepth)
{
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        CTeskBitmap b;
        Make(b, 7, 3, 24);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                b.SetPixel(x, y, std::uint16_t(x * 36), std::uint16_t(y * 120), std::uint16_t(255 - x * 30));
        if (bpp != 24) {
            ASSERT_EQ(KitConvertColorRes(b.Record(), b.Record(), bpp, bpp <= 8 ? kit::ResOptimizedPalette : kit::ResColor),
                      kit::Ok);
        }
        // Taken after the change of depth, so that the wanted intensities come from the very
        // colours ConvertToGrayScale was given.
        CTeskBitmap before;
        before.Copy(&b);
        ASSERT_EQ(b.ConvertToGrayScale(), kit::Ok) << bpp;
        EXPECT_EQ(b.BitsPerPixel(), bpp);
        EXPECT_TRUE(b.IsGrayscale()) << bpp;
        if (bpp <= 8) {
            const CGrayPalette ramp(bpp);
            EXPECT_TRUE(std::equal(ramp.GetEntries(), ramp.GetEntries() + ramp.Count(), b.Record()->palette.begin()));
        }
        // The slack follows the spacing of grey levels: with 1 bit only 0 and 255 exist, so up to
        // half of that range; 4 bits step by 17, and half of that rounded up is 9; five-bit
        // channels step by about 8. The other depths must be exact.
        const int tolerance = bpp == 1 ? 128 : bpp == 4 ? 9 : bpp == 16 ? 8 : 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                std::uint16_t r, g, bl;
                before.GetPixel(x, y, &r, &g, &bl);
                const int want = RgbToIntensity(r, g, bl);
                b.GetPixel(x, y, &r, &g, &bl);
                EXPECT_EQ(r, g);
                EXPECT_EQ(g, bl);
                EXPECT_NEAR(r, want, tolerance) << bpp << " at " << x << "," << y;
            }
    }
}

TEST_F(TeskBitmapTest, ConversionsReportProgressAndStopWhenAsked)
{
    CTeskBitmap b;
    Make(b, 16, 50, 24);
    std::vector<int> seen;
    auto record = [&](int percent, int textId) {
        EXPECT_EQ(textId, kTextConverting);
        seen.push_back(percent);
        return kit::Ok;
    };
    ASSERT_EQ(b.ConvertToGrayScale(record), kit::Ok);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.back(), 95);
    EXPECT_LE(seen.back(), 100);

    int calls = 0;
    // calls lives outside the lambda and is set back to 0 before the next use. Cancelling on the
    // second call rather than the first stops the work when some of it may already be done.
    auto stopAtSecond = [&](int, int) { return ++calls >= 2 ? kit::ErrUserCancel : kit::Ok; };
    CTeskBitmap c;
    Make(c, 16, 50, 32);
    EXPECT_EQ(c.ConvertToGrayScale(stopAtSecond), kit::ErrUserCancel);

    CTeskBitmap d;
    Make(d, 16, 50, 12);
    d.SetPixel(3, 3, 700, 700, 700);
    calls = 0;
    EXPECT_EQ(d.ConvertGrayTo8Bit(stopAtSecond), kit::ErrUserCancel);
    EXPECT_EQ(d.BitsPerPixel(), 12); // the image is left as it was
    EXPECT_EQ(d.GetIntensity(3, 3), 700);
    // The kit's status callback is given back after the work.
    EXPECT_FALSE(KitSetProgressCallback({}));
}

// Posts Esc when the pump reaches it, so that the key arrives at the pump after that:
// the progress window's first update may take waiting events before any work is done.
class CLateEsc : public QObject {
public:
    explicit CLateEsc(QObject* target) : m_target(target) {}
    void Arm(int pumps)
    {
        // With Arm(1) the first User event already posts the key; higher counts put the event back
        // in the queue for that many rounds less one. The target is only pointed to and must
        // outlive this object.
        m_left = pumps;
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (--m_left > 0)
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        else
            QCoreApplication::postEvent(m_target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return true;
    }

private:
    QObject* m_target;
    int m_left = 0;
};

TEST_F(TeskBitmapTest, WithoutACallbackEscInTheProgressWindowStops)
{
    FakePrompter prompter;
    QWidget target;
    CLateEsc esc(&target);
    CTeskBitmap colour;
    Make(colour, 8, 40, 24);
    colour.SetPixel(1, 1, 200, 10, 10);
    esc.Arm(1);
    EXPECT_EQ(colour.ConvertToGrayScale(), kit::ErrUserCancel);
    // Clears out whatever is still queued, so that a leftover key cannot cancel the run that
    // follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(colour.ConvertToGrayScale(), kit::Ok);
    EXPECT_TRUE(colour.IsGrayscale());

    CTeskBitmap deep;
    Make(deep, 8, 40, 12);
    deep.SetPixel(2, 2, 800, 800, 800);
    esc.Arm(1);
    EXPECT_EQ(deep.ConvertGrayTo8Bit(), kit::ErrUserCancel);
    EXPECT_EQ(deep.GetIntensity(2, 2), 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(deep.ConvertGrayTo8Bit(), kit::Ok);
    EXPECT_EQ(deep.Record()->row(2)[2], 800 >> 2);
    EXPECT_FALSE(KitSetProgressCallback({}));
}

TEST_F(TeskBitmapTest, GrayPaletteIsARampOfTheDepth)
{
    // The step is 255 / (count - 1), so the last entry is full white: 4 entries are 0, 85, 170 and
    // 255.
    struct Case {
        int bits, count, step;
    } cases[] = {{1, 2, 255}, {2, 4, 85}, {4, 16, 17}, {8, 256, 1}};
    for (const Case& c : cases) {
        const CGrayPalette p(c.bits);
        ASSERT_EQ(p.Count(), c.count);
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(p.GetEntries()[i].red, i * c.step);
            EXPECT_EQ(p.GetEntries()[i].green, i * c.step);
            EXPECT_EQ(p.GetEntries()[i].blue, i * c.step);
            EXPECT_EQ(p.GetEntries()[i].reserved, 0);
        }
    }
}

TEST_F(TeskBitmapTest, AccessBufferHoldsOneRowOfAnyDepth)
{
    CTeskBitmap b;
    Make(b, 33, 2, 32);
    CBitmapAccess access(&b);
    ASSERT_NE(access.GetRowBuffer(), nullptr);
    // 33 pixels of 4 bytes need 132 bytes; the buffer has to take the full line, with any padding.
    EXPECT_GE(access.BufferSize(), b.BytesPerLine());
    EXPECT_EQ(KitGetRow(b.Record(), access.GetRowBuffer(), 1, b.BytesPerLine()), b.BytesPerLine());
}

} // namespace
