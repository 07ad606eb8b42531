/*
 * Keeps a one-bit drawing plane that belongs to an image: sets single bits, spans and lines, moves
 * rows between packed and one-byte-per-pixel form, and stores the plane in a file named after the
 * image. Direct pixel access goes through one checked row lookup that yields null for a missing
 * plane or a bad row. The rows in use are cached as an extent, worked out on demand, which
 * OnModified must drop when bits change. A separate modified flag tells what still has to be
 * saved.
 */
#include "TeskOverlay.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "kit/KitFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace {

// Whether a packed row holds a set pixel among its first `width`; padding bits that
// some kit operations leave behind do not count.
bool RowHasSetPixel(const std::uint8_t* row, int width)
{
    const int full = width >> 3;
    for (int i = 0; i < full; ++i)
        if (row[i])
            return true;
    const int rest = width & 7;
    // With width 10 the mask is 0xFF00 >> 2 cut to a byte, 0xC0, which keeps the first two pixels.
    // The test of rest comes first, so a width divisible by eight never reads past its last full
    // byte.
    return rest && (row[full] & std::uint8_t(0xFF00 >> rest)) != 0;
}

// The eight unpacked bytes of every packed byte, bit 7 first.
struct CUnpackTable {
    std::uint8_t bytes[256][8];
    CUnpackTable()
    {
        for (int v = 0; v < 256; ++v)
            for (int i = 0; i < 8; ++i)
                bytes[v][i] = std::uint8_t((v >> (7 - i)) & 1);
    }
};

KitRgbQuad Quad(KitColorRef c) { return {std::uint8_t(KitBlue(c)), std::uint8_t(KitGreen(c)), std::uint8_t(KitRed(c)), 0}; }

} // namespace

CTeskOverlay::CTeskOverlay() = default;
CTeskOverlay::~CTeskOverlay() = default;

int CTeskOverlay::Create(int width, int height)
{
    const int rc = KitCreateBitmap(Record(), 1, width, height, 1, kit::OrderRgb);
    // Called even after a failure, because the old extent may no longer describe the record.
    OnModified();
    return rc;
}

int CTeskOverlay::Free()
{
    Hide();
    OnModified();
    return KitFreeBitmap(Record());
}

int CTeskOverlay::Copy(const CTeskOverlay* source)
{
    const int rc = CTeskBitmap::Copy(source);
    if (rc == kit::Ok) {
        OnModified();
        m_bShown = source->m_bShown;
    }
    return rc;
}

KitColorRef CTeskOverlay::DefaultColor(int index)
{
    static constexpr KitColorRef colors[kOverlayCount] = {KitRgb(255, 0, 0), KitRgb(0, 255, 0), KitRgb(0, 0, 255),
                                                          KitRgb(255, 255, 0), KitRgb(0, 255, 255)};
    return index >= 0 && index < kOverlayCount ? colors[index] : colors[0];
}

int CTeskOverlay::SetDefaultColor(int index)
{
    if (index < 0 || index >= kOverlayCount)
        return kit::ErrBadParameter;
    return SetColor(DefaultColor(index));
}

int CTeskOverlay::SetColor(KitColorRef color)
{
    // Only palette entry 1 carries the colour, so a recolour touches no pixel; GetColor reads the
    // same entry.
    const KitRgbQuad pair[2] = {{0, 0, 0, 0}, Quad(color)};
    return KitSetPalette(Record(), 0, 2, pair);
}

KitColorRef CTeskOverlay::GetColor() const
{
    KitRgbQuad q;
    if (KitGetPalette(Record(), 1, 1, &q) != kit::Ok)
        return 0;
    return KitRgb(q.red, q.green, q.blue);
}

int CTeskOverlay::SetBit(int x, int y, bool set)
{
    // A null row has several causes, so Exists tells a bad y from a missing plane.
    if (!PackedRow(y))
        return Exists() ? kit::ErrBadParameter : kit::ErrBadBitmap;
    if (x < 0 || x >= Width())
        return kit::ErrBadParameter;
    PutBit(x, y, set);
    OnModified();
    SetModified(true);
    return kit::Ok;
}

int CTeskOverlay::SetPixel(int x, int y) { return SetBit(x, y, true); }
int CTeskOverlay::ClearPixel(int x, int y) { return SetBit(x, y, false); }

