// libFuzzer target for ".cal" calibration files, both the INI text of version 3 and the
// fixed-layout record of earlier versions: any file either loads or is reported and leaves
// the defaults; what loads answers every intensity and point, saves and loads again to the
// same calibration.
#include "FuzzSupport.h"

#include "analysis/Calibration.h"

#include <cmath>
#include <cstring>

namespace {
bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString dir = fuzzsupport::PrivateDir();
    fuzzsupport::WriteFile(QStringLiteral("image.cal"), data, size);
    CCalibration cal;
    if (cal.Load(dir + "/image.tif", 480) != 0) {
        FUZZ_CHECK(!cal.IsXYCalibrated() && !cal.IsIntensityCalibrated());
        return 0;
    }
    for (int v = -1; v <= std::min(cal.MaxIntensities(), 70000); ++v)
        cal.GetCalibratedIntensity(v);
    for (const CIntPoint& p : {CIntPoint{0, 0}, CIntPoint{639, 479}, CIntPoint{-5, 100000}})
        cal.CalibratedToPixel(cal.PixelToCalibrated(p));

    // Reading every intensity above may have switched the table off; save what is left.
    QFile::remove(dir + "/copy.cal");
    FUZZ_CHECK(cal.Save(dir + "/copy.tif") == 0);
    CCalibration again;
    FUZZ_CHECK(again.Load(dir + "/copy.tif", 480) == 0);
    FUZZ_CHECK(again.IsXYCalibrated() == cal.IsXYCalibrated());
    FUZZ_CHECK(again.IsIntensityCalibrated() == cal.IsIntensityCalibrated());
    if (!cal.IsXYCalibrated() && !cal.IsIntensityCalibrated())
        return 0; // nothing was written
    for (size_t i = 0; i < 6; ++i)
        FUZZ_CHECK(Same(again.Matrix()[i], cal.Matrix()[i]) || !std::isfinite(cal.Matrix()[i]));
    if (cal.IsIntensityCalibrated()) {
        FUZZ_CHECK(again.MaxIntensities() == cal.MaxIntensities());
        for (int v = 0; v < cal.TableEntries() && v < cal.MaxIntensities(); ++v)
            FUZZ_CHECK(Same(again.Table()[size_t(v)], cal.Table()[size_t(v)]) || !std::isfinite(cal.Table()[size_t(v)]));
    }
    return 0;
}
