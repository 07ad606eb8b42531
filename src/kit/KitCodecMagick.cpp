// The long tail of formats through Magick++. Palette images keep their colour map in
// file order; grey deeper than 8 bits becomes deep grey.
#include "KitCodec.h"
#include "KitFile.h"
#include "KitInternal.h"

#include <Magick++.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace kitcodec {
namespace {

void Init()
{
    // call_once lets several threads arrive here together; the later ones wait until the limits
    // are set.
    static std::once_flag once;
    std::call_once(once, [] {
        Magick::InitializeMagick(nullptr);
        // Corrupt headers must not make the library allocate without bound.
        Magick::ResourceLimits::width(30000);
        Magick::ResourceLimits::height(30000);
        Magick::ResourceLimits::area(MagickCore::MagickSizeType(30000) * 30000);
        Magick::ResourceLimits::listLength(4096);
    });
}

// The prefix makes the library use the named format instead of guessing one, and the suffix picks
// a single page: "DCM", "a.dcm" and 2 give "DCM:a.dcm[2]".
std::string Spec(const std::string& magick, const std::string& path, int page)
{
    return magick + ":" + path + "[" + std::to_string(page) + "]";
}

int PageCount(const std::string& magick, const std::string& path)
{
    if (magick == "PSD")
        return 1; // its further images are layers of the one picture
    MagickCore::ImageInfo* info = MagickCore::AcquireImageInfo();
    MagickCore::ExceptionInfo* ex = MagickCore::AcquireExceptionInfo();
    const std::string spec = magick + ":" + path;
    MagickCore::CopyMagickString(info->filename, spec.c_str(), MaxTextExtent);
    // A ping reads the image list without its pixels, which is enough for counting. A file that
    // yields no list counts as 0 pages, which MagickInfo reports as a format error.
    MagickCore::Image* list = MagickCore::PingImage(info, ex);
    const int count = list ? int(MagickCore::GetImageListLength(list)) : 0;
    if (list)
        MagickCore::DestroyImageList(list);
    MagickCore::DestroyExceptionInfo(ex);
    MagickCore::DestroyImageInfo(info);
    return count;
}

// The library reads a Photoshop file whose pixel data stops early without a word: check
// that the sections and the composite image's data are all there.
bool PsdComplete(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<unsigned char> d;
    unsigned char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
        d.insert(d.end(), chunk, chunk + n);
    std::fclose(f);
    // Reads a big-endian number, the bytes 1 and 2 giving 258. It does no range check, so each use
    // needs a size test before it.
    auto be = [&](std::size_t at, int bytes) {
        std::uint64_t v = 0;
        for (int k = 0; k < bytes; ++k)
            v = (v << 8) | d[at + std::size_t(k)];
        return v;
    };
    if (d.size() < 26)
        return false;
    // The fixed header is 26 bytes long, and these fields lie at the end of it.
    const std::uint64_t channels = be(12, 2), height = be(14, 4), width = be(18, 4), depth = be(22, 2);
    std::size_t at = 26;
    // Three sections follow the header: colour mode data, image resources, and layers. Each starts
    // with a 4-byte length that does not count itself.
    for (int section = 0; section < 3; ++section) {
        if (at + 4 > d.size())
            return false;
        at += 4 + std::size_t(be(at, 4));
    }
    if (at + 2 > d.size())
        return false;
    const std::uint64_t compression = be(at, 2);
    at += 2;
    // Rows are rounded up to whole bytes: 10 pixels of 1 bit take 2. Uncompressed data then holds
    // one such row per channel and line.
    const std::uint64_t rowBytes = (width * depth + 7) / 8;
    if (compression == 0)
        return d.size() - at >= channels * height * rowBytes;
    if (compression != 1)
        return true; // left to the library
    // Compression 1 starts with a table of 2-byte lengths, one for each row of each channel: 3
    // channels of 100 lines make 300 entries in 600 bytes. The packed rows follow, and their
    // lengths must add up to no more than what is left.
    const std::uint64_t rows = channels * height;
    if (d.size() - at < rows * 2)
        return false;
    std::uint64_t packed = 0;
    for (std::uint64_t r = 0; r < rows; ++r)
        packed += be(at + std::size_t(r * 2), 2);
    return d.size() - at - rows * 2 >= packed;
}

// Reads one page; warnings are no failure as long as an image came back.
int ReadImage(const std::string& spec, Magick::Image& img, bool pingOnly)
{
    Init();
    try {
        // Lets warnings arrive as exceptions, which is how damaged pixel data is noticed. The
        // handlers go from the specific classes to the general ones, since the first that matches
        // wins.
        img.quiet(false);
        if (pingOnly)
            img.ping(spec);
        else
            img.read(spec);
    } catch (const Magick::ErrorResourceLimit&) {
        // Images beyond the limits set in Init end up here.
        return kit::ErrBadSize;
    } catch (const Magick::ErrorCorruptImage&) {
        return kit::ErrFileRead;
    } catch (const Magick::WarningCorruptImage&) {
        return kit::ErrFileRead; // a short or damaged file
    } catch (const Magick::Warning&) {
        // anything else leaves the image usable
    } catch (const Magick::Exception&) {
        return kit::ErrFileFormat;
    }
    // A tolerated warning may have left no image behind, so the size is tested after the handlers.
    if (img.columns() == 0 || img.rows() == 0)
        return kit::ErrFileFormat;
    return kit::Ok;
}

// Grey by what the file says, not by what its pixels happen to be.
bool IsGray(Magick::Image& img) { return img.colorSpace() == MagickCore::GRAYColorspace; }

// Chooses the bitmap depth for both MagickInfo and MagickLoad, so that the two agree. Format and
// page count are left to the caller.
int Describe(Magick::Image& img, PageInfo& p)
{
    p.width = int(img.columns());
    p.height = int(img.rows());
    const bool gray = IsGray(img);
    p.gray = gray;
    p.significantBits = 0;
    // The palette case comes first, so a grey image with a colour map keeps its map. Up to 2
    // colours give 1 bit, 3 to 16 give 4, and 17 to 256 give 8.
    if (img.classType() == MagickCore::PseudoClass && img.colorMapSize() > 0 && img.colorMapSize() <= 256) {
        const std::size_t n = img.colorMapSize();
        p.bitsPerPixel = n <= 2 ? 1 : n <= 16 ? 4 : 8;
    } else if (gray && img.type() == MagickCore::BilevelType) {
        p.bitsPerPixel = 1;
    } else if (gray && img.depth() > 8) {
        p.bitsPerPixel = 16;
        // 10 and 12 bits are kept as such; any other depth above 8, such as 14, counts as 16.
        p.significantBits = img.depth() == 10 ? 10 : img.depth() == 12 ? 12 : 16;
    } else if (gray) {
        p.bitsPerPixel = 8;
    } else {
        p.bitsPerPixel = 24;
    }
    return kit::Ok;
}

// The library is built with 16-bit quanta.
constexpr double QuantumMax = 65535.0;
// Divides with rounding: 25700 gives 100 and 25829 gives 101.
std::uint8_t To8(unsigned q) { return std::uint8_t((q + 128) / 257); }
// 257 maps 255 exactly to 65535, and To8 gives back the value that went in.
MagickCore::Quantum From8(unsigned v) { return MagickCore::Quantum(v * 257); }

} // namespace

