#include "OverlayMathDialog.h"

#include "ImageDoc.h"
#include "OverlayCommands.h"

#include "analysis/OverlayCombo.h"
#include "core/GeneralUtilities.h"
#include "core/StringTable.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kTemplate = 505;
constexpr int kCaption = 43100;
constexpr int kSource1 = 43101, kSource2 = 43102, kDestination = 43103;
constexpr int kFirstOperation = 43104; // AND, OR, XOR, NOT, Copy
constexpr int kApply = 43109, kUndo = 43110, kClose = 43111, kHelp = 43112;
constexpr int kHelpBase = 0x20000;

// What the dialog showed when it was closed last in this run.
struct Remembered {
    int source1 = 0, source2 = 1, destination = 2, operation = COverlayMathDialog::And;
};
Remembered g_last;

QString T(int id) { return StringTable::Get(id); }

QComboBox* combo(int selected)
{
    auto* c = new QComboBox;
    FillOverlayCombo(c, selected);
    return c;
}

} // namespace

COverlayMathDialog::COverlayMathDialog(CImageDoc* doc, QWidget* parent)
    : CToolDialog(kTemplate, parent), m_doc(doc), m_source1(combo(g_last.source1)), m_source2(combo(g_last.source2)),
      m_destination(combo(g_last.destination)), m_operations(new QButtonGroup(this)),
      m_apply(new QPushButton(T(kApply))), m_undo(new QPushButton(T(kUndo)))
{
    setWindowTitle(T(kCaption));
    auto* planes = new QFormLayout;
    const std::pair<int, QComboBox*> rows[] = {{kSource1, m_source1}, {kSource2, m_source2}, {kDestination, m_destination}};
    for (const auto& [text, box] : rows) {
        auto* label = new QLabel(T(text));
        label->setBuddy(box);
        planes->addRow(label, box);
    }
    auto* operations = new QVBoxLayout;
    for (int i = And; i <= Copy; ++i) {
        auto* b = new QRadioButton(T(kFirstOperation + i));
        m_operations->addButton(b, i);
        operations->addWidget(b);
    }
    if (QAbstractButton* b = m_operations->button(g_last.operation))
        b->setChecked(true);
    auto* close = new QPushButton(T(kClose));
    auto* help = new QPushButton(T(kHelp));
    m_apply->setDefault(true);
    m_undo->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_apply, m_undo, close, help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(planes);
    left->addLayout(operations);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_undo, &QPushButton::clicked, this, &COverlayMathDialog::UndoLast);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(kHelpBase + kTemplate); });
    // NOT and Copy have one source.
    auto follow = [this] {
        const int op = m_operations->checkedId();
        m_source2->setEnabled(op != Not && op != Copy);
    };
    connect(m_operations, &QButtonGroup::idClicked, this, follow);
    follow();
}

int COverlayMathDialog::Apply()
{
    if (!m_doc)
        return 0;
    const int s1 = m_source1->currentIndex() + 1, s2 = m_source2->currentIndex() + 1, d = m_destination->currentIndex() + 1;
    int r = 0;
    switch (m_operations->checkedId()) {
    case And: r = AndOverlays(*m_doc, s1, s2, d); break;
    case Or: r = OrOverlays(*m_doc, s1, s2, d); break;
    case Xor: r = XOrOverlays(*m_doc, s1, s2, d); break;
    case Not: r = NotOverlay(*m_doc, s1, d); break;
    default: r = CopyOverlay(*m_doc, s1, d); break;
    }
    if (r == 0 && m_doc)
        m_undo->setEnabled(m_doc->CanUndo());
    return r;
}

void COverlayMathDialog::UndoLast()
{
    if (!m_doc)
        return;
    m_doc->Undo();
    m_undo->setEnabled(m_doc && m_doc->CanUndo());
}

void COverlayMathDialog::Remember()
{
    g_last = {m_source1->currentIndex(), m_source2->currentIndex(), m_destination->currentIndex(),
              std::max(m_operations->checkedId(), 0)};
}

void COverlayMathDialog::done(int result)
{
    Remember();
    CToolDialog::done(result);
}
