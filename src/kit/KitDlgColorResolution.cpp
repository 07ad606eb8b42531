/*
 * Lets the user pick a new depth and, for paletted results, a palette and a dithering method, and
 * returns the choice as a bit count and a flag word. The depth box is filled from one fixed table
 * filtered by the option word, and its rows are mapped back to that table to find the chosen
 * target. A change in one of the three boxes goes through Follow, which redraws the preview with
 * the same values the caller would receive. The caller's variables are written only when the
 * dialog is accepted.
 */
#include "KitDlgColorResolution.h"

#include "Kit.h"
#include "KitDlgCommon.h"
#include "KitDlgPreview.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

const std::vector<CKitColorResolutionDialog::Target>& CKitColorResolutionDialog::Targets()
{
    static const std::vector<Target> targets = {
        {"1 bit (2 colours)", 1, 0, true},
        {"4 bits (16 colours)", 4, 0, true},
        {"8 bits (256 colours)", 8, 0, true},
        {"16 bits (32,768 colours)", 16, kit::ResColor, true},
        {"24 bits (true colour)", 24, kit::ResColor, false},
        {"32 bits (true colour)", 32, kit::ResColor, false},
        {"4 bits grey (16 levels)", 4, kit::ResGray, false},
        {"8 bits grey (256 levels)", 8, kit::ResGray, false},
        {"12 bits grey (4,096 levels)", 12, kit::ResGray, false},
        {"16 bits grey (65,536 levels)", 16, kit::ResGray, false},
    };
    return targets;
}

CKitColorResolutionDialog::CKitColorResolutionDialog(QWidget* parent, const KitBitmap* bitmap, int options,
                                                     const KitHelpCallback& help)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Change Resolution"));
    m_depth = new QComboBox(this);
    const bool gray = bitmap && KitIsGrayscale(bitmap) == 1;
    const int depth = bitmap ? KitBitsPerPixel(bitmap) : 24;
    int current = -1;
    // Skipped targets make box rows and table indexes differ, so m_offered keeps the table index
    // of each row. Without ColorResOfferColor the first four targets drop out and row 0 stands for
    // Targets()[4], 24 bits.
    for (int i = 0; i < int(Targets().size()); ++i) {
        const Target& t = Targets()[std::size_t(i)];
        if (t.color && !(options & kit::ColorResOfferColor))
            continue;
        // Depth alone is ambiguous at 4, 8 and 16 bits, so greyness has to match too: an 8-bit
        // grey bitmap preselects the grey entry. The single 1-bit target has flags 0, which a grey
        // bitmap would miss without the exception.
        if (t.bitsPerPixel == depth && ((t.flags == kit::ResGray) == gray || depth == 1))
            current = int(m_offered.size());
        m_offered.push_back(i);
        m_depth->addItem(QString::fromLatin1(t.name));
    }
    m_depth->setCurrentIndex(current >= 0 ? current : 0);
    m_palette = new QComboBox(this);
    m_palette->addItem(QStringLiteral("Optimised for the image"), kit::ResOptimizedPalette);
    m_palette->addItem(QStringLiteral("Fixed"), kit::ResFixedPalette);
    m_dither = new QComboBox(this);
    m_dither->addItem(QStringLiteral("None"), 0);
    m_dither->addItem(QStringLiteral("Error diffusion"), kit::ResDitherDiffusion);
    m_dither->addItem(QStringLiteral("Ordered"), kit::ResDitherOrdered);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Resolution:"), m_depth);
    form->addRow(QStringLiteral("&Palette:"), m_palette);
    form->addRow(QStringLiteral("&Dithering:"), m_dither);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    m_preview = CKitPreview::AddTo(this, layout, bitmap);
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, kit::HelpColorResolution);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Connected after the boxes are filled, because Follow reads all three; the call below then
    // sets the first state.
    for (QComboBox* box : {m_depth, m_palette, m_dither})
        connect(box, &QComboBox::currentIndexChanged, this, &CKitColorResolutionDialog::Follow);
    Follow();
}

const CKitColorResolutionDialog::Target& CKitColorResolutionDialog::Chosen() const
{
    // A box without a selection reports -1, which is read as row 0. That row exists whatever the
    // options, since the true-colour and grey targets are not filtered.
    return Targets()[std::size_t(m_offered[std::size_t(std::max(0, m_depth->currentIndex()))])];
}

int CKitColorResolutionDialog::ChosenBitsPerPixel() const { return Chosen().bitsPerPixel; }

int CKitColorResolutionDialog::ChosenFlags() const
{
    const Target& t = Chosen();
    // A target with flags of its own ignores the palette and dither boxes, even though they keep
    // their last selection while disabled.
    if (t.flags)
        return t.flags;
    return m_palette->currentData().toInt() | m_dither->currentData().toInt();
}

void CKitColorResolutionDialog::Follow()
{
    const bool paletted = Chosen().flags == 0;
    m_palette->setEnabled(paletted);
    m_dither->setEnabled(paletted);
    if (!m_preview)
        return;
    const int bpp = ChosenBitsPerPixel(), flags = ChosenFlags();
    // The values are captured by copy, and grey targets go through a different kit call from the
    // colour ones.
    m_preview->Show([bpp, flags](KitBitmap* b) {
        return (flags & kit::ResGray) ? KitGrayScaleBitmap(b, bpp) : KitConvertColorRes(b, b, bpp, flags);
    });
}

int KitDlgColorResolution(QWidget* parent, const KitBitmap* bitmap, int* bitsPerPixel, int* flags, int options,
                          const KitHelpCallback& help)
{
    if (!bitsPerPixel || !flags)
        return kit::ErrBadParameter;
    CKitColorResolutionDialog dialog(parent, bitmap, options, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    if (rc == kit::Ok) {
        *bitsPerPixel = dialog.ChosenBitsPerPixel();
        *flags = dialog.ChosenFlags();
    }
    return rc;
}
