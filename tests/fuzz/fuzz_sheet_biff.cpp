// libFuzzer target for the BIFF records of Excel 4 and Excel 5 worksheets: any stream
// either reads into a sheet or gives a result; what reads writes as BIFF5 and as BIFF4 and
// reads back with the same cells.
#include "FuzzSheet.h"
#include "FuzzSupport.h"

#include "sheet/Biff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sheet sheet;
    if (Biff::Read(QByteArrayView(data, qsizetype(size)), &sheet) != Biff::ReadResult::Ok)
        return 0;
    const fuzzsupport::CellList cells = fuzzsupport::Contents(sheet);
    for (Biff::Version v : {Biff::Version::Biff5, Biff::Version::Biff4}) {
        const QByteArray stream = Biff::Write(sheet, v);
        FUZZ_CHECK(Biff::StartsWithBof(stream));
        Sheet reread;
        FUZZ_CHECK(Biff::Read(stream, &reread) == Biff::ReadResult::Ok);
        FUZZ_CHECK(fuzzsupport::Contents(reread) == cells);
    }
    return 0;
}
