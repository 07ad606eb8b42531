/*
 * Edits one gamma value through a spin box and a slider that mirror each other, with an optional
 * before-and-after preview. The spin box holds the value and ChosenGamma reads it back in
 * hundredths, the unit of the slider, the preview and the caller. Slider moves are passed to the
 * box, and the box's change signal then updates the slider and the preview. The caller's gamma is
 * replaced only on acceptance.
 */
#include "KitDlgGamma.h"

#include "KitDlgCommon.h"
#include "KitDlgPreview.h"
#include "KitProcess.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

CKitGammaDialog::CKitGammaDialog(QWidget* parent, const KitBitmap* bitmap, int gamma, int options,
                                 const KitHelpCallback& help)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Gamma Correction"));
    m_gamma = new QDoubleSpinBox(this);
    m_gamma->setRange(kit::GammaMin / 100.0, kit::GammaMax / 100.0);
    m_gamma->setDecimals(2);
    m_gamma->setSingleStep(0.05);
    // Clamped in hundredths before dividing, so a proposal outside the range starts at the nearest
    // limit.
    m_gamma->setValue(std::clamp(gamma, kit::GammaMin, kit::GammaMax) / 100.0);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(kit::GammaMin, kit::GammaMax);
    m_slider->setValue(ChosenGamma());
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Gamma:"), m_gamma);
    form->addRow(QString(), m_slider);
    auto* hint = new QLabel(QStringLiteral("Above 1 brightens the mid-tones, below 1 darkens them."), this);
    hint->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    if (options & kit::DialogPreview) {
        m_preview = CKitPreview::AddTo(this, layout, bitmap);
    }
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, kit::HelpGamma);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_gamma, &QDoubleSpinBox::valueChanged, this, [this] {
        m_slider->setValue(ChosenGamma());
        ShowPreview();
    });
    // The comparison ends the round trip: when the box moved the slider, both already agree and
    // nothing is sent back. A drag to 120 sets the box to 1.20, whose own handler redraws the
    // preview once.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (v != ChosenGamma())
            m_gamma->setValue(v / 100.0);
    });
    ShowPreview();
}

// Rounded, not truncated, because decimal fractions are inexact in binary: 1.15 * 100 comes out
// just under 115 and would be cut to 114.
int CKitGammaDialog::ChosenGamma() const { return int(std::lround(m_gamma->value() * 100.0)); }

void CKitGammaDialog::ShowPreview()
{
    if (m_preview) {
        const int gamma = ChosenGamma();
        m_preview->Show([gamma](KitBitmap* b) { return KitGammaCorrect(b, gamma); });
    }
}

int KitDlgGamma(QWidget* parent, const KitBitmap* bitmap, int* gamma, int options, const KitHelpCallback& help)
{
    if (!gamma)
        return kit::ErrBadParameter;
    CKitGammaDialog dialog(parent, bitmap, *gamma, options, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    if (rc == kit::Ok)
        *gamma = dialog.ChosenGamma();
    return rc;
}
