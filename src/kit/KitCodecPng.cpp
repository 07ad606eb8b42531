// PNG through libpng: palettes of 1, 2, 4 and 8 bits, grey of 1 to 16 bits, RGB and RGBA.
#include "KitCodec.h"
#include "KitFile.h"
#include "KitInternal.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kitcodec {
namespace {

// Deep grey written with unshifted values names its significant bits in this text chunk.
constexpr char SignificantBitsKey[] = "Significant bits";

// Warnings do not stop a read or a write, so they are dropped here instead of going to libpng's
// default output on stderr.
void Quiet(png_structp, png_const_charp) {}
// An error handler of libpng must not return. The jump lands in the setjmp of ReadBody or
// WriteBody, so both set it before their first libpng call that can fail.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Everything a read touches lives here, so that libpng's longjmp leaves nothing undefined.
struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PageInfo page;
    // False for a header-only read: ReadBody then fills in the page and stops before it allocates
    // or decodes pixels.
    bool decode = false;
    const Progress* progress = nullptr;
    KitBitmap bitmap;
    std::vector<std::uint8_t> line;
    // Used for interlaced images: the decoded picture, with rows pointing into it, so it must not
    // be resized once they are set.
    std::vector<std::uint8_t> whole;
    std::vector<png_bytep> rows;
    int rc = kit::Ok;
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
};

// Tells how 16-bit grey samples are stored, with the sign carrying the kind. A negative result
// such as -12 means small values that still have to be converted, 12 means values already scaled
// up, and 16 means full depth. The text key is tried before the sBIT chunk.
int DeepBits(png_structp png, png_infop info)
{
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(text[i].key, SignificantBitsKey) == 0 && text[i].text) {
            // Text that is no number gives 0 here, so it falls through to the sBIT test.
            const int v = std::atoi(text[i].text);
            if (v == 10 || v == 12)
                return -v; // unshifted values
        }
    png_color_8p sbit = nullptr;
    if (png_get_sBIT(png, info, &sbit) && sbit && sbit->gray == 12)
        return 12; // values scaled up: the high 12 bits are ours
    return 16;
}

