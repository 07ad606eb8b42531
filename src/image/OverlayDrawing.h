#pragma once
// Drawing into overlay planes by hand and from macros: points, lines and regular grids,
// with the pen width of the option CursorWindowSize (2 x CursorWindowSize pixels; a
// one-pixel line below 2). Coordinates may lie anywhere: what falls outside the plane is
// cut off. Overlay numbers are 1 to 5; each returns what the automation method returns.
class CImageDoc;

// Sets (draw) or clears the pixels of the pen from (x1, y1) to (x2, y2), both ends
// included. No undo snapshot: a hand drawing takes one when its stroke starts.
int DrawLineOnOverlay(CImageDoc& doc, int x1, int y1, int x2, int y2, int overlay, bool draw);
int DrawOnOverlay(CImageDoc& doc, int x, int y, int overlay, bool draw);
// Lines across the whole plane through the rectangle's edges and every multiple of its
// width and height beyond them, `width` pixels wide. One undo snapshot; a rectangle under
// a pixel wide or tall is refused (kMsgGridTooNarrow) before anything is recorded.
int ApplyOverlayGrid(CImageDoc& doc, int x1, int y1, int x2, int y2, int overlay, int width);

// The pen width of hand drawing and of the grid mode: 2 x CursorWindowSize.
int OverlayPenWidth();
