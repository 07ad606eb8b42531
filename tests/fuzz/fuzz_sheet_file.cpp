// libFuzzer target for the worksheet files as the worksheet opens them: any bytes either
// open or give a result; what opens saves in its own family (Excel 5, Excel 4, or text as
// values) and opens again with the same cells.
#include "FuzzSheet.h"
#include "FuzzSupport.h"

#include "sheet/SheetModel.h"
#include "sheet/WorksheetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace WorksheetFile;
    SheetModel book;
    int type = 0;
    if (ReadBytes(QByteArrayView(data, qsizetype(size)), book, &type) != Result::Ok)
        return 0;
    FUZZ_CHECK(IsValidType(type) && type != TabValues);
    const int again = type == TabText ? TabValues : type;
    QByteArray bytes;
    FUZZ_CHECK(WriteBytes(book, 0, again, &bytes) == Result::Ok);
    SheetModel reread;
    int rereadType = 0;
    FUZZ_CHECK(ReadBytes(bytes, reread, &rereadType) == Result::Ok);
    FUZZ_CHECK(rereadType == (type == TabText ? TabText : type));
    FUZZ_CHECK(fuzzsupport::Contents(reread.sheet(0)) == fuzzsupport::Contents(book.sheet(0)));
    return 0;
}
