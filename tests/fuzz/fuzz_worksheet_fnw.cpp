// libFuzzer target for the earlier product's data files (".fnw"): any file either fills
// the Data sheet or gives one of the reader's results, and nothing lands outside the sheet.
// The 80-bit reals of its cells convert to a double of the same sign, never a denormal.
#include "FuzzSupport.h"

#include "core/MessageIds.h"
#include "sheet/SheetModel.h"
#include "worksheet/FnwReader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 10) {
        const double d = ExtendedToDouble(data);
        FUZZ_CHECK(std::isnan(d) || std::signbit(d) == bool(data[9] & 0x80));
        FUZZ_CHECK(std::fpclassify(d) != FP_SUBNORMAL);
    }
    const QString path = fuzzsupport::WriteFile(QStringLiteral("data.fnw"), data, size);
    SheetModel book;
    const int r = ReadLegacyDataFile(path, book);
    FUZZ_CHECK(r == 0 || r == kMsgNotLegacyDataFile || r == kMsgReadError || r == kMsgBadRow
               || r == kMsgBadColumn);
    FUZZ_CHECK(book.sheetCount() >= 1);
    return 0;
}
