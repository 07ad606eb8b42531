/*
 * Shows the progress of kit operations and file transfers, and answers some lookups about save
 * formats, pages, planes and palettes. Progress objects register themselves on one of two stacks
 * when built and leave it when destroyed; the kit's callbacks are static, so they reach the newest
 * object through its stack. A cancel travels back to the kit as the callback's return value. The
 * stacks hold plain pointers, own nothing and have no lock.
 */
#include "KitProgress.h"

#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "kit/Kit.h"
#include "kit/KitDlg.h"
#include "kit/KitFile.h"
#include "kit/KitFileFormats.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

std::vector<CKitProgress*>& kitScopes()
{
    static std::vector<CKitProgress*> scopes;
    return scopes;
}

std::vector<CFileProgressWindow*>& fileWindows()
{
    static std::vector<CFileProgressWindow*> windows;
    return windows;
}

QString textOf(int stringId)
{
    QString text;
    return StringTable::Lookup(stringId, &text) ? text : QStringLiteral("Working...");
}

template <class T>
T* top(const std::vector<T*>& stack) { return stack.empty() ? nullptr : stack.back(); }

} // namespace

CPercentProgress::CPercentProgress(bool cancellable, const QString& text)
    : CProgressWnd(cancellable), m_text(text)
{
}

void CPercentProgress::Start()
{
    // A constructor cannot return a cancel made during this first display, so it is kept for the
    // next SetPercent.
    m_cancelPending = SetProgress(0, 100, m_text, false);
}

int CPercentProgress::SetPercent(int percent)
{
    if (m_cancelPending) {
        // Cleared before it is reported, so that one early cancel is delivered once.
        m_cancelPending = false;
        if (IsCancellable())
            ReportError(kMsgCancelled);
        return kit::ErrUserCancel;
    }
    return SetProgress(percent, 100, m_text, IsCancellable()) ? kit::ErrUserCancel : kit::Ok;
}

CKitProgress::CKitProgress(bool cancellable, const QString& text) : CPercentProgress(cancellable, text)
{
    // The scope is on the stack before its callback is installed, so a call from the kit finds it
    // as the current one.
    kitScopes().push_back(this);
    m_previous = KitSetProgressCallback(&CKitProgress::StatusCallback);
    Start();
}

CKitProgress::CKitProgress(bool cancellable, int stringId) : CKitProgress(cancellable, textOf(stringId)) {}

CKitProgress::~CKitProgress()
{
    auto& scopes = kitScopes();
    auto it = std::find(scopes.begin(), scopes.end(), this);
    if (it == scopes.end())
        return;
    // The newest scope owns the installed callback and hands back the one it replaced. An older
    // one must leave the kit's callback alone, since a newer scope is still using it.
    if (it + 1 == scopes.end())
        KitSetProgressCallback(std::move(m_previous));
    else
        // Ended before a scope it encloses: that one restores what this one replaced.
        (*(it + 1))->m_previous = std::move(m_previous);
    scopes.erase(it);
}

CKitProgress* CKitProgress::Current() { return top(kitScopes()); }

int CKitProgress::StatusCallback(int percent)
{
    CKitProgress* scope = Current();
    // With no scope open there is nobody to cancel, so the kit is told to go on.
    return scope ? scope->SetPercent(percent) : kit::Ok;
}

CFileProgressWindow::CFileProgressWindow(bool cancellable, const QString& text) : CPercentProgress(cancellable, text)
{
    fileWindows().push_back(this);
    Start();
}

// Removal goes by address, so windows may end in any order.
CFileProgressWindow::~CFileProgressWindow() { std::erase(fileWindows(), this); }

CFileProgressWindow* CFileProgressWindow::Current() { return top(fileWindows()); }

int CFileProgressWindow::FileCallback(const KitFileInfo& info, int row)
{
    CFileProgressWindow* window = Current();
    if (!window)
        return kit::Ok;
    // The wider type keeps row * 100 from overflowing, and a height of 0 counts as 0 percent.
    const int percent = info.height > 0 ? int((long long)row * 100 / info.height) : 0;
    return window->SetPercent(percent);
}

