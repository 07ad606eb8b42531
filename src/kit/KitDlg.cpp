// What the kit's common dialogs share: the help callback, the runner and the save types.
#include "KitDlg.h"

#include "KitDlgCommon.h"
#include "KitFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace {

// Holds what the dialogs have in common: two process-wide callbacks, a fixed table of save types
// with searches over it, and helpers that build and run dialogs. The callbacks are function-local
// statics, so they are ready at first use whatever the order of static initialisation. Help and
// Run read them when called, so a new callback also reaches dialogs already built. The searches
// return pointers into the static table, which stay valid and must not be freed.
KitHelpCallback& HelpCallback()
{
    static KitHelpCallback callback;
    return callback;
}

KitDialogRunner& Runner()
{
    static KitDialogRunner runner;
    return runner;
}

} // namespace

// Returns the callback it replaces, so a caller can install its own for a while and then put the
// old one back. An empty callback leaves Help with nothing to fall back on.
KitHelpCallback KitSetHelpCallback(KitHelpCallback callback)
{
    KitHelpCallback previous = std::move(HelpCallback());
    HelpCallback() = std::move(callback);
    return previous;
}

// Works like KitSetHelpCallback. An empty runner brings back the dialog's own exec in Run.
KitDialogRunner KitSetDialogRunner(KitDialogRunner runner)
{
    KitDialogRunner previous = std::move(Runner());
    Runner() = std::move(runner);
    return previous;
}

// The table is built on the first call. Entry numbers must stay unique, since the search by entry
// stops at the first match. Order matters as well: plain TIFF stands before TIFF LZW, so the
// extension tif means plain TIFF unless the mask leaves it out.
const std::vector<KitSaveFileType>& KitSaveFileTypes()
{
    // Entries 19..77 are the numbers the program's save-format table computes; the others
    // are free numbers of the kit's own.
    static const std::vector<KitSaveFileType> types = {
        {67, kit::FormatBmp, 1, "Windows BMP, 1 bit", "*.bmp", false, false},
        {68, kit::FormatBmp, 4, "Windows BMP, 4 bits", "*.bmp", false, false},
        {69, kit::FormatBmp, 8, "Windows BMP, 8 bits", "*.bmp", false, false},
        {70, kit::FormatBmp, 16, "Windows BMP, 16 bits", "*.bmp", false, false},
        {71, kit::FormatBmp, 24, "Windows BMP, 24 bits", "*.bmp", false, false},
        {72, kit::FormatBmp, 32, "Windows BMP, 32 bits", "*.bmp", false, false},
        {56, kit::FormatTiff, 1, "TIFF, 1 bit", "*.tif", false, true},
        {59, kit::FormatTiff, 4, "TIFF, 4 bits", "*.tif", false, true},
        {63, kit::FormatTiff, 8, "TIFF, 8 bits", "*.tif", false, true},
        {75, kit::FormatTiff, 16, "TIFF, 16 bits", "*.tif", false, true},
        {76, kit::FormatTiff, 24, "TIFF, 24 bits", "*.tif", false, true},
        {77, kit::FormatTiff, 32, "TIFF, 32 bits", "*.tif", false, true},
        {78, kit::FormatTiffLzw, 8, "TIFF LZW, 8 bits", "*.tif", false, true},
        {79, kit::FormatTiffLzw, 16, "TIFF LZW, 16 bits", "*.tif", false, true},
        {80, kit::FormatTiffLzw, 24, "TIFF LZW, 24 bits", "*.tif", false, true},
        {19, kit::FormatGif, 1, "GIF, 1 bit", "*.gif", false, false},
        {22, kit::FormatGif, 4, "GIF, 4 bits", "*.gif", false, false},
        {26, kit::FormatGif, 8, "GIF, 8 bits", "*.gif", false, false},
        {40, kit::FormatPcx, 1, "PCX, 1 bit", "*.pcx", false, false},
        {41, kit::FormatPcx, 4, "PCX, 4 bits", "*.pcx", false, false},
        {42, kit::FormatPcx, 8, "PCX, 8 bits", "*.pcx", false, false},
        {43, kit::FormatPcx, 24, "PCX, 24 bits", "*.pcx", false, false},
        {52, kit::FormatTga, 8, "TGA, 8 bits", "*.tga", false, false},
        {53, kit::FormatTga, 16, "TGA, 16 bits", "*.tga", false, false},
        {54, kit::FormatTga, 24, "TGA, 24 bits", "*.tga", false, false},
        {55, kit::FormatTga, 32, "TGA, 32 bits", "*.tga", false, false},
        {81, kit::FormatPng, 1, "PNG, 1 bit", "*.png", false, false},
        {82, kit::FormatPng, 4, "PNG, 4 bits", "*.png", false, false},
        {83, kit::FormatPng, 8, "PNG, 8 bits", "*.png", false, false},
        {84, kit::FormatPng, 16, "PNG, 16 bits", "*.png", false, false},
        {85, kit::FormatPng, 24, "PNG, 24 bits", "*.png", false, false},
        {86, kit::FormatPng, 32, "PNG, 32 bits", "*.png", false, false},
        {87, kit::FormatJpeg, 8, "JPEG, 8 bits grey", "*.jpg", true, false},
        {88, kit::FormatJpeg, 24, "JPEG, 24 bits", "*.jpg", true, false},
        {89, kit::FormatSun, 8, "Sun Raster, 8 bits", "*.ras", false, false},
        {90, kit::FormatSun, 24, "Sun Raster, 24 bits", "*.ras", false, false},
        {91, kit::FormatPsd, 24, "Photoshop PSD, 24 bits", "*.psd", false, false},
        {92, kit::FormatPict, 24, "Mac PICT, 24 bits", "*.pct", false, false},
        {93, kit::FormatIco, 8, "Windows Icon, 8 bits", "*.ico", false, false},
    };
    return types;
}

