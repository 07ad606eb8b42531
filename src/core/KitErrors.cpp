/*
 * Turns the kit's status codes into message ids and picks the kind of report each id needs. The
 * lookup maps several runs of codes by arithmetic, which holds only while the message ids of such
 * a run stay consecutive. KitErrorToMessageId adds success and the unknown code around it, and
 * ReportKitError builds on that and hands the caller's source location on to the report.
 */
#include "KitErrors.h"

#include "ErrorReport.h"
#include "MessageFormat.h"
#include "MessageIds.h"

namespace {
// Message id of a kit code, or 0 when the code has no entry. Within a range the ids run
// down as the codes run up.
int lookup(int code)
{
    // The first id belongs to the lowest code: -160 lies 11 above -171, so its id 18065 is the
    // first one minus 11.
    if (code >= -171 && code <= -160) return kMsgIsisNotInstalled - (code + 171); // -160: 18065
    if (code == -151) return kMsgKitDialogError;
    if (code == -150) return kMsgKitDialogCancelled;
    if (code >= -148 && code <= -140) return kMsgFlashPixError - (code + 148); // -140: 18054
    if (code >= -134 && code <= -101) return kMsgFlashPixNumber;
    if (code == -100) return kMsgCancelled;
    if (code >= -90 && code <= -70) return kMsgKitCancelled - (code + 90); // -70: 18031
    if (code >= -65 && code <= -63) return kMsgStampNotFound - (code + 65); // -63: 18028
    if (code >= -62 && code <= -30) return kMsgKitInternal;
    if (code >= -29 && code <= -21) return kMsgEscapePressed - (code + 29); // -21: 18019
    if (code >= -19 && code <= -4) return kMsgCrcError - (code + 19); // -4: 18003
    if (code == -3) return kMsgNoMemory;
    if (code == -2) return kMsgBadBitmapHandle;
    if (code == -1 || code == 0) return kMsgNoMemory;
    // Zero means unknown here, not success; KitErrorToMessageId tests for success before it asks.
    return 0;
}

bool carriesFileName(int id)
{
    return (id >= kMsgFileSeekFailed && id <= kMsgFileNotFound) || id == kMsgSubtypeNotSupported
           || id == kMsgFileNotAccessible || id == kMsgUnknownCompression || id == kMsgLzwNotSupported;
}
} // namespace

int KitErrorToMessageId(int kitCode)
{
    if (kitCode == 1)
        return 0;
    int id = lookup(kitCode);
    if (id != 0)
        return id;
    LogErrorAt(382, "KitErrors.cpp", FormatMessageText("Unexpected Imaging Kit Error %d", {kitCode}),
               kMsgKitUnexpected);
    return kMsgKitUnexpected;
}

int ReportKitError(int kitCode, const QString& fileName, const std::source_location& where)
{
    if (kitCode == 1)
        return 0;
    const int id = KitErrorToMessageId(kitCode);
    if (id == kMsgCancelled)
        return id;
    // Many codes share these ids, so the report has to show the number.
    if (id == kMsgKitInternal || id == kMsgFlashPixNumber || id == kMsgKitUnexpected)
        return ReportErrorWithNumber(id, kitCode, kIconExclamation, where);
    if (carriesFileName(id))
        return ReportErrorWithText(id, fileName, kIconExclamation, where);
    return ReportError(id, kIconExclamation, where);
}
