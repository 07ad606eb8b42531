// Files made by another program (ImageMagick's convert) open with the right depth,
// palette and page count, whatever their names end in.
#include "FileFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace filefixtures;

namespace {

class Foreign : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists("/usr/bin/convert"))
            GTEST_SKIP() << "ImageMagick's convert is not installed";
        dir = testsupport::freshDir("foreign");
        KitSetLoadSetting(0);
        KitSetFileOptions({});
    }
    QString dir;
};

struct ForeignCase {
    const char* name;
    QStringList args; // convert arguments; the output file is appended
    int format;
    int bpp;
    int paletteUsed;  // palette entries the file defines (0: no palette)
    bool gray;
};

class ForeignFile : public Foreign, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFile, OpensAtItsDepth)
{
    const ForeignCase& c = GetParam();
    // A foreign extension: the content decides.
    const QString path = dir + "/" + c.name + ".ov1";
    QStringList args = c.args;
    args.last() = args.last() + path;
    ASSERT_TRUE(Convert(args)) << c.name;
    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok) << c.name;
    EXPECT_EQ(info.format, c.format);
    EXPECT_EQ(info.bitsPerPixel, c.bpp);
    EXPECT_EQ(info.width, 20);
    EXPECT_EQ(info.height, 10);
    KitBitmap b;
    ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::Ok);
    ASSERT_EQ(b.bitsPerPixel, c.bpp);
    EXPECT_EQ(b.gray, c.gray);
    if (c.bpp <= 8) {
        ASSERT_EQ(b.palette.size(), std::size_t(1) << c.bpp);
        // The rest of a short palette is black, never garbage.
        for (std::size_t i = std::size_t(c.paletteUsed); i < b.palette.size(); ++i)
            EXPECT_EQ(b.palette[i], KitRgbQuad{}) << i;
    }
    // The gradient runs from white at the top to black at the bottom (quantised ones nearly).
    const std::uint32_t top = Pixel(b, 3, 0), bottom = Pixel(b, 3, 9);
    if (c.bpp == 16) {
        EXPECT_EQ(top, 65535u);
        EXPECT_EQ(bottom, 0u);
    } else {
        EXPECT_GT(top & 0xFF, 0xD0u);
        EXPECT_LT(bottom & 0xFF, 0x30u);
        EXPECT_EQ((top >> 8) & 0xFF, top & 0xFF); // grey stays grey in every channel order
    }
}

