#pragma once
// The image document's whole-plane commands and the automation methods behind them:
// showing and hiding planes, masking, clearing, combining, burning planes into the image,
// single plane pixels, and the overlay filters. Overlay numbers are 1 to 5, plane
// indexes 0 to 4; each returns what the automation method returns.
class CImageDoc;

int Mask(CImageDoc& doc, int overlay);
// Showing and hiding change nothing that is saved: the views repaint, the document stays
// as modified as it was.
int ViewOverlay(CImageDoc& doc, int overlay);
int HideOverlay(CImageDoc& doc, int overlay);
int ShowAllOverlays(CImageDoc& doc);
int HideAllOverlays(CImageDoc& doc);
// Clears the selection of every plane (all of it without a selection, which leaves the
// planes not existing).
int ClearAllOverlays(CImageDoc& doc);

// destination = source 2 OPERATION source 1 with the kit's combine code, shown and in its
// default colour. Not recorded; a code the kit does not know is refused before anything
// changes.
int CombineOverlays(CImageDoc& doc, int source1, int source2, int destination, int code);
int AndOverlays(CImageDoc& doc, int source1, int source2, int destination);
int OrOverlays(CImageDoc& doc, int source1, int source2, int destination);
int XOrOverlays(CImageDoc& doc, int source1, int source2, int destination);
int NotOverlay(CImageDoc& doc, int source, int destination);
int CopyOverlay(CImageDoc& doc, int source, int destination);

// Set plane pixels take the plane colour in the image; the plane then no longer exists.
int AddOverlayToImage(CImageDoc& doc, int overlay);
// Every existing plane, then the annotations; a plane that fails stops it there.
int AddAllOverlaysToImage(CImageDoc& doc);

// 1 set, 0 clear, -1 after a reported error.
int GetOverlayPixel(CImageDoc& doc, int x, int y, int overlay);
// An undoable operation of its own, making the plane on first use.
int SetOverlayPixel(CImageDoc& doc, int x, int y, int overlay, bool set);

// One of the twelve overlay filters (NeighbourhoodTables.h) from plane `source` into
// `destination`, with progress that Esc cancels; the destination is shown in its default
// colour, or left as it was when the filter fails.
int FilterOverlay(CImageDoc& doc, int kind, int source, int destination, int iterations, int edgeSpeed);

// Overlay Math and Overlay Filters, modal over the main window, for this document.
void OnOverlayMathCommand(CImageDoc& doc);
void OnOverlayFiltersCommand(CImageDoc& doc);
