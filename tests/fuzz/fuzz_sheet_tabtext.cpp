// libFuzzer target for tab-separated text: any text either fills a sheet or is refused;
// the walk never reports a cell at a negative place; what reads writes as values and
// reads back with the same cells.
#include "FuzzSheet.h"
#include "FuzzSupport.h"

#include "sheet/TabText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TabText::Parse(text, [](int row, int column, QStringView field, bool) {
        FUZZ_CHECK(row >= 0 && column >= 0 && !field.isNull());
        return row < Sheet::kRows;
    });
    Sheet sheet;
    if (!TabText::Read(text, &sheet))
        return 0;
    const int lastRow = sheet.cells().lastRow(), lastColumn = sheet.cells().lastColumn();
    if (lastRow < 0)
        return 0;
    const QString written = TabText::Write(sheet, 0, 0, lastRow, lastColumn, false);
    Sheet reread;
    FUZZ_CHECK(TabText::Read(written, &reread));
    FUZZ_CHECK(fuzzsupport::Contents(reread) == fuzzsupport::Contents(sheet));
    return 0;
}
