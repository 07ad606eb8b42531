#pragma once
// The kit's common dialogs: open, save, resize, rotate, gamma, change value, colour
// resolution and window level. Each returns 1 on OK and
// kit::ErrDialogCancelled (-150) when the user cancels; its Help button calls the help
// callback with the dialog's help id. This header needs no widget headers.
#include "KitBitmap.h"
#include "KitStatus.h"

#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QWidget;
struct KitFileInfo;

namespace kit {

// Help ids the dialogs pass to the help callback.
constexpr int HelpOpenFile = 1;
constexpr int HelpSaveFile = 2;
constexpr int HelpResize = 3;
constexpr int HelpResample = 4;
constexpr int HelpRotate = 5;
constexpr int HelpGamma = 6;
constexpr int HelpChangeValue = 7;
constexpr int HelpColorResolution = 8;
constexpr int HelpWindowLevel = 9;

// KitDlgOpenFile flags.
constexpr int OpenPreview = 0x0004;   // a preview of the selected file
constexpr int OpenShowInfo = 0x0020;  // size, depth, format and pages of the selected file
constexpr int OpenPageChoice = 0x0040; // the page of a multi-page file can be chosen
constexpr int OpenMustExist = 0x0080;
constexpr int OpenFillInfo = 0x0100;  // the file-information record describes the choice

// KitDlgSaveFile flags.
constexpr int SaveShowBits = 0x0002;     // bits per pixel follow the chosen file type
constexpr int SaveShowQuality = 0x0004;  // quality factor for lossy types
constexpr int SaveShowPage = 0x0010;     // "append as a new page" for multi-page types
constexpr int SaveShowInterlace = 0x0020; // interlaced GIF

// KitDlgResize modes.
constexpr int ResizeModeResize = 1;
constexpr int ResizeModeResample = 2;

// KitDlgRotate option word: with OptionsGiven set, only the parts whose bits are set are
// offered; without it, everything is.
constexpr int RotateOptionResize = 0x0001; // "grow the canvas to fit"
constexpr int RotateOptionFill = 0x0002;   // fill colour of the uncovered corners
constexpr int RotateOptionsGiven = 0x40000000;

// The gamma and change-value dialogs show the bitmap before and after while the value
// changes when their option word holds DialogPreview.
constexpr int DialogPreview = 0x40000000;
// KitDlgChangeValue option word: the value asked for, one of
constexpr int ChangeBrightness = 0x0002; // tenths of a percent, -1000 to 1000
constexpr int ChangeContrast = 0x0004;   // tenths of a percent, -1000 to 1000
constexpr int ChangeSaturation = 0x0008; // tenths of a percent, -1000 to 1000
constexpr int ChangeHue = 0x0020;        // degrees, -180 to 180
constexpr int ChangeHalftone = 0x0040;   // the screen angle in tenths of a degree, 0 to 900
// Gamma of KitDlgGamma in hundredths, 1 to 1000.
constexpr int GammaMin = 1;
constexpr int GammaMax = 1000;
// KitDlgColorResolution option word: bit 0 offers the colour targets (paletted colour with
// the palette and dither choices, 16-bit colour); without it only the grey targets and
// 24 and 32 bits are offered, as for deep-grey images.
constexpr int ColorResOfferColor = 0x0001;
// KitDlgWindowLevel option word: the picture before and after.
constexpr int WindowLevelPreview = 0x0001;

} // namespace kit

using KitHelpCallback = std::function<void(int helpId)>;
// The callback of dialogs that are given none; returns the previous one.
KitHelpCallback KitSetHelpCallback(KitHelpCallback callback);

// Runs a dialog modally and gives QDialog's result code. The default is exec(); tests
// put a runner here that works the dialog's controls and closes it.
using KitDialogRunner = std::function<int(QDialog& dialog)>;
KitDialogRunner KitSetDialogRunner(KitDialogRunner runner);

struct KitFileType {
    QString name;    // "TIF"
    QString pattern; // "*.tif" or "*.tif;*.jpg"
};

struct KitOpenFileRecord {
    QString fileName;          // in: a proposed name; out: the chosen path
    std::vector<KitFileType> fileTypes;
    int fileTypeIndex = 0;     // in and out: the file type shown
    QString initialDirectory;
    QString title;
    int page = 1;              // out: the chosen page, from 1
};

// The words of the program's save-options record that the dialog reads and writes.
struct KitSaveOptions {
    int reserved65 = 0;
    int bitsPerPixel = 0;  // 66
    int format = 0;        // 67: kit::Format...
    int quality = 2;       // 68: 2 (best) to 255
    int pageChoice = 0;    // 69: non-zero appends the image as a new page
    int formatFlag = 0;    // 70: GIF only: non-zero writes it interlaced
    int reserved71 = 0;
    int fileOptionWord = 0; // 72
    int reserved73 = 0;
    int reserved74 = 24;
    int reserved75 = 120;
    int reserved76 = 120;
};

