/*
 * Embeds a file browser in a dialog and shows a description, a page choice and a thumbnail for the
 * file it points at, each present only if its flag is set. Moving the selection runs Inspect,
 * which refreshes these side widgets and remembers the path. Accepting in the browser runs
 * OnChosen, which describes the chosen page again and either keeps the dialog open with a message
 * or stores the path and description and accepts. The entry function copies the stored results to
 * the caller's record only after that.
 */
#include "KitDlgOpenFile.h"

#include "KitDlgCommon.h"
#include "KitPaint.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int PreviewSide = 160;
// Larger files are not decoded just to be previewed.
constexpr std::int64_t PreviewMaxPixels = 16'000'000;

// Several format codes share one name, such as the four BMP variants. The TIFF codes are tested as
// a range in the default branch, so a code that falls between FormatTiff and FormatTiffDeflate is
// named TIF unless it has its own case; the rest become "Image".
QString FormatName(int format)
{
    switch (format) {
    case kit::FormatPcx: return QStringLiteral("PCX");
    case kit::FormatGif: return QStringLiteral("GIF");
    case kit::FormatTga: return QStringLiteral("TGA");
    case kit::FormatBmp: case kit::FormatBmpRle: case kit::FormatOs2Bmp: case kit::FormatOs2Bmp2: return QStringLiteral("BMP");
    case kit::FormatJpeg: return QStringLiteral("JPEG");
    case kit::FormatPng: return QStringLiteral("PNG");
    case kit::FormatPsd: return QStringLiteral("PhotoShop PSD");
    case kit::FormatSun: return QStringLiteral("SUN Raster");
    case kit::FormatPict: return QStringLiteral("Mac PICTURE");
    case kit::FormatIco: return QStringLiteral("Win Icon");
    case kit::FormatCur: return QStringLiteral("Win Cursor");
    case kit::FormatCals: return QStringLiteral("CALS");
    case kit::FormatPhotoCd: return QStringLiteral("Photo CD");
    case kit::FormatWmf: return QStringLiteral("Win Metafile");
    case kit::FormatWpg: return QStringLiteral("WordPerfect");
    case kit::FormatMacPaint: return QStringLiteral("MacPaint");
    case kit::FormatDicomGray: case kit::FormatDicomColor: return QStringLiteral("DICOM");
    default: return format >= kit::FormatTiff && format <= kit::FormatTiffDeflate ? QStringLiteral("TIF")
                                                                              : QStringLiteral("Image");
    }
}

// Reads the description of one page without changing the kit's file options.
int DescribePage(const QString& path, int page, KitFileInfo& info)
{
    // The page to describe can only be passed through the kit's shared file options, so they are
    // saved, changed for this one call and put back whether or not it succeeds. Returning before
    // the restore would leave later reads on the wrong page.
    KitFileOptions saved;
    KitGetFileOptions(saved);
    KitFileOptions asking = saved;
    asking.page = page;
    KitSetFileOptions(asking);
    const int rc = KitGetFileInfo(path, info);
    KitSetFileOptions(saved);
    return rc;
}

} // namespace

QString CKitOpenFileDialog::NameFilter(const KitFileType& type)
{
    // Kit patterns are separated by semicolons and Qt's by spaces: "*.tif; *.tiff" under the name
    // TIF becomes "TIF (*.tif *.tiff)". Empty parts are dropped.
    QStringList patterns = type.pattern.split(u';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
        p = p.trimmed();
        // "*.*" means every file, also those without a dot.
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
    }
    return QStringLiteral("%1 (%2)").arg(type.name, patterns.join(u' '));
}

