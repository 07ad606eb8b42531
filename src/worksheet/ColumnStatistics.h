#pragma once
#include <array>
#include <functional>

class SheetModel;

// The ten statistics of one column of the Data sheet (sheet index 0), shown in the same
// column of the Statistics sheet (sheet index 1). Columns are 1-based here, as the sheet's
// headings count them.
class CColumnStatistics {
public:
    enum Row { Mean, StdDev, StdErr, Conf95, Conf99, Count, Min, Max, MinPositive, NonNumbers, kRows };

    CColumnStatistics(const SheetModel& book, int column);
    virtual ~CColumnStatistics() = default;

    // Gives the Statistics column the data column's width; valid values are written as
    // numbers and the cells of the others cleared.
    void WriteStatistics(SheetModel& book, int column) const;

    double Value(Row r) const { return m_values[r]; }
    bool IsValid(Row r) const { return m_valid[r]; }
    int Width() const { return m_width; }

private:
    std::array<double, kRows> m_values{};
    std::array<bool, kRows> m_valid{};
    int m_width = 0;
};

// Student's t quantile for the normal quantile z and nu degrees of freedom, by the
// five-term Cornish-Fisher expansion.
double StudentT(double z, int nu);

// Row headings, sheet size and number formats of the Statistics sheet.
void InitStatisticsSheet(SheetModel& book);
// Recomputes every column up to the last one used on either sheet, so that columns emptied
// since the last time are cleared, then shows the Statistics sheet from its first row.
// `progress(column, count)` hears of each column.
void UpdateStatisticsSheet(SheetModel& book, const std::function<void(int column, int count)>& progress = {});

namespace StatisticsSheet {
constexpr int kDataSheet = 0;
constexpr int kStatisticsSheet = 1;
constexpr int kFirstHeadingId = 40000;
} // namespace StatisticsSheet
