// Bitmap records, rows, pixels, palettes, regions, fill and the status callback.
#include "KitInternal.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace kit;
using namespace kit::detail;

namespace {
// Creates, checks, copies and edits bitmap records, and holds the one status callback that long
// operations report through. Public calls that touch pixels first run validate, then index rows
// directly, so readRaw, writeRaw and the colour conversions do no bounds checks on the row. New
// pixel storage comes from allocate; the functions that build a record do so in a local one and
// move it into the caller's by adopt, so a refused request leaves the old image in place. Palette
// changes go through refreshGray to keep the grey flag true. The callback sits in a function-local
// static, set by KitSetProgressCallback and read by Progress::step.
KitProgressCallback& currentCallback()
{
    static KitProgressCallback callback;
    return callback;
}

// The bitmap check first, then the caller's own argument check.
int validateWith(const KitBitmap* b, bool argumentsOk)
{
    // The bitmap's error wins over the argument error. Callers work out argumentsOk before this
    // call runs, so an expression that reads the record has to test the pointer itself.
    const int rc = validate(b);
    return rc != Ok ? rc : argumentsOk ? Ok : ErrBadParameter;
}

bool rectInside(const KitBitmap& b, int left, int top, int width, int height)
{
    // The sums are done in 64 bits, so a left near the int maximum plus width cannot wrap to a
    // small number and pass. Width and height are not checked for being positive here; the caller
    // does that.
    return left >= 0 && top >= 0 && std::int64_t(left) + width <= b.width && std::int64_t(top) + height <= b.height;
}
} // namespace

