/*
 * Holds the sheets of a workbook and carries out reads, writes and block operations on them,
 * telling listeners about each kind of change by signal. Public calls check the sheet and cell
 * first, block operations put their range in order through normalise(), and the work is then done
 * on the CellStore of the sheet. Cell changes go through changed(), which either signals at once
 * or, between beginChanges() and endChanges(), gathers one rectangle per sheet. Protection is
 * checked by the editing commands such as cut, paste, sort, insert and delete, while setNumber(),
 * setText(), setFormat() and clear() write regardless of it.
 */
#include "SheetModel.h"

#include "CellReference.h"
#include "TabText.h"

#include <algorithm>
#include <cmath>
#include <numeric>

SheetModel::SheetModel(QObject* parent) : QObject(parent), m_columnHeadings(kColumns)
{
    m_sheets.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet1")));
}

SheetModel::~SheetModel() = default;

// Brings the number of sheets to the count, held within 1 to 255. Sheets are dropped from the end,
// and new ones are named after their position, so going from 2 to 4 adds "Sheet3" and "Sheet4". If
// the active sheet was among those dropped, the last remaining one becomes active.
void SheetModel::setSheetCount(int count)
{
    count = std::clamp(count, 1, 255);
    if (count == sheetCount())
        return;
    while (sheetCount() > count)
        m_sheets.pop_back();
    while (sheetCount() < count)
        m_sheets.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet%1").arg(sheetCount() + 1)));
    emit sheetsReset();
    if (m_active >= count) {
        m_active = count - 1;
        emit activeSheetChanged(m_active);
    }
}

QString SheetModel::sheetName(int s) const { return isSheet(s) ? sheet(s).name : QString(); }

void SheetModel::setSheetName(int s, const QString& name)
{
    if (!isSheet(s) || sheet(s).name == name)
        return;
    at(s).name = name;
    emit sheetsReset();
}

void SheetModel::setActiveSheet(int s)
{
    if (!isSheet(s) || s == m_active)
        return;
    m_active = s;
    emit activeSheetChanged(s);
}

bool SheetModel::contains(int s, int row, int column) const { return isSheet(s) && sheet(s).contains(row, column); }

// Reports changed cells or, while changes are held, widens the rectangle kept for that sheet.
// Callers pass ranges with real columns, not the -1 of whole rows, because the minimum and maximum
// below would mix the two. Writes to rows 2 and 5 of column 1 are later told as rows 2 to 5,
// including the untouched rows between.
void SheetModel::changed(int s, const SheetRange& r)
{
    if (m_changesHeld == 0) {
        emit cellsChanged(s, r.row1, r.column1, r.row2, r.column2);
        return;
    }
    if (s < 0)
        return;
    if (m_heldChanges.size() <= size_t(s))
        m_heldChanges.resize(size_t(s) + 1);
    std::optional<SheetRange>& held = m_heldChanges[size_t(s)];
    if (!held) {
        held = r;
        return;
    }
    held->row1 = std::min(held->row1, r.row1);
    held->row2 = std::max(held->row2, r.row2);
    held->column1 = std::min(held->column1, r.column1);
    held->column2 = std::max(held->column2, r.column2);
}

void SheetModel::beginChanges() { ++m_changesHeld; }

void SheetModel::endChanges()
{
    // Pairs may be nested, and only the outermost end reports. An end without a begin is ignored,
    // so the counter can't go below zero.
    if (m_changesHeld == 0 || --m_changesHeld > 0)
        return;
    std::vector<std::optional<SheetRange>> held;
    // The list is emptied before the signals go out, so a listener that starts holding changes
    // again begins with a fresh one. A sheet removed in the meantime is passed over by the
    // isSheet() test.
    held.swap(m_heldChanges);
    for (size_t s = 0; s < held.size(); ++s)
        if (held[s] && isSheet(int(s)))
            emit cellsChanged(int(s), held[s]->row1, held[s]->column1, held[s]->row2, held[s]->column2);
}

