/*
 * Keeps cell contents and formats in 256-row blocks that come and go with their use. Writes go
 * through blockForWrite, which makes the table and the block on demand, while reads treat a
 * missing block as empty cells. Each block counts its cells with contents in used and its cells
 * with a non-zero format in formatted. The setters must keep both counts exact, because
 * releaseIfEmpty frees a block once both reach 0, and the whole table along with the last block.
 */
#include "CellStore.h"

#include <algorithm>

CellStore::CellStore() = default;
CellStore::~CellStore() = default;
CellStore::CellStore(CellStore&&) noexcept = default;
CellStore& CellStore::operator=(CellStore&&) noexcept = default;

// Row 300 of column 2 is in slot 2 * 64 + 300 / 256 = 129, at index 300 % 256 = 44 inside the
// block. Null means that nothing is stored there, because either the table or the slot is empty.
const CellStore::Block* CellStore::block(int row, int column) const
{
    if (m_blocks.empty())
        return nullptr;
    return m_blocks[size_t(column) * kBlocksPerColumn + row / kBlockRows].get();
}

CellStore::Block* CellStore::blockForWrite(int row, int column)
{
    if (m_blocks.empty())
        m_blocks.resize(size_t(kColumns) * kBlocksPerColumn);
    auto& slot = m_blocks[size_t(column) * kBlocksPerColumn + row / kBlockRows];
    if (!slot) {
        slot = std::make_unique<Block>();
        ++m_liveBlocks;
        std::fill(std::begin(slot->kind), std::end(slot->kind), uint8_t(0));
    }
    return slot.get();
}

void CellStore::releaseIfEmpty(int row, int column)
{
    if (m_blocks.empty())
        return;
    auto& slot = m_blocks[size_t(column) * kBlocksPerColumn + row / kBlockRows];
    // A block with formats but no contents has to stay, or its empty cells would lose their
    // formats.
    if (slot && slot->used == 0 && slot->formatted == 0) {
        slot.reset();
        // Swapping with a temporary gives the table's memory back, which clear() would not. The
        // reference slot dangles afterwards.
        if (--m_liveBlocks == 0)
            std::vector<std::unique_ptr<Block>>().swap(m_blocks);
    }
}

CellType CellStore::type(int row, int column) const
{
    const Block* b = block(row, column);
    return b ? CellType(b->kind[row % kBlockRows]) : CellType::Empty;
}

double CellStore::number(int row, int column) const
{
    const Block* b = block(row, column);
    return b && b->kind[row % kBlockRows] == uint8_t(CellType::Number) ? b->number[row % kBlockRows] : 0.0;
}

QString CellStore::text(int row, int column) const
{
    const Block* b = block(row, column);
    return b && b->kind[row % kBlockRows] == uint8_t(CellType::Text) ? b->text[row % kBlockRows] : QString();
}

uint16_t CellStore::format(int row, int column) const
{
    const Block* b = block(row, column);
    return b && b->format ? b->format[row % kBlockRows] : 0;
}

CellValue CellStore::cell(int row, int column) const
{
    CellValue v;
    v.type = type(row, column);
    v.number = number(row, column);
    v.text = text(row, column);
    v.format = format(row, column);
    return v;
}

void CellStore::setNumber(int row, int column, double value)
{
    Block* b = blockForWrite(row, column);
    const int r = row % kBlockRows;
    // Only a cell that was empty raises the count. Kind Text implies that the text array exists,
    // so the old string can be dropped without a check.
    if (b->kind[r] == 0)
        ++b->used;
    else if (b->kind[r] == uint8_t(CellType::Text))
        b->text[r] = QString();
    b->kind[r] = uint8_t(CellType::Number);
    b->number[r] = value;
}

void CellStore::setText(int row, int column, const QString& text)
{
    if (text.isEmpty()) {
        clearContents(row, column);
        return;
    }
    Block* b = blockForWrite(row, column);
    const int r = row % kBlockRows;
    if (b->kind[r] == 0)
        ++b->used;
    if (!b->text)
        b->text = std::make_unique<QString[]>(kBlockRows);
    b->kind[r] = uint8_t(CellType::Text);
    b->number[r] = 0.0;
    b->text[r] = text;
}

