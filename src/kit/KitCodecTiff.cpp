// TIFF through libtiff: 1 to 16 bits grey, palettes, RGB and RGBA, multi-page; CMYK,
// YCbCr, tiled and planar files load through libtiff's RGBA reader as 24 bits.
#include "KitCodec.h"
#include "KitFile.h"
#include "KitInternal.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace kitcodec {
namespace {

// libtiff reports some damage (a tag it could not read) only to its error handler and
// then goes on as if the tag were absent: count the errors so that we can refuse. The
// handlers belong to our handles alone; other users of libtiff in the process (Magick++
// installs process-wide ones) never see our messages, nor we theirs.
thread_local int t_errors = 0;
// The nonzero result tells libtiff that the message is dealt with, so it does not go on to the
// process-wide handler.
int CountError(TIFF*, void*, const char*, const char*, va_list)
{
    ++t_errors;
    return 1;
}
// Warnings are normally harmless and are passed over, but one whose format text speaks of an IO
// error means data that could not be read, so it counts as an error.
int CountIoWarning(TIFF*, void*, const char*, const char* format, va_list)
{
    if (format && std::strstr(format, "IO error"))
        ++t_errors;
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens with our handlers attached and the error count at zero. A file opened for reading that
// already raised an error is closed again and null returned; for writing, the handle is kept
// whenever libtiff gives one.
TiffPtr Open(const std::string& path, const char* mode)
{
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CountError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), CountIoWarning, nullptr);
    t_errors = 0;
    TiffPtr t(TIFFOpenExt(path.c_str(), mode, options.get()));
    if (t && t_errors > 0 && mode[0] == 'r')
        t.reset();
    return t;
}

// The ways a row gets from the file to the bitmap. ReadLayout picks one and TiffLoad acts on it.
// Gray2 also serves 2-bit palette indexes, and Gray8Inverted takes 4-bit as well as 8-bit samples.
// Rgba leaves the decoding to libtiff and does not use scanlines.
enum class Road { Direct, Gray2, Gray8Inverted, DeepPacked, Rgb8, Rgb16, Rgba };

// The widths of the first fields matter: TIFFGetField writes through untyped variable arguments,
// so the sizes must be 32-bit and the other tags 16-bit. The rest is worked out by ReadLayout.
struct Layout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
    std::uint16_t compression = COMPRESSION_NONE, sampleFormat = SAMPLEFORMAT_UINT;
    int bpp = 0, significantBits = 0;
    bool gray = false;
    Road road = Road::Rgba;
    int format = kit::FormatTiff;
};

