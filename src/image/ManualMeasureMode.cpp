/*
 * Connects one image view to the program-wide click handler: mouse events arrive with image pixels
 * and go to its Recorded functions or OnMouseMove, and the handler calls back to have areas
 * repainted. Each move also tries one auto-scroll step, and a step that scrolled starts the timer
 * for the next. PaintMarks reads the handler's points and rubber band at every repaint, so the
 * mode itself stores no marks. InstallManualMeasurement makes both connections, from view to
 * handler and back.
 */
#include "ManualMeasureMode.h"

#include "ImageDoc.h"
#include "ImageView.h"

#include "analysis/MeasurementSettingsModel.h"
#include "framework/FrameworkHost.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <memory>

namespace {

constexpr int kModeTrace = 3;

} // namespace

CManualMeasureMode::CManualMeasureMode(CImageView& view) : m_view(view)
{
    // Single shot: step() starts it again after each scroll, so scrolling ends by itself once a
    // step has nothing to do.
    m_autoScroll.setSingleShot(true);
    m_autoScroll.setInterval(kAutoScrollMs);
    QObject::connect(&m_autoScroll, &QTimer::timeout, [this] {
        // No mouse event comes with the timer, so buttons and keys are read afresh; a button
        // released meanwhile must not go on collecting points.
        m_lastFlags = ViewMouseFlags(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
        step();
    });
}

CManualMeasureMode::~CManualMeasureMode() = default;

void CManualMeasureMode::OnLButtonDown(const CViewMouse& m)
{
    m_autoScroll.stop();
    if (CImageDoc* doc = m_view.GetDocument())
        ManualClickHandler::Instance().RecordedLeftClick(*doc, m.image, m.flags);
}

void CManualMeasureMode::OnRButtonDown(const CViewMouse& m)
{
    m_autoScroll.stop();
    if (CImageDoc* doc = m_view.GetDocument())
        ManualClickHandler::Instance().RecordedRightClick(*doc, m.image, m.flags);
}

void CManualMeasureMode::OnMouseMove(const CViewMouse& m)
{
    // A pending step would use the old position; step() below starts the timer again if it is
    // still needed.
    m_autoScroll.stop();
    CImageDoc* doc = m_view.GetDocument();
    if (!doc)
        return;
    m_lastClient = m.client;
    m_lastFlags = m.flags;
    ManualClickHandler::Instance().OnMouseMove(*doc, m.image, m.flags);
    step();
}

// Scrolls while a multi-point measurement has clicks on this image and the pointer position calls
// for it.
bool CManualMeasureMode::step()
{
    CImageDoc* doc = m_view.GetDocument();
    ManualClickHandler& handler = ManualClickHandler::Instance();
    if (!doc || handler.IsBusy() || !handler.IsMultiPointIn(*doc))
        return false;
    const QPoint delta = m_view.GetAutoScrollDelta(m_lastClient);
    if (delta.isNull())
        return false;
    m_view.ScrollBy(delta.x(), delta.y());
    // The pointer has not moved but lies over another image pixel after the scroll, so the handler
    // gets a move to that pixel.
    handler.OnMouseMove(*doc, m_view.ClientToImage(m_lastClient), m_lastFlags);
    m_autoScroll.start();
    return true;
}

bool CManualMeasureMode::OnKeyDown(QKeyEvent* e)
{
    CImageDoc* doc = m_view.GetDocument();
    return doc && ManualClickHandler::Instance().OnKeyDown(*doc, e->key());
}

void CManualMeasureMode::OnFocusChanged(bool gained)
{
    if (CImageDoc* doc = m_view.GetDocument())
        ManualClickHandler::Instance().OnFocusChange(*doc, gained);
}

// Just the scrolling stops; the clicks belong to the handler and stay there.
void CManualMeasureMode::Abandon() { m_autoScroll.stop(); }

QPoint CManualMeasureMode::clientOf(const QPoint& image) const
{
    // Through the middle of the pixel, however large the zoom shows it.
    const int half = m_view.GetZoom() / 512;
    return m_view.ImageToClient(image) + QPoint(half, half);
}

void CManualMeasureMode::PaintMarks(QPainter& painter, const QRect&)
{
    const ManualClickHandler& handler = ManualClickHandler::Instance();
    CImageDoc* doc = m_view.GetDocument();
    // A measurement can outlast a change of mouse mode, so the mode is tested too. Past this line
    // there is at least one point.
    if (!doc || handler.Document() != doc || !handler.IsMultiPointIn(*doc) || CurrentMouseMode() != kModeTrace)
        return;
    const std::vector<QPoint> points = handler.Points();
    painter.save();
    if (handler.SegmentsShown() && points.size() >= 2) {
        const CTeskOverlay* plane = doc->PlaneAt(handler.PlaneIndex());
        // Uses the colour the lines will have in the plane, or the default for that plane while it
        // does not exist yet.
        const KitColorRef c = plane && plane->Exists() ? plane->GetColor() : CTeskOverlay::DefaultColor(handler.PlaneIndex());
        painter.setPen(QPen(QColor(KitRed(c), KitGreen(c), KitBlue(c)), std::max(1, m_view.GetZoom() / 256)));
        for (std::size_t i = 1; i < points.size(); ++i)
            painter.drawLine(clientOf(points[i - 1]), clientOf(points[i]));
    }
    if (handler.IsRubberBandShown()) {
        // Inverts what lies under it, so it shows on any image.
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter.setPen(QPen(Qt::black, 1));
        // The band is removed by repainting its area, not by drawing it a second time.
        painter.drawLine(clientOf(points.back()), clientOf(handler.RubberBandEnd()));
    }
    painter.restore();
}

void CManualMeasureMode::InvalidateImageArea(const QRect& image)
{
    // A pixel more each way for the pen, which is as wide as a zoomed pixel.
    m_view.InvalidateImageRect(image.adjusted(-1, -1, 1, 1));
}

void CManualMeasureMode::InvalidateMarks() { m_view.Viewport()->update(); }

void InstallManualMeasurement()
{
    CImageView::SetModeFactory(kModeTrace, [](CImageView& view) { return std::make_unique<CManualMeasureMode>(view); });
    // The handler reaches an image through its first view; with no image view the result is null
    // and no marks are repainted.
    ManualClickHandler::ViewOf() = [](CImageDoc& doc) -> IManualMeasureView* {
        auto* view = dynamic_cast<CImageView*>(doc.GetFirstView());
        return view ? dynamic_cast<CManualMeasureMode*>(view->ModeHandler(kModeTrace)) : nullptr;
    };
    // Ending here takes the clicks back and clears their rows, as Esc does.
    CMeasurementSettingsModel::EndManualMeasurement() = [] { ManualClickHandler::Instance().EndMeasurement(); };
}
