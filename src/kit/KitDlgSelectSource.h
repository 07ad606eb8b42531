#pragma once
// The kit's source dialog: the acquisition devices to choose from. It is the chooser the
// acquisition layer calls (KitTwainSetSourceChooser(KitDlgSelectSource)).
#include "KitAcquire.h"
#include "KitDlg.h"

#include <QDialog>

class QListWidget;

class CKitSelectSourceDialog : public QDialog {
public:
    CKitSelectSourceDialog(QWidget* parent, const std::vector<KitTwainSource>& sources, int chosen);
    QListWidget* List() const { return m_list; }
    int Chosen() const;

private:
    QListWidget* m_list = nullptr;
};

// Shows the sources with `chosen` selected; on OK sets it to the row picked. 1 on OK,
// kit::ErrDialogCancelled otherwise, kit::ErrTwainNoSource when there is nothing to show.
int KitDlgSelectSource(QWidget* parent, const std::vector<KitTwainSource>& sources, int& chosen);
