#pragma once
// The layout the image folder's modal dialogs share: their controls above OK, Cancel and
// Help, Help opening the dialog's page. Also the editable lists their image choices use.
class CToolDialog;
class QComboBox;
class QLayout;
class QWidget;

void LayOutWithOkCancelHelp(CToolDialog* dialog, QLayout* content);
// An editable drop-down list wide enough for a file name, that adds nothing typed.
QComboBox* NewChoiceList(QWidget* parent);
