#pragma once
// One overlay plane: a one-bit bitmap of the image's size whose set pixels mark a region.
// Bit 7 of each row byte is the leftmost pixel; a set pixel is bit 1. Palette entry 0 is
// black, entry 1 the plane colour. Planes are 0..4 inside, 1..5 in texts and files.
#include "TeskBitmap.h"

#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>

constexpr int kOverlayCount = 5;
constexpr int kIdsOverlayName1 = 3220; // "Overlay 1 (Red)" .. 3224 "Overlay 5 (Aqua)"

class CTeskOverlay : public CTeskBitmap {
public:
    CTeskOverlay();
    ~CTeskOverlay() override;

    // Drops the cached extent.
    void OnModified() override { m_bExtentValid = false; }

    // A cleared one-bit plane; kit code.
    int Create(int width, int height);
    // True while the plane holds pixel data.
    bool Exists() const { return IsAllocated(); }
    // Hides the plane and frees its pixels; kit code.
    int Free();
    int Copy(const CTeskOverlay* source);

    static KitColorRef DefaultColor(int index);
    int SetDefaultColor(int index);
    int SetColor(KitColorRef color);
    KitColorRef GetColor() const;

    // Out-of-plane coordinates are refused with a kit code and change nothing.
    int SetPixel(int x, int y);
    int ClearPixel(int x, int y);
    bool IsPixelSet(int x, int y) const
    {
        const KitBitmap& r = *Record();
        if (!r.allocated() || r.bitsPerPixel != 1 || x < 0 || y < 0 || x >= r.width || y >= r.height)
            return false;
        return (r.row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
    }
    // Writes one bit, without telling anyone; outside the plane nothing happens. For
    // drawing loops, which call OnModified and SetModified once at their end.
    void PutBit(int x, int y, bool set)
    {
        KitBitmap& r = *Record();
        if (!r.allocated() || r.bitsPerPixel != 1 || x < 0 || y < 0 || x >= r.width || y >= r.height)
            return;
        std::uint8_t& byte = r.row(y)[x >> 3];
        const auto mask = std::uint8_t(0x80 >> (x & 7));
        byte = set ? std::uint8_t(byte | mask) : std::uint8_t(byte & ~mask);
    }
    // Writes the pixels x0..x1 of row y, cut to the plane, without telling anyone (as PutBit).
    void PutSpan(int y, int x0, int x1, bool set);
    // Sets or clears the pixels of the line a-b, both ends included, clipped to the plane;
    // 0, or a kit code when the plane holds no pixels.
    int DrawLine(const QPoint* a, const QPoint* b, bool set);

    // One row unpacked to one byte per pixel (1 set, 0 clear), `width` bytes; returns the
    // count read or -1. PutRow packs non-zero bytes as set; extent and modified flag are
    // the caller's to update.
    int GetRow(int row, std::uint8_t* out);
    int PutRow(int row, const std::uint8_t* in);

    // Packed rows straight from the record (bytes-per-line bytes, bit 7 leftmost), or null
    // when the plane does not exist or the row is outside it. Writers call OnModified and
    // SetModified themselves.
    const std::uint8_t* PackedRow(int y) const;
    std::uint8_t* PackedRowForWrite(int y);

    // Left 0, right width, top and bottom the first and one past the last row holding a
    // set pixel; all zeros for an empty or absent plane.
    void GetExtent(KitRect* out);

    void Show() { m_bShown = true; }
    void Hide() { m_bShown = false; }
    bool IsShown() const { return m_bShown; }

    // "<image path without extension>.ov<index + 1>".
    static QString GetFileName(const QString& imagePath, int index);
    // Reads the plane's side file when there is one; a file whose size is not the
    // image's is not loaded. Returns a message id (0 also when there is no file).
    int Load(const QString& imagePath, int index, int imageWidth, int imageHeight);
    // Writes the side file of an existing plane, or deletes a stale one; message id.
    int Save(const QString& imagePath, int index);

private:
    bool EnsureRowBuffer();
    void ComputeExtent();
    int SetBit(int x, int y, bool set);

    std::unique_ptr<std::uint8_t[]> m_pRowBuffer;
    int m_nRowBufferSize = 0;
    bool m_bExtentValid = false;
    KitRect m_rcExtent;
    bool m_bShown = false;
};
