// Bad names, unknown and unsupported formats, truncated and corrupt files, cancelled loads
// and failed saves: every one a kit code, none a crash, the caller's data untouched.
#include "FileFixtures.h"
#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

using namespace filefixtures;

namespace {

// Checks the kit's file calls by what they return and by what they leave behind, taking return
// codes from 0 down to -171 as the kit's errors. A test usually makes its own directory, builds
// bitmaps with Make, saves or writes raw bytes there and then provokes a failure. After the code
// it compares the old file's bytes, the directory listing or the caller's bitmap with a copy taken
// beforehand. The later tests turn to loads and saves that should work: requested depths, and a
// save and reload in each format of a table.
bool IsKitError(int rc) { return rc <= 0 && rc >= -171; }

TEST(FileErrors, NamesAndContentsThatCannotLoad)
{
    const QString dir = testsupport::freshDir("errors");
    // The name promises a bitmap and the contents are text, which must give ErrFileFormat. Files
    // that are recognised but that the kit does not read give ErrNotSupported instead.
    WriteBytes(dir + "/text.bmp", "just some text, not an image at all");
    WriteBytes(dir + "/empty.png", "");
    // An OLE compound file, as FlashPix and fax files are.
    WriteBytes(dir + "/picture.fpx", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0'));
    WriteBytes(dir + "/paint.msp", QByteArray("DanM") + QByteArray(60, '\0'));
    WriteBytes(dir + "/gem.img", QByteArray(40, '\x01'));
    // An empty name and a directory are bad names, while a well-formed path with nothing there is
    // a missing file; callers can tell the two apart by the code.
    const struct {
        QString path;
        int code;
    } cases[] = {
        {"", kit::ErrFileName},
        {dir, kit::ErrFileName},
        {dir + "/missing.tif", kit::ErrFileNotFound},
        {dir + "/text.bmp", kit::ErrFileFormat},
        {dir + "/empty.png", kit::ErrFileFormat},
        {dir + "/picture.fpx", kit::ErrNotSupported},
        {dir + "/paint.msp", kit::ErrNotSupported},
        {dir + "/gem.img", kit::ErrNotSupported},
    };
    for (const auto& c : cases) {
        // Starts with a small palette picture and not an empty bitmap, so that a load which clears
        // or half fills its target before failing is noticed.
        KitBitmap b = Make(3, 2, 8, "pal");
        const KitBitmap before = b;
        KitFileInfo info;
        // Asking for the information and loading must agree on the code for the same path.
        EXPECT_EQ(KitGetFileInfo(c.path, info), c.code) << c.path.toStdString();
        EXPECT_EQ(KitLoadFile(c.path, b, 0, 1, 3), c.code) << c.path.toStdString();
        EXPECT_TRUE(b.data == before.data && b.palette == before.palette) << c.path.toStdString();
    }
    KitBitmap b;
    // The same file gave ErrFileFormat above. With a depth of 12 the answer is ErrBadBpp, so the
    // depth is judged before the contents.
    EXPECT_EQ(KitLoadFile(dir + "/text.bmp", b, 12, 1, 3), kit::ErrBadBpp);
}

TEST(FileErrors, SavesThatCannotHappenLeaveTheOldFile)
{
    const QString dir = testsupport::freshDir("saves");
    const QString path = dir + "/keep.gif";
    const KitBitmap pal = Make(13, 7, 8, "pal"), rgb = Make(13, 7, 24, "rgb");
    // A good file has to be in place first: every failing save in the table aims at this path, and
    // its bytes are compared after each one.
    ASSERT_EQ(KitSaveFile(path, pal, kit::FormatGif, 0, 0), kit::Ok);
    const QByteArray before = ReadBytes(path);

    KitBitmap unallocated;
    // The format argument decides what is written, not the .gif in the path. A bpp of 0 keeps the
    // bitmap's own depth, so the rows with another number are testing that number.
    const struct {
        const KitBitmap* bitmap;
        int format, bpp, quality, code;
    } cases[] = {
        {&unallocated, kit::FormatBmp, 0, 0, kit::ErrBadBitmap},
        {&rgb, kit::FormatGif, 16, 0, kit::ErrBadBpp},           // GIF holds palettes only
        {&rgb, kit::FormatBmp, 12, 0, kit::ErrBadBpp},
        {&rgb, kit::FormatBmpRle, 24, 0, kit::ErrBadBpp},        // run-length is for 4 and 8 bits
        {&rgb, kit::FormatJpeg, 0, 300, kit::ErrBadQuality},
        {&rgb, kit::FormatFlashPixFirst, 0, 0, kit::ErrNotSupported},
        {&rgb, kit::FormatKitCompressed, 0, 0, kit::ErrNotSupported},
        {&rgb, kit::FormatWmf, 0, 0, kit::ErrNotSupported},      // read only
        {&rgb, 9999, 0, 0, kit::ErrBadParameter},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KitSaveFile(path, *c.bitmap, c.format, c.bpp, c.quality), c.code) << c.format;
        // Compared inside the loop, so a save that harmed the file is reported with its own
        // format.
        EXPECT_EQ(ReadBytes(path), before) << c.format;
    }
    // For a save, an empty name, a folder that does not exist and a directory all count as bad
    // names. A load of a missing file gives ErrFileNotFound instead.
    EXPECT_EQ(KitSaveFile("", rgb, kit::FormatBmp, 0, 0), kit::ErrFileName);
    EXPECT_EQ(KitSaveFile(dir + "/no/such/folder/a.bmp", rgb, kit::FormatBmp, 0, 0), kit::ErrFileName);
    EXPECT_EQ(KitSaveFile(dir, rgb, kit::FormatBmp, 0, 0), kit::ErrFileName);
    // Nothing is left behind by the failures.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"keep.gif"});
}

// A full disk (here a file-size limit) fails every writer, and the file it was to replace
// is left as it was, with no new file beside it.
TEST(FileErrors, SavesThatDoNotFitLeaveTheOldFile)
{
    const QString dir = testsupport::freshDir("full");
    const QString path = dir + "/old.img";
    ASSERT_TRUE(WriteBytes(path, "the old image"));
    // Each format is paired with a depth and kind of picture that it can hold, so that the size is
    // what makes the save fail and not the arguments.
    const struct {
        int format, bpp;
        const char* kind;
    } cases[] = {
        {kit::FormatBmp, 24, "rgb"},      {kit::FormatBmpRle, 8, "pal"},  {kit::FormatTga, 24, "rgb"},
        {kit::FormatPcx, 8, "pal"},       {kit::FormatTiff, 24, "rgb"},   {kit::FormatTiffLzw, 8, "pal"},
        {kit::FormatPng, 24, "rgb"},      {kit::FormatJpeg, 24, "rgb"},   {kit::FormatGif, 8, "pal"},
        {kit::FormatPsd, 24, "rgb"},      {kit::FormatSun, 8, "pal"},     {kit::FormatPict, 24, "rgb"},
        {kit::FormatIco, 24, "rgb"},      {kit::FormatCals, 1, "gray"},
    };
    for (const auto& c : cases) {
        // At 24 bits the pixels alone take 120 * 90 * 3 = 32400 bytes, far past the limit set
        // below.
        const KitBitmap b = Make(120, 90, c.bpp, c.kind);
        // Starts as Ok, which the check below rejects, so the test cannot pass unless the save
        // itself has set a failing code.
        int rc = kit::Ok;
        {
            // The limit covers the save and nothing else. It ends with this block, before the
            // files are read back and before the test writes any messages.
            testsupport::FileSizeLimit limit(1024);
            if (!limit.active())
                GTEST_SKIP() << "the file-size limit cannot be lowered here";
            rc = KitSaveFile(path, b, c.format, 0, 2);
        }
        // The exact code is left open, since writers may notice the lack of room at different
        // points.
        EXPECT_TRUE(rc != kit::Ok && IsKitError(rc)) << c.format << ": " << rc;
        EXPECT_EQ(ReadBytes(path), "the old image") << c.format;
        // Hidden files are listed too, so a temporary file left behind under a dotted name would
        // show up.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList {"old.img"}) << c.format;
    }
}

TEST(FileErrors, AFileTheUserMayNotWriteIsNotReplaced)
{
    // Permission bits do not hold root back, so the save below would succeed and prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file, so no file is read-only to this test";
    const QString dir = testsupport::freshDir("readonly");
    const QString path = dir + "/locked.bmp";
    const KitBitmap b = Make(13, 7, 24, "rgb");
    ASSERT_EQ(KitSaveFile(path, b, kit::FormatBmp, 0, 0), kit::Ok);
    const QByteArray before = ReadBytes(path);
    // The directory stays writable, so putting a new file in this one's place would still be
    // possible. The save has to respect the permissions of the file itself.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    // A picture of another size and depth, so a file that was replaced after all could not have
    // the same bytes.
    EXPECT_EQ(KitSaveFile(path, Make(20, 20, 8, "pal"), kit::FormatBmp, 0, 0), kit::ErrFileWrite);
    EXPECT_EQ(ReadBytes(path), before);
}

// A pipe named like an image would block the open until a writer came; it is refused
// unopened, and so is a path longer than the system takes.
TEST(FileErrors, PipesDevicesAndOverlongPathsAreRefusedUnopened)
{
    const QString dir = testsupport::freshDir("pipe");
    // Made before any kit call, because it has to report whether one of them opened the pipe.
    testsupport::PipeWatch pipe(dir + "/x.bmp");
    ASSERT_TRUE(pipe.made());
    const KitBitmap rgb = Make(13, 7, 24, "rgb");
    // Something that exists but is not an ordinary file gives ErrFileAccess; a path that is too
    // long counts as a bad name.
    const struct {
        QString path;
        int load, save;
    } cases[] = {
        {dir + "/x.bmp", kit::ErrFileAccess, kit::ErrFileAccess},
        {"/dev/zero", kit::ErrFileAccess, kit::ErrFileAccess},
        {testsupport::OverlongPath(dir), kit::ErrFileName, kit::ErrFileName},
    };
    for (const auto& c : cases) {
        // Shortened because the overlong path would swamp the failure message.
        const std::string shown = c.path.left(60).toStdString();
        KitFileInfo info;
        KitBitmap b;
        EXPECT_EQ(KitGetFileInfo(c.path, info), c.load) << shown;
        EXPECT_EQ(KitLoadFile(c.path, b, 0, 1, 3), c.load) << shown;
        // The save has to look before it writes as well: writing to a pipe blocks until a reader
        // comes, and moving a new file into place would destroy the pipe.
        EXPECT_EQ(KitSaveFile(c.path, rgb, kit::FormatBmp, 0, 0), c.save) << shown;
    }
    EXPECT_FALSE(pipe.opened());
    // A save that put an ordinary file over the pipe would make this true.
    EXPECT_FALSE(QFileInfo(dir + "/x.bmp").isFile()) << "the pipe is still a pipe";
    // QDir::Files does not list pipes unless QDir::System is given too, so the list is empty
    // although the pipe is there. A stray temporary file would appear in it.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList {});
}

TEST(FileErrors, ASaveThroughALinkReplacesTheFileItPointsAt)
{
    const QString dir = testsupport::freshDir("link");
    const QString path = dir + "/real.bmp";
    ASSERT_EQ(KitSaveFile(path, Make(13, 7, 24, "rgb"), kit::FormatBmp, 0, 0), kit::Ok);
    ASSERT_TRUE(QFile::link(path, dir + "/link.bmp"));
    // The second picture is 20 wide where the first is 13, which shows below which of them the
    // real path holds.
    ASSERT_EQ(KitSaveFile(dir + "/link.bmp", Make(20, 9, 8, "pal"), kit::FormatBmp, 0, 0), kit::Ok);
    // Moving a new file onto the name of the link would turn the link into an ordinary file and
    // leave the target old. The link must stay, and the width read through the real path must be
    // the new 20.
    EXPECT_TRUE(QFileInfo(dir + "/link.bmp").isSymLink());
    KitFileInfo info;
    ASSERT_EQ(KitGetFileInfo(path, info), kit::Ok);
    EXPECT_EQ(info.width, 20);
}

TEST(FileErrors, CallbackSeesEveryRowAndCancelKeepsTheBitmap)
{
    const QString dir = testsupport::freshDir("cancel");
    // 40 rows, so that there are rows left to come when the load is stopped at the fifth call.
    const KitBitmap source = Make(13, 40, 24, "rgb");
    for (int format : {kit::FormatBmp, kit::FormatTiffLzw, kit::FormatPng, kit::FormatJpeg, kit::FormatPcx}) {
        // The name has no extension, so the format has to be found from the contents.
        const QString path = dir + QString("/c%1").arg(format);
        ASSERT_EQ(KitSaveFile(path, source, format, 0, 0), kit::Ok);
        std::vector<int> rows;
        KitBitmap b;
        // Returning 1 lets the load go on. The height must already be known at each call, so that
        // a caller can show progress as row out of height.
        ASSERT_EQ(KitLoadFile(path, b, 0, 1, 3, [&](const KitFileInfo& info, int row) {
            EXPECT_EQ(info.height, 40);
            rows.push_back(row);
            return 1;
        }), kit::Ok) << format;
        std::sort(rows.begin(), rows.end()); // bottom-up files report bottom rows first
        // Checked with ASSERT because front and back are undefined on an empty vector. Forty calls
        // with 0 as the lowest row and 39 as the highest cover the picture.
        ASSERT_EQ(rows.size(), 40u) << format;
        EXPECT_EQ(rows.front(), 0);
        EXPECT_EQ(rows.back(), 39);

        KitBitmap kept = Make(3, 2, 8, "pal");
        const KitBitmap before = kept;
        int calls = 0;
        // Calls one to four return 1 and the fifth returns -100. The load answers with
        // ErrUserCancel, not with the callback's own number.
        EXPECT_EQ(KitLoadFile(path, kept, 0, 1, 3, [&](const KitFileInfo&, int) { return ++calls < 5 ? 1 : -100; }),
                  kit::ErrUserCancel) << format;
        // The load must stop at once: no further call may follow the one that refused.
        EXPECT_EQ(calls, 5) << format;
        // The rows read before the cancel must not show in the caller's bitmap, which keeps its
        // old data and its width of 3.
        EXPECT_TRUE(kept.data == before.data && kept.width == 3) << format;
    }
}

// Every prefix length of a file is a truncated file; each gives a kit code.
struct Truncation {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits, as GoogleTest requires.
    const char* name;
    int format;
    int bpp;
    const char* kind;
};

// Holds no state; it exists so that the test body can fetch its row with GetParam.
class Truncated : public ::testing::TestWithParam<Truncation> {};

TEST_P(Truncated, GivesAKitCode)
{
    const Truncation t = GetParam();
    const QString dir = testsupport::freshDir("truncated");
    const QString whole = dir + "/whole";
    ASSERT_EQ(KitSaveFile(whole, Make(37, 23, t.bpp, t.kind), t.format, 0, 0), kit::Ok);
    const QByteArray bytes = ReadBytes(whole);
    // The fixed cuts go up to 30 bytes and the fixed damage reaches byte 29, so a file longer than
    // this keeps them all inside it.
    ASSERT_GT(bytes.size(), 64);
    const QString cut = dir + "/cut";
    // Short cuts fall in or near the header, the fractions further on. A file of 900 bytes would
    // also be cut to 300, 450 and 675, so at least a quarter is missing from it each time.
    std::vector<int> lengths = {1, 4, 12, 30, int(bytes.size()) / 3, int(bytes.size()) / 2, int(bytes.size()) * 3 / 4};
    for (int n : lengths) {
        ASSERT_TRUE(WriteBytes(cut, bytes.left(n)));
        KitBitmap b;
        KitFileInfo info;
        const int infoRc = KitGetFileInfo(cut, info);
        // The information may be read in full from a short file if the cut comes after the header,
        // so Ok is allowed here.
        EXPECT_TRUE(infoRc == kit::Ok || IsKitError(infoRc)) << n << " " << infoRc;
        const int rc = KitLoadFile(cut, b, 0, 1, 3);
        // The load has no such way out. Filling in the missing rows and reporting success would
        // fail this line.
        EXPECT_TRUE(IsKitError(rc)) << t.name << " cut to " << n << " of " << bytes.size() << " gave " << rc;
        EXPECT_FALSE(b.allocated());
    }
    // Damaged instead of short: bytes of the header and of the data overwritten.
    for (int at : {2, 10, 18, 22, 26, int(bytes.size()) / 2}) {
        // A fresh copy for each position, so the damage does not pile up.
        QByteArray bad = bytes;
        // Each byte is replaced by its complement, 0x12 by 0xED for instance, so every one of them
        // is sure to change. The second condition stops at the end of the file.
        for (int k = 0; k < 4 && at + k < bad.size(); ++k)
            bad[at + k] = char(0xFF - bad[at + k]);
        ASSERT_TRUE(WriteBytes(cut, bad));
        KitBitmap b;
        const int rc = KitLoadFile(cut, b, 0, 1, 3);
        // Changed pixel data can still decode, and some header fields do not matter to the
        // picture, so both outcomes are allowed.
        EXPECT_TRUE(rc == kit::Ok || IsKitError(rc)) << t.name << " damaged at " << at;
        if (rc == kit::Ok) {
            // When a damaged file does load, the buffer must match the dimensions it claims. Code
            // that walks the rows relies on this.
            EXPECT_EQ(b.data.size(), std::size_t(b.bytesPerLine) * std::size_t(b.height));
        }
    }
}

// Some formats appear more than once with other depths or kinds of picture, because those are
// stored differently and so fail in different places. The function at the end turns each row's
// name into the test's name.
INSTANTIATE_TEST_SUITE_P(EveryFormat, Truncated,
                         ::testing::Values(Truncation{"bmp", kit::FormatBmp, 24, "rgb"},
                                           Truncation{"bmprle", kit::FormatBmpRle, 8, "pal"},
                                           Truncation{"os2", kit::FormatOs2Bmp, 8, "pal"},
                                           Truncation{"tiff", kit::FormatTiff, 8, "pal"},
                                           Truncation{"tifflzw", kit::FormatTiffLzw, 24, "rgb"},
                                           Truncation{"tiff16", kit::FormatTiffDeflate, 16, "gray"},
                                           Truncation{"png", kit::FormatPng, 24, "rgb"},
                                           Truncation{"pngpal", kit::FormatPng, 4, "pal"},
                                           Truncation{"jpeg", kit::FormatJpeg, 24, "rgb"},
                                           Truncation{"gif", kit::FormatGif, 8, "pal"},
                                           Truncation{"pcx", kit::FormatPcx, 24, "rgb"},
                                           Truncation{"tga", kit::FormatTga, 24, "rgb"},
                                           Truncation{"tgapal", kit::FormatTga, 8, "pal"},
                                           Truncation{"pcxpal", kit::FormatPcx, 4, "pal"},
                                           Truncation{"pcx8", kit::FormatPcx, 8, "pal"},
                                           Truncation{"sun", kit::FormatSun, 24, "rgb"},
                                           Truncation{"psd", kit::FormatPsd, 24, "rgb"},
                                           Truncation{"pict", kit::FormatPict, 24, "rgb"},
                                           Truncation{"ico", kit::FormatIco, 24, "rgb"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileLoad, RequestedDepths)
{
    const QString dir = testsupport::freshDir("depths");
    // A 4-bit palette picture serves as the source for all the depths below, so each load has to
    // convert it.
    const KitBitmap pal = Make(13, 7, 4, "pal");
    ASSERT_EQ(KitSaveFile(dir + "/a.bmp", pal, kit::FormatBmp, 0, 0), kit::Ok);
    KitBitmap b;
    // A plane: every pixel whose colour is not black is set.
    ASSERT_EQ(KitLoadBitmapFile(dir + "/a.bmp", b, 1, 0), kit::Ok);
    // The loops below read b as a picture of one bit, so the test stops here if it is not.
    ASSERT_EQ(b.bitsPerPixel, 1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(Pixel(b, x, y) != 0, Pixel(pal, x, y) != 0);
    // The same b is loaded again each time, so a load must replace the depth and data left by the
    // one before. The pixel must read as the same colour at each depth.
    for (int bpp : {8, 24, 32}) {
        ASSERT_EQ(KitLoadFile(dir + "/a.bmp", b, bpp, 1, 3), kit::Ok);
        ASSERT_EQ(b.bitsPerPixel, bpp);
        EXPECT_EQ(Pixel(b, 4, 5), Pixel(pal, 4, 5));
    }
    // Colour at 8 bits gets an optimised palette.
    const KitBitmap rgb = Make(13, 7, 24, "rgb");
    ASSERT_EQ(KitSaveFile(dir + "/c.bmp", rgb, kit::FormatBmp, 0, 0), kit::Ok);
    ASSERT_EQ(KitLoadFile(dir + "/c.bmp", b, 8, 1, 3), kit::Ok);
    EXPECT_EQ(b.bitsPerPixel, 8);
    // The picture has 13 * 7 = 91 pixels and so at most 91 colours, yet the palette is expected at
    // its full 256 entries.
    EXPECT_EQ(b.palette.size(), 256u);
}

// The diagnostics' table: a 10 x 10 colour picture saved at its own depth with the
// default quality, then loaded, in every format the kit is asked about.
TEST(FileFormats, DiagnosticsTable)
{
    // The name ends in a bare dot and is shared by all the formats, so a load has to go by the
    // contents.
    const QString path = testsupport::freshDir("diagnostics") + "/TeskProImageSaveDiagnosticsTestFile.";
    KitBitmap picture = Make(10, 10, 24, "rgb");
    for (int y = 0; y < 10; ++y) // smooth, so that lossy formats come close
        for (int x = 0; x < 10; ++x) {
            // The largest value is 9 * 20 = 180, so nothing overflows the byte. Each pair of x and
            // y gives its own colour, 100 in all.
            picture.row(y)[3 * x] = std::uint8_t(x * 20);
            picture.row(y)[3 * x + 1] = std::uint8_t(y * 20);
            picture.row(y)[3 * x + 2] = 100;
        }
    // The reads column means loading what the save just wrote. Where a save is refused there is no
    // file, so writes and reads agree in every row.
    const struct {
        int code;
        bool writes, reads;
    } rows[] = {
        {kit::FormatBmp, true, true},          {kit::FormatKitCompressed, false, false},
        {kit::FormatTiff, true, true},         {kit::FormatTiffCmyk, true, true},
        {kit::FormatTiffYcc, true, true},      {kit::FormatTiffPackBits, true, true},
        {kit::FormatTiffPackBitsCmyk, true, true}, {kit::FormatTiffPackBitsYcc, true, true},
        {kit::FormatBmpRle, true, true},       {kit::FormatOs2Bmp, true, true},
        {kit::FormatOs2Bmp2, true, true},      {kit::FormatIco, true, true},
        {kit::FormatCur, true, true},          {80, false, false},
        {81, false, false},                    {82, false, false},
        {83, false, false},                    {kit::FormatExifTiff, true, true},
        {kit::FormatExifTiffYcc, true, true},  {kit::FormatDicomGray, false, false},
        {kit::FormatDicomColor, false, false}, {kit::FormatPcx, true, true},
        {kit::FormatWmf, false, false},        {kit::FormatPsd, true, true},
        {kit::FormatPng, true, true},          {kit::FormatTga, true, true},
        {kit::FormatEps, false, false},        {kit::FormatSun, true, true},
        {kit::FormatWpg, false, false},        {kit::FormatPict, true, true},
        {kit::FormatMacPaint, false, false},   {kit::FormatMsPaint, false, false},
        {kit::FormatGem, false, false},        {kit::FormatGif, true, true},
        {kit::FormatJpeg, true, true},
    };
    for (const auto& r : rows) {
        // Without this, a refused save would leave the previous format's file in place, and the
        // load would wrongly succeed.
        QFile::remove(path);
        const int saved = KitSaveFile(path, picture, r.code, 0, -1);
        EXPECT_EQ(saved == kit::Ok, r.writes) << r.code << " " << saved;
        // A refusal must still be one of the kit's codes.
        EXPECT_TRUE(saved == kit::Ok || IsKitError(saved)) << r.code;
        KitBitmap loaded;
        // This load keeps the depth the file was stored at, which may be a palette. The second one
        // asks for 24 bits so that the bytes can be compared with the original.
        const int read = KitLoadFile(path, loaded, 0, 1, 3);
        EXPECT_EQ(read == kit::Ok, r.reads) << r.code << " " << read;
        if (read == kit::Ok) {
            EXPECT_EQ(loaded.width, 10) << r.code;
            // Lossless formats at 24 bits give the picture back; the others come close.
            KitBitmap colour;
            ASSERT_EQ(KitLoadFile(path, colour, 24, 1, 3), kit::Ok) << r.code;
            // The largest difference found in a single byte: 180 coming back as 177 counts as 3.
            // The loop takes the index from picture, so it relies on both buffers having the same
            // size and depth.
            int worst = 0;
            for (std::size_t i = 0; i < picture.data.size(); ++i)
                worst = std::max(worst, std::abs(int(colour.data[i]) - int(picture.data[i])));
            // 100 colours fit a palette exactly; YCbCr rounds; JPEG is lossy.
            const bool ycc = r.code == kit::FormatTiffYcc || r.code == kit::FormatTiffPackBitsYcc
                || r.code == kit::FormatExifTiffYcc;
            // JPEG may be off by 24 in any byte, the three YCbCr formats by 2 and the rest not at
            // all.
            EXPECT_LE(worst, r.code == kit::FormatJpeg ? 24 : ycc ? 2 : 0) << r.code;
        }
    }
}

} // namespace