bool SheetModel::setNumber(int s, int row, int column, double value)
{
    if (!contains(s, row, column) || !std::isfinite(value))
        return false;
    at(s).cells().setNumber(row, column, value);
    changed(s, SheetRange::Cell(row, column));
    return true;
}

bool SheetModel::setText(int s, int row, int column, const QString& text)
{
    if (!contains(s, row, column))
        return false;
    at(s).cells().setText(row, column, text);
    changed(s, SheetRange::Cell(row, column));
    return true;
}

CellType SheetModel::cellType(int s, int row, int column) const
{
    return contains(s, row, column) ? sheet(s).cells().type(row, column) : CellType::Empty;
}

double SheetModel::number(int s, int row, int column) const
{
    return contains(s, row, column) ? sheet(s).cells().number(row, column) : 0.0;
}

QString SheetModel::text(int s, int row, int column) const
{
    return contains(s, row, column) ? sheet(s).displayText(row, column) : QString();
}

QString SheetModel::formatCode(int s, int row, int column) const
{
    if (!contains(s, row, column))
        return {};
    const Sheet& sh = sheet(s);
    return sh.numberFormat(sh.cells().format(row, column)).code();
}

// Puts a range in order in place and tells whether it lies on the sheet. Columns of -1 are widened
// to 0 to 255 first, then swapped corners are put right: rows 5 to 2 with columns 3 to 1 become
// rows 2 to 5 and columns 1 to 3. With both corners inside, the whole rectangle is inside, so the
// callers' loops need no further checks.
bool SheetModel::normalise(int s, SheetRange* r) const
{
    if (!isSheet(s))
        return false;
    if (r->column1 == -1 && r->column2 == -1) {
        r->column1 = 0;
        r->column2 = kColumns - 1;
    }
    if (r->row1 > r->row2)
        std::swap(r->row1, r->row2);
    if (r->column1 > r->column2)
        std::swap(r->column1, r->column2);
    return sheet(s).contains(r->row1, r->column1) && sheet(s).contains(r->row2, r->column2);
}

bool SheetModel::setFormat(int s, const SheetRange& range, const QString& code)
{
    SheetRange r = range;
    if (!normalise(s, &r))
        return false;
    Sheet& sh = at(s);
    // The code is looked up once for the sheet, and the cells store just the resulting 16-bit
    // index, which formatCode() turns back into the code.
    const uint16_t f = sh.formatIndex(code);
    for (int c = r.column1; c <= r.column2; ++c)
        for (int row = r.row1; row <= r.row2; ++row)
            sh.cells().setFormat(row, c, f);
    changed(s, r);
    return true;
}

// Clears contents, formats or both. ClearKind::All passes both tests in the loop because each test
// only excludes the opposite kind. Formats can also lie on cells without contents, so clearing
// them walks the full range.
bool SheetModel::clear(int s, const SheetRange& range, ClearKind kind)
{
    SheetRange r = range;
    if (!normalise(s, &r))
        return false;
    CellStore& cells = at(s).cells();
    for (int c = r.column1; c <= r.column2; ++c) {
        // Contents below the column's last row are empty already.
        const int last = kind == ClearKind::Contents ? std::min(r.row2, cells.lastRow(c)) : r.row2;
        for (int row = r.row1; row <= last; ++row) {
            if (kind != ClearKind::Formats)
                cells.clearContents(row, c);
            if (kind != ClearKind::Contents)
                cells.setFormat(row, c, 0);
        }
    }
    changed(s, r);
    return true;
}

int SheetModel::lastRow(int s) const { return isSheet(s) ? sheet(s).cells().lastRow() : -1; }
int SheetModel::lastColumn(int s) const { return isSheet(s) ? sheet(s).cells().lastColumn() : -1; }
int SheetModel::lastRowInColumn(int s, int column) const
{
    return isSheet(s) && column >= 0 && column < kColumns ? sheet(s).cells().lastRow(column) : -1;
}