namespace kit::detail {

// Later code indexes rows and palette without checks on the strength of this result. The line
// length has to equal KitBytesPerLine exactly, while the buffer may be longer than height lines.
int validate(const KitBitmap* b)
{
    if (!b)
        return ErrBadParameter;
    if (!b->allocated() || b->width <= 0 || b->height <= 0 || !validStorageBpp(b->bitsPerPixel)
        || b->bytesPerLine != KitBytesPerLine(b->width, b->bitsPerPixel)
        || b->data.size() < std::size_t(b->height) * std::size_t(b->bytesPerLine))
        return ErrBadBitmap;
    // A palette entry must exist for each index a pixel can hold, used or not: a 4-bit image needs
    // 16, an 8-bit one 256. colorToRaw counts on this when it scans 2^bpp entries.
    if (isPaletted(b->bitsPerPixel) && b->palette.size() < (std::size_t(1) << b->bitsPerPixel))
        return ErrBadBitmap;
    return Ok;
}

int nearestIndex(const KitRgbQuad* palette, int count, int r, int g, int b)
{
    int best = 0;
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always
    // replaces it.
    int bestDistance = 1 << 30;
    for (int i = 0; i < count; ++i) {
        const int dr = palette[i].red - r, dg = palette[i].green - g, db = palette[i].blue - b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison is what gives ties to the lower index; with <= a duplicate colour
        // later in the palette would win.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// At 24 and 32 bits readRaw has already built a COLORREF, so the value passes through unchanged.
// An index beyond the palette gives black.
KitColorRef rawToColor(const KitBitmap& b, std::uint32_t raw)
{
    switch (b.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
        if (raw >= b.palette.size())
            return 0;
        const KitRgbQuad& q = b.palette[raw];
        return KitRgb(q.red, q.green, q.blue);
    }
    case 16:
        if (b.gray) {
            // Stray bits above the significant ones saturate rather than wrap.
            const int bits = deepBits(b);
            // Drops the bits below the top eight. At 12 bits the word 0xABC0 holds 0xABC, and
            // shifting by 4 gives 0xAB = 171. At 10 bits a stray word 0x7FF shifts by 2 to 511 and
            // is held at 255.
            const int v = std::min(255, rawToValue(raw, bits) >> (bits - 8));
            return KitRgb(v, v, v);
        } else {
            const int r = (raw >> 10) & 31, g = (raw >> 5) & 31, bl = raw & 31;
            // The top bits of each 5-bit channel are repeated in the low ones so the range ends at
            // full intensity: 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. A plain
            // shift would stop at 248.
            return KitRgb((r << 3) | (r >> 2), (g << 3) | (g >> 2), (bl << 3) | (bl >> 2));
        }
    default: return raw;
    }
}

// The inverse of rawToColor, with loss where the depth holds fewer colours. For paletted images it
// scans the palette, so callers writing one colour many times should convert it once, as
// KitFillBitmap does.
std::uint32_t colorToRaw(const KitBitmap& b, KitColorRef c)
{
    switch (b.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
        return std::uint32_t(nearestIndex(b.palette.data(), 1 << b.bitsPerPixel, KitRed(c), KitGreen(c), KitBlue(c)));
    case 16:
        if (b.gray) {
            // A colour carrying all the marker's bits holds a stored word in its low 16 bits. It
            // is written as it is, without luma or the 12-bit shift.
            if ((c & DeepGrayMarker) == DeepGrayMarker)
                return c & 0xFFFF;
            const int bits = deepBits(b);
            // Scales 0..255 to the full deep range. At 12 bits a luma of 128 gives 128 * 4095 /
            // 255 = 2055, which valueToRaw stores as 2055 << 4 = 32880.
            return valueToRaw(luma(KitRed(c), KitGreen(c), KitBlue(c)) * deepMax(bits) / 255, bits);
        }
        return std::uint32_t(((KitRed(c) >> 3) << 10) | ((KitGreen(c) >> 3) << 5) | (KitBlue(c) >> 3));
    default: return c & 0xFFFFFF;
    }
}

std::vector<KitRgbQuad> grayRamp(int entries)
{
    std::vector<KitRgbQuad> p(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // The first entry is 0 and the last 255: 16 entries step by 17, and 2 entries give black
        // and white. A single entry is black, which avoids dividing by zero.
        const auto v = std::uint8_t(entries > 1 ? i * 255 / (entries - 1) : 0);
        p[std::size_t(i)] = {v, v, v, 0};
    }
    return p;
}

// Expects a depth of 1, 4 or 8; whatever is not 1 or 4 bits falls through to the 256-entry table
// unless grey is asked for.
std::vector<KitRgbQuad> defaultPalette(int bpp, bool gray)
{
    const int n = 1 << bpp;
    if (gray || bpp == 1)
        return grayRamp(n);
    if (bpp == 4) {
        static const std::uint8_t c16[16][3] = {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                                {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                                {192, 192, 192}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                                                {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        std::vector<KitRgbQuad> p(16);
        for (int i = 0; i < 16; ++i)
            p[std::size_t(i)] = {c16[i][2], c16[i][1], c16[i][0], 0};
        return p;
    }
    // 6 x 6 x 6 colour cube, then 40 greys between its steps.
    std::vector<KitRgbQuad> p;
    p.reserve(256);
    // Red varies slowest, so a cube colour sits at index 36 * r + 6 * g + b, with levels 51 apart.
    // Full red (5, 0, 0) is entry 180, and the cube fills entries 0 to 215.
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({std::uint8_t(b * 51), std::uint8_t(g * 51), std::uint8_t(r * 51), 0});
    for (int i = 0; i < 40; ++i) {
        // Runs from 255 / 41 = 6 up to 40 * 255 / 41 = 248, leaving out black and white, which the
        // cube already has.
        const auto v = std::uint8_t((i + 1) * 255 / 41);
        p.push_back({v, v, v, 0});
    }
    return p;
}

bool paletteIsRamp(const std::vector<KitRgbQuad>& palette, int bpp)
{
    if (!isPaletted(bpp))
        return false;
    const std::vector<KitRgbQuad> ramp = grayRamp(1 << bpp);
    if (palette.size() < ramp.size())
        return false;
    // The fourth byte of an entry is ignored, so palettes that differ only there still count as
    // grey.
    return std::equal(ramp.begin(), ramp.end(), palette.begin(), [](const KitRgbQuad& a, const KitRgbQuad& b) {
        return a.red == b.red && a.green == b.green && a.blue == b.blue;
    });
}

void refreshGray(KitBitmap& b)
{
    // For 16 bits and up there is no palette to judge by, so the flag stays as the creator set it;
    // at 16 bits it tells deep grey from RGB555.
    if (isPaletted(b.bitsPerPixel))
        b.gray = paletteIsRamp(b);
}

// The buffer is built before any field changes, so on an error the record is still as it was. Only
// storage depths pass: 10 and 12 bit images have to ask for 16.
int allocate(KitBitmap& b, int width, int height, int bpp)
{
    const int check = KitCheckSize(width, height, bpp);
    if (check != Ok)
        return check;
    const int bpl = KitBytesPerLine(width, bpp);
    try {
        // Sized construction zeroes the bytes. KitCopyBitmapRect relies on this for the unused
        // bits at the end of packed rows.
        std::vector<std::uint8_t> data(std::size_t(bpl) * std::size_t(height));
        b.data = std::move(data);
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    } catch (const std::length_error&) {
        return ErrMemory;
    }
    b.width = width;
    b.height = height;
    b.bitsPerPixel = bpp;
    b.bytesPerLine = bpl;
    b.flags |= KitBitmap::FlagAllocated;
    return Ok;
}

void rowToColors(const KitBitmap& b, int y, std::uint8_t* out, int step)
{
    const std::uint8_t* row = b.row(y);
    const int w = b.width;
    const int bpp = b.bitsPerPixel;
    // Same layout in and out, so the row is copied whole. At 32 bits this also carries the stored
    // X byte over.
    if (bpp == step * 8) {
        std::memcpy(out, row, std::size_t(w) * std::size_t(step));
        return;
    }
    for (int x = 0; x < w; ++x) {
        std::uint8_t* o = out + std::size_t(x) * std::size_t(step);
        if (bpp == 24 || bpp == 32) {
            const std::uint8_t* in = row + std::size_t(x) * std::size_t(bpp / 8);
            o[0] = in[0];
            o[1] = in[1];
            o[2] = in[2];
        } else {
            const KitColorRef c = rawToColor(b, readRaw(row, x, bpp));
            o[0] = std::uint8_t(KitBlue(c));
            o[1] = std::uint8_t(KitGreen(c));
            o[2] = std::uint8_t(KitRed(c));
        }
        if (step == 4)
            o[3] = 0;
    }
}

// Work is scaled to 0..100 and the callback runs only when that number moves. The last value
// starts at -1, so the first call reports even at 0 percent. Any callback result other than Ok
// means cancel; with no callback set, work goes on.
int Progress::step(std::int64_t done)
{
    const int percent = int(std::clamp<std::int64_t>(done * 100 / m_total, 0, 100));
    if (percent == m_last)
        return Ok;
    m_last = percent;
    const KitProgressCallback& cb = currentCallback();
    if (cb && cb(percent) != Ok)
        return ErrUserCancel;
    return Ok;
}

} // namespace kit::detail

// Hands back the callback that was in place, so a caller can install its own for one operation and
// restore the earlier one afterwards. An empty callback turns reporting off.
KitProgressCallback KitSetProgressCallback(KitProgressCallback callback)
{
    KitProgressCallback previous = std::move(currentCallback());
    currentCallback() = std::move(callback);
    return previous;
}

namespace {
// Depth is tested before size, so a request wrong in both reports ErrBadBpp. MaxDimension itself
// is still allowed.
int checkShape(int width, int height, int bitsPerPixel)
{
    if (!validStorageBpp(bitsPerPixel))
        return ErrBadBpp;
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension)
        return ErrBadSize;
    return Ok;
}
} // namespace

int KitCheckSize(int width, int height, int bitsPerPixel)
{
    if (const int rc = checkShape(width, height, bitsPerPixel); rc != Ok)
        return rc;
    // The product is taken in 64 bits, since sides within MaxDimension may still multiply past an
    // int. Exceeding the byte limit is reported as ErrMemory, the same code as a failed
    // allocation.
    const std::int64_t bytes = std::int64_t(KitBytesPerLine(width, bitsPerPixel)) * height;
    return bytes > MaxBitmapBytes ? ErrMemory : Ok;
}

// Deep grey reports its significant bits, so a 12-bit image kept in 16-bit words answers 12. The
// record is not validated; only null gives 0.
int KitBitsPerPixel(const KitBitmap* b)
{
    if (!b)
        return 0;
    return isDeepGray(*b) ? deepBits(*b) : b->bitsPerPixel;
}

// Describes an image without giving it pixels; validate refuses the record until KitAllocBitmap
// has run. The shape is checked before the record is reset, so a refused call changes nothing,
// while an accepted one drops any pixels it held.
int KitInitBitmap(KitBitmap* b, int width, int height, int bitsPerPixel)
{
    if (!b)
        return ErrBadParameter;
    if (const int rc = checkShape(width, height, bitsPerPixel); rc != Ok)
        return rc;
    *b = KitBitmap{};
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bitsPerPixel;
    b->bytesPerLine = KitBytesPerLine(width, bitsPerPixel);
    return Ok;
}

// Turns the requested depth into a storage depth plus significant bits: 0 means 8-bit grey, 10 and
// 12 go into 16-bit grey words, and 24 and 32 are never grey. Other depths pass on unchanged and
// allocate rejects the unsupported ones. memoryKind is only range-checked. A palette passed in
// must hold 2^depth entries.
int KitCreateBitmap(KitBitmap* b, int memoryKind, int width, int height, int bitsPerPixel, int colorOrder,
                    const KitRgbQuad* palette)
{
    if (!b || memoryKind < 0 || memoryKind > 1 || colorOrder < OrderRgb || colorOrder > OrderGray)
        return ErrBadParameter;
    bool gray = colorOrder == OrderGray;
    int storage = bitsPerPixel;
    int significant = 0;
    if (bitsPerPixel == 0) {
        storage = 8;
        gray = true;
    } else if (bitsPerPixel == 10 || bitsPerPixel == 12) {
        storage = 16;
        gray = true;
        significant = bitsPerPixel;
    } else if (bitsPerPixel == 16 && gray) {
        significant = 16;
    } else if (bitsPerPixel == 24 || bitsPerPixel == 32) {
        gray = false;
    }
    KitBitmap fresh;
    const int rc = allocate(fresh, width, height, storage);
    if (rc != Ok)
        return rc;
    fresh.gray = gray && (storage == 16 || isPaletted(storage));
    fresh.significantBits = significant;
    if (isPaletted(storage)) {
        const std::size_t n = std::size_t(1) << storage;
        if (palette)
            fresh.palette.assign(palette, palette + n);
        else
            fresh.palette = defaultPalette(storage, gray);
        // The palette has the last word over the requested order: a colour palette given with
        // OrderGray clears the flag, and a 1-bit image with the default palette comes out grey.
        refreshGray(fresh);
    }
    adopt(*b, std::move(fresh));
    return Ok;
}

// Second step after KitInitBitmap, or after KitFreeBitmap, which keeps the size and depth. A
// record that already has pixels is refused rather than replaced.
int KitAllocBitmap(KitBitmap* b)
{
    if (!b)
        return ErrBadParameter;
    if (b->allocated())
        return ErrBadBitmap;
    const int order = b->gray ? OrderGray : OrderBgr;
    // Passes the significant bits instead of 16 for deep grey; otherwise a 12-bit record would
    // come back as a 16-bit one.
    const int bpp = b->gray && b->bitsPerPixel == 16 && b->significantBits ? b->significantBits : b->bitsPerPixel;
    return KitCreateBitmap(b, 1, b->width, b->height, bpp, order);
}

int KitFreeBitmap(KitBitmap* b)
{
    if (!b)
        return ErrBadParameter;
    // Swapping with an empty temporary gives the storage back at once; clear() would keep the
    // capacity.
    std::vector<std::uint8_t>().swap(b->data);
    b->flags &= ~std::uint32_t(KitBitmap::FlagAllocated);
    b->hasRegion = false;
    b->region = {};
    return Ok;
}

// Copies the whole record, including region and palette. The destination need not be a valid
// bitmap, only non-null, and copying a record onto itself does nothing.
int KitCopyBitmap(KitBitmap* destination, const KitBitmap* source)
{
    if (!destination)
        return ErrBadParameter;
    const int rc = validate(source);
    if (rc != Ok)
        return rc;
    if (destination == source)
        return Ok;
    if (destination->data.capacity() >= source->data.size()) {
        // Storage large enough is reused: a snapshot of a large image costs a copy, not the
        // page faults of a fresh buffer.
        try {
            *destination = *source;
        } catch (const std::bad_alloc&) {
            // The assignment may have stopped halfway, with fields and pixels from different
            // images, so the destination is emptied. On the fresh-copy path below, a failure
            // leaves the destination as it was.
            KitFreeBitmap(destination);
            return ErrMemory;
        }
        return Ok;
    }
    try {
        KitBitmap copy = *source;
        adopt(*destination, std::move(copy));
    } catch (const std::bad_alloc&) {
        return ErrMemory;
    }
    return Ok;
}

// Rows are gathered in a separate record, so destination and source may be the same. Palette, grey
// data and paint settings come along; the region does not, since its coordinates belong to the old
// frame.
int KitCopyBitmapRect(KitBitmap* destination, const KitBitmap* source, int left, int top, int width, int height)
{
    if (!destination)
        return ErrBadParameter;
    int rc = validate(source);
    if (rc != Ok)
        return rc;
    if (width <= 0 || height <= 0)
        return ErrBadSize;
    if (!rectInside(*source, left, top, width, height))
        return ErrBadParameter;
    KitBitmap part;
    rc = allocate(part, width, height, source->bitsPerPixel);
    if (rc != Ok)
        return rc;
    part.gray = source->gray;
    part.significantBits = source->significantBits;
    part.palette = source->palette;
    part.paintLowBit = source->paintLowBit;
    part.paintHighBit = source->paintHighBit;
    part.paintLut = source->paintLut;
    const int bpp = source->bitsPerPixel;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* s = source->row(top + y);
        std::uint8_t* d = part.row(y);
        if (bpp >= 8) {
            std::memcpy(d, s + std::size_t(left) * std::size_t(bpp / 8), std::size_t(width) * std::size_t(bpp / 8));
        } else if (std::int64_t(left) * bpp % 8 == 0) {
            // Whole bytes; the bits past the last pixel stay clear, as in a fresh row.
            const std::size_t bits = std::size_t(width) * std::size_t(bpp);
            std::memcpy(d, s + std::size_t(left) * std::size_t(bpp) / 8, (bits + 7) / 8);
            if (bits % 8)
                d[bits / 8] &= std::uint8_t(0xFF << (8 - bits % 8));
        } else {
            // The left edge falls inside a byte, for example pixel 3 at 1 bit, so pixels have to
            // be shifted one at a time.
            for (int x = 0; x < width; ++x)
                writeRaw(d, x, bpp, readRaw(s, left + x, bpp));
        }
    }
    adopt(*destination, std::move(part));
    return Ok;
}

// Crops in place. On any error the bitmap keeps its old pixels; on success it also loses its
// region.
int KitTrimBitmap(KitBitmap* b, int left, int top, int width, int height)
{
    if (b == nullptr)
        return ErrBadParameter;
    KitBitmap part;
    const int rc = KitCopyBitmapRect(&part, b, left, top, width, height);
    if (rc == Ok)
        adopt(*b, std::move(part));
    return rc;
}

// Pixels live in ordinary memory owned by the record, so access and release have nothing to lock
// or count; both just report whether the bitmap is usable.
int KitAccessBitmap(KitBitmap* b) { return validate(b); }
int KitReleaseBitmap(KitBitmap* b) { return validate(b); }

// Copies stored bytes, not colours, and returns how many: asking for 100 bytes of a 40-byte line
// gives 40. A short buffer gets the start of the row.
int KitGetRow(const KitBitmap* b, std::uint8_t* buffer, int row, int bytes)
{
    const int rc = validateWith(b, buffer && bytes > 0 && row >= 0 && b && row < b->height);
    if (rc != Ok)
        return rc;
    const int n = std::min(bytes, b->bytesPerLine);
    std::memcpy(buffer, b->row(row), std::size_t(n));
    return n;
}

int KitPutRow(KitBitmap* b, const std::uint8_t* buffer, int row, int bytes)
{
    const int rc = validateWith(b, buffer && bytes > 0 && row >= 0 && b && row < b->height);
    if (rc != Ok)
        return rc;
    const int n = std::min(bytes, b->bytesPerLine);
    // memmove, because the buffer may point into this same bitmap, even at the same row.
    std::memmove(b->row(row), buffer, std::size_t(n));
    return n;
}

// The 64-bit result leaves room for any 32-bit stored value as a non-negative number, so
// KitGetPixel can take a negative result as an error code.
std::int64_t KitGetPixelIndex(const KitBitmap* b, int row, int col)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (row < 0 || row >= b->height || col < 0 || col >= b->width)
        return ErrBadParameter;
    return readRaw(b->row(row), col, b->bitsPerPixel);
}

// Failure returns 0, which is also black or a zero grey word; KitGetPixelIndex tells them apart.
KitColorRef KitGetPixel(const KitBitmap* b, int row, int col)
{
    const std::int64_t raw = KitGetPixelIndex(b, row, col);
    if (raw < 0)
        return 0;
    // Deep grey gives the stored word, without the marker. KitPutPixel takes such a word back
    // unchanged only if DeepGrayMarker is added; without it the number is read as a colour and
    // turned into luma.
    if (isDeepGray(*b))
        return KitColorRef(raw);
    return rawToColor(*b, std::uint32_t(raw));
}

int KitPutPixel(KitBitmap* b, int row, int col, KitColorRef value)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (row < 0 || row >= b->height || col < 0 || col >= b->width)
        return ErrBadParameter;
    writeRaw(b->row(row), col, b->bitsPerPixel, colorToRaw(*b, value));
    return Ok;
}

