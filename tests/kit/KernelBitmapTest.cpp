/*
 * Pins down the contract of the bitmap record: creation, row and pixel access, palettes, copies,
 * trimming, fills, regions, progress callbacks and statistics. Most tests make a small record,
 * often paint raw values into it, call one kernel function, and then check both the return code
 * and the record's fields or bytes. Failure cases matter as much as results, since a refused call
 * is expected to leave an existing record unchanged. A record must hold pixels before the calls
 * that work on them accept it. The progress callback is shared between calls, so the test that
 * sets it also puts the earlier one back.
 */
#include "KernelTestUtil.h"

#include "kit/KitCodec.h"

#include <functional>
#include <numeric>

using namespace kittest;

namespace {

TEST(KernelBitmap, RowLengthsAndRowTransfersForEveryDepthAndWidth)
{
    // These widths end rows at different places inside a byte and a 4-byte group. At 1 bit, width
    // 33 needs 5 bytes and so a row of 8.
    const int widths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 33};
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        for (int w : widths) {
            SCOPED_TRACE(testing::Message() << "bpp " << bpp << " width " << w);
            KitBitmap b = make(w, 3, bpp);
            // Rows are rounded up to whole 32-bit units: 9 pixels of 4 bits are 36 bits, (36 + 31)
            // / 32 = 2 units, hence 8 bytes.
            const int expected = ((w * bpp + 31) / 32) * 4;
            ASSERT_EQ(b.bytesPerLine, expected);
            ASSERT_EQ(b.data.size(), std::size_t(3 * expected));
            ASSERT_EQ(expected % 4, 0);

            std::vector<std::uint8_t> row(static_cast<std::size_t>(expected));
            // The bytes count up from 7, so none is zero and a shifted or missing copy differs
            // from the cleared rows. Padding bytes travel with the row as well.
            std::iota(row.begin(), row.end(), std::uint8_t(7));
            EXPECT_EQ(KitPutRow(&b, row.data(), 1, expected), expected);
            // A larger request still moves exactly one row.
            std::vector<std::uint8_t> back(std::size_t(expected) + 16, 0xEE);
            // The 16 extra bytes hold 0xEE as a guard, and the first of them must survive the
            // oversized request.
            EXPECT_EQ(KitGetRow(&b, back.data(), 1, int(back.size())), expected);
            EXPECT_TRUE(std::equal(row.begin(), row.end(), back.begin()));
            EXPECT_EQ(back[std::size_t(expected)], 0xEE) << "wrote past the row";
            // Neighbouring rows stay untouched.
            std::vector<std::uint8_t> other(std::size_t(expected), 0xEE);
            // The buffer starts as 0xEE, so the zeros found in it must really have been read from
            // row 0.
            EXPECT_EQ(KitGetRow(&b, other.data(), 0, expected), expected);
            EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](std::uint8_t v) { return v == 0; }));
            // A short request gives a short count, which callers treat as failure.
            if (expected > 1) {
                // The count returned is what was moved, one byte less than the row, not an error
                // code.
                EXPECT_EQ(KitGetRow(&b, back.data(), 2, expected - 1), expected - 1);
            }
        }
    }
}

