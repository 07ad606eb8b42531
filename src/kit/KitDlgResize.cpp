/*
 * Asks for a new width and height and can tie the two to the proportions of the original. A change
 * in either spin box runs Follow, which recomputes the other one while the aspect box is ticked.
 * OK goes through TryAccept, which refuses a size the kit cannot make and leaves the dialog open
 * with the reason. The same dialog serves resizing and resampling, which differ here only in title
 * and help topic.
 */
#include "KitDlgResize.h"

#include "Kit.h"
#include "KitDlgCommon.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CKitResizeDialog::CKitResizeDialog(QWidget* parent, const KitBitmap* bitmap, int width, int height, int mode,
                                   const KitHelpCallback& help)
    : QDialog(parent)
{
    const bool resample = mode == kit::ResizeModeResample;
    setWindowTitle(resample ? QStringLiteral("Resample") : QStringLiteral("Resize"));
    const bool hasBitmap = bitmap && bitmap->width > 0 && bitmap->height > 0;
    // The base size is the reference for the aspect ratio. Without a usable bitmap the proposed
    // size takes its place, raised to at least 1 because Follow divides by it.
    m_baseWidth = hasBitmap ? bitmap->width : std::max(1, width);
    m_baseHeight = hasBitmap ? bitmap->height : std::max(1, height);
    if (hasBitmap)
        m_bitsPerPixel = bitmap->bitsPerPixel;

    auto* form = new QFormLayout;
    if (hasBitmap)
        form->addRow(QStringLiteral("Original size:"),
                     new QLabel(QStringLiteral("%1 x %2").arg(bitmap->width).arg(bitmap->height), this));
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    for (QSpinBox* box : {m_width, m_height}) {
        box->setRange(1, kit::MaxDimension);
        box->setGroupSeparatorShown(false);
    }
    m_width->setValue(std::clamp(width, 1, kit::MaxDimension));
    m_height->setValue(std::clamp(height, 1, kit::MaxDimension));
    form->addRow(QStringLiteral("&Width:"), m_width);
    form->addRow(QStringLiteral("&Height:"), m_height);
    // Starts ticked only if the proposal already has the base proportions, compared by
    // cross-multiplying in 64 bits instead of dividing. For 800 x 600, a proposal of 400 x 300
    // gives 240,000 on both sides and ticks it; 401 x 300 does not.
    m_keepAspect = new QCheckBox(QStringLiteral("&Keep aspect ratio"), this);
    // Ticking it only binds later changes; the proposal stays as given.
    m_keepAspect->setChecked(m_width->value() * std::int64_t(m_baseHeight) == m_height->value() * std::int64_t(m_baseWidth));
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_keepAspect);
    layout->addWidget(m_problem);
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, resample ? kit::HelpResample : kit::HelpResize);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CKitResizeDialog::TryAccept);
    // Connected after the initial values are set, so that filling one box does not alter the
    // other.
    connect(m_width, &QSpinBox::valueChanged, this, [this] { Follow(true); });
    connect(m_height, &QSpinBox::valueChanged, this, [this] { Follow(false); });
}

QString CKitResizeDialog::Problem() const { return m_problem->text(); }
int CKitResizeDialog::ChosenWidth() const { return m_width->value(); }
int CKitResizeDialog::ChosenHeight() const { return m_height->value(); }

void CKitResizeDialog::Follow(bool widthChanged)
{
    // Cleared before the early return, since an earlier refusal no longer applies to a changed
    // size.
    m_problem->clear();
    if (m_following || !m_keepAspect->isChecked())
        return;
    // Setting the other box emits its signal at once and re-enters this method. Without the guard,
    // rounding would change what was typed: at 1000 x 300, width 5 gives height 2, which would
    // turn the width into 7.
    m_following = true;
    if (widthChanged) {
        const double h = std::round(double(m_width->value()) * m_baseHeight / m_baseWidth);
        // Clamped while still a double, before the conversion to int. At 1000 x 300 a width of 1
        // rounds to height 0 and becomes 1, so at the limits the ratio gives way.
        m_height->setValue(int(std::clamp(h, 1.0, double(kit::MaxDimension))));
    } else {
        const double w = std::round(double(m_height->value()) * m_baseWidth / m_baseHeight);
        m_width->setValue(int(std::clamp(w, 1.0, double(kit::MaxDimension))));
    }
    m_following = false;
}

void CKitResizeDialog::TryAccept()
{
    // The depth matters because it affects the memory needed; it is the bitmap's own, or 24 bits
    // without one.
    const int rc = KitCheckSize(m_width->value(), m_height->value(), m_bitsPerPixel);
    if (rc != kit::Ok) {
        m_problem->setText(rc == kit::ErrMemory ? QStringLiteral("An image of this size needs more memory than can be had.")
                                                : QStringLiteral("This size is not possible."));
        return;
    }
    accept();
}

int KitDlgResize(QWidget* parent, const KitBitmap* bitmap, int* width, int* height, int mode,
                 const KitHelpCallback& help)
{
    if (!width || !height || (mode != kit::ResizeModeResize && mode != kit::ResizeModeResample))
        return kit::ErrBadParameter;
    CKitResizeDialog dialog(parent, bitmap, *width, *height, mode, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    // A cancelled dialog leaves the caller's width and height untouched.
    if (rc == kit::Ok) {
        *width = dialog.ChosenWidth();
        *height = dialog.ChosenHeight();
    }
    return rc;
}