int MagickInfo(const std::string& path, const std::string& magick, int format, int page, PageInfo& info)
{
    const int pages = PageCount(magick, path);
    if (pages <= 0)
        return kit::ErrFileFormat;
    if (page < 0 || page >= pages)
        return kit::ErrBadParameter;
    Magick::Image img;
    // A ping leaves the class and type unknown; small long-tail files are read whole.
    if (int rc = ReadImage(Spec(magick, path, page), img, false); rc != kit::Ok)
        return rc;
    info = {};
    Describe(img, info);
    info.format = format;
    info.pageCount = pages;
    // The caller's format is corrected once the image has been read and turns out not to be grey.
    if (format == kit::FormatDicomGray && !info.gray)
        info.format = kit::FormatDicomColor;
    return kit::Ok;
}

int MagickLoad(const std::string& path, const std::string& magick, int page, KitBitmap& bitmap,
               const Progress& progress)
{
    // Page 0 skips the extra ping, because ReadImage fails by itself if there is no image.
    if (page != 0 && (page < 0 || page >= PageCount(magick, path)))
        return kit::ErrBadParameter;
    if (magick == "PSD" && !PsdComplete(path))
        return kit::ErrFileRead;
    Magick::Image img;
    if (int rc = ReadImage(Spec(magick, path, page), img, false); rc != kit::Ok)
        return rc;
    PageInfo p;
    Describe(img, p);
    KitBitmap b;
    if (int rc = AllocBitmap(b, p.width, p.height, p.bitsPerPixel); rc != kit::Ok)
        return rc;
    const bool indexed = p.bitsPerPixel <= 8 && img.classType() == MagickCore::PseudoClass;
    if (indexed) {
        const std::size_t n = img.colorMapSize();
        b.palette.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Magick::Color c = img.colorMap(i);
            b.palette[i] = {To8(c.blueQuantum()), To8(c.greenQuantum()), To8(c.redQuantum()), 0};
        }
        // Pads the colour map to the full depth and decides from its entries whether the bitmap is
        // grey.
        CompletePalette(b);
    } else {
        // Without indices, 1 and 8 bits get a grey ramp, 16 bits become deep grey, and 24 bits
        // stay as they are.
        SetGrayKind(b, p.significantBits);
    }
    // The largest value at the image's own depth, 1023 for 10 bits. It is used for 16-bit pixels
    // alone, where significantBits is not 0.
    const double deepMax = double((1 << p.significantBits) - 1);
    try {
        for (int y = 0; y < p.height; ++y) {
            const MagickCore::PixelPacket* px = img.getConstPixels(0, y, std::size_t(p.width), 1);
            // The indices belong to the region fetched last, so this call has to follow
            // getConstPixels.
            const MagickCore::IndexPacket* ix = indexed ? img.getConstIndexes() : nullptr;
            if (!px || (indexed && !ix))
                return kit::ErrFileRead;
            std::uint8_t* out = b.row(y);
            for (int x = 0; x < p.width; ++x) {
                switch (p.bitsPerPixel) {
                case 1:
                    if (indexed ? (ix[x] & 1) : px[x].green > QuantumMax / 2)
                        out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                    break;
                case 4:
                    // Four bits come only from a colour map, so ix is set here. Even pixels go
                    // into the high half of the byte.
                    out[x >> 1] |= std::uint8_t((x & 1) ? (ix[x] & 15) : (ix[x] & 15) << 4);
                    break;
                case 8:
                    out[x] = indexed ? std::uint8_t(ix[x]) : To8(px[x].green);
                    break;
                case 16: {
                    // Scales the library's 16-bit range back to the file's: at 12 bits, 32768
                    // becomes 2047.53 and is rounded to 2048. Green stands for all three channels,
                    // which are equal in a grey image.
                    const double v = std::round(double(px[x].green) * deepMax / QuantumMax);
                    const auto word = FileToDeep(std::uint16_t(v), p.significantBits);
                    // Deep grey is stored low byte first; MagickSave reads it in the same order.
                    out[2 * x] = std::uint8_t(word);
                    out[2 * x + 1] = std::uint8_t(word >> 8);
                    break;
                }
                default:
                    out[3 * x] = To8(px[x].blue);
                    out[3 * x + 1] = To8(px[x].green);
                    out[3 * x + 2] = To8(px[x].red);
                }
            }
            if (!progress.row(y))
                return kit::ErrUserCancel;
        }
    } catch (const Magick::Exception&) {
        return kit::ErrFileRead;
    }
    bitmap = std::move(b);
    return kit::Ok;
}

