#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// Range checks: 0 when the value lies between the bounds (either order, inclusive),
// else kMsgValueOutOfRange is reported and returned.
int CheckRange(int labelStringId, int bound1, int bound2, int value);
int CheckRangeText(const QString& label, int bound1, int bound2, int value);
// True when inside the bounds; otherwise reports `messageId` (when not 0) and is false.
bool IsInRange(int value, int bound1, int bound2, int messageId);
// 0 when the normalised rectangle (inclusive corners) lies in the image and is not a single
// point (unless allowed); else kMsgBadRectangle with the normalised corners.
int CheckRectangle(int left, int top, int right, int bottom, int width, int height, bool allowPoint);

bool AskYesNo(const QString& text);
bool AskYesNoId(int stringId);
bool IsAnswerNo(const QString& text);
bool IsAnswerNoId(int stringId);

// Half away from zero.
int RoundToInt(double x);

struct UtilRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct UtilPoint {
    int x = 0, y = 0;
};
// Where a window of size w x h goes beside `other` on a desktop `desk` (its bottom already
// raised for the task bar): right, left, below, above, else the roomier corner.
UtilPoint ComputePlaceBeside(int w, int h, const UtilRect& other, const UtilRect& desk);
// The printable rectangle inside the margins (thousandths of an inch), in device pixels.
UtilRect ComputePrintableRect(int physicalWidth, int physicalHeight, int printableWidth, int printableHeight,
                              int dpiX, int dpiY, int marginLeft, int marginTop, int marginRight, int marginBottom);

// A file-dialog filter of the string table ("Excel Files (*.xls)|*.xls|...||") as the name
// filters of a file browser, each naming its patterns once: "Excel Files (*.xls)".
QStringList FileDialogNameFilters(const QString& filter);

// Paths, with "/" separators; directories end in "/".
QString GetPathDirectory(const QString& path);
QString GetProgramDirectory();
QString GetPathFileName(const QString& path);
QString GetPathWithoutExtension(const QString& path);
bool FileExists(const QString& path);
// Deletes a file; kMsgFileNotDeleted (reported, with the path) when it cannot.
int RemoveFile(const QString& path);

int MapIntensityLinear(int value, int inLow, int inHigh, int outLow, int outHigh, double scale, int levels);
// Colours as B, G, R, reserved bytes (reserved in the high byte of the value).
std::uint32_t MapColorLinear(std::uint32_t rgbquad, int inLow, int inHigh, int outLow, int outHigh, double scale, int levels);
bool IsValidStretchRange(int a, int b, int c, int d, int levels);

void GetFileVersion(const QString& path, int* major, int* minor, int* third);
void GetProgramVersion(int* major, int* minor, int* third, int* build);
// "Version 2.1.0 (Build number 3981)", as the About box shows it.
QString ProgramVersionText();
// Help callback of the kit's dialogs: context 0x21000 + id.
void KitDialogHelp(int helpId);
void SetHelpHandler(std::function<void(int context)> handler);
void ShowHelpContext(int context);
// A dialog's help topic: context 0x20000 + the dialog's template id.
void ShowDialogHelp(int templateId);
// Whether the program has help to show (dialogs offer their Help button only then).
bool HasHelpHandler();
