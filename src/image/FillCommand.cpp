/*
 * Runs a flood fill into a temporary overlay, measures the result as one object and only then
 * merges it into the target plane. Fill turns away a second run, brackets the work as a document
 * operation and records the call; runFill takes the steps in order and stops at the first failure.
 * While the search runs, g_running lends the temporary overlay to the views for painting. The
 * measurement sees that same overlay through an adapter that puts it in the target plane's place.
 */
#include "FillCommand.h"

#include "ImageDoc.h"
#include "ImageDocMeasuredImage.h"
#include "ImageView.h"
#include "WindowProgress.h"

#include "analysis/FloodFill.h"
#include "analysis/Measurement.h"
#include "analysis/MeasurementCatalogue.h"
#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/Prompter.h"
#include "core/Recorder.h"
#include "framework/Guards.h"
#include "framework/ProgressWnd.h"
#include "kit/Kit.h"
#include "kit/KitStatus.h"

#include <QElapsedTimer>
#include <QPointer>

namespace {

constexpr int kRepaintMs = 40;
constexpr int kMouseModeFill = 2;

// The one fill that runs, for the views to show its pixels.
struct CRunningFill {
    // The QPointer turns null if the document is destroyed, but work is a plain pointer to a local
    // of runFill and must be cleared before that overlay goes.
    QPointer<CImageDoc> doc;
    const CTeskOverlay* work = nullptr;
};
CRunningFill g_running;
// Stays set through the question and the measurement as well, whereas g_running is set only around
// the search.
bool g_busy = false;

// The image as the measurement sees it while a fill is measured: the target plane is the
// fill's work plane, which holds the filled object alone.
class CFillMeasuredImage : public IMeasuredImage {
public:
    CFillMeasuredImage(IMeasuredImage& image, int plane, CTeskOverlay& work) : m_image(image), m_plane(plane), m_work(work) {}
    int Width() const override { return m_image.Width(); }
    int Height() const override { return m_image.Height(); }
    CCalibration& Calibration() override { return m_image.Calibration(); }
    void GetRowRgb(int y, int x0, int x1, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) const override
    {
        m_image.GetRowRgb(y, x0, x1, r, g, b);
    }
    int GetPixelValue(int x, int y) const override { return m_image.GetPixelValue(x, y); }
    double ReadoutIntensity(int x, int y) override { return m_image.ReadoutIntensity(x, y); }
    KitBitmap* Plane(int index) override { return index == m_plane ? m_work.Record() : m_image.Plane(index); }
    // A change to the swapped plane concerns the work overlay; passed on, it would announce a
    // change to a target plane that has not been touched yet.
    void PlaneChanged(int index) override
    {
        if (index == m_plane)
            m_work.OnModified();
        else
            m_image.PlaneChanged(index);
    }
    // Lines and text go to the image's own planes even under the swapped index, so they do not
    // become part of the work overlay.
    int DrawPlaneLine(int index, CIntPoint a, CIntPoint b, bool set) override { return m_image.DrawPlaneLine(index, a, b, set); }
    int DrawPlaneText(int index, int x, int y, const QString& text, bool set) override
    {
        return m_image.DrawPlaneText(index, x, y, text, set);
    }
    int MouseMode() const override { return m_image.MouseMode(); }
    void InvalidateView() override { m_image.InvalidateView(); }

private:
    IMeasuredImage& m_image;
    int m_plane;
    CTeskOverlay& m_work;
};

// The filled object as one object of the object map, measured into the next free rows.
int measureFilled(CImageDoc& doc, int plane, CTeskOverlay& work, const KitRect& bounds)
{
    CImageDocMeasuredImage& image = CImageDocMeasuredImage::For(doc);
    CFillMeasuredImage filled(image, plane, work);
    CMeasurementContext& ctx = TheMeasurementContext();
    CObjectMap& map = doc.ObjectMap();
    ctx.ClearTracePoints();
    // Both the context and the object map point at the adapter while measuring. It is a local, so
    // both are set back to the lasting image before the return, after a failure too.
    ctx.SetMeasuredDocument(&filled);
    map.SetDocument(&filled);
    int r = map.BuildFromOverlay(plane, true, &bounds);
    if (r == 0)
        r = map.MeasureObjects(1, LastUsedMeasurementRow(ctx));
    map.FreeLabels();
    map.SetDocument(&image);
    ctx.SetMeasuredDocument(&image);
    return r;
}

// The bounds end one past the last pixel, while a QRect made from two points includes both
// corners, hence the - 1: bounds from 10 to 20 repaint columns 10 to 19. Bounds that are still
// empty repaint nothing.
void showFound(CImageDoc& doc, const KitRect& bounds)
{
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top)
        return;
    for (CView* v : doc.Views())
        if (auto* view = dynamic_cast<CImageView*>(v))
            view->InvalidateImageRect(QRect(QPoint(bounds.left, bounds.top), QPoint(bounds.right - 1, bounds.bottom - 1)));
}

