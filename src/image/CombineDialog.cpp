/*
 * Combines two open images with an arithmetic operation chosen by radio button. The dialog knows
 * images by name: the hooks supply the names, turn a chosen name back into a document and do the
 * combining. Apply finds both images, brings them to 24 bits per pixel if the user agrees, runs
 * the operation and refills the lists. The choices outlive the dialog in Remembered(), read in
 * OnInitDialog and written in reject.
 */
#include "CombineDialog.h"

#include "DialogButtons.h"

#include "ImageChooserDialog.h"
#include "ImageDoc.h"

#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "kit/Kit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kTemplate = 502;
constexpr int kMathBitsPerPixel = 24;
constexpr const char* kOperationLabels[] = {"&Add",      "S&ubtract", "Avera&ge", "&Multiply",
                                            "Di&vide",   "M&inimum",  "Ma&ximum"};

// An image already at 24 bits returns 0 at once and isn't converted again.
int convertWhenNeeded(CImageDoc* doc)
{
    return doc->GetBitsPerPixel() == kMathBitsPerPixel ? 0 : doc->ChangeColorResolution(kMathBitsPerPixel, kit::ResColor);
}
} // namespace

CCombineDialog::Memory& CCombineDialog::Remembered()
{
    static Memory memory;
    return memory;
}

CCombineDialog::CCombineDialog(Hooks hooks, QWidget* parent)
    : CApplyDialog(kTemplate, QStringLiteral("Image Math"), parent), m_hooks(std::move(hooks))
{
    m_source = NewChoiceList(this);
    m_destination = NewChoiceList(this);
    auto* sourceLabel = new QLabel(QStringLiteral("&Source Image:"), this);
    auto* destinationLabel = new QLabel(QStringLiteral("&Destination Image:"), this);
    sourceLabel->setBuddy(m_source);
    destinationLabel->setBuddy(m_destination);
    auto* lists = new QFormLayout;
    lists->addRow(sourceLabel, m_source);
    lists->addRow(destinationLabel, m_destination);

    auto* box = new QGroupBox(QStringLiteral("Operation:"), this);
    auto* grid = new QGridLayout(box);
    m_operations = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(kOperationLabels)); ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kOperationLabels[i]), box);
        // The label's index is the button id, which goes to CImageDoc::CombineCode and into the
        // remembered choices, so reordering the labels changes what both mean.
        m_operations->addButton(b, i);
        // Fills four rows downwards, then the next column: index 3 lands in row 3 of column 0,
        // index 5 in row 1 of column 1.
        grid->addWidget(b, i % 4, i / 4);
    }
    auto* content = new QVBoxLayout;
    content->addLayout(lists);
    content->addWidget(box);
    content->addStretch();
    LayOut(content);
    connect(UndoButton(), &QPushButton::clicked, this, &CCombineDialog::RefillKeepingPositions);
}

void CCombineDialog::OnInitDialog()
{
    const Memory& m = Remembered();
    if (QAbstractButton* b = m_operations->button(m.operation))
        b->setChecked(true);
    FillLists(m.source, m.destination);
    UndoButton()->setEnabled(false);
    CApplyDialog::OnInitDialog();
}

void CCombineDialog::FillLists(const QString& source, const QString& destination)
{
    const QString items = CImageChooserDialog::ItemList(m_hooks.imageNames ? m_hooks.imageNames() : QStringList());
    CImageChooserDialog::FillList(m_source, items, source);
    CImageChooserDialog::FillList(m_destination, items, {});
    // With two or more images the destination starts at the second entry. A destination name
    // passed in replaces that default below.
    if (m_destination->count() > 1)
        m_destination->setCurrentIndex(1);
    if (!destination.isEmpty())
        CImageChooserDialog::FillList(m_destination, items, destination);
}

void CCombineDialog::RefillKeepingPositions()
{
    // Taken before FillLists rebuilds the entries. The position wins over the text, so an image
    // whose name changed in place stays selected; an index past the end of a shorter list is
    // dropped and the choice made by FillLists stands.
    const int source = m_source->currentIndex(), destination = m_destination->currentIndex();
    FillLists(m_source->currentText(), m_destination->currentText());
    if (source >= 0 && source < m_source->count())
        m_source->setCurrentIndex(source);
    if (destination >= 0 && destination < m_destination->count())
        m_destination->setCurrentIndex(destination);
}

bool CCombineDialog::Apply(CImageDoc&)
{
    const QString sourceName = m_source->currentText(), destinationName = m_destination->currentText();
    CImageDoc* source = m_hooks.findImage ? m_hooks.findImage(sourceName) : nullptr;
    CImageDoc* destination = m_hooks.findImage ? m_hooks.findImage(destinationName) : nullptr;
    if (!source || !destination || !m_hooks.combine)
        return false;
    // One question covers both images, and answering no leaves both unchanged. If converting the
    // source fails, the destination isn't touched.
    if (source->GetBitsPerPixel() != kMathBitsPerPixel || destination->GetBitsPerPixel() != kMathBitsPerPixel) {
        if (!AskYesNoId(kMsgImageMathConvert))
            return false;
        if (convertWhenNeeded(source) != 0 || convertWhenNeeded(destination) != 0)
            return false;
    }
    // A code of 0 means there is no operation to run, so the combine hook isn't called.
    const int code = CImageDoc::CombineCode(m_operations->checkedId());
    if (code == 0)
        return false;
    const int rc = m_hooks.combine(source, destination, code);
    // Done before the result is checked, so the lists are current after a failure too.
    RefillKeepingPositions();
    if (rc != 0)
        return false;
    destination->Activate();
    return true;
}

void CCombineDialog::reject()
{
    Memory& m = Remembered();
    m.source = m_source->currentText();
    m.destination = m_destination->currentText();
    // checkedId is -1 when nothing is checked; it is stored as 0, the Add button.
    m.operation = std::max(0, m_operations->checkedId());
    CApplyDialog::reject();
}
