/*
 * Checks a one-bit overlay plane and the side file it is kept in next to its image. The plane
 * packs eight pixels to a byte, with index 1 as its colour and index 0 as black, and answers
 * questions about set pixels and their extent from those bits. Code that writes packed rows
 * directly has to call OnModified before the extent is asked for. Save and Load turn an image name
 * and a plane index into a file name, write or read a BMP there, and report failures through the
 * prompter.
 */
#include "core/OptionTable.h"
#include "kit/KitFile.h"
#include "pixels/TeskOverlay.h"

#include "FakePrompter.h"
#include "PlanePixels.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <set>
#include <utility>
#include <vector>

namespace {

using planetest::Pixels;
using planetest::SetPixels;

class TeskOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        OptionTable::DefineOptions();
        dir = testsupport::freshDir("overlay");
    }
    QString dir;
};

TEST_F(TeskOverlayTest, SideFileNameReplacesOnlyTheLastExtension)
{
    // index counts from 0 and the file extension from 1. In the last case the only dot belongs to
    // the folder, so nothing is cut off and .ov2 is added.
    struct Case {
        const char* image;
        int index;
        const char* file;
    } cases[] = {
        {"/a/cells.tif", 2, "/a/cells.ov3"},
        {"/a/cells", 0, "/a/cells.ov1"},
        {"/a/my.cells.bmp", 4, "/a/my.cells.ov5"},
        {"/a.b/cells", 1, "/a.b/cells.ov2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CTeskOverlay::GetFileName(c.image, c.index), QString(c.file));
}

TEST_F(TeskOverlayTest, CreateGivesAClearOneBitPlane)
{
    CTeskOverlay p;
    EXPECT_FALSE(p.Exists());
    EXPECT_FALSE(p.IsShown());
    ASSERT_EQ(p.Create(13, 4), kit::Ok);
    EXPECT_TRUE(p.Exists());
    EXPECT_EQ(p.Record()->bitsPerPixel, 1);
    EXPECT_EQ(p.BytesPerLine(), 4);
    EXPECT_TRUE(SetPixels(p).empty());
    EXPECT_EQ(p.Create(0, 4), kit::ErrBadSize);
}

TEST_F(TeskOverlayTest, DefaultColoursByIndex)
{
    const KitColorRef want[] = {KitRgb(255, 0, 0), KitRgb(0, 255, 0), KitRgb(0, 0, 255), KitRgb(255, 255, 0),
                                KitRgb(0, 255, 255)};
    CTeskOverlay p;
    ASSERT_EQ(p.Create(2, 2), kit::Ok);
    for (int i = 0; i < kOverlayCount; ++i) {
        EXPECT_EQ(p.SetDefaultColor(i), kit::Ok);
        EXPECT_EQ(p.GetColor(), want[i]) << i;
        EXPECT_EQ(p.Record()->palette[0], (KitRgbQuad{0, 0, 0, 0}));
    }
    EXPECT_EQ(p.SetDefaultColor(5), kit::ErrBadParameter);
    EXPECT_EQ(p.GetColor(), want[4]);
    EXPECT_EQ(p.SetColor(KitRgb(1, 2, 3)), kit::Ok);
    EXPECT_EQ(p.GetColor(), KitRgb(1, 2, 3));
}

TEST_F(TeskOverlayTest, PixelsUseBitSevenAsTheLeftmost)
{
    CTeskOverlay p;
    ASSERT_EQ(p.Create(10, 3), kit::Ok);
    p.SetDefaultColor(0);
    EXPECT_EQ(p.SetPixel(0, 1), kit::Ok);
    // Pixel 9 is the second pixel of byte 1, so its mask is 0x80 >> 1 = 0x40.
    EXPECT_EQ(p.SetPixel(9, 1), kit::Ok);
    EXPECT_EQ(p.Record()->row(1)[0], 0x80);
    EXPECT_EQ(p.Record()->row(1)[1], 0x40);
    EXPECT_TRUE(p.IsModified());
    EXPECT_TRUE(p.IsPixelSet(9, 1));
    EXPECT_EQ(p.ClearPixel(9, 1), kit::Ok);
    EXPECT_FALSE(p.IsPixelSet(9, 1));

    // Outside the plane nothing is written and nothing reads as set.
    for (auto [x, y] : {std::pair{-1, 0}, {10, 0}, {0, -1}, {0, 3}}) {
        // x = 10 would still hit a bit inside the padded line, so the width has to be checked and
        // not the line length.
        EXPECT_NE(p.SetPixel(x, y), kit::Ok);
        EXPECT_FALSE(p.IsPixelSet(x, y));
    }
    EXPECT_EQ(SetPixels(p), (Pixels{{0, 1}}));

    // The bit decides, whatever colour the palette gives it.
    p.SetColor(KitRgb(0, 0, 0));
    EXPECT_TRUE(p.IsPixelSet(0, 1));
}

TEST_F(TeskOverlayTest, ExtentCoversTheRowsWithSetPixels)
{
    CTeskOverlay p;
    KitRect r{9, 9, 9, 9};
    p.GetExtent(&r);
    EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);

    ASSERT_EQ(p.Create(20, 12), kit::Ok);
    p.GetExtent(&r);
    EXPECT_EQ(r.left + r.top + r.right + r.bottom, 0);

    p.SetPixel(5, 7);
    p.GetExtent(&r);
    // The extent is a band of whole rows: one pixel at (5,7) gives the full width of 20 and rows 7
    // to 8, with the bottom edge exclusive.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.right, 20);
    EXPECT_EQ(r.bottom, 8);

    p.SetPixel(19, 2);
    p.SetPixel(0, 11);
    p.GetExtent(&r);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.bottom, 12);

    CTeskOverlay q;
    ASSERT_EQ(q.Create(20, 12), kit::Ok);
    // The extent is asked for once before the copy, so that an answer remembered from the empty
    // plane would show up as a wrong top afterwards.
    q.GetExtent(&r);
    ASSERT_EQ(q.Copy(&p), kit::Ok);
    q.GetExtent(&r);
    EXPECT_EQ(r.top, 2);

    // Rows written directly tell the plane themselves.
    std::fill(p.PackedRowForWrite(2), p.PackedRowForWrite(2) + p.BytesPerLine(), 0);
    std::fill(p.PackedRowForWrite(11), p.PackedRowForWrite(11) + p.BytesPerLine(), 0);
    // Clearing rows 2 and 11 leaves only the pixel at (5,7). Direct writes bypass SetPixel, so
    // without this call the extent from before could still be returned.
    p.OnModified();
    p.GetExtent(&r);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.bottom, 8);
}

