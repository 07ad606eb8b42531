#pragma once
// One splice of two images: where each lies on the canvas that makes a point of the top
// image fall on a point of the bottom image, and the canvas and planes composed from them.
// Works on bitmaps only, so that it knows no document.
#include "pixels/TeskBitmap.h"
#include "pixels/TeskOverlay.h"

struct CSpliceLayout {
    int canvasWidth = 0, canvasHeight = 0;
    int topX = 0, topY = 0;       // the top image's corner on the canvas
    int bottomX = 0, bottomY = 0; // the bottom image's
};

class Splicer {
public:
    // Sizes of the two images and the two registration points, in image pixels.
    Splicer(int topWidth, int topHeight, int bottomWidth, int bottomHeight, int tx, int ty, int bx, int by);

    // 0 when the canvas can be made; kMsgSpliceSizeInvalid for a canvas no bitmap can have,
    // kMsgNoMemory for one larger than the kit allocates. Nothing is reported here.
    int CheckCanvas() const { return m_check; }
    const CSpliceLayout& Layout() const { return m_layout; }

    // A 24-bit canvas, black where neither image lies, the bottom then the top copied onto
    // it; 0 or the reported message id.
    int ComposeImage(CTeskBitmap& canvas, const CTeskBitmap& top, const CTeskBitmap& bottom) const;
    // A one-bit plane of the canvas's size from the two images' planes (either may be
    // null), its colours the top's, else the bottom's; 0 or the reported message id.
    int ComposePlane(CTeskOverlay& plane, const CTeskOverlay* top, const CTeskOverlay* bottom) const;

private:
    CSpliceLayout m_layout;
    int m_check = 0;
};
