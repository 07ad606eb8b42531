/*
 * Answers the measuring code's requests for pixels, palette indexes, calibrated readouts, plane
 * drawing and repaints from one image document. For makes the adapter on demand, and all later
 * calls for that document share it. The row readers take a half-open range from x0 to x1 and write
 * x1 - x0 values into buffers the caller provides. Cursor readouts make a round trip:
 * ReadoutIntensity asks the document, whose ReadoutAt hands this adapter to CCursorReadout.
 */
#include "ImageDocMeasuredImage.h"

#include "ImageDoc.h"

#include "analysis/Calibration.h"
#include "analysis/CursorReadout.h"
#include "analysis/Measurement.h"
#include "analysis/OverlayDC.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "framework/FrameworkHost.h"
#include "framework/View.h"
#include "kit/KitStatus.h"
#include "pixels/ColorArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
constexpr int kReadoutWindowMode = 3; // trace measurement
} // namespace


CImageDocMeasuredImage::CImageDocMeasuredImage(CImageDoc& doc) : QObject(&doc), m_doc(doc) {}

CImageDocMeasuredImage::~CImageDocMeasuredImage()
{
    // The measurements' context outlives every document.
    CMeasurementContext& ctx = TheMeasurementContext();
    // Cleared only when it points here, so closing another document leaves the current measurement
    // alone.
    if (ctx.measuredDocument == this)
        ctx.measuredDocument = nullptr;
}

CImageDocMeasuredImage& CImageDocMeasuredImage::For(CImageDoc& doc)
{
    // The constructor passes the document as QObject parent, so the adapter is a direct child and
    // deeper levels need no search.
    if (auto* existing = doc.findChild<CImageDocMeasuredImage*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    // Owned by the document as its child.
    auto* made = new CImageDocMeasuredImage(doc);
    doc.ObjectMap().SetDocument(made);
    return *made;
}

int CImageDocMeasuredImage::Width() const { return m_doc.GetWidth(); }
int CImageDocMeasuredImage::Height() const { return m_doc.GetHeight(); }
CCalibration& CImageDocMeasuredImage::Calibration() { return m_doc.Calibration(); }

void CImageDocMeasuredImage::GetRowRgb(int y, int x0, int x1, std::uint16_t* red, std::uint16_t* green,
                                       std::uint16_t* blue) const
{
    const CTeskBitmap* bitmap = m_doc.GetBitmap();
    // A range that leaves the image is not clipped but zeroed as a whole: on an image 100 wide, 90
    // to 101 gives eleven zeros. An empty range writes nothing.
    if (!bitmap || y < 0 || y >= bitmap->Height() || x0 < 0 || x1 > bitmap->Width()) {
        for (int x = x0; x < x1; ++x)
            red[x - x0] = green[x - x0] = blue[x - x0] = 0;
        return;
    }
    const KitBitmap& r = *bitmap->Record();
    const std::uint8_t* row = r.row(y);
    const int bpp = r.bitsPerPixel;
    // The common depths straight from the row; the rest through the wrapper's pixel read.
    if ((bpp == 24 || bpp == 32) && !r.gray) {
        // Three or four bytes a pixel, stored blue, green, red; a fourth byte is skipped.
        const int step = bpp / 8;
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = row + std::size_t(x) * std::size_t(step);
            blue[x - x0] = p[0];
            green[x - x0] = p[1];
            red[x - x0] = p[2];
        }
        return;
    }
    if (bpp == 8 && !r.palette.empty()) {
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t i = row[x];
            // An index past a short palette has no entry to read, so the wrapper decides its
            // color.
            if (i < r.palette.size()) {
                const KitRgbQuad& q = r.palette[i];
                red[x - x0] = q.red;
                green[x - x0] = q.green;
                blue[x - x0] = q.blue;
            } else {
                bitmap->GetPixel(x, y, red + (x - x0), green + (x - x0), blue + (x - x0));
            }
        }
        return;
    }
    if (bitmap->IsDeepGray()) {
        // A gray pixel has three equal channels, so the row is fetched once and copied to the
        // other two.
        bitmap->GetDeepGrayRow(y, x0, x1, red);
        std::copy(red, red + (x1 - x0), green);
        std::copy(red, red + (x1 - x0), blue);
        return;
    }
    for (int x = x0; x < x1; ++x)
        bitmap->GetPixel(x, y, red + (x - x0), green + (x - x0), blue + (x - x0));
}

// Tells whether pixels can be handled as indexes, and gives the color of each one. On true, the
// values from GetRowIndexes are positions in this table; on false the table is empty and colors
// have to come from GetRowRgb.
bool CImageDocMeasuredImage::GetColorTable(std::vector<std::array<std::uint16_t, 3>>& table) const
{
    table.clear();
    const CTeskBitmap* bitmap = m_doc.GetBitmap();
    if (!bitmap || !bitmap->Record()->allocated())
        return false;
    const KitBitmap& r = *bitmap->Record();
    if (bitmap->IsDeepGray()) {
        // Every 16-bit word is an index, whatever the depth.
        table.resize(65536);
        for (std::size_t v = 0; v < table.size(); ++v)
            table[v] = {std::uint16_t(v), std::uint16_t(v), std::uint16_t(v)};
        return true;
    }
    // Only a full palette: an index past a short one has no entry to stand for it.
    if (r.bitsPerPixel != 8 || r.palette.size() < 256)
        return false;
    table.resize(256);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = {r.palette[i].red, r.palette[i].green, r.palette[i].blue};
    return true;
}

