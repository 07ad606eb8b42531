#include "KitErrors.h"

#include "ErrorReport.h"
#include "MessageFormat.h"

namespace {
// Message id of a kit code, or 0 when the code has no entry.
int lookup(int code)
{
    if (code >= -171 && code <= -160) return 18076 - (code + 171);   // -171 -> 18076 ... -160 -> 18065
    if (code == -151) return 18064;
    if (code == -150) return 18063;
    if (code >= -148 && code <= -140) return 18062 - (code + 148);   // -148 -> 18062 ... -140 -> 18054
    if (code >= -134 && code <= -101) return 15004;
    if (code == -100) return 20945;
    if (code >= -90 && code <= -70) return 18051 - (code + 90);      // -90 -> 18051 ... -70 -> 18031
    if (code >= -65 && code <= -63) return 18030 - (code + 65);      // -65 -> 18030 ... -63 -> 18028
    if (code >= -62 && code <= -30) return 15003;
    if (code >= -29 && code <= -21) return 18027 - (code + 29);      // -29 -> 18027 ... -21 -> 18019
    if (code >= -19 && code <= -4) return 18018 - (code + 19);       // -19 -> 18018 ... -4 -> 18003
    if (code == -3) return 10002;
    if (code == -2) return 18001;
    if (code == -1 || code == 0) return 10002;
    return 0;
}

bool carriesFileName(int id)
{
    return (id >= 18003 && id <= 18009) || id == 18011 || id == 18013 || id == 18014 || id == 18060;
}
} // namespace

int KitErrorToMessageId(int kitCode)
{
    if (kitCode == 1)
        return 0;
    int id = lookup(kitCode);
    if (id != 0)
        return id;
    LogErrorAt(382, "KitErrors.cpp", FormatMessageText("Unexpected Imaging Kit Error %d", {kitCode}), 15006);
    return 15006;
}

int ReportKitError(int kitCode, const QString& fileName, const std::source_location& where)
{
    if (kitCode == 1)
        return 0;
    const int id = KitErrorToMessageId(kitCode);
    if (id == 20945)
        return id;
    if (id == 15003 || id == 15004 || id == 15006)
        return ReportErrorWithNumber(id, kitCode, kIconExclamation, where);
    if (carriesFileName(id))
        return ReportErrorWithText(id, fileName, kIconExclamation, where);
    return ReportError(id, kIconExclamation, where);
}
