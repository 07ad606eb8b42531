/*
 * Reads, writes and converts the pixels of one kit bitmap record, handling deep grey words beside
 * paletted and colour pixels. Single-pixel access goes through the kit, while the conversions walk
 * whole rows and report through a local progress scope that turns a stop request into an error
 * code. The reduction to 8-bit grey builds a second bitmap and swaps records at the end, whereas
 * the grey conversion that keeps the depth rewrites this image by way of 32 bits. The measured
 * range of significant bits serves the reduction, the paint range and the value stretch for a
 * depth change.
 */
#include "TeskBitmap.h"

#include "ColorArithmetic.h"
#include "KitProgress.h"
#include "WaitCursor.h"

#include "core/MessageIds.h"
#include "kit/KitPaint.h"
#include "kit/KitProcess.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>
#include <bit>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kCancel = kit::ErrUserCancel;

// A loop's progress, either to the caller's callback or to the program's progress window
// (cancellable with Esc, text 2060). Percentages map onto the part of the range set last.
// With `kitToo`, kit calls made inside the scope report through it as well.
class CProgressScope {
public:
    CProgressScope(const CBitmapProgress& progress, bool kitToo) : m_progress(progress)
    {
        // A caller's callback wins over any window. Without one, kitToo chooses a window that the
        // kit's status callback drives, and otherwise a plain one serves loops that report by
        // themselves.
        if (m_progress) {
            if (kitToo) {
                m_kitInstalled = true;
                m_previous = KitSetProgressCallback([this](int percent) { return Report(percent); });
            }
        } else if (kitToo) {
            m_kitWindow = std::make_unique<CKitProgress>(true, kTextConverting);
        } else {
            m_window = std::make_unique<CProgressWnd>(true);
        }
    }
    ~CProgressScope()
    {
        if (m_kitInstalled)
            KitSetProgressCallback(std::move(m_previous));
    }
    CProgressScope(const CProgressScope&) = delete;
    CProgressScope& operator=(const CProgressScope&) = delete;

    void SetRange(int low, int high)
    {
        m_low = low;
        m_high = high;
        if (m_kitWindow)
            m_kitWindow->SetSubRange(low, high);
        if (m_window)
            m_window->SetSubRange(low, high);
        m_last = -1;
    }
    int Report(int percent)
    {
        percent = std::clamp(percent, 0, 100);
        // With the range 20 to 95, 50 percent gives 20 + 75 * 50 / 100 = 57.
        const int overall = m_low + (m_high - m_low) * percent / 100;
        // A repeated value returns at once, so a stop request is noticed only when the whole
        // percentage moves on.
        if (overall == m_last)
            return kit::Ok;
        m_last = overall;
        // The windows got the range in SetRange and map the percentage themselves, so they take
        // the local value; the callback takes the overall one.
        if (m_kitWindow)
            return m_kitWindow->SetPercent(percent);
        if (m_window)
            return m_window->SetProgressId(percent, 100, kTextConverting, false) ? kCancel : kit::Ok;
        return m_progress(overall, kTextConverting) == kit::Ok ? kit::Ok : kCancel;
    }

private:
    const CBitmapProgress& m_progress;
    std::unique_ptr<CKitProgress> m_kitWindow;
    std::unique_ptr<CProgressWnd> m_window;
    bool m_kitInstalled = false;
    KitProgressCallback m_previous;
    int m_low = 0, m_high = 100, m_last = -1;
};

// Sixteen-bit storage is also used for 5-5-5 colour, so the depth alone does not decide and the
// kit must call the record grey as well.
bool IsDeepGrayRecord(const KitBitmap& r)
{
    const int bpp = KitBitsPerPixel(&r);
    return (bpp == 10 || bpp == 12 || bpp == 16) && KitIsGrayscale(&r) > 0;
}

int DeepBits(const KitBitmap& r) { return r.significantBits > 0 ? r.significantBits : 16; }
int DeepMax(const KitBitmap& r) { return (1 << DeepBits(r)) - 1; }
int RawToValue(std::uint32_t raw, int bits) { return CTeskBitmap::DeepGrayValue(raw, bits); }

// Words are stored low byte first: bytes 0x34, 0x12 give 0x1234.
std::uint32_t Word(const std::uint8_t* row, int x)
{
    return std::uint32_t(row[2 * x]) | (std::uint32_t(row[2 * x + 1]) << 8);
}