// Both ends are included and clipped to the plane; a span with x0 > x1 draws nothing. Unlike
// SetBit, it leaves OnModified and the modified flag to the caller.
void CTeskOverlay::PutSpan(int y, int x0, int x1, bool set)
{
    std::uint8_t* row = PackedRowForWrite(y);
    if (!row)
        return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, Width() - 1);
    if (x0 > x1)
        return;
    const int b0 = x0 >> 3, b1 = x1 >> 3;
    // The masks cover the partial bytes at the ends: x0 = 3 and x1 = 12 give 0x1F for pixels 3 to
    // 7 and 0xF8 for pixels 8 to 12. Within a single byte both apply, so 2 to 5 gives 0x3F & 0xFC
    // = 0x3C.
    const auto head = std::uint8_t(0xFF >> (x0 & 7));
    const auto tail = std::uint8_t(0xFF << (7 - (x1 & 7)));
    auto apply = [&](int i, std::uint8_t mask) {
        row[i] = set ? std::uint8_t(row[i] | mask) : std::uint8_t(row[i] & ~mask);
    };
    if (b0 == b1) {
        apply(b0, std::uint8_t(head & tail));
        return;
    }
    apply(b0, head);
    std::fill(row + b0 + 1, row + b1, set ? std::uint8_t(0xFF) : std::uint8_t(0));
    apply(b1, tail);
}

int CTeskOverlay::DrawLine(const QPoint* a, const QPoint* b, bool set)
{
    if (!a || !b)
        return kit::ErrBadParameter;
    if (!Exists() || Record()->bitsPerPixel != 1)
        return kit::ErrBadBitmap;
    const int w = Width(), h = Height();
    // The loops clip only the coordinate they step along, so the other one is checked here.
    auto plot = [&](std::int64_t x, std::int64_t y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            PutBit(int(x), int(y), set);
    };
    // Loops run over the part of the range inside the plane only, so wild end points
    // cost nothing; the pixels drawn are those of the whole line, clipped.
    auto clipped = [](std::int64_t lo, std::int64_t hi, int size, std::int64_t* from, std::int64_t* to) {
        *from = std::max<std::int64_t>(lo, 0);
        *to = std::min<std::int64_t>(hi, size - 1);
    };
    const std::int64_t xa = a->x(), ya = a->y(), xb = b->x(), yb = b->y();
    std::int64_t from, to;
    if (ya == yb) {
        clipped(std::min(xa, xb), std::max(xa, xb), w, &from, &to);
        for (std::int64_t x = from; x <= to; ++x)
            plot(x, ya);
    } else if (xa == xb) {
        clipped(std::min(ya, yb), std::max(ya, yb), h, &from, &to);
        for (std::int64_t y = from; y <= to; ++y)
            plot(xa, y);
    } else {
        // Vertical lines were handled above, so xa and xb differ and the division is defined.
        const double m = double(yb - ya) / double(xb - xa);
        const double c = double(ya) - double(xa) * m;
        // Steep lines step along y so that no row is skipped: from (0, 0) to (2, 4), rows 0 to 4
        // get x = 0, 1, 1, 2, 2.
        if (std::fabs(m) > 1) {
            clipped(std::min(ya, yb), std::max(ya, yb), h, &from, &to);
            for (std::int64_t y = from; y <= to; ++y)
                plot(std::int64_t(std::trunc((double(y) - c) / m + 0.5)), y);
        } else {
            clipped(std::min(xa, xb), std::max(xa, xb), w, &from, &to);
            for (std::int64_t x = from; x <= to; ++x)
                plot(x, std::int64_t(std::trunc(m * double(x) + c + 0.5)));
        }
    }
    OnModified();
    SetModified(true);
    return 0;
}

bool CTeskOverlay::EnsureRowBuffer()
{
    const int size = BytesPerLine();
    if (size <= 0)
        return false;
    if (m_pRowBuffer && m_nRowBufferSize == size)
        return true;
    m_pRowBuffer.reset(new (std::nothrow) std::uint8_t[std::size_t(size)]);
    m_nRowBufferSize = m_pRowBuffer ? size : 0;
    return m_pRowBuffer != nullptr;
}

// Unpacks to one byte of 0 or 1 per pixel, so out needs Width() bytes. Success is the packed byte
// count, not the pixel count; other values are the kit's answer or -1.
int CTeskOverlay::GetRow(int row, std::uint8_t* out)
{
    if (!out || !EnsureRowBuffer())
        return -1;
    const int n = KitGetRow(Record(), m_pRowBuffer.get(), row, m_nRowBufferSize);
    if (n != m_nRowBufferSize)
        return n;
    static const CUnpackTable table;
    const std::uint8_t* in = m_pRowBuffer.get();
    const int w = Width();
    const int full = w >> 3;
    for (int i = 0; i < full; ++i)
        std::memcpy(out + 8 * i, table.bytes[in[i]], 8);
    if (const int rest = w & 7)
        std::memcpy(out + 8 * full, table.bytes[in[full]], std::size_t(rest));
    return n;
}

