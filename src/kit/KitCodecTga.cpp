// Targa files: colour-mapped, true-colour (15/16, 24, 32 bits) and grey, plain or
// run-length coded on read; written plain, so that palettes and RGB555 stay exact.
#include "KitCodec.h"
#include "KitFileFormats.h"
#include "KitInternal.h"

#include <algorithm>
#include <cstring>

namespace kitcodec {
namespace {

// Converts between Targa bytes in memory and bitmaps. Parse reads and checks the 18-byte header,
// and Depth turns it into a bitmap depth, so that TgaInfo and TgaLoad agree on both. TgaLoad steps
// over the image id, reads the colour map, then expands one line at a time and places it by the
// orientation bits before it attaches a palette or grey ramp. TgaSave builds the file in the
// caller's vector, top row first and without run-length coding. It picks grey, mapped or
// true-colour from the depth and the palette.
struct TgaHeader {
    int idLength, mapType, type, mapFirst, mapLength, mapBits, width, height, depth, descriptor;
};

unsigned U16(const std::uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

int Parse(std::span<const std::uint8_t> f, TgaHeader& h)
{
    if (f.size() < 18)
        return kit::ErrFileFormat;
    // Filled by position, so these values must keep the order in which the struct declares its
    // members.
    h = {f[0], f[1], f[2], int(U16(&f[3])), int(U16(&f[5])), f[7], int(U16(&f[12])), int(U16(&f[14])), f[16], f[17]};
    const int base = h.type & 7;
    // The low three bits name the kind and bit 3 the run-length coding, which leaves types 1, 2,
    // 3, 9, 10 and 11. A type of 0x12 has a valid kind but fails on its extra bit.
    if ((base != 1 && base != 2 && base != 3) || (h.type & ~0xB) != 0)
        return kit::ErrFileFormat;
    if (h.width == 0 || h.height == 0)
        return kit::ErrBadSize;
    // An index is one byte, so a map that reaches past entry 255 is refused. The offset counts
    // too: a first entry of 200 with 100 entries fails.
    if (base == 1 && (h.mapType != 1 || h.depth != 8 || h.mapFirst + h.mapLength > 256))
        return kit::ErrSubType;
    if (base == 2 && h.depth != 15 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return kit::ErrSubType;
    if (base == 3 && h.depth != 8)
        return kit::ErrSubType;
    // Tested for true-colour files as well, because TgaLoad needs the entry size to step over a
    // map it will not use.
    if (h.mapType == 1 && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)
        return kit::ErrFileFormat;
    return kit::Ok;
}

// The depth follows the end of the map, not its length: 4 entries that start at 10 end at 14 and
// give 4 bits. True-colour of 15 bits is reported as 16.
int Depth(const TgaHeader& h)
{
    // Small colour maps load at the palette depth they fit.
    if ((h.type & 7) == 1)
        return h.mapFirst + h.mapLength <= 2 ? 1 : h.mapFirst + h.mapLength <= 16 ? 4 : 8;
    if ((h.type & 7) == 3)
        return 8;
    return h.depth <= 16 ? 16 : h.depth;
}

} // namespace

int TgaInfo(std::span<const std::uint8_t> file, PageInfo& info)
{
    TgaHeader h;
    if (int rc = Parse(file, h); rc != kit::Ok)
        return rc;
    info = {};
    info.width = h.width;
    info.height = h.height;
    info.bitsPerPixel = Depth(h);
    info.format = kit::FormatTga;
    info.gray = (h.type & 7) == 3;
    return kit::Ok;
}

int TgaLoad(std::span<const std::uint8_t> f, KitBitmap& bitmap, const Progress& progress)
{
    TgaHeader h;
    if (int rc = Parse(f, h); rc != kit::Ok)
        return rc;
    const int bpp = Depth(h);
    std::size_t at = 18 + std::size_t(h.idLength);
    std::vector<KitRgbQuad> palette;
    if (h.mapType == 1) {
        // Rounds up to whole bytes, so entries of 15 and 16 bits both take 2.
        const std::size_t entry = std::size_t((h.mapBits + 7) / 8);
        if (at + entry * std::size_t(h.mapLength) > f.size())
            return kit::ErrFileRead;
        palette.assign(std::size_t(std::min(256, h.mapFirst + h.mapLength)), {});
        for (int i = 0; i < h.mapLength; ++i, at += entry) {
            // A true-colour file may carry a longer map. Entries past 255 are not stored, but the
            // loop still moves `at` over them, so that the pixels are found behind the map.
            if (h.mapFirst + i >= 256)
                continue;
            const std::uint8_t* p = &f[at];
            KitRgbQuad q{};
            if (entry == 2) {
                const unsigned v = U16(p);
                // Repeats the top bits below, so the range is filled: 31 becomes 255 and 16
                // becomes 132.
                auto five = [](unsigned c) { return std::uint8_t((c << 3) | (c >> 2)); };
                q = {five(v & 31), five((v >> 5) & 31), five((v >> 10) & 31), 0};
            } else {
                q = {p[0], p[1], p[2], 0};
            }
            palette[std::size_t(h.mapFirst + i)] = q;
        }
    }
    const int pixelBytes = (h.depth + 7) / 8;
    const bool rle = (h.type & 8) != 0;
    // Has to precede the unsigned subtraction below, which would wrap to a huge number if `at`
    // were past the end.
    if (at > f.size())
        return kit::ErrFileRead; // an image id longer than the file
    if (!rle && f.size() - at < std::size_t(h.width) * std::size_t(h.height) * std::size_t(pixelBytes))
        return kit::ErrFileRead; // before allocating for pixels that are not there
    KitBitmap b;
    if (int rc = AllocBitmap(b, h.width, h.height, bpp); rc != kit::Ok)
        return rc;
    const bool topDown = (h.descriptor & 0x20) != 0, rightToLeft = (h.descriptor & 0x10) != 0;
    std::vector<std::uint8_t> line(std::size_t(h.width) * std::size_t(pixelBytes));
    // Declared outside the row loop, together with `repeat` and `value`, so a packet may run on
    // from one line into the next.
    int packet = 0;     // pixels left in the current packet
    bool repeat = false;
    std::uint8_t value[4] = {};
    for (int n = 0; n < h.height; ++n) {
        for (int x = 0; x < h.width; ++x) {
            std::uint8_t* px = &line[std::size_t(x) * std::size_t(pixelBytes)];
            if (rle) {
                if (packet == 0) {
                    if (at >= f.size())
                        return kit::ErrFileRead;
                    // The top bit marks a repeated pixel and the rest is the count less one: 0x84
                    // repeats one pixel 5 times, 0x02 announces 3 separate pixels.
                    repeat = (f[at] & 0x80) != 0;
                    packet = (f[at] & 0x7F) + 1;
                    ++at;
                    if (repeat) {
                        if (at + std::size_t(pixelBytes) > f.size())
                            return kit::ErrFileRead;
                        std::memcpy(value, &f[at], std::size_t(pixelBytes));
                        at += std::size_t(pixelBytes);
                    }
                }
                --packet;
                if (repeat) {
                    std::memcpy(px, value, std::size_t(pixelBytes));
                    continue;
                }
            }
            // Reached by plain files and by packets of separate pixels; both take the next pixel
            // from the data.
            if (at + std::size_t(pixelBytes) > f.size())
                return kit::ErrFileRead;
            std::memcpy(px, &f[at], std::size_t(pixelBytes));
            at += std::size_t(pixelBytes);
        }
        // `n` counts lines in file order and `y` is the row in the bitmap. A bottom-up file of 100
        // lines puts its first line in row 99, and progress then gets falling row numbers.
        const int y = topDown ? n : h.height - 1 - n;
        std::uint8_t* out = b.row(y);
        for (int x = 0; x < h.width; ++x) {
            const int sx = rightToLeft ? h.width - 1 - x : x;
            const std::uint8_t* in = &line[std::size_t(sx) * std::size_t(pixelBytes)];
            // Mapped pixels are a byte each in the file and are packed here to 1 or 4 bits,
            // masking off higher index bits. The OR relies on rows that start zeroed.
            switch (bpp) {
            case 1:
                if (in[0] & 1)
                    out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                break;
            case 4:
                out[x >> 1] |= std::uint8_t((x & 1) ? (in[0] & 15) : (in[0] & 15) << 4);
                break;
            case 8:
                out[x] = in[0];
                break;
            case 16:
                out[2 * x] = in[0];
                // Clears the top bit, so that just the three 5-bit colours remain.
                out[2 * x + 1] = in[1] & 0x7F;
                break;
            default:
                std::memcpy(out + x * (bpp / 8), in, std::size_t(bpp / 8));
            }
        }
        if (!progress.row(y))
            return kit::ErrUserCancel;
    }
    // A map read from a true-colour file is dropped here, as bitmaps above 8 bits get no palette.
    if ((h.type & 7) == 3) {
        SetGrayRamp(b);
    } else if (bpp <= 8) {
        b.palette = std::move(palette);
        CompletePalette(b);
    }
    bitmap = std::move(b);
    return kit::Ok;
}

int TgaSave(const KitBitmap& source, std::vector<std::uint8_t>& o)
{
    KitBitmap converted;
    const KitBitmap* b = &source;
    // Deep grey is reduced to 8 bits, the one grey depth that Parse accepts.
    if (source.bitsPerPixel == 16 && source.gray) {
        if (int rc = ConvertDepth(source, 8, converted); rc != kit::Ok)
            return rc;
        b = &converted;
    }
    if (b->width > 0xFFFF || b->height > 0xFFFF)
        return kit::ErrBadSize;
    const int bpp = b->bitsPerPixel;
    // Ramps of 1 or 4 bits are written as mapped instead, which lets Depth give them back at their
    // own depth: maps of 2 and 16 entries load as 1 and 4 bits.
    const bool gray = bpp == 8 && kit::detail::paletteIsRamp(b->palette, 8);
    const bool mapped = bpp <= 8 && !gray;
    const int entries = mapped ? 1 << bpp : 0;
    o.assign(18, 0);
    o[1] = mapped ? 1 : 0;
    o[2] = mapped ? 1 : gray ? 3 : 2;
    // The count needs both bytes: 256 entries are stored as 0 and 1.
    o[5] = std::uint8_t(entries);
    o[6] = std::uint8_t(entries >> 8);
    o[7] = mapped ? 24 : 0;
    o[12] = std::uint8_t(b->width);
    o[13] = std::uint8_t(b->width >> 8);
    o[14] = std::uint8_t(b->height);
    o[15] = std::uint8_t(b->height >> 8);
    o[16] = std::uint8_t(bpp <= 8 ? 8 : bpp);
    o[17] = std::uint8_t(0x20 | (bpp == 32 ? 8 : 0)); // rows top-down; 8 alpha bits at 32
    for (int i = 0; i < entries; ++i) {
        // The map has the full count announced in the header, even when the palette is shorter.
        const KitRgbQuad q = i < int(b->palette.size()) ? b->palette[i] : KitRgbQuad{};
        o.insert(o.end(), {q.blue, q.green, q.red});
    }
    const int pixelBytes = bpp <= 8 ? 1 : bpp / 8;
    o.reserve(o.size() + std::size_t(b->width) * std::size_t(b->height) * std::size_t(pixelBytes));
    for (int y = 0; y < b->height; ++y) {
        const std::uint8_t* in = b->row(y);
        for (int x = 0; x < b->width; ++x) {
            // Depths of 1 and 4 bits are spread to one index per byte, since Parse takes mapped
            // pixels of 8 bits only. The default case copies 16 and 24 bits as they are.
            switch (bpp) {
            case 1: o.push_back(std::uint8_t((in[x >> 3] >> (7 - (x & 7))) & 1)); break;
            case 4: o.push_back(std::uint8_t((x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4)); break;
            case 8: o.push_back(in[x]); break;
            case 32: o.insert(o.end(), {in[4 * x], in[4 * x + 1], in[4 * x + 2], 255}); break; // opaque
            default: o.insert(o.end(), in + x * pixelBytes, in + (x + 1) * pixelBytes);
            }
        }
    }
    return kit::Ok;
}

} // namespace kitcodec
