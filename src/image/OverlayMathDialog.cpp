/*
 * Lets the user choose planes and an operation and hands them to the matching overlay function.
 * The constructor restores the fields from g_last, ApplyTo reads them afresh at each call, and
 * done stores them back, so a later dialog opens with the choices of the one closed last.
 */
#include "OverlayMathDialog.h"

#include "ImageDoc.h"
#include "OverlayCommands.h"

#include "core/StringTable.h"

#include <QButtonGroup>
#include <algorithm>
#include <QComboBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 505;
constexpr int kCaption = 43100;
constexpr int kSource1 = 43101, kSource2 = 43102, kDestination = 43103;
// The string ids run in the order of the Operation enum: Xor, 2, takes 43106.
constexpr int kFirstOperation = 43104; // AND, OR, XOR, NOT, Copy

// What the dialog showed when it was closed last in this run.
struct Remembered {
    int source1 = 0, source2 = 1, destination = 2, operation = COverlayMathDialog::And;
};
Remembered g_last;

QString T(int id) { return StringTable::Get(id); }

} // namespace

COverlayMathDialog::COverlayMathDialog(CImageDoc* doc, QWidget* parent)
    : COverlayToolDialog(kTemplate, kCaption, doc, parent), m_source1(PlaneCombo(g_last.source1)),
      m_source2(PlaneCombo(g_last.source2)), m_destination(PlaneCombo(g_last.destination)),
      m_operations(new QButtonGroup(this))
{
    QFormLayout* planes = LabelledRows({{kSource1, m_source1}, {kSource2, m_source2}, {kDestination, m_destination}});
    auto* operations = new QVBoxLayout;
    for (int i = And; i <= Copy; ++i) {
        auto* b = new QRadioButton(T(kFirstOperation + i));
        m_operations->addButton(b, i);
        operations->addWidget(b);
    }
    if (QAbstractButton* b = m_operations->button(g_last.operation))
        b->setChecked(true);
    Arrange(planes, operations);
    // NOT and Copy have one source.
    auto follow = [this] {
        const int op = m_operations->checkedId();
        m_source2->setEnabled(op != Not && op != Copy);
    };
    // idClicked comes from the user's clicks and not from setChecked, so the restored choice needs
    // one direct call of follow.
    connect(m_operations, &QButtonGroup::idClicked, this, follow);
    follow();
}

int COverlayMathDialog::ApplyTo(CImageDoc& doc)
{
    // The lists count from 0, the overlay functions from 1.
    const int s1 = m_source1->currentIndex() + 1, s2 = m_source2->currentIndex() + 1, d = m_destination->currentIndex() + 1;
    switch (m_operations->checkedId()) {
    case And: return AndOverlays(doc, s1, s2, d);
    case Or: return OrOverlays(doc, s1, s2, d);
    case Xor: return XOrOverlays(doc, s1, s2, d);
    case Not: return NotOverlay(doc, s1, d);
    // Copy, and also the case of no checked button, where checkedId is -1.
    default: return CopyOverlay(doc, s1, d);
    }
}

void COverlayMathDialog::Remember()
{
    // With no button checked, -1 becomes 0, which is And.
    g_last = {m_source1->currentIndex(), m_source2->currentIndex(), m_destination->currentIndex(),
              std::max(m_operations->checkedId(), 0)};
}

void COverlayMathDialog::done(int result)
{
    Remember();
    COverlayToolDialog::done(result);
}
