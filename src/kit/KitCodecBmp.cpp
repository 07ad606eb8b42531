// Windows and OS/2 bitmap files. Reads 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, bit
// fields and the OS/2 1.x and 2.x headers; writes 1, 4, 8, 16 (RGB555), 24 and 32 bits,
// RLE for 4 and 8 bits and the two OS/2 headers.
#include "KitCodec.h"
#include "KitFileFormats.h"
#include "KitInternal.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kitcodec {
namespace {

// Converts between bitmap files held in memory and KitBitmap records. ParseHeader checks the
// headers and reduces their variants to one Header with absolute offsets; BmpInfo and BmpLoad both
// start from it. BmpLoad then decodes runs through DecodeRle, copies rows whose layout already
// matches the record, or expands bit fields, and hands over the result only when all of it
// succeeded. BmpSave goes the other way, appending rows behind a zeroed header and filling in the
// sizes once they are known.
constexpr std::uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiAlphaBitfields = 6;

// Assembled byte by byte, so neither alignment nor the host's byte order matters. The caller makes
// sure the bytes exist.
std::uint32_t U16(const std::uint8_t* p) { return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8); }
std::uint32_t U32(const std::uint8_t* p) { return U16(p) | (U16(p + 2) << 16); }

// Holds usable values only after ParseHeader has returned Ok.
struct Header {
    int format = kit::FormatBmp;
    // 64 bits, so that negating the lowest 32-bit height and multiplying width by depth cannot
    // overflow.
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int fileBpp = 0;           // bits per pixel in the file
    // Differs from fileBpp only for 16-bit files whose masks are not RGB555; those load as 24
    // bits.
    int bpp = 0;               // depth of the loaded record
    std::uint32_t compression = BiRgb;
    std::uint32_t masks[3] = {0, 0, 0}; // red, green, blue
    // While parsing, this first holds just the size of masks standing between header and palette;
    // ParseHeader then adds the rest to make it a file offset.
    std::size_t paletteOffset = 0;
    int paletteEntrySize = 4;
    std::size_t paletteCount = 0;
    std::size_t dataOffset = 0;
};

// The test for 0 matters because countr_zero(0) is 32, too large a shift for a 32-bit value.
int MaskShift(std::uint32_t m) { return m ? std::countr_zero(m) : 0; }
int MaskBits(std::uint32_t m) { return m ? std::popcount(m) : 0; }