const QStringList kGrad = {"-size", "20x10", "gradient:white-black"};
QStringList With(QStringList more, const QString& out)
{
    QStringList a = kGrad + more;
    a << out;
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Convert, ForeignFile,
    ::testing::Values(
        ForeignCase{"bmp4", With({"-colors", "16", "-type", "Palette"}, "BMP3:"), kit::FormatBmp, 4, 16, false},
        ForeignCase{"bmp8rle", With({"-colors", "40", "-type", "Palette", "-compress", "RLE"}, "BMP3:"),
                    kit::FormatBmpRle, 8, 40, false},
        ForeignCase{"os2", With({"-type", "TrueColor"}, "BMP2:"), kit::FormatOs2Bmp, 24, 0, false},
        ForeignCase{"tiff16be", With({"-depth", "16", "-endian", "MSB", "-colorspace", "Gray"}, "TIFF:"),
                    kit::FormatTiff, 16, 0, true},
        ForeignCase{"tiffgray8", With({"-depth", "8", "-colorspace", "Gray", "-compress", "LZW"}, "TIFF:"),
                    kit::FormatTiffLzw, 8, 256, true},
        ForeignCase{"tiffcmyk", With({"-depth", "8", "-colorspace", "CMYK"}, "TIFF:"), kit::FormatTiffCmyk, 24, 0, false},
        ForeignCase{"tiffplanar", With({"-type", "TrueColor", "-interlace", "Plane"}, "TIFF:"), kit::FormatTiff, 24, 0,
                    false},
        ForeignCase{"png8", With({"-colors", "6"}, "PNG8:"), kit::FormatPng, 8, 6, false},
        ForeignCase{"png16", With({"-depth", "16", "-colorspace", "Gray"}, "PNG:"), kit::FormatPng, 16, 0, true},
        ForeignCase{"gif", With({"-colors", "16"}, "GIF:"), kit::FormatGif, 4, 16, false},
        ForeignCase{"jpeg", With({"-quality", "95", "-type", "TrueColor"}, "JPEG:"), kit::FormatJpeg, 24, 0, false},
        ForeignCase{"jpeggray", With({"-colorspace", "Gray"}, "JPEG:"), kit::FormatJpeg, 8, 256, true},
        ForeignCase{"pcx", With({"-fill", "red", "-draw", "point 0,0", "-colors", "50", "-type", "Palette"}, "PCX:"),
                    kit::FormatPcx, 8, 256, false},
        // Without an orientation convert marks its rows bottom-up while writing them top-first.
        ForeignCase{"tga", With({"-type", "TrueColor", "-orient", "TopLeft"}, "TGA:"), kit::FormatTga, 24, 0, false},
        ForeignCase{"tgarle", With({"-fill", "red", "-draw", "point 0,0", "-colors", "20", "-type", "Palette", "-compress", "RLE",
                          "-orient", "TopLeft"},
                         "TGA:"),
                    kit::FormatTga, 4, 16, false}, // a colour map of 16 or fewer loads at 4 bits
        ForeignCase{"sun", With({"-type", "TrueColor"}, "SUN:"), kit::FormatSun, 24, 0, false},
        ForeignCase{"psd", With({"-depth", "8"}, "PSD:"), kit::FormatPsd, 8, 256, true},
        ForeignCase{"pict", With({"-type", "TrueColor"}, "PICT:"), kit::FormatPict, 24, 0, false},
        ForeignCase{"ico", With({"-type", "TrueColor"}, "ICO:"), kit::FormatIco, 24, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// BitsPerSample 12, packed: deep grey of 12 significant bits.
TEST_F(Foreign, PackedTwelveBitTiffIsDeepGray)
{
    const QString path = dir + "/deep.tif";
    ASSERT_TRUE(Convert(kGrad + QStringList{"-colorspace", "Gray", "-depth", "12", "TIFF:" + path}));
    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok);
    EXPECT_EQ(info.bitsPerPixel, 16);
    EXPECT_EQ(info.significantBits, 12);
    EXPECT_EQ(info.colorOrder, kit::ColorOrderGray);
    KitBitmap b;
    ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::Ok);
    ASSERT_EQ(b.bitsPerPixel, 16);
    EXPECT_TRUE(b.gray);
    EXPECT_EQ(b.significantBits, 12);
    EXPECT_EQ(Pixel(b, 0, 0), 4095u << 4); // 12-bit words hold the value shifted left by 4
    EXPECT_EQ(Pixel(b, 19, 9), 0u);
    // Saved again it keeps 12 bits, now as 16-bit words with the marker.
    ASSERT_EQ(KitSaveFile(dir + "/again.tif", b, kit::FormatTiff, 0, 0), kit::Ok);
    KitBitmap again;
    ASSERT_EQ(KitLoadFile(dir + "/again.tif", again, 0, 1, 3), kit::Ok);
    EXPECT_EQ(again.significantBits, 12);
    EXPECT_TRUE(again.data == b.data);
}

TEST_F(Foreign, PagesAreCountedAndChosen)
{
    // Three pages of different sizes, so that the page read can be told by its size.
    const QStringList sizes = {"10x4", "11x5", "12x6"};
    for (const QString& kind : {QString("TIFF:"), QString("GIF:"), QString("ICO:"), QString("DCX:")}) {
        QStringList args;
        for (const QString& s : sizes)
            args << "-size" << s << "xc:red";
        const QString path = dir + "/pages." + kind.left(3).toLower();
        args << kind + path;
        ASSERT_TRUE(Convert(args)) << kind.toStdString();
        KitFileOptions options;
        options.page = 32000; // how the page counter asks
        KitSetFileOptions(options);
        KitFileInfo info;
        ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok) << kind.toStdString();
        EXPECT_EQ(info.pageCount, 3) << kind.toStdString();
        if (kind != "GIF:") { // a GIF's logical screen is the largest frame
            EXPECT_EQ(info.width, 12);
        }
        options.page = 2;
        KitSetFileOptions(options);
        ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok);
        EXPECT_EQ(info.page, 2);
        if (kind != "GIF:") {
            EXPECT_EQ(info.width, 11);
        }

        KitBitmap b;
        ASSERT_EQ(KitSetLoadSetting(2), kit::Ok);
        ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::Ok);
        if (kind != "GIF:") {
            EXPECT_EQ(b.width, 12) << kind.toStdString();
        }
        // The setting served one load; the next reads the first page.
        ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::Ok);
        if (kind != "GIF:") {
            EXPECT_EQ(b.width, 10) << kind.toStdString();
        }
        KitSetLoadSetting(3);
        EXPECT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::ErrBadParameter);
    }
    KitSetFileOptions({});
}

TEST_F(Foreign, AppendingPagesToATiff)
{
    const QString path = dir + "/book.tif";
    const KitBitmap first = Make(5, 3, 8, "pal"), second = Make(7, 4, 24, "rgb");
    ASSERT_EQ(KitSaveFile(path, first, kit::FormatTiff, 0, 0), kit::Ok);
    KitFileOptions options;
    options.page = 2;
    KitSetFileOptions(options);
    ASSERT_EQ(KitSaveFile(path, second, kit::FormatTiffLzw, 0, 0), kit::Ok);
    KitSetFileOptions({});
    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok);
    EXPECT_EQ(info.pageCount, 2);
    KitBitmap b;
    KitSetLoadSetting(1);
    ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::Ok);
    EXPECT_EQ(b.bitsPerPixel, 24);
    EXPECT_TRUE(b.data == second.data);
    ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3), kit::Ok);
    EXPECT_TRUE(b.palette == first.palette);
}

} // namespace
