// The file dispatcher: finds a file's format from its first bytes, hands it to its codec,
// and writes through a temporary file so that a failed save leaves the old file whole.
#include "KitFile.h"

#include "Kit.h"
#include "KitCodec.h"
#include "KitInternal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Shared by all callers until the next KitSetFileOptions. Its page counts from 1: KitGetFileInfo
// describes that page, and KitSaveFile appends to an existing TIFF file when it is 2.
KitFileOptions g_options;
// Counts from 0, unlike the page in g_options, and holds for one load only: KitLoadFile takes it
// and sets it back to 0.
int g_loadPage = 0;

// Which reader handles the file, kept apart from the format number reported to callers. A DCX
// file, for example, has the PCX format number but goes to the Magick codec.
enum class Codec { None, Bmp, Tga, Pcx, Tiff, Png, Jpeg, Gif, Magick };

// The magick name is filled only for Codec::Magick, which needs it to pick its reader.
struct Detected {
    Codec codec = Codec::None;
    int format = 0;
    std::string magick;
};

std::string Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Longer than the system takes: refused before any file call.
bool TooLong(const QString& path) { return QFile::encodeName(path).size() >= PATH_MAX; }

// What stands at a path: nothing, a regular file, a folder, or something else (a pipe,
// whose open blocks until a writer comes, or a device).
enum class Entry { None, File, Folder, Other };

// stat follows links, so a link to a folder counts as a folder and a link to nothing as None.
// Every other failure of stat, such as a folder that may not be searched, also gives None.
Entry EntryAt(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::None;
    return S_ISREG(st.st_mode) ? Entry::File : S_ISDIR(st.st_mode) ? Entry::Folder : Entry::Other;
}

// The length is passed in because several signatures contain zero bytes, where a string compare
// would stop early. The size test comes first so that a short file is never read past its end.
bool Starts(const QByteArray& head, std::size_t at, const char* magic, std::size_t n)
{
    return std::size_t(head.size()) >= at + n && std::memcmp(head.constData() + at, magic, n) == 0;
}

// A Targa file has no signature; its header has to make sense instead.
bool LooksLikeTga(const QByteArray& h)
{
    // A Targa header is 18 bytes long, and the tests below read up to its last byte.
    if (h.size() < 18)
        return false;
    const auto* u = reinterpret_cast<const unsigned char*>(h.constData());
    const int mapType = u[1], type = u[2], mapBits = u[7], depth = u[16];
    // Sizes are stored low byte first: bytes 0x80 and 0x02 make 640.
    const int width = u[12] | (u[13] << 8), height = u[14] | (u[15] << 8);
    const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    // Types 1 and 9 are the colour-mapped ones and must have a map. The other types are accepted
    // only without one.
    const bool mapOk = (mapType == 0 && (type != 1 && type != 9)) || (mapType == 1 && (type == 1 || type == 9));
    const bool depthOk = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    const bool mapBitsOk = mapType == 0 || mapBits == 15 || mapBits == 16 || mapBits == 24 || mapBits == 32;
    return typeOk && mapOk && depthOk && mapBitsOk && width > 0 && height > 0 && (u[17] & 0xC0) != 0xC0;
}

