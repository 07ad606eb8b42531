#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

enum class CellType { Empty = 0, Number = 1, Text = 2 };

// One cell's contents and format index, as moved by sort, insert and delete.
struct CellValue {
    CellType type = CellType::Empty;
    double number = 0.0;
    QString text;
    uint16_t format = 0;
};

// Sparse cells of one sheet of 16384 x 256: blocks of 256 rows of one column, made on the
// first write, so an empty sheet holds no block and a full sheet of numbers about 40 MB.
// Callers check coordinates; the store assumes them in range.
class CellStore {
public:
    static constexpr int kRows = 16384;
    static constexpr int kColumns = 256;

    CellStore();
    ~CellStore();
    CellStore(CellStore&&) noexcept;
    CellStore& operator=(CellStore&&) noexcept;

    CellType type(int row, int column) const;
    double number(int row, int column) const; // 0.0 unless the cell holds a number
    QString text(int row, int column) const;  // empty unless the cell holds a text
    uint16_t format(int row, int column) const;
    CellValue cell(int row, int column) const;

    void setNumber(int row, int column, double value);
    void setText(int row, int column, const QString& text); // an empty text empties the cell
    void setFormat(int row, int column, uint16_t format);
    void clearContents(int row, int column);
    void setCell(int row, int column, const CellValue& value);

    int lastRow(int column) const; // -1 when the column holds no contents
    int lastRow() const;
    int lastBlockRow(int column) const; // the last row a block of the column covers, or -1
    int lastColumn() const;
    bool isEmpty() const;
    size_t bytesUsed() const;

    // Calls f(row, column, type, number, text) for every cell with contents or a format,
    // row by row.
    template <class F> void forEachCell(F&& f) const;

private:
    static constexpr int kBlockRows = 256;
    static constexpr int kBlocksPerColumn = kRows / kBlockRows;
    struct Block {
        double number[kBlockRows];
        uint8_t kind[kBlockRows];
        int used = 0;
        std::unique_ptr<uint16_t[]> format; // only once a cell of the block has a format
        std::unique_ptr<QString[]> text;    // only once a cell of the block holds a text
        int formatted = 0;
    };
    const Block* block(int row, int column) const;
    Block* blockForWrite(int row, int column);
    void releaseIfEmpty(int row, int column);

    std::vector<std::unique_ptr<Block>> m_blocks; // column-major; sized on the first write
    int m_liveBlocks = 0;                         // at 0 the table itself goes too
};

template <class F> void CellStore::forEachCell(F&& f) const
{
    if (m_blocks.empty())
        return;
    static const QString kNoText;
    const Block* row[kColumns];
    for (int b = 0; b < kBlocksPerColumn; ++b) {
        bool any = false;
        for (int c = 0; c < kColumns; ++c) {
            const Block* blk = m_blocks[size_t(c) * kBlocksPerColumn + b].get();
            row[c] = blk && (blk->used || blk->formatted) ? blk : nullptr;
            any = any || row[c];
        }
        if (!any)
            continue;
        for (int r = 0; r < kBlockRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const Block* blk = row[c];
                if (!blk || (!blk->kind[r] && !(blk->format && blk->format[r])))
                    continue;
                const auto t = CellType(blk->kind[r]);
                f(b * kBlockRows + r, c, t, blk->number[r], t == CellType::Text ? blk->text[r] : kNoText);
            }
    }
}
