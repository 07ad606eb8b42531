#pragma once
// The kit's save dialog: a file browser whose file types are formats at one depth each,
// with the quality factor, page and interlace choices beside it.
#include "KitDlg.h"

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLabel;
class QSpinBox;

class CKitSaveFileDialog : public QDialog {
public:
    CKitSaveFileDialog(QWidget* parent, const KitSaveFileRecord& record, int flags, int entryMask,
                       const KitHelpCallback& help);

    QFileDialog* Files() const { return m_files; }
    QSpinBox* QualityBox() const { return m_quality; }     // null unless offered
    QCheckBox* PageBox() const { return m_page; }          // null unless offered
    QCheckBox* InterlaceBox() const { return m_interlace; } // null unless offered
    // The file types offered, in the order of the browser's type list.
    const std::vector<const KitSaveFileType*>& Offered() const { return m_offered; }
    const KitSaveFileType* CurrentType() const;
    // Chooses a type of the list by its entry number; false when it is not offered.
    bool SelectEntry(int entry);

    QString ChosenPath() const { return m_chosen; }
    // The record's options with the dialog's choices written in.
    KitSaveOptions ChosenOptions(const KitSaveOptions& given) const;

    static QString NameFilter(const KitSaveFileType& type);

private:
    void TypeChanged(const QString& filter);
    void OnChosen();

    QFileDialog* m_files = nullptr;
    QSpinBox* m_quality = nullptr;
    QCheckBox* m_page = nullptr;
    QCheckBox* m_interlace = nullptr;
    QLabel* m_depth = nullptr;
    int m_entryMask = -1;
    std::vector<const KitSaveFileType*> m_offered;
    QStringList m_filters;
    int m_current = 0;
    QString m_defaultExtension;
    QString m_chosen;
};
