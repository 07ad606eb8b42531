#pragma once
// The program's one bitmap type: owner of one kit bitmap record, with pixel access that
// treats colour, paletted and deep-grey images alike, a modified flag, and the colour-
// resolution and grey conversions the rest of the program relies on.
#include "kit/Kit.h"

#include <cstdint>
#include <functional>
#include <memory>

// Progress of a long bitmap loop: percent done (0..100) and the text id to show; returns
// 1 to go on or -100 (kit::ErrUserCancel) to stop.
using CBitmapProgress = std::function<int(int percent, int textId)>;

class CTeskBitmap {
public:
    CTeskBitmap();
    virtual ~CTeskBitmap();
    CTeskBitmap(const CTeskBitmap&) = delete;
    CTeskBitmap& operator=(const CTeskBitmap&) = delete;

    // Tells that the pixels changed; planes use it to drop cached state.
    virtual void OnModified() {}

    KitBitmap* Record() { return &m_record; }
    const KitBitmap* Record() const { return &m_record; }
    bool IsAllocated() const { return m_record.allocated(); }
    int Width() const { return m_record.width; }
    int Height() const { return m_record.height; }
    // 10 or 12 for deep grey of those significant bits, otherwise the storage depth.
    int BitsPerPixel() const { return KitBitsPerPixel(&m_record); }
    int BytesPerLine() const { return m_record.bytesPerLine; }

    int Copy(const CTeskBitmap* source);
    void SetModified(bool modified) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    bool IsDeepGray() const;
    bool IsGrayscale() const;
    // Deep grey: the significant bits (10, 12 or 16) and a stored word as GetIntensity reads it.
    int DeepGrayBits() const { return m_record.significantBits > 0 ? m_record.significantBits : 16; }
    static int DeepGrayValue(std::uint32_t word, int bits)
    {
        return bits == 12 ? int((word >> 4) & 0xFFF) : int(word & 0xFFFF);
    }

    // Channels are 0..255 for colour pixels and the grey value itself for deep grey.
    int GetPixel(int x, int y, std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) const;
    int SetPixel(int x, int y, std::uint16_t red, std::uint16_t green, std::uint16_t blue);
    int GetIntensity(int x, int y) const;
    // GetIntensity of pixels x0 .. x1 - 1 of row y of a deep grey image (inside the image).
    void GetDeepGrayRow(int y, int x0, int x1, std::uint16_t* values) const;

    // Colour-resolution change from this bitmap into `destination` (callers pass their
    // own record, so the change is in place).
    int ColorRes(KitBitmap* destination, int bitsPerPixel, int flags, const KitRgbQuad* palette = nullptr,
                 int paletteColors = 0, const CBitmapProgress& progress = {});
    int ChangeBitsPerPixel(int bitsPerPixel, const KitRgbQuad* palette = nullptr, int paletteColors = 0);
    // Grey that keeps the bit depth; -100 when stopped (the image may be left at 32 bits).
    int ConvertToGrayScale(const CBitmapProgress& progress = {});
    // A grey image of more than 8 bits to 8-bit grey; 1, -1 (no memory) or -100.
    int ConvertGrayTo8Bit(const CBitmapProgress& progress = {});

    void UpdatePaintRange();
    int MapToSignificantBits(int targetBitsPerPixel);

private:
    KitBitmap m_record;
    bool m_bModified = false;
};

// Scoped row access with a buffer of one row of any depth up to 32 bits per pixel.
class CBitmapAccess {
public:
    explicit CBitmapAccess(CTeskBitmap* bitmap);
    ~CBitmapAccess();
    CBitmapAccess(const CBitmapAccess&) = delete;
    CBitmapAccess& operator=(const CBitmapAccess&) = delete;

    // Null when the buffer could not be allocated.
    std::uint8_t* GetRowBuffer() { return m_buffer.get(); }
    int BufferSize() const { return m_size; }

private:
    CTeskBitmap* m_bitmap;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    int m_size = 0;
};

// Grey ramp of min(2^bits, 256) entries for depths 1 to 8.
class CGrayPalette {
public:
    explicit CGrayPalette(int bits);
    const KitRgbQuad* GetEntries() const { return m_entries; }
    int Count() const { return m_count; }

private:
    KitRgbQuad m_entries[256] = {};
    int m_count = 0;
};
