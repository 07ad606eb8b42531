// libFuzzer target for threshold files ("*.thr"): any file either loads for a dialog mode or
// is refused; what loads has a plane the dialog offers and no more ranges than the file has
// lines, and saves and loads again to the same ranges, plane and check box.
#include "FuzzSupport.h"

#include "analysis/ThresholdStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dir = fuzzsupport::PrivateDir();
    fuzzsupport::WriteFile(QStringLiteral("input.thr"), data, size);
    const qsizetype lines = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).count('\n') + 1;
    for (const bool intensity : {true, false}) {
        CThresholdFile file;
        if (LoadThresholdFile(dir + "/input.thr", intensity, &file) != 0) {
            FUZZ_CHECK(file.ranges.empty());
            continue;
        }
        FUZZ_CHECK(file.mono == intensity);
        FUZZ_CHECK(file.overlay >= 0 && file.overlay <= 4);
        FUZZ_CHECK(qsizetype(file.ranges.size()) <= lines);
        QFile::remove(dir + "/copy.thr");
        FUZZ_CHECK(SaveThresholdFile(dir + "/copy.thr", file) == 0);
        CThresholdFile again;
        FUZZ_CHECK(LoadThresholdFile(dir + "/copy.thr", intensity, &again) == 0);
        FUZZ_CHECK(again.ranges == file.ranges);
        FUZZ_CHECK(again.overlay == file.overlay && again.includeMono == file.includeMono);
    }
    return 0;
}