// Gives null for an entry number that is not in the table.
const KitSaveFileType* KitFindSaveFileType(int entry)
{
    for (const KitSaveFileType& t : KitSaveFileTypes())
        if (t.entry == entry)
            return &t;
    return nullptr;
}

namespace {

bool Offered(int entryMask, int format)
{
    // A mask of -1 offers every format. Otherwise the bit numbered by the format decides, so
    // format 3 needs 0x8 in the mask.
    if (entryMask == -1)
        return true;
    // Shifting a 32-bit value by 32 or more is undefined, so the bit number is held to 0..31.
    // Formats above 31 therefore share bit 31.
    const int bit = std::clamp(format, 0, 31);
    return (std::uint32_t(entryMask) >> bit) & 1u;
}

// The table holds one spelling for each kind of file, so the variants are folded into it: TIFF
// becomes tif and JPE becomes jpg. The extension comes without its dot.
QString CanonicalExtension(const QString& extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("tiff"))
        return QStringLiteral("tif");
    if (e == QLatin1String("jpeg") || e == QLatin1String("jpe"))
        return QStringLiteral("jpg");
    return e;
}

} // namespace

// Prefers the exact depth, then the nearest deeper one, so that no colours are lost, and last the
// deepest there is. A 16-bit PCX request gets the 24-bit entry; a 32-bit JPEG request finds
// nothing deeper and also gets 24 bits.
const KitSaveFileType* KitFindSaveFileType(int format, int bitsPerPixel, int entryMask)
{
    const KitSaveFileType* deeper = nullptr;
    const KitSaveFileType* deepest = nullptr;
    for (const KitSaveFileType& t : KitSaveFileTypes()) {
        if (t.format != format || !Offered(entryMask, t.format))
            continue;
        if (t.bitsPerPixel == bitsPerPixel)
            return &t;
        if (t.bitsPerPixel > bitsPerPixel && (!deeper || t.bitsPerPixel < deeper->bitsPerPixel))
            deeper = &t;
        if (!deepest || t.bitsPerPixel > deepest->bitsPerPixel)
            deepest = &t;
    }
    // Both are null when the format is not in the table or the mask does not offer it.
    return deeper ? deeper : deepest;
}

