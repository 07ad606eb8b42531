#pragma once
#include "CellStore.h"
#include "NumberFormat.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

// One sheet of the workbook: its cells, their number formats, column widths, row headings,
// protection and scroll position. Plain data without signals: the file readers build one
// and the workbook takes it over whole.
class Sheet {
public:
    static constexpr int kRows = CellStore::kRows;
    static constexpr int kColumns = CellStore::kColumns;
    // Widths are in 1/256 of a character, as the spreadsheet files store them.
    static constexpr int kDefaultColumnWidth = 2340;

    explicit Sheet(QString name = QString());

    QString name;
    bool isProtected = false;
    int topRow = 0;
    int leftColumn = 0;

    CellStore& cells() { return m_cells; }
    const CellStore& cells() const { return m_cells; }

    int rowCount() const { return m_rowCount; }
    void setRowCount(int rows); // 1..16384; cells below the new end are dropped
    bool contains(int row, int column) const
    {
        return row >= 0 && row < m_rowCount && column >= 0 && column < kColumns;
    }

    // Number formats: index 0 is "General"; equal codes share one index.
    uint16_t formatIndex(const QString& code);
    const NumberFormat& numberFormat(uint16_t index) const;
    int formatCount() const { return int(m_formats.size()); }
    // The text a cell shows: a number in its format, a text as it is, empty otherwise.
    QString displayText(int row, int column) const;

    int columnWidth(int column) const { return m_widths[size_t(column)] ? m_widths[size_t(column)] : kDefaultColumnWidth; }
    bool hasColumnWidth(int column) const { return m_widths[size_t(column)] != 0; }
    void setColumnWidth(int column, int width);

    QString rowHeading(int row) const; // the row number unless one was set
    void setRowHeading(int row, const QString& text);

private:
    CellStore m_cells;
    int m_rowCount = kRows;
    std::vector<NumberFormat> m_formats;
    std::array<uint16_t, kColumns> m_widths{};
    QHash<int, QString> m_rowHeadings;
};