struct KitSaveFileRecord {
    QString title;
    QString initialDirectory;
    QString fileName;          // in: the proposed name or path; out: the chosen path
    QString defaultExtension;  // added when the chosen name has none and the type gives none
    int fileTypeEntry = 0;     // in and out: an entry of KitSaveFileTypes()
    KitSaveOptions options;    // in and out
};

// One file type of the save dialog: a format at one depth.
struct KitSaveFileType {
    int entry;        // the number the program's save-format table gives
    int format;       // kit::Format...
    int bitsPerPixel; // 12 and 16 on grey images are deep grey
    const char* name;
    const char* pattern;
    bool lossy;       // the quality factor applies
    bool pages;       // can hold several pages
};
const std::vector<KitSaveFileType>& KitSaveFileTypes();
// The type with this entry number, or null.
const KitSaveFileType* KitFindSaveFileType(int entry);
// The type of `format` nearest to `bitsPerPixel` (that depth, else the next deeper one, else
// the deepest) among those `entryMask` offers (as KitDlgSaveFile takes it); null when no
// offered type saves the format.
const KitSaveFileType* KitFindSaveFileType(int format, int bitsPerPixel, int entryMask);
// Whether a file name with this extension (no dot, any case) is of the type's format;
// "tiff", "jpeg" and "jpe" count as "tif" and "jpg".
bool KitSaveFileTypeTakesExtension(const KitSaveFileType& type, const QString& extension);
// The type an extension asks for: of the first format saved under it, nearest to
// `bitsPerPixel`; null when no offered type saves under that extension.
const KitSaveFileType* KitFindSaveFileTypeForExtension(const QString& extension, int bitsPerPixel, int entryMask);

// `info` (may be null) is filled for the chosen file and page when flags hold OpenFillInfo.
int KitDlgOpenFile(QWidget* parent, KitOpenFileRecord& record, KitFileInfo* info, int flags,
                   const KitHelpCallback& help = {});
// A window-level table: entry i stands for the deep-grey value v = i << tableLowBit.
// By bits, the value's bits lowBit..highBit show as 256 greys, rounded, and values with
// higher bits set lie above. By value, start..end (start < end) show as 256 greys, rounded.
// Below the window is `under`, above it `over`.
struct KitWindowLevelChoice {
    bool byBits = false;
    int lowBit = 0, highBit = 7; // by bits
    int start = 0, end = 255;    // by value
};
// Fills `table` and gives the first entry inside the window and the number of entries
// inside; kit::ErrBadParameter for a choice outside the table's values.
int KitFillWindowLevelTable(KitRgbQuad* table, int tableSize, int tableLowBit, const KitWindowLevelChoice& choice,
                            KitColorRef under, KitColorRef over, int* first = nullptr, int* count = nullptr);

// `entryMask` -1 offers every file type; otherwise bit n offers the types of format n
// (formats above 31 are offered with bit 31).
int KitDlgSaveFile(QWidget* parent, KitSaveFileRecord& record, int flags, int entryMask,
                   const KitHelpCallback& help = {});
// `width` and `height` go in as the proposal and come out as the choice; `bitmap` (may be
// null) gives the original size the aspect ratio is kept to.
int KitDlgResize(QWidget* parent, const KitBitmap* bitmap, int* width, int* height, int mode,
                 const KitHelpCallback& help = {});
// `angle` in hundredths of a degree, clockwise; `flags` bit 0 grows the canvas.
int KitDlgRotate(QWidget* parent, const KitBitmap* bitmap, int* angle, int* flags, KitColorRef* fill, int options,
                 const KitHelpCallback& help = {});
// `gamma` in hundredths goes in as the proposal and comes out as the choice.
int KitDlgGamma(QWidget* parent, const KitBitmap* bitmap, int* gamma, int options, const KitHelpCallback& help = {});
// One value of the kind the option word names, in and out; `second` is passed through.
int KitDlgChangeValue(QWidget* parent, const KitBitmap* bitmap, int* value, int* second, int options,
                      const KitHelpCallback& help = {});
// The depth and KitConvertColorRes flags of a colour-resolution change: out only.
int KitDlgColorResolution(QWidget* parent, const KitBitmap* bitmap, int* bitsPerPixel, int* flags, int options,
                          const KitHelpCallback& help = {});
// The window level of a deep-grey bitmap whose values use bits lowBit..highBit: fills
// `table` (2^(highBit - lowBit + 1) entries, for KitWindowLevelBitmap). `first` and
// `count` come out as the entries inside the chosen window; `under` and `over` go in as the
// colours that mark values outside it and come out as the colours used (black and white
// when the user chose not to mark them).
int KitDlgWindowLevel(QWidget* parent, const KitBitmap* bitmap, KitRgbQuad* table, int tableSize, int lowBit,
                      int highBit, int* first, int* count, KitColorRef* under, KitColorRef* over, int options,
                      const KitHelpCallback& help = {});
