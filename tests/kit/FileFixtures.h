#pragma once
// Bitmaps with known pixels and palettes for the file tests, and small helpers around them.
#include "kit/KitBitmap.h"
#include "kit/KitFile.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

namespace filefixtures {

// Palette entry i of a deliberately unsorted palette, distinct for every index.
inline KitRgbQuad PaletteEntry(int i)
{
    return {std::uint8_t(i * 37 + 11), std::uint8_t(255 - i * 3), std::uint8_t((i * 91) ^ 0x5A), 0};
}

// A width x height bitmap whose every pixel differs from its neighbours.
// kind: "pal" palette, "gray" grey ramp (8 bits) or deep grey (16 bits), "rgb" colour.
inline KitBitmap Make(int width, int height, int bpp, const std::string& kind, int significantBits = 0)
{
    KitBitmap b;
    b.width = width;
    b.height = height;
    b.bitsPerPixel = bpp;
    b.bytesPerLine = KitBytesPerLine(width, bpp);
    b.data.assign(std::size_t(b.bytesPerLine) * std::size_t(height), 0);
    b.flags |= KitBitmap::FlagAllocated;
    if (bpp <= 8) {
        const int n = 1 << bpp;
        b.palette.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const auto v = std::uint8_t(i * 255 / (n - 1));
            b.palette[i] = kind == "gray" ? KitRgbQuad{v, v, v, 0} : PaletteEntry(i);
        }
        b.gray = kind == "gray";
    }
    if (bpp == 16 && kind == "gray") {
        b.gray = true;
        b.significantBits = significantBits ? significantBits : 16;
    }
    for (int y = 0; y < height; ++y) {
        std::uint8_t* r = b.row(y);
        for (int x = 0; x < width; ++x) {
            const unsigned v = unsigned(x * 7 + y * 13 + x * y);
            switch (bpp) {
            case 1:
                if (v & 1)
                    r[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
                break;
            case 4:
                r[x >> 1] |= std::uint8_t((x & 1) ? (v & 15) : (v & 15) << 4);
                break;
            case 8:
                r[x] = std::uint8_t(v);
                break;
            case 16: {
                unsigned w = 0;
                if (b.gray) {
                    const unsigned maxValue = (1u << b.significantBits) - 1;
                    w = (v * 977u) % (maxValue + 1);
                    if (b.significantBits == 12)
                        w <<= 4;
                    if (x == 0 && y == 0)
                        w = b.significantBits == 12 ? maxValue << 4 : maxValue; // full scale too
                } else {
                    w = (v * 311u) & 0x7FFF;
                }
                r[2 * x] = std::uint8_t(w);
                r[2 * x + 1] = std::uint8_t(w >> 8);
                break;
            }
            default:
                for (int c = 0; c < bpp / 8; ++c)
                    r[x * (bpp / 8) + c] = std::uint8_t(v * (c + 3) + c * 50);
                if (bpp == 32)
                    r[x * 4 + 3] = 0;
            }
        }
    }
    return b;
}

// The colour of pixel (x, y) as B, G, R, whatever the depth.
inline std::uint32_t Pixel(const KitBitmap& b, int x, int y)
{
    const std::uint8_t* r = b.row(y);
    auto pal = [&](int i) {
        const KitRgbQuad q = b.palette.at(std::size_t(i));
        return std::uint32_t(q.blue) | (std::uint32_t(q.green) << 8) | (std::uint32_t(q.red) << 16);
    };
    switch (b.bitsPerPixel) {
    case 1: return pal((r[x >> 3] >> (7 - (x & 7))) & 1);
    case 4: return pal((x & 1) ? r[x >> 1] & 15 : r[x >> 1] >> 4);
    case 8: return pal(r[x]);
    case 16: {
        const std::uint32_t w = std::uint32_t(r[2 * x]) | (std::uint32_t(r[2 * x + 1]) << 8);
        if (b.gray)
            return w;
        auto five = [](std::uint32_t v) { return (v << 3) | (v >> 2); }; // 5 bits to 8, full scale kept
        return five(w & 31) | (five((w >> 5) & 31) << 8) | (five((w >> 10) & 31) << 16);
    }
    default: {
        const int s = b.bitsPerPixel / 8;
        return std::uint32_t(r[s * x]) | (std::uint32_t(r[s * x + 1]) << 8) | (std::uint32_t(r[s * x + 2]) << 16);
    }
    }
}

// Runs ImageMagick's convert; false when it is missing or fails.
inline bool Convert(const QStringList& args)
{
    QProcess p;
    p.start("/usr/bin/convert", args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace filefixtures