CKitOpenFileDialog::CKitOpenFileDialog(QWidget* parent, const KitOpenFileRecord& record, int flags,
                                       const KitHelpCallback& help)
    : QDialog(parent), m_flags(flags)
{
    setWindowTitle(record.title.isEmpty() ? QStringLiteral("Open") : record.title);
    m_files = kitdlg::NewFileBrowser(*this, QFileDialog::AcceptOpen);
    m_files->setFileMode(QFileDialog::ExistingFile);
    // The filters keep the order of record.fileTypes, so a position in m_filters is also the file
    // type index returned to the caller.
    for (const KitFileType& t : record.fileTypes)
        m_filters << NameFilter(t);
    if (!m_filters.isEmpty()) {
        m_files->setNameFilters(m_filters);
        m_typeIndex = std::clamp(record.fileTypeIndex, 0, int(m_filters.size()) - 1);
        m_files->selectNameFilter(m_filters[m_typeIndex]);
    }
    // A full path in an existing folder decides the starting directory by itself. Otherwise the
    // initial directory applies, if there is one, and the name is only proposed within the
    // browser.
    const QFileInfo proposed(record.fileName);
    if (!record.fileName.isEmpty() && proposed.isAbsolute() && proposed.dir().exists()) {
        m_files->setDirectory(proposed.absolutePath());
        m_files->selectFile(proposed.fileName());
    } else {
        if (!record.initialDirectory.isEmpty())
            m_files->setDirectory(record.initialDirectory);
        if (!record.fileName.isEmpty())
            m_files->selectFile(record.fileName);
    }

    auto* side = new QVBoxLayout;
    if (flags & kit::OpenShowInfo) {
        m_infoLabel = new QLabel(this);
        m_infoLabel->setMinimumWidth(PreviewSide);
        side->addWidget(m_infoLabel);
    }
    if (flags & kit::OpenPageChoice) {
        m_page = new QSpinBox(this);
        m_page->setRange(1, 1);
        m_pageCount = new QLabel(this);
        auto* form = new QFormLayout;
        auto* row = new QHBoxLayout;
        row->addWidget(m_page);
        row->addWidget(m_pageCount);
        auto* label = new QLabel(QStringLiteral("&Page:"), this);
        label->setBuddy(m_page);
        form->addRow(label, row);
        side->addLayout(form);
    }
    if (flags & kit::OpenPreview) {
        m_preview = new QCheckBox(QStringLiteral("Pre&view"), this);
        m_previewImage = new QLabel(this);
        m_previewImage->setFixedSize(PreviewSide, PreviewSide);
        m_previewImage->setAlignment(Qt::AlignCenter);
        side->addWidget(m_preview);
        side->addWidget(m_previewImage);
        connect(m_preview, &QCheckBox::toggled, this, &CKitOpenFileDialog::ShowPreview);
    }
    // Created whatever the flags are, unlike the widgets above, so Problem, Inspect and OnChosen
    // use it without a null check.
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    side->addWidget(m_problem);
    kitdlg::LayOutBrowser(*this, m_files, side, help, kit::HelpOpenFile);

    connect(m_files, &QFileDialog::currentChanged, this, &CKitOpenFileDialog::Inspect);
    // A filter text that is not in the list gives -1, which is stored as index 0.
    connect(m_files, &QFileDialog::filterSelected, this,
            [this](const QString& filter) { m_typeIndex = std::max(0, int(m_filters.indexOf(filter))); });
    // The browser is a dialog of its own, so its acceptance does not close this one; OnChosen
    // decides that.
    connect(m_files, &QDialog::accepted, this, &CKitOpenFileDialog::OnChosen);
}

QString CKitOpenFileDialog::InfoText() const { return m_infoLabel ? m_infoLabel->text() : QString(); }
QString CKitOpenFileDialog::Problem() const { return m_problem->text(); }
int CKitOpenFileDialog::ChosenPage() const { return m_page ? m_page->value() : 1; }

