/*
 * Builds the diagnostics text in one string: Run empties it, then three tests append to it in
 * turn, so the order of calls is the order of the lines. The first two tests add one line each.
 * The imaging kit test goes on to its formats only if the kit reports its version and a bitmap can
 * be made. A single bitmap and a single file path then serve every format, while the main frame's
 * status bar, if there is one, shows the progress.
 */
#include "DiagnosticsReport.h"

#include "core/MessageFormat.h"
#include "core/StringTable.h"
#include "framework/FrameworkHost.h"
#include "framework/MainFrame.h"
#include "kit/Kit.h"
#include "kit/KitFile.h"
#include "kit/KitFileFormats.h"
#include "pixels/WaitCursor.h"
#include "sheet/SheetModel.h"
#include "sheet/SheetWidget.h"

#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <exception>

namespace {
constexpr int kTextTestingSave = 42581;
constexpr int kTextTestingLoad = 42582;
constexpr int kSheetSize = 200;
constexpr int kBitmapSide = 10;
constexpr int kBitmapDepth = 24;
const QString kEnd = QStringLiteral("\r\n");

// Null while there is no framework host. Each use copes with that: showStatus does nothing, the
// macro engine line reads FAILURE, and the test control is made without a parent.
CMainFrame* mainFrame() { return FrameworkHost() ? FrameworkHost()->MainFrame() : nullptr; }

void showStatus(const QString& text)
{
    if (CMainFrame* frame = mainFrame()) {
        frame->statusBar()->showMessage(text);
        // Paints at once, because the format loop does not return to the event loop between
        // messages, and an update that was only scheduled could wait until the run is over.
        frame->statusBar()->repaint();
    }
}

// One wording covers both a format the kit refuses and a real error, since callers reduce the
// kit's status to a bool before it gets here.
QString verdict(bool ok) { return ok ? QStringLiteral("OK") : QStringLiteral("FAILED or UNSUPPORTED"); }
} // namespace

const std::array<CDiagnosticsReport::Format, 34>& CDiagnosticsReport::Formats()
{
    using namespace kit;
    // The size is part of the type. One entry too many does not compile; one too few leaves a last
    // entry with code 0 and a null name, which the run would test as well.
    static const std::array<Format, 34> formats = {{
        {FormatBmp, "Windows BMP"},
        {FormatKitCompressed, "LEAD"},
        {FormatTiff, "TIFF RGB"},
        {FormatTiffCmyk, "TIFF CMYK"},
        {FormatTiffYcc, "TIFF YCbCr"},
        {FormatTiffPackBits, "TIFF with Pack"},
        {FormatTiffPackBitsCmyk, "TIFF Pack CMYK"},
        {FormatTiffPackBitsYcc, "TIFF Pack YCC"},
        {FormatBmp, "BMP"},
        {FormatBmpRle, "BMP RLE"},
        {FormatOs2Bmp, "OS/2 BMP 1.x"},
        {FormatOs2Bmp2, "OS/2 BMP 2.x"},
        {FormatIco, "Windows icon file"},
        {FormatCur, "Windows cursor file"},
        {FormatFlashPixFirst, "FlashPix, with no compression"},
        {FormatFlashPixFirst + 1, "FlashPix, 1 Color Compressed"},
        {FormatFlashPixFirst + 2, "FlashPix JPEG"},
        {FormatFlashPixLast, "FlashPix, JPEG"},
        {FormatExifTiff, "Exif TIFF"},
        {FormatExifTiffYcc, "Exif TIFF YCbCr"},
        {FormatDicomGray, "DICOM grayscale"},
        {FormatDicomColor, "DICOM color (RGB)"},
        {FormatPcx, "ZSoft PCX"},
        {FormatWmf, "Windows Meta File"},
        {FormatPsd, "Adobe Photoshop 3.0"},
        {FormatPng, "Portable Network Graphics"},
        {FormatTga, "TARGA"},
        {FormatEps, "Encapsulated PostScript"},
        {FormatSun, "Sun Raster"},
        {FormatWpg, "Word Perfect"},
        {FormatPict, "MacPict"},
        {FormatMacPaint, "MacPaint"},
        {FormatMsPaint, "Microsoft Paint"},
        {FormatGem, "GEM Image"},
    }};
    return formats;
}

