// Painting records into QPainter devices, device images and the clipboard.
#include "KitPaint.h"

#include "KitInternal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstring>

using namespace kit;
using namespace kit::detail;

namespace {

// Turns bitmap records into pixels for a painter, an image or the clipboard, and images back into
// records. Painting runs in a fixed order: prepare checks the arguments and works out which source
// column and row feeds each visible pixel, displayTable resolves stored values to colours, and
// convertRow writes the rows. The result goes straight into the painter's own image when
// directTarget finds one, otherwise through a temporary image and drawImage. State that outlives a
// call is the mode returned here by reference, read by prepare, and each record's paint window,
// read by displayTable.
int& displayMode()
{
    static int mode = 0;
    return mode;
}

inline std::uint32_t argb(const KitRgbQuad& q)
{
    // Alpha is always 255, so the same word is valid in plain RGB, straight alpha and
    // premultiplied alpha images.
    return 0xFF000000u | std::uint32_t(q.red) << 16 | std::uint32_t(q.green) << 8 | q.blue;
}

// Colour of every stored value of a paletted or 16-bit record; empty for 24 and 32 bits.
std::vector<std::uint32_t> displayTable(const KitBitmap& b)
{
    // The table is indexed by the raw stored value, so convertRow needs one lookup per pixel and
    // no range check. It must therefore hold an entry for every value the depth can store: 2, 16
    // or 256 for palettes, 65536 for 16 bits.
    std::vector<std::uint32_t> t;
    if (isPaletted(b.bitsPerPixel)) {
        const int n = 1 << b.bitsPerPixel;
        t.resize(std::size_t(n));
        for (int i = 0; i < n; ++i)
            t[std::size_t(i)] = argb(b.palette[std::size_t(i)]);
    } else if (isDeepGray(b)) {
        const int bits = deepBits(b);
        // A negative bit number means that no window was set, and the full range of value bits is
        // shown. A window of bits 4 to 11 gives a span of 8 and a top of 255.
        const int low = b.paintLowBit >= 0 ? b.paintLowBit : 0;
        const int high = b.paintHighBit >= 0 ? b.paintHighBit : bits - 1;
        const int span = std::max(1, high - low + 1);
        const std::int64_t top = (std::int64_t(1) << span) - 1;
        const std::int64_t levels = b.paintLut.empty() ? 256 : std::int64_t(b.paintLut.size());
        t.resize(65536);
        for (std::uint32_t raw = 0; raw < 65536; ++raw) {
            const auto idx = windowEntry(windowValue(rawToValue(raw, bits), low, top, true), top, levels);
            if (b.paintLut.empty()) {
                // Multiplying by 0x010101 copies the grey level into red, green and blue: 0x80
                // becomes 0x808080. It relies on idx staying below 256, which is why levels is 256
                // when there is no lookup table.
                t[raw] = 0xFF000000u | std::uint32_t(idx * 0x010101u);
            } else {
                t[raw] = argb(b.paintLut[idx]);
            }
        }
    } else if (b.bitsPerPixel == 16) {
        t.resize(65536);
        for (std::uint32_t raw = 0; raw < 65536; ++raw) {
            const KitColorRef c = rawToColor(b, raw);
            t[raw] = 0xFF000000u | std::uint32_t(KitRed(c)) << 16 | std::uint32_t(KitGreen(c)) << 8 | std::uint32_t(KitBlue(c));
        }
    }
    return t;
}

// Ties destination pixels to source pixels. Entry i of xs belongs to column visible.left() + i,
// and entry j of ys to row visible.top() + j, so the vectors are as long as the visible part and
// not as the whole destination.
struct Mapping {
    QRect visible;           // destination pixels to paint, logical coordinates
    std::vector<int> xs, ys; // source column / row of each visible column / row
    bool favorBlack = false;
    // Half-open source ranges, parallel to xs and ys. They are filled only when favorBlack is set,
    // and convertRow must not touch them otherwise.
    std::vector<int> x0, x1, y0, y1; // footprints, for favour black
};

// Centre sampling of destination pixel i of a span of dn onto a source span of sn.
inline int sampleAt(std::int64_t i, std::int64_t dn, std::int64_t sn) { return int(((2 * i + 1) * sn) / (2 * dn)); }

// Validates a paint request and fills the mapping for its visible part. Ok with an empty
// m->visible means there is nothing to draw, so the caller has to test both before it uses xs or
// ys.
int prepare(QPainter* painter, const KitBitmap* b, const KitRect* source, const KitRect* destination,
            const KitRect* clip, int rop, Mapping* m)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!painter || !painter->isActive() || !destination || rop != RopSrcCopy)
        return ErrBadParameter;
    const KitRect s = source ? *source : KitRect{0, 0, b->width, b->height};
    if (s.left < 0 || s.top < 0 || s.right > b->width || s.bottom > b->height || s.left >= s.right || s.top >= s.bottom)
        return ErrBadParameter;
    const KitRect& d = *destination;
    if (d.left >= d.right || d.top >= d.bottom)
        return ErrBadParameter;
    // KitRect excludes its right and bottom edges while a QRect built from two points includes
    // them, hence the -1 on both.
    QRect vis(QPoint(d.left, d.top), QPoint(d.right - 1, d.bottom - 1));
    if (clip) {
        // The mapping still holds its default, empty rectangle here, which is how the caller
        // learns that the clip leaves nothing.
        if (clip->left >= clip->right || clip->top >= clip->bottom)
            return Ok; // nothing to paint
        vis &= QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1));
    }
    // A recording has no extent of its own until something is drawn into it.
    if (QPaintDevice* dev = painter->device(); dev && dev->devType() != QInternal::Picture) {
        const QRect device(0, 0, dev->width(), dev->height());
        // The device rectangle is taken back through the inverse transform because vis is in
        // logical coordinates. Rounding outwards keeps pixels that are only partly on the device.
        vis &= painter->transform().inverted().mapRect(QRectF(device)).toAlignedRect();
    }
    if (painter->hasClipping())
        vis &= painter->clipBoundingRect().toAlignedRect();
    m->visible = vis;
    if (vis.isEmpty())
        return Ok;
    // The scale comes from the full destination and source, not from the visible part, so a
    // partial repaint samples the same source pixels as a complete one and leaves no seams.
    const std::int64_t dw = std::int64_t(d.right) - d.left, dh = std::int64_t(d.bottom) - d.top;
    const std::int64_t sw = s.right - s.left, sh = s.bottom - s.top;
    m->xs.resize(std::size_t(vis.width()));
    m->ys.resize(std::size_t(vis.height()));
    for (int i = 0; i < vis.width(); ++i)
        m->xs[std::size_t(i)] = s.left + sampleAt(vis.left() + i - std::int64_t(d.left), dw, sw);
    for (int j = 0; j < vis.height(); ++j)
        m->ys[std::size_t(j)] = s.top + sampleAt(vis.top() + j - std::int64_t(d.top), dh, sh);
    // One shrunk direction is enough, since that already skips source pixels which may be black.
    m->favorBlack = (displayMode() & DisplayFavorBlack) && b->bitsPerPixel == 1 && (dw < sw || dh < sh);
    if (m->favorBlack) {
        // Computes the source range that each destination pixel covers. Shrinking 10 to 4 gives
        // 0..2, 2..5, 5..7 and 7..10, so no source pixel is left out. In a direction that is
        // enlarged the quotients can coincide, and the max keeps at least one pixel in the range.
        auto span = [](int count, int offset, std::int64_t dn, std::int64_t sn, int base, std::vector<int>& lo, std::vector<int>& hi) {
            lo.resize(std::size_t(count));
            hi.resize(std::size_t(count));
            for (int i = 0; i < count; ++i) {
                const std::int64_t k = offset + i;
                lo[std::size_t(i)] = base + int(k * sn / dn);
                hi[std::size_t(i)] = base + std::max(int(k * sn / dn) + 1, int((k + 1) * sn / dn));
            }
        };
        span(vis.width(), vis.left() - d.left, dw, sw, s.left, m->x0, m->x1);
        span(vis.height(), vis.top() - d.top, dh, sh, s.top, m->y0, m->y1);
    }
    return Ok;
}