namespace {
// Entries start..start+count of a palette image, through a non-null pointer.
int checkPaletteRange(const KitBitmap* b, int start, int count, const void* entries)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!isPaletted(b->bitsPerPixel))
        return ErrBadBpp;
    // The limit is the 2^bpp entries the depth can address, even if the palette vector is longer.
    // The 64-bit sum keeps a huge start or count from wrapping into range.
    const bool inside = start >= 0 && count > 0 && std::int64_t(start) + count <= (1 << b->bitsPerPixel);
    return entries && inside ? Ok : ErrBadParameter;
}
} // namespace

int KitGetPalette(const KitBitmap* b, int start, int count, KitRgbQuad* out)
{
    const int rc = checkPaletteRange(b, start, count, out);
    if (rc != Ok)
        return rc;
    std::copy_n(b->palette.begin() + start, count, out);
    return Ok;
}

// Pixels keep their indexes, so the image changes colour without being rewritten. The grey flag is
// worked out again from the whole palette, since a partial change can make or break the ramp.
int KitSetPalette(KitBitmap* b, int start, int count, const KitRgbQuad* entries)
{
    const int rc = checkPaletteRange(b, start, count, entries);
    if (rc != Ok)
        return rc;
    std::copy_n(entries, count, b->palette.begin() + start);
    refreshGray(*b);
    return Ok;
}

