// Save and reload through every writable format at every depth it keeps exactly.
#include "FileFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QImage>

using namespace filefixtures;

namespace {

// One row of the table: what to build and save, followed by what the reload must look like.
struct Case {
    int format;
    const char* name;
    int bpp;
    const char* kind;
    int significantBits; // deep grey only
    int reloadBpp;       // depth after the reload
    // True when the palette must come back entry for entry. It is false wherever the reload has
    // more than 8 bits, as there is then no palette to compare.
    bool exactPalette;
};

// GoogleTest finds this by argument lookup and prints the case in failure messages; without it a
// failing case would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name << " " << c.bpp << " " << c.kind << " " << c.significantBits;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, ReloadsExactly)
{
    const Case c = GetParam();
    // Odd sizes so that row padding and the bits after the last pixel matter.
    const KitBitmap source = Make(13, 7, c.bpp, c.kind, c.significantBits);
    // The extension names no format, so the loader has to recognise the file by its content.
    const QString path = testsupport::freshDir("roundtrip") + "/image.out";
    ASSERT_EQ(KitSaveFile(path, source, c.format, 0, 0), kit::Ok);

    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok);
    EXPECT_EQ(info.width, 13);
    EXPECT_EQ(info.height, 7);
    EXPECT_EQ(info.bitsPerPixel, c.reloadBpp);
    EXPECT_EQ(info.pageCount, 1);
    // Both sides are yes-or-no answers, so a colour file reported as grey fails just as a grey one
    // reported as colour does. The kind is wrapped in a string because comparing two char pointers
    // would compare addresses.
    EXPECT_EQ(info.colorOrder == kit::ColorOrderGray, std::string(c.kind) == "gray");

    KitBitmap loaded;
    ASSERT_EQ(KitLoadFile(path, loaded, 0, 1, 3), kit::Ok);
    ASSERT_TRUE(loaded.allocated());
    // The depth and row length are asserted, not just expected, because the pixel comparisons
    // below index rows by them.
    ASSERT_EQ(loaded.bitsPerPixel, c.reloadBpp);
    ASSERT_EQ(loaded.bytesPerLine, KitBytesPerLine(13, c.reloadBpp));
    ASSERT_EQ(loaded.data.size(), std::size_t(loaded.bytesPerLine) * 7);
    EXPECT_EQ(loaded.gray, source.gray);
    if (c.exactPalette) {
        ASSERT_EQ(loaded.palette.size(), std::size_t(1) << c.bpp);
        EXPECT_TRUE(loaded.palette == source.palette);
    }
    EXPECT_EQ(loaded.significantBits, source.significantBits);
    // At 1 bit, 13 pixels fill two bytes and leave three spare bits, which must match as well. The
    // 24- and 32-bit cases and those reloaded at another depth go by colour instead, so their
    // padding and the fourth byte of a 32-bit pixel are not compared.
    if (c.reloadBpp == c.bpp && c.bpp <= 16) {
        // Rows byte for byte, padding bits included.
        EXPECT_TRUE(loaded.data == source.data);
    } else {
        // Pixel resolves palette indices to colours, which lets an 8-bit source be compared with
        // its 24-bit reload.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(Pixel(loaded, x, y), Pixel(source, x, y)) << x << "," << y;
    }
}