// Repeating the top three bits at the bottom reaches full white: 31 becomes 248 | 7 = 255, where a
// bare shift would stop at 248.
int Expand5(std::uint32_t v) { return int(((v & 31) << 3) | ((v & 31) >> 2)); }

// The red channel of every pixel of one packed row of a colour or paletted image, as
// GetPixel gives it.
void RowRed(const KitBitmap& r, const std::uint8_t* row, int* out)
{
    const int w = r.width;
    switch (r.bitsPerPixel) {
    case 1:
        for (int x = 0; x < w; ++x)
            out[x] = r.palette[(row[x >> 3] >> (7 - (x & 7))) & 1].red;
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            out[x] = r.palette[(x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4)].red;
        break;
    case 8:
        for (int x = 0; x < w; ++x)
            out[x] = r.palette[row[x]].red;
        break;
    case 16:
        for (int x = 0; x < w; ++x)
            out[x] = Expand5(Word(row, x) >> 10);
        break;
    // At 24 and 32 bits the bytes run blue, green, red, hence the offset 2.
    default: {
        const int step = r.bitsPerPixel / 8;
        for (int x = 0; x < w; ++x)
            out[x] = row[x * step + 2];
    }
    }
}

// Lowest and highest bit set in any deep-grey value; what the kit's KitGetMinMaxBits
// answers, in one pass the compiler can widen.
int SignificantBitRange(const KitBitmap& r, int* low, int* high)
{
    if (!IsDeepGrayRecord(r))
        return kit::ErrBadBpp;
    std::uint32_t all = 0;
    for (int y = 0; y < r.height; ++y) {
        const std::uint8_t* row = r.row(y);
        std::uint32_t acc = 0;
        for (int x = 0; x < r.width; ++x)
            acc |= Word(row, x);
        all |= acc;
    }
    // Twelve-bit values sit in the upper twelve bits of the word. An OR of 0x0FF0 becomes 0x0FF,
    // which gives low 0 and high 7.
    if (DeepBits(r) == 12)
        all = (all >> 4) & 0xFFF;
    *low = *high = 0;
    // An all-black image stays at 0 and 0, the same answer as one that uses bit 0 alone.
    if (all != 0) {
        *low = std::countr_zero(all);
        *high = 31 - std::countl_zero(all);
    }
    return kit::Ok;
}

} // namespace

CTeskBitmap::CTeskBitmap()
{
    m_record.flags &= ~std::uint32_t(KitBitmap::FlagAllocated);
    KitInitBitmap(&m_record, 1, 1, 1);
}

CTeskBitmap::~CTeskBitmap() { KitFreeBitmap(&m_record); }

int CTeskBitmap::Copy(const CTeskBitmap* source)
{
    if (!source)
        return kit::ErrBadParameter;
    if (source == this)
        return kit::Ok;
    // Pixels that cannot hold the copy go first, so that two images' worth is never held.
    if (m_record.data.capacity() < source->m_record.data.size())
        KitFreeBitmap(&m_record);
    // On failure the record is freed, so the former image is lost and no half-made copy stays
    // behind.
    const int rc = KitCopyBitmap(&m_record, &source->m_record);
    if (rc == kit::Ok)
        m_bModified = source->m_bModified;
    else
        KitFreeBitmap(&m_record);
    return rc;
}

bool CTeskBitmap::IsDeepGray() const { return IsDeepGrayRecord(m_record); }

