// KitLoadFile against the bare libraries on the same files: an 8000 x 8000 16-bit grey
// TIFF (uncompressed and LZW) and an 8000 x 8000 colour JPEG. The bare reads decode into
// a whole-image buffer too, as any loader must.
#include "kit/KitFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <jpeglib.h>
#include <memory>
#include <tiffio.h>
#include <vector>

namespace {

// Writes three test images to a temporary directory, then times KitLoadFile and direct libtiff or
// libjpeg reads of the same files. Fixture() creates the files on first use and is called before
// the timed loops start, so no writing is measured. Each iteration opens the file, decodes it
// whole and releases the pixels again.
constexpr int Size = 8000;

struct Files {
    // QTemporaryDir deletes its directory when destroyed, so this object has to outlive the reads;
    // Fixture() keeps it in a static.
    QTemporaryDir dir;
    QString tiff, tiffLzw, jpeg;
    Files()
    {
        // Smooth content with some noise, as micrographs are; LZW then compresses moderately.
        KitBitmap grey;
        grey.width = grey.height = Size;
        grey.bitsPerPixel = 16;
        // The stride has to be known before the buffer is sized, and the buffer sized before row()
        // is used to fill it.
        grey.bytesPerLine = KitBytesPerLine(Size, 16);
        grey.gray = true;
        grey.significantBits = 16;
        grey.flags = KitBitmap::FlagAllocated;
        grey.data.resize(std::size_t(grey.bytesPerLine) * Size);
        std::uint32_t seed = 1;
        for (int y = 0; y < Size; ++y) {
            auto* w = reinterpret_cast<std::uint16_t*>(grey.row(y));
            for (int x = 0; x < Size; ++x) {
                // A linear congruential generator modulo 2^32. The fixed start gives the same
                // pixels in every run, and the noise is taken from the high bits because the low
                // bits of such a generator repeat quickly.
                seed = seed * 1664525u + 1013904223u;
                // The top four bits add 0 to 15. The ramp peaks at 7999 * 7 = 55993, so the
                // largest sum, 56008, still fits 16 bits.
                w[x] = std::uint16_t((x * 4 + y * 3) + (seed >> 28));
            }
        }
        tiff = dir.path() + "/grey16.tif";
        tiffLzw = dir.path() + "/grey16lzw.tif";
        KitSaveFile(tiff, grey, kit::FormatTiff, 0, 0);
        KitSaveFile(tiffLzw, grey, kit::FormatTiffLzw, 0, 0);

        KitBitmap colour;
        colour.width = colour.height = Size;
        colour.bitsPerPixel = 24;
        colour.bytesPerLine = KitBytesPerLine(Size, 24);
        colour.flags = KitBitmap::FlagAllocated;
        colour.data.resize(std::size_t(colour.bytesPerLine) * Size);
        for (int y = 0; y < Size; ++y) {
            std::uint8_t* r = colour.row(y);
            for (int x = 0; x < Size; ++x) {
                seed = seed * 1664525u + 1013904223u;
                r[3 * x] = std::uint8_t(x / 32 + (seed >> 29));
                // 7999 / 32 and 15998 / 64 both give 249, so these two ramps fit a byte without
                // wrapping.
                r[3 * x + 1] = std::uint8_t(y / 32);
                r[3 * x + 2] = std::uint8_t((x + y) / 64);
            }
        }
        jpeg = dir.path() + "/colour.jpg";
        KitSaveFile(jpeg, colour, kit::FormatJpeg, 0, 64);
    }
};

Files& Fixture()
{
    static Files files;
    return files;
}

void KitLoad(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        // Declared inside the loop, so each load starts from a new record and its destruction is
        // timed too.
        KitBitmap b;
        if (KitLoadFile(path, b, 0, 1, 3) != kit::Ok)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(b.data.data());
    }
}

void BareTiff(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "r");
        if (!t) {
            state.SkipWithError("open failed");
            return;
        }
        const tmsize_t line = TIFFScanlineSize(t);
        // Plain new[] leaves the bytes uninitialised; std::make_unique would add the cost of
        // zeroing a buffer that the decoder overwrites.
        std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[std::size_t(line) * Size]);
        // Rows are read in ascending order, which LZW data needs: the decoder cannot jump freely
        // to a row within a compressed strip.
        for (std::uint32_t y = 0; y < Size; ++y)
            TIFFReadScanline(t, image.get() + std::size_t(line) * y, y, 0);
        TIFFClose(t);
        benchmark::DoNotOptimize(image.get());
    }
}

void BM_KitLoadTiff16(benchmark::State& s) { KitLoad(s, Fixture().tiff); }
void BM_BareTiff16(benchmark::State& s) { BareTiff(s, Fixture().tiff); }
void BM_KitLoadTiff16Lzw(benchmark::State& s) { KitLoad(s, Fixture().tiffLzw); }
void BM_BareTiff16Lzw(benchmark::State& s) { BareTiff(s, Fixture().tiffLzw); }
void BM_KitLoadJpeg(benchmark::State& s) { KitLoad(s, Fixture().jpeg); }

void BM_BareJpeg(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(Fixture().jpeg);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.constData(), "rb");
        jpeg_decompress_struct c;
        jpeg_error_mgr err;
        // The error handlers must be in place before jpeg_create_decompress, which can already
        // report through them.
        c.err = jpeg_std_error(&err);
        jpeg_create_decompress(&c);
        jpeg_stdio_src(&c, f);
        jpeg_read_header(&c, TRUE);
        // Has to stand between jpeg_read_header, which sets the default output space, and
        // jpeg_start_decompress, which acts on it. JCS_EXT_BGR is a libjpeg-turbo extension that
        // yields three bytes per pixel in blue, green, red order.
        c.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&c);
        const std::size_t line = std::size_t(c.output_width) * 3;
        std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[line * c.output_height]);
        while (c.output_scanline < c.output_height) {
            // jpeg_read_scanlines advances output_scanline itself, so the target follows from it:
            // at scanline 2 the row starts 2 * line bytes into the buffer.
            JSAMPROW row = image.get() + line * c.output_scanline;
            jpeg_read_scanlines(&c, &row, 1);
        }
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
        std::fclose(f);
        benchmark::DoNotOptimize(image.get());
    }
}

// UseRealTime measures by wall clock, so time spent waiting for the file counts as well as
// processor time.
BENCHMARK(BM_KitLoadTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTiff16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitLoadTiff16Lzw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTiff16Lzw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KitLoadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