// Palette pictures saved as PSD, ICO, CUR or PICT are expected back at 24 bits, so these rows give
// a reload depth different from their own and no exact palette. All other rows keep their depth.
const Case kCases[] = {
    {kit::FormatBmp, "bmp", 1, "pal", 0, 1, true},
    {kit::FormatBmp, "bmp", 4, "pal", 0, 4, true},
    {kit::FormatBmp, "bmp", 8, "pal", 0, 8, true},
    {kit::FormatBmp, "bmp", 8, "gray", 0, 8, true},
    {kit::FormatBmp, "bmp", 16, "rgb", 0, 16, false},
    {kit::FormatBmp, "bmp", 24, "rgb", 0, 24, false},
    {kit::FormatBmp, "bmp", 32, "rgb", 0, 32, false},
    {kit::FormatBmpRle, "bmp-rle", 4, "pal", 0, 4, true},
    {kit::FormatBmpRle, "bmp-rle", 8, "pal", 0, 8, true},
    {kit::FormatOs2Bmp, "os2", 1, "pal", 0, 1, true},
    {kit::FormatOs2Bmp, "os2", 8, "pal", 0, 8, true},
    {kit::FormatOs2Bmp, "os2", 24, "rgb", 0, 24, false},
    {kit::FormatOs2Bmp2, "os2v2", 4, "pal", 0, 4, true},
    {kit::FormatOs2Bmp2, "os2v2", 24, "rgb", 0, 24, false},
    {kit::FormatTiff, "tiff", 1, "pal", 0, 1, true},
    {kit::FormatTiff, "tiff", 4, "pal", 0, 4, true},
    {kit::FormatTiff, "tiff", 8, "pal", 0, 8, true},
    {kit::FormatTiff, "tiff", 8, "gray", 0, 8, true},
    {kit::FormatTiff, "tiff", 4, "gray", 0, 4, true},
    {kit::FormatTiff, "tiff", 24, "rgb", 0, 24, false},
    {kit::FormatTiff, "tiff", 32, "rgb", 0, 32, false},
    {kit::FormatTiff, "tiff", 16, "gray", 16, 16, false},
    {kit::FormatTiff, "tiff", 16, "gray", 12, 16, false},
    {kit::FormatTiff, "tiff", 16, "gray", 10, 16, false},
    {kit::FormatTiffPackBits, "tiff-packbits", 8, "pal", 0, 8, true},
    {kit::FormatTiffPackBits, "tiff-packbits", 24, "rgb", 0, 24, false},
    {kit::FormatTiffLzw, "tiff-lzw", 4, "pal", 0, 4, true},
    {kit::FormatTiffLzw, "tiff-lzw", 16, "gray", 16, 16, false},
    {kit::FormatTiffLzw, "tiff-lzw", 24, "rgb", 0, 24, false},
    {kit::FormatTiffDeflate, "tiff-deflate", 1, "pal", 0, 1, true},
    {kit::FormatTiffDeflate, "tiff-deflate", 16, "gray", 12, 16, false},
    {kit::FormatTiffCmyk, "tiff-cmyk", 24, "rgb", 0, 24, false},
    {kit::FormatPng, "png", 1, "pal", 0, 1, true},
    {kit::FormatPng, "png", 4, "pal", 0, 4, true},
    {kit::FormatPng, "png", 8, "pal", 0, 8, true},
    {kit::FormatPng, "png", 8, "gray", 0, 8, true},
    {kit::FormatPng, "png", 24, "rgb", 0, 24, false},
    {kit::FormatPng, "png", 32, "rgb", 0, 32, false},
    {kit::FormatPng, "png", 16, "gray", 16, 16, false},
    {kit::FormatPng, "png", 16, "gray", 12, 16, false},
    {kit::FormatGif, "gif", 1, "pal", 0, 1, true},
    {kit::FormatGif, "gif", 4, "pal", 0, 4, true},
    {kit::FormatGif, "gif", 8, "pal", 0, 8, true},
    {kit::FormatGif, "gif", 8, "gray", 0, 8, true},
    {kit::FormatPcx, "pcx", 8, "pal", 0, 8, true},
    {kit::FormatPcx, "pcx", 24, "rgb", 0, 24, false},
    {kit::FormatPcx, "pcx", 1, "pal", 0, 1, true},
    {kit::FormatPcx, "pcx", 4, "pal", 0, 4, true},
    {kit::FormatPcx, "pcx", 8, "gray", 0, 8, true},
    {kit::FormatTga, "tga", 8, "pal", 0, 8, true},
    {kit::FormatTga, "tga", 16, "rgb", 0, 16, false},
    {kit::FormatTga, "tga", 24, "rgb", 0, 24, false},
    {kit::FormatTga, "tga", 32, "rgb", 0, 32, false},
    {kit::FormatTga, "tga", 1, "pal", 0, 1, true},
    {kit::FormatTga, "tga", 4, "pal", 0, 4, true},
    {kit::FormatTga, "tga", 8, "gray", 0, 8, true},
    {kit::FormatSun, "sun", 8, "pal", 0, 8, true},
    {kit::FormatPsd, "psd", 8, "pal", 0, 24, false},
    {kit::FormatIco, "ico", 8, "pal", 0, 24, false},
    {kit::FormatIco, "ico", 24, "rgb", 0, 24, false},
    {kit::FormatCur, "cur", 4, "pal", 0, 24, false},
    {kit::FormatPict, "pict", 24, "rgb", 0, 24, false},
    {kit::FormatPict, "pict", 8, "pal", 0, 24, false},
    {kit::FormatCals, "cals", 1, "gray", 0, 1, true},
    {kit::FormatSun, "sun", 24, "rgb", 0, 24, false},
    {kit::FormatPsd, "psd", 24, "rgb", 0, 24, false},
};

// No name generator is given, so the tests are numbered by their place in the table, and a row
// inserted in the middle renumbers those after it. Names such as "bmp-rle" could not serve as test
// names because of the hyphen.
INSTANTIATE_TEST_SUITE_P(FormatsByDepth, RoundTrip, ::testing::ValuesIn(kCases));