// Converts one visible row. For effects, pixels of entry 0 are left untouched.
void convertRow(const KitBitmap& b, const Mapping& m, int j, int i0, int n, const std::vector<std::uint32_t>& table,
                bool effect, std::uint32_t* out)
{
    const std::uint8_t* row = b.row(m.ys[std::size_t(j)]);
    const int* xs = m.xs.data() + i0;
    const std::uint32_t* t = table.data();
    switch (b.bitsPerPixel) {
    case 1: {
        if (m.favorBlack) {
            // Black is whichever palette entry has the smaller RGB word, so inverted palettes work
            // too. With equal colours entry 0 is taken, which changes nothing visible.
            const std::uint32_t black = (t[1] & 0xFFFFFF) < (t[0] & 0xFFFFFF) ? 1 : 0;
            for (int i = 0; i < n; ++i) {
                std::uint32_t v = readRaw(row, xs[i], 1);
                // The search starts from the centre sample and is skipped when that is already
                // black. The break leaves only the column loop; the test of v in the row loop's
                // condition ends the rest.
                for (int yy = m.y0[std::size_t(j)]; yy < m.y1[std::size_t(j)] && v != black; ++yy)
                    for (int xx = m.x0[std::size_t(i0 + i)]; xx < m.x1[std::size_t(i0 + i)]; ++xx)
                        if (readRaw(b.row(yy), xx, 1) == black) {
                            v = black;
                            break;
                        }
                if (!effect || v)
                    out[i] = t[v];
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            // The leftmost pixel sits in the highest bit: column 10 is bit 5 of byte 1.
            const unsigned v = (row[xs[i] >> 3] >> (7 - (xs[i] & 7))) & 1u;
            if (!effect || v)
                out[i] = t[v];
        }
        return;
    }
    case 4:
        // Two pixels share a byte, the even column in the high four bits and the odd one in the
        // low four.
        for (int i = 0; i < n; ++i)
            out[i] = t[(xs[i] & 1) ? (row[xs[i] >> 1] & 15) : (row[xs[i] >> 1] >> 4)];
        return;
    case 8:
        for (int i = 0; i < n; ++i)
            out[i] = t[row[xs[i]]];
        return;
    case 16:
        // The words are stored low byte first and put together bytewise, so the result does not
        // depend on the machine's byte order.
        for (int i = 0; i < n; ++i)
            out[i] = t[std::uint32_t(row[2 * xs[i]]) | std::uint32_t(row[2 * xs[i] + 1]) << 8];
        return;
    case 24:
        for (int i = 0; i < n; ++i) {
            // Pixels are stored as blue, green, red. The 32-bit case below reads the same order
            // and ignores the fourth byte.
            const std::uint8_t* p = row + 3 * xs[i];
            out[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
        return;
    default:
        for (int i = 0; i < n; ++i) {
            const std::uint8_t* p = row + 4 * xs[i];
            out[i] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
        return;
    }
}

// Source columns sx0..sx1 and rows sy0..sy1 at their own size.
Mapping identityMapping(int sx0, int sx1, int sy0, int sy1)
{
    // favorBlack has to stay false in this mapping, because the footprints it would need are not
    // filled in.
    Mapping m;
    m.visible = QRect(0, 0, sx1 - sx0, sy1 - sy0);
    m.xs.resize(std::size_t(sx1 - sx0));
    m.ys.resize(std::size_t(sy1 - sy0));
    for (int i = 0; i < sx1 - sx0; ++i)
        m.xs[std::size_t(i)] = sx0 + i;
    for (int j = 0; j < sy1 - sy0; ++j)
        m.ys[std::size_t(j)] = sy0 + j;
    return m;
}

// Every mapped pixel into a new image; effects leave entry-0 pixels transparent.
int renderImage(const KitBitmap& b, const Mapping& m, const std::vector<std::uint32_t>& table, bool effect, QImage* out)
{
    // Without an effect every pixel gets written, so the new image needs no clearing. With one,
    // convertRow skips entry 0 and the fill below supplies the transparency.
    QImage part(int(m.xs.size()), int(m.ys.size()), effect ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (part.isNull())
        return ErrMemory;
    if (effect)
        part.fill(Qt::transparent);
    // bits() may detach the image, so it is called once before the rows are shared out and the
    // workers use only the raw pointer.
    uchar* base = part.bits();
    const qsizetype stride = part.bytesPerLine();
    parallelRows(0, part.height(), [&](int j) {
        convertRow(b, m, j, 0, part.width(), table, effect, reinterpret_cast<std::uint32_t*>(base + j * stride));
    });
    *out = std::move(part);
    return Ok;
}

// The raster image the painter really draws into, when nothing stands between: a 32-bit
// image (a widget's backing store too), a translation at most, plain source-over, and
// clips that are single rectangles. `clip` is the writable part in device pixels.
QImage* directTarget(QPainter* painter, QPoint* offset, QRect* clip)
{
    // A null result is no error: it sends the caller to drawImage, which copes with transforms,
    // opacity and complicated clips. Overwriting equals source-over here only because the pixels
    // written are opaque and the opacity is 1.
    QPaintEngine* engine = painter->paintEngine();
    QPaintDevice* dev = engine ? engine->paintDevice() : nullptr;
    if (!dev || dev->devType() != QInternal::Image || painter->compositionMode() != QPainter::CompositionMode_SourceOver
        || painter->opacity() != 1.0)
        return nullptr;
    const QTransform t = painter->deviceTransform();
    if (t.type() > QTransform::TxTranslate)
        return nullptr;
    auto* image = static_cast<QImage*>(dev);
    const QImage::Format f = image->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    *offset = QPoint(int(t.dx()), int(t.dy()));
    *clip = image->rect();
    // The system clip is already in device pixels, and an empty one means that none is set. The
    // painter's own clip below is in logical coordinates and needs the offset first.
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) {
        if (system.rectCount() != 1)
            return nullptr;
        *clip &= system.boundingRect();
    }
    if (painter->hasClipping()) {
        const QRegion own = painter->clipRegion();
        if (own.rectCount() != 1)
            return nullptr;
        *clip &= own.boundingRect().translated(*offset);
    }
    return image;
}

int paint(QPainter* painter, const KitBitmap* b, const KitRect* source, const KitRect* destination, const KitRect* clip,
          int rop, bool effect)
{
    Mapping m;
    int rc = prepare(painter, b, source, destination, clip, rop, &m);
    // Everything after this may rely on at least one visible column and row, as the calls to
    // front() and back() further down do.
    if (rc != Ok || m.visible.isEmpty())
        return rc;
    if (effect && b->bitsPerPixel != 1)
        return ErrBadBpp;
    // Favouring black is for one-bit images; on a plane black is the transparent entry.
    if (effect)
        m.favorBlack = false;
    const std::vector<std::uint32_t> table = displayTable(*b);
    const QRect& vis = m.visible;
    QPoint offset;
    QRect writable;
    if (QImage* image = directTarget(painter, &offset, &writable)) {
        // In place, through constBits: the painter writes into this very buffer, and a
        // detach here would split the two.
        const QRect area = vis.translated(offset) & writable;
        if (area.isEmpty())
            return Ok;
        auto* bits = const_cast<uchar*>(image->constBits());
        const qsizetype stride = image->bytesPerLine();
        // Turns device pixels back into mapping indices. With vis starting at 10, an offset of 5
        // and an area starting at 20, i0 is 5: the first five mapped columns are skipped.
        const int i0 = area.left() - offset.x() - vis.left(), j0 = area.top() - offset.y() - vis.top();
        parallelRows(0, area.height(), [&](int j) {
            auto* out = reinterpret_cast<std::uint32_t*>(bits + (area.top() + j) * stride) + area.left();
            convertRow(*b, m, j0 + j, i0, area.width(), table, effect, out);
        });
        return Ok;
    }
    const int type = painter->device() ? painter->device()->devType() : 0;
    const bool raster = type == QInternal::Image || type == QInternal::Pixmap || type == QInternal::Widget;
    // xs and ys never decrease, so their first and last entries bound the source pixels in use.
    const int sx0 = m.xs.front(), sx1 = m.xs.back() + 1, sy0 = m.ys.front(), sy1 = m.ys.back() + 1;
    if (!raster && std::int64_t(sx1 - sx0) * (sy1 - sy0) < std::int64_t(vis.width()) * vis.height()) {
        // Printers and recordings scale themselves: hand over the source pixels at their
        // own size rather than a page-sized enlargement.
        QImage part;
        rc = renderImage(*b, identityMapping(sx0, sx1, sy0, sy1), table, effect, &part);
        if (rc != Ok)
            return rc;
        const KitRect s = source ? *source : KitRect{0, 0, b->width, b->height};
        const KitRect& d = *destination;
        const double fx = double(d.right - d.left) / (s.right - s.left), fy = double(d.bottom - d.top) / (s.bottom - s.top);
        // Places the cut-out where it would lie in the full scaled picture. With source 0..100
        // painted to 50..1050, fx is 10 and a cut starting at column 20 lands at 250.
        const QRectF target(d.left + (sx0 - s.left) * fx, d.top + (sy0 - s.top) * fy, part.width() * fx, part.height() * fy);
        painter->save();
        // The cut-out consists of whole source pixels, which can stick out beyond the visible part
        // once enlarged; the clip trims them, and save and restore keep it from lasting.
        painter->setClipRect(vis, Qt::IntersectClip);
        painter->drawImage(target, part);
        painter->restore();
        return Ok;
    }
    QImage part;
    rc = renderImage(*b, m, table, effect, &part);
    if (rc != Ok)
        return rc;
    // The image already has one pixel per logical destination pixel, so it is drawn without
    // further scaling.
    painter->drawImage(vis.topLeft(), part);
    return Ok;
}

} // namespace

int KitSetDisplayMode(int mask, int flags)
{
    const int previous = displayMode();
    // Bits outside mask survive, and flags outside mask are ignored: mode 0x42 with mask 0x40 and
    // flags 0x08 becomes 0x02. The previous mode lets a caller restore it later.
    displayMode() = (previous & ~mask) | (flags & mask);
    return previous;
}

int KitSetPaintWindowLevel(KitBitmap* b, int lowBit, int highBit, const KitRgbQuad* lut, int lutLength, int flags)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!isDeepGray(*b))
        return ErrBadBpp;
    // Pointer and length must agree, either both given or both absent. All checks come before the
    // first assignment, so a refused call leaves the old window in place.
    if (flags != 0 || lowBit < 0 || highBit < lowBit || highBit >= deepBits(*b) || (lut == nullptr) != (lutLength == 0)
        || (lut && (lutLength < 2 || lutLength > 65536)))
        return ErrBadParameter;
    b->paintLowBit = lowBit;
    b->paintHighBit = highBit;
    if (lut)
        b->paintLut.assign(lut, lut + lutLength);
    else
        b->paintLut.clear();
    return Ok;
}

int KitPaintBitmap(QPainter* painter, const KitBitmap* b, const KitRect* source, const KitRect* destination,
                   const KitRect* clip, int rop)
{
    // Effects off: every visible pixel is written, whichever palette entry it has.
    return paint(painter, b, source, destination, clip, rop, false);
}

int KitEffectPaintBitmap(QPainter* painter, const KitBitmap* plane, const KitRect* source, const KitRect* destination,
                         const KitRect* clip, int effect, int rop)
{
    if (effect != EffectTransparentPlane)
        return ErrBadParameter;
    return paint(painter, plane, source, destination, clip, rop, true);
}

int KitCreatePaintPalette(QPainter*, const KitBitmap* b)
{
    const int rc = validate(b);
    // Success becomes 0 instead of Ok because the result stands for a palette; errors from
    // validate pass through.
    return rc == Ok ? 0 : rc;
}

int KitConvertToDDB(const KitBitmap* b, QImage* out)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!out)
        return ErrBadParameter;
    // Deep grey goes through its paint window here, so the image holds displayed greys and not the
    // stored values.
    return renderImage(*b, identityMapping(0, b->width, 0, b->height), displayTable(*b), false, out);
}