QString CDiagnosticsReport::Run()
{
    // Without this, a second Run on the same object would return the earlier lines too.
    m_text.clear();
    testSpreadsheetControl();
    testMacroEngine();
    testImagingKit();
    return m_text;
}

void CDiagnosticsReport::testSpreadsheetControl()
{
    // The control fails only by not being made at all.
    bool ok = false;
    try {
        // Declared before the control that is built on it, so that it is destroyed after the
        // control.
        SheetModel book;
        CSheetWidget control(book, mainFrame());
        control.setObjectName(QStringLiteral("Test"));
        control.setGeometry(0, 0, kSheetSize, kSheetSize);
        // Reached only if nothing above threw; the control is never shown and goes at the end of
        // this block.
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    m_text += QStringLiteral("Spreadsheet Control: ") + (ok ? QStringLiteral("OK") : QStringLiteral("FAILED")) + kEnd;
}

void CDiagnosticsReport::testMacroEngine()
{
    m_text += QStringLiteral("Macro Engine: ") + (mainFrame() ? QStringLiteral("OK") : QStringLiteral("FAILURE")) + kEnd;
}

void CDiagnosticsReport::testImagingKit()
{
    CWaitCursor wait;
    kit::VersionInfo version;
    // Without a version the report has this one kit line and no format lines.
    if (KitGetVersionInfo(&version) != kit::Ok) {
        m_text += QStringLiteral("Imaging Kit: FAILURE") + kEnd;
        return;
    }
    m_text += QStringLiteral("Imaging Kit: OK") + kEnd;
    if (!m_folder.isEmpty()) {
        testImagingKitIn(m_folder);
        return;
    }
    // A folder of our own: a fixed name in the shared temporary folder could be anyone's.
    QTemporaryDir folder;
    // An invalid folder is passed on as an empty string, so every format still gets its two lines,
    // both negative. The folder object must outlive this call, since its destructor deletes the
    // directory.
    testImagingKitIn(folder.isValid() ? folder.path() : QString());
}

void CDiagnosticsReport::testImagingKitIn(const QString& folder)
{
    KitBitmap bitmap;
    if (KitCreateBitmap(&bitmap, 1, kBitmapSide, kBitmapSide, kBitmapDepth) != kit::Ok) {
        m_text += QStringLiteral("Kit Bitmap Creation: FAILURE") + kEnd;
        return;
    }
    m_text += QStringLiteral("Kit Bitmap Creation: OK") + kEnd;
    // An empty path means there is nowhere to write; the checks below then skip all file access.
    const QString path = folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kTestFileName);
    for (const Format& f : Formats()) {
        const QString name = QString::fromLatin1(f.name);
        showStatus(FormatMessageText(StringTable::Get(kTextTestingSave), {name}));
        // Each format saves into an empty place, so its load cannot read another's file.
        if (!path.isEmpty())
            QFile::remove(path);
        const bool saved = !path.isEmpty() && KitSaveFile(path, bitmap, f.code, 0, -1) == kit::Ok;
        m_text += QStringLiteral("Imaging Kit Save: ") + name + QStringLiteral(": ") + verdict(saved) + kEnd;
        showStatus(FormatMessageText(StringTable::Get(kTextTestingLoad), {name}));
        KitBitmap loaded;
        // Tried even when the save failed, so each format gives two lines: 34 entries make 68.
        const bool read = !path.isEmpty() && KitLoadFile(path, loaded, 0, 1, 3) == kit::Ok;
        KitFreeBitmap(&loaded);
        m_text += QStringLiteral("Imaging Kit Load: ") + name + QStringLiteral(": ") + verdict(read) + kEnd;
    }
    showStatus(QString());
    // A folder set by SetTestFolder is not deleted afterwards, so the last format's file has to be
    // removed here.
    if (!path.isEmpty())
        QFile::remove(path);
    KitFreeBitmap(&bitmap);
}
