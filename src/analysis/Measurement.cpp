/*
 * Holds the default behaviour of a measurement and the context that measurements draw on. A
 * measurement's form decides whether there are enough points; then Compute stores the value in the
 * object and WriteValue sends it to the sheet the context supplies. Between BeginStoring and
 * EndStoring the context keeps one sheet and one mouse mode for all values.
 */
#include "Measurement.h"

#include "Calibration.h"
#include "MeasuredImage.h"
#include "MeasurementCatalogue.h"
#include "MeasurementSink.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"

#include <utility>

CMeasurement::CMeasurement(const MeasurementDef& def) : m_def(def) {}

// Too few points is not an error: the result is 0, with the old value kept and no cell written.
int CMeasurement::runForm(MeasForm form, CMeasurementContext& ctx, int row)
{
    const int points = ctx.GetTracePointCount();
    switch (form) {
    case MeasForm::Nothing:
        return 0;
    case MeasForm::Line:
        if (points < 2)
            return 0;
        break;
    case MeasForm::Angle:
        if (points < 3)
            return 0;
        break;
    case MeasForm::Area:
        // Outside trace mode the points do not matter here, and the value is computed whatever
        // their number.
        if (points < 4 && ctx.MouseMode() == kMouseModeTrace)
            return 0;
        break;
    case MeasForm::ComputeWrite:
        break;
    }
    if (const int r = Compute(ctx))
        return r;
    return WriteValue(ctx, row);
}

int CMeasurement::MeasureManual(CMeasurementContext& ctx, int row)
{
    return runForm(m_def.manual, ctx, row);
}

int CMeasurement::MeasureObject(CMeasurementContext& ctx, int row)
{
    return runForm(m_def.object, ctx, row);
}

int CMeasurement::Rewrite(CMeasurementContext&)
{
    // The user sees an internal error, while the caller gets a separate id that tells it the entry
    // has no such operation.
    ReportError(kMsgInternal);
    return kMsgNotOverridden;
}

int CMeasurement::RemoveLastPoint(CMeasurementContext&, int)
{
    ReportError(kMsgInternal);
    return kMsgNotOverridden;
}

int CMeasurement::PointAdded(CMeasurementContext&)
{
    ReportError(kMsgInternal);
    return kMsgNotOverridden;
}

int CMeasurement::SetCount(int)
{
    return ReportError(kMsgInternal);
}

int CMeasurement::Compute(CMeasurementContext& ctx)
{
    // An entry without a compute function keeps its present value, which is then written as it is.
    return m_def.compute ? m_def.compute(ctx, &value) : 0;
}

int CMeasurement::WriteValue(CMeasurementContext& ctx, int row)
{
    IMeasurementSink* sheet = ctx.Sheet(true);
    if (!sheet)
        return kMsgNoWorksheet;
    return sheet->PutCellNumber(column, row, value);
}

QString CMeasurement::GetUnitText() const
{
    return unitText.isEmpty() ? StringTable::Get(m_def.unitId) : unitText;
}

QString CMeasurement::Name() const { return StringTable::Get(m_def.nameId); }
QString CMeasurement::Header() const { return StringTable::Get(m_def.headerId); }
QString CMeasurement::Category() const { return StringTable::Get(m_def.categoryId); }

CMeasurementContext::CMeasurementContext() : m_catalogue(std::make_unique<MeasurementCatalogue>()) {}

// Defined here because deleting the catalogue needs its complete type, which the header only
// declares.
CMeasurementContext::~CMeasurementContext() = default;

void CMeasurementContext::ClearTracePoints()
{
    m_points.clear();
    m_points.shrink_to_fit();
}

int CMeasurementContext::AddTracePoint(const CIntPoint& p)
{
    try {
        m_points.push_back(p);
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemory);
    }
    return 0;
}

int CMeasurementContext::RemoveLastTracePoints(int k)
{
    if (k < 1)
        return ReportError(kMsgInternal);
    // Asking for more points than there are empties the list and still succeeds.
    if (std::size_t(k) >= m_points.size())
        m_points.clear();
    else
        m_points.resize(m_points.size() - std::size_t(k));
    return 0;
}

CDoublePoint CMeasurementContext::Calibrated(const CIntPoint& p) const
{
    if (!measuredDocument)
        return {double(p.x), double(p.y)};
    return measuredDocument->Calibration().PixelToCalibrated(p);
}

CDoublePoint CMeasurementContext::CalibratedTracePoint(int fromEnd) const
{
    return Calibrated(TracePoint(fromEnd));
}

IMeasurementSink* CMeasurementContext::Sheet(bool create) const
{
    // Once a batch has its sheet, create no longer plays a part.
    if (m_storingSheet)
        return m_storingSheet;
    IMeasurementSink* sheet = sheetProvider ? sheetProvider(create) : nullptr;
    // BeginUpdate is called at the first request that yields a sheet, so a batch that writes
    // nothing opens no update.
    if (m_storing && sheet) {
        m_storingSheet = sheet;
        sheet->BeginUpdate();
    }
    return sheet;
}

int CMeasurementContext::MouseMode() const
{
    if (m_storing)
        return m_storingMode;
    return measuredDocument ? measuredDocument->MouseMode() : 0;
}

void CMeasurementContext::BeginStoring()
{
    // The mode must be read before m_storing is set, since MouseMode would otherwise return the
    // value left from the previous batch.
    m_storingMode = MouseMode();
    m_storing = true;
}

void CMeasurementContext::EndStoring()
{
    m_storing = false;
    // The kept sheet is cleared before EndUpdate, so a call back into Sheet from there asks the
    // provider again. Without a kept sheet there is no update to end.
    if (IMeasurementSink* sheet = std::exchange(m_storingSheet, nullptr))
        sheet->EndUpdate();
}

CMeasurementContext& TheMeasurementContext()
{
    static CMeasurementContext context;
    return context;
}