int KitConvertFromDDB(KitBitmap* b, const QImage& image)
{
    if (!b || image.isNull())
        return ErrBadParameter;
    // The record is built aside and handed to b only at the end, so a failure leaves b as it was.
    KitBitmap out;
    const int w = image.width(), h = image.height();
    int rc;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        const bool mono = image.format() != QImage::Format_Indexed8;
        // Both bit orders are brought to Format_Mono, whose leftmost pixel is the highest bit, as
        // in the record's rows.
        const QImage src = mono ? image.convertToFormat(QImage::Format_Mono) : image;
        rc = allocate(out, w, h, mono ? 1 : 8);
        if (rc != Ok)
            return rc;
        const QList<QRgb> table = src.colorTable();
        // The palette gets its full size even if the image has fewer colours, because displayTable
        // reads an entry for every possible stored value.
        out.palette.assign(std::size_t(mono ? 2 : 256), KitRgbQuad{});
        for (qsizetype i = 0; i < table.size() && i < qsizetype(out.palette.size()); ++i)
            out.palette[std::size_t(i)] = {std::uint8_t(qBlue(table[i])), std::uint8_t(qGreen(table[i])), std::uint8_t(qRed(table[i])), 0};
        // Row padding can differ between the two, so the shorter stride limits the copy.
        const std::size_t n = std::min<std::size_t>(std::size_t(src.bytesPerLine()), std::size_t(out.bytesPerLine));
        for (int y = 0; y < h; ++y)
            std::memcpy(out.row(y), src.constScanLine(y), n);
        if (mono)
            for (int y = 0; y < h; ++y)
                if (int tail = w & 7)
                    out.row(y)[w >> 3] &= std::uint8_t(0xFF << (8 - tail));
        refreshGray(out);
        break;
    }
    case QImage::Format_Grayscale8:
        rc = allocate(out, w, h, 8);
        if (rc != Ok)
            return rc;
        out.palette = grayRamp(256);
        out.gray = true;
        for (int y = 0; y < h; ++y)
            std::memcpy(out.row(y), image.constScanLine(y), std::size_t(w));
        break;
    case QImage::Format_Grayscale16:
        rc = allocate(out, w, h, 16);
        if (rc != Ok)
            return rc;
        out.gray = true;
        out.significantBits = 16;
        for (int y = 0; y < h; ++y)
            std::memcpy(out.row(y), image.constScanLine(y), std::size_t(w) * 2);
        break;
    default: {
        // The conversion brings the remaining formats to one word layout, so a single loop can
        // repack them as blue, green, red. Alpha is not kept.
        const QImage src = image.convertToFormat(QImage::Format_RGB32);
        rc = allocate(out, w, h, 24);
        if (rc != Ok)
            return rc;
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            std::uint8_t* d = out.row(y);
            for (int x = 0; x < w; ++x) {
                d[3 * x] = std::uint8_t(qBlue(s[x]));
                d[3 * x + 1] = std::uint8_t(qGreen(s[x]));
                d[3 * x + 2] = std::uint8_t(qRed(s[x]));
            }
        }
    }
    }
    adopt(*b, std::move(out));
    return Ok;
}

