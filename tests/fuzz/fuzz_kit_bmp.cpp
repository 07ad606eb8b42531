// libFuzzer target for our BMP codec (and, built with FUZZ_TGA or FUZZ_PCX, for our Targa
// and PCX codecs): any bytes either load into a consistent bitmap or give a kit code;
// what loads saves and reloads to the same pixels.
#include "kit/KitCodec.h"
#include "kit/KitFileFormats.h"

#include <cstdlib>

namespace {
#if defined(FUZZ_TGA)
int Info(std::span<const std::uint8_t> f, kitcodec::PageInfo& i) { return kitcodec::TgaInfo(f, i); }
int Load(std::span<const std::uint8_t> f, KitBitmap& b, const kitcodec::Progress& p) { return kitcodec::TgaLoad(f, b, p); }
int Save(const KitBitmap& b, std::vector<std::uint8_t>& o) { return kitcodec::TgaSave(b, o); }
#elif defined(FUZZ_PCX)
int Info(std::span<const std::uint8_t> f, kitcodec::PageInfo& i) { return kitcodec::PcxInfo(f, i); }
int Load(std::span<const std::uint8_t> f, KitBitmap& b, const kitcodec::Progress& p) { return kitcodec::PcxLoad(f, b, p); }
int Save(const KitBitmap& b, std::vector<std::uint8_t>& o) { return kitcodec::PcxSave(b, o); }
#else
int Info(std::span<const std::uint8_t> f, kitcodec::PageInfo& i) { return kitcodec::BmpInfo(f, i); }
int Load(std::span<const std::uint8_t> f, KitBitmap& b, const kitcodec::Progress& p) { return kitcodec::BmpLoad(f, b, p); }
int Save(const KitBitmap& b, std::vector<std::uint8_t>& o) { return kitcodec::BmpSave(b, kit::FormatBmp, o); }
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    kitcodec::PageInfo info;
    if (Info(file, info) != kit::Ok)
        return 0;
    // Run-length files may legally describe huge blank images; keep runs quick.
    if (std::int64_t(info.width) * info.height > (std::int64_t(1) << 24))
        return 0;
    KitBitmap b;
    int rows = 0;
    kitcodec::Progress progress;
    progress.onRow = [&](int) { ++rows; return 1; };
    if (Load(file, b, progress) != kit::Ok)
        return 0;
    if (b.width != info.width || b.height != info.height || b.bitsPerPixel != info.bitsPerPixel
        || b.bytesPerLine != KitBytesPerLine(b.width, b.bitsPerPixel)
        || b.data.size() != std::size_t(b.bytesPerLine) * std::size_t(b.height) || rows != b.height)
        std::abort();
    std::vector<std::uint8_t> out;
    if (Save(b, out) != kit::Ok)
        std::abort();
    KitBitmap again;
    if (Load(out, again, {}) != kit::Ok || again.bitsPerPixel != b.bitsPerPixel
        || again.palette != b.palette)
        std::abort();
    // 32-bit rows keep a reserved byte that the writer clears; compare the rest.
    for (int y = 0; y < b.height; ++y)
        for (int i = 0; i < b.bytesPerLine; ++i)
            if (!(b.bitsPerPixel == 32 && i % 4 == 3) && again.row(y)[i] != b.row(y)[i])
                std::abort();
    return 0;
}
