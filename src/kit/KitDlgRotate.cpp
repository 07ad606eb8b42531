/*
 * Asks for a rotation angle and, as the option word allows, a fill colour and whether the image
 * grows to hold the result. Angles are shown in degrees but exchanged with the caller and the kit
 * in hundredths. Changing the angle or the enlarge box recomputes the size shown under the form,
 * while the colour button opens a nested colour dialog. The caller's three values are written back
 * only on acceptance.
 */
#include "KitDlgRotate.h"

#include "Kit.h"
#include "KitDlgCommon.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

CKitRotateDialog::CKitRotateDialog(QWidget* parent, const KitBitmap* bitmap, int angle, int flags, KitColorRef fill,
                                   int options, const KitHelpCallback& help)
    : QDialog(parent), m_fill(fill & 0xFFFFFF), m_flags(flags)
{
    setWindowTitle(QStringLiteral("Rotate"));
    // Unless RotateOptionsGiven is set, the other option bits are ignored and both choices are
    // offered.
    const bool given = (options & kit::RotateOptionsGiven) != 0;
    const bool offerResize = !given || (options & kit::RotateOptionResize);
    const bool offerFill = !given || (options & kit::RotateOptionFill);
    if (bitmap && bitmap->width > 0 && bitmap->height > 0) {
        m_width = bitmap->width;
        m_height = bitmap->height;
    }

    auto* form = new QFormLayout;
    m_angle = new QDoubleSpinBox(this);
    m_angle->setRange(-360.0, 360.0);
    m_angle->setDecimals(2);
    m_angle->setSuffix(QStringLiteral(" degrees"));
    // Whole turns are removed with the sign kept: 45000 becomes 90.00 degrees and -45000 becomes
    // -90.00, both within the box's range.
    m_angle->setValue((angle % 36000) / 100.0);
    m_angle->setGroupSeparatorShown(false);
    form->addRow(QStringLiteral("&Angle (clockwise):"), m_angle);
    if (offerFill) {
        m_fillButton = new QPushButton(this);
        form->addRow(QStringLiteral("&Fill colour:"), m_fillButton);
        connect(m_fillButton, &QPushButton::clicked, this, &CKitRotateDialog::ChooseFill);
        ShowFill();
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (offerResize) {
        m_resize = new QCheckBox(QStringLiteral("&Enlarge the image to hold all of it"), this);
        m_resize->setChecked((flags & kit::RotateResize) != 0);
        layout->addWidget(m_resize);
        connect(m_resize, &QCheckBox::toggled, this, &CKitRotateDialog::ShowNewSize);
    }
    m_newSize = new QLabel(this);
    layout->addWidget(m_newSize);
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, kit::HelpRotate);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_angle, &QDoubleSpinBox::valueChanged, this, &CKitRotateDialog::ShowNewSize);
    // Called last, because it needs m_newSize and reads the angle and enlarge boxes.
    ShowNewSize();
}

// Rounded so that a binary fraction just below a hundredth is not cut to the one before.
int CKitRotateDialog::ChosenAngle() const { return int(std::lround(m_angle->value() * 100.0)); }

int CKitRotateDialog::ChosenFlags() const
{
    // When the enlarge choice was not offered, the caller's flags come back unchanged; otherwise
    // only the RotateResize bit is replaced.
    if (!m_resize)
        return m_flags;
    return m_resize->isChecked() ? (m_flags | kit::RotateResize) : (m_flags & ~kit::RotateResize);
}

QString CKitRotateDialog::NewSizeText() const { return m_newSize->text(); }

void CKitRotateDialog::ChooseFill()
{
    QColorDialog colors(QColor(KitRed(m_fill), KitGreen(m_fill), KitBlue(m_fill)), this);
    // Goes through the same runner as the main dialogs. Cancelling keeps the previous colour.
    if (kitdlg::Run(colors) != QDialog::Accepted)
        return;
    const QColor c = colors.selectedColor();
    m_fill = KitRgb(c.red(), c.green(), c.blue());
    ShowFill();
}

// Needs m_fillButton, which exists only if the fill choice is offered; both callers run only in
// that case.
void CKitRotateDialog::ShowFill()
{
    m_fillButton->setText(QStringLiteral("%1, %2, %3").arg(KitRed(m_fill)).arg(KitGreen(m_fill)).arg(KitBlue(m_fill)));
    QPixmap swatch(16, 16);
    swatch.fill(QColor(KitRed(m_fill), KitGreen(m_fill), KitBlue(m_fill)));
    m_fillButton->setIcon(QIcon(swatch));
}

void CKitRotateDialog::ShowNewSize()
{
    if (m_width <= 0) {
        m_newSize->clear();
        return;
    }
    // Starts from the unrotated size, which is what the label shows if the call leaves the values
    // alone.
    int w = m_width, h = m_height;
    KitRotatedSize(m_width, m_height, ChosenAngle(), ChosenFlags(), &w, &h);
    m_newSize->setText(QStringLiteral("New size: %1 x %2").arg(w).arg(h));
}

int KitDlgRotate(QWidget* parent, const KitBitmap* bitmap, int* angle, int* flags, KitColorRef* fill, int options,
                 const KitHelpCallback& help)
{
    if (!angle || !flags || !fill)
        return kit::ErrBadParameter;
    CKitRotateDialog dialog(parent, bitmap, *angle, *flags, *fill, options, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    // The fill is returned even when its button was not offered; it is then the caller's own value
    // reduced to its low 24 bits.
    if (rc == kit::Ok) {
        *angle = dialog.ChosenAngle();
        *flags = dialog.ChosenFlags();
        *fill = dialog.ChosenFill();
    }
    return rc;
}