// Runs the whole libpng part of a read and reports through s.rc. Each colour type picks a bitmap
// depth and registers the transforms it needs; a decode then allocates, reads the rows and passes
// them through the finish lambda.
void ReadBody(ReadState& s)
{
    // A libpng error comes back to this point with a nonzero result. Just the state in s is used
    // from here on, since locals changed after setjmp may have lost their values.
    if (setjmp(png_jmpbuf(s.png))) {
        // Before the bitmap exists, or in a header-only read, the damage counts as a wrong format;
        // later it is a failed read of the pixels.
        s.rc = s.bitmap.data.empty() || !s.decode ? kit::ErrFileFormat : kit::ErrFileRead;
        return;
    }
    png_read_info(s.png, s.info);
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &s.depth, &s.colorType, &s.interlace, nullptr, nullptr);
    if (s.width == 0 || s.height == 0 || s.width > 0x7FFFFFF || s.height > 0x7FFFFFF) {
        s.rc = kit::ErrBadSize;
        return;
    }
    PageInfo& p = s.page;
    p.width = int(s.width);
    p.height = int(s.height);
    p.format = kit::FormatPng;
    p.pageCount = 1;
    int deep = 16;
    bool widen2 = false;
    switch (s.colorType) {
    case PNG_COLOR_TYPE_PALETTE:
        // The bitmap side has no 2-bit depth in this reader, so such palette indexes are widened
        // to 4 bits. Grey of 2 bits goes to 8 instead.
        p.bitsPerPixel = s.depth == 2 ? 4 : s.depth;
        widen2 = s.depth == 2;
        break;
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        p.gray = true;
        if (s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_strip_alpha(s.png);
        if (s.depth == 16) {
            p.bitsPerPixel = 16;
            deep = DeepBits(s.png, s.info);
            p.significantBits = deep < 0 ? -deep : deep;
            // PNG stores 16-bit samples high byte first; the swap makes them low byte first, as
            // the bitmap keeps them.
            png_set_swap(s.png);
        } else {
            p.bitsPerPixel = s.depth == 2 ? 8 : s.depth;
            widen2 = s.depth == 2;
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        p.bitsPerPixel = 24;
        png_set_strip_16(s.png);
        png_set_bgr(s.png);
        break;
    default: // RGB with alpha
        p.bitsPerPixel = 32;
        png_set_strip_16(s.png);
        png_set_bgr(s.png);
        break;
    }
    if (!s.decode)
        return;
    // This and the other transforms must be requested before png_read_update_info, which works
    // them into the row size asked for below.
    const int passes = png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if ((s.rc = AllocBitmap(s.bitmap, p.width, p.height, p.bitsPerPixel)) != kit::Ok)
        return;
    KitBitmap& b = s.bitmap;
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp palette = nullptr;
        int count = 0;
        png_get_PLTE(s.png, s.info, &palette, &count);
        b.palette.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            b.palette[i] = {palette[i].blue, palette[i].green, palette[i].red, 0};
        CompletePalette(b);
    } else {
        // Grey and colour images take this path alike; significantBits was set above for 16-bit
        // grey.
        SetGrayKind(b, p.significantBits);
    }
    const std::size_t rowBytes = png_get_rowbytes(s.png, s.info);
    // Brings one decoded row into its final form in the bitmap. When the row was decoded in place,
    // `in` equals `out` and just the 16-bit adjustment is left to do.
    auto finish = [&](int y, const std::uint8_t* in) {
        std::uint8_t* out = b.row(y);
        if (widen2) {
            for (int x = 0; x < p.width; ++x) {
                // Four pixels share a byte, the leftmost in the top bits: x = 5 is in byte 1 under
                // a shift of 4. Grey is spread by 85, so 0 to 3 become 0, 85, 170 and 255, while a
                // palette index is kept as it is.
                const int v = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                if (p.bitsPerPixel == 8)
                    out[x] = std::uint8_t(v * 85);
                else
                    out[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
            }
        } else if (in != out) {
            std::memcpy(out, in, std::min(rowBytes, std::size_t(b.bytesPerLine)));
        }
        // Scaled-up 12-bit values lose their low four bits, so 0xABCD becomes 0xABC0. For the
        // negative kinds, FileToDeep gets the raw value and the positive bit count.
        if (p.bitsPerPixel == 16 && deep != 16) {
            auto* w = reinterpret_cast<std::uint16_t*>(out);
            for (int x = 0; x < p.width; ++x)
                w[x] = deep == 12 ? std::uint16_t(w[x] & 0xFFF0) : FileToDeep(w[x], -deep);
        }
    };
    if (passes > 1) {
        // Interlaced: the whole image first, progress as the rows are stored.
        s.whole.assign(rowBytes * s.height, 0);
        // png_read_image wants a pointer for each row, because every pass goes over the picture
        // again.
        s.rows.resize(s.height);
        for (png_uint_32 y = 0; y < s.height; ++y)
            s.rows[y] = s.whole.data() + rowBytes * y;
        png_read_image(s.png, s.rows.data());
        for (int y = 0; y < p.height; ++y) {
            finish(y, s.rows[std::size_t(y)]);
            if (!s.progress->row(y)) {
                s.rc = kit::ErrUserCancel;
                return;
            }
        }
    } else {
        // Rows that fit are decoded straight into the bitmap. Widening needs a separate source,
        // since its output is larger than its input and would overwrite pixels not read yet.
        const bool direct = !widen2 && rowBytes <= std::size_t(b.bytesPerLine);
        if (!direct)
            s.line.assign(rowBytes, 0);
        for (int y = 0; y < p.height; ++y) {
            std::uint8_t* in = direct ? b.row(y) : s.line.data();
            png_read_row(s.png, in, nullptr);
            finish(y, in);
            if (!s.progress->row(y)) {
                s.rc = kit::ErrUserCancel;
                return;
            }
        }
    }
    // Clears the bytes behind the last one in use: 10 pixels at 4 bits take 5 bytes, so clearing
    // starts with the sixth.
    if (p.bitsPerPixel == 1 || p.bitsPerPixel == 4) {
        const int used = (p.width * p.bitsPerPixel + 7) / 8;
        for (int y = 0; y < p.height; ++y)
            std::memset(b.row(y) + used, 0, std::size_t(b.bytesPerLine - used));
    }
}

// Shared by PngInfo and PngLoad. It owns the file and the libpng structs around ReadBody, and
// fills info and bitmap only on success, so a failed call leaves both as they were.
int Read(const std::string& path, bool decode, PageInfo& info, KitBitmap* bitmap, const Progress* progress)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return kit::ErrFileAccess;
    ReadState s;
    s.decode = decode;
    s.progress = progress;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!s.png)
        return kit::ErrMemory;
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        png_destroy_read_struct(&s.png, nullptr, nullptr);
        return kit::ErrMemory;
    }
    // Set before reading, so that libpng itself refuses larger sizes; ReadBody tests the same
    // bounds again.
    png_set_user_limits(s.png, 0x7FFFFFF, 0x7FFFFFF);
    png_init_io(s.png, f.get());
    // A false result is taken as running out of memory. The libpng structs are released after it
    // in either case, and before the file closes.
    if (!RanInMemory([&] { ReadBody(s); }))
        s.rc = kit::ErrMemory;
    png_destroy_read_struct(&s.png, &s.info, nullptr);
    if (s.rc != kit::Ok)
        return s.rc;
    info = s.page;
    if (bitmap)
        *bitmap = std::move(s.bitmap);
    return kit::Ok;
}

// Holds what WriteBody needs outside its own frame, so that the buffers are still owned and freed
// normally after an error jump.
struct WriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const KitBitmap* bitmap = nullptr;
    std::vector<std::uint8_t> line;
    std::vector<png_color> palette;
    // png_text takes pointers to writable characters, so the key is copied into a string of its
    // own.
    std::string key = SignificantBitsKey, bits;
    png_text text{};
    int rc = kit::Ok;
};