TEST(KernelBitmap, RowCallsRejectBadArguments)
{
    // A row of 10 bytes is padded to 12, so 12 below is a valid count and each case has just one
    // bad argument.
    KitBitmap b = make(10, 4, 8);
    std::vector<std::uint8_t> buf(64);
    struct Case {
        const char* what;
        int row, bytes;
        bool nullBuffer;
    } cases[] = {{"negative row", -1, 12, false}, {"row past the end", 4, 12, false}, {"zero bytes", 0, 0, false},
                 {"negative bytes", 0, -5, false}, {"no buffer", 0, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t* p = c.nullBuffer ? nullptr : buf.data();
        EXPECT_EQ(KitGetRow(&b, p, c.row, c.bytes), kit::ErrBadParameter);
        EXPECT_EQ(KitPutRow(&b, p, c.row, c.bytes), kit::ErrBadParameter);
    }
    // A record without pixels and a null record are told apart: the first is a bad bitmap, the
    // second a bad parameter.
    KitBitmap empty;
    EXPECT_EQ(KitGetRow(&empty, buf.data(), 0, 4), kit::ErrBadBitmap);
    EXPECT_EQ(KitGetRow(nullptr, buf.data(), 0, 4), kit::ErrBadParameter);
}

TEST(KernelBitmap, CreateDepthsOrdersAndPalettes)
{
    // The requested depth and the stored one can differ. Depth 0 gives 8-bit grey, and depths 10
    // and 12 are kept in 16-bit words but still reported as 10 and 12. At 16 bits the order
    // decides: grey gives a word with 16 significant bits, BGR a colour pixel with none recorded.
    struct Case {
        int bpp, order;
        int storage, programBpp;
        bool gray;
        int significant;
        std::size_t paletteSize;
    } cases[] = {
        {0, kit::OrderBgr, 8, 8, true, 0, 256},   {1, kit::OrderBgr, 1, 1, true, 0, 2},
        {4, kit::OrderBgr, 4, 4, false, 0, 16},   {8, kit::OrderBgr, 8, 8, false, 0, 256},
        {8, kit::OrderGray, 8, 8, true, 0, 256},  {10, kit::OrderBgr, 16, 10, true, 10, 0},
        {12, kit::OrderBgr, 16, 12, true, 12, 0}, {16, kit::OrderGray, 16, 16, true, 16, 0},
        {16, kit::OrderBgr, 16, 16, false, 0, 0}, {24, kit::OrderGray, 24, 24, false, 0, 0},
        {32, kit::OrderRgb, 32, 32, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " order " << c.order);
        KitBitmap b = make(5, 2, c.bpp, c.order);
        EXPECT_TRUE(b.allocated());
        EXPECT_EQ(b.bitsPerPixel, c.storage);
        EXPECT_EQ(KitBitsPerPixel(&b), c.programBpp);
        EXPECT_EQ(b.gray, c.gray);
        EXPECT_EQ(KitIsGrayscale(&b), c.gray ? 1 : 0);
        EXPECT_EQ(b.significantBits, c.significant);
        EXPECT_EQ(b.palette.size(), c.paletteSize);
        EXPECT_TRUE(std::all_of(b.data.begin(), b.data.end(), [](std::uint8_t v) { return v == 0; }));
    }
    // One bit defaults to black and white; a given palette is taken as it is.
    KitBitmap plane = make(9, 1, 1);
    EXPECT_EQ(plane.palette[0], (KitRgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(plane.palette[1], (KitRgbQuad{255, 255, 255, 0}));
    // The third byte is red. A 1-bit image counts as grey because of its palette entries, not
    // because of its depth.
    const KitRgbQuad redPlane[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    KitBitmap red = make(9, 1, 1, kit::OrderBgr, redPlane);
    EXPECT_EQ(red.palette[1], redPlane[1]);
    EXPECT_EQ(KitIsGrayscale(&red), 0);
}

TEST(KernelBitmap, CreateRejectsBadArgumentsAndLeavesRecordAlone)
{
    // Each case spoils one property of a call that is otherwise acceptable. A side of 1 << 20 is
    // still allowed, so the huge width fails by one pixel and the last case fails only by its
    // total size.
    struct Case {
        const char* what;
        int kind, w, h, bpp, order, expected;
    } cases[] = {
        {"zero width", 1, 0, 5, 8, 1, kit::ErrBadSize},      {"negative height", 1, 5, -3, 8, 1, kit::ErrBadSize},
        {"huge width", 1, (1 << 20) + 1, 1, 1, 1, kit::ErrBadSize},
        {"depth 2", 1, 5, 5, 2, 1, kit::ErrBadBpp},           {"depth 15", 1, 5, 5, 15, 1, kit::ErrBadBpp},
        {"depth 64", 1, 5, 5, 64, 1, kit::ErrBadBpp},         {"memory kind", 7, 5, 5, 8, 1, kit::ErrBadParameter},
        {"colour order", 1, 5, 5, 8, 9, kit::ErrBadParameter}, {"too many bytes", 1, 1 << 20, 1 << 20, 32, 1, kit::ErrMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The existing 3 x 3 image must keep its width and bytes after the refusal, so arguments
        // have to be checked before the record is touched.
        KitBitmap b = make(3, 3, 24);
        const auto before = b.data;
        EXPECT_EQ(KitCreateBitmap(&b, c.kind, c.w, c.h, c.bpp, c.order), c.expected);
        EXPECT_EQ(b.width, 3);
        EXPECT_EQ(b.data, before);
    }
    EXPECT_EQ(KitCreateBitmap(nullptr, 1, 5, 5, 8), kit::ErrBadParameter);
}

TEST(KernelBitmap, SizeLimitAdmitsLargestImageAndComputesIn64Bits)
{
    // This needs 3,600,000,000 bytes, more than a signed 32-bit integer can hold but less than 4
    // GiB.
    EXPECT_EQ(KitCheckSize(30000, 30000, 32), kit::Ok);
    EXPECT_EQ(KitCheckSize(30000, 30000, 24), kit::Ok);
    EXPECT_EQ(KitCheckSize(40000, 30000, 32), kit::ErrMemory);
    // 65536 x 65536 x 32 wraps to 0 in 32 bits.
    EXPECT_EQ(KitCheckSize(65536, 65536, 32), kit::ErrMemory);
    EXPECT_EQ(KitCheckSize(1, 1, 3), kit::ErrBadBpp);
    EXPECT_EQ(KitCheckSize(0, 1, 8), kit::ErrBadSize);
}

TEST(KernelBitmap, OneSizeLimitForKernelAndFiles)
{
    // Just past 30000 x 30000 x 32 bits, but still below 4 GiB: refused everywhere.
    const struct {
        // The first three cases each need 3,600,120,000 bytes, one row or one 4-byte column group
        // above the limit, reached by width, height and a lower depth in turn.
        int w, h, bpp, expected;
    } cases[] = {
        {30001, 30000, 32, kit::ErrMemory},
        {30000, 30001, 32, kit::ErrMemory},
        {120004, 30000, 8, kit::ErrMemory},
        {1 << 20, 1 << 20, 1, kit::ErrMemory},
        {(1 << 20) + 1, 1, 8, kit::ErrBadSize},
        {0, 5, 8, kit::ErrBadSize},
        {5, 5, 2, kit::ErrBadBpp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bpp);
        EXPECT_EQ(KitCheckSize(c.w, c.h, c.bpp), c.expected);
        KitBitmap kernel = make(2, 2, 8);
        EXPECT_EQ(KitCreateBitmap(&kernel, 1, c.w, c.h, c.bpp, kit::OrderBgr), c.expected);
        EXPECT_EQ(kernel.width, 2);
        KitBitmap file = make(2, 2, 8);
        // The codec's allocation must give the same code as the kernel's and likewise leave the
        // old 2 x 2 record in place.
        EXPECT_EQ(kitcodec::AllocBitmap(file, c.w, c.h, c.bpp), c.expected);
        EXPECT_EQ(file.width, 2);
    }
    // A file's pixels are a kernel record: cleared, with the kernel's row length.
    KitBitmap file;
    ASSERT_EQ(kitcodec::AllocBitmap(file, 5, 3, 4), kit::Ok);
    // Repeating the call on a record that already holds pixels succeeds here, whereas
    // KitAllocBitmap refuses such a record.
    EXPECT_EQ(kitcodec::AllocBitmap(file, 5, 3, 4), kit::Ok);
    EXPECT_TRUE(file.allocated());
    EXPECT_EQ(file.bytesPerLine, KitBytesPerLine(5, 4));
    EXPECT_EQ(file.data, std::vector<std::uint8_t>(std::size_t(3 * file.bytesPerLine), 0));
}

TEST(KernelBitmap, InitGivesEmptyRecordAndFreeDropsPixels)
{
    KitBitmap b = make(4, 4, 8);
    // Initialising a record that holds pixels discards them and leaves only a description of size
    // and depth.
    ASSERT_EQ(KitInitBitmap(&b, 1, 1, 1), kit::Ok);
    EXPECT_FALSE(b.allocated());
    EXPECT_EQ(b.width, 1);
    EXPECT_EQ(b.height, 1);
    EXPECT_EQ(b.bitsPerPixel, 1);
    EXPECT_TRUE(b.data.empty());
    EXPECT_EQ(KitInitBitmap(&b, 1, 1, 3), kit::ErrBadBpp);

    // Init describes the image and KitAllocBitmap then gives it storage, in that order. Nine 4-bit
    // pixels are 36 bits, so 8 bytes per row and 16 for two rows, with a palette of 16 entries.
    ASSERT_EQ(KitInitBitmap(&b, 9, 2, 4), kit::Ok);
    ASSERT_EQ(KitAllocBitmap(&b), kit::Ok);
    EXPECT_TRUE(b.allocated());
    EXPECT_EQ(b.bytesPerLine, 8);
    EXPECT_EQ(b.data.size(), 16u);
    EXPECT_EQ(b.palette.size(), 16u);
    EXPECT_EQ(KitAllocBitmap(&b), kit::ErrBadBitmap) << "already holds pixels";

    KitBitmap c = make(4, 4, 8);
    // Freeing ends access: a later row call finds no pixels and reports a bad bitmap.
    ASSERT_EQ(KitFreeBitmap(&c), kit::Ok);
    EXPECT_FALSE(c.allocated());
    EXPECT_TRUE(c.data.empty());
    std::uint8_t buf[8];
    EXPECT_EQ(KitGetRow(&c, buf, 0, 4), kit::ErrBadBitmap);
}

TEST(KernelBitmap, PixelPackingPerDepth)
{
    // The bytes follow from the packing. At 1 bit, x 9 is the second highest bit of byte 1, 0x40.
    // At 4 bits the left pixel takes the high half, so entry 9 gives 0x90. At 16 bits red is 31 <<
    // 10 = 0x7C00, stored low byte first, and green 8 becomes 1 << 5 = 0x20. At 24 and 32 bits
    // blue comes first.
    struct Case {
        int bpp, x;
        KitColorRef put;
        std::vector<std::uint8_t> rowBytes; // expected start of the row
        // The colour read back can differ from the one written: at 1 bit, a grey of 250 returns as
        // the white entry.
        KitColorRef get;
    } cases[] = {
        {1, 0, KitRgb(255, 255, 255), {0x80, 0x00}, KitRgb(255, 255, 255)},
        {1, 9, KitRgb(250, 250, 250), {0x00, 0x40}, KitRgb(255, 255, 255)},
        {4, 0, KitRgb(255, 0, 0), {0x90}, KitRgb(255, 0, 0)}, // entry 9 of the standard 16 is red
        {4, 1, KitRgb(0, 0, 255), {0x0C}, KitRgb(0, 0, 255)},
        {16, 1, KitRgb(255, 0, 0), {0, 0, 0x00, 0x7C}, KitRgb(255, 0, 0)},
        {16, 0, KitRgb(0, 8, 0), {0x20, 0x00}, KitRgb(0, 8, 0)},
        {24, 1, KitRgb(1, 2, 3), {0, 0, 0, 3, 2, 1}, KitRgb(1, 2, 3)},
        {32, 0, KitRgb(10, 20, 30), {30, 20, 10, 0}, KitRgb(10, 20, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bpp " << c.bpp << " x " << c.x);
        KitBitmap b = make(12, 2, c.bpp);
        ASSERT_EQ(KitPutPixel(&b, 1, c.x, c.put), kit::Ok);
        // Only the start of row 1 is compared, up to the length of the expected bytes.
        EXPECT_TRUE(std::equal(c.rowBytes.begin(), c.rowBytes.end(), b.row(1)));
        EXPECT_EQ(KitGetPixel(&b, 1, c.x), c.get);
        // Row 0 untouched: the row argument comes first.
        EXPECT_TRUE(std::all_of(b.row(0), b.row(0) + b.bytesPerLine, [](std::uint8_t v) { return v == 0; }));
    }
}

TEST(KernelBitmap, PalettedPutTakesNearestEntryWithTiesToLowerIndex)
{
    const KitRgbQuad pal[4] = {{0, 0, 100, 0}, {0, 0, 100, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}};
    std::vector<KitRgbQuad> full(pal, pal + 4);
    // The 12 added entries are black. They are farther from the colours tried here than the red
    // entries are, so they do not affect the choice.
    full.resize(16);
    KitBitmap b = make(4, 1, 4, kit::OrderBgr, full.data());
    ASSERT_EQ(KitPutPixel(&b, 0, 0, KitRgb(100, 0, 0)), kit::Ok);
    EXPECT_EQ(at(b, 0, 0), 0u); // entries 0 and 1 are equal: the lower wins
    // 160 is 60 away from 100 but 40 away from 200, so entry 2 wins.
    ASSERT_EQ(KitPutPixel(&b, 0, 1, KitRgb(160, 0, 0)), kit::Ok);
    EXPECT_EQ(at(b, 1, 0), 2u);
    ASSERT_EQ(KitPutPixel(&b, 0, 2, KitRgb(150, 0, 0)), kit::Ok); // 50 from both 100 and 200
    EXPECT_EQ(at(b, 2, 0), 0u);
}

TEST(KernelBitmap, DeepGrayWordsAndMarker)
{
    KitBitmap b12 = make(3, 1, 12);
    // The marker says that the rest is a finished grey word, not a colour. 100 << 4 is 1600, or
    // 0x0640, which appears in memory as 0x40, 0x06.
    ASSERT_EQ(KitPutPixel(&b12, 0, 0, kit::DeepGrayMarker | (100u << 4)), kit::Ok);
    EXPECT_EQ(KitGetPixel(&b12, 0, 0), 1600u);
    EXPECT_EQ(b12.row(0)[0], 0x40);
    EXPECT_EQ(b12.row(0)[1], 0x06);
    // A plain colour becomes a grey word of the same brightness.
    ASSERT_EQ(KitPutPixel(&b12, 0, 1, KitRgb(255, 255, 255)), kit::Ok);
    EXPECT_EQ(KitGetPixel(&b12, 0, 1), 4095u << 4);

    // 1000 fits in 10 bits, and both depths must return the word without shifting it.
    for (int bits : {10, 16}) {
        KitBitmap b = make(2, 1, bits, kit::OrderGray);
        ASSERT_EQ(KitPutPixel(&b, 0, 1, kit::DeepGrayMarker | 1000u), kit::Ok);
        EXPECT_EQ(KitGetPixel(&b, 0, 1), 1000u) << bits;
    }
}

TEST(KernelBitmap, PixelCallsRejectOutsideCoordinates)
{
    KitBitmap b = make(5, 4, 24);
    // Row 4 and column 5 are the first ones outside. The pair of 1 << 30 would overflow an int
    // offset if the position were calculated before the range check.
    for (auto [row, col] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 5}, {1 << 30, 1 << 30}}) {
        EXPECT_EQ(KitPutPixel(&b, row, col, 0xFFFFFF), kit::ErrBadParameter);
        EXPECT_EQ(KitGetPixelIndex(&b, row, col), kit::ErrBadParameter);
        // This call returns a colour and reports no error: 0 also stands for black, so callers
        // that must tell them apart need KitGetPixelIndex.
        EXPECT_EQ(KitGetPixel(&b, row, col), 0u);
    }
    EXPECT_TRUE(std::all_of(b.data.begin(), b.data.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(KernelBitmap, PaletteAccessInOrderWithRangeChecks)
{
    KitBitmap b = make(2, 2, 4);
    std::vector<KitRgbQuad> pal(16);
    for (int i = 0; i < 16; ++i)
        pal[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(2 * i), std::uint8_t(3 * i), 0};
    ASSERT_EQ(KitSetPalette(&b, 0, 16, pal.data()), kit::Ok);
    KitRgbQuad three[3];
    // The arguments are first entry and count, so this reads entries 5, 6 and 7.
    ASSERT_EQ(KitGetPalette(&b, 5, 3, three), kit::Ok);
    EXPECT_EQ(three[0], pal[5]);
    EXPECT_EQ(three[2], pal[7]);
    // 14 + 3 is 17, one past the 16 entries.
    EXPECT_EQ(KitGetPalette(&b, 14, 3, three), kit::ErrBadParameter);
    EXPECT_EQ(KitSetPalette(&b, -1, 2, three), kit::ErrBadParameter);
    // 1 + INT32_MAX overflows an int, so the range check must not depend on that sum.
    EXPECT_EQ(KitSetPalette(&b, 1, INT32_MAX, three), kit::ErrBadParameter);
    EXPECT_EQ(KitSetPalette(&b, 0, 0, three), kit::ErrBadParameter);
    EXPECT_EQ(KitSetPalette(&b, 0, 1, nullptr), kit::ErrBadParameter);
    KitBitmap rgb = make(2, 2, 24);
    // A 24-bit image has no palette, which is reported as a wrong depth and not as a wrong range.
    EXPECT_EQ(KitGetPalette(&rgb, 0, 1, three), kit::ErrBadBpp);

    // Writing a ramp makes the image grey; changing one entry ends it.
    KitBitmap g = make(2, 2, 8);
    EXPECT_EQ(KitIsGrayscale(&g), 0);
    std::vector<KitRgbQuad> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[std::size_t(i)] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    ASSERT_EQ(KitSetPalette(&g, 0, 256, ramp.data()), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(&g), 1);
    const KitRgbQuad tint{0, 0, 255, 0};
    // Writing a single entry must re-examine the whole palette, because one red entry among 256 is
    // enough to end greyness. The stored flag and the query have to agree.
    ASSERT_EQ(KitSetPalette(&g, 200, 1, &tint), kit::Ok);
    EXPECT_EQ(KitIsGrayscale(&g), 0);
    EXPECT_FALSE(g.gray);
}

TEST(KernelBitmap, CopyIsDeepAndCopyRectKeepsBitsAtAnyOffset)
{
    KitBitmap src = make(21, 5, 1);
    paintRaw(src, [](int x, int y) { return std::uint32_t((x * 7 + y * 3) % 5 == 0); });
    KitBitmap copy;
    ASSERT_EQ(KitCopyBitmap(&copy, &src), kit::Ok);
    EXPECT_EQ(copy.data, src.data);
    // Changing the copy must not reach the source, so the two cannot share a buffer.
    copy.row(0)[0] ^= 0xFF;
    EXPECT_NE(copy.data, src.data);

    KitBitmap part;
    // Starting at column 3 puts source bits 3 to 13 across two bytes, so the copy has to shift
    // them. The 11 pixels leave 3 bits used in the second byte, and mask 0x1F covers the other 5.
    ASSERT_EQ(KitCopyBitmapRect(&part, &src, 3, 1, 11, 3), kit::Ok);
    EXPECT_EQ(part.width, 11);
    EXPECT_EQ(part.height, 3);
    EXPECT_EQ(part.palette, src.palette);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 11; ++x)
            EXPECT_EQ(at(part, x, y), at(src, x + 3, y + 1)) << x << "," << y;
    // Padding bits of the last byte stay clear.
    EXPECT_EQ(part.row(0)[1] & 0x1F, 0);

    KitBitmap unallocated;
    EXPECT_EQ(KitCopyBitmap(&copy, &unallocated), kit::ErrBadBitmap);
    // 15 + 7 is 22, one column beyond the width of 21. A rectangle outside the image is a bad
    // parameter, while an empty one is a bad size.
    EXPECT_EQ(KitCopyBitmapRect(&part, &src, 15, 0, 7, 1), kit::ErrBadParameter);
    EXPECT_EQ(KitCopyBitmapRect(&part, &src, -1, 0, 2, 1), kit::ErrBadParameter);
    EXPECT_EQ(KitCopyBitmapRect(&part, &src, 0, 0, 0, 1), kit::ErrBadSize);
}

TEST(KernelBitmap, CopyOverAnotherImageLeavesNothingOfIt)
{
    KitBitmap src = make(21, 5, 8, kit::OrderGray);
    paintRaw(src, [](int x, int y) { return std::uint32_t(x * 11 + y); });
    // Copying into a fresh record gives the reference, so any difference found later was left
    // behind by the destination's former contents.
    KitBitmap wanted;
    ASSERT_EQ(KitCopyBitmap(&wanted, &src), kit::Ok);
    auto same = [](const KitBitmap& a, const KitBitmap& b) {
        return a.width == b.width && a.height == b.height && a.bitsPerPixel == b.bitsPerPixel
            && a.bytesPerLine == b.bytesPerLine && a.flags == b.flags && a.gray == b.gray
            && a.significantBits == b.significantBits && a.palette == b.palette && a.data == b.data
            && a.hasRegion == b.hasRegion && a.paintLowBit == b.paintLowBit && a.paintHighBit == b.paintHighBit
            && a.paintLut == b.paintLut;
    };
    struct Case {
        const char* name;
        KitBitmap destination;
    } cases[] = {
        {"a larger colour image with a region and a display window", make(40, 9, 24)},
        {"a 16-bit grey image", make(10, 6, 16, kit::OrderGray)},
        {"a smaller image", make(3, 2, 8)},
    };
    const KitRect rect{1, 1, 5, 4};
    // Only the first destination gets a region and display settings. The source has neither, so
    // the copy must remove them.
    ASSERT_EQ(KitSetRectRegion(&cases[0].destination, &rect), kit::Ok);
    cases[0].destination.paintLowBit = 2;
    cases[0].destination.paintLut.assign(4, KitRgbQuad{1, 2, 3, 0});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint8_t* before = c.destination.data.data();
        // Room is measured before the copy, which may change the buffer. The source needs 24 * 5 =
        // 120 bytes: the first destination holds 1080, the second exactly 120, and the third was
        // made with only 8.
        const bool roomy = c.destination.data.capacity() >= src.data.size();
        ASSERT_EQ(KitCopyBitmap(&c.destination, &src), kit::Ok);
        EXPECT_TRUE(same(c.destination, wanted));
        // Room enough is reused, so a snapshot of a large image allocates nothing.
        if (roomy) {
            EXPECT_EQ(c.destination.data.data(), before);
        }
    }
}

TEST(KernelBitmap, TrimCropsInPlaceAtEveryDepth)
{
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        KitBitmap b = make(13, 6, bpp);
        // The mask keeps painted values within the depth, and testing 24 and more first avoids a
        // shift by 32.
        const std::uint32_t mask = bpp >= 24 ? 0xFFFFFF : bpp == 16 ? 0x7FFF : (1u << bpp) - 1;
        paintRaw(b, [&](int x, int y) { return std::uint32_t(x * 31 + y * 1237) & mask; });
        KitBitmap original = b;
        // Column 5 lies inside a byte at 1 and 4 bits, so trimming must shift bits as well as move
        // rows. The rows move within the same record, hence the saved original for comparison.
        ASSERT_EQ(KitTrimBitmap(&b, 5, 2, 7, 3), kit::Ok);
        ASSERT_EQ(b.width, 7);
        ASSERT_EQ(b.bytesPerLine, KitBytesPerLine(7, bpp));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(at(b, x, y), at(original, x + 5, y + 2));
        // The image is now 7 wide, so 7 columns from column 1 no longer fit, and the refusal must
        // leave it alone.
        EXPECT_EQ(KitTrimBitmap(&b, 1, 1, 7, 1), kit::ErrBadParameter);
        EXPECT_EQ(b.width, 7);
    }
}

TEST(KernelBitmap, FillHonoursRegionAndPackedBits)
{
    KitBitmap plane = make(20, 3, 1);
    // Right and bottom are exclusive: the region covers columns 3 to 10 of row 1 only.
    const KitRect r{3, 1, 11, 2};
    ASSERT_EQ(KitSetRectRegion(&plane, &r), kit::Ok);
    ASSERT_EQ(KitFillBitmap(&plane, KitRgb(255, 255, 255)), kit::Ok);
    EXPECT_EQ(plane.row(0)[0], 0x00);
    EXPECT_EQ(plane.row(1)[0], 0x1F); // pixels 3..7
    EXPECT_EQ(plane.row(1)[1], 0xE0); // pixels 8..10
    EXPECT_EQ(plane.row(1)[2], 0x00);
    EXPECT_EQ(plane.row(2)[0], 0x00);
    // A region stays in force until it is freed, so without this step the next fill would again
    // reach only those 8 pixels.
    ASSERT_EQ(KitFreeRegion(&plane), kit::Ok);
    ASSERT_EQ(KitFillBitmap(&plane, KitRgb(255, 255, 255)), kit::Ok);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(at(plane, x, y), 1u);

    KitBitmap rgb = make(6, 4, 24);
    const KitRect clipped{4, 2, 100, 100}; // clipped to the bitmap
    ASSERT_EQ(KitSetRectRegion(&rgb, &clipped), kit::Ok);
    ASSERT_EQ(KitFillBitmap(&rgb, KitRgb(9, 8, 7)), kit::Ok);
    // The clipped region is columns 4 and 5 of rows 2 and 3. The three points are inside it, above
    // it and to its left, with the row given first.
    EXPECT_EQ(KitGetPixel(&rgb, 3, 5), KitRgb(9, 8, 7));
    EXPECT_EQ(KitGetPixel(&rgb, 1, 5), 0u);
    EXPECT_EQ(KitGetPixel(&rgb, 3, 3), 0u);

    // Nothing of this rectangle remains after clipping, which is refused rather than kept as an
    // empty region.
    const KitRect outside{10, 10, 20, 20};
    EXPECT_EQ(KitSetRectRegion(&rgb, &outside), kit::ErrBadParameter);
    const KitRect inverted{4, 3, 2, 1};
    EXPECT_EQ(KitSetRectRegion(&rgb, &inverted), kit::ErrBadParameter);

    ASSERT_EQ(KitClearBitmap(&plane), kit::Ok);
    EXPECT_TRUE(std::all_of(plane.data.begin(), plane.data.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST(KernelBitmap, ProgressCallbackStopsAndPreviousIsReturned)
{
    // Setting an empty callback returns the one in force, which is kept here to be put back at the
    // end.
    KitProgressCallback none = KitSetProgressCallback({});
    int outerCalls = 0;
    KitProgressCallback outer = [&](int) { ++outerCalls; return kit::Ok; };
    KitSetProgressCallback(outer);
    {
        Canceller stop{50};
        ScopedCallback scope(stop.callback());
        // The image is tall so that the fill reports progress more than once before it is stopped,
        // and its last row is still unfilled then.
        KitBitmap b = make(64, 2000, 8);
        EXPECT_EQ(KitFillBitmap(&b, KitRgb(255, 255, 255)), kit::ErrUserCancel);
        EXPECT_GT(stop.calls, 1);
        // Rows after the stop were not filled.
        EXPECT_EQ(b.row(1999)[0], 0);
    }
    // The scope restored the outer callback.
    KitBitmap b = make(64, 300, 0);
    EXPECT_EQ(KitFillBitmap(&b, KitRgb(1, 1, 1)), kit::Ok);
    EXPECT_GT(outerCalls, 0);
    // This puts back the first callback and returns the outer one, proving that the scope had
    // restored it. The outer callback refers to outerCalls, so it must not stay installed after
    // the test.
    KitProgressCallback mine = KitSetProgressCallback(std::move(none));
    ASSERT_TRUE(mine);
    // Without a callback everything runs to the end.
    EXPECT_EQ(KitFillBitmap(&b, KitRgb(255, 255, 255)), kit::Ok);
    EXPECT_EQ(b.row(299)[63], 255);
}

TEST(KernelBitmap, CountColorsPerDepth)
{
    KitBitmap rgb = make(30, 10, 24);
    // Each position gives its own pair of x and y, so 30 * 10 pixels are 300 colours.
    paintRaw(rgb, [](int x, int y) { return KitRgb(x, y, 7); });
    EXPECT_EQ(KitCountColors(&rgb), 300);

    // Paletted: colours of the entries in use, equal entries counted once.
    std::vector<KitRgbQuad> pal(256, KitRgbQuad{1, 1, 1, 0});
    pal[3] = {0, 0, 255, 0};
    KitBitmap idx = make(4, 1, 8, kit::OrderBgr, pal.data());
    // The indexes are 3, 1, 2, 3. Entries 1 and 2 hold the same grey and entry 3 is red, so three
    // indexes make two colours.
    paintRaw(idx, [](int x, int) { return std::uint32_t(x == 0 ? 3 : x); });
    EXPECT_EQ(KitCountColors(&idx), 2);

    KitBitmap deep = make(5, 1, 16, kit::OrderGray);
    paintRaw(deep, [](int x, int) { return std::uint32_t(x < 3 ? 40000 : 2); });
    EXPECT_EQ(KitCountColors(&deep), 2);
}

TEST(KernelBitmap, DeepGrayBitsAndValueRange)
{
    KitBitmap b = make(3, 1, 12);
    // The 12-bit values are 16, 256 and 0. Their lowest set bit is 4 and their highest 8, counted
    // in the value and not in the shifted word.
    paintRaw(b, [](int x, int) { return std::uint32_t(x == 0 ? 0x010 << 4 : x == 1 ? 0x100 << 4 : 0); });
    // Starting from -1 shows that the call really wrote its results.
    int low = -1, high = -1;
    ASSERT_EQ(KitGetMinMaxBits(&b, &low, &high), kit::Ok);
    EXPECT_EQ(low, 4);
    EXPECT_EQ(high, 8);
    int lo = -1, hi = -1;
    ASSERT_EQ(KitGetMinMaxValues(&b, &lo, &hi), kit::Ok);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0x100);
    KitBitmap rgb = make(2, 2, 24);
    EXPECT_EQ(KitGetMinMaxBits(&rgb, &low, &high), kit::ErrBadBpp);
    EXPECT_EQ(KitGetMinMaxBits(&b, nullptr, &high), kit::ErrBadParameter);
}

TEST(KernelBitmap, EveryCallRefusesRecordWithoutPixels)
{
    KitBitmap none;
    KitBitmap ok = make(2, 2, 8);
    // These supply valid remaining arguments, so the missing pixels are what the calls must
    // report.
    KitRgbQuad q[2];
    int a = 0, c = 0;
    const KitRect r{0, 0, 1, 1};
    // Calls that normally return a count or a yes or no, such as CountColors and IsGrayscale, must
    // return the error code too. Combine is tried with the empty record on either side.
    const std::vector<std::pair<const char*, std::function<int()>>> calls = {
        {"Access", [&] { return KitAccessBitmap(&none); }},
        {"PutPixel", [&] { return KitPutPixel(&none, 0, 0, 0); }},
        {"GetPalette", [&] { return KitGetPalette(&none, 0, 1, q); }},
        {"IsGrayscale", [&] { return KitIsGrayscale(&none); }},
        {"CountColors", [&] { return KitCountColors(&none); }},
        {"Fill", [&] { return KitFillBitmap(&none, 0); }},
        {"Clear", [&] { return KitClearBitmap(&none); }},
        {"Region", [&] { return KitSetRectRegion(&none, &r); }},
        {"Trim", [&] { return KitTrimBitmap(&none, 0, 0, 1, 1); }},
        {"Convert", [&] { return KitConvertColorRes(&none, &none, 8, kit::ResOptimizedPalette); }},
        {"Combine dst", [&] { return KitCombineBitmap(&none, 0, 0, 1, 1, &ok, 0, 0, 0); }},
        {"Combine src", [&] { return KitCombineBitmap(&ok, 0, 0, 1, 1, &none, 0, 0, 0); }},
        {"Rotate", [&] { return KitRotateBitmap(&none, 9000, 1, 0); }},
        {"Resize", [&] { return KitResizeBitmap(&none, 4, 4, 0); }},
        {"Resample", [&] { return KitResampleBitmap(&none, 4, 4); }},
        {"Flip", [&] { return KitFlipBitmap(&none); }},
        {"Reverse", [&] { return KitReverseBitmap(&none); }},
        {"MinMax", [&] { return KitGetMinMaxValues(&none, &a, &c); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), kit::ErrBadBitmap) << name;
}

TEST(KernelBitmap, VersionInfo)
{
    kit::VersionInfo info;
    ASSERT_EQ(KitGetVersionInfo(&info), kit::Ok);
    EXPECT_FALSE(info.product.empty());
    EXPECT_GE(info.major, 1);
    EXPECT_FALSE(info.date.empty());
    EXPECT_EQ(KitGetVersionInfo(nullptr), kit::ErrBadParameter);
}

} // namespace

TEST(KernelBitmap, CopyRectAtWholeByteOffsetsKeepsBitsAndClearsThePadding)
{
    // Each left edge falls on a byte boundary: 8 and 16 bits at depth 1, and 2 and 4 pixels, or 1
    // and 2 bytes, at depth 4. No bits need shifting, but copying whole bytes would bring along
    // source pixels beyond the right edge.
    struct Case {
        int bpp, left, width;
    } cases[] = {{1, 8, 11}, {1, 16, 8}, {1, 0, 21}, {4, 2, 5}, {4, 4, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits from " << c.left << ", " << c.width << " wide");
        KitBitmap src = make(29, 3, c.bpp);
        const std::uint32_t mask = (1u << c.bpp) - 1;
        paintRaw(src, [&](int x, int y) { return std::uint32_t(x * 5 + y * 3 + 1) & mask; });
        KitBitmap part;
        ASSERT_EQ(KitCopyBitmapRect(&part, &src, c.left, 1, c.width, 2), kit::Ok);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(at(part, x, y), at(src, x + c.left, y + 1)) << x << "," << y;
            const int bits = c.width * c.bpp;
            // Without a remainder the last pixel fills its byte and there are no leftover bits to
            // test. For 11 bits the remainder is 3, so the low 5 bits of byte 1, mask 0x1F, must
            // be zero.
            if (bits % 8) {
                EXPECT_EQ(part.row(y)[bits / 8] & (0xFF >> (bits % 8)), 0);
            }
        }
    }
}