// Encodes into memory, and out is assigned only once there is a complete result.
int MagickSave(const std::string& magick, const KitBitmap& b, std::vector<std::uint8_t>& out)
{
    Init();
    Magick::Blob blob;
    try {
        Magick::Image img(Magick::Geometry(std::size_t(b.width), std::size_t(b.height)), Magick::Color(0, 0, 0));
        img.quiet(true);
        // Makes sure this object has the image data to itself before pixels are written through
        // raw pointers.
        img.modifyImage();
        // The library cannot read back the indexed Photoshop files it writes.
        const bool indexed = b.bitsPerPixel <= 8 && magick != "PSD";
        if (indexed) {
            // The map gets its full size first; the loop then stops at the end of the palette or
            // of the map, whichever comes sooner.
            img.colorMapSize(std::size_t(1) << b.bitsPerPixel);
            for (std::size_t i = 0; i < b.palette.size() && i < img.colorMapSize(); ++i)
                img.colorMap(i, Magick::Color(From8(b.palette[i].red),
                                              From8(b.palette[i].green),
                                              From8(b.palette[i].blue)));
        }
        const bool deep = b.bitsPerPixel == 16 && b.gray;
        // The maximum must match the depth given to DeepToFile: 10 bits give 1023, and 0 is taken
        // as 16 bits, giving 65535.
        const double deepMax = deep ? double((1 << (b.significantBits ? b.significantBits : 16)) - 1) : 1;
        std::vector<std::uint8_t> bgr(std::size_t(b.width) * 3);
        for (int y = 0; y < b.height; ++y) {
            MagickCore::PixelPacket* px = img.getPixels(0, y, std::size_t(b.width), 1);
            MagickCore::IndexPacket* ix = indexed ? img.getIndexes() : nullptr;
            if (!px || (indexed && !ix))
                return kit::ErrMemory;
            const std::uint8_t* in = b.row(y);
            kit::detail::rowToBgr(b, y, bgr.data());
            for (int x = 0; x < b.width; ++x) {
                if (deep) {
                    const double v = DeepToFile(std::uint16_t(in[2 * x] | (in[2 * x + 1] << 8)), b.significantBits);
                    // Stretches the value to the full quantum range: at a maximum of 1023, a v of
                    // 512 becomes 32799.53 and is rounded to 32800.
                    px[x].red = px[x].green = px[x].blue = MagickCore::Quantum(std::round(v * QuantumMax / deepMax));
                } else {
                    px[x].blue = From8(bgr[3 * x]);
                    px[x].green = From8(bgr[3 * x + 1]);
                    px[x].red = From8(bgr[3 * x + 2]);
                }
                // In this library 0 means fully opaque.
                px[x].opacity = 0;
                if (indexed) {
                    // Unpacks the index from its byte; at 4 bits the even pixel is the high half,
                    // at 1 bit the leftmost pixel is the top bit.
                    const int v = b.bitsPerPixel == 8 ? in[x]
                        : b.bitsPerPixel == 4         ? ((x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4)
                                                      : (in[x >> 3] >> (7 - (x & 7))) & 1;
                    ix[x] = MagickCore::IndexPacket(v);
                }
            }
            // Writes the row back to the image; without it the changes made through px and ix
            // could be lost when the next row is fetched.
            img.syncPixels();
        }
        img.depth(deep ? 16 : 8);
        // Has a grey bitmap without indices, such as an 8-bit one saved as PSD, written as grey
        // instead of colour.
        if (b.gray && !indexed && !deep)
            img.type(MagickCore::GrayscaleType);
        // A blob has no file name to tell the format from, so it must be named before the write.
        img.magick(magick);
        img.write(&blob);
    } catch (const Magick::Warning&) {
        // Written, with a remark of the library's.
    } catch (const Magick::Exception&) {
        return kit::ErrFileWrite;
    }
    // A warning is let through above, so the length is what shows whether anything was written.
    if (blob.length() == 0)
        return kit::ErrFileWrite;
    const auto* data = static_cast<const std::uint8_t*>(blob.data());
    // Copied because the blob's memory is released when this function returns.
    out.assign(data, data + blob.length());
    return kit::Ok;
}

} // namespace kitcodec
