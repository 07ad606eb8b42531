// The image object's overlay methods: whole planes, drawing and grids, filters and the
// fill; the overlay modules do the work on the document.
#include "ImageAutomation.h"

#include "FillCommand.h"
#include "ImageDoc.h"
#include "OverlayCommands.h"
#include "OverlayDrawing.h"

// As in the other forwarding files, :: is what reaches the free function; the plain name would
// find the member and fail to compile.
int CImageAutomation::Mask(int overlay) { return ::Mask(m_doc, overlay); }
int CImageAutomation::ViewOverlay(int overlay) { return ::ViewOverlay(m_doc, overlay); }
int CImageAutomation::HideOverlay(int overlay) { return ::HideOverlay(m_doc, overlay); }
// s1, s2 and d are the source1, source2 and destination of the declaration. Equal numbers are not
// refused here.
int CImageAutomation::AndOverlays(int s1, int s2, int d) { return ::AndOverlays(m_doc, s1, s2, d); }
// code follows the destination, so it is the last of four neighbouring ints.
int CImageAutomation::CombineOverlays(int s1, int s2, int d, int code) { return ::CombineOverlays(m_doc, s1, s2, d, code); }
int CImageAutomation::OrOverlays(int s1, int s2, int d) { return ::OrOverlays(m_doc, s1, s2, d); }
int CImageAutomation::XOrOverlays(int s1, int s2, int d) { return ::XOrOverlays(m_doc, s1, s2, d); }
// One source only, so the destination moves up to the second place.
int CImageAutomation::NotOverlay(int source, int d) { return ::NotOverlay(m_doc, source, d); }
int CImageAutomation::CopyOverlay(int source, int d) { return ::CopyOverlay(m_doc, source, d); }
int CImageAutomation::ShowAllOverlays() { return ::ShowAllOverlays(m_doc); }
int CImageAutomation::HideAllOverlays() { return ::HideAllOverlays(m_doc); }
int CImageAutomation::ClearAllOverlays() { return ::ClearAllOverlays(m_doc); }

int CImageAutomation::Fill(int x, int y, int overlay, bool dark, bool absolute, int manualLevel, int percentRange,
                           bool unused)
{
    // dark and absolute are neighbouring bools, and manualLevel and percentRange neighbouring
    // ints; the order must match on both sides. The last argument is passed on in spite of its
    // name.
    return ::Fill(m_doc, x, y, overlay, dark, absolute, manualLevel, percentRange, unused);
}

int CImageAutomation::FilterOverlay(int kind, int source, int destination, int iterations, int edgeSpeed)
{
    // kind comes before the two planes, unlike code in CombineOverlays, which comes after them.
    return ::FilterOverlay(m_doc, kind, source, destination, iterations, edgeSpeed);
}

// One method serves both ways: the bool draw is passed on and selects between them in the callee.
int CImageAutomation::DrawOnOverlay(int x, int y, int overlay, bool draw) { return ::DrawOnOverlay(m_doc, x, y, overlay, draw); }

int CImageAutomation::DrawLineOnOverlay(int x1, int y1, int x2, int y2, int overlay, bool draw)
{
    // Both end points go on as given, with no clipping to the image.
    return ::DrawLineOnOverlay(m_doc, x1, y1, x2, y2, overlay, draw);
}

int CImageAutomation::ApplyOverlayGrid(int x1, int y1, int x2, int y2, int overlay, int width)
{
    // overlay comes before width; both are ints.
    return ::ApplyOverlayGrid(m_doc, x1, y1, x2, y2, overlay, width);
}

// The overlay number comes after the coordinates here, and neither is range-checked before the
// call.
int CImageAutomation::GetOverlayPixel(int x, int y, int overlay) { return ::GetOverlayPixel(m_doc, x, y, overlay); }
int CImageAutomation::SetOverlayPixel(int x, int y, int overlay, bool set) { return ::SetOverlayPixel(m_doc, x, y, overlay, set); }
int CImageAutomation::AddOverlayToImage(int overlay) { return ::AddOverlayToImage(m_doc, overlay); }
int CImageAutomation::AddAllOverlaysToImage() { return ::AddAllOverlaysToImage(m_doc); }
