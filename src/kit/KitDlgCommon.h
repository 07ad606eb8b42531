#pragma once
// Helpers of the dialog files only.
#include "KitDlg.h"

#include <QFileDialog>

class QBoxLayout;
class QDialogButtonBox;

namespace kitdlg {

// Whether a save dialog with `entryMask` offers the types of `format`.
bool Offers(int entryMask, int format);
// Through the installed runner, or exec().
int Run(QDialog& dialog);
// The given callback, else the kit's.
void Help(const KitHelpCallback& given, int helpId);
// OK and Cancel (when okCancel) and a Help button calling the help callback; the caller
// connects accepted() to its own check.
QDialogButtonBox* AddButtons(QDialog& dialog, const KitHelpCallback& help, int helpId, bool okCancel = true);
// A file browser to embed in a dialog; its Cancel cancels the dialog.
QFileDialog* NewFileBrowser(QDialog& dialog, QFileDialog::AcceptMode mode);
// The browser with `side` beside it and a Help button below.
void LayOutBrowser(QDialog& dialog, QFileDialog* files, QBoxLayout* side, const KitHelpCallback& help, int helpId);
// 1 for an accepted dialog, kit::ErrDialogCancelled otherwise.
int Result(int dialogCode);

} // namespace kitdlg
