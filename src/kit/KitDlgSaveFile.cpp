/*
 * Runs a save dialog built around a file browser and puts the chosen path, type and options into
 * the caller's record. The constructor fills two parallel lists, the offered types and their
 * filter strings, and one index serves both. A change of type goes through TypeChanged, which sets
 * the suffix, the depth label and which options are enabled. When the browser is accepted,
 * OnChosen settles the type from the typed extension before the dialog closes. The record is
 * written only after that, so a cancelled dialog leaves it as it was.
 */
#include "KitDlgSaveFile.h"

#include "KitDlgCommon.h"
#include "KitFile.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// "*.tif" gives "tif". A pattern that does not begin with "*." gives an empty string, which makes
// TypeChanged fall back to the record's default extension.
QString Extension(const KitSaveFileType& type)
{
    const QString pattern = QString::fromLatin1(type.pattern);
    return pattern.startsWith(QLatin1String("*.")) ? pattern.mid(2) : QString();
}

} // namespace

QString CKitSaveFileDialog::NameFilter(const KitSaveFileType& type)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(type.name), QString::fromLatin1(type.pattern));
}

CKitSaveFileDialog::CKitSaveFileDialog(QWidget* parent, const KitSaveFileRecord& record, int flags, int entryMask,
                                       const KitHelpCallback& help)
    : QDialog(parent), m_entryMask(entryMask), m_defaultExtension(record.defaultExtension)
{
    setWindowTitle(record.title.isEmpty() ? QStringLiteral("Save As") : record.title);
    // Both lists grow together, so position i means the same type in each. The pointers refer to
    // the elements of the kit's own list, which has to outlive the dialog.
    for (const KitSaveFileType& t : KitSaveFileTypes())
        if (kitdlg::Offers(entryMask, t.format)) {
            m_offered.push_back(&t);
            m_filters << NameFilter(t);
        }

    m_files = kitdlg::NewFileBrowser(*this, QFileDialog::AcceptSave);
    m_files->setFileMode(QFileDialog::AnyFile);
    m_files->setNameFilters(m_filters);
    const QFileInfo proposed(record.fileName);
    // The folder of the proposed name wins over the initial directory, but only when the path is
    // absolute and the folder exists.
    if (proposed.isAbsolute() && proposed.dir().exists())
        m_files->setDirectory(proposed.absolutePath());
    else if (!record.initialDirectory.isEmpty())
        m_files->setDirectory(record.initialDirectory);
    if (!record.fileName.isEmpty())
        m_files->selectFile(proposed.fileName());

    auto* form = new QFormLayout;
    m_depth = new QLabel(this);
    form->addRow(QStringLiteral("Bits per pixel:"), m_depth);
    if (flags & kit::SaveShowQuality) {
        m_quality = new QSpinBox(this);
        m_quality->setRange(2, 255);
        m_quality->setValue(std::clamp(record.options.quality, 2, 255));
        m_quality->setToolTip(QStringLiteral("2 keeps the most detail, 255 makes the smallest file"));
        form->addRow(QStringLiteral("&Quality factor:"), m_quality);
    }
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    if (flags & kit::SaveShowPage) {
        m_page = new QCheckBox(QStringLiteral("&Append as a new page"), this);
        m_page->setChecked(record.options.pageChoice != 0);
        side->addWidget(m_page);
    }
    if (flags & kit::SaveShowInterlace) {
        m_interlace = new QCheckBox(QStringLiteral("&Interlaced"), this);
        m_interlace->setChecked(record.options.formatFlag != 0);
        side->addWidget(m_interlace);
    }
    kitdlg::LayOutBrowser(*this, m_files, side, help, kit::HelpSaveFile);

    connect(m_files, &QFileDialog::filterSelected, this, &CKitSaveFileDialog::TypeChanged);
    connect(m_files, &QDialog::accepted, this, &CKitSaveFileDialog::OnChosen);
    // This comes after all the controls are made because TypeChanged writes to them. An entry that
    // is not offered falls back to the first type in the list.
    if (!SelectEntry(record.fileTypeEntry) && !m_offered.empty())
        SelectEntry(m_offered.front()->entry);
}