TEST_F(TeskOverlayTest, ExtentIgnoresPaddingBits)
{
    CTeskOverlay p;
    ASSERT_EQ(p.Create(9, 4), kit::Ok);
    // Nine pixels use byte 0 and the top bit of byte 1. 0x7F sets the seven bits below it and byte
    // 3 is padding throughout, so the plane still counts as empty; 0x80 further down is pixel 8
    // itself.
    p.PackedRowForWrite(1)[1] = 0x7F; // bits past pixel 8
    p.PackedRowForWrite(2)[3] = 0xFF;
    p.OnModified();
    KitRect r;
    p.GetExtent(&r);
    EXPECT_EQ(r.top + r.bottom + r.right, 0);
    p.PackedRowForWrite(3)[1] = 0x80; // pixel 8
    p.OnModified();
    p.GetExtent(&r);
    EXPECT_EQ(r.top, 3);
}

TEST_F(TeskOverlayTest, DrawLineFollowsTheRoundedSlope)
{
    // The longer axis is walked and the other coordinate rounded. From (0,0) to (3,1), y is 0.33
    // at x = 1 and 0.67 at x = 2, hence 0 and 1. From (2,0) to (3,9), x passes 2.5 between rows 4
    // and 5. Swapped ends give the same pixels, and the line of two billion pixels has to be cut
    // to the plane before it is drawn, or the walk would take far too long.
    struct Case {
        QPoint a, b;
        Pixels want;
    } cases[] = {
        {{0, 0}, {3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{3, 1}, {0, 0}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {{2, 0}, {3, 9}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}, {3, 9}}},
        {{5, 2}, {1, 2}, {{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},
        {{4, 3}, {4, 0}, {{4, 0}, {4, 1}, {4, 2}, {4, 3}}},
        {{6, 6}, {6, 6}, {{6, 6}}},
        {{0, 4}, {4, 0}, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
        {{-2, 1}, {2, 1}, {{0, 1}, {1, 1}, {2, 1}}},                  // clipped
        {{-1000000000, 5}, {1000000000, 5}, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
    };
    for (const Case& c : cases) {
        CTeskOverlay p;
        ASSERT_EQ(p.Create(8, 10), kit::Ok);
        EXPECT_EQ(p.DrawLine(&c.a, &c.b, true), 0);
        EXPECT_EQ(SetPixels(p), c.want) << c.a.x() << "," << c.a.y() << " - " << c.b.x() << "," << c.b.y();
        EXPECT_TRUE(p.IsModified());
    }
    CTeskOverlay p;
    ASSERT_EQ(p.Create(8, 10), kit::Ok);
    const QPoint a(0, 0), b(7, 0), c(3, 0);
    p.DrawLine(&a, &b, true);
    p.DrawLine(&c, &c, false);
    EXPECT_EQ(SetPixels(p).size(), 7u);
    EXPECT_FALSE(p.IsPixelSet(3, 0));

    CTeskOverlay absent;
    EXPECT_NE(absent.DrawLine(&a, &b, true), 0);
}

TEST_F(TeskOverlayTest, RowsUnpackToOneBytePerPixel)
{
    CTeskOverlay p;
    ASSERT_EQ(p.Create(9, 2), kit::Ok);
    // Any byte other than 0 sets its pixel, so the 7 comes back as 1. The return value is the
    // packed line's length, 4, not the number of pixels.
    const std::uint8_t in[9] = {1, 0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(p.PutRow(1, in), 4);
    EXPECT_EQ(p.Record()->row(1)[0], 0x80);
    EXPECT_EQ(p.Record()->row(1)[1], 0x80);
    EXPECT_EQ(p.Record()->row(1)[2], 0);
    std::uint8_t out[9];
    std::fill(std::begin(out), std::end(out), 9);
    EXPECT_EQ(p.GetRow(1, out), 4);
    const std::uint8_t want[9] = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(std::equal(std::begin(out), std::end(out), std::begin(want)));

    // Padding bits never come back as pixels, and bad rows are refused.
    p.PackedRowForWrite(0)[1] = 0xFF;
    // out has room for nine bytes only, so unpacking the padding as pixels would write past its
    // end.
    EXPECT_EQ(p.GetRow(0, out), 4);
    EXPECT_EQ(out[8], 1);
    EXPECT_LT(p.GetRow(2, out), 0);
    EXPECT_LT(p.PutRow(-1, in), 0);
    EXPECT_EQ(p.GetRow(0, nullptr), -1);

    CTeskOverlay absent;
    EXPECT_LT(absent.GetRow(0, out), 0);
}

TEST_F(TeskOverlayTest, FreeAndCopyCarryTheShownFlag)
{
    CTeskOverlay shown, hidden, copy;
    ASSERT_EQ(shown.Create(4, 4), kit::Ok);
    ASSERT_EQ(hidden.Create(4, 4), kit::Ok);
    shown.Show();
    ASSERT_EQ(copy.Copy(&shown), kit::Ok);
    EXPECT_TRUE(copy.IsShown());
    // The flag is overwritten, not merged: a hidden source hides a copy that was shown.
    ASSERT_EQ(copy.Copy(&hidden), kit::Ok);
    EXPECT_FALSE(copy.IsShown());
    EXPECT_EQ(shown.Free(), kit::Ok);
    EXPECT_FALSE(shown.Exists());
    EXPECT_FALSE(shown.IsShown());
    EXPECT_FALSE(shown.IsPixelSet(0, 0));
}

TEST_F(TeskOverlayTest, SaveAndLoadRoundTripThroughAOneBitBmp)
{
    FakePrompter prompter;
    const QString image = dir + "/cells.tif";
    CTeskOverlay p;
    ASSERT_EQ(p.Create(37, 5), kit::Ok);
    p.SetDefaultColor(3);
    const QPoint a(0, 0), b(36, 4), c(35, 0);
    p.DrawLine(&a, &b, true);
    p.SetPixel(c.x(), c.y());
    ASSERT_TRUE(p.IsModified());
    EXPECT_EQ(p.Save(image, 3), 0);
    EXPECT_FALSE(p.IsModified());
    const QString file = dir + "/cells.ov4";
    ASSERT_TRUE(QFile::exists(file));

    // Another decoder sees the same pixels in the same two colours.
    const QImage decoded(file);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.depth(), 1);
    ASSERT_EQ(decoded.colorTable().size(), 2);
    EXPECT_TRUE(decoded.colorTable().contains(qRgb(0, 0, 0)));
    EXPECT_TRUE(decoded.colorTable().contains(qRgb(255, 255, 0)));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 37; ++x)
            EXPECT_EQ(decoded.pixel(x, y) == qRgb(255, 255, 0), p.IsPixelSet(x, y)) << x << "," << y;

    CTeskOverlay q;
    EXPECT_EQ(q.Load(image, 3, 37, 5), 0);
    EXPECT_TRUE(q.Exists());
    // A loaded plane is switched to shown, while a plane made by Create starts hidden.
    EXPECT_TRUE(q.IsShown());
    EXPECT_EQ(q.GetColor(), KitRgb(255, 255, 0));
    EXPECT_EQ(SetPixels(q), SetPixels(p));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TeskOverlayTest, SavingAnAbsentPlaneDeletesItsStaleFile)
{
    FakePrompter prompter;
    const QString image = dir + "/cells.tif";
    const QString file = dir + "/cells.ov3";
    {
        QFile stale(file);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("old");
    }
    CTeskOverlay never;
    // An absent plane with the flag on stands for one that was removed since the last save, so
    // saving it means removing its file.
    never.SetModified(true);
    EXPECT_EQ(never.Save(image, 2), 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(never.IsModified());
    EXPECT_EQ(never.Save(image, 2), 0); // nothing there: nothing to do
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TeskOverlayTest, LoadWithoutAFileLeavesThePlane)
{
    CTeskOverlay p;
    ASSERT_EQ(p.Create(3, 3), kit::Ok);
    p.SetPixel(1, 1);
    // No side file is an ordinary case: the result is 0 and the existing plane keeps its pixels
    // and its hidden state.
    EXPECT_EQ(p.Load(dir + "/none.tif", 0, 3, 3), 0);
    EXPECT_TRUE(p.IsPixelSet(1, 1));
    EXPECT_FALSE(p.IsShown());
}

TEST_F(TeskOverlayTest, LoadRefusesAPlaneOfAnotherSizeAndNamesTheFile)
{
    FakePrompter prompter;
    const QString image = dir + "/cells.tif";
    CTeskOverlay small;
    ASSERT_EQ(small.Create(10, 10), kit::Ok);
    small.SetPixel(2, 2);
    ASSERT_EQ(small.Save(image, 0), 0);

    CTeskOverlay p;
    ASSERT_EQ(p.Create(20, 20), kit::Ok);
    EXPECT_EQ(p.Load(image, 0, 20, 20), 18008);
    // Unlike a missing file, a refused one costs the plane that was there: p had been created at
    // 20 by 20 and is gone.
    EXPECT_FALSE(p.Exists());
    EXPECT_FALSE(p.IsShown());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains(dir + "/cells.ov1")) << prompter.shown[0].text.toStdString();
}

TEST_F(TeskOverlayTest, LoadReportsAnUnreadableSideFileByItsName)
{
    FakePrompter prompter;
    const QString file = dir + "/cells.ov2";
    {
        QFile bad(file);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // The first two letters match a BMP header, so the file has to fail on what follows them.
        bad.write("BM this is no bitmap at all");
    }
    CTeskOverlay p;
    EXPECT_NE(p.Load(dir + "/cells.tif", 1, 4, 4), 0);
    EXPECT_FALSE(p.Exists());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains(file)) << prompter.shown[0].text.toStdString();
}

TEST_F(TeskOverlayTest, LoadNormalisesAForeignPalette)
{
    FakePrompter prompter;
    struct Case {
        KitRgbQuad zero, one;
        KitColorRef colour;
    } cases[] = {
        {{255, 255, 255, 0}, {0, 0, 0, 0}, KitRgb(0, 0, 255)}, // [white, black]: plane 3's own colour
        {{10, 10, 10, 0}, {0, 200, 0, 0}, KitRgb(0, 200, 0)},  // the file's colour is kept
    };
    // Quads are blue, green, red. Black at index 1 could not be told from the background once
    // entry 0 is made black, so the plane takes the default colour of index 2, blue; the green of
    // the second case stays. Only the palette changes, the bits are kept.
    for (const Case& c : cases) {
        KitBitmap foreign;
        ASSERT_EQ(KitCreateBitmap(&foreign, 1, 8, 2, 1, kit::OrderRgb), kit::Ok);
        const KitRgbQuad pal[2] = {c.zero, c.one};
        ASSERT_EQ(KitSetPalette(&foreign, 0, 2, pal), kit::Ok);
        foreign.row(1)[0] = 0x01; // pixel 7 of row 1 has index 1
        ASSERT_EQ(KitSaveFile(dir + "/x.ov3", foreign, kit::FormatBmp, 1, 0), kit::Ok);

        CTeskOverlay p;
        ASSERT_EQ(p.Load(dir + "/x.png", 2, 8, 2), 0);
        EXPECT_EQ(SetPixels(p), (Pixels{{7, 1}}));
        EXPECT_EQ(p.Record()->palette[0], (KitRgbQuad{0, 0, 0, 0}));
        EXPECT_EQ(p.GetColor(), c.colour);
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TeskOverlayTest, SaveFailureIsReportedWithThePlanesFileName)
{
    FakePrompter prompter;
    CTeskOverlay p;
    ASSERT_EQ(p.Create(4, 4), kit::Ok);
    p.SetModified(true);
    const QString image = dir + "/missing-folder/cells.tif";
    EXPECT_NE(p.Save(image, 0), 0);
    // The flag stays on after a failed save, so the change still counts as unsaved.
    EXPECT_TRUE(p.IsModified());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.contains("cells.ov1")) << prompter.shown[0].text.toStdString();
}

} // namespace