// Reads the tags of the current directory and decides bitmap depth, grey flag, format code and
// road, without touching pixels. TiffInfo and TiffLoad both rely on it through OpenPage, so they
// refuse the same layouts.
int ReadLayout(TIFF* t, Layout& l)
{
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height))
        return kit::ErrFileFormat;
    if (l.width == 0 || l.height == 0 || l.width > 0x7FFFFFF || l.height > 0x7FFFFFF)
        return kit::ErrBadSize;
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &l.compression);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    // Without this tag the sample count decides: three or more samples are taken as RGB, fewer as
    // grey with black at zero.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // Asked early, so that a compression this libtiff was built without gets its own error instead
    // of a failed read later.
    if (!TIFFIsCODECConfigured(l.compression))
        return kit::ErrCompression;
    if (l.bps == 0 || l.bps > 32 || l.spp == 0)
        return kit::ErrFileFormat;

    const bool cmyk = l.photometric == PHOTOMETRIC_SEPARATED;
    const bool ycc = l.photometric == PHOTOMETRIC_YCBCR;
    // The format code combines compression and colour kind. LZW and deflate have a single code
    // each, so CMYK or YCbCr does not show in it for them.
    switch (l.compression) {
    case COMPRESSION_PACKBITS:
        l.format = cmyk ? kit::FormatTiffPackBitsCmyk : ycc ? kit::FormatTiffPackBitsYcc : kit::FormatTiffPackBits;
        break;
    case COMPRESSION_LZW:
        l.format = kit::FormatTiffLzw;
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        l.format = kit::FormatTiffDeflate;
        break;
    default:
        l.format = cmyk ? kit::FormatTiffCmyk : ycc ? kit::FormatTiffYcc : kit::FormatTiff;
    }
    // What our own row loop can handle: strips, interleaved samples and unsigned integers. Files
    // outside this keep the Rgba road set below, unless their sample type is refused at the end.
    const bool scanlines = !TIFFIsTiled(t) && l.planar == PLANARCONFIG_CONTIG && l.sampleFormat == SAMPLEFORMAT_UINT;
    const bool grayPhoto = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool minIsWhite = l.photometric == PHOTOMETRIC_MINISWHITE;
    l.road = Road::Rgba;
    l.bpp = 24;
    if (scanlines && grayPhoto && l.spp == 1) {
        switch (l.bps) {
        case 1:
            // One-bit rows are copied unchanged even when zero means white. TiffLoad swaps the two
            // palette entries for that case instead of inverting the bits.
            l.road = Road::Direct;
            l.bpp = 1;
            break;
        case 2:
            l.road = Road::Gray2;
            l.bpp = 8;
            break;
        case 4:
            // Inverted 4-bit grey is widened to 8 bits, where the pixels can be turned round and
            // still use a normal grey ramp.
            l.road = minIsWhite ? Road::Gray8Inverted : Road::Direct;
            l.bpp = minIsWhite ? 8 : 4;
            break;
        case 8:
            l.road = minIsWhite ? Road::Gray8Inverted : Road::Direct;
            l.bpp = 8;
            break;
        case 10:
        case 12:
            l.road = Road::DeepPacked;
            l.bpp = 16;
            l.significantBits = l.bps;
            break;
        case 16: {
            l.road = Road::Direct;
            l.bpp = 16;
            std::uint16_t maxValue = 0;
            // The largest sample value tells how many of the 16 bits count. When the tag is absent
            // or SignificantBitsFromMax gives 0, the full 16 are assumed.
            l.significantBits = TIFFGetField(t, TIFFTAG_MAXSAMPLEVALUE, &maxValue) ? SignificantBitsFromMax(maxValue) : 0;
            if (l.significantBits == 0)
                l.significantBits = 16;
            if (minIsWhite)
                return kit::ErrSubType;
            break;
        }
        default:
            return kit::ErrSubType;
        }
        l.gray = true;
    } else if (scanlines && l.photometric == PHOTOMETRIC_PALETTE && l.spp == 1) {
        // Palette files of other depths are refused here and do not fall back to the RGBA reader.
        if (l.bps != 1 && l.bps != 2 && l.bps != 4 && l.bps != 8)
            return kit::ErrSubType;
        // Indexes of 2 bits are unpacked into a 4-bit bitmap.
        l.road = l.bps == 2 ? Road::Gray2 : Road::Direct;
        l.bpp = l.bps == 2 ? 4 : l.bps;
    } else if (scanlines && l.photometric == PHOTOMETRIC_RGB && (l.spp == 3 || l.spp == 4)
               && (l.bps == 8 || l.bps == 16)) {
        // Four samples give a 32-bit bitmap and keep their fourth channel. Samples of 16 bits are
        // cut to 8 on the way.
        l.road = l.bps == 8 ? Road::Rgb8 : Road::Rgb16;
        l.bpp = l.spp == 4 ? 32 : 24;
    } else if (l.sampleFormat != SAMPLEFORMAT_UINT && l.sampleFormat != SAMPLEFORMAT_VOID) {
        // Reached by what found no road above. Signed or floating samples end here, while unsigned
        // and untyped ones go on to the RGBA reader.
        return kit::ErrSubType;
    }
    return kit::Ok;
}

// Opens the file, moves to a page counted from 0 and reads its layout. A page outside the file is
// a bad parameter, not a damaged file.
int OpenPage(const std::string& path, int page, TiffPtr& t, Layout& l)
{
    t = Open(path, "r");
    if (!t)
        return kit::ErrFileFormat;
    if (page < 0 || page >= int(TIFFNumberOfDirectories(t.get())) || !TIFFSetDirectory(t.get(), tdir_t(page)))
        return kit::ErrBadParameter;
    // Changing the directory parses its tags, and libtiff may report a broken one and still
    // succeed. The count is the sole sign of that, so it is tested before the layout is trusted.
    if (t_errors > 0)
        return kit::ErrFileRead;
    return ReadLayout(t.get(), l);
}

