/*
 * Adds row limits, shared number formats, widths and headings on top of the cell store. A cell
 * stores only an index into m_formats, which displayText resolves when it renders a number.
 */
#include "Sheet.h"

#include <algorithm>

// The default format takes index 0, which numberFormat also falls back to for an unknown index.
Sheet::Sheet(QString n) : name(std::move(n)) { m_formats.emplace_back(); }

void Sheet::setRowCount(int rows)
{
    rows = std::clamp(rows, 1, kRows);
    // Starts at the last row covered by a block, as lastRow would miss cells with only a format.
    // Both calls are needed before the store can free a block.
    for (int c = 0; c < kColumns; ++c)
        for (int r = m_cells.lastBlockRow(c); r >= rows; --r) {
            m_cells.clearContents(r, c);
            m_cells.setFormat(r, c, 0);
        }
    m_rowCount = rows;
}

uint16_t Sheet::formatIndex(const QString& code)
{
    const QString c = code.isEmpty() ? QStringLiteral("General") : code;
    for (size_t i = 0; i < m_formats.size(); ++i)
        if (m_formats[i].code() == c || (i == 0 && c.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0))
            return uint16_t(i);
    // A full table yields General. Adding a format may move the vector, so references from
    // numberFormat do not outlast this call.
    if (m_formats.size() >= 0xFFFF)
        return 0;
    m_formats.emplace_back(c);
    return uint16_t(m_formats.size() - 1);
}

const NumberFormat& Sheet::numberFormat(uint16_t index) const
{
    return index < m_formats.size() ? m_formats[index] : m_formats[0];
}

QString Sheet::displayText(int row, int column) const
{
    switch (m_cells.type(row, column)) {
    case CellType::Number: return numberFormat(m_cells.format(row, column)).format(m_cells.number(row, column));
    case CellType::Text: return m_cells.text(row, column);
    case CellType::Empty: break;
    }
    return {};
}

void Sheet::setColumnWidth(int column, int width)
{
    // Width 0 counts as unset, and columnWidth then returns the default.
    m_widths[size_t(column)] = uint16_t(std::clamp(width, 0, 0xFFFF));
}

QString Sheet::rowHeading(int row) const
{
    auto it = m_rowHeadings.constFind(row);
    return it != m_rowHeadings.constEnd() ? it.value() : QString::number(row + 1);
}

void Sheet::setRowHeading(int row, const QString& text)
{
    // A null text restores the row number, while an empty one that is not null is kept as a blank
    // heading.
    if (text.isNull())
        m_rowHeadings.remove(row);
    else
        m_rowHeadings.insert(row, text);
}
