// libFuzzer target for the compound-file container of Excel 5 workbooks: any bytes either
// give their workbook stream or a result; a stream read goes into a container of its own
// and comes out the same.
#include "FuzzSupport.h"

#include "sheet/OleStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView file(data, qsizetype(size));
    QByteArray stream;
    const char* name = nullptr;
    if (OleStorage::ReadStream(file, {"Book", "Workbook"}, &stream, &name) != OleStorage::Result::Ok)
        return 0;
    FUZZ_CHECK(name != nullptr && stream.size() <= file.size());
    QByteArray container;
    FUZZ_CHECK(OleStorage::WriteSingleStream(stream, "Book", &container));
    QByteArray again;
    FUZZ_CHECK(OleStorage::ReadStream(container, {"Book"}, &again) == OleStorage::Result::Ok);
    FUZZ_CHECK(again == stream);
    return 0;
}
