/*
 * Collects helpers for dialogs, files, printing, images and help that mostly stand alone. The
 * range and rectangle checks that return an int give 0 or the id of a message they have already
 * reported, so the caller only has to stop. The one piece of state is the help handler, which the
 * help calls go through and which must be set before they have any effect.
 */
#include "GeneralUtilities.h"

#include "ErrorReport.h"
#include "MessageFormat.h"
#include "MessageIds.h"
#include "Numbers.h"
#include "Prompter.h"
#include "StringTable.h"
#include "TeskVersion.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

// The bounds may come in either order: 10 and 1 allow 1 to 10. The label loses its '&' and ':', so
// "&Width:" is reported as "Width".
int CheckRangeText(const QString& label, int bound1, int bound2, int value)
{
    const int lo = std::min(bound1, bound2), hi = std::max(bound1, bound2);
    if (value >= lo && value <= hi)
        return 0;
    QString clean = label;
    clean.remove('&');
    clean.remove(':');
    // The text is already formatted and goes in with id 0. ShowAndLogError then returns 0, so the
    // message id is returned separately.
    ShowAndLogError(FormatMessageText(StringTable::Get(kMsgValueOutOfRange), {value, clean, lo, hi}), 0,
                    kIconExclamation);
    return kMsgValueOutOfRange;
}

int CheckRange(int labelStringId, int bound1, int bound2, int value)
{
    return CheckRangeText(StringTable::Get(labelStringId), bound1, bound2, value);
}

bool IsInRange(int value, int bound1, int bound2, int messageId)
{
    if (value >= std::min(bound1, bound2) && value <= std::max(bound1, bound2))
        return true;
    if (messageId != 0)
        ReportError(messageId);
    return false;
}

// Corners may come in any order and are inclusive: with a width of 640, right may be at most 639.
// A single point needs allowPoint, but a line one pixel wide does not.
int CheckRectangle(int left, int top, int right, int bottom, int width, int height, bool allowPoint)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const bool point = left == right && top == bottom;
    const bool inside = left >= 0 && top >= 0 && right < width && bottom < height;
    if ((!point || allowPoint) && inside)
        return 0;
    ShowAndLogError(FormatMessageText(StringTable::Get(kMsgBadRectangle), {left, top, right, bottom}), 0,
                    kIconExclamation);
    return kMsgBadRectangle;
}

bool AskYesNo(const QString& text)
{
    return Prompter().MessageBox(text, QString(), CPrompter::Buttons::YesNo, CPrompter::Icon::Question, false) == CPrompter::Yes;
}
bool AskYesNoId(int stringId) { return AskYesNo(StringTable::Get(stringId)); }
bool IsAnswerNo(const QString& text) { return !AskYesNo(text); }
bool IsAnswerNoId(int stringId) { return IsAnswerNo(StringTable::Get(stringId)); }

int RoundToInt(double x)
{
    // int() cuts towards zero, so the half is added by sign: 2.5 gives 3 and -2.5 gives -3. The
    // result must fit an int.
    return x >= 0 ? int(x + 0.5) : int(x - 0.5);
}

// Tries right, left, below and above o, and takes the first side with more room than needed; an
// exact fit is refused. With d 1000 wide, o from 300 to 900 and w = 250, the right has 100 and the
// left 300, so x is 50. When no side fits, the corner with more room is taken, and o may be
// covered. d is taken to start at 0, 0.
UtilPoint ComputePlaceBeside(int w, int h, const UtilRect& o, const UtilRect& d)
{
    if (w < d.right - o.right) return {o.right, o.top};
    if (o.left > w) return {o.left - w, o.top};
    if (h < d.bottom - o.bottom) return {o.left, o.bottom};
    if (o.top > h) return {o.left, o.top - h};
    if (o.left + o.top > (d.right - o.right) + (d.bottom - o.bottom))
        return {0, 0};
    return {d.right - w, d.bottom - h};
}

UtilRect ComputePrintableRect(int physicalWidth, int physicalHeight, int printableWidth, int printableHeight,
                              int dpiX, int dpiY, int marginLeft, int marginTop, int marginRight, int marginBottom)
{
    // Takes the unprintable strips on opposite sides as equal. Margins are thousandths of an inch
    // from the paper edge, but the result counts from the printable area: widths 5100 and 4900 at
    // 600 dpi with margins of 1000 give offX 100, left 500 and right 4400.
    const int offX = (physicalWidth - printableWidth) / 2;
    const int offY = (physicalHeight - printableHeight) / 2;
    UtilRect r;
    // Margins come from options a user may have edited to any size.
    r.left = Numbers::TruncToInt(marginLeft / 1000.0 * dpiX - offX);
    r.top = Numbers::TruncToInt(marginTop / 1000.0 * dpiY - offY);
    r.right = Numbers::TruncToInt(printableWidth - marginRight / 1000.0 * dpiX + offX);
    r.bottom = Numbers::TruncToInt(printableHeight - marginBottom / 1000.0 * dpiY + offY);
    return r;
}