QString SheetModel::columnHeading(int column) const
{
    if (column < 0 || column >= kColumns)
        return {};
    const QString& h = m_columnHeadings[size_t(column)];
    // A null string means that no heading was set, while an empty one that is not null is shown as
    // empty. The constructor leaves every heading null, so columns start out with their letters.
    return h.isNull() ? CellReference::ColumnLetters(column) : h;
}

void SheetModel::setColumnHeading(int column, const QString& text)
{
    if (column < 0 || column >= kColumns || m_columnHeadings[size_t(column)] == text)
        return;
    m_columnHeadings[size_t(column)] = text;
    emit columnHeadingChanged(column);
}

QString SheetModel::rowHeading(int s, int row) const
{
    // Row headings belong to no column; column 0 is passed just to have the sheet and the row
    // checked.
    return contains(s, row, 0) ? sheet(s).rowHeading(row) : QString();
}

void SheetModel::setRowHeading(int s, int row, const QString& text)
{
    if (!contains(s, row, 0))
        return;
    at(s).setRowHeading(row, text);
    emit rowHeadingChanged(s, row);
}

int SheetModel::columnWidth(int s, int column) const
{
    return contains(s, 0, column) ? sheet(s).columnWidth(column) : 0;
}

void SheetModel::setColumnWidth(int s, int column, int width)
{
    if (!contains(s, 0, column))
        return;
    at(s).setColumnWidth(column, width);
    emit columnWidthChanged(s, column);
}

int SheetModel::rowCount(int s) const { return isSheet(s) ? sheet(s).rowCount() : 0; }

void SheetModel::setRowCount(int s, int rows)
{
    if (!isSheet(s) || rows == rowCount(s))
        return;
    at(s).setRowCount(rows);
    // A new row count alters the size of the table, so listeners are told to read the sheets again
    // rather than a range of cells.
    emit sheetsReset();
}

bool SheetModel::isProtected(int s) const { return isSheet(s) && sheet(s).isProtected; }

void SheetModel::setProtected(int s, bool on)
{
    if (!isSheet(s) || sheet(s).isProtected == on)
        return;
    at(s).isProtected = on;
    emit protectionChanged(s, on);
}

bool SheetModel::isEditable(int s, int row, int column) const
{
    return contains(s, row, column) && !sheet(s).isProtected;
}

int SheetModel::topRow(int s) const { return isSheet(s) ? sheet(s).topRow : 0; }

void SheetModel::setTopRow(int s, int row)
{
    if (!isSheet(s))
        return;
    row = std::clamp(row, 0, rowCount(s) - 1);
    // No signal is sent for an unchanged position. This ends the exchange with a view that scrolls
    // on scrollChanged and reports its own position back.
    if (row == sheet(s).topRow)
        return;
    at(s).topRow = row;
    emit scrollChanged(s);
}

int SheetModel::leftColumn(int s) const { return isSheet(s) ? sheet(s).leftColumn : 0; }

void SheetModel::setLeftColumn(int s, int column)
{
    if (!isSheet(s))
        return;
    column = std::clamp(column, 0, kColumns - 1);
    if (column == sheet(s).leftColumn)
        return;
    at(s).leftColumn = column;
    emit scrollChanged(s);
}

QString SheetModel::copyText(int s, const SheetRange& range) const
{
    SheetRange r = range;
    if (!normalise(s, &r))
        return {};
    // Whole rows or columns copy only up to the last used cell.
    r.row2 = std::min(r.row2, std::max(r.row1, lastRow(s)));
    // The inner maximum keeps the range from turning inside out when it starts beyond the used
    // cells. With the last used column 4, columns 0 to 255 shrink to 0 to 4, but a range starting
    // at column 10 still copies column 10.
    r.column2 = std::min(r.column2, std::max(r.column1, lastColumn(s)));
    return TabText::Write(sheet(s), r.row1, r.column1, r.row2, r.column2, true);
}