// The deep-grey file forms carry the values unshifted and name the significant bits, so
// that other readers see 0..4095 for 12 bits.
TEST(DeepGrayFiles, TwelveBitsAreStoredUnshiftedWithTheirMarker)
{
    // In memory a 12-bit word is shifted left by 4, so the full-scale pixel at (0, 0) is 4095 << 4
    // = 65520 here.
    const KitBitmap source = Make(13, 7, 16, "gray", 12);
    const QString dir = testsupport::freshDir("deep");
    ASSERT_EQ(KitSaveFile(dir + "/a.tif", source, kit::FormatTiff, 0, 0), kit::Ok);
    ASSERT_EQ(KitSaveFile(dir + "/a.png", source, kit::FormatPng, 0, 0), kit::Ok);

    // libtiff reads the file directly, because an error made alike in the kit's save and load
    // would cancel out in a round trip.
    TIFF* t = TIFFOpen(QFile::encodeName(dir + "/a.tif").constData(), "r");
    ASSERT_NE(t, nullptr);
    // TIFFGetField writes through untyped pointers, so these must be 16-bit variables to match the
    // two tags.
    std::uint16_t bps = 0, maxValue = 0;
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bps);
    ASSERT_TRUE(TIFFGetField(t, TIFFTAG_MAXSAMPLEVALUE, &maxValue));
    EXPECT_EQ(bps, 16);
    EXPECT_EQ(maxValue, 4095);
    // TIFFReadScanline is not told the buffer's size and writes a whole row, so there must be room
    // for all 13 samples.
    std::vector<std::uint16_t> line(13);
    ASSERT_GE(TIFFReadScanline(t, line.data(), 0, 0), 0);
    TIFFClose(t);
    EXPECT_EQ(line[0], 4095); // the full-scale pixel, not 4095 << 4
    // Pixel (1, 0) has v = 7, and 7 * 977 = 6839 modulo 4096 is 2743. Memory holds that shifted by
    // 4, and the file must hold plain 2743.
    EXPECT_EQ(line[1], Pixel(source, 1, 0) >> 4);

    QImage png(dir + "/a.png");
    // The format has to be settled first, since the cast below reads the row as 16-bit samples.
    ASSERT_EQ(png.format(), QImage::Format_Grayscale16);
    EXPECT_EQ(reinterpret_cast<const std::uint16_t*>(png.constScanLine(0))[0], 4095);

    // Without the marker a 16-bit file is 16 significant bits.
    const KitBitmap full = Make(13, 7, 16, "gray", 16);
    ASSERT_EQ(KitSaveFile(dir + "/b.png", full, kit::FormatPng, 0, 0), kit::Ok);
    KitBitmap loaded;
    ASSERT_EQ(KitLoadFile(dir + "/b.png", loaded, 0, 1, 3), kit::Ok);
    EXPECT_EQ(loaded.significantBits, 16);
    EXPECT_EQ(Pixel(loaded, 0, 0), 65535u);
}

// The overlay side file: a 1-bit BMP with [black, plane colour] that an independent
// decoder reads the same way.
TEST(PlaneFiles, OneBitBmpReadsAsMonoElsewhere)
{
    // Nine pixels spill one bit into a second byte, so the test also covers a row that ends inside
    // a byte.
    KitBitmap plane = Make(9, 3, 1, "pal");
    plane.palette = {{0, 0, 0, 0}, {0, 255, 255, 0}}; // yellow
    const QString path = testsupport::freshDir("plane") + "/cells.ov4";
    ASSERT_EQ(KitSaveFile(path, plane, kit::FormatBmp, 1, 0), kit::Ok);
    // The format is named because the extension .ov4 tells Qt nothing.
    QImage other(path, "BMP");
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(other.depth(), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            // The leftmost pixel is the highest bit: x = 0 reads bit 7 of the first byte, and x =
            // 8 reads bit 7 of the second.
            const bool set = (plane.row(y)[x >> 3] >> (7 - (x & 7))) & 1;
            EXPECT_EQ(other.pixel(x, y), set ? qRgb(255, 255, 0) : qRgb(0, 0, 0)) << x << "," << y;
        }
}

