/*
 * Gives a dialog its layout, the caller's content above a wired button row, and makes the editable
 * combo box for choices.
 */
#include "DialogButtons.h"

#include "core/GeneralUtilities.h"
#include "framework/ToolDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDialogHelpBase = 0x20000;
}

void LayOutWithOkCancelHelp(CToolDialog* dialog, QLayout* content)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, dialog);
    // QDialog's accept and reject are virtual, so a dialog's own override runs.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The help context is the base plus the template id: 145 (0x91) gives 0x20091.
    QObject::connect(buttons->button(QDialogButtonBox::Help), &QPushButton::clicked, dialog,
                     [dialog] { ShowHelpContext(kDialogHelpBase + dialog->TemplateId()); });
    // Qt refuses a second layout on a widget, so the dialog must not have one yet.
    auto* layout = new QVBoxLayout(dialog);
    layout->addLayout(content);
    layout->addWidget(buttons);
}

QComboBox* NewChoiceList(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->setMinimumContentsLength(24);
    return list;
}