// The order of the tests matters: signatures come first, and the weaker guesses from a Targa
// header or an extension come last, so that they cannot claim a file with a clear mark. The result
// is written only when a codec is found.
int Detect(const QString& path, Detected& d)
{
    if (path.isEmpty() || TooLong(path))
        return kit::ErrFileName;
    switch (EntryAt(path)) {
    case Entry::None: return kit::ErrFileNotFound;
    case Entry::Folder: return kit::ErrFileName;
    case Entry::Other: return kit::ErrFileAccess;
    case Entry::File: break;
    }
    const QFileInfo fi(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return kit::ErrFileAccess;
    // Enough for the farthest test, seven bytes at offset 2048. A shorter file simply fails the
    // tests beyond its end.
    const QByteArray h = f.read(4096);
    if (h.isEmpty())
        return kit::ErrFileFormat;
    const auto* u = reinterpret_cast<const unsigned char*>(h.constData());
    auto set = [&](Codec c, int format, const char* magick = "") {
        d.codec = c;
        d.format = format;
        d.magick = magick;
        return kit::Ok;
    };
    if (Starts(h, 0, "BM", 2))
        return set(Codec::Bmp, kit::FormatBmp);
    // Little-endian and big-endian TIFF, then the same two orders for BigTIFF.
    if (Starts(h, 0, "II*\0", 4) || Starts(h, 0, "MM\0*", 4) || Starts(h, 0, "II+\0", 4) || Starts(h, 0, "MM\0+", 4))
        return set(Codec::Tiff, kit::FormatTiff);
    if (Starts(h, 0, "\x89PNG\r\n\x1a\n", 8))
        return set(Codec::Png, kit::FormatPng);
    if (Starts(h, 0, "\xFF\xD8\xFF", 3))
        return set(Codec::Jpeg, kit::FormatJpeg);
    if (Starts(h, 0, "GIF87a", 6) || Starts(h, 0, "GIF89a", 6))
        return set(Codec::Gif, kit::FormatGif);
    // One leading byte is too weak a sign for PCX, so the version, encoding and bits per pixel
    // must make sense too.
    if (h.size() >= 4 && u[0] == 0x0A && u[1] <= 5 && u[2] <= 1 && (u[3] == 1 || u[3] == 2 || u[3] == 4 || u[3] == 8))
        return set(Codec::Pcx, kit::FormatPcx);
    if (Starts(h, 0, "\xB1\x68\xDE\x3A", 4))
        return set(Codec::Magick, kit::FormatPcx, "DCX");
    if (Starts(h, 0, "\x59\xA6\x6A\x95", 4))
        return set(Codec::Magick, kit::FormatSun, "SUN");
    if (Starts(h, 0, "8BPS", 4))
        return set(Codec::Magick, kit::FormatPsd, "PSD");
    if (Starts(h, 128, "DICM", 4))
        return set(Codec::Magick, kit::FormatDicomGray, "DCM");
    // Icons share their first bytes with Targa files; the image count tells them apart.
    const bool iconCount = h.size() >= 22 && (u[4] | (u[5] << 8)) >= 1 && u[9] == 0;
    if (Starts(h, 0, "\0\0\1\0", 4) && iconCount)
        return set(Codec::Magick, kit::FormatIco, "ICO");
    // An uncompressed true-colour Targa file can begin with the same four bytes. Without a colour
    // map its bytes 4 and 5 are normally zero, so the count is 0 and the file goes on to
    // LooksLikeTga.
    if (Starts(h, 0, "\0\0\2\0", 4) && iconCount)
        return set(Codec::Magick, kit::FormatCur, "CUR");
    if (Starts(h, 0, "\xD7\xCD\xC6\x9A", 4) || Starts(h, 0, "\1\0\x09\0\0\3", 6) || Starts(h, 0, "\2\0\x09\0\0\3", 6))
        return set(Codec::Magick, kit::FormatWmf, "WMF");
    if (Starts(h, 0, "\xFFWPC", 4))
        return set(Codec::Magick, kit::FormatWpg, "WPG");
    if (Starts(h, 2048, "PCD_IPI", 7) || Starts(h, 0, "PCD_OPA", 7))
        return set(Codec::Magick, kit::FormatPhotoCd, "PCD");
    if (Starts(h, 0, "srcdocid:", 9) || Starts(h, 0, "rtype: 1", 8) || Starts(h, 0, "version: MIL-STD-1840", 21))
        return set(Codec::Magick, kit::FormatCals, "CALS");
    // A PICT file has a 512-byte header, then ten bytes of size and frame, so its version mark
    // stands at 522.
    if (Starts(h, 522, "\0\x11\2\xFF\x0C\0", 6) || Starts(h, 522, "\0\x11\2\xFF", 4) || Starts(h, 522, "\x11\x01", 2))
        return set(Codec::Magick, kit::FormatPict, "PICT");
    // Formats we know but have no codec for.
    if (Starts(h, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) || Starts(h, 0, "DanM", 4) || Starts(h, 0, "LinS", 4)
        || Starts(h, 0, "%!PS", 4) || Starts(h, 0, "\xC5\xD0\xD3\xC6", 4))
        return kit::ErrNotSupported;
    if (LooksLikeTga(h))
        return set(Codec::Tga, kit::FormatTga);
    // MacPaint has no signature: a zero or two version word and the extension.
    const QString ext = fi.suffix().toLower();
    if ((ext == "mac" || ext == "pntg") && h.size() >= 4 && u[0] == 0 && u[1] == 0 && u[2] == 0 && u[3] <= 3)
        return set(Codec::Magick, kit::FormatMacPaint, "MAC");
    // The extension only chooses the error here: a known kind that cannot be read gives
    // ErrNotSupported, anything else ErrFileFormat.
    if (ext == "cmp" || ext == "fpx" || ext == "ica" || ext == "awd" || ext == "fxs" || ext == "img" || ext == "msp"
        || ext == "eps")
        return kit::ErrNotSupported;
    return kit::ErrFileFormat;
}

// What the codecs wrote must be on the disk before it replaces the old file.
bool SyncToDisk(const QString& path)
{
    // A descriptor opened for reading is enough, because fsync works on the file and so covers
    // what a codec wrote through another handle.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EINVAL means the file system cannot sync this file, which is not counted as a failed write.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    // The close stands first in the condition so that the descriptor is released even after a
    // failed sync.
    return ::close(fd) == 0 && ok;
}

int ReadAll(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return kit::ErrFileAccess;
    bytes = f.readAll();
    // readAll returns what it got before an error, so only the error state tells a cut-off read
    // from a complete one.
    if (f.error() != QFileDevice::NoError)
        return kit::ErrFileRead;
    return kit::Ok;
}

// Only a view of the array's bytes, which must stay alive and unchanged while the span is in use.
std::span<const std::uint8_t> Span(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

// The page counts from 0. BMP, Targa and PCX are read whole and parsed in memory, while the other
// codecs open the file by name. Formats with a single page refuse any page but 0.
int PageInfoOf(const QString& path, const Detected& d, int page, kitcodec::PageInfo& p)
{
    const std::string native = Native(path);
    switch (d.codec) {
    case Codec::Bmp:
    case Codec::Tga:
    case Codec::Pcx: {
        if (page != 0)
            return kit::ErrBadParameter;
        QByteArray bytes;
        if (int rc = ReadAll(path, bytes); rc != kit::Ok)
            return rc;
        return d.codec == Codec::Bmp ? kitcodec::BmpInfo(Span(bytes), p)
            : d.codec == Codec::Tga  ? kitcodec::TgaInfo(Span(bytes), p)
                                     : kitcodec::PcxInfo(Span(bytes), p);
    }
    case Codec::Tiff:
        return kitcodec::TiffInfo(native, page, p);
    case Codec::Png:
        return page != 0 ? kit::ErrBadParameter : kitcodec::PngInfo(native, p);
    case Codec::Jpeg:
        return page != 0 ? kit::ErrBadParameter : kitcodec::JpegInfo(native, p);
    case Codec::Gif:
        return kitcodec::GifInfo(native, page, p);
    case Codec::Magick:
        return kitcodec::MagickInfo(native, d.magick, d.format, page, p);
    case Codec::None:
        break;
    }
    return kit::ErrFileFormat;
}

void Fill(KitFileInfo& info, const kitcodec::PageInfo& p, int page, std::int64_t size)
{
    // Clears the fields that are not set below, so nothing remains from an earlier file.
    info = {};
    info.width = p.width;
    info.height = p.height;
    info.bitsPerPixel = p.bitsPerPixel;
    // Set only for 16-bit grey: a page that reports 12 gives 12, one that reports nothing gives
    // 16, and an 8-bit page gives 0.
    info.significantBits = p.bitsPerPixel == 16 && p.gray ? (p.significantBits ? p.significantBits : 16) : 0;
    info.format = p.format;
    // Pages count from 0 inside this code and from 1 in the info handed out.
    info.page = page + 1;
    info.pageCount = p.pageCount;
    info.colorOrder = p.gray ? kit::ColorOrderGray : kit::ColorOrderBgr;
    info.fileSize = size;
}

bool IsTiffFormat(int f)
{
    return f == kit::FormatTiff || f == kit::FormatTiffCmyk || f == kit::FormatTiffPackBits
        || f == kit::FormatTiffPackBitsCmyk || f == kit::FormatTiffYcc || f == kit::FormatTiffPackBitsYcc
        || f == kit::FormatExifTiff || f == kit::FormatExifTiffYcc || f == kit::FormatTiffLzw
        || f == kit::FormatTiffDeflate;
}

// Serves both as the test for a writer and as the name given to the Magick codec. A null result
// means the format is not written this way.
const char* MagickWriter(int f)
{
    switch (f) {
    case kit::FormatPsd: return "PSD";
    case kit::FormatSun: return "SUN";
    case kit::FormatPict: return "PICT";
    case kit::FormatIco: return "ICO";
    case kit::FormatCur: return "CUR";
    case kit::FormatCals: return "CALS";
    case kit::FormatPhotoCd: return "PCD";
    default: return nullptr;
    }
}

// Separates a format the kit knows but cannot write, which gives ErrNotSupported, from an unknown
// number, which gives ErrBadParameter.
bool IsKnownWithoutWriter(int f)
{
    return f == kit::FormatKitCompressed || f == kit::FormatWmf || f == kit::FormatEps || f == kit::FormatMacPaint
        || f == kit::FormatGem || f == kit::FormatMsPaint || f == kit::FormatWpg || f == kit::FormatDicomGray
        || f == kit::FormatDicomColor || (f >= kit::FormatFlashPixFirst && f <= kit::FormatFlashPixLast);
}

// Depth changes the codecs cannot make alone (colour to a palette) go through the
// kernel's optimised-palette quantiser.
int Convert(const KitBitmap& source, int bitsPerPixel, KitBitmap& target)
{
    const int rc = kitcodec::ConvertDepth(source, bitsPerPixel, target);
    // Only ErrNotSupported leads on to the quantiser; success and every other error go straight
    // back.
    if (rc != kit::ErrNotSupported)
        return rc;
    return KitConvertColorRes(&source, &target, bitsPerPixel, kit::ResOptimizedPalette);
}

// "The bitmap's own depth" where a format cannot hold it: the nearest it can.
int OwnDepthFor(int format, const KitBitmap& b)
{
    const int own = b.bitsPerPixel;
    // Zero means no change is needed. A 24-bit bitmap becomes 8 bits for both formats, while a
    // 1-bit one stays as it is for GIF and becomes 4 bits for RLE.
    if (format == kit::FormatGif || format == kit::FormatBmpRle)
        return own > 8 ? 8 : (format == kit::FormatBmpRle && own == 1) ? 4 : 0; // RLE is for 4 and 8 bits
    // A 16-bit grey bitmap goes to 8 bits, and 16-bit or 32-bit colour goes to 24.
    if ((format == kit::FormatOs2Bmp || format == kit::FormatOs2Bmp2) && (own == 16 || own == 32))
        return b.gray ? 8 : 24;
    return 0;
}

bool IsOwnWriter(int f)
{
    return f == kit::FormatBmp || f == kit::FormatBmpRle || f == kit::FormatOs2Bmp || f == kit::FormatOs2Bmp2
        || f == kit::FormatTga || f == kit::FormatPcx;
}

// Must agree with the branches of Write, because KitSaveFile relies on it to refuse a format
// before converting or creating a file.
bool HasWriter(int f)
{
    return IsOwnWriter(f) || IsTiffFormat(f) || f == kit::FormatPng || f == kit::FormatJpeg || f == kit::FormatGif
        || MagickWriter(f);
}

int WriteBytes(const std::string& native, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* f = std::fopen(native.c_str(), "wb");
    if (!f)
        return kit::ErrFileAccess;
    // The result is kept until after the close below, so the file is closed even when the write
    // fell short.
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close writes what the buffer still holds: a full disk often shows only there.
    return (std::fclose(f) == 0 && ok) ? kit::Ok : kit::ErrFileWrite;
}

// The kit's own formats and the Magick ones are built in memory and written by WriteBytes; the
// TIFF, PNG, JPEG and GIF codecs write the named file themselves. Quality reaches only JPEG, and
// append only TIFF.
int Write(const std::string& native, const KitBitmap& b, int format, int quality, bool append)
{
    std::vector<std::uint8_t> bytes;
    if (IsOwnWriter(format)) {
        const int rc = format == kit::FormatTga ? kitcodec::TgaSave(b, bytes)
            : format == kit::FormatPcx          ? kitcodec::PcxSave(b, bytes)
                                                : kitcodec::BmpSave(b, format, bytes);
        return rc != kit::Ok ? rc : WriteBytes(native, bytes);
    }
    if (IsTiffFormat(format))
        return kitcodec::TiffSave(native, b, format, append);
    if (format == kit::FormatPng)
        return kitcodec::PngSave(native, b);
    if (format == kit::FormatJpeg)
        return kitcodec::JpegSave(native, b, quality);
    if (format == kit::FormatGif)
        return kitcodec::GifSave(native, b);
    if (const char* magick = MagickWriter(format)) {
        // An icon's directory has one byte each for width and height, with 0 standing for 256, so
        // 256 passes and 257 does not.
        if ((format == kit::FormatIco || format == kit::FormatCur) && (b.width > 256 || b.height > 256))
            return kit::ErrBadSize;
        const int rc = kitcodec::MagickSave(magick, b, bytes);
        return rc != kit::Ok ? rc : WriteBytes(native, bytes);
    }
    // KitSaveFile gives the same two codes earlier, through HasWriter.
    return IsKnownWithoutWriter(format) ? kit::ErrNotSupported : kit::ErrBadParameter;
}

} // namespace

int KitGetFileInfo(const QString& path, KitFileInfo& info)
{
    Detected d;
    if (int rc = Detect(path, d); rc != kit::Ok)
        return rc;
    kitcodec::PageInfo p;
    // The first page is read whatever page is wanted, since it supplies the page count that the
    // limit below needs.
    if (int rc = PageInfoOf(path, d, 0, p); rc != kit::Ok)
        return rc;
    // A page past the last (the page counter asks with 32000) describes the last one.
    const int page = std::clamp(g_options.page, 1, std::max(1, p.pageCount)) - 1;
    // The first query already describes page 0, so only a later page needs another. Asking for
    // 32000 in a five-page file ends at index 4.
    if (page > 0)
        if (int rc = PageInfoOf(path, d, page, p); rc != kit::Ok)
            return rc;
    Fill(info, p, page, QFileInfo(path).size());
    return kit::Ok;
}

void KitGetFileOptions(KitFileOptions& options) { options = g_options; }
void KitSetFileOptions(const KitFileOptions& options) { g_options = options; }

int KitSetLoadSetting(int page)
{
    // Only a negative page is refused here. Whether the page exists shows at the next load, when
    // the file is known.
    if (page < 0)
        return kit::ErrBadParameter;
    g_loadPage = page;
    return kit::Ok;
}

int KitLoadFile(const QString& path, KitBitmap& bitmap, int bitsPerPixel, int /*colorOrder*/, int /*flags*/,
                const KitFileCallback& callback)
{
    const int page = g_loadPage;
    // Cleared before any check, so a load that fails also uses up the setting and the next one
    // starts at the first page.
    g_loadPage = 0;
    // Zero keeps the depth the file is loaded at.
    if (bitsPerPixel != 0 && bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16
        && bitsPerPixel != 24 && bitsPerPixel != 32)
        return kit::ErrBadBpp;
    Detected d;
    if (int rc = Detect(path, d); rc != kit::Ok)
        return rc;
    kitcodec::Progress progress;
    KitFileInfo info;
    // The page is described beforehand only when there is a callback to receive it. A failure here
    // ends the load before any pixels are read.
    if (callback) {
        kitcodec::PageInfo p;
        if (int rc = PageInfoOf(path, d, page, p); rc != kit::Ok)
            return rc;
        Fill(info, p, page, QFileInfo(path).size());
        // The function refers to the local info and the caller's callback, so progress must not be
        // used after this call returns.
        progress.onRow = [&](int row) { return callback(info, row); };
    }
    const std::string native = Native(path);
    KitBitmap loaded;
    // This value remains if no codec is chosen in the switch.
    int rc = kit::ErrFileFormat;
    // Out of memory anywhere in a codec is a code, and the caller's bitmap stays.
    if (!kitcodec::RanInMemory([&] {
        switch (d.codec) {
        case Codec::Bmp:
        case Codec::Tga:
        case Codec::Pcx: {
            QByteArray bytes;
            // The page is checked first, so a wrong one is refused without reading the file.
            rc = page != 0 ? kit::ErrBadParameter : ReadAll(path, bytes);
            if (rc == kit::Ok)
                rc = d.codec == Codec::Bmp ? kitcodec::BmpLoad(Span(bytes), loaded, progress)
                    : d.codec == Codec::Tga ? kitcodec::TgaLoad(Span(bytes), loaded, progress)
                                            : kitcodec::PcxLoad(Span(bytes), loaded, progress);
            break;
        }
        case Codec::Tiff:
            rc = kitcodec::TiffLoad(native, page, loaded, progress);
            break;
        case Codec::Png:
            rc = page != 0 ? kit::ErrBadParameter : kitcodec::PngLoad(native, loaded, progress);
            break;
        case Codec::Jpeg:
            rc = page != 0 ? kit::ErrBadParameter : kitcodec::JpegLoad(native, loaded, progress);
            break;
        case Codec::Gif:
            rc = kitcodec::GifLoad(native, page, loaded, progress);
            break;
        case Codec::Magick:
            rc = kitcodec::MagickLoad(native, d.magick, page, loaded, progress);
            break;
        case Codec::None:
            break;
        }
    }))
        rc = kit::ErrMemory;
    if (rc != kit::Ok)
        return rc;
    // The codec delivers its own depth and the change happens afterwards, in a second bitmap. If
    // that fails, the caller's bitmap is still the old one.
    if (bitsPerPixel != 0 && bitsPerPixel != loaded.bitsPerPixel) {
        KitBitmap converted;
        if (int crc = Convert(loaded, bitsPerPixel, converted); crc != kit::Ok)
            return crc;
        loaded = std::move(converted);
    }
    bitmap = std::move(loaded);
    return kit::Ok;
}

int KitLoadBitmapFile(const QString& path, KitBitmap& bitmap, int bitsPerPixel, int colorOrder)
{
    return KitLoadFile(path, bitmap, bitsPerPixel, colorOrder, 0);
}

int KitSaveFile(const QString& path, const KitBitmap& bitmap, int format, int bitsPerPixel, int quality)
{
    if (kit::detail::validate(&bitmap) != kit::Ok)
        return kit::ErrBadBitmap;
    if (path.isEmpty() || TooLong(path))
        return kit::ErrFileName;
    if (quality < -1 || quality > 255)
        return kit::ErrBadQuality;
    if (bitsPerPixel != 0 && bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16
        && bitsPerPixel != 24 && bitsPerPixel != 32)
        return kit::ErrBadBpp;
    // Checked before the conversion and the temporary file, so a format that cannot be written
    // costs no work and leaves nothing behind.
    if (!HasWriter(format))
        return IsKnownWithoutWriter(format) ? kit::ErrNotSupported : kit::ErrBadParameter;
    KitBitmap converted;
    // Points at the caller's bitmap or at the converted copy. The copy is declared outside the
    // branch because it has to last until Write has run.
    const KitBitmap* b = &bitmap;
    // An explicit depth is taken as given; only 0 lets OwnDepthFor choose one the format can hold.
    const int depth = bitsPerPixel != 0 ? bitsPerPixel : OwnDepthFor(format, bitmap);
    if (depth != 0 && depth != bitmap.bitsPerPixel) {
        if (int rc = Convert(bitmap, depth, converted); rc != kit::Ok)
            return rc;
        b = &converted;
    }

    // Written beside the target and moved over it only when complete and on the disk.
    QFileInfo target(path);
    switch (EntryAt(path)) {
    case Entry::Folder: return kit::ErrFileName;
    case Entry::Other: return kit::ErrFileAccess;
    case Entry::File:
        // The folder would allow the rename, but the file itself says no.
        if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0)
            return kit::ErrFileWrite;
        // Through a link, the file it points at is replaced and the link stays.
        if (target.isSymLink())
            target = QFileInfo(target.canonicalFilePath());
        break;
    case Entry::None: break;
    }
    // Taken after a link has been resolved, so the rename lands on the real file.
    const QString final = target.absoluteFilePath();
    // A rename cannot cross file systems, so the temporary file stands in the target's own folder.
    // Every error return from here on deletes it through its destructor, which leaves the target
    // as it was.
    QTemporaryFile temp(target.absolutePath() + "/." + target.fileName().left(200) + ".XXXXXX");
    // A missing folder is reported as a bad name, and any other failure to create the file as
    // refused access.
    if (!temp.open())
        return target.absoluteDir().exists() ? kit::ErrFileAccess : kit::ErrFileName;
    // Without an existing file there is nothing to append to, and the bitmap is saved as a new
    // file.
    const bool append = IsTiffFormat(format) && g_options.page == 2 && target.exists();
    if (append) {
        QFile old(final);
        if (!old.open(QIODevice::ReadOnly))
            return kit::ErrFileAccess;
        // The old pages are copied into the temporary file and the new one is added there. The
        // target stays whole even if the codec fails halfway.
        const QByteArray pages = old.readAll();
        if (old.error() != QFileDevice::NoError)
            return kit::ErrFileRead;
        if (temp.write(pages) != pages.size() || !temp.flush())
            return kit::ErrFileWrite;
    }
    // The codec opens the file again by name, so everything buffered has to be written out first.
    // Closing does that, and the error is read afterwards to catch a write that failed in the
    // close.
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return kit::ErrFileWrite;
    int rc = kit::ErrMemory;
    // A false result means memory ran out before Write could give a code, so ErrMemory is set.
    if (!kitcodec::RanInMemory([&] { rc = Write(Native(temp.fileName()), *b, format, quality, append); }))
        rc = kit::ErrMemory;
    if (rc != kit::Ok)
        return rc;
    if (!SyncToDisk(temp.fileName()))
        return kit::ErrFileWrite;
    // Read before the rename, after which the old file and its permissions are gone. A new file
    // gets read and write for its owner and read for group and others, since a temporary file is
    // open to its owner alone.
    const QFile::Permissions keep = target.exists() ? QFile(final).permissions()
                                                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // The rename replaces the target in one step, so other programs see either the old file or the
    // complete new one.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(final).constData()) != 0)
        return kit::ErrFileAccess;
    // The file now has its final name, so the destructor must no longer try to remove it. Until
    // this point it had to, for the error returns.
    temp.setAutoRemove(false);
    // The new file is already in place, so a failure to set its permissions does not change the
    // result.
    QFile::setPermissions(final, keep);
    return kit::Ok;
}

// Reports success and leaves the bitmap unchanged, whatever window or flags are given.
int KitAdjustLoadedBitmap(void* /*window*/, KitBitmap& /*bitmap*/, int /*flags*/) { return kit::Ok; }