bool CTeskBitmap::IsGrayscale() const
{
    if (IsDeepGray())
        return true;
    if (!m_record.allocated())
        return false;
    if (m_record.bitsPerPixel <= 8)
        return KitIsGrayscale(&m_record) > 0;

    CWaitCursor wait;
    // Eight bits per channel allow only 256 greys, so more colours than that settle the question
    // before the row loop.
    const int colors = KitCountColors(&m_record);
    if (colors < 0 || colors > 256)
        return false;
    // A failed row read counts as not grey: callers take any true answer at its word.
    CBitmapAccess access(const_cast<CTeskBitmap*>(this));
    std::uint8_t* buffer = access.GetRowBuffer();
    if (!buffer)
        return false;
    const int bpl = m_record.bytesPerLine;
    const int bpp = m_record.bitsPerPixel;
    for (int y = 0; y < m_record.height; ++y) {
        if (KitGetRow(&m_record, buffer, y, bpl) != bpl)
            return false;
        if (bpp == 16) {
            for (int x = 0; x < m_record.width; ++x) {
                const std::uint32_t v = Word(buffer, x);
                if (((v >> 10) & 31) != ((v >> 5) & 31) || ((v >> 5) & 31) != (v & 31))
                    return false;
            }
            continue;
        }
        const int step = bpp == 32 ? 4 : 3;
        for (int x = 0; x < m_record.width; ++x) {
            const std::uint8_t* p = buffer + x * step;
            if (p[0] != p[1] || p[1] != p[2])
                return false;
        }
    }
    return true;
}

int CTeskBitmap::GetPixel(int x, int y, std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) const
{
    if (IsDeepGray()) {
        *red = *green = *blue = std::uint16_t(GetIntensity(x, y));
        return 0;
    }
    // The kit takes the row before the column, the reverse of this class's x, y order.
    const KitColorRef c = KitGetPixel(&m_record, y, x);
    *red = std::uint16_t(KitRed(c));
    *green = std::uint16_t(KitGreen(c));
    *blue = std::uint16_t(KitBlue(c));
    return 0;
}

int CTeskBitmap::SetPixel(int x, int y, std::uint16_t red, std::uint16_t green, std::uint16_t blue)
{
    if (IsDeepGray()) {
        // Values beyond the depth would spill into the word's marker bits.
        const int v = std::clamp(RgbToIntensity(red, green, blue), 0, DeepMax(m_record));
        // A 12-bit value goes back to the upper bits of the word, the opposite of DeepGrayValue:
        // 4095 is stored as 0xFFF0.
        const std::uint32_t raw = std::uint32_t(DeepBits(m_record) == 12 ? v << 4 : v);
        return KitPutPixel(&m_record, y, x, raw | kit::DeepGrayMarker);
    }
    return KitPutPixel(&m_record, y, x, KitRgb(red, green, blue));
}

int CTeskBitmap::GetIntensity(int x, int y) const
{
    // Deep grey must be settled before GetPixel is called, because GetPixel comes back here for
    // such images.
    if (IsDeepGray())
        return RawToValue(KitGetPixel(&m_record, y, x), DeepBits(m_record));
    std::uint16_t r, g, b;
    GetPixel(x, y, &r, &g, &b);
    return RgbToIntensity(r, g, b);
}

// Reads the words without checks, so the caller vouches for the row, the columns and the deep grey
// format. With x0 = 10 and x1 = 13, values[0] is column 10 and three entries are filled.
void CTeskBitmap::GetDeepGrayRow(int y, int x0, int x1, std::uint16_t* values) const
{
    const std::uint8_t* row = m_record.row(y);
    const int bits = DeepBits(m_record);
    for (int x = x0; x < x1; ++x)
        values[x - x0] = std::uint16_t(RawToValue(Word(row, x), bits));
}

int CTeskBitmap::ColorRes(KitBitmap* destination, int bitsPerPixel, int flags, const KitRgbQuad* palette,
                          int paletteColors, const CBitmapProgress& progress)
{
    if (!destination)
        return kit::ErrBadParameter;
    // A palette asked for is kept even for a grey image: callers match images by it.
    const bool userPalette = (flags & kit::ResUserPalette) != 0;
    if (bitsPerPixel == 8 && !userPalette && m_record.allocated() && m_record.bitsPerPixel != 8 && IsGrayscale()) {
        if (destination == &m_record)
            return ConvertGrayTo8Bit(progress);
        // For another destination the conversion runs on a copy, since ConvertGrayTo8Bit replaces
        // the record it works on and this image must stay as it is.
        CTeskBitmap work;
        int rc = work.Copy(this);
        if (rc == kit::Ok)
            rc = work.ConvertGrayTo8Bit(progress);
        if (rc == kit::Ok)
            rc = KitCopyBitmap(destination, work.Record());
        return rc;
    }
    if (progress) {
        CProgressScope scope(progress, true);
        return KitConvertColorRes(&m_record, destination, bitsPerPixel, flags, palette, paletteColors);
    }
    // Without a callback no scope is opened, so the kit goes on reporting to whatever an outer
    // scope installed, as in the last step of ConvertToGrayScale.
    return KitConvertColorRes(&m_record, destination, bitsPerPixel, flags, palette, paletteColors);
}

