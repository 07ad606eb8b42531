#pragma once
#include "Measurement.h"

#include <QString>
#include <array>
#include <memory>

// Catalogue positions the program refers to by number.
enum MeasIndex : int {
    kMeasIntensity = 0,
    kMeasTally = 1,
    kMeasX = 2,
    kMeasY = 3,
    kMeasLineIntensity = 7,
    kMeasLineX = 8,
    kMeasLineY = 9,
    kMeasArea = 11,
    kMeasCumulativeDistance = 18,
    kMeasFirstAxis = 20,
    kMeasLastAxis = 31,
    kMeasObjectCount = 35,
    kMeasVolume = 53,
};

// The 55 measurements in their fixed order: the order of the stored selection, of the
// settings list and of the automation methods that name a measurement by number.
class MeasurementCatalogue {
public:
    static constexpr int kCount = 55;
    MeasurementCatalogue();
    ~MeasurementCatalogue();

    CMeasurement& operator[](int i) { return *m_entries[std::size_t(i)]; }
    const CMeasurement& operator[](int i) const { return *m_entries[std::size_t(i)]; }
    int Count() const { return kCount; }

private:
    std::array<std::unique_ptr<CMeasurement>, kCount> m_entries;
};

// The largest trace kind among the selected entries (0 when none), kept in the context.
void MaxTraceKind(CMeasurementContext& ctx);
// Smallest and largest column of the selected entries; kMsgNoMeasurementsSelected (not
// reported) when none.
int GetColumnRange(const MeasurementCatalogue& cat, int* minimum, int* maximum);
// Moves the selected block of columns by its own width; 0 or a reported message id.
int ShiftColumns(CMeasurementContext& ctx, bool rightwards);
// Whether an entry other than `index` has the column, selected or not.
bool IsColumnInUse(const MeasurementCatalogue& cat, int column, int index);
// The first free row below the longest selected column (0 when nothing is selected).
int LastUsedMeasurementRow(CMeasurementContext& ctx);
// Axes are searched when they are drawn or an axis or volume entry is selected.
bool AxesNeeded(const MeasurementCatalogue& cat);

// The stored selection "MeasurementsList": one field per entry, "x," or "<column + 1>,".
QString BuildAssignmentString(const MeasurementCatalogue& cat);
void DefaultAssignment(MeasurementCatalogue& cat);
// Applies a stored selection; 0, kMsgAssignmentsIncomplete (incomplete, silent) or
// kMsgAssignmentsInvalid (invalid, shown). On either failure the option is rewritten from the
// catalogue.
int ParseAssignmentString(MeasurementCatalogue& cat, const QString& text);
