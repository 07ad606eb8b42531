/*
 * Ties F1 and a Help button to ShowDialogHelp, calling `templateId` at each use; making the button
 * installs the F1 shortcut as well, so a dialog needs just one of the two functions.
 */
#include "DialogHelp.h"

#include "core/GeneralUtilities.h"
#include "core/StringTable.h"

#include <QPushButton>
#include <QShortcut>

namespace {
constexpr int kTextHelpButton = 22009;
}

void InstallDialogHelp(QWidget* dialog, std::function<int()> templateId)
{
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, dialog, [templateId] { ShowDialogHelp(templateId()); });
}

QPushButton* MakeDialogHelpButton(QWidget* dialog, std::function<int()> templateId)
{
    auto* help = new QPushButton(StringTable::Get(kTextHelpButton), dialog);
    // Keeps Enter from triggering Help when the button has the focus.
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, dialog, [templateId] { ShowDialogHelp(templateId()); });
    InstallDialogHelp(dialog, std::move(templateId));
    return help;
}