bool SheetModel::cut(int s, const SheetRange& range, QString* text)
{
    SheetRange r = range;
    if (!normalise(s, &r) || isProtected(s))
        return false;
    *text = copyText(s, r);
    // The text is taken before this call, as the cells are empty afterwards. The caller's string
    // stays untouched if the range is refused.
    return clear(s, r, ClearKind::Contents);
}

// Reads the text twice: the first pass only measures the block, the second writes it. That way a
// block that would not fit is refused before any cell has changed.
bool SheetModel::pasteText(int s, int row, int column, const QString& text)
{
    if (!contains(s, row, column) || isProtected(s))
        return false;
    int rows = 0, columns = 0;
    TabText::Parse(text, [&](int r, int c, QStringView, bool) {
        rows = std::max(rows, r + 1);
        columns = std::max(columns, c + 1);
        return true;
    });
    if (rows == 0)
        return true;
    if (!contains(s, row + rows - 1, column + columns - 1))
        return false;
    // The whole block is emptied first because rows of the text may differ in length. Two fields
    // in the first row and one in the second make a block of 2 by 2, and the fourth cell ends up
    // empty instead of keeping its old contents.
    CellStore& cells = at(s).cells();
    for (int c = column; c < column + columns; ++c)
        for (int r = row; r < row + rows; ++r)
            cells.clearContents(r, c);
    TabText::Parse(text, [&](int r, int c, QStringView field, bool quoted) {
        double v;
        // Quotes keep a field as text even when it reads like a number.
        if (!quoted && TabText::ParseNumber(field, &v))
            cells.setNumber(row + r, column + c, v);
        else
            cells.setText(row + r, column + c, field.toString());
        return true;
    });
    changed(s, {row, column, row + rows - 1, column + columns - 1});
    return true;
}

// Sorts row numbers first and moves cells afterwards. Keys must lie inside the range, and there
// must be one to three of them. Only the columns of the range move, so cells beside it stay in
// their rows.
bool SheetModel::sort(int s, const SheetRange& range, const std::vector<SortKey>& keys, bool hasHeaderRow)
{
    SheetRange r = range;
    if (!normalise(s, &r) || isProtected(s) || keys.empty() || keys.size() > 3)
        return false;
    for (const SortKey& k : keys)
        if (k.column < r.column1 || k.column > r.column2)
            return false;
    const int first = r.row1 + (hasHeaderRow ? 1 : 0);
    if (first >= r.row2)
        return true;
    CellStore& cells = at(s).cells();
    std::vector<int> order(size_t(r.row2 - first + 1));
    std::iota(order.begin(), order.end(), first);
    auto compare = [&](int a, int b) {
        for (const SortKey& k : keys) {
            const CellType ta = cells.type(a, k.column), tb = cells.type(b, k.column);
            // Empty cells go last in either direction.
            auto rank = [](CellType t) { return t == CellType::Number ? 0 : t == CellType::Text ? 1 : 2; };
            // Different kinds of cells are ordered by rank, and a descending key turns round
            // numbers and texts but not the empty cells. The values 2, b, empty, 9, a sorted
            // descending give b, a, 9, 2, empty.
            if (rank(ta) != rank(tb)) {
                if (ta == CellType::Empty || tb == CellType::Empty)
                    return tb == CellType::Empty;
                return k.ascending ? rank(ta) < rank(tb) : rank(ta) > rank(tb);
            }
            int cmp = 0;
            if (ta == CellType::Number) {
                const double x = cells.number(a, k.column), y = cells.number(b, k.column);
                cmp = x < y ? -1 : x > y ? 1 : 0;
            } else if (ta == CellType::Text) {
                cmp = cells.text(a, k.column).compare(cells.text(b, k.column), Qt::CaseInsensitive);
            }
            if (cmp != 0)
                return k.ascending ? cmp < 0 : cmp > 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), compare);
    const int width = r.column2 - r.column1 + 1;
    // All cells are copied out before any is written, since the rows are rearranged within the
    // same area and would overwrite each other. The copy is stored row by row: with a width of 3,
    // column 1 of the third row is entry 2 * 3 + 1 = 7. Formats travel along with the values.
    std::vector<CellValue> moved(order.size() * size_t(width));
    for (size_t i = 0; i < order.size(); ++i)
        for (int c = 0; c < width; ++c)
            moved[i * width + c] = cells.cell(order[i], r.column1 + c);
    for (size_t i = 0; i < order.size(); ++i)
        for (int c = 0; c < width; ++c)
            cells.setCell(first + int(i), r.column1 + c, moved[i * width + c]);
    changed(s, r);
    return true;
}