void CellStore::setFormat(int row, int column, uint16_t format)
{
    // Resetting a format that was never set must not create a block or a format array.
    if (format == 0) {
        const Block* existing = block(row, column);
        if (!existing || !existing->format)
            return;
    }
    Block* b = blockForWrite(row, column);
    const int r = row % kBlockRows;
    if (!b->format) {
        b->format = std::make_unique<uint16_t[]>(kBlockRows); // zero-filled
    }
    // Only a change between zero and non-zero moves the count: 0 to 5 adds one, 5 to 7 leaves it,
    // 7 to 0 takes one off.
    if ((b->format[r] != 0) != (format != 0))
        b->formatted += format != 0 ? 1 : -1;
    b->format[r] = format;
    // This may free the block b points to, so b must not be used after it.
    releaseIfEmpty(row, column);
}

void CellStore::clearContents(int row, int column)
{
    if (m_blocks.empty())
        return;
    auto& slot = m_blocks[size_t(column) * kBlocksPerColumn + row / kBlockRows];
    if (!slot)
        return;
    const int r = row % kBlockRows;
    if (slot->kind[r] != 0) {
        if (slot->kind[r] == uint8_t(CellType::Text))
            slot->text[r] = QString();
        slot->kind[r] = 0;
        --slot->used;
    }
    releaseIfEmpty(row, column);
}

void CellStore::setCell(int row, int column, const CellValue& value)
{
    switch (value.type) {
    case CellType::Number: setNumber(row, column, value.number); break;
    case CellType::Text: setText(row, column, value.text); break;
    case CellType::Empty: clearContents(row, column); break;
    }
    // Runs for every type, so format 0 also wipes the format of the cell being overwritten.
    setFormat(row, column, value.format);
}

// Blocks that hold formats alone are skipped through used. A hit at index 5 of block 1 gives row
// 261.
int CellStore::lastRow(int column) const
{
    if (m_blocks.empty())
        return -1;
    for (int b = kBlocksPerColumn - 1; b >= 0; --b) {
        const Block* blk = m_blocks[size_t(column) * kBlocksPerColumn + b].get();
        if (!blk || !blk->used)
            continue;
        for (int r = kBlockRows - 1; r >= 0; --r)
            if (blk->kind[r])
                return b * kBlockRows + r;
    }
    return -1;
}

int CellStore::lastRow() const
{
    int last = -1;
    for (int c = 0; c < kColumns && !m_blocks.empty(); ++c)
        last = std::max(last, lastRow(c));
    return last;
}

// Searches from the right and stops at the first block with contents; a column with formats alone
// does not count.
int CellStore::lastColumn() const
{
    for (int c = kColumns - 1; c >= 0 && !m_blocks.empty(); --c)
        for (int b = 0; b < kBlocksPerColumn; ++b) {
            const Block* blk = m_blocks[size_t(c) * kBlocksPerColumn + b].get();
            if (blk && blk->used)
                return c;
        }
    return -1;
}

bool CellStore::isEmpty() const { return lastColumn() < 0; }

size_t CellStore::bytesUsed() const
{
    size_t n = m_blocks.capacity() * sizeof(std::unique_ptr<Block>);
    for (const auto& b : m_blocks) {
        if (!b)
            continue;
        n += sizeof(Block);
        if (b->format)
            n += kBlockRows * sizeof(uint16_t);
        if (b->text) {
            n += kBlockRows * sizeof(QString);
            for (int r = 0; r < kBlockRows; ++r)
                n += size_t(b->text[r].capacity()) * sizeof(QChar);
        }
    }
    return n;
}

// Unlike lastRow, this also finds blocks that hold only formats, which Sheet::setRowCount needs to
// clear them. A column with just block 0 gives 255, whichever of its cells are in use.
int CellStore::lastBlockRow(int column) const
{
    for (int b = kBlocksPerColumn - 1; b >= 0 && !m_blocks.empty(); --b)
        if (m_blocks[size_t(column) * kBlocksPerColumn + b])
            return b * kBlockRows + kBlockRows - 1;
    return -1;
}