int CTeskBitmap::ChangeBitsPerPixel(int bitsPerPixel, const KitRgbQuad* palette, int paletteColors)
{
    // Depths 12 and 16 ask for grey, so 16 here does not mean 5-5-5 colour. A grey image going to
    // 8 bits without a palette takes the grey path in ColorRes instead.
    int flags = kit::ResColor;
    if (bitsPerPixel <= 8)
        flags = palette ? kit::ResUserPalette : kit::ResOptimizedPalette;
    else if (bitsPerPixel == 12 || bitsPerPixel == 16)
        flags = kit::ResGray;
    return ColorRes(&m_record, bitsPerPixel, flags, bitsPerPixel <= 8 ? palette : nullptr,
                    bitsPerPixel <= 8 ? paletteColors : 0);
}

int CTeskBitmap::ConvertGrayTo8Bit(const CBitmapProgress& progress)
{
    if (const int valid = KitAccessBitmap(&m_record); valid != kit::Ok)
        return valid;
    KitReleaseBitmap(&m_record);
    const bool deep = IsDeepGray();
    // Deep grey is scaled by its significant bits, so a 12- or 16-bit image gives its top
    // eight bits rather than wrapping round; an image already reduced is left as it is.
    int shift = 0;
    if (deep) {
        int low = 0, high = 0;
        const int rc = SignificantBitRange(m_record, &low, &high);
        if (rc != kit::Ok)
            return rc;
        // The highest used bit lands on bit 7: high = 11 gives shift 4 and 4095 becomes 255, while
        // high = 7 or less gives no shift.
        shift = std::max(0, high - 7);
    }
    auto work = std::unique_ptr<CTeskBitmap>(new (std::nothrow) CTeskBitmap);
    if (!work)
        return kit::ErrNoMemory;
    int rc = KitCreateBitmap(work->Record(), 1, Width(), Height(), 0, kit::OrderRgb);
    if (rc != kit::Ok)
        return rc;
    CBitmapAccess access(work.get());
    // Only the route through RowRed needs this buffer; for deep grey a null pointer is expected
    // and not a failure.
    std::unique_ptr<int[]> red(deep ? nullptr : new (std::nothrow) int[std::size_t(Width())]);
    if (!access.GetRowBuffer() || (!deep && !red))
        return kit::ErrNoMemory;
    CProgressScope scope(progress, false);
    const int height = Height(), width = Width();
    const int bits = DeepBits(m_record);
    for (int y = 0; y < height; ++y) {
        // The product is taken in 64 bits so that tall images do not overflow. A stop leaves
        // before the swap, so this image keeps its pixels.
        if (y % 5 == 0 && scope.Report(int(std::int64_t(y) * 100 / height)) != kit::Ok)
            return kCancel;
        const std::uint8_t* in = m_record.row(y);
        std::uint8_t* out = work->Record()->row(y);
        if (deep) {
            for (int x = 0; x < width; ++x)
                out[x] = std::uint8_t(RawToValue(Word(in, x), bits) >> shift);
        } else {
            // Equal channels let red stand for the grey value; the caller must have made sure that
            // the image is grey.
            RowRed(m_record, in, red.get());
            for (int x = 0; x < width; ++x)
                out[x] = std::uint8_t(red[std::size_t(x)]);
        }
    }
    // The new pixels take this record's place; whether the image counts as changed is
    // its owner's business, so the modified flag stays.
    std::swap(m_record, *work->Record());
    return kit::Ok;
}