// Loads through libtiff's RGBA interface, in bands of 64 rows so that the buffer does not grow
// with the height. The alpha it delivers is dropped, since this road has a 24-bit bitmap.
int ReadRgba(TIFF* t, const Layout& l, KitBitmap& b, const Progress& progress)
{
    // libtiff writes its message into this buffer and expects room for 1024 characters.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(t, message))
        return kit::ErrSubType;
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, t, 0, message))
        return kit::ErrSubType;
    // Set after TIFFRGBAImageBegin, which fills in the struct and would overwrite it. It makes the
    // first row of a band the upper one.
    img.req_orientation = ORIENTATION_TOPLEFT;
    const int chunk = 64;
    std::vector<std::uint32_t> buf(std::size_t(l.width) * chunk);
    int rc = kit::Ok;
    for (std::uint32_t y = 0; y < l.height && rc == kit::Ok; y += chunk) {
        // The last band may be shorter: 150 rows are read as 64, 64 and 22.
        const std::uint32_t rows = std::min<std::uint32_t>(chunk, l.height - y);
        img.row_offset = int(y);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, buf.data(), l.width, rows)) {
            rc = kit::ErrFileRead;
            break;
        }
        for (std::uint32_t k = 0; k < rows && rc == kit::Ok; ++k) {
            const std::uint32_t* in = &buf[std::size_t(k) * l.width];
            std::uint8_t* out = b.row(int(y + k));
            for (std::uint32_t x = 0; x < l.width; ++x) {
                out[3 * x] = std::uint8_t(TIFFGetB(in[x]));
                out[3 * x + 1] = std::uint8_t(TIFFGetG(in[x]));
                out[3 * x + 2] = std::uint8_t(TIFFGetR(in[x]));
            }
            // Cancelling sets rc, which ends both loops, and does not return from here.
            // TIFFRGBAImageEnd has to run on every path once Begin has succeeded.
            if (!progress.row(int(y + k)))
                rc = kit::ErrUserCancel;
        }
    }
    TIFFRGBAImageEnd(&img);
    return rc;
}

} // namespace

int TiffInfo(const std::string& path, int page, PageInfo& info)
{
    TiffPtr t;
    Layout l;
    if (int rc = OpenPage(path, page, t, l); rc != kit::Ok)
        return rc;
    const int pages = int(TIFFNumberOfDirectories(t.get()));
    info = {};
    info.width = int(l.width);
    info.height = int(l.height);
    info.bitsPerPixel = l.bpp;
    info.significantBits = l.bpp == 16 ? l.significantBits : 0;
    // libtiff hands out this directory offset as 64 bits, so a smaller variable would be overrun.
    // The value is not used; its presence selects the Exif formats.
    std::uint64_t exif = 0;
    info.format = !TIFFGetField(t.get(), TIFFTAG_EXIFIFD, &exif) ? l.format
        : l.photometric == PHOTOMETRIC_YCBCR                    ? kit::FormatExifTiffYcc
                                                                : kit::FormatExifTiff;
    info.pageCount = pages;
    info.gray = l.gray;
    return kit::Ok;
}

