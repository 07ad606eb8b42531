/*
 * Lets the user set one image value with a number box and a slider that follow each other,
 * optionally with a live preview. A table entry picked from the option word supplies the title,
 * label, range, decimals and preview operation. The slider works in the caller's integer units and
 * the box in displayed units, with ChosenValue() converting back. The caller's bitmap is not given
 * the change here; OK just returns the number.
 */
#include "KitDlgChangeValue.h"

#include "KitDlgCommon.h"
#include "KitDlgPreview.h"
#include "KitProcess.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The previews apply what the program's commands will: saturation in whole percent.
const CKitChangeValueDialog::Kind kKinds[] = {
    {kit::ChangeBrightness, "Brightness", "&Brightness change (%):", -1000, 1000, 1,
     [](KitBitmap* b, int v) { return KitChangeBrightness(b, int(v * 0.1) * 10); }},
    {kit::ChangeContrast, "Contrast", "&Contrast change (%):", -1000, 1000, 1,
     [](KitBitmap* b, int v) { return KitChangeContrast(b, int(v * 0.1) * 10); }},
    {kit::ChangeHue, "Hue", "&Hue change (degrees):", -180, 180, 0,
     [](KitBitmap* b, int v) { return KitChangeHue(b, v); }},
    {kit::ChangeSaturation, "Saturation", "&Saturation change (%):", -1000, 1000, 1,
     [](KitBitmap* b, int v) { return KitChangeSaturation(b, v / 10 * 10); }},
    {kit::ChangeHalftone, "Halftone", "Screen &angle (degrees):", 0, 900, 1,
     [](KitBitmap* b, int v) { return KitHalftoneBitmap(b, kit::HalftoneScreen, v * 10); }},
};

} // namespace

// Finds the table entry for the option word, ignoring bits such as DialogPreview that belong to no
// kind. No match gives null, and so do two: ChangeBrightness | ChangeContrast (0x0006) is refused.
// The entry lies in a static table, so the pointer stays valid.
const CKitChangeValueDialog::Kind* CKitChangeValueDialog::KindOf(int options)
{
    const Kind* found = nullptr;
    for (const Kind& k : kKinds)
        if (options & k.option) {
            if (found)
                return nullptr; // one value at a time
            found = &k;
        }
    return found;
}

CKitChangeValueDialog::CKitChangeValueDialog(QWidget* parent, const KitBitmap* bitmap, const Kind& kind, int value,
                                             int options, const KitHelpCallback& help)
    : QDialog(parent), m_kind(kind)
{
    setWindowTitle(QString::fromLatin1(kind.title));
    // Stored units per displayed unit: with one decimal it is 10, so a stored 255 shows as 25.5;
    // hue has no decimals and a unit of 1.
    const double unit = std::pow(10.0, kind.decimals);
    m_value = new QDoubleSpinBox(this);
    m_value->setDecimals(kind.decimals);
    m_value->setRange(kind.minimum / unit, kind.maximum / unit);
    m_value->setSingleStep(1.0);
    // A proposal outside the range is clamped, and OK returns the clamped number: a brightness of
    // 1500 comes back as 1000.
    m_value->setValue(std::clamp(value, kind.minimum, kind.maximum) / unit);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(kind.minimum, kind.maximum);
    // A page step moves ten displayed units, which is 100 slider steps for a percentage and 10 for
    // hue.
    m_slider->setPageStep(int(10 * unit));
    m_slider->setValue(ChosenValue());
    auto* form = new QFormLayout;
    form->addRow(QString::fromLatin1(kind.label), m_value);
    form->addRow(QString(), m_slider);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (options & kit::DialogPreview) {
        m_preview = CKitPreview::AddTo(this, layout, bitmap);
    }
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, kit::HelpChangeValue);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The controls are connected after their starting values are set, so construction sets off no
    // updates. The box leads: its change moves the slider and redraws the preview.
    connect(m_value, &QDoubleSpinBox::valueChanged, this, [this] {
        m_slider->setValue(ChosenValue());
        ShowPreview();
    });
    // A dragged slider changes the box, whose handler sets the slider to the value it already has,
    // which emits nothing, so the preview is drawn once. When the box moved the slider, the values
    // agree and the exchange stops here.
    connect(m_slider, &QSlider::valueChanged, this, [this, unit](int v) {
        if (v != ChosenValue())
            m_value->setValue(v / unit);
    });
    ShowPreview();
}

int CKitChangeValueDialog::ChosenValue() const
{
    // Rounds instead of truncating, because a decimal such as 25.3 has no exact binary form and
    // the product may fall just below the whole number.
    return int(std::lround(m_value->value() * std::pow(10.0, m_kind.decimals)));
}

void CKitChangeValueDialog::ShowPreview()
{
    if (m_preview) {
        // The preview can be coarser than the result: a brightness of 255 is previewed as 250,
        // since that operation drops the tenths, while OK returns 255.
        const int v = ChosenValue();
        m_preview->Show([this, v](KitBitmap* b) { return m_kind.apply(b, v); });
    }
}

int KitDlgChangeValue(QWidget* parent, const KitBitmap* bitmap, int* value, int* second, int options,
                      const KitHelpCallback& help)
{
    // `second` must not be null although it is neither read nor changed here.
    const CKitChangeValueDialog::Kind* kind = CKitChangeValueDialog::KindOf(options);
    if (!value || !second || !kind)
        return kit::ErrBadParameter;
    CKitChangeValueDialog dialog(parent, bitmap, *kind, *value, options, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    if (rc == kit::Ok)
        *value = dialog.ChosenValue();
    return rc;
}
