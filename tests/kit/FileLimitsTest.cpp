// Sizes a file format's header cannot state, and pixel values outside their significant
// bits: refused or saturated, never written wrong.
#include "FileFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace filefixtures;

namespace {

// Each limit is tried from both sides: the widest picture that must save and reload, and one a
// single pixel wider that must be refused. The expected result code sits in the table, so one loop
// serves both outcomes.
TEST(FileLimits, SavesRefuseWidthsTheHeaderCannotHold)
{
    const QString dir = testsupport::freshDir("limits");
    // PCX rows hold an even number of bytes per plane, so 65535 pixels at 8 bits need 65536, one
    // more than 16 bits can state, while 65534 still fits. At 1 bit the same 65535 pixels take
    // only 8192 bytes.
    const struct {
        const char* name;
        int format, width, bpp, code;
    } cases[] = {
        {"gif widest", kit::FormatGif, 65535, 1, kit::Ok},
        {"gif one past", kit::FormatGif, 65536, 1, kit::ErrBadSize},
        // 8 bits per plane: the plane's byte count is a 16-bit field too.
        {"pcx widest 8 bits", kit::FormatPcx, 65534, 8, kit::Ok},
        {"pcx plane too long", kit::FormatPcx, 65535, 8, kit::ErrBadSize},
        {"pcx plane too long 24 bits", kit::FormatPcx, 65535, 24, kit::ErrBadSize},
        {"pcx widest 1 bit", kit::FormatPcx, 65535, 1, kit::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        KitBitmap b = Make(c.width, 2, c.bpp, c.bpp == 24 ? "rgb" : "pal");
        ASSERT_EQ(KitSaveFile(path, b, c.format, 0, 0), c.code);
        if (c.code != kit::Ok) {
            // A refused save must leave nothing behind, not even an empty or half-written file.
            EXPECT_FALSE(QFile::exists(path));
            continue;
        }
        KitBitmap back;
        ASSERT_EQ(KitLoadFile(path, back, 0, 1, 3), kit::Ok);
        EXPECT_EQ(back.width, c.width);
        EXPECT_EQ(back.height, 2);
        // The last pixel of the last row is the one that a cut-off width or a wrong row length
        // would spoil first.
        EXPECT_EQ(Pixel(back, c.width - 1, 1), Pixel(b, c.width - 1, 1));
    }
}

TEST(FileLimits, DeepGreyBitsAboveTheSignificantOnesSaturate)
{
    // 10-bit words with stray high bits, as rows put straight into a record can hold.
    KitBitmap deep;
    ASSERT_EQ(KitCreateBitmap(&deep, 1, 3, 1, 10, kit::OrderGray), kit::Ok);
    // 1023 is full scale for 10 bits. 1024 is the telling value: masking it to 10 bits would give
    // 0, black, while clamping gives white. 0xFFFF comes out white either way.
    const std::uint16_t words[] = {1023, 1024, 0xFFFF};
    for (int x = 0; x < 3; ++x) {
        deep.row(0)[2 * x] = std::uint8_t(words[x]);
        deep.row(0)[2 * x + 1] = std::uint8_t(words[x] >> 8);
    }
    KitBitmap shown;
    // The conversion in memory and the one inside the save are both checked, since each has to
    // clamp the stray bits.
    ASSERT_EQ(KitConvertColorRes(&deep, &shown, 24, 0), kit::Ok);
    const QString path = testsupport::freshDir("deep") + "/deep.bmp";
    ASSERT_EQ(KitSaveFile(path, deep, kit::FormatBmp, 24, 0), kit::Ok);
    KitBitmap saved;
    ASSERT_EQ(KitLoadFile(path, saved, 0, 1, 3), kit::Ok);
    for (int x = 0; x < 3; ++x) {
        SCOPED_TRACE(words[x]);
        EXPECT_EQ(KitGetPixel(&shown, 0, x), KitRgb(255, 255, 255));
        EXPECT_EQ(KitGetPixel(&saved, 0, x), KitRgb(255, 255, 255));
    }
}

TEST(FileLimits, ARecordWithAShortPaletteIsRefusedByEverySave)
{
    const QString dir = testsupport::freshDir("short");
    KitBitmap b = Make(6, 3, 8, "pal");
    // Make gives pixel (1, 0) the value 7, so entries beyond the three left are needed from the
    // second pixel on.
    b.palette.resize(3); // pixel values up to 255 would look past it
    for (int format : {kit::FormatBmp, kit::FormatPng, kit::FormatTiff, kit::FormatGif, kit::FormatTga,
                       kit::FormatPcx, kit::FormatJpeg}) {
        SCOPED_TRACE(format);
        // Each format gets its own path, so a file left by one cannot be mistaken for the output
        // of another.
        const QString path = dir + "/short" + QString::number(format);
        EXPECT_EQ(KitSaveFile(path, b, format, 0, 0), kit::ErrBadBitmap);
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST(FileDepths, ColourSavedFromAnyDepthIsWhatTheKernelShows)
{
    const QString dir = testsupport::freshDir("depths");
    const struct {
        int bpp;
        const char* kind;
        int significantBits;
    } cases[] = {{1, "pal", 0}, {4, "pal", 0}, {8, "pal", 0}, {8, "gray", 0}, {16, "rgb", 0},
                 {16, "gray", 10}, {16, "gray", 12}, {16, "gray", 16}, {32, "rgb", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " " << c.kind << " " << c.significantBits);
        const KitBitmap b = Make(37, 5, c.bpp, c.kind, c.significantBits);
        KitBitmap shown;
        // This 24-bit conversion is the reference; the save below is asked for the same 24 bits
        // and must produce the same rows.
        ASSERT_EQ(KitConvertColorRes(&b, &shown, 24, 0), kit::Ok);
        const QString path = dir + "/" + QString::number(c.bpp) + c.kind + QString::number(c.significantBits) + ".bmp";
        ASSERT_EQ(KitSaveFile(path, b, kit::FormatBmp, 24, 0), kit::Ok);
        KitBitmap saved;
        ASSERT_EQ(KitLoadFile(path, saved, 0, 1, 3), kit::Ok);
        ASSERT_EQ(saved.bitsPerPixel, 24);
        // Whole buffers are compared, so the row padding has to agree too: 37 pixels take 111
        // bytes and a BMP row is padded to 112.
        EXPECT_EQ(saved.data, shown.data);
        // And back up from the file at 32 bits: the same colours with a clear fourth byte.
        KitBitmap wide;
        ASSERT_EQ(KitLoadFile(path, wide, 32, 1, 3), kit::Ok);
        for (int x = 0; x < 37; ++x) {
            EXPECT_EQ(KitGetPixel(&wide, 4, x), KitGetPixel(&shown, 4, x)) << x;
            EXPECT_EQ(wide.row(4)[4 * x + 3], 0) << x;
        }
    }
}

} // namespace
