/*
 * Builds a modal dialog that edits a private copy of an annotation's properties and gives it back
 * when the user confirms. The object type decides which groups of controls are created, and a
 * control that was not created stays a null pointer. Colour and font choices go into the copy as
 * soon as their own dialogs are confirmed, while numbers, the line style and check boxes are
 * collected in Accept(). The caller's record is written after OK, so cancelling discards the early
 * colour and font changes as well.
 */
#include "KitDlgAnnProperties.h"

#include "KitDlgCommon.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace kit;

namespace {

// Upper limits of the pixel boxes. A larger stored value is clamped when the dialog opens, so OK
// writes the clamped one even if the user touched nothing: a width of 150 comes back as 100.
constexpr int kMaxWidth = 100;
constexpr int kMaxHead = 500;
constexpr int kMaxMargin = 100;
constexpr int kDefaultPoints = 12;

// The properties keep a colour as a packed int; the channels are taken apart here because QColor
// reads a plain integer in another byte order.
QColor qcolor(int ref) { return QColor(KitRed(KitColorRef(ref)), KitGreen(KitColorRef(ref)), KitBlue(KitColorRef(ref))); }

// "1 pixel", "2 pixels".
QSpinBox* pixelBox(QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // Keeps the unit's grammar in step with the number: 1 gives "1 pixel", while 0 and 2 give
    // "pixels".
    const auto suffix = [box](int v) { box->setSuffix(v == 1 ? QStringLiteral(" pixel") : QStringLiteral(" pixels")); };
    QObject::connect(box, &QSpinBox::valueChanged, box, suffix);
    // valueChanged fires only on a change, so the suffix for the starting value has to be set by
    // hand.
    suffix(box->value());
    return box;
}

// Appends a titled box to the layout and points *form at a new form inside it. The constructor
// reuses one form variable, so rows added after a call land in the newest group.
QGroupBox* group(QVBoxLayout* layout, const QString& title, QFormLayout** form, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    *form = new QFormLayout(box);
    layout->addWidget(box);
    return box;
}

} // namespace