// Moves a block by dRow and dCol, leaving blank cells where it came from. Source and target may
// overlap: moving rows 3 to 6 down by 2 visits 6, 5, 4, 3 and writes 8, 7, 6, 5. The caller must
// make sure that the target lies on the sheet.
void SheetModel::moveBlock(Sheet& sh, int fromRow, int fromCol, int rows, int cols, int dRow, int dCol)
{
    // Walk against the direction of the move so that no cell is overwritten before it moved.
    // Rows below the last block of a column hold nothing and are passed over.
    CellStore& cells = sh.cells();
    for (int j = 0; j < cols; ++j) {
        const int col = dCol > 0 ? fromCol + cols - 1 - j : fromCol + j;
        const int bound = std::max(cells.lastBlockRow(col), cells.lastBlockRow(col + dCol));
        for (int i = 0; i < rows; ++i) {
            const int row = dRow > 0 ? fromRow + rows - 1 - i : fromRow + i;
            if (row > bound && row + dRow > bound)
                continue;
            const CellValue v = cells.cell(row, col);
            // A pair is skipped only if source and target are both blank and unformatted. A blank
            // source over a filled target still has to be written, or the old value would remain
            // there.
            if (v.type == CellType::Empty && v.format == 0 && cells.type(row + dRow, col + dCol) == CellType::Empty
                && cells.format(row + dRow, col + dCol) == 0)
                continue;
            cells.setCell(row + dRow, col + dCol, v);
            cells.setCell(row, col, CellValue());
        }
    }
}

namespace {
// Looks for contents only. Cells that have nothing but a format don't count, so they do not stop
// an insertion.
bool anyContents(const CellStore& cells, int row1, int col1, int row2, int col2)
{
    for (int c = col1; c <= col2; ++c) {
        const int last = cells.lastRow(c);
        if (last < row1)
            continue;
        for (int r = row1; r <= std::min(row2, last); ++r)
            if (cells.type(r, c) != CellType::Empty)
                return true;
    }
    return false;
}
} // namespace

// Common start of insertCells() and deleteCells(): checks range and protection, then widens the
// range to full rows or full columns when entire ones are meant.
bool SheetModel::shiftRange(int s, const SheetRange& range, bool entireRows, bool entireColumns, SheetRange* r) const
{
    *r = range;
    if (!normalise(s, r) || isProtected(s))
        return false;
    if (entireRows) {
        r->column1 = 0;
        r->column2 = kColumns - 1;
    }
    if (entireColumns) {
        r->row1 = 0;
        r->row2 = rowCount(s) - 1;
    }
    return true;
}

void SheetModel::shiftWidths(Sheet& sh, int from, int by)
{
    // Widths move with whole columns: right from the end down, left from the start up.
    for (int i = 0; i < kColumns - from; ++i) {
        const int c = by > 0 ? kColumns - 1 - i : from + i;
        const int source = c - by;
        // Columns whose source lies outside the moved part get 0. Inserting 2 columns at 3 gives
        // column 5 the width of column 3, while 3 and 4 get 0; deleting 2 there gives column 3 the
        // width of column 5, and 254 and 255 get 0.
        sh.setColumnWidth(c, source >= from && source < kColumns && sh.hasColumnWidth(source) ? sh.columnWidth(source) : 0);
    }
}