int CTeskBitmap::ConvertToGrayScale(const CBitmapProgress& progress)
{
    if (const int valid = KitAccessBitmap(&m_record); valid != kit::Ok)
        return valid;
    KitReleaseBitmap(&m_record);
    if (IsDeepGray())
        return kit::Ok;
    const int depth = m_record.bitsPerPixel;
    CProgressScope scope(progress, true);
    // The three steps share the bar: 0 to 20 for the widening, 20 to 95 for the row loop, 95 to
    // 100 for the return to the old depth.
    scope.SetRange(0, 20);
    int rc = kit::Ok;
    if (depth != 32) {
        rc = KitConvertColorRes(&m_record, &m_record, 32, kit::ResColor);
        if (rc != kit::Ok)
            return rc;
    }
    {
        // The inner block ends row access before ColorRes below replaces the pixels.
        CBitmapAccess access(this);
        std::uint8_t* row = access.GetRowBuffer();
        if (!row)
            return kit::ErrNoMemory;
        scope.SetRange(20, 95);
        const CIntensityWeights weights = CIntensityWeights::Current();
        const int height = Height(), width = Width(), bpl = BytesPerLine();
        for (int y = 0; y < height; ++y) {
            rc = scope.Report(int(std::int64_t(y) * 100 / height));
            if (rc != kit::Ok)
                return rc;
            // Row calls answer with the number of bytes moved, so any other number is passed up as
            // the error code.
            int n = KitGetRow(&m_record, row, y, bpl);
            if (n != bpl)
                return n;
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = row + 4 * x;
                const auto v = std::uint8_t(weights.Apply(p[2], p[1], p[0]));
                p[0] = p[1] = p[2] = v;
            }
            n = KitPutRow(&m_record, row, y, bpl);
            if (n != bpl)
                return n;
        }
    }
    if (depth == 32)
        return kit::Ok;
    scope.SetRange(95, 100);
    if (depth <= 8) {
        // The ramp has as many entries as the depth can index, and the user-palette flag makes
        // ColorRes keep it: 4 bits give 16 greys in steps of 17.
        const CGrayPalette ramp(depth);
        return ColorRes(&m_record, depth, kit::ResUserPalette, ramp.GetEntries(), ramp.Count());
    }
    return ColorRes(&m_record, depth, 0);
}

void CTeskBitmap::UpdatePaintRange()
{
    int low = 0, high = 0;
    // Other images are refused with ErrBadBpp and keep their paint settings.
    if (SignificantBitRange(m_record, &low, &high) == kit::Ok)
        KitSetPaintWindowLevel(&m_record, low, high, nullptr, 0, 0);
}

int CTeskBitmap::MapToSignificantBits(int targetBitsPerPixel)
{
    // Deep targets keep their values: they are measurements, not display levels.
    if (!IsDeepGray() || targetBitsPerPixel == 10 || targetBitsPerPixel == 12 || targetBitsPerPixel == 16)
        return kit::Ok;
    // Shifting the significant bits up to the top lets the depth change keep the detail
    // that is there.
    int low = 0, high = 0;
    const int rc = SignificantBitRange(m_record, &low, &high);
    // Nothing needs to move when the top bit is already in use, such as bit 11 of a 12-bit image,
    // or when no bit above 0 is set. These cases return kit::Ok.
    if (rc != kit::Ok || high == DeepBits(m_record) - 1 || (low == 0 && high == 0))
        return rc;
    return KitWindowLevelBitmap(&m_record, low, high, nullptr, 0, kit::WindowLevelLimit);
}

CBitmapAccess::CBitmapAccess(CTeskBitmap* bitmap) : m_bitmap(bitmap)
{
    KitAccessBitmap(m_bitmap->Record());
    // Four bytes per pixel cover every depth up to 32 bits, and the lower limit of one pixel keeps
    // the size above zero.
    const std::int64_t size = std::int64_t(4) * std::max(1, m_bitmap->Width());
    m_buffer.reset(new (std::nothrow) std::uint8_t[std::size_t(size)]);
    if (m_buffer)
        m_size = int(size);
}

CBitmapAccess::~CBitmapAccess()
{
    m_buffer.reset();
    KitReleaseBitmap(m_bitmap->Record());
}

CGrayPalette::CGrayPalette(int bits)
{
    // Clamping keeps at least two entries, so the divisor below is never zero, and at most the 256
    // the array holds.
    const int clamped = std::clamp(bits, 1, 8);
    m_count = 1 << clamped;
    for (int i = 0; i < m_count; ++i) {
        // The ramp runs from 0 to 255 at every depth: 2 bits give 0, 85, 170, 255.
        const auto v = std::uint8_t(i * 255 / (m_count - 1));
        m_entries[i] = {v, v, v, 0};
    }
}