CKitAnnPropertiesDialog::CKitAnnPropertiesDialog(QWidget* parent, const KitAnnProps& props, int type,
                                                 const KitHelpCallback& help)
    : QDialog(parent), m_props(props), m_type(type)
{
    setWindowTitle(QStringLiteral("Annotation Properties"));
    const int groups = KitAnnPropGroups(type);
    // Object types with text also use the line group, where it appears as the border around the
    // text.
    const bool text = groups & AnnGroupText;
    auto* layout = new QVBoxLayout(this);
    QFormLayout* form = nullptr;

    if (groups & AnnGroupLine) {
        group(layout, text ? QStringLiteral("Border") : type == AnnHighlight ? QStringLiteral("Outline") : QStringLiteral("Line"),
              &form, this);
        // The button gets the address of a field in m_props, not in the props argument: the choice
        // must land in the copy that Props() returns.
        m_lineColor = ColorButton(&m_props.common1);
        form->addRow(QStringLiteral("Colo&r:"), m_lineColor);
        m_width = pixelBox(this);
        m_width->setRange(0, kMaxWidth);
        // Qt shows the special text in place of the minimum, so a width of 0 reads "None" and is
        // still stored as 0.
        m_width->setSpecialValueText(QStringLiteral("None"));
        m_width->setValue(std::clamp(props.common2, 0, kMaxWidth));
        form->addRow(QStringLiteral("&Width:"), m_width);
        m_style = new QComboBox(this);
        m_style->addItems({QStringLiteral("Solid"), QStringLiteral("Dashed"), QStringLiteral("Dotted"),
                           QStringLiteral("Dash-dot"), QStringLiteral("Dash-dot-dot")});
        // The list position is the stored style number, 0 for solid to 4 for dash-dot-dot, so the
        // order of the items above must not change. A number outside that range is shown as the
        // nearest end.
        m_style->setCurrentIndex(std::clamp(props.shape3, 0, 4));
        form->addRow(QStringLiteral("&Style:"), m_style);
    }
    if (groups & AnnGroupFill) {
        group(layout, QStringLiteral("Fill"), &form, this);
        m_filled = new QCheckBox(QStringLiteral("&Filled"), this);
        // Just the value 1 counts as filled; Accept() writes back 1 or 0.
        m_filled->setChecked(props.shape2 == 1);
        form->addRow(m_filled);
        m_fillColor = ColorButton(&m_props.shape1);
        form->addRow(QStringLiteral("Fill c&olor:"), m_fillColor);
    }
    if (groups & AnnGroupHighlight) {
        group(layout, QStringLiteral("Highlight"), &form, this);
        // A highlight keeps its colour in shape1, the same field the fill group edits, and shares
        // the fill button's pointer.
        m_fillColor = ColorButton(&m_props.shape1);
        form->addRow(QStringLiteral("Highlight c&olor:"), m_fillColor);
    }
    if (groups & AnnGroupArrow) {
        group(layout, QStringLiteral("Arrow"), &form, this);
        m_head = pixelBox(this);
        m_head->setRange(0, kMaxHead);
        m_head->setSpecialValueText(QStringLiteral("Automatic"));
        // The stored length is a real number but the box holds whole pixels: 7.5 shows as 7, and
        // OK then stores 7. Zero reads "Automatic".
        m_head->setValue(std::clamp(int(props.shapeReal), 0, kMaxHead));
        form->addRow(QStringLiteral("&Head length:"), m_head);
    }
    if (text) {
        group(layout, QStringLiteral("Text"), &form, this);
        m_font = new QPushButton(this);
        connect(m_font, &QPushButton::clicked, this, &CKitAnnPropertiesDialog::ChooseFont);
        // The label is built from m_props and written to m_font, so the button must exist before
        // this call.
        ShowFont();
        form->addRow(QStringLiteral("F&ont:"), m_font);
        m_textColor = ColorButton(&m_props.textInt3);
        form->addRow(QStringLiteral("&Text color:"), m_textColor);
        m_opaque = new QCheckBox(QStringLiteral("Opaque &background"), this);
        // Bold, italic and the other style bits share textInt2 with this one. The check box is
        // merged into the word in Accept(), after any changes made by ChooseFont().
        m_opaque->setChecked(props.textInt2 & AnnTextOpaque);
        form->addRow(m_opaque);
        m_background = ColorButton(&m_props.textInt4);
        form->addRow(QStringLiteral("Backgro&und color:"), m_background);
        m_margin = pixelBox(this);
        m_margin->setRange(0, kMaxMargin);
        m_margin->setValue(std::clamp(int(props.textReal), 0, kMaxMargin));
        form->addRow(QStringLiteral("&Margin:"), m_margin);
    }
    QDialogButtonBox* buttons = kitdlg::AddButtons(*this, help, HelpAnnotationProperties);
    layout->addWidget(buttons);
    // OK goes through Accept() and not straight to QDialog::accept(), otherwise the boxes' values
    // would not reach m_props.
    connect(buttons, &QDialogButtonBox::accepted, this, &CKitAnnPropertiesDialog::Accept);
}

// Makes a button that shows a colour and edits it in place. The click handler keeps the pointer,
// so `color` must outlive the button; the callers pass fields of m_props, which live as long as
// the dialog.
QPushButton* CKitAnnPropertiesDialog::ColorButton(int* color)
{
    auto* button = new QPushButton(this);
    ShowColor(button, *color);
    // KitDlgAnnColor writes through the pointer on OK alone, so after a cancel both the field and
    // the swatch are still right.
    connect(button, &QPushButton::clicked, this, [this, button, color] {
        if (KitDlgAnnColor(this, color) == Ok)
            ShowColor(button, *color);
    });
    return button;
}

void CKitAnnPropertiesDialog::ShowColor(QPushButton* button, int color)
{
    QPixmap swatch(40, 14);
    swatch.fill(qcolor(color));
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    const QColor c = qcolor(color);
    button->setText(QStringLiteral("%1, %2, %3").arg(c.red()).arg(c.green()).arg(c.blue()));
}

