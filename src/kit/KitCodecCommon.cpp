#include "KitCodec.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kitcodec {

int AllocBitmap(KitBitmap& bitmap, int width, int height, int bitsPerPixel)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24
        && bitsPerPixel != 32)
        return kit::ErrBadBpp;
    if (width <= 0 || height <= 0)
        return kit::ErrBadSize;
    const std::int64_t line = ((std::int64_t(width) * bitsPerPixel + 31) / 32) * 4;
    if (line > MaxBitmapBytes || line * height > MaxBitmapBytes)
        return kit::ErrBadSize;
    KitBitmap fresh;
    try {
        fresh.data.assign(std::size_t(line * height), 0);
    } catch (const std::bad_alloc&) {
        return kit::ErrMemory;
    }
    fresh.width = width;
    fresh.height = height;
    fresh.bitsPerPixel = bitsPerPixel;
    fresh.bytesPerLine = int(line);
    fresh.flags = bitmap.flags | KitBitmap::FlagAllocated;
    bitmap = std::move(fresh);
    return kit::Ok;
}

bool IsGrayRamp(const std::vector<KitRgbQuad>& palette, int bitsPerPixel)
{
    if (bitsPerPixel > 8)
        return false;
    const int n = 1 << bitsPerPixel;
    if (int(palette.size()) != n)
        return false;
    for (int i = 0; i < n; ++i) {
        const auto v = std::uint8_t(i * 255 / (n - 1));
        if (palette[i].red != v || palette[i].green != v || palette[i].blue != v)
            return false;
    }
    return true;
}

void SetGrayRamp(KitBitmap& bitmap)
{
    const int n = 1 << bitmap.bitsPerPixel;
    bitmap.palette.resize(n);
    for (int i = 0; i < n; ++i) {
        const auto v = std::uint8_t(i * 255 / (n - 1));
        bitmap.palette[i] = {v, v, v, 0};
    }
    bitmap.gray = true;
}

void SetGrayKind(KitBitmap& bitmap, int significantBits)
{
    if (bitmap.bitsPerPixel <= 8) {
        SetGrayRamp(bitmap);
    } else if (bitmap.bitsPerPixel == 16) {
        bitmap.gray = true;
        bitmap.significantBits = significantBits ? significantBits : 16;
    }
}

void CompletePalette(KitBitmap& bitmap)
{
    if (bitmap.bitsPerPixel > 8) {
        bitmap.palette.clear();
        return;
    }
    bitmap.palette.resize(std::size_t(1) << bitmap.bitsPerPixel);
    for (auto& q : bitmap.palette)
        q.reserved = 0;
    bitmap.gray = IsGrayRamp(bitmap.palette, bitmap.bitsPerPixel);
}

int SignificantBitsFromMax(unsigned maxValue)
{
    if (maxValue == 1023)
        return 10;
    if (maxValue == 4095)
        return 12;
    return 0;
}

namespace {
int DeepShift(const KitBitmap& b)
{
    // Word to 8 bits: 12-bit words carry the value << 4, so all but 10 bits drop 8.
    return b.significantBits == 10 ? 2 : 8;
}
}

void RowToBgr(const KitBitmap& b, int y, std::uint8_t* out)
{
    const std::uint8_t* in = b.row(y);
    const int w = b.width;
    auto pal = [&](int index, std::uint8_t* o) {
        if (index < int(b.palette.size())) {
            o[0] = b.palette[index].blue;
            o[1] = b.palette[index].green;
            o[2] = b.palette[index].red;
        } else {
            o[0] = o[1] = o[2] = 0;
        }
    };
    switch (b.bitsPerPixel) {
    case 1:
        for (int x = 0; x < w; ++x)
            pal((in[x >> 3] >> (7 - (x & 7))) & 1, out + 3 * x);
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            pal((x & 1) ? (in[x >> 1] & 15) : (in[x >> 1] >> 4), out + 3 * x);
        break;
    case 8:
        for (int x = 0; x < w; ++x)
            pal(in[x], out + 3 * x);
        break;
    case 16:
        if (b.gray) {
            const int shift = DeepShift(b);
            for (int x = 0; x < w; ++x) {
                const unsigned v = unsigned(in[2 * x]) | (unsigned(in[2 * x + 1]) << 8);
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = std::uint8_t(std::min(255u, v >> shift));
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const unsigned v = unsigned(in[2 * x]) | (unsigned(in[2 * x + 1]) << 8);
                const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, bl = v & 31;
                out[3 * x] = std::uint8_t((bl << 3) | (bl >> 2));
                out[3 * x + 1] = std::uint8_t((g << 3) | (g >> 2));
                out[3 * x + 2] = std::uint8_t((r << 3) | (r >> 2));
            }
        }
        break;
    case 24:
        std::memcpy(out, in, std::size_t(w) * 3);
        break;
    case 32:
        for (int x = 0; x < w; ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
        break;
    default:
        std::memset(out, 0, std::size_t(w) * 3);
    }
}

namespace {

int Widen(const KitBitmap& s, int bpp, KitBitmap& t)
{
    // Palette indices keep their values at a larger palette depth.
    if (int rc = AllocBitmap(t, s.width, s.height, bpp); rc != kit::Ok)
        return rc;
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* in = s.row(y);
        std::uint8_t* out = t.row(y);
        for (int x = 0; x < s.width; ++x) {
            const int v = s.bitsPerPixel == 1 ? (in[x >> 3] >> (7 - (x & 7))) & 1
                                              : ((x & 1) ? (in[x >> 1] & 15) : (in[x >> 1] >> 4));
            if (bpp == 8)
                out[x] = std::uint8_t(v);
            else
                out[x >> 1] |= std::uint8_t((x & 1) ? v : (v << 4));
        }
    }
    t.palette = s.palette;
    CompletePalette(t);
    return kit::Ok;
}

} // namespace