int KitIsGrayscale(const KitBitmap* b)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    // Compares the palette itself instead of reading the stored flag. The answer is 1 or 0, or an
    // error code for an unusable bitmap, so callers should not treat it as a plain boolean.
    if (isPaletted(b->bitsPerPixel))
        return paletteIsRamp(*b) ? 1 : 0;
    return isDeepGray(*b) ? 1 : 0;
}

int KitSetRectRegion(KitBitmap* b, const KitRect* rect)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    if (!rect)
        return ErrBadParameter;
    // Clips to the image, with right and bottom exclusive: left -5 and right 20 on a 10-pixel
    // width become 0 and 10. KitFillBitmap uses the stored region without clipping again.
    KitRect r{std::max(rect->left, 0), std::max(rect->top, 0), std::min(rect->right, b->width),
              std::min(rect->bottom, b->height)};
    // Nothing is left inside the image; the region set earlier stays in force.
    if (r.left >= r.right || r.top >= r.bottom)
        return ErrBadParameter;
    b->region = r;
    b->hasRegion = true;
    return Ok;
}

int KitFreeRegion(KitBitmap* b)
{
    if (!b)
        return ErrBadParameter;
    b->hasRegion = false;
    b->region = {};
    return Ok;
}

// Fills the region if there is one, otherwise the whole image. Cancelling returns ErrUserCancel
// with the rows filled so far kept.
int KitFillBitmap(KitBitmap* b, KitColorRef color)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    const KitRect r = b->hasRegion ? b->region : KitRect{0, 0, b->width, b->height};
    const std::uint32_t raw = colorToRaw(*b, color);
    const int bpp = b->bitsPerPixel;
    // One filled row, then copied: whole rows at memory speed, packed depths exact.
    std::vector<std::uint8_t> pattern(static_cast<std::size_t>(b->bytesPerLine));
    // The pattern spans the full width even for a narrow region, so a region can be copied from
    // the same offset it has in the row. Its X bytes at 32 bits and its padding are zero.
    for (int x = 0; x < b->width; ++x)
        writeRaw(pattern.data(), x, bpp, raw);
    Progress progress(r.bottom - r.top);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = b->row(y);
        if (r.left == 0 && r.right == b->width) {
            std::memcpy(row, pattern.data(), pattern.size());
        } else if (bpp >= 8) {
            const std::size_t px = std::size_t(bpp / 8);
            std::memcpy(row + r.left * px, pattern.data() + r.left * px, std::size_t(r.right - r.left) * px);
        } else {
            // Below 8 bits the region's edges can share a byte with pixels outside it, so writeRaw
            // changes only the bits of each pixel.
            for (int x = r.left; x < r.right; ++x)
                writeRaw(row, x, bpp, raw);
        }
        // Asked at image rows divisible by 64, after the row is written, to keep callback checks
        // cheap.
        if ((y & 63) == 0 && progress.step(y - r.top) != Ok)
            return ErrUserCancel;
    }
    return Ok;
}