int CTeskOverlay::PutRow(int row, const std::uint8_t* in)
{
    if (!in || !EnsureRowBuffer())
        return -1;
    std::uint8_t* packed = m_pRowBuffer.get();
    // Clearing first lets the loop only set bits and leaves the padding zero.
    std::memset(packed, 0, std::size_t(m_nRowBufferSize));
    const int w = Width();
    for (int x = 0; x < w; ++x)
        if (in[x])
            packed[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
    // The extent and the modified flag are left to the caller, as in PutSpan.
    return KitPutRow(Record(), packed, row, m_nRowBufferSize);
}

const std::uint8_t* CTeskOverlay::PackedRow(int y) const
{
    const KitBitmap& r = *Record();
    if (!r.allocated() || r.bitsPerPixel != 1 || y < 0 || y >= r.height)
        return nullptr;
    return r.row(y);
}

std::uint8_t* CTeskOverlay::PackedRowForWrite(int y)
{
    return const_cast<std::uint8_t*>(std::as_const(*this).PackedRow(y));
}

void CTeskOverlay::ComputeExtent()
{
    m_rcExtent = {};
    const int w = Width(), h = Height();
    if (!PackedRow(0))
        return;
    int top = 0;
    while (top < h && !RowHasSetPixel(PackedRow(top), w))
        ++top;
    if (top == h)
        return;
    int bottom = h - 1;
    while (bottom > top && !RowHasSetPixel(PackedRow(bottom), w))
        --bottom;
    // Only rows are measured, so the extent spans the full width, and its lower edge is exclusive:
    // set pixels in rows 3 and 7 give {0, 3, w, 8}.
    m_rcExtent = {0, top, w, bottom + 1};
}

void CTeskOverlay::GetExtent(KitRect* out)
{
    if (!m_bExtentValid) {
        ComputeExtent();
        m_bExtentValid = true;
    }
    if (out)
        *out = m_rcExtent;
}

QString CTeskOverlay::GetFileName(const QString& imagePath, int index)
{
    return GetPathWithoutExtension(imagePath) + QStringLiteral(".ov") + QString::number(index + 1);
}

int CTeskOverlay::Load(const QString& imagePath, int index, int imageWidth, int imageHeight)
{
    const QString name = GetFileName(imagePath, index);
    OnModified();
    // A missing file is a normal case: it returns 0 and the plane stays as it is.
    if (!FileExists(name))
        return 0;
    // Loading into a separate record keeps the present plane intact when the read fails.
    KitBitmap loaded;
    int rc = KitLoadBitmapFile(name, loaded, 1, 0);
    if (rc != kit::Ok)
        return ReportKitError(rc, name);
    // A plane of another size would send every later per-pixel loop outside the image.
    if (loaded.width != imageWidth || loaded.height != imageHeight || loaded.bitsPerPixel != 1) {
        Free();
        return ReportErrorWithText(kMsgBadFileFormat, name);
    }
    KitAdjustLoadedBitmap(nullptr, loaded, 0);
    std::swap(*Record(), loaded);
    // Bit 1 means set whatever the file's palette says; the palette is made to show it.
    KitRgbQuad colour = Record()->palette.size() > 1 ? Record()->palette[1] : KitRgbQuad{};
    // Black, or a palette too short to have entry 1, is replaced by the default colour of this
    // index.
    if (colour.red == 0 && colour.green == 0 && colour.blue == 0)
        colour = Quad(DefaultColor(index));
    SetColor(KitRgb(colour.red, colour.green, colour.blue));
    Show();
    return 0;
}

int CTeskOverlay::Save(const QString& imagePath, int index)
{
    const QString name = GetFileName(imagePath, index);
    int id = 0;
    if (!Exists()) {
        // Without a plane an old file must go, or the next Load would bring the deleted plane
        // back.
        if (FileExists(name))
            id = RemoveFile(name);
    } else {
        const int rc = KitSaveFile(name, *Record(), kit::FormatBmp, 1, 0);
        if (rc != kit::Ok)
            id = ReportKitError(rc, name);
    }
    // After an error the flag keeps its value, so an unsaved plane still counts as unsaved.
    if (id == 0)
        SetModified(false);
    return id;
}