// Saving at another depth than the bitmap's own.
TEST(SaveDepth, ConvertsOnTheWayOut)
{
    const QString dir = testsupport::freshDir("depth");
    const KitBitmap pal = Make(13, 7, 4, "pal");
    // The fourth argument is the depth to save at; 0, as used elsewhere, leaves the choice to the
    // format and the bitmap.
    ASSERT_EQ(KitSaveFile(dir + "/a.bmp", pal, kit::FormatBmp, 24, 0), kit::Ok);
    KitBitmap loaded;
    ASSERT_EQ(KitLoadFile(dir + "/a.bmp", loaded, 0, 1, 3), kit::Ok);
    ASSERT_EQ(loaded.bitsPerPixel, 24);
    // Pixel (5, 3) has v = 89, so its index is 89 & 15 = 9, taken from the low half of its byte.
    // The file must hold the colour of palette entry 9 in its place.
    EXPECT_EQ(Pixel(loaded, 5, 3), Pixel(pal, 5, 3));

    // A colour picture becomes a GIF through an optimised palette.
    KitBitmap rgb = Make(13, 7, 24, "rgb");
    // x / 4 takes the values 0 to 3 and y runs from 0 to 6, which gives at most 28 colours. They
    // fit in 256 entries, so the reload can be compared exactly.
    for (int y = 0; y < 7; ++y) // few colours, so that the palette holds them all
        for (int x = 0; x < 13; ++x)
            for (int c = 0; c < 3; ++c)
                rgb.row(y)[3 * x + c] = std::uint8_t(((x / 4) * 80 + c * 30 + y * 20) & 0xFF);
    ASSERT_EQ(KitSaveFile(dir + "/a.gif", rgb, kit::FormatGif, 0, 0), kit::Ok);
    ASSERT_EQ(KitLoadFile(dir + "/a.gif", loaded, 0, 1, 3), kit::Ok);
    ASSERT_EQ(loaded.bitsPerPixel, 8);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(Pixel(loaded, x, y), Pixel(rgb, x, y)) << x << "," << y;
    // A 16-bit grey bitmap as JPEG becomes 8-bit grey.
    const KitBitmap deep = Make(13, 7, 16, "gray", 16);
    ASSERT_EQ(KitSaveFile(dir + "/a.jpg", deep, kit::FormatJpeg, 0, 2), kit::Ok);
    ASSERT_EQ(KitLoadFile(dir + "/a.jpg", loaded, 0, 1, 3), kit::Ok);
    // Only the depth and greyness are checked, because JPEG does not keep exact values.
    EXPECT_EQ(loaded.bitsPerPixel, 8);
    EXPECT_TRUE(loaded.gray);
}

// Lossy JPEG: the quality factor decides how close the reload comes.
TEST(Jpeg, QualityFactorOrdersTheError)
{
    const QString dir = testsupport::freshDir("jpeg");
    // Make supplies the size and the buffer here; the loops below overwrite its pixels.
    KitBitmap rgb = Make(64, 48, 24, "rgb");
    for (int y = 0; y < 48; ++y) // smooth content, so that the best quality is near exact
        for (int x = 0; x < 64; ++x) {
            // The ramps end at 63 * 4 = 252 and 47 * 5 = 235, so neither wraps past 255 and makes
            // a sharp edge that would compress badly.
            rgb.row(y)[3 * x] = std::uint8_t(x * 4);
            rgb.row(y)[3 * x + 1] = std::uint8_t(y * 5);
            rgb.row(y)[3 * x + 2] = 128;
        }
    // Returns the summed absolute difference over all bytes. The checks inside are EXPECT because
    // ASSERT needs a function returning void.
    auto error = [&](int quality) {
        const QString path = dir + QString("/q%1.jpg").arg(quality);
        EXPECT_EQ(KitSaveFile(path, rgb, kit::FormatJpeg, 0, quality), kit::Ok);
        KitBitmap loaded;
        EXPECT_EQ(KitLoadFile(path, loaded, 0, 1, 3), kit::Ok);
        EXPECT_EQ(loaded.bitsPerPixel, 24);
        long sum = 0;
        // Stopping at the shorter buffer keeps the loop in bounds if the load failed and left
        // fewer bytes.
        for (std::size_t i = 0; i < rgb.data.size() && i < loaded.data.size(); ++i)
            sum += std::abs(int(rgb.data[i]) - int(loaded.data[i]));
        return sum;
    };
    // A lower factor means better quality: 2 is expected to come closest and 255, the highest
    // value tried that is accepted, to be the coarsest.
    const long best = error(2), worst = error(255);
    // That is an average error of less than 2 per byte.
    EXPECT_LT(best, long(rgb.data.size()) * 2);
    EXPECT_LT(best, worst);
    // 256 is just past the accepted 255, and -2 tests the other end; both must be refused with the
    // quality error.
    EXPECT_EQ(KitSaveFile(dir + "/bad.jpg", rgb, kit::FormatJpeg, 0, 256), kit::ErrBadQuality);
    EXPECT_EQ(KitSaveFile(dir + "/bad.jpg", rgb, kit::FormatJpeg, 0, -2), kit::ErrBadQuality);
}

} // namespace