int KitClearBitmap(KitBitmap* b)
{
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    // Ignores the region and zeroes the whole buffer. On paletted images that means index 0,
    // whatever colour the palette gives it.
    std::fill(b->data.begin(), b->data.end(), std::uint8_t(0));
    return Ok;
}

int KitPointToBitmap(const KitBitmap* b, int viewPerspective, int* x, int* y)
{
    // Records are always top-down, so view and bitmap points coincide.
    const int rc = validate(b);
    if (rc != Ok)
        return rc;
    // Leaves both coordinates as they are; a perspective other than 0 is refused.
    if (!x || !y || viewPerspective != 0)
        return ErrBadParameter;
    return Ok;
}

int KitGetVersionInfo(kit::VersionInfo* info)
{
    if (!info)
        return ErrBadParameter;
    info->product = "Velmora Imaging Kit";
    info->major = 1;
    info->minor = 0;
    // The date and time are those at which this source file was compiled.
    info->date = __DATE__;
    info->time = __TIME__;
    return Ok;
}

// ORs the values together and takes the lowest and highest bit set. Values 0x010 and 0x300 combine
// to 0x310, giving bits 4 and 9. Only deep grey is accepted.
int KitGetMinMaxBits(const KitBitmap* b, int* lowBit, int* highBit)
{
    const int rc = validateWith(b, lowBit && highBit);
    if (rc != Ok)
        return rc;
    if (!isDeepGray(*b))
        return ErrBadBpp;
    const int bits = deepBits(*b);
    std::uint32_t all = 0;
    // Once the significant bits have all been seen, further rows cannot change the result, so the
    // scan stops early.
    for (int y = 0; y < b->height && all != std::uint32_t(deepMax(bits)); ++y) {
        const std::uint8_t* row = b->row(y);
        for (int x = 0; x < b->width; ++x)
            all |= std::uint32_t(rawToValue(readRaw(row, x, 16), bits));
    }
    // An all-black image has no set bit, and the searches below would run off the end of the word.
    if (all == 0) {
        *lowBit = *highBit = 0;
        return Ok;
    }
    int low = 0, high = 31;
    while (!(all & (1u << low)))
        ++low;
    while (!(all & (1u << high)))
        --high;
    *lowBit = low;
    *highBit = high;
    return Ok;
}