// Makes room by moving everything from the range to the edge of the sheet. On a sheet of 10 rows,
// inserting at rows 2 to 3 needs rows 8 and 9 free of contents, then moves the 9 - 2 - 2 + 1 = 6
// rows 2 to 7 down to 4 to 9. The edge is tested before anything moves, so a refusal leaves the
// sheet as it was.
bool SheetModel::insertCells(int s, const SheetRange& range, InsertShift shift)
{
    SheetRange r;
    if (!shiftRange(s, range, shift == InsertShift::EntireRow, shift == InsertShift::EntireColumn, &r))
        return false;
    Sheet& sh = at(s);
    const int rowsEnd = sh.rowCount() - 1;
    const int h = r.row2 - r.row1 + 1, w = r.column2 - r.column1 + 1;
    SheetRange touched = r;
    if (shift == InsertShift::Down || shift == InsertShift::EntireRow) {
        if (anyContents(sh.cells(), rowsEnd - h + 1, r.column1, rowsEnd, r.column2))
            return false;
        moveBlock(sh, r.row1, r.column1, rowsEnd - h - r.row1 + 1, w, h, 0);
        touched.row2 = rowsEnd;
    } else {
        if (anyContents(sh.cells(), r.row1, kColumns - w, r.row2, kColumns - 1))
            return false;
        moveBlock(sh, r.row1, r.column1, h, kColumns - w - r.column1, 0, w);
        if (shift == InsertShift::EntireColumn)
            shiftWidths(sh, r.column1, w);
        touched.column2 = kColumns - 1;
    }
    changed(s, touched);
    return true;
}

bool SheetModel::deleteCells(int s, const SheetRange& range, DeleteShift shift)
{
    SheetRange r;
    if (!shiftRange(s, range, shift == DeleteShift::EntireRow, shift == DeleteShift::EntireColumn, &r))
        return false;
    Sheet& sh = at(s);
    const int rowsEnd = sh.rowCount() - 1;
    const int h = r.row2 - r.row1 + 1, w = r.column2 - r.column1 + 1;
    SheetRange touched = r;
    CellStore& cells = sh.cells();
    // The range is blanked before the rest moves in, because what follows may be shorter than the
    // gap. When the last rows of the sheet are deleted, nothing moves at all and this loop does
    // the whole job.
    for (int c = r.column1; c <= r.column2; ++c)
        for (int row = r.row1; row <= r.row2; ++row)
            cells.setCell(row, c, CellValue());
    if (shift == DeleteShift::Up || shift == DeleteShift::EntireRow) {
        moveBlock(sh, r.row2 + 1, r.column1, rowsEnd - r.row2, w, -h, 0);
        touched.row2 = rowsEnd;
    } else {
        moveBlock(sh, r.row1, r.column2 + 1, h, kColumns - 1 - r.column2, 0, -w);
        if (shift == DeleteShift::EntireColumn)
            shiftWidths(sh, r.column1, -w);
        touched.column2 = kColumns - 1;
    }
    changed(s, touched);
    return true;
}

// Takes ownership of the given sheets and makes the first one active. An empty list is replaced by
// one blank sheet, which keeps the rule that a workbook has at least one.
void SheetModel::replaceSheets(std::vector<std::unique_ptr<Sheet>> sheets)
{
    if (sheets.empty())
        sheets.push_back(std::make_unique<Sheet>(QStringLiteral("Sheet1")));
    m_sheets = std::move(sheets);
    const bool activeMoved = m_active != 0;
    m_active = 0;
    emit sheetsReset();
    if (activeMoved)
        emit activeSheetChanged(0);
}