QStringList FileDialogNameFilters(const QString& filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    // Names and patterns alternate, and i + 1 drops an odd part at the end. "Text
    // (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        if (name.isEmpty())
            continue;
        // The browser reads the patterns from the last parentheses: the name's own list
        // ("*.bas, *.obm") gives way to the filter's, so none is shown twice.
        if (name.endsWith(')'))
            if (const qsizetype open = name.lastIndexOf('('); open > 0)
                name = name.left(open).trimmed();
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
            patterns << p.trimmed();
        out << name + QStringLiteral(" (") + patterns.join(' ') + ')';
    }
    return out;
}

QString GetPathDirectory(const QString& path)
{
    // The slash is kept, so directory and file name join back into the path.
    qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString GetProgramDirectory()
{
    return QCoreApplication::applicationDirPath() + '/';
}

QString GetPathFileName(const QString& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

QString GetPathWithoutExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // The dot must come after the last slash, so "/data.v2/readme" is left whole.
    return dot > slash ? path.left(dot) : path;
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

int RemoveFile(const QString& path)
{
    if (QFile::remove(path))
        return 0;
    return ReportErrorWithText(kMsgFileNotDeleted, path);
}

int MapIntensityLinear(int value, int inLow, int inHigh, int outLow, int outHigh, double scale, int levels)
{
    // The caller supplies the slope: mapping 50..150 to 0..255 takes a scale of 2.55, and 100 then
    // gives 127, cut from 127.5.
    if (value < inLow) return outLow;
    if (value > inHigh) return outHigh;
    const int r = int((value - inLow) * scale + outLow);
    return r < levels ? r : levels - 1;
}

std::uint32_t MapColorLinear(std::uint32_t c, int inLow, int inHigh, int outLow, int outHigh, double scale, int levels)
{
    auto map = [&](int shift) {
        return std::uint32_t(MapIntensityLinear(int((c >> shift) & 255), inLow, inHigh, outLow, outHigh, scale, levels)) & 255u;
    };
    // The top byte passes unchanged. Each result was masked to 8 bits, so it cannot spill into the
    // next channel.
    return map(0) | (map(8) << 8) | (map(16) << 16) | (c & 0xFF000000u);
}

bool IsValidStretchRange(int a, int b, int c, int d, int levels)
{
    auto in = [levels](int v) { return v >= 0 && v <= levels - 1; };
    // a must be below b, while c and d may come in either order or be equal.
    return in(a) && in(b) && in(c) && in(d) && a < b;
}

void GetFileVersion(const QString& path, int* major, int* minor, int* third)
{
    // Files carry no version resource here; only the program knows its own.
    *major = *minor = *third = 0;
    // Canonical paths let a link or a relative path to the program match; other files give 0, 0,
    // 0.
    if (QFileInfo(path).canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()
        && !path.isEmpty()) {
        *major = TESK_VERSION_MAJOR;
        *minor = TESK_VERSION_MINOR;
        *third = TESK_VERSION_PATCH;
    }
}

void GetProgramVersion(int* major, int* minor, int* third, int* build)
{
    *major = TESK_VERSION_MAJOR;
    *minor = TESK_VERSION_MINOR;
    *third = TESK_VERSION_PATCH;
    *build = TESK_BUILD_NUMBER;
}

QString ProgramVersionText()
{
    int major = 0, minor = 0, third = 0, build = 0;
    GetProgramVersion(&major, &minor, &third, &build);
    return FormatMessageText(StringTable::Get(kTextVersionFormat), {major, minor, third, build});
}

namespace {
std::function<void(int)>& helpHandler()
{
    static std::function<void(int)> h;
    return h;
}
} // namespace

void SetHelpHandler(std::function<void(int context)> handler) { helpHandler() = std::move(handler); }

void ShowHelpContext(int context)
{
    if (helpHandler())
        helpHandler()(context);
}

namespace {
constexpr int kDialogHelpBase = 0x20000;
}

void ShowDialogHelp(int templateId) { ShowHelpContext(kDialogHelpBase + templateId); }

bool HasHelpHandler() { return bool(helpHandler()); }

// This range starts 0x1000 above kDialogHelpBase, so the two stay apart while template ids are
// below 0x1000.
void KitDialogHelp(int helpId) { ShowHelpContext(0x21000 + helpId); }