int runFill(CImageDoc& doc, int x, int y, int plane, const CFillLevelRequest& request)
{
    CMenuLockGuard lock;
    if (!doc.IsPointInImage(x, y))
        return ReportError(kMsgOutsideImage);
    g_busy = true;
    // Clears both globals on each return below. A path that left g_busy set would have every later
    // fill refused.
    struct Done {
        ~Done()
        {
            g_busy = false;
            g_running = {};
        }
    } done;
    CTeskBitmap* image = doc.GetBitmap();
    CTeskOverlay* target = doc.GetOverlay(plane);
    if (!image || !target)
        return ReportError(kMsgNoMemory);
    CTeskOverlay work;
    int rc = work.Create(doc.GetWidth(), doc.GetHeight());
    if (rc == kit::Ok)
        rc = work.SetColor(target->GetColor());
    if (rc != kit::Ok)
        return ReportKitError(rc);
    std::uint16_t level = 0;
    int question = 0;
    // The level can be found and still raise a question; answering No ends the command before any
    // pixel is searched.
    if (const int r = ComputeFillLevel(*image, x, y, request, &level, &question))
        return ReportError(r);
    if (question && !AskYesNoId(question))
        return kMsgCancelled;
    CFloodFill fill(*image, work);
    g_running = {&doc, &work};
    // The views show the pixels found through the fill mode's marks.
    for (CView* v : doc.Views())
        if (auto* view = dynamic_cast<CImageView*>(v))
            view->ModeHandler(kMouseModeFill);
    int r;
    {
        // The window lives only in this block, so it is gone before the measurement starts. The
        // callback refers to locals of the block, so fill must not run again after it.
        CProgressWnd window(true);
        const AnalysisProgress progress = WindowProgress(window, true);
        QElapsedTimer shown;
        shown.start();
        fill.SetProgress([&](int position, int range, const QString& text) {
            // The pixels found so far are shown as the fill goes.
            if (shown.elapsed() >= kRepaintMs) {
                showFound(doc, fill.Bounds());
                shown.start();
            }
            return progress(position, range, text);
        });
        r = fill.Run(x, y, request.dark, level);
    }
    // Cannot be left to Done: it is declared before work, so its destructor runs after work is
    // already destroyed.
    g_running = {};
    // With g_running empty, this repaint takes the temporary marks off the views, also when the
    // fill stopped early.
    showFound(doc, fill.Bounds());
    if (r)
        return r;
    // Measured before the merge, so a measurement that fails leaves the target plane as it was.
    if (const int m = measureFilled(doc, plane, work, fill.Bounds()))
        return m;
    // OR keeps the pixels the plane already has and adds the new ones.
    rc = KitCombineBitmap(target->Record(), 0, 0, doc.GetWidth(), doc.GetHeight(), work.Record(), 0, 0, kit::CombineOr);
    if (rc != kit::Ok)
        return ReportKitError(rc);
    target->SetModified(true);
    target->OnModified();
    return 0;
}

} // namespace

int Fill(CImageDoc& doc, int x, int y, int overlay, bool dark, bool absolute, int manualLevel, int percentRange,
         bool unused)
{
    if (const int r = CheckRange(kTextOverlay, 1, kOverlayCount, overlay))
        return r;
    if (g_busy) {
        Prompter().Beep();
        return kMsgNoActionTaken;
    }
    doc.BeginOperation(false);
    // Callers count overlays from 1, the planes count from 0: overlay 3 is plane 2.
    int r = runFill(doc, x, y, overlay - 1, {dark, absolute, manualLevel, percentRange});
    if (r == 0)
        r = RecordCall3IntBool4Int(doc.GetAutomationName(), "Fill", x, y, overlay, dark, absolute ? 1 : 0, manualLevel,
                                   percentRange, unused ? 1 : 0);
    // A fill that failed changed nothing: no save question for it.
    if (r == 0)
        doc.UpdateDocument(0);
    // Reached whether or not the fill worked, so BeginOperation always gets its counterpart.
    doc.EndOperation(kit::Ok);
    return r;
}

int FillFromOptions(CImageDoc& doc, int x, int y)
{
    // The option counts planes from 0 and Fill from 1, so a stored 2 means overlay 3.
    return Fill(doc, x, y, OptClamped(IntOpt::SourceOverlay, 0, 4) + 1, Opt(IntOpt::FloodDark) != 0,
                Opt(IntOpt::FloodAbsolute) != 0, Opt(IntOpt::FloodManualLevel), Opt(IntOpt::FloodAutoLevel), true);
}

const CTeskOverlay* FillInProgress(const CImageDoc& doc)
{
    // A view of another document gets nullptr and so paints no marks.
    return g_running.doc.data() == &doc ? g_running.work : nullptr;
}