int KitClipboardHasImage()
{
    // The clipboard belongs to the GUI application object and cannot be asked for without one.
    if (!qGuiApp)
        return 0;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage() ? 1 : 0;
}

int KitCopyToClipboard(const KitBitmap* b)
{
    int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!qGuiApp)
        return ErrBadParameter;
    QImage image;
    if (b->bitsPerPixel == 1 || b->bitsPerPixel == 8) {
        // Indexed images travel with their colour tables.
        image = QImage(b->width, b->height, b->bitsPerPixel == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
        if (image.isNull())
            return ErrMemory;
        QList<QRgb> table;
        for (const KitRgbQuad& q : b->palette)
            table.push_back(qRgb(q.red, q.green, q.blue));
        image.setColorTable(table);
        // The copied rows hold palette indices, which is why the colour table has to go along.
        for (int y = 0; y < b->height; ++y)
            std::memcpy(image.scanLine(y), b->row(y), std::min<std::size_t>(std::size_t(image.bytesPerLine()), std::size_t(b->bytesPerLine)));
    } else if (b->bitsPerPixel == 16 && b->gray) {
        // Deep grey travels as its raw words, so that a paste gives the same values back.
        image = QImage(b->width, b->height, QImage::Format_Grayscale16);
        if (image.isNull())
            return ErrMemory;
        for (int y = 0; y < b->height; ++y)
            std::memcpy(image.scanLine(y), b->row(y), std::size_t(b->width) * 2);
    } else {
        // Remaining depths, 4-bit palettes among them, travel as displayed 32-bit colours, so a
        // paste returns them as 24 bits.
        rc = KitConvertToDDB(b, &image);
        if (rc != Ok)
            return rc;
    }
    QGuiApplication::clipboard()->setImage(image);
    return Ok;
}

int KitPasteFromClipboard(KitBitmap* b)
{
    // Callers test for 0: no usable image, or no memory to take it.
    if (!b || !qGuiApp)
        return ErrNoMemory0;
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull())
        return ErrNoMemory0;
    const int rc = KitConvertFromDDB(b, image);
    // Each failure of the conversion is folded into the one value that callers test for.
    return rc == Ok ? Ok : ErrNoMemory0;
}