// The unit depends on the depth: grey values for deep grey, 0..31 channels for RGB555, bytes over
// the three channels together for 24 and 32 bits, and palette indexes, not colours, for paletted
// images.
int KitGetMinMaxValues(const KitBitmap* b, int* minValue, int* maxValue)
{
    const int rc = validateWith(b, minValue && maxValue);
    if (rc != Ok)
        return rc;
    // Outside the range of any pixel value. validate guarantees at least one pixel, so both are
    // replaced before they are returned.
    int lo = 1 << 30, hi = -1;
    const int bpp = b->bitsPerPixel;
    const bool deep = isDeepGray(*b);
    const int bits = deepBits(*b);
    for (int y = 0; y < b->height; ++y) {
        const std::uint8_t* row = b->row(y);
        if (bpp == 24 || bpp == 32) {
            const int step = bpp / 8;
            // The X byte at 32 bits is skipped; counting it would pull the minimum to 0 in images
            // that leave it clear.
            for (int x = 0; x < b->width; ++x)
                for (int c = 0; c < 3; ++c) {
                    lo = std::min<int>(lo, row[x * step + c]);
                    hi = std::max<int>(hi, row[x * step + c]);
                }
            continue;
        }
        for (int x = 0; x < b->width; ++x) {
            const std::uint32_t raw = readRaw(row, x, bpp);
            if (deep) {
                const int v = rawToValue(raw, bits);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            } else if (bpp == 16) {
                for (int shift : {0, 5, 10}) {
                    const int v = int((raw >> shift) & 31);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            } else {
                lo = std::min(lo, int(raw));
                hi = std::max(hi, int(raw));
            }
        }
    }
    *minValue = lo;
    *maxValue = hi;
    return Ok;
}
