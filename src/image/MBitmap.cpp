/*
 * Draws a chart with hue across and saturation upward, and puts a black dot on each hue and
 * saturation pair found in a colour image. Build paints the chart, then AddImagePoints collects
 * the distinct colours and places their dots through DotOf.
 */
#include "MBitmap.h"

#include "core/MessageIds.h"
#include "kit/Kit.h"
#include "pixels/ColorArithmetic.h"
#include "pixels/TeskBitmap.h"

#include <bit>
#include <cmath>
#include <vector>

int CMBitmap::Build(const CTeskBitmap& image, const Progress& progress)
{
    // Cleared first, so a failed rebuild does not leave the chart marked as built.
    m_bBuilt = false;
    m_image = QImage(kWidth, kHeight, QImage::Format_RGB888);
    if (m_image.isNull())
        return kMsgNoMemory;
    m_image.fill(Qt::white);
    for (int s = 100; s >= 0; --s) {
        // Each pair fills a 2 x 2 cell: saturation 100 takes rows 0 and 1, saturation 0 rows 200
        // and 201, hue 255 columns 510 and 511.
        const int y = 2 * (100 - s);
        for (int h = 0; h < 256; ++h) {
            std::uint16_t r = 0, g = 0, b = 0;
            HlsToRgb(h, s, 128, false, &r, &g, &b);
            const QRgb c = qRgb(r, g, b);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    m_image.setPixel(2 * h + dx, y + dy, c);
        }
    }
    AddImagePoints(image, progress);
    m_bBuilt = true;
    return 0;
}

QPoint CMBitmap::DotOf(int hue, int saturation)
{
    // In the cell of its own saturation (rows 200 - 2s and 201 - 2s), the lower row.
    const int y = 201 - 2 * saturation;
    // Hue 10 at saturation 100 gives (21, 1); saturation 101 gives row -1 and so (-1, -1), meaning
    // no dot.
    if (y < 0 || y >= kHeight || hue < 0 || hue > 255)
        return {-1, -1};
    return {2 * hue + 1, y};
}

void CMBitmap::AddImagePoints(const CTeskBitmap& image, const Progress& progress)
{
    const KitBitmap* record = image.Record();
    if (!record || !record->allocated() || record->gray)
        return;
    // Each colour is seen once, whatever the image's size: the dots depend only on which
    // colours occur.
    std::vector<std::uint64_t> seen(std::size_t(1) << 18, 0);
    const auto mark = [&](unsigned r, unsigned g, unsigned b) {
        // One bit per 24-bit colour, 2 MB in all. Colour (1, 2, 3) has key 66051: word 1032, bit
        // 3.
        const std::uint32_t key = r << 16 | g << 8 | b;
        seen[key >> 6] |= std::uint64_t(1) << (key & 63);
    };
    const int w = record->width, h = record->height, bpp = record->bitsPerPixel;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = record->row(y);
        if (bpp == 24 || bpp == 32) {
            const int step = bpp / 8;
            for (int x = 0; x < w; ++x, row += step)
                mark(row[2], row[1], row[0]);
        } else if (bpp == 8) {
            for (int x = 0; x < w; ++x) {
                // An index past the palette's end counts as a default entry.
                const KitRgbQuad q = row[x] < record->palette.size() ? record->palette[row[x]] : KitRgbQuad{};
                mark(q.red, q.green, q.blue);
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const KitColorRef c = KitGetPixel(record, y, x);
                mark(unsigned(KitRed(c)), unsigned(KitGreen(c)), unsigned(KitBlue(c)));
            }
        }
        if (progress)
            progress(y + 1, h);
    }
    for (std::size_t word = 0; word < seen.size(); ++word) {
        // Clearing the lowest set bit each round visits only colours that occur.
        for (std::uint64_t bits = seen[word]; bits; bits &= bits - 1) {
            const std::uint32_t key = std::uint32_t(word << 6) | std::uint32_t(std::countr_zero(bits));
            const auto r = std::uint16_t(key >> 16), g = std::uint16_t(key >> 8 & 255), b = std::uint16_t(key & 255);
            bool grey = false;
            const double hue = RgbToHue(r, g, b, &grey);
            // A grey has no hue, so it has no place on the chart.
            if (grey)
                continue;
            // Rounds to nearest: 41.5 becomes 42.
            const int hh = int(std::trunc(hue + 0.5));
            const int ss = int(std::trunc(RgbToSaturation(r, g, b) + 0.5));
            const QPoint dot = DotOf(hh, ss);
            if (dot.x() >= 0)
                m_image.setPixel(dot, qRgb(0, 0, 0));
        }
    }
}