// Computes the entry without checking that it exists. For format 3, a depth of 4 gives 59, while a
// depth without its own number, such as 12, falls back to the 24-bit entry 76.
int GetSaveFormatEntry(int format, int bitsPerPixel)
{
    const int bpp = bitsPerPixel;
    switch (format) {
    case 1:
        return bpp == 1 ? 40 : bpp == 4 ? 41 : bpp == 8 ? 42 : 43;
    case 2:
        return bpp + 18;
    case 3:
        if (bpp < 9)
            return bpp + 55;
        return bpp == 16 ? 75 : bpp == 24 ? 76 : bpp == 32 ? 77 : 76;
    case 4:
        return bpp == 16 ? 53 : bpp == 24 ? 54 : bpp == 32 ? 55 : 52;
    default:
        switch (bpp) {
        case 1: return 67;
        case 4: return 68;
        case 8: return 69;
        case 16: return 70;
        case 32: return 72;
        default: return 71;
        }
    }
}

namespace {

// The TIFF variants the kit reads but saves only as plain TIFF.
int SavedAs(int format)
{
    switch (format) {
    case kit::FormatTiffCmyk:
    case kit::FormatTiffPackBits:
    case kit::FormatTiffPackBitsCmyk:
    case kit::FormatTiffYcc:
    case kit::FormatTiffPackBitsYcc:
    case kit::FormatExifTiff:
    case kit::FormatExifTiffYcc:
    case kit::FormatTiffDeflate: return kit::FormatTiff;
    default: return format;
    }
}

} // namespace

// Tries three answers in turn: the computed entry if the table lists it under this very format,
// then the table's entry for the format and depth it is saved as, and last the computed entry
// unconfirmed.
int GetProposedSaveEntry(int format, int bitsPerPixel)
{
    const int entry = GetSaveFormatEntry(format, bitsPerPixel);
    if (const KitSaveFileType* tabled = KitFindSaveFileType(entry); tabled && tabled->format == format)
        return entry;
    if (const KitSaveFileType* own = KitFindSaveFileType(SavedAs(format), bitsPerPixel, -1))
        return own->entry;
    return entry;
}

int GetFilePageCount(const QString& path)
{
    KitFileOptions saved;
    KitGetFileOptions(saved);
    KitFileOptions asking = saved;
    // A page past the last makes the kit describe the file's last page and count them all.
    asking.page = 32000;
    KitSetFileOptions(asking);
    KitFileInfo info;
    KitGetFileInfo(path, info);
    // The options belong to the kit and outlast this call; left in place, the page number above
    // would apply to later file operations.
    KitSetFileOptions(saved);
    return info.pageCount;
}

QString GetColorPlaneName(int code, int index)
{
    enum : int {
        kBlue = 20673, kGreen = 20645, kRed = 20449, kCyan = 20897, kMagenta = 20961, kYellow = 20899,
        kBlack = 20962, kSaturation = 20963, kValue = 20964, kLuminance = 20966,
    };
    // Rows are the code and columns the plane index; 0 marks a plane that does not exist. Code 1,
    // index 3 is black, but code 0, index 3 gives "Unknown".
    static const int ids[5][4] = {
        {kBlue, kGreen, kRed, 0},
        {kCyan, kMagenta, kYellow, kBlack},
        {kTextHue, kSaturation, kValue, 0},
        {kTextHue, kLuminance, kSaturation, 0},
        {kCyan, kMagenta, kYellow, kBlack},
    };
    if (code < 0 || code > 4 || index < 0 || index > 3 || ids[code][index] == 0)
        return QStringLiteral("Unknown");
    return StringTable::Get(ids[code][index]);
}

QString GetImagingKitVersionText()
{
    kit::VersionInfo v;
    KitGetVersionInfo(&v);
    return FormatMessageText("%s V%d.%d  %s %s\r\n",
                             {QString::fromStdString(v.product), v.major, v.minor, QString::fromStdString(v.date),
                              QString::fromStdString(v.time)});
}

bool IsPaletteDepth(int bitsPerPixel) { return bitsPerPixel <= 8; }

int CreateSystemPalette(QList<QRgb>* palette)
{
    if (!palette)
        return 0;
    // The ramp is built aside and moved in when complete, so running out of memory leaves the
    // caller's palette as it was.
    try {
        QList<QRgb> ramp;
        ramp.reserve(256);
        for (int i = 0; i < 256; ++i)
            ramp.push_back(qRgb(i, i, i));
        *palette = std::move(ramp);
    } catch (const std::bad_alloc&) {
        return ReportError(kMsgNoMemoryCloseApplications);
    }
    return 0;
}