bool KitSaveFileTypeTakesExtension(const KitSaveFileType& type, const QString& extension)
{
    return QString::fromLatin1(type.pattern) == QLatin1String("*.") + CanonicalExtension(extension);
}

// The first matching entry settles only the format; the depth is then chosen afresh. For jpeg at
// 24 bits the match is the 8-bit grey entry 87, but the result is entry 88.
const KitSaveFileType* KitFindSaveFileTypeForExtension(const QString& extension, int bitsPerPixel, int entryMask)
{
    if (extension.isEmpty())
        return nullptr;
    for (const KitSaveFileType& t : KitSaveFileTypes())
        if (Offered(entryMask, t.format) && KitSaveFileTypeTakesExtension(t, extension))
            return KitFindSaveFileType(t.format, bitsPerPixel, entryMask);
    return nullptr;
}

// Lets other code apply the same mask rule as the searches above.
bool kitdlg::Offers(int entryMask, int format) { return Offered(entryMask, format); }

namespace kitdlg {

// A runner takes the place of exec altogether, and its return value is passed on as the dialog
// code.
int Run(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}

// The dialog's own callback wins over the process-wide one. With neither set, the request is
// dropped.
void Help(const KitHelpCallback& given, int helpId)
{
    if (given)
        given(helpId);
    else if (HelpCallback())
        HelpCallback()(helpId);
}

QDialogButtonBox* AddButtons(QDialog& dialog, const KitHelpCallback& help, int helpId, bool okCancel)
{
    auto* box = new QDialogButtonBox(&dialog);
    if (okCancel) {
        box->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Only Cancel is wired here. The caller has to connect the accepted signal of the returned
        // box itself for Ok to have an effect.
        QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    }
    QPushButton* helpButton = box->addButton(QDialogButtonBox::Help);
    // A copy: the caller's callback may not outlive the call that made the dialog.
    QObject::connect(helpButton, &QPushButton::clicked, &dialog, [help, helpId] { Help(help, helpId); });
    return box;
}

QFileDialog* NewFileBrowser(QDialog& dialog, QFileDialog::AcceptMode mode)
{
    auto* files = new QFileDialog(&dialog);
    // A QFileDialog is normally a window of its own, even with a parent. The plain widget flag
    // lets it sit inside the dialog's layout, and a native dialog could not be embedded that way.
    files->setWindowFlags(Qt::Widget);
    files->setOption(QFileDialog::DontUseNativeDialog);
    files->setAcceptMode(mode);
    // Cancel in the embedded browser would otherwise close only the browser and leave the outer
    // dialog open. Acceptance is not connected here, so that is left to the caller.
    QObject::connect(files, &QDialog::rejected, &dialog, &QDialog::reject);
    return files;
}

void LayOutBrowser(QDialog& dialog, QFileDialog* files, QBoxLayout* side, const KitHelpCallback& help, int helpId)
{
    // The stretch goes in after the caller's own items and pushes them to the top of the side
    // column.
    side->addStretch();
    auto* top = new QHBoxLayout;
    // Stretch factor 1 gives the browser the spare width, while the side column keeps its natural
    // size.
    top->addWidget(files, 1);
    top->addLayout(side);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(top);
    // Only a Help button is added, because the browser brings its own accept and cancel buttons.
    layout->addWidget(AddButtons(dialog, help, helpId, false));
}

// Any code other than Accepted counts as a cancelled dialog, including other values from a custom
// runner.
int Result(int dialogCode) { return dialogCode == QDialog::Accepted ? kit::Ok : kit::ErrDialogCancelled; }

} // namespace kitdlg
