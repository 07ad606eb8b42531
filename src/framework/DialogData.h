#pragma once
// The exchange between a tool dialog's edits and its numbers: integers and doubles in the
// C locale whatever the user's locale, doubles shown with 15 significant digits. A read
// that fails with `report` tells the user what the edit needs and puts the focus on it,
// so the dialog can stay open.
#include <functional>

class QDialog;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace dialogdata {

QLineEdit* IntEdit(QWidget* parent = nullptr);
QLineEdit* DoubleEdit(QWidget* parent = nullptr);
void Show(QLineEdit* edit, int value);
void Show(QLineEdit* edit, double value);
bool Read(QLineEdit* edit, int* value, bool report);
bool Read(QLineEdit* edit, double* value, bool report);

// The text of `textId` as the label of `buddy`, whose mnemonic moves the focus there.
QLabel* Label(int textId, QWidget* buddy);

// OK, Cancel and Help wired to the dialog's accept, reject and `help`; Help is grey while the
// program has no help to show.
QDialogButtonBox* OkCancelHelp(QDialog* dialog, std::function<void()> help);

} // namespace dialogdata