int TiffLoad(const std::string& path, int page, KitBitmap& bitmap, const Progress& progress)
{
    TiffPtr t;
    Layout l;
    if (int rc = OpenPage(path, page, t, l); rc != kit::Ok)
        return rc;
    KitBitmap b;
    if (int rc = AllocBitmap(b, int(l.width), int(l.height), l.bpp); rc != kit::Ok)
        return rc;
    // Leaves early with its own pixels and no palette, which is why the Rgba case in the row loop
    // below has nothing to do.
    if (l.road == Road::Rgba) {
        if (int rc = ReadRgba(t.get(), l, b, progress); rc != kit::Ok)
            return rc;
        bitmap = std::move(b);
        return kit::Ok;
    }

    // Palette, or the grey ramp the photometric interpretation implies.
    if (l.photometric == PHOTOMETRIC_PALETTE) {
        // The three arrays belong to libtiff and are read before the handle closes. Each has 1 <<
        // bps entries, so 4 for a 2-bit file.
        std::uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
        if (!TIFFGetField(t.get(), TIFFTAG_COLORMAP, &r, &g, &bl))
            return kit::ErrFileFormat;
        const int n = 1 << l.bps;
        // Some writers scale the map to 8 bits instead of 16.
        bool eightBit = true;
        for (int i = 0; i < n; ++i)
            if (r[i] > 255 || g[i] > 255 || bl[i] > 255)
                eightBit = false;
        // Normal entries are 16-bit and keep their high byte, 0xFFFF becoming 255. If no entry
        // exceeds 255, the map is taken to be 8-bit already and is used unshifted.
        const int shift = eightBit ? 0 : 8;
        b.palette.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            b.palette[i] = {std::uint8_t(bl[i] >> shift), std::uint8_t(g[i] >> shift), std::uint8_t(r[i] >> shift), 0};
        CompletePalette(b);
    } else if (l.bpp <= 8) {
        SetGrayRamp(b);
        // Index 0 has to show as white here. With its entries exchanged the palette is no longer a
        // rising ramp, so the grey flag goes too.
        if (l.bps == 1 && l.photometric == PHOTOMETRIC_MINISWHITE) {
            std::swap(b.palette[0], b.palette[1]);
            b.gray = false;
        }
    }
    if (l.bpp == 16 && l.gray) {
        b.gray = true;
        b.significantBits = l.significantBits;
    }

    const tmsize_t lineSize = TIFFScanlineSize(t.get());
    std::vector<std::uint8_t> line;
    const bool direct = l.road == Road::Direct || l.road == Road::Rgb8;
    // An empty `line` means that rows are read straight into the bitmap. The buffer is needed when
    // samples must be rebuilt, or when a scanline is longer than a bitmap row and would overrun
    // it.
    if (!direct || lineSize > b.bytesPerLine)
        line.resize(std::size_t(lineSize));
    for (std::uint32_t y = 0; y < l.height; ++y) {
        std::uint8_t* out = b.row(int(y));
        std::uint8_t* in = line.empty() ? out : line.data();
        if (TIFFReadScanline(t.get(), in, y, 0) < 0)
            return kit::ErrFileRead;
        switch (l.road) {
        case Road::Direct:
            // On this road the buffer exists only when the scanline is the longer of the two, so
            // copying a full bitmap row stays inside it.
            if (in != out)
                std::memcpy(out, in, std::size_t(b.bytesPerLine));
            // Samples with fewer significant bits are stored as small values, so each is converted
            // with FileToDeep. Full 16-bit samples need no change.
            if (l.bpp == 16 && l.significantBits != 16) {
                auto* w = reinterpret_cast<std::uint16_t*>(out);
                for (std::uint32_t x = 0; x < l.width; ++x)
                    w[x] = FileToDeep(w[x], l.significantBits);
            }
            break;
        case Road::Gray2:
            for (std::uint32_t x = 0; x < l.width; ++x) {
                // The leftmost pixel has the top two bits: x = 6 is in byte 1 under a shift of 2.
                // Grey is multiplied by 85 to reach 255, and a palette index goes into its nibble
                // unchanged.
                const int v = (in[x >> 2] >> (6 - 2 * (x & 3))) & 3;
                if (l.bpp == 8)
                    out[x] = std::uint8_t(v * 85);
                else
                    out[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
            }
            break;
        case Road::Gray8Inverted:
            for (std::uint32_t x = 0; x < l.width; ++x) {
                // A nibble times 17 covers the full range, 15 giving 255. A stored 3 becomes 51
                // and, once inverted, 204.
                const int v = l.bps == 4 ? ((x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4) * 17 : in[x];
                out[x] = std::uint8_t(255 - v);
            }
            break;
        case Road::DeepPacked: {
            // MSB-first packed samples of 10 or 12 bits.
            std::uint64_t bit = 0;
            // The bit position starts again at 0 for each row, because rows begin on a byte
            // boundary. At 12 bits the second pixel starts at bit 12, the middle of byte 1.
            for (std::uint32_t x = 0; x < l.width; ++x) {
                unsigned v = 0;
                for (int k = 0; k < l.bps; ++k, ++bit)
                    v = (v << 1) | ((in[bit >> 3] >> (7 - (bit & 7))) & 1);
                const std::uint16_t word = FileToDeep(std::uint16_t(v), l.significantBits);
                out[2 * x] = std::uint8_t(word);
                out[2 * x + 1] = std::uint8_t(word >> 8);
            }
            break;
        }
        case Road::Rgb8: {
            if (in != out)
                std::memcpy(out, in, std::size_t(std::min<tmsize_t>(lineSize, b.bytesPerLine)));
            // The step is the sample count, so one loop serves RGB and RGBA. It exchanges red and
            // blue in place and leaves a fourth byte alone.
            const int step = l.spp;
            for (std::uint32_t x = 0; x < l.width; ++x)
                std::swap(out[step * x], out[step * x + 2]);
            break;
        }
        case Road::Rgb16: {
            const auto* w = reinterpret_cast<const std::uint16_t*>(in);
            const int step = l.spp;
            for (std::uint32_t x = 0; x < l.width; ++x) {
                // Keeps the high byte of each sample, so 0x80FF becomes 0x80, and puts blue first.
                out[step * x] = std::uint8_t(w[step * x + 2] >> 8);
                out[step * x + 1] = std::uint8_t(w[step * x + 1] >> 8);
                out[step * x + 2] = std::uint8_t(w[step * x] >> 8);
                if (step == 4)
                    out[4 * x + 3] = std::uint8_t(w[4 * x + 3] >> 8);
            }
            break;
        }
        case Road::Rgba:
            break;
        }
        if (!progress.row(int(y)))
            return kit::ErrUserCancel;
    }
    if (l.bpp == 1 || l.bpp == 4) {
        // Bits past the last pixel of a row are not ours to keep.
        const int used = (int(l.width) * l.bpp + 7) / 8;
        for (std::uint32_t y = 0; y < l.height; ++y)
            std::memset(b.row(int(y)) + used, 0, std::size_t(b.bytesPerLine - used));
    }
    bitmap = std::move(b);
    return kit::Ok;
}

// Writes the bitmap as one directory, either to a new file or behind the pages of an existing one.
// The format code selects compression and colour kind, while the bitmap's depth and palette select
// the sample layout.
int TiffSave(const std::string& path, const KitBitmap& source, int format, bool append)
{
    const bool cmyk = format == kit::FormatTiffCmyk || format == kit::FormatTiffPackBitsCmyk;
    const bool ycc = format == kit::FormatTiffYcc || format == kit::FormatTiffPackBitsYcc || format == kit::FormatExifTiffYcc;
    KitBitmap converted;
    const KitBitmap* b = &source;
    // RGB555 has no TIFF form; CMYK and YCbCr are written from 24 bits.
    if ((source.bitsPerPixel == 16 && !source.gray) || ((cmyk || ycc) && source.bitsPerPixel != 24)) {
        if (int rc = ConvertDepth(source, 24, converted); rc != kit::Ok)
            return rc;
        b = &converted;
    }
    // Format codes not listed below, the Exif ones among them, are written without compression.
    std::uint16_t compression = COMPRESSION_NONE;
    if (format == kit::FormatTiffPackBits || format == kit::FormatTiffPackBitsCmyk || format == kit::FormatTiffPackBitsYcc)
        compression = COMPRESSION_PACKBITS;
    else if (format == kit::FormatTiffLzw)
        compression = COMPRESSION_LZW;
    else if (format == kit::FormatTiffDeflate)
        compression = COMPRESSION_ADOBE_DEFLATE;

    // Mode "w" starts the file afresh, while "a" keeps its pages and adds one.
    TiffPtr t = Open(path, append ? "a" : "w");
    if (!t)
        return kit::ErrFileAccess;
    TIFF* tif = t.get();
    const int bpp = b->bitsPerPixel;
    std::uint16_t photometric = PHOTOMETRIC_RGB, bps = 8, spp = 3;
    if (bpp <= 8) {
        bps = std::uint16_t(bpp);
        spp = 1;
        // A white and black palette in exactly this order can be stored as grey with white at
        // zero, so the bits go out unchanged and no colour map is needed. TiffLoad restores the
        // same order by its swap.
        const bool blackWhite = bpp == 1 && b->palette.size() >= 2 && b->palette[0] == KitRgbQuad{255, 255, 255, 0}
            && b->palette[1] == KitRgbQuad{0, 0, 0, 0};
        // The ramp is tried first, so a colour map is written only for palettes that neither grey
        // form can express.
        photometric = kit::detail::paletteIsRamp(b->palette, bpp) ? PHOTOMETRIC_MINISBLACK
            : blackWhite                          ? PHOTOMETRIC_MINISWHITE
                                                  : PHOTOMETRIC_PALETTE;
    } else if (bpp == 16) {
        bps = 16;
        spp = 1;
        photometric = PHOTOMETRIC_MINISBLACK;
    } else if (cmyk) {
        photometric = PHOTOMETRIC_SEPARATED;
        spp = 4;
    } else if (ycc) {
        photometric = PHOTOMETRIC_YCBCR;
    } else if (bpp == 32) {
        spp = 4;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(b->width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(b->height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 72.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // libtiff derives this default from the row size, so the width, depth and sample count have to
    // be set before it.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    // RGB has three samples, so the fourth must be declared as extra. It is marked as unspecified,
    // because it is not known to be alpha. In CMYK the fourth sample is the black ink and needs no
    // such tag.
    if (spp == 4 && !cmyk) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNSPECIFIED};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (cmyk)
        TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    if (ycc) {
        // One chroma pair for each pixel, as the row loop below writes them. libtiff would
        // otherwise assume 2 by 2 subsampling, which has another row layout.
        TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        float refBlackWhite[6] = {0, 255, 128, 255, 128, 255};
        TIFFSetField(tif, TIFFTAG_REFERENCEBLACKWHITE, refBlackWhite);
    }
    // Stores 4095 for 12 bits and 1023 for 10, from which ReadLayout recovers the depth of the
    // samples.
    if (bpp == 16 && (b->significantBits == 12 || b->significantBits == 10))
        TIFFSetField(tif, TIFFTAG_MAXSAMPLEVALUE, std::uint16_t((1 << b->significantBits) - 1));
    if (photometric == PHOTOMETRIC_PALETTE) {
        const int n = 1 << bpp;
        std::vector<std::uint16_t> r(std::size_t(n), 0), g(std::size_t(n), 0), bl(std::size_t(n), 0);
        for (int i = 0; i < n && i < int(b->palette.size()); ++i) {
            // Multiplying by 257 maps 255 to 65535 and 128 to 0x8080, so the shift by 8 on loading
            // returns the exact byte. A nonzero colour becomes at least 257, which keeps such a
            // map from being taken for an 8-bit one.
            r[i] = std::uint16_t(b->palette[i].red * 257);
            g[i] = std::uint16_t(b->palette[i].green * 257);
            bl[i] = std::uint16_t(b->palette[i].blue * 257);
        }
        TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), bl.data());
    }

    // Sized for the larger of both layouts: a CMYK scanline has 4 bytes a pixel against 3 in the
    // bitmap, while the plain copy below takes a whole bitmap row with its padding.
    std::vector<std::uint8_t> line(std::size_t(std::max<tmsize_t>(TIFFScanlineSize(tif), b->bytesPerLine)));
    for (int y = 0; y < b->height; ++y) {
        const std::uint8_t* in = b->row(y);
        std::uint8_t* out = line.data();
        if (bpp <= 8) {
            // Copied because TIFFWriteScanline takes a buffer it may change, and the source bitmap
            // is const.
            std::memcpy(out, in, std::size_t(b->bytesPerLine));
        } else if (bpp == 16) {
            auto* w = reinterpret_cast<std::uint16_t*>(out);
            for (int x = 0; x < b->width; ++x)
                w[x] = DeepToFile(std::uint16_t(in[2 * x] | (in[2 * x + 1] << 8)), b->significantBits);
        } else if (cmyk) {
            for (int x = 0; x < b->width; ++x) {
                const std::uint8_t* p = in + 3 * x;
                // Each ink is the complement of its colour and black stays 0: pure red gives 0,
                // 255, 255, 0.
                out[4 * x] = std::uint8_t(255 - p[2]);
                out[4 * x + 1] = std::uint8_t(255 - p[1]);
                out[4 * x + 2] = std::uint8_t(255 - p[0]);
                out[4 * x + 3] = 0;
            }
        } else if (ycc) {
            for (int x = 0; x < b->width; ++x) {
                const double bl = in[3 * x], g = in[3 * x + 1], r = in[3 * x + 2];
                // Luma is the weighted sum, and the chroma values are scaled differences from it,
                // centred on 128. Pure red gives 76, 85 and 255.
                const double yy = 0.299 * r + 0.587 * g + 0.114 * bl;
                // Adds a half so that the cast rounds instead of cutting off, and limits the
                // result: the red difference of pure red comes to about 256 and is held at 255.
                auto clamp = [](double v) { return std::uint8_t(std::clamp(v + 0.5, 0.0, 255.0)); };
                out[3 * x] = clamp(yy);
                out[3 * x + 1] = clamp((bl - yy) / 1.772 + 128);
                out[3 * x + 2] = clamp((r - yy) / 1.402 + 128);
            }
        } else {
            // TIFF wants red first, so the outer bytes change places. At 32 bits the fourth byte
            // is passed on as it is.
            const int step = bpp / 8;
            for (int x = 0; x < b->width; ++x) {
                out[step * x] = in[step * x + 2];
                out[step * x + 1] = in[step * x + 1];
                out[step * x + 2] = in[step * x];
                if (step == 4)
                    out[4 * x + 3] = in[4 * x + 3];
            }
        }
        if (TIFFWriteScanline(tif, out, std::uint32_t(y), 0) < 0)
            return kit::ErrFileWrite;
    }
    // Written here and not left to the closer, because TIFFClose returns no status and a failed
    // write would go unnoticed.
    if (!TIFFWriteDirectory(tif))
        return kit::ErrFileWrite;
    return kit::Ok;
}

} // namespace kitcodec
