#pragma once
// The kit's open dialog: a file browser over the given file types, with the chosen
// file's description, its page choice and a preview beside it.
#include "KitDlg.h"
#include "KitFile.h"

#include <QDialog>

class QCheckBox;
class QFileDialog;
class QLabel;
class QSpinBox;

class CKitOpenFileDialog : public QDialog {
public:
    CKitOpenFileDialog(QWidget* parent, const KitOpenFileRecord& record, int flags, const KitHelpCallback& help);

    QFileDialog* Files() const { return m_files; }
    QSpinBox* PageBox() const { return m_page; }        // null without the page choice
    QCheckBox* PreviewBox() const { return m_preview; } // null without the preview
    QLabel* PreviewImage() const { return m_previewImage; }
    QString InfoText() const;
    QString Problem() const;

    QString ChosenPath() const { return m_chosen; }
    int ChosenPage() const;
    int ChosenTypeIndex() const { return m_typeIndex; }
    const KitFileInfo& ChosenInfo() const { return m_info; }

    // The name filter Qt shows for one file type: "TIF (*.tif)".
    static QString NameFilter(const KitFileType& type);
    // Describes the file the browser points at: information, pages, preview.
    void Inspect(const QString& path);

private:
    void ShowPreview();
    void OnChosen();

    QFileDialog* m_files = nullptr;
    QLabel* m_infoLabel = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
    QCheckBox* m_preview = nullptr;
    QLabel* m_previewImage = nullptr;
    QLabel* m_problem = nullptr;
    QStringList m_filters;
    QString m_current;
    QString m_chosen;
    KitFileInfo m_info;
    int m_flags = 0;
    int m_typeIndex = 0;
};
