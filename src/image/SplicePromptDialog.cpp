/*
 * Builds the prompt window, a wrapping label above Cancel and Help, and ties its dismissal to the
 * point collection: reject closes the dialog, then ends the collection, which schedules the
 * window's deletion.
 */
#include "SplicePromptDialog.h"

#include "SplicePointCollection.h"

#include "framework/DialogHelp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTemplateSplicePrompt = 161;
constexpr int kPromptWidth = 300;
} // namespace

SplicePromptDialog::SplicePromptDialog(const QString& prompt, QWidget* parent)
    : CToolDialog(kTemplateSplicePrompt, parent)
{
    setWindowTitle(QStringLiteral("Splice Registration Points"));
    setWindowFlag(Qt::Tool);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(prompt, this);
    m_text->setObjectName(QStringLiteral("Prompt101"));
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(kPromptWidth);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    buttons->addButton(MakeDialogHelpButton(this, [] { return kTemplateSplicePrompt; }), QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &SplicePromptDialog::reject);
    layout->addWidget(buttons);
}

void SplicePromptDialog::SetPrompt(const QString& prompt)
{
    m_text->setText(prompt);
    // The new text may wrap to a different number of lines, so the window is fitted again.
    adjustSize();
}

QString SplicePromptDialog::Prompt() const { return m_text->text(); }

void SplicePromptDialog::reject()
{
    QDialog::reject();
    // Does nothing when the collection has already ended; otherwise deletion is deferred, so this
    // object outlives the call.
    EndSplicePointCollection();
}