// Writes the font into the button's label, using the same fallbacks as ChooseFont(): an empty
// family and a size of zero or less read "DejaVu Sans, 12 pt". Underline and strike-out are not
// mentioned in the label.
void CKitAnnPropertiesDialog::ShowFont()
{
    QString text = QStringLiteral("%1, %2 pt")
                       .arg(m_props.text2.isEmpty() ? QStringLiteral("DejaVu Sans") : m_props.text2)
                       .arg(m_props.textInt1 > 0 ? m_props.textInt1 : kDefaultPoints);
    if (m_props.textInt2 & AnnTextBold)
        text += QStringLiteral(", bold");
    if (m_props.textInt2 & AnnTextItalic)
        text += QStringLiteral(", italic");
    m_font->setText(text);
}

// Opens the font dialog on the current font and, on OK, stores family, size and style in m_props.
// The fallback family and size become stored values once the user confirms them.
void CKitAnnPropertiesDialog::ChooseFont()
{
    QFont f(m_props.text2.isEmpty() ? QStringLiteral("DejaVu Sans") : m_props.text2,
            m_props.textInt1 > 0 ? m_props.textInt1 : kDefaultPoints);
    f.setBold(m_props.textInt2 & AnnTextBold);
    f.setItalic(m_props.textInt2 & AnnTextItalic);
    f.setUnderline(m_props.textInt2 & AnnTextUnderline);
    f.setStrikeOut(m_props.textInt2 & AnnTextStrikeOut);
    // The font dialog finds the face by its style name and, when a family does not call its
    // plain face "Normal", falls back to the first one (an oblique, say): name the face the
    // text is drawn with.
    if (const QFontInfo drawn(f); drawn.family() == f.family() && !drawn.styleName().isEmpty())
        f.setStyleName(drawn.styleName());
    QFontDialog dialog(f, this);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (kitdlg::Result(kitdlg::Run(dialog)) != Ok)
        return;
    // A font sized in pixels reports a point size of -1; the earlier size is then kept.
    const QFont chosen = dialog.currentFont();
    m_props.text2 = chosen.family();
    if (chosen.pointSize() > 0)
        m_props.textInt1 = chosen.pointSize();
    // Clears the four style bits the font dialog decides and keeps the rest, among them
    // AnnTextOpaque, which belongs to the background check box.
    int style = m_props.textInt2 & ~(AnnTextBold | AnnTextItalic | AnnTextUnderline | AnnTextStrikeOut);
    if (chosen.bold())
        style |= AnnTextBold;
    if (chosen.italic())
        style |= AnnTextItalic;
    if (chosen.underline())
        style |= AnnTextUnderline;
    if (chosen.strikeOut())
        style |= AnnTextStrikeOut;
    m_props.textInt2 = style;
    ShowFont();
}

// Moves the remaining controls' values into m_props and closes the dialog with OK. A null control
// means its group was not offered for this type, and its property keeps the value it came in with.
void CKitAnnPropertiesDialog::Accept()
{
    if (m_width)
        m_props.common2 = m_width->value();
    if (m_style)
        m_props.shape3 = m_style->currentIndex();
    if (m_filled)
        m_props.shape2 = m_filled->isChecked() ? 1 : 0;
    if (m_head)
        m_props.shapeReal = m_head->value();
    if (m_opaque)
        m_props.textInt2 = m_opaque->isChecked() ? (m_props.textInt2 | AnnTextOpaque) : (m_props.textInt2 & ~AnnTextOpaque);
    if (m_margin)
        m_props.textReal = m_margin->value();
    accept();
}

int KitDlgAnnProperties(QWidget* parent, KitAnnProps* props, int type, const KitHelpCallback& help)
{
    if (!props || !KitAnnIsObjectType(type))
        return ErrBadParameter;
    // The dialog works on its own copy, so *props stays as it was until the result is known to be
    // Ok.
    CKitAnnPropertiesDialog dialog(parent, *props, type, help);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    if (rc == Ok)
        *props = dialog.Props();
    return rc;
}

// Edits one packed colour. *color is the starting choice and is overwritten on OK; a null pointer
// gives ErrBadParameter.
int KitDlgAnnColor(QWidget* parent, int* color)
{
    if (!color)
        return ErrBadParameter;
    QColorDialog dialog(qcolor(*color), parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    if (rc == Ok) {
        // Only red, green and blue are packed again, as the stored form has no place for an alpha
        // value.
        const QColor c = dialog.currentColor();
        *color = int(KitRgb(c.red(), c.green(), c.blue()));
    }
    return rc;
}
