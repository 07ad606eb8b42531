#pragma once
#include <QString>

// The worksheet cells that measurements and calibrations read and write. The worksheet
// document implements it over its data sheet; rows and columns are zero-based.
class IMeasurementSink {
public:
    virtual ~IMeasurementSink() = default;
    // 0, or the worksheet's message id for a bad row (kMsgBadRow) or column (kMsgBadColumn).
    virtual int PutCellNumber(int column, int row, double value) = 0;
    virtual int PutCellText(int column, int row, const QString& text) = 0;
    virtual void ClearRow(int row) = 0;
    virtual void ClearCell(int column, int row) = 0;
    virtual void ScrollToRow(int row) = 0;
    virtual int GetColumnLength(int column) const = 0;
    virtual bool IsCellNumber(int column, int row) const = 0;
    virtual double GetCellNumber(int column, int row) const = 0;
    // Shows the data sheet and rebuilds its column labels from the catalogue.
    virtual void RebuildColumnLabels() = 0;
};