// Goes with GetColorTable and suits the images for which that returned true.
void CImageDocMeasuredImage::GetRowIndexes(int y, int x0, int x1, std::uint16_t* indexes) const
{
    const CTeskBitmap* bitmap = m_doc.GetBitmap();
    if (!bitmap || y < 0 || y >= bitmap->Height() || x0 < 0 || x1 > bitmap->Width()) {
        // The max keeps a reversed range from putting the end before the start.
        std::fill(indexes, indexes + std::max(x1 - x0, 0), std::uint16_t(0));
        return;
    }
    if (bitmap->IsDeepGray()) {
        bitmap->GetDeepGrayRow(y, x0, x1, indexes);
        return;
    }
    // Other than deep gray, a pixel is taken as one byte, which holds for the 8-bit images
    // GetColorTable accepts.
    const std::uint8_t* row = bitmap->Record()->row(y);
    std::copy(row + x0, row + x1, indexes);
}

// The uncalibrated intensity. Outside the image it is 0, the same as a pixel of intensity 0.
int CImageDocMeasuredImage::GetPixelValue(int x, int y) const
{
    const CTeskBitmap* bitmap = m_doc.GetBitmap();
    if (!bitmap || !m_doc.IsPointInImage(x, y))
        return 0;
    return bitmap->GetIntensity(x, y);
}

double CImageDocMeasuredImage::ReadoutIntensity(int x, int y)
{
    std::uint16_t r, g, b;
    return m_doc.GetCursorWindowValues(x, y, &r, &g, &b);
}

CCursorReadout CImageDoc::ReadoutAt(int x, int y)
{
    // The window is the measuring window of trace measurement; elsewhere the pixel alone.
    const int size = CurrentMouseMode() == kReadoutWindowMode ? Opt(IntOpt::CursorWindowSize) : 0;
    // For makes the adapter if need be, so even a first cursor readout binds the object map.
    return CCursorReadout(CImageDocMeasuredImage::For(*this), x, y, size, Opt(IntOpt::CursorWindowShape) == 1);
}

// The three colors are written in every case, so none of the pointers may be null. A readout that
// is not inside returns NaN, which must be tested with isnan because it compares unequal even to
// itself.
double CImageDoc::GetCursorWindowValues(int x, int y, std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue)
{
    const CCursorReadout readout = ReadoutAt(x, y);
    *red = readout.red;
    *green = readout.green;
    *blue = readout.blue;
    return readout.inside ? readout.calibratedIntensity : std::numeric_limits<double>::quiet_NaN();
}

KitBitmap* CImageDocMeasuredImage::Plane(int index)
{
    CTeskOverlay* plane = m_doc.GetOverlay(index);
    return plane ? plane->Record() : nullptr;
}

// Code that writes through the record from Plane must call this afterwards, because such writes
// bypass the wrapper and its modified flag.
void CImageDocMeasuredImage::PlaneChanged(int index)
{
    if (CTeskOverlay* plane = m_doc.PlaneAt(index)) {
        plane->OnModified();
        plane->SetModified(true);
    }
}

int CImageDocMeasuredImage::DrawPlaneLine(int index, CIntPoint a, CIntPoint b, bool set)
{
    CTeskOverlay* plane = m_doc.GetOverlay(index);
    if (!plane)
        return kMsgNoMemory;
    const QPoint from(a.x, a.y), to(b.x, b.y);
    const int rc = plane->DrawLine(&from, &to, set);
    // Kit codes stop here: callers see 0 or a message id.
    return rc == kit::Ok ? 0 : ReportKitError(rc);
}

int CImageDocMeasuredImage::DrawPlaneText(int index, int x, int y, const QString& text, bool set)
{
    CTeskOverlay* plane = m_doc.GetOverlay(index);
    if (!plane)
        return kMsgNoMemory;
    COverlayDC dc(plane);
    // Checked before drawing as well as after, so a context that failed to set up is not drawn on.
    if (dc.GetStatus())
        return dc.GetStatus();
    // Clearing draws the same text in black, so it must be given the same position and text as
    // when it was set.
    dc.TextOut(x, y, text, set ? dc.GetColor() : KitRgb(0, 0, 0));
    return dc.GetStatus();
}

int CImageDocMeasuredImage::MouseMode() const
{
    return CurrentMouseMode();
}

void CImageDocMeasuredImage::InvalidateView()
{
    for (CView* view : m_doc.Views()) {
        view->update();
        // findChildren descends through all levels, so nested widgets get their own request.
        // update() only schedules painting, and repeated requests are merged.
        for (QWidget* child : view->findChildren<QWidget*>())
            child->update();
    }
}
