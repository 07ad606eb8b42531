#pragma once
// The radio buttons of a dialog's choice, valued by their order.
#include <initializer_list>

class QBoxLayout;
class QButtonGroup;
class QObject;

// Buttons of the texts (string ids), valued 0, 1, ... in the order given, added to `into`.
QButtonGroup* MakeRadioGroup(QObject* owner, QBoxLayout* into, std::initializer_list<int> textIds);
// Checks the button of `value`; a value without a button leaves the group as it is.
void CheckRadio(QButtonGroup* group, int value);