int ConvertDepth(const KitBitmap& s, int bpp, KitBitmap& t)
{
    if (!s.allocated())
        return kit::ErrBadBitmap;
    if (bpp == 0 || bpp == s.bitsPerPixel) {
        t = s;
        return kit::Ok;
    }
    std::vector<std::uint8_t> bgr(std::size_t(s.width) * 3);
    switch (bpp) {
    case 1: {
        if (int rc = AllocBitmap(t, s.width, s.height, 1); rc != kit::Ok)
            return rc;
        for (int y = 0; y < s.height; ++y) {
            RowToBgr(s, y, bgr.data());
            std::uint8_t* out = t.row(y);
            for (int x = 0; x < s.width; ++x)
                if (bgr[3 * x] | bgr[3 * x + 1] | bgr[3 * x + 2])
                    out[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
        }
        t.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        t.gray = true;
        return kit::Ok;
    }
    case 4:
    case 8:
        if (s.bitsPerPixel < bpp)
            return Widen(s, bpp, t);
        if (bpp == 8 && (s.gray || s.bitsPerPixel > 8)) {
            // Grey from deep grey, or from colour whose every pixel is grey already.
            if (s.bitsPerPixel != 16 || !s.gray) {
                for (int y = 0; y < s.height; ++y) {
                    RowToBgr(s, y, bgr.data());
                    for (int x = 0; x < s.width; ++x)
                        if (bgr[3 * x] != bgr[3 * x + 1] || bgr[3 * x] != bgr[3 * x + 2])
                            return kit::ErrNotSupported;
                }
            }
            if (int rc = AllocBitmap(t, s.width, s.height, 8); rc != kit::Ok)
                return rc;
            for (int y = 0; y < s.height; ++y) {
                RowToBgr(s, y, bgr.data());
                std::uint8_t* out = t.row(y);
                for (int x = 0; x < s.width; ++x)
                    out[x] = bgr[3 * x + 1];
            }
            SetGrayRamp(t);
            return kit::Ok;
        }
        return kit::ErrNotSupported;
    case 16:
    case 24:
    case 32: {
        if (int rc = AllocBitmap(t, s.width, s.height, bpp); rc != kit::Ok)
            return rc;
        for (int y = 0; y < s.height; ++y) {
            RowToBgr(s, y, bgr.data());
            std::uint8_t* out = t.row(y);
            if (bpp == 24) {
                std::memcpy(out, bgr.data(), bgr.size());
            } else if (bpp == 32) {
                for (int x = 0; x < s.width; ++x) {
                    out[4 * x] = bgr[3 * x];
                    out[4 * x + 1] = bgr[3 * x + 1];
                    out[4 * x + 2] = bgr[3 * x + 2];
                }
            } else {
                for (int x = 0; x < s.width; ++x) {
                    const unsigned v = (unsigned(bgr[3 * x + 2] >> 3) << 10) | (unsigned(bgr[3 * x + 1] >> 3) << 5)
                        | unsigned(bgr[3 * x] >> 3);
                    out[2 * x] = std::uint8_t(v);
                    out[2 * x + 1] = std::uint8_t(v >> 8);
                }
            }
        }
        return kit::Ok;
    }
    default:
        return kit::ErrBadBpp;
    }
}

} // namespace kitcodec
