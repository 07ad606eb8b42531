#pragma once
// Status codes returned by every kit call. 1 is success; the program maps every other
// code to a message through one fixed table, so these numbers must never change.
namespace kit {

constexpr int Ok = 1;
constexpr int ErrNoMemory0 = 0;          // 0 and -1 both mean out of memory
constexpr int ErrNoMemory = -1;
constexpr int ErrBadBitmap = -2;
constexpr int ErrMemory = -3;
constexpr int ErrFileSeek = -4;
constexpr int ErrFileWrite = -5;
constexpr int ErrFileGone = -6;
constexpr int ErrFileRead = -7;
constexpr int ErrFileName = -8;
constexpr int ErrFileFormat = -9;
constexpr int ErrFileNotFound = -10;
constexpr int ErrBadSize = -11;
constexpr int ErrSubType = -12;
constexpr int ErrBadParameter = -13;
constexpr int ErrFileAccess = -14;
constexpr int ErrCompression = -15;
constexpr int ErrNotSupported = -16;
constexpr int ErrPrinter = -18;
constexpr int ErrCrc = -19;
constexpr int ErrBadBpp = -27;
constexpr int ErrEscape = -29;
constexpr int ErrInternalFirst = -62;    // -62..-30: internal errors, reported with the code
constexpr int ErrInternalLast = -30;
constexpr int ErrTwainCancelled = -90;
constexpr int ErrTwainBadValue = -87;
constexpr int ErrTwainFailure = -84;
constexpr int ErrTwainNoSource = -82;
constexpr int ErrTwainNoMemory = -81;
constexpr int ErrTwainNoManager = -79;
constexpr int ErrUserCancel = -100;
constexpr int ErrInvalidTiffTag = -140;
constexpr int ErrImageEmpty = -144;
constexpr int ErrLzw = -146;
constexpr int ErrDialogCancelled = -150;
constexpr int ErrDialog = -151;
constexpr int ErrScannerNoPage = -165;
constexpr int ErrScannerJammed = -166;
constexpr int ErrScannerBusy = -168;
constexpr int ErrScannerCoverOpen = -164;

} // namespace kit