// Runs for each new selection, folders included. Anything that is not a readable image blanks the
// description and leaves a disabled page box at 1 of 1. The details shown are those of page 1, and
// the page choice returns to 1.
void CKitOpenFileDialog::Inspect(const QString& path)
{
    m_current = path;
    m_problem->clear();
    KitFileInfo info;
    const bool known = QFileInfo(path).isFile() && DescribePage(path, 1, info) == kit::Ok;
    if (m_infoLabel)
        m_infoLabel->setText(known ? QStringLiteral("%1 x %2\n%3 bits per pixel\n%4\n%5 page(s)")
                                         .arg(info.width).arg(info.height).arg(info.bitsPerPixel)
                                         .arg(FormatName(info.format)).arg(std::max(1, info.pageCount))
                                   : QString());
    if (m_page) {
        // A page count below 1 is treated as one page, which keeps the range valid.
        m_page->setRange(1, known ? std::max(1, info.pageCount) : 1);
        m_page->setValue(1);
        m_page->setEnabled(known && info.pageCount > 1);
        m_pageCount->setText(known ? QStringLiteral("of %1").arg(std::max(1, info.pageCount)) : QString());
    }
    ShowPreview();
}

// Clears the old picture first, so each early return leaves an empty preview rather than that of
// another file. Called both for a new selection and when the check box is toggled.
void CKitOpenFileDialog::ShowPreview()
{
    if (!m_previewImage)
        return;
    m_previewImage->clear();
    if (!m_preview->isChecked() || m_current.isEmpty())
        return;
    KitFileInfo info;
    // The size is checked from the description before anything is decoded. The product is taken in
    // 64 bits, since 50,000 x 50,000 already exceeds a 32-bit int.
    if (DescribePage(m_current, 1, info) != kit::Ok || std::int64_t(info.width) * info.height > PreviewMaxPixels)
        return;
    KitBitmap bitmap;
    QImage image;
    if (KitLoadFile(m_current, bitmap, 0, kit::OrderBgr, 0) != kit::Ok || KitConvertToDDB(&bitmap, &image) != kit::Ok)
        return;
    m_previewImage->setPixmap(
        QPixmap::fromImage(image.scaled(PreviewSide, PreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void CKitOpenFileDialog::OnChosen()
{
    // An empty selection yields an empty path, which is reported below as ErrFileName.
    const QString path = m_files->selectedFiles().value(0);
    // This must come before ChosenPage is read, or a page picked for the previous file would be
    // applied to this one.
    if (path != m_current)
        Inspect(path); // typed, not pointed at: its page choice starts afresh
    KitFileInfo info;
    const int rc = path.isEmpty() ? kit::ErrFileName : DescribePage(path, ChosenPage(), info);
    // Only OpenMustExist or OpenFillInfo makes a failed description block the choice. With
    // neither, a path that cannot be read is accepted too, so a caller may receive the name of a
    // file that does not exist.
    if ((m_flags & (kit::OpenMustExist | kit::OpenFillInfo)) && rc != kit::Ok) {
        // The browser hid itself on accepting; the choice stands open again.
        m_problem->setText(rc == kit::ErrFileNotFound ? QStringLiteral("The file does not exist.")
                                                      : QStringLiteral("The file is not an image of a known format."));
        m_files->show();
        return;
    }
    m_chosen = path;
    m_info = info;
    accept();
}

int KitDlgOpenFile(QWidget* parent, KitOpenFileRecord& record, KitFileInfo* info, int flags,
                   const KitHelpCallback& help)
{
    CKitOpenFileDialog dialog(parent, record, flags, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    // An accepted dialog without a path counts as cancelled, and the record is left as it was.
    if (rc != kit::Ok || dialog.ChosenPath().isEmpty())
        return kit::ErrDialogCancelled;
    record.fileName = dialog.ChosenPath();
    record.page = dialog.ChosenPage();
    record.fileTypeIndex = dialog.ChosenTypeIndex();
    // The description is handed over only if OpenFillInfo was set, because that flag also makes
    // OnChosen insist on a successful read.
    if (info && (flags & kit::OpenFillInfo))
        *info = dialog.ChosenInfo();
    return kit::Ok;
}
