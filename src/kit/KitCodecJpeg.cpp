// JPEG through libjpeg-turbo: 8-bit grey and 24-bit colour; CMYK files load as colour.
#include "KitCodec.h"
#include "KitFile.h"

#include <cstdio>
// jpeglib.h needs FILE and size_t first.
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <memory>

namespace kitcodec {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// base must stay the first member: the library knows only a pointer to it, and the handlers cast
// that back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    int rc;
};

// libjpeg does not expect error_exit to return, so this jumps to the setjmp in ReadBody or
// WriteBody, which must still be running.
[[noreturn]] void OnError(j_common_ptr c)
{
    auto* e = reinterpret_cast<ErrorManager*>(c->err);
    std::longjmp(e->jump, 1);
}

void OnMessage(j_common_ptr c, int level)
{
    // A file that ends early is an error here, not grey rows at the bottom.
    if (level < 0 && c->err->msg_code == JWRN_JPEG_EOF) {
        auto* e = reinterpret_cast<ErrorManager*>(c->err);
        e->rc = kit::ErrFileRead;
        std::longjmp(e->jump, 1);
    }
}

// Holds whatever must survive a longjmp. The jump runs no destructors and may lose changed locals
// of ReadBody, so anything that owns memory or changes after setjmp belongs here.
struct ReadState {
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    std::FILE* file = nullptr;
    bool decode = false;
    bool started = false;
    const Progress* progress = nullptr;
    PageInfo page;
    KitBitmap bitmap;
    std::vector<std::uint8_t> line;
    int rc = kit::Ok;
};

void ReadBody(ReadState& s)
{
    // Reached a second time when a handler jumps. A code already set by OnMessage stays; otherwise
    // started tells a file that is no usable JPEG from one that broke off while decoding.
    if (setjmp(s.err.jump)) {
        if (s.err.rc == kit::Ok)
            s.err.rc = s.started ? kit::ErrFileRead : kit::ErrFileFormat;
        s.rc = s.err.rc;
        return;
    }
    jpeg_create_decompress(&s.cinfo);
    jpeg_stdio_src(&s.cinfo, s.file);
    jpeg_read_header(&s.cinfo, TRUE);
    // YCCK counts as CMYK because libjpeg can turn it into CMYK but not into RGB.
    const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
    const bool gray = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
    PageInfo& p = s.page;
    p.width = int(s.cinfo.image_width);
    p.height = int(s.cinfo.image_height);
    p.bitsPerPixel = gray ? 8 : 24;
    p.gray = gray;
    p.format = kit::FormatJpeg;
    p.pageCount = 1;
    if (p.width <= 0 || p.height <= 0) {
        s.rc = kit::ErrBadSize;
        return;
    }
    // For JpegInfo the header is enough; no pixel memory has been allocated yet.
    if (!s.decode)
        return;
    // Must come after jpeg_read_header, which sets a default, and before decompression starts.
    // JCS_EXT_BGR delivers blue first, the order of a 24-bit row, so no swapping is needed.
    s.cinfo.out_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if ((s.rc = AllocBitmap(s.bitmap, p.width, p.height, p.bitsPerPixel)) != kit::Ok)
        return;
    if (gray)
        SetGrayRamp(s.bitmap);
    s.started = true;
    jpeg_start_decompress(&s.cinfo);
    if (cmyk)
        s.line.assign(std::size_t(p.width) * 4, 0);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const int y = int(s.cinfo.output_scanline);
        std::uint8_t* out = s.bitmap.row(y);
        // Grey and colour are decoded straight into the bitmap's row; CMYK has four bytes per
        // pixel and goes through the side buffer.
        JSAMPROW row = cmyk ? s.line.data() : out;
        jpeg_read_scanlines(&s.cinfo, &row, 1);
        if (cmyk) {
            // Adobe writes CMYK inverted: each stored value is already 255 - ink.
            for (int x = 0; x < p.width; ++x) {
                // The stored order is C, M, Y, K, so red comes from the first byte and blue from
                // the third. A stored C of 200 with K of 128 gives red 200 * 128 / 255 = 100.
                const unsigned k = s.line[4 * x + 3];
                out[3 * x] = std::uint8_t(s.line[4 * x + 2] * k / 255);
                out[3 * x + 1] = std::uint8_t(s.line[4 * x + 1] * k / 255);
                out[3 * x + 2] = std::uint8_t(s.line[4 * x] * k / 255);
            }
        }
        // progress is null for JpegInfo, which has returned before this point.
        if (!s.progress->row(y)) {
            s.rc = kit::ErrUserCancel;
            return;
        }
    }
    jpeg_finish_decompress(&s.cinfo);
}