void WriteBody(WriteState& s)
{
    if (setjmp(png_jmpbuf(s.png))) {
        s.rc = kit::ErrFileWrite;
        return;
    }
    const KitBitmap& b = *s.bitmap;
    const int bpp = b.bitsPerPixel;
    int colorType = PNG_COLOR_TYPE_RGB, depth = 8;
    if (bpp <= 8) {
        depth = bpp;
        // A palette that is a plain grey ramp is implied by the grey colour type, so no palette
        // chunk is written for it.
        colorType = kit::detail::paletteIsRamp(b.palette, bpp) ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
    } else if (bpp == 16) {
        depth = 16;
        colorType = PNG_COLOR_TYPE_GRAY;
    } else if (bpp == 32) {
        colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    }
    png_set_IHDR(s.png, s.info, png_uint_32(b.width), png_uint_32(b.height), depth, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    auto& palette = s.palette;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // The chunk gets the full count for the depth, 16 entries at 4 bits; those the bitmap
        // lacks stay zero, which is black.
        palette.resize(std::size_t(1) << bpp);
        for (std::size_t i = 0; i < palette.size() && i < b.palette.size(); ++i)
            palette[i] = {b.palette[i].red, b.palette[i].green, b.palette[i].blue};
        png_set_PLTE(s.png, s.info, palette.data(), int(palette.size()));
    }
    // Records the depth that 16-bit samples would otherwise hide. DeepBits finds this text on
    // reading and returns -10 or -12.
    if (bpp == 16 && (b.significantBits == 10 || b.significantBits == 12)) {
        s.bits = std::to_string(b.significantBits);
        s.text.compression = PNG_TEXT_COMPRESSION_NONE;
        s.text.key = s.key.data();
        s.text.text = s.bits.data();
        png_set_text(s.png, s.info, &s.text, 1);
    }
    // The text must be set before this call to land ahead of the pixels, where png_read_info sees
    // it. The transforms below act on rows and are set after it.
    png_write_info(s.png, s.info);
    if (bpp >= 24)
        png_set_bgr(s.png);
    if (bpp == 16)
        png_set_swap(s.png);
    // Large enough for the two depths that are rebuilt here, 2 bytes a pixel at 16 bits and 4 at
    // 32.
    s.line.assign(std::size_t(b.width) * 4 + 8, 0);
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* in = b.row(y);
        std::uint8_t* out = s.line.data();
        if (bpp == 16) {
            auto* w = reinterpret_cast<std::uint16_t*>(out);
            // The sample is put together from its bytes, low byte first, and converted with
            // DeepToFile. The swap set above then puts it in file order.
            for (int x = 0; x < b.width; ++x)
                w[x] = DeepToFile(std::uint16_t(in[2 * x] | (in[2 * x + 1] << 8)), b.significantBits);
        } else if (bpp == 32) {
            for (int x = 0; x < b.width; ++x) {
                std::memcpy(out + 4 * x, in + 4 * x, 3);
                out[4 * x + 3] = 255; // the reserved byte is no alpha: write opaque pixels
            }
        } else {
            // The cast does not expose the source to changes, as libpng copies a row before it
            // applies transforms such as the blue and red swap.
            out = const_cast<std::uint8_t*>(in);
        }
        png_write_row(s.png, out);
    }
    png_write_end(s.png, s.info);
}

} // namespace

int PngInfo(const std::string& path, PageInfo& info) { return Read(path, false, info, nullptr, nullptr); }

int PngLoad(const std::string& path, KitBitmap& bitmap, const Progress& progress)
{
    PageInfo info;
    return Read(path, true, info, &bitmap, &progress);
}

int PngSave(const std::string& path, const KitBitmap& source)
{
    KitBitmap converted;
    const KitBitmap* b = &source;
    // PNG has no 5-bit colour layout, so 16-bit colour is written as 24 bits. Sixteen-bit grey
    // goes through unchanged.
    if (source.bitsPerPixel == 16 && !source.gray) {
        if (int rc = ConvertDepth(source, 24, converted); rc != kit::Ok)
            return rc;
        b = &converted;
    }
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return kit::ErrFileAccess;
    WriteState s;
    s.bitmap = b;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet);
    if (!s.png)
        return kit::ErrMemory;
    s.info = png_create_info_struct(s.png);
    if (!s.info) {
        png_destroy_write_struct(&s.png, nullptr);
        return kit::ErrMemory;
    }
    png_init_io(s.png, f.get());
    if (!RanInMemory([&] { WriteBody(s); }))
        s.rc = kit::ErrMemory;
    // Must come before the close, since the struct still refers to the file.
    png_destroy_write_struct(&s.png, &s.info);
    // The close writes what the library left in the buffer; its failure is a lost write.
    if (std::fclose(f.release()) != 0 && s.rc == kit::Ok)
        s.rc = kit::ErrFileWrite;
    return s.rc;
}

} // namespace kitcodec
