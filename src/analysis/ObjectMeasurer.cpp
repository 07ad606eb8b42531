/*
 * Draws the context's trace points as a polygon in a temporary plane, merges that into the source
 * plane, then has the shared object map label and measure the temporary plane alone. The source is
 * changed before measuring, so a failed measurement leaves the polygon in it.
 */
#include "ObjectMeasurer.h"

#include "Measurement.h"
#include "ObjectMap.h"
#include "OverlayDC.h"

#include "core/ErrorReport.h"
#include "core/KitErrors.h"
#include "core/MessageIds.h"
#include "kit/Kit.h"
#include "pixels/TeskOverlay.h"
#include "pixels/WaitCursor.h"

#include <QPoint>
#include <algorithm>
#include <climits>
#include <new>
#include <vector>

ObjectMeasurer::ObjectMeasurer(int row, CObjectMap* map, CTeskOverlay* source)
    : m_row(row), m_map(map), m_source(source)
{
}

ObjectMeasurer::~ObjectMeasurer() = default;

int ObjectMeasurer::MeasureTracedArea()
{
    if (!m_map || !m_source || !m_source->Exists())
        return ReportError(kMsgNoMemory);
    CWaitCursor wait;
    CMeasurementContext& ctx = m_map->MeasurementContext();
    const int n = ctx.GetTracePointCount();
    std::vector<QPoint> points;
    try {
        // Reserving here keeps the loop below from allocating outside the try.
        points.reserve(std::size_t(n));
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    // Starts inverted so that the first point sets all four sides.
    KitRect box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int k = n - 1; k >= 0; --k) {
        const CIntPoint p = ctx.TracePoint(k);
        points.emplace_back(p.x, p.y);
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    }
    if (points.empty())
        return 0;
    // Right and bottom become exclusive: points (2,3) and (5,7) give 2, 3, 6, 8.
    box.right += 1;
    box.bottom += 1;

    // The outline alone, in a plane of its own of the source's size and colour.
    CTeskOverlay work;
    if (const int r = ReportKitError(work.Create(m_source->Width(), m_source->Height())))
        return r;
    if (const int r = ReportKitError(work.SetColor(m_source->GetColor())))
        return r;
    {
        COverlayDC dc(&work);
        if (dc.GetStatus())
            return ReportError(dc.GetStatus());
        dc.Polygon(points.data(), int(points.size()), dc.GetColor(), dc.GetColor());
        if (dc.GetStatus())
            return ReportError(dc.GetStatus());
    }
    if (const int r = ReportKitError(KitCombineBitmap(m_source->Record(), 0, 0, m_source->Width(), m_source->Height(),
                                                      work.Record(), 0, 0, kit::CombineOr)))
        return r;
    m_source->SetModified(true);
    m_source->OnModified();

    // Measuring from the source instead would also give label 1 to older pixels inside the box.
    int r = m_map->BuildFromPlane(*work.Record(), &box);
    if (r == 0)
        r = m_map->MeasureObjects(1, m_row);
    // Needed on failure too, since the map must not keep labels once the local plane is destroyed.
    m_map->FreeLabels();
    return r;
}
