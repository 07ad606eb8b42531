// ZSoft PCX: 1 bit, 4 bits as four bit planes (or one plane of nibbles), 8 bits with the
// 256-colour palette at the end, and 24 bits as three colour planes.
#include "KitCodec.h"
#include "KitFileFormats.h"

#include <algorithm>
#include <cstring>

namespace kitcodec {
namespace {

// Turns run-length coded or plain plane images into packed bitmap rows with blue first, and back
// again. PcxInfo and PcxLoad both begin with Parse, which checks the 128-byte header and settles
// the bitmap depth; the load then decodes one whole line of planes at a time into a buffer and
// interleaves it into the row. ReadPalette follows the pixels in a load, but PcxInfo runs it too,
// since the grey flag depends on the colours. PcxSave goes the other way, filling a line buffer
// plane by plane and handing it to Encode. The caller's bitmap is replaced only once a load has
// succeeded.
unsigned U16(const std::uint8_t* p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

// The first two and planeBytes describe the layout in the file, while bpp is the depth of the
// bitmap it becomes: 8 bits in 3 planes gives a bpp of 24.
struct PcxHeader {
    int bitsPerPlane = 0, planes = 0, width = 0, height = 0, planeBytes = 0, bpp = 0;
};

int Parse(std::span<const std::uint8_t> f, PcxHeader& h)
{
    // The size test must come first, because the reads below go up to byte 67 without checks of
    // their own.
    if (f.size() < 128 || f[0] != 0x0A || f[2] > 1)
        return kit::ErrFileFormat;
    h.bitsPerPlane = f[3];
    h.planes = f[65];
    const int xmin = int(U16(&f[4])), ymin = int(U16(&f[6])), xmax = int(U16(&f[8])), ymax = int(U16(&f[10]));
    // The corners are inclusive: xmin 0 and xmax 639 make a width of 640. A maximum below the
    // minimum gives zero or less and is refused as a bad size.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    h.planeBytes = int(U16(&f[66]));
    if (h.width <= 0 || h.height <= 0)
        return kit::ErrBadSize;
    // These are the layouts PcxLoad can unpack. With four planes of 8 bits the fourth is decoded
    // but not used, so the bitmap still has 24 bits.
    if (h.bitsPerPlane == 1 && h.planes == 1)
        h.bpp = 1;
    else if ((h.bitsPerPlane == 1 && h.planes == 4) || (h.bitsPerPlane == 4 && h.planes == 1))
        h.bpp = 4;
    else if (h.bitsPerPlane == 8 && h.planes == 1)
        h.bpp = 8;
    else if (h.bitsPerPlane == 8 && (h.planes == 3 || h.planes == 4))
        h.bpp = 24;
    else
        return kit::ErrSubType;
    // A plane line must hold the full width, or the unpacking loops would run into the next plane:
    // 10 pixels at 1 bit do not fit a planeBytes of 1.
    if (h.planeBytes * 8 < h.width * h.bitsPerPlane)
        return kit::ErrFileFormat;
    return kit::Ok;
}

// The palette of a 1-, 4- or 8-bit file into `b`, completed, with its grey flag.
int ReadPalette(std::span<const std::uint8_t> f, const PcxHeader& h, KitBitmap& b)
{
    if (h.bpp == 8) {
        // The 256-colour palette follows a 12 at the very end.
        if (f.size() < 128 + 769 || f[f.size() - 769] != 12)
            return kit::ErrFileRead;
        b.palette.resize(256);
        const std::uint8_t* p = &f[f.size() - 768];
        for (int i = 0; i < 256; ++i)
            b.palette[i] = {p[3 * i + 2], p[3 * i + 1], p[3 * i], 0};
    } else {
        // Here the palette has 2 or 16 entries starting at byte 16. Sixteen of them end at byte
        // 63, inside the header whose size Parse has checked.
        b.palette.resize(std::size_t(1) << h.bpp);
        bool any = false;
        for (std::size_t i = 0; i < b.palette.size(); ++i) {
            b.palette[i] = {f[16 + 3 * i + 2], f[16 + 3 * i + 1], f[16 + 3 * i], 0};
            any = any || f[16 + 3 * i] || f[16 + 3 * i + 1] || f[16 + 3 * i + 2];
        }
        if (!any) // writers that leave the header palette empty mean black and white, or grey
            SetGrayRamp(b);
    }
    CompletePalette(b);
    return kit::Ok;
}

} // namespace

int PcxInfo(std::span<const std::uint8_t> file, PageInfo& info)
{
    PcxHeader h;
    if (int rc = Parse(file, h); rc != kit::Ok)
        return rc;
    info = {};
    info.width = h.width;
    info.height = h.height;
    info.bitsPerPixel = h.bpp;
    info.format = kit::FormatPcx;
    // A scratch bitmap with just a depth is enough to get the grey flag from ReadPalette. An 8-bit
    // file without its palette therefore fails here just as it does in PcxLoad.
    if (h.bpp <= 8) {
        KitBitmap palette;
        palette.bitsPerPixel = h.bpp;
        if (int rc = ReadPalette(file, h, palette); rc != kit::Ok)
            return rc;
        info.gray = palette.gray;
    }
    return kit::Ok;
}

int PcxLoad(std::span<const std::uint8_t> f, KitBitmap& bitmap, const Progress& progress)
{
    PcxHeader h;
    if (int rc = Parse(f, h); rc != kit::Ok)
        return rc;
    const bool rle = f[2] == 1;
    const std::size_t lineBytes = std::size_t(h.planeBytes) * std::size_t(h.planes);
    // Every coded byte gives at most 63 bytes: a shorter file cannot hold the picture.
    if ((f.size() - 128) * (rle ? 63 : 1) < lineBytes * std::size_t(h.height))
        return kit::ErrFileRead;
    KitBitmap b;
    if (int rc = AllocBitmap(b, h.width, h.height, h.bpp); rc != kit::Ok)
        return rc;
    std::vector<std::uint8_t> line(lineBytes);
    std::size_t at = 128;
    for (int y = 0; y < h.height; ++y) {
        // A line ends when the buffer is full, not at a mark in the data. What a run has left over
        // at that point is dropped, and the next line starts with a new code.
        for (std::size_t k = 0; k < lineBytes;) {
            if (at >= f.size())
                return kit::ErrFileRead;
            std::uint8_t v = f[at++];
            std::size_t count = 1;
            // With both top bits set, the low six are a count and the next byte is the value: C5
            // 07 gives five bytes of 7. Other bytes stand for themselves.
            if (rle && (v & 0xC0) == 0xC0) {
                count = v & 0x3F;
                if (at >= f.size())
                    return kit::ErrFileRead;
                v = f[at++];
            }
            for (; count > 0 && k < lineBytes; --count)
                line[k++] = v;
        }
        std::uint8_t* out = b.row(y);
        const std::uint8_t* in = line.data();
        const std::size_t pb = std::size_t(h.planeBytes);
        // The planes come as red, green, blue, so the third one supplies the first byte of a
        // pixel.
        if (h.bpp == 24) {
            for (int x = 0; x < h.width; ++x) {
                out[3 * x] = in[2 * pb + std::size_t(x)];
                out[3 * x + 1] = in[pb + std::size_t(x)];
                out[3 * x + 2] = in[std::size_t(x)];
            }
        } else if (h.bpp == 4 && h.planes == 4) {
            // Each plane holds one bit of the index, plane 0 the lowest. For x = 10 the bit is in
            // byte 1 under a shift of 5, and bits set in planes 0 and 2 make index 5. Nibbles are
            // ORed in, so the row must start out zeroed.
            for (int x = 0; x < h.width; ++x) {
                int v = 0;
                for (int p = 0; p < 4; ++p)
                    v |= ((in[std::size_t(p) * pb + std::size_t(x >> 3)] >> (7 - (x & 7))) & 1) << p;
                out[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
            }
        } else {
            // The padding of the plane is left behind and the unused low bits are cleared: 10
            // pixels at 1 bit take 2 bytes, and the second is masked with 0xC0.
            const int used = (h.width * h.bpp + 7) / 8;
            std::memcpy(out, in, std::size_t(used));
            if ((h.width * h.bpp) & 7)
                out[used - 1] &= std::uint8_t(0xFF << (8 - ((h.width * h.bpp) & 7)));
        }
        if (!progress.row(y))
            return kit::ErrUserCancel;
    }
    if (h.bpp <= 8)
        if (int rc = ReadPalette(f, h, b); rc != kit::Ok)
            return rc;
    bitmap = std::move(b);
    return kit::Ok;
}

namespace {

// Writes runs of up to 63 equal bytes as a count byte and a value, the most that six bits can
// count. Seventy equal bytes become a run of 63 and one of 7.
void Encode(const std::uint8_t* in, std::size_t n, std::vector<std::uint8_t>& o)
{
    for (std::size_t k = 0; k < n;) {
        const std::uint8_t v = in[k];
        std::size_t run = 1;
        while (k + run < n && run < 63 && in[k + run] == v)
            ++run;
        // A single byte of 0xC0 or more would read back as a count, so it gets a count of one: C8
        // is written as C1 C8.
        if (run > 1 || (v & 0xC0) == 0xC0)
            o.push_back(std::uint8_t(0xC0 | run));
        o.push_back(v);
        k += run;
    }
}

} // namespace

int PcxSave(const KitBitmap& source, std::vector<std::uint8_t>& o)
{
    KitBitmap converted;
    const KitBitmap* b = &source;
    if (source.bitsPerPixel == 16 || source.bitsPerPixel == 32) {
        if (int rc = ConvertDepth(source, source.gray ? 8 : 24, converted); rc != kit::Ok)
            return rc;
        b = &converted;
    }
    const int bpp = b->bitsPerPixel;
    // A 4-bit image goes out as four planes of one bit, which PcxLoad reassembles in its
    // four-plane branch.
    const int bitsPerPlane = bpp == 1 || bpp == 4 ? 1 : 8;
    const int planes = bpp == 4 ? 4 : bpp == 24 ? 3 : 1;
    const int planeBytes = ((b->width * bitsPerPlane + 15) / 16) * 2; // even, as the format wants
    // The last coordinate and the plane's byte count are both 16-bit fields.
    if (b->width > 0xFFFF || b->height > 0xFFFF || planeBytes > 0xFFFF)
        return kit::ErrBadSize;
    o.assign(128, 0);
    o[0] = 0x0A;
    o[1] = 5;
    o[2] = 1;
    o[3] = std::uint8_t(bitsPerPlane);
    // The minimum corner stays zero from the assign above, so the maximum is the size less one.
    o[8] = std::uint8_t(b->width - 1);
    o[9] = std::uint8_t((b->width - 1) >> 8);
    o[10] = std::uint8_t(b->height - 1);
    o[11] = std::uint8_t((b->height - 1) >> 8);
    o[12] = o[14] = 72;
    if (bpp <= 4)
        for (std::size_t i = 0; i < (std::size_t(1) << bpp) && i < b->palette.size(); ++i) {
            o[16 + 3 * i] = b->palette[i].red;
            o[16 + 3 * i + 1] = b->palette[i].green;
            o[16 + 3 * i + 2] = b->palette[i].blue;
        }
    o[65] = std::uint8_t(planes);
    o[66] = std::uint8_t(planeBytes);
    o[67] = std::uint8_t(planeBytes >> 8);
    o[68] = 1;
    std::vector<std::uint8_t> line(std::size_t(planeBytes) * std::size_t(planes));
    for (int y = 0; y < b->height; ++y) {
        // Clears the padding and the bits of the previous row, since the 4-bit branch only sets
        // bits.
        std::fill(line.begin(), line.end(), 0);
        const std::uint8_t* in = b->row(y);
        const std::size_t pb = std::size_t(planeBytes);
        if (bpp == 24) {
            for (int x = 0; x < b->width; ++x) {
                line[std::size_t(x)] = in[3 * x + 2];
                line[pb + std::size_t(x)] = in[3 * x + 1];
                line[2 * pb + std::size_t(x)] = in[3 * x];
            }
        } else if (bpp == 4) {
            for (int x = 0; x < b->width; ++x) {
                const int v = (x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4;
                for (int p = 0; p < 4; ++p)
                    if ((v >> p) & 1)
                        line[std::size_t(p) * pb + std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
            }
        } else {
            std::memcpy(line.data(), in, std::size_t((b->width * bpp + 7) / 8));
            if (bpp == 1 && (b->width & 7))
                line[std::size_t(b->width >> 3)] &= std::uint8_t(0xFF << (8 - (b->width & 7)));
        }
        // The planes are coded as one stream, so a run may cross from one plane into the next but
        // not into another row. The decoder fills its line buffer in the same way.
        Encode(line.data(), line.size(), o);
    }
    // This must stay the last thing written: ReadPalette looks for the 12 exactly 769 bytes before
    // the end. Palettes shorter than 256 entries are filled up with default ones.
    if (bpp == 8) {
        o.push_back(12);
        for (int i = 0; i < 256; ++i) {
            const KitRgbQuad q = i < int(b->palette.size()) ? b->palette[i] : KitRgbQuad{};
            o.insert(o.end(), {q.red, q.green, q.blue});
        }
    }
    return kit::Ok;
}

} // namespace kitcodec