const KitSaveFileType* CKitSaveFileDialog::CurrentType() const
{
    // The bounds test also covers an empty list, where m_current is 0 and the result is null.
    return m_current >= 0 && m_current < int(m_offered.size()) ? m_offered[std::size_t(m_current)] : nullptr;
}

bool CKitSaveFileDialog::SelectEntry(int entry)
{
    for (std::size_t i = 0; i < m_offered.size(); ++i)
        if (m_offered[i]->entry == entry) {
            m_files->selectNameFilter(m_filters[int(i)]);
            // The browser's filterSelected signal reports the user's choices, so a selection made
            // from code updates the dependent controls itself.
            TypeChanged(m_filters[int(i)]);
            return true;
        }
    return false;
}

void CKitSaveFileDialog::TypeChanged(const QString& filter)
{
    // An unknown filter gives -1, which becomes the first type. The text is the key here, so
    // offered types need different filter texts to be told apart.
    m_current = std::max(0, int(m_filters.indexOf(filter)));
    const KitSaveFileType* type = CurrentType();
    if (!type)
        return;
    const QString extension = Extension(*type);
    m_files->setDefaultSuffix(extension.isEmpty() ? m_defaultExtension : extension);
    m_depth->setText(QString::number(type->bitsPerPixel));
    if (m_quality)
        m_quality->setEnabled(type->lossy);
    if (m_page)
        m_page->setEnabled(type->pages);
    if (m_interlace)
        m_interlace->setEnabled(type->format == kit::FormatGif);
}

KitSaveOptions CKitSaveFileDialog::ChosenOptions(const KitSaveOptions& given) const
{
    // Starting from the given options carries over the fields this dialog does not touch. Quality
    // keeps its given value for a lossless type, while the page and interlace choices become 0
    // when their box is absent or does not apply.
    KitSaveOptions o = given;
    if (const KitSaveFileType* type = CurrentType()) {
        o.format = type->format;
        o.bitsPerPixel = type->bitsPerPixel;
        if (m_quality && type->lossy)
            o.quality = m_quality->value();
        // Choices a type cannot carry are not passed on.
        o.pageChoice = m_page && type->pages && m_page->isChecked() ? 1 : 0;
        o.formatFlag = m_interlace && type->format == kit::FormatGif && m_interlace->isChecked() ? 1 : 0;
    }
    return o;
}

void CKitSaveFileDialog::OnChosen()
{
    m_chosen = m_files->selectedFiles().value(0);
    if (m_chosen.isEmpty() || !CurrentType()) {
        // The browser has hidden itself on accepting, so it is shown again and this dialog stays
        // open for another try.
        m_files->show();
        return;
    }
    // A typed extension of another format means that format: "x.tif" never holds BMP bytes.
    const QString extension = QFileInfo(m_chosen).suffix();
    const KitSaveFileType* type = CurrentType();
    // The lookup gets the current depth and the entry mask along with the extension. When it finds
    // no type, the chosen type stands and the name stays as typed.
    if (!extension.isEmpty() && !KitSaveFileTypeTakesExtension(*type, extension))
        if (const KitSaveFileType* named = KitFindSaveFileTypeForExtension(extension, type->bitsPerPixel, m_entryMask))
            SelectEntry(named->entry);
    accept();
}

int KitDlgSaveFile(QWidget* parent, KitSaveFileRecord& record, int flags, int entryMask, const KitHelpCallback& help)
{
    CKitSaveFileDialog dialog(parent, record, flags, entryMask, help);
    if (dialog.Offered().empty())
        return kit::ErrBadParameter;
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    // Any result other than Ok is reported as a cancel, and the record has not been touched yet.
    if (rc != kit::Ok || dialog.ChosenPath().isEmpty())
        return kit::ErrDialogCancelled;
    record.fileName = dialog.ChosenPath();
    // CurrentType is not null here: an empty list returned earlier, and the index stays within the
    // list.
    record.fileTypeEntry = dialog.CurrentType()->entry;
    record.options = dialog.ChosenOptions(record.options);
    return kit::Ok;
}
