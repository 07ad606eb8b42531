#pragma once
// Progress of the kit's long calls in the status-bar progress window, with Esc to stop
// them, and small kit helpers several parts share.
#include "framework/ProgressWnd.h"

#include <QList>
#include <QRgb>
#include <QString>
#include <functional>

struct KitFileInfo;

// A progress window that answers the kit: 1 to go on, -100 to stop.
class CPercentProgress : public CProgressWnd {
public:
    CPercentProgress(bool cancellable, const QString& text);
    // -100 after Esc in a cancellable window (kMsgCancelled shown, a running macro halted).
    int SetPercent(int percent);
    const QString& Text() const { return m_text; }

protected:
    // Shows the window at 0%; an Esc that arrives meanwhile stops the first update.
    void Start();

private:
    QString m_text;
    bool m_cancelPending = false;
};

// While it lives, the kit's status callback drives this window. Scopes nest: when an
// inner one ends, the one around it reports again.
class CKitProgress : public CPercentProgress {
public:
    CKitProgress(bool cancellable, const QString& text);
    // The text of the string id, or "Working..." when the table has none.
    CKitProgress(bool cancellable, int stringId);
    ~CKitProgress() override;

    static CKitProgress* Current();
    // The status callback of the kit's kernel.
    static int StatusCallback(int percent);

private:
    std::function<int(int)> m_previous;
};

// The window behind the row callback of one file load.
class CFileProgressWindow : public CPercentProgress {
public:
    CFileProgressWindow(bool cancellable, const QString& text);
    ~CFileProgressWindow() override;

    static CFileProgressWindow* Current();
    // The callback to hand to KitLoadFile: percent = row x 100 / height.
    static int FileCallback(const KitFileInfo& info, int row);
};

// The save dialog's first file-type entry for a format code and depth.
int GetSaveFormatEntry(int format, int bitsPerPixel);
// The entry Save As proposes for an image of this format and depth: the image's own format
// where the kit saves it (a PNG proposes PNG), else the entry above.
int GetProposedSaveEntry(int format, int bitsPerPixel);
// The number of pages of an image file (0 when it cannot be read).
int GetFilePageCount(const QString& path);
// The name of one colour plane of a colour-space code; "Unknown" outside the table.
QString GetColorPlaneName(int code, int index);
// "%s V%d.%d  %s %s\r\n" with the kit's product, version, date and time.
QString GetImagingKitVersionText();
bool IsPaletteDepth(int bitsPerPixel);
// The screen's palette for the magnifier. Displays here have none, so it is the 256-entry
// grey ramp. kMsgNoMemoryCloseApplications (reported) when no memory, else 0.
int CreateSystemPalette(QList<QRgb>* palette);
