#pragma once
// Drawing into one overlay plane: wide round-ended lines, rectangle frames, even-odd
// polygons, flood fill and text. Drawing happens in place; a colour sets the pixels it
// touches when it lies nearer the plane colour than black, and clears them otherwise.
// Everything clips to the plane.
#include "kit/KitBitmap.h"

#include <QPoint>
#include <QString>

class CTeskOverlay;

class COverlayDC {
public:
    explicit COverlayDC(CTeskOverlay* plane);
    ~COverlayDC();
    COverlayDC(const COverlayDC&) = delete;
    COverlayDC& operator=(const COverlayDC&) = delete;

    // 0, or kMsgNoResources once the plane could not be drawn into or memory ran out.
    int GetStatus() const { return m_status; }
    // The plane colour at construction: the colour that sets pixels.
    KitColorRef GetColor() const { return m_color; }

    // A solid pen of `width` from `from` to `to`, both ends included. Widths up to 1 give
    // the plane's one-pixel line; wider pens have round ends and joins.
    void DrawLine(const QPoint* from, const QPoint* to, int width, KitColorRef color);
    // One-pixel outline of the pixels left..right-1 by top..bottom-1; the inside is kept.
    void FrameRect(const KitRect& rect, KitColorRef color);
    // The area of `surface` colour connected to (x, y), 4- or 8-connected, painted in
    // `color`. Nothing happens when (x, y) is not of that colour.
    void FloodFill(int x, int y, KitColorRef surface, KitColorRef color, int connectivity = 4);
    // Pixels whose centres lie inside the polygon by the even-odd rule.
    void FillPolygon(const QPoint* points, int count, KitColorRef color);
    // One-pixel lines from the first point through all the others.
    void Polyline(const QPoint* points, int count, KitColorRef color);
    // The filled polygon, then its edges with the one-pixel pen, as a traced area is drawn.
    void Polygon(const QPoint* points, int count, KitColorRef brush, KitColorRef pen);
    // Text centred on x with its base line on y, transparent background, in a fixed
    // bitmap font of `pixelSize`.
    void TextOut(int x, int y, const QString& text, KitColorRef color, int pixelSize = 13);

private:
    bool Sets(KitColorRef color) const;
    bool Usable() const;
    void Changed();
    void Span(int y, int x0, int x1, bool set);

    KitColorRef m_color = 0;
    int m_status = 0;
    CTeskOverlay* m_plane = nullptr;
};