int ParseHeader(std::span<const std::uint8_t> f, Header& h)
{
    // 26 bytes are the 14-byte file header plus the smallest info header of 12, which also makes
    // the subtraction below unable to wrap.
    if (f.size() < 26 || f[0] != 'B' || f[1] != 'M')
        return kit::ErrFileFormat;
    const std::uint32_t headerSize = U32(&f[14]);
    if (headerSize < 12 || headerSize > f.size() - 14)
        return kit::ErrFileFormat;
    const std::uint8_t* p = &f[14];
    if (headerSize == 12) {
        h.format = kit::FormatOs2Bmp;
        h.width = U16(p + 4);
        h.height = std::int16_t(U16(p + 6));
        h.fileBpp = int(U16(p + 10));
        h.paletteEntrySize = 3;
    } else {
        // The bit count ends at byte 16 of the header, so lengths 13 to 15 cannot hold it.
        if (headerSize < 16)
            return kit::ErrFileFormat;
        h.width = std::int32_t(U32(p + 4));
        h.height = std::int32_t(U32(p + 8));
        h.fileBpp = int(U16(p + 14));
        // Shorter headers are valid and leave the fields they lack at their defaults.
        if (headerSize >= 20)
            h.compression = U32(p + 16);
        if (headerSize >= 36)
            h.paletteCount = U32(p + 32);
        if (headerSize == 16 || headerSize == 64)
            h.format = kit::FormatOs2Bmp2;
        // Has to come before the bit-field branch: compression 3 means something else in these
        // files and would be taken for masks.
        if (h.format == kit::FormatOs2Bmp2 && h.compression > BiRle4)
            return kit::ErrCompression; // OS/2 Huffman and RLE24
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    // The upper bounds keep both values within int and the later size products well within 64
    // bits.
    if (h.width <= 0 || h.height <= 0 || h.width > 0x7FFFFFF || h.height > 0x7FFFFFF)
        return kit::ErrBadSize;
    if (h.compression == BiRle8 || h.compression == BiRle4) {
        // Run-length data is accepted only bottom-up and only at the depth that its compression
        // code implies.
        if (h.topDown || h.fileBpp != (h.compression == BiRle8 ? 8 : 4))
            return kit::ErrFileFormat;
        h.format = kit::FormatBmpRle;
    } else if (h.compression == BiBitfields || h.compression == BiAlphaBitfields) {
        if (h.fileBpp != 16 && h.fileBpp != 32)
            return kit::ErrFileFormat;
        std::size_t at = 14 + headerSize;
        if (headerSize >= 52)
            at = 14 + 40; // the masks are part of the larger headers
        if (at + 12 > f.size())
            return kit::ErrFileFormat;
        for (int i = 0; i < 3; ++i)
            h.masks[i] = U32(&f[at + 4 * std::size_t(i)]);
        // After a 40-byte header the masks stand between header and palette and push the palette
        // back by 12 or 16 bytes.
        if (headerSize < 52)
            h.paletteOffset = 12 + (h.compression == BiAlphaBitfields ? 4 : 0);
        // Each mask must be one unbroken run of 1 to 8 bits. 0x7E0 shifts down to 0x3F, which is
        // (1 << 6) - 1, and passes; 0x5 has two bits set but is not 3, and fails. Expand relies on
        // this.
        for (auto m : h.masks)
            if (m == 0 || MaskBits(m) > 8 || (m >> MaskShift(m)) != ((1u << MaskBits(m)) - 1))
                return kit::ErrFileFormat;
    } else if (h.compression != BiRgb) {
        return kit::ErrCompression;
    }
    switch (h.fileBpp) {
    case 1: case 4: case 8: case 24:
        h.bpp = h.fileBpp;
        break;
    case 16:
        // The record's 16-bit form is RGB555, so a 5-6-5 file goes to 24 bits to keep its sixth
        // green bit.
        h.bpp = (h.compression == BiRgb || (h.masks[0] == 0x7C00 && h.masks[1] == 0x3E0 && h.masks[2] == 0x1F)) ? 16 : 24;
        break;
    case 32:
        h.bpp = 32;
        break;
    default:
        return kit::ErrSubType;
    }
    h.paletteOffset += 14 + headerSize;
    if (h.fileBpp <= 8) {
        const std::size_t full = std::size_t(1) << h.fileBpp;
        // A count of 0 means a full palette, and larger counts are cut to what the depth can
        // index.
        if (h.paletteCount == 0 || h.paletteCount > full)
            h.paletteCount = full;
    } else {
        h.paletteCount = 0;
    }
    const std::size_t paletteEnd = h.paletteOffset + h.paletteCount * std::size_t(h.paletteEntrySize);
    h.dataOffset = U32(&f[10]);
    // An offset inside the headers or palette, or past the end of the file, is also replaced by
    // the palette's end. With the check below, dataOffset never exceeds the file size.
    if (h.dataOffset < paletteEnd || h.dataOffset >= f.size())
        h.dataOffset = paletteEnd; // some writers leave the offset at 0
    if (paletteEnd > f.size())
        return kit::ErrFileFormat;
    return kit::Ok;
}

// Scales one masked channel to 8 bits. Five bits holding 16 are repeated to 528 and shifted right
// by 2, giving 132, while 31 becomes 1023 and then 255. An empty mask would keep the loop from
// advancing; ParseHeader refuses those.
int Expand(unsigned v, std::uint32_t mask)
{
    const int bits = MaskBits(mask);
    unsigned c = (v & mask) >> MaskShift(mask);
    if (bits >= 8)
        return int(c >> (bits - 8));
    // Replicate the high bits so that full scale stays full scale.
    unsigned out = 0;
    for (int have = 0; have < 8; have += bits)
        out = (out << bits) | c;
    return int((out >> (((8 + bits - 1) / bits) * bits - 8)) & 255);
}

// Run-length data, bottom-up. Pixels a delta or an early end skip stay 0.
int DecodeRle(std::span<const std::uint8_t> f, const Header& h, KitBitmap& b, const Progress& progress)
{
    const bool four = h.compression == BiRle4;
    std::size_t i = h.dataOffset;
    std::int64_t x = 0, line = 0;
    const std::int64_t w = h.width, hgt = h.height;
    // Pixels outside the image are dropped, though x still advances. The 4-bit case only ORs its
    // nibble in, so it depends on the rows starting out zeroed.
    auto put = [&](int v) {
        if (x < w && line < hgt) {
            std::uint8_t* r = b.row(int(hgt - 1 - line));
            if (four)
                r[x >> 1] |= std::uint8_t((x & 1) ? (v & 15) : (v << 4));
            else
                r[x] = std::uint8_t(v);
        }
        ++x;
    };
    // Reports each finished row once; moves beyond the last row report nothing.
    auto nextLine = [&]() -> bool {
        if (line < hgt && !progress.row(int(hgt - 1 - line)))
            return false;
        ++line;
        x = 0;
        return true;
    };
    while (line < hgt) {
        if (i + 1 >= f.size())
            return kit::ErrFileRead; // the data stops before its end mark
        const unsigned n = f[i], v = f[i + 1];
        i += 2;
        // An encoded run. At 4 bits the two nibbles alternate: the bytes 05 12 give 1, 2, 1, 2, 1.
        if (n > 0) {
            for (unsigned k = 0; k < n && x < w; ++k)
                put(four ? ((k & 1) ? (v & 15) : (v >> 4)) : int(v));
            continue;
        }
        // A zero count starts an escape: 0 ends the line, 1 ends the image, 2 moves the position,
        // and 3 or more is that many literal pixels.
        if (v == 0) {
            if (!nextLine())
                return kit::ErrUserCancel;
        } else if (v == 1) {
            break;
        } else if (v == 2) {
            if (i + 1 >= f.size())
                return kit::ErrFileRead;
            const unsigned dx = f[i], dy = f[i + 1];
            i += 2;
            // Going down row by row through nextLine keeps progress complete; since it resets x,
            // the column is put back each time.
            for (unsigned k = 0; k < dy; ++k) {
                const std::int64_t keepX = x;
                if (!nextLine())
                    return kit::ErrUserCancel;
                x = keepX;
            }
            x += dx;
        } else {
            const std::size_t bytes = four ? (v + 1) / 2 : v;
            if (i + bytes > f.size())
                return kit::ErrFileRead;
            for (unsigned k = 0; k < v; ++k)
                put(four ? ((k & 1) ? (f[i + k / 2] & 15) : (f[i + k / 2] >> 4)) : int(f[i + k]));
            // Literal data is padded to an even length: five 4-bit pixels take 3 bytes, and 4 are
            // skipped.
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    // Rows left after an early end mark are still reported, so progress covers the full height.
    while (line < hgt)
        if (!nextLine())
            return kit::ErrUserCancel;
    return kit::Ok;
}

// Overwrites bytes that must already exist; the vector does not grow here.
void PutU16(std::vector<std::uint8_t>& o, std::size_t at, std::uint32_t v)
{
    o[at] = std::uint8_t(v);
    o[at + 1] = std::uint8_t(v >> 8);
}
void PutU32(std::vector<std::uint8_t>& o, std::size_t at, std::uint32_t v)
{
    PutU16(o, at, v & 0xFFFF);
    PutU16(o, at + 2, v >> 16);
}

// One row as runs of equal pixels, then the end-of-line escape.
void EncodeRleRow(const KitBitmap& b, int y, bool four, std::vector<std::uint8_t>& o)
{
    const std::uint8_t* r = b.row(y);
    auto px = [&](int x) { return four ? ((x & 1) ? (r[x >> 1] & 15) : (r[x >> 1] >> 4)) : r[x]; };
    for (int x = 0; x < b.width;) {
        const int v = px(x);
        int n = 1;
        // The count is a single byte, so a run of 300 equal pixels becomes one of 255 and one of
        // 45.
        while (x + n < b.width && n < 255 && px(x + n) == v)
            ++n;
        o.push_back(std::uint8_t(n));
        // At 4 bits the value fills both nibbles, because the decoder alternates between them: 3
        // is written as 0x33.
        o.push_back(std::uint8_t(four ? (v << 4) | v : v));
        x += n;
    }
    o.push_back(0);
    o.push_back(0);
}

} // namespace

int BmpInfo(std::span<const std::uint8_t> file, PageInfo& info)
{
    Header h;
    if (int rc = ParseHeader(file, h); rc != kit::Ok)
        return rc;
    info = {};
    info.width = int(h.width);
    info.height = int(h.height);
    info.bitsPerPixel = h.bpp;
    info.format = h.format;
    info.pageCount = 1;
    if (h.bpp <= 8) {
        // Sized for the full depth, so entries the file does not have count as black in the ramp
        // test.
        std::vector<KitRgbQuad> pal(std::size_t(1) << h.bpp);
        for (std::size_t k = 0; k < h.paletteCount; ++k) {
            const std::uint8_t* q = &file[h.paletteOffset + k * std::size_t(h.paletteEntrySize)];
            pal[k] = {q[0], q[1], q[2], 0};
        }
        info.gray = kit::detail::paletteIsRamp(pal, h.bpp);
    }
    return kit::Ok;
}

int BmpLoad(std::span<const std::uint8_t> f, KitBitmap& b, const Progress& progress)
{
    Header h;
    if (int rc = ParseHeader(f, h); rc != kit::Ok)
        return rc;
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, so 16 bytes. The size check
    // below lets the last row go without its padding.
    const std::int64_t stride = ((h.width * h.fileBpp + 31) / 32) * 4;
    const bool rle = h.compression == BiRle8 || h.compression == BiRle4;
    // Uncompressed rows must all be there before we allocate for them.
    if (!rle && std::int64_t(f.size() - h.dataOffset) < stride * (h.height - 1) + (h.width * h.fileBpp + 7) / 8)
        return kit::ErrFileRead;
    // Loading into a local record leaves the caller's bitmap as it was on an error or a cancel.
    KitBitmap out;
    if (int rc = AllocBitmap(out, int(h.width), int(h.height), h.bpp); rc != kit::Ok)
        return rc;
    if (h.bpp <= 8) {
        out.palette.assign(h.paletteCount, {});
        for (std::size_t k = 0; k < h.paletteCount; ++k) {
            const std::uint8_t* q = &f[h.paletteOffset + k * std::size_t(h.paletteEntrySize)];
            out.palette[k] = {q[0], q[1], q[2], 0};
        }
        CompletePalette(out);
    }
    if (rle) {
        if (int rc = DecodeRle(f, h, out, progress); rc != kit::Ok)
            return rc;
    } else {
        const bool bitfields = h.compression == BiBitfields || h.compression == BiAlphaBitfields;
        for (std::int64_t line = 0; line < h.height; ++line) {
            // The record is top-down, so the first row of a bottom-up file goes to y = height - 1.
            const int y = int(h.topDown ? line : h.height - 1 - line);
            const std::uint8_t* in = &f[h.dataOffset + std::size_t(line * stride)];
            std::uint8_t* r = out.row(y);
            // Without masks, or with RGB555 masks, the file's bytes already have the record's
            // layout and can be copied.
            if (!bitfields || (h.fileBpp == 16 && h.bpp == 16)) {
                std::memcpy(r, in, std::size_t((h.width * h.fileBpp + 7) / 8));
                if (h.fileBpp == 16)
                    for (int x = 0; x < out.width; ++x)
                        r[2 * x + 1] &= 0x7F; // the unused top bit
                // Ten 1-bit pixels leave a tail of 2, so the last byte is masked with 0xC0.
                const int tail = int((h.width * h.fileBpp) & 7);
                if (tail) // bits past the last pixel are padding, kept 0
                    r[(h.width * h.fileBpp) / 8] &= std::uint8_t(0xFF << (8 - tail));
            } else {
                const int step = h.fileBpp / 8, outStep = h.bpp / 8;
                for (int x = 0; x < out.width; ++x) {
                    const unsigned v = step == 2 ? U16(in + 2 * x) : U32(in + 4 * x);
                    // The record stores blue first while the masks are ordered red, green, blue,
                    // hence the reversed indices.
                    r[outStep * x] = std::uint8_t(Expand(v, h.masks[2]));
                    r[outStep * x + 1] = std::uint8_t(Expand(v, h.masks[1]));
                    r[outStep * x + 2] = std::uint8_t(Expand(v, h.masks[0]));
                }
            }
            if (!progress.row(y))
                return kit::ErrUserCancel;
        }
    }
    b = std::move(out);
    return kit::Ok;
}

int BmpSave(const KitBitmap& b, int format, std::vector<std::uint8_t>& o)
{
    const int bpp = b.bitsPerPixel;
    const bool os2 = format == kit::FormatOs2Bmp || format == kit::FormatOs2Bmp2;
    const bool rle = format == kit::FormatBmpRle;
    // Refuses depths the chosen format has no form for here; 16-bit grey words would be read back
    // as RGB555 colour.
    if ((rle && bpp != 4 && bpp != 8) || (os2 && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24)
        || (bpp == 16 && b.gray))
        return kit::ErrBadBpp;
    // The 12-byte header has 16-bit fields, and ParseHeader reads its height as signed, so the
    // height stops at 0x7FFF.
    if (format == kit::FormatOs2Bmp && (b.width > 0xFFFF || b.height > 0x7FFF))
        return kit::ErrBadSize;
    const std::uint32_t headerSize = format == kit::FormatOs2Bmp ? 12 : format == kit::FormatOs2Bmp2 ? 64 : 40;
    const std::size_t entries = bpp <= 8 ? std::size_t(1) << bpp : 0;
    const std::size_t entrySize = format == kit::FormatOs2Bmp ? 3 : 4;
    // For example, a plain 8-bit file has its pixels at 14 + 40 + 256 * 4 = 1078.
    const std::size_t dataOffset = 14 + headerSize + entries * entrySize;
    // Zero-filled, so header fields and reserved palette bytes not set below are 0.
    o.assign(dataOffset, 0);
    o[0] = 'B';
    o[1] = 'M';
    PutU32(o, 10, std::uint32_t(dataOffset));
    PutU32(o, 14, headerSize);
    if (format == kit::FormatOs2Bmp) {
        PutU16(o, 18, std::uint32_t(b.width));
        PutU16(o, 20, std::uint32_t(b.height));
        PutU16(o, 22, 1);
        PutU16(o, 24, std::uint32_t(bpp));
    } else {
        PutU32(o, 18, std::uint32_t(b.width));
        PutU32(o, 22, std::uint32_t(b.height));
        PutU16(o, 26, 1);
        PutU16(o, 28, std::uint32_t(bpp));
        PutU32(o, 30, rle ? (bpp == 8 ? BiRle8 : BiRle4) : BiRgb);
        // The unit is pixels per metre: 72 / 0.0254 is about 2834.6.
        PutU32(o, 38, 2835); // 72 dpi
        PutU32(o, 42, 2835);
        PutU32(o, 46, std::uint32_t(entries));
    }
    for (std::size_t k = 0; k < entries; ++k) {
        // A palette shorter than the depth allows is filled up with black.
        const KitRgbQuad q = k < b.palette.size() ? b.palette[k] : KitRgbQuad{};
        std::uint8_t* d = &o[14 + headerSize + k * entrySize];
        d[0] = q.blue;
        d[1] = q.green;
        d[2] = q.red;
    }
    const std::size_t used = (std::size_t(b.width) * std::size_t(bpp) + 7) / 8;
    const std::size_t stride = std::size_t(KitBytesPerLine(b.width, bpp));
    for (int y = b.height - 1; y >= 0; --y) {
        if (rle) {
            EncodeRleRow(b, y, bpp == 4, o);
            continue;
        }
        const std::size_t at = o.size();
        // Growing by the whole stride with zeros supplies the row padding; only the used bytes are
        // copied over it.
        o.resize(at + stride, 0);
        std::memcpy(&o[at], b.row(y), used);
        if (bpp == 1 && (b.width & 7)) // padding bits are written as 0
            o[at + used - 1] &= std::uint8_t(0xFF << (8 - (b.width & 7)));
        if (bpp == 4 && (b.width & 1))
            o[at + used - 1] &= 0xF0;
        if (bpp == 32)
            for (int x = 0; x < b.width; ++x)
                o[at + 4 * std::size_t(x) + 3] = 0;
    }
    if (rle) {
        // The end-of-image mark follows the last row's own end-of-line mark.
        o.push_back(0);
        o.push_back(1);
        PutU32(o, 34, std::uint32_t(o.size() - dataOffset));
    } else if (format != kit::FormatOs2Bmp) {
        // The 12-byte header has no image size field; there, offset 34 already belongs to the
        // palette or the pixels.
        PutU32(o, 34, std::uint32_t(o.size() - dataOffset));
    }
    // Written last, because the length of run-length data is known only after encoding.
    PutU32(o, 2, std::uint32_t(o.size()));
    return kit::Ok;
}

} // namespace kitcodec
