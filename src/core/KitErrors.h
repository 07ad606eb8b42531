#pragma once
#include <QString>
#include <source_location>

// The kit's status code as a message id: 0 for success, the fixed table's id for a known
// code; any other code is logged as unexpected and becomes kMsgKitUnexpected.
int KitErrorToMessageId(int kitCode);
// Reports a kit status the way its message needs (with the code, the file name or
// plainly); a cancel becomes kMsgCancelled without a report. Returns the message id.
int ReportKitError(int kitCode, const QString& fileName = QString(),
                   const std::source_location& where = std::source_location::current());
