#pragma once
// What the file dispatcher (KitFile.cpp) and the codecs share. Not part of the kit's
// public interface: callers use KitFile.h.
#include "Kit.h"

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

namespace kitcodec {

// What a codec knows of one page without decoding its pixels.
struct PageInfo {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int significantBits = 0;
    int format = 0;
    int pageCount = 1;
    bool gray = false;
};

// Row progress of one load. `row` answers false when the load has to stop.
struct Progress {
    std::function<int(int row)> onRow;
    bool row(int y) const { return !onRow || onRow(y) == 1; }
};

using kit::MaxBitmapBytes;

// Gives `bitmap` fresh zeroed pixel data of the given size and depth and marks it allocated;
// palette, grey flag and significant bits are reset. The kernel's size check and codes.
int AllocBitmap(KitBitmap& bitmap, int width, int height, int bitsPerPixel);
// The grey ramp of 2^bpp entries (1 to 8 bits), flagged grey.
void SetGrayRamp(KitBitmap& bitmap);
// A bitmap without a palette of its own: the grey ramp at 1 to 8 bits, deep grey at 16.
void SetGrayKind(KitBitmap& bitmap, int significantBits);
// Pads or cuts the palette to 2^bpp entries (1, 4, 8 bits) and sets the grey flag from it.
void CompletePalette(KitBitmap& bitmap);

// The bitmap at another depth (see KitLoadFile for what is possible).
int ConvertDepth(const KitBitmap& source, int bitsPerPixel, KitBitmap& target);

// 16-bit deep-grey words of the record against the values files carry: 12-bit words are
// the value shifted left by 4, 10- and 16-bit words are the value.
inline std::uint16_t DeepToFile(std::uint16_t word, int significantBits)
{
    return significantBits == 12 ? std::uint16_t(word >> 4) : word;
}
inline std::uint16_t FileToDeep(std::uint16_t value, int significantBits)
{
    if (significantBits == 12)
        return std::uint16_t((value & 0xFFF) << 4);
    if (significantBits == 10)
        return std::uint16_t(value & 0x3FF);
    return value;
}
// Runs a codec body that reports through its own state, so that the library handles are
// freed after it whatever happens; false when it ran out of memory.
template <typename F>
bool RanInMemory(F body)
{
    try {
        body();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Significant bits from a maximum sample value a file states (0 when it states none).
int SignificantBitsFromMax(unsigned maxValue);

// Our own BMP codec, over memory so that it can be fuzzed on its own.
int BmpInfo(std::span<const std::uint8_t> file, PageInfo& info);
int BmpLoad(std::span<const std::uint8_t> file, KitBitmap& bitmap, const Progress& progress);
int BmpSave(const KitBitmap& bitmap, int format, std::vector<std::uint8_t>& out);

// Targa and PCX, ours too so that palettes, 1 and 4 bits and RGB555 stay exact.
int TgaInfo(std::span<const std::uint8_t> file, PageInfo& info);
int TgaLoad(std::span<const std::uint8_t> file, KitBitmap& bitmap, const Progress& progress);
int TgaSave(const KitBitmap& bitmap, std::vector<std::uint8_t>& out);
int PcxInfo(std::span<const std::uint8_t> file, PageInfo& info);
int PcxLoad(std::span<const std::uint8_t> file, KitBitmap& bitmap, const Progress& progress);
int PcxSave(const KitBitmap& bitmap, std::vector<std::uint8_t>& out);

// Library codecs over a file path (in the file system's encoding). Pages count from 0.
int TiffInfo(const std::string& path, int page, PageInfo& info);
int TiffLoad(const std::string& path, int page, KitBitmap& bitmap, const Progress& progress);
int TiffSave(const std::string& path, const KitBitmap& bitmap, int format, bool append);

int PngInfo(const std::string& path, PageInfo& info);
int PngLoad(const std::string& path, KitBitmap& bitmap, const Progress& progress);
int PngSave(const std::string& path, const KitBitmap& bitmap);

int JpegInfo(const std::string& path, PageInfo& info);
int JpegLoad(const std::string& path, KitBitmap& bitmap, const Progress& progress);
int JpegSave(const std::string& path, const KitBitmap& bitmap, int quality);

int GifInfo(const std::string& path, int page, PageInfo& info);
int GifLoad(const std::string& path, int page, KitBitmap& bitmap, const Progress& progress);
int GifSave(const std::string& path, const KitBitmap& bitmap);

// The long tail through Magick++; `magick` names its coder ("PCX", "TGA", ...).
int MagickInfo(const std::string& path, const std::string& magick, int format, int page, PageInfo& info);
int MagickLoad(const std::string& path, const std::string& magick, int page, KitBitmap& bitmap,
               const Progress& progress);
// Into memory, so that the file is written with the checks of the kit's own writers.
int MagickSave(const std::string& magick, const KitBitmap& bitmap, std::vector<std::uint8_t>& out);

} // namespace kitcodec
