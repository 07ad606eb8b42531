#pragma once
// F1 in a dialog opens the dialog's help topic (see ShowDialogHelp).
#include <functional>

class QPushButton;
class QWidget;

// `templateId` is asked at each press, so a sheet can answer with its current page.
void InstallDialogHelp(QWidget* dialog, std::function<int()> templateId);
// The dialog's "&Help" button, opening the same topic as F1.
QPushButton* MakeDialogHelpButton(QWidget* dialog, std::function<int()> templateId);
