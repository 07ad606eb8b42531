/*
 * Gives the overlay dialogs their common buttons and ties them to one image. A derived constructor
 * builds its fields, for which PlaneCombo and LabelledRows are the helpers, and then calls
 * Arrange, which lays everything out and connects the buttons. Apply passes the document to the
 * derived ApplyTo; after a result of 0, and after UndoLast, the Undo button follows CanUndo.
 */
#include "OverlayToolDialog.h"

#include "ImageDoc.h"

#include "analysis/OverlayCombo.h"
#include "core/GeneralUtilities.h"
#include "core/StringTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kApply = 43109, kUndo = 43110, kClose = 43111, kHelp = 43112;
constexpr int kHelpBase = 0x20000;
} // namespace

COverlayToolDialog::COverlayToolDialog(int templateId, int captionId, CImageDoc* doc, QWidget* parent)
    : CToolDialog(templateId, parent), m_doc(doc), m_apply(new QPushButton(StringTable::Get(kApply))),
      m_undo(new QPushButton(StringTable::Get(kUndo)))
{
    setWindowTitle(StringTable::Get(captionId));
}

void COverlayToolDialog::Arrange(QLayout* fields, QLayout* choices)
{
    auto* close = new QPushButton(StringTable::Get(kClose));
    auto* help = new QPushButton(StringTable::Get(kHelp));
    m_apply->setDefault(true);
    // Undo stays off until an Apply has succeeded, even if the image already has something to
    // undo.
    m_undo->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_apply, m_undo, close, help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(choices);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_undo, &QPushButton::clicked, this, &COverlayToolDialog::UndoLast);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The help topic is the template id added to the base: 505 gives 0x20000 + 505 = 131577.
    const int topic = kHelpBase + TemplateId();
    connect(help, &QPushButton::clicked, this, [topic] { ShowHelpContext(topic); });
}

int COverlayToolDialog::Apply()
{
    if (!m_doc)
        return 0;
    const int r = ApplyTo(*m_doc);
    // m_doc is a QPointer and is asked again because it turns null if the image is destroyed
    // during the command. After a failure Undo keeps its state.
    if (r == 0 && m_doc)
        m_undo->setEnabled(m_doc->CanUndo());
    return r;
}

void COverlayToolDialog::UndoLast()
{
    if (!m_doc)
        return;
    m_doc->Undo();
    m_undo->setEnabled(m_doc && m_doc->CanUndo());
}

QComboBox* COverlayToolDialog::PlaneCombo(int selected)
{
    auto* c = new QComboBox;
    FillOverlayCombo(c, selected);
    return c;
}

QFormLayout* COverlayToolDialog::LabelledRows(std::initializer_list<std::pair<int, QWidget*>> rows)
{
    auto* form = new QFormLayout;
    for (const auto& [text, field] : rows) {
        auto* label = new QLabel(StringTable::Get(text));
        label->setBuddy(field);
        form->addRow(label, field);
    }
    return form;
}