int Read(const std::string& path, bool decode, PageInfo& info, KitBitmap* bitmap, const Progress* progress)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return kit::ErrFileAccess;
    auto s = std::make_unique<ReadState>();
    s->file = f.get();
    s->decode = decode;
    s->progress = progress;
    // The error manager has to be in place before the decompressor is created, since that can
    // already fail. jpeg_std_error fills in the defaults, so our handlers are set after it.
    s->cinfo.err = jpeg_std_error(&s->err.base);
    s->err.base.error_exit = OnError;
    s->err.base.emit_message = OnMessage;
    s->err.rc = kit::Ok;
    if (!RanInMemory([&] { ReadBody(*s); }))
        s->rc = kit::ErrMemory;
    // Runs after success, error and cancel alike. The zeroed cinfo makes it harmless even when
    // creation did not get through.
    jpeg_destroy_decompress(&s->cinfo);
    if (s->rc != kit::Ok)
        return s->rc;
    info = s->page;
    if (bitmap)
        *bitmap = std::move(s->bitmap);
    return kit::Ok;
}

struct WriteState {
    jpeg_compress_struct cinfo{};
    ErrorManager err{};
    std::FILE* file = nullptr;
    const KitBitmap* bitmap = nullptr;
    int quality = 75;
    int rc = kit::Ok;
};

void WriteBody(WriteState& s)
{
    // Any error the library raises while compressing is reported as a failed write.
    if (setjmp(s.err.jump)) {
        s.rc = kit::ErrFileWrite;
        return;
    }
    const KitBitmap& b = *s.bitmap;
    jpeg_create_compress(&s.cinfo);
    jpeg_stdio_dest(&s.cinfo, s.file);
    s.cinfo.image_width = JDIMENSION(b.width);
    s.cinfo.image_height = JDIMENSION(b.height);
    s.cinfo.input_components = b.bitsPerPixel == 8 ? 1 : 3;
    // Colour space and component count must be set before jpeg_set_defaults, which derives its
    // settings from them.
    s.cinfo.in_color_space = b.bitsPerPixel == 8 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, s.quality, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        // The library only reads the row, but its interface takes a pointer to non-const data.
        JSAMPROW row = const_cast<std::uint8_t*>(b.row(int(s.cinfo.next_scanline)));
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
}

} // namespace

int JpegInfo(const std::string& path, PageInfo& info) { return Read(path, false, info, nullptr, nullptr); }

int JpegLoad(const std::string& path, KitBitmap& bitmap, const Progress& progress)
{
    PageInfo info;
    return Read(path, true, info, &bitmap, &progress);
}

int JpegSave(const std::string& path, const KitBitmap& source, int quality)
{
    // The kit's quality factor runs from 2 (best) to 255 (smallest file).
    if (quality < -1 || quality > 255)
        return kit::ErrBadQuality;
    // Both -1 and 0 select the best quality.
    if (quality <= 0)
        quality = 2;
    // Turns the scale round: 2 gives 100, 50 gives 100 - 48 * 99 / 253 = 82, and 255 gives 1.
    const int jpegQuality = std::clamp(100 - (quality - 2) * 99 / 253, 1, 100);
    KitBitmap converted;
    const KitBitmap* b = &source;
    const bool gray = source.gray && (source.bitsPerPixel == 8 || source.bitsPerPixel == 16);
    // Grey of 8 or 16 bits is saved as 8-bit grey, everything else as 24-bit colour, grey of 1 or
    // 4 bits included. Converting before the file is opened keeps an existing file intact if the
    // conversion fails.
    if (gray ? source.bitsPerPixel != 8 : source.bitsPerPixel != 24) {
        if (int rc = ConvertDepth(source, gray ? 8 : 24, converted); rc != kit::Ok)
            return rc;
        b = &converted;
    }
    FilePtr f(std::fopen(path.c_str(), "wb"));
    if (!f)
        return kit::ErrFileAccess;
    auto s = std::make_unique<WriteState>();
    s->file = f.get();
    s->bitmap = b;
    s->quality = jpegQuality;
    s->cinfo.err = jpeg_std_error(&s->err.base);
    s->err.base.error_exit = OnError;
    s->err.rc = kit::Ok;
    if (!RanInMemory([&] { WriteBody(*s); }))
        s->rc = kit::ErrMemory;
    jpeg_destroy_compress(&s->cinfo);
    // The close writes what the library left in the buffer; its failure is a lost write.
    if (std::fclose(f.release()) != 0 && s->rc == kit::Ok)
        s->rc = kit::ErrFileWrite;
    return s->rc;
}

} // namespace kitcodec
