#pragma once
#include "PlaneGeometry.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CMeasurementContext;
class CObjectStatistics;
class IMeasuredImage;
class IMeasurementSink;

// Mode flags of a measurement.
constexpr unsigned kModeTrace = 1, kModeFill = 2, kModeAuto = 4, kModeTrack = 32;
// Trace kinds.
constexpr int kTracePoint = 0, kTraceLine = 1, kTraceAngle = 2, kTraceArea = 3;
// Mouse mode of trace measurement, in which area entries wait for an outline.
constexpr int kMouseModeTrace = 3;

// How a slot writes: nothing, compute and write, or the same once enough points exist.
enum class MeasForm { Nothing, ComputeWrite, Line, Angle, Area };

// One entry's fixed description.
struct MeasurementDef {
    int nameId, categoryId, headerId, unitId;
    unsigned modes;
    int traceKind;
    MeasForm manual; // slot 0
    MeasForm object; // slot 1
    // The value from the context; 0 or a message id.
    int (*compute)(CMeasurementContext& ctx, double* value);
};

// One measurement of the catalogue: what it is, where it goes, and how it is computed
// from the clicked points or the object record in the context.
class CMeasurement {
public:
    explicit CMeasurement(const MeasurementDef& def);
    virtual ~CMeasurement() = default;

    virtual int MeasureManual(CMeasurementContext& ctx, int row);
    virtual int MeasureObject(CMeasurementContext& ctx, int row);
    virtual int Rewrite(CMeasurementContext& ctx);
    virtual int RemoveLastPoint(CMeasurementContext& ctx, int row);
    virtual int PointAdded(CMeasurementContext& ctx);
    virtual int SetCount(int count);
    // The counter SetCount sets; 0 for a measurement without one.
    virtual int GetCount() const { return 0; }
    virtual int Compute(CMeasurementContext& ctx);

    // The value into the data sheet at (column, row); 0 or the sheet's message id.
    int WriteValue(CMeasurementContext& ctx, int row);
    QString GetUnitText() const;
    QString Name() const;
    QString Header() const;
    QString Category() const;

    const MeasurementDef& Def() const { return m_def; }
    int TraceKind() const { return m_def.traceKind; }
    unsigned Modes() const { return m_def.modes; }

    double value = 0.0;
    int column = 0;
    int pendingColumn = 0;
    bool selected = false;
    bool pendingSelected = false;
    QString unitText;

protected:
    int runForm(MeasForm form, CMeasurementContext& ctx, int row);

private:
    MeasurementDef m_def;
};

class MeasurementCatalogue;

// The state the measurements share: the clicked points, the measured image, the record
// being stored, the last object count and where the values go.
class CMeasurementContext {
public:
    CMeasurementContext();
    ~CMeasurementContext();

    void ClearTracePoints();
    int AddTracePoint(const CIntPoint& p);
    int RemoveLastTracePoints(int k);
    int GetTracePointCount() const { return int(m_points.size()); }
    // The k-th point counted from the last (0 is the last).
    CIntPoint TracePoint(int fromEnd) const { return m_points[m_points.size() - 1 - std::size_t(fromEnd)]; }
    // Calibrated point of the k-th point from the end.
    CDoublePoint CalibratedTracePoint(int fromEnd) const;
    CDoublePoint Calibrated(const CIntPoint& p) const;

    void SetMeasuredDocument(IMeasuredImage* doc) { measuredDocument = doc; }
    // The data sheet values go to; with `create` one is made when none is open.
    IMeasurementSink* Sheet(bool create = true) const;
    // The measured document's mouse mode (0 without a document).
    int MouseMode() const;
    // While the values of many objects are stored: the sheet and the mouse mode are asked
    // for once rather than for every value, and the sheet holds back its news until the end.
    void BeginStoring();
    void EndStoring();

    MeasurementCatalogue& Catalogue() { return *m_catalogue; }
    const MeasurementCatalogue& Catalogue() const { return *m_catalogue; }

    IMeasuredImage* measuredDocument = nullptr;
    CObjectStatistics* currentRecord = nullptr;
    int objectCount = 0;
    int maxTraceKind = 0;
    std::function<IMeasurementSink*(bool create)> sheetProvider;

private:
    std::vector<CIntPoint> m_points;
    std::unique_ptr<MeasurementCatalogue> m_catalogue;
    bool m_storing = false;
    int m_storingMode = 0;
    mutable IMeasurementSink* m_storingSheet = nullptr;
};

// The program's one context.
CMeasurementContext& TheMeasurementContext();
