/*
 * Lists the acquisition sources and gives the picked row back through the caller's index. Rows are
 * added in the order of the vector, so a row number is also an index into it; sorting or filtering
 * the list would break that.
 */
#include "KitDlgSelectSource.h"

#include "KitDlgCommon.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

CKitSelectSourceDialog::CKitSelectSourceDialog(QWidget* parent, const std::vector<KitTwainSource>& sources, int chosen)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Source"));
    m_list = new QListWidget(this);
    for (const KitTwainSource& s : sources) {
        // Trimming drops the joining space when vendor or model is empty. When both are empty the
        // text is empty too, and the source's name is shown instead.
        const QString vendorModel = QString::fromStdString(s.vendor + " " + s.model).trimmed();
        auto* item = new QListWidgetItem(vendorModel.isEmpty() ? QString::fromStdString(s.name) : vendorModel, m_list);
        item->setToolTip(QString::fromStdString(s.name));
    }
    // With three sources, a chosen value of 7 selects row 2. The clamp needs at least one source,
    // or its upper limit would be -1; KitDlgSelectSource returns before this for an empty list.
    m_list->setCurrentRow(std::clamp(chosen, 0, int(sources.size()) - 1));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Sources:"), this);
    label->setBuddy(m_list);
    layout->addWidget(label);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Select"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int CKitSelectSourceDialog::Chosen() const { return m_list->currentRow(); }

int KitDlgSelectSource(QWidget* parent, const std::vector<KitTwainSource>& sources, int& chosen)
{
    if (sources.empty())
        return kit::ErrTwainNoSource;
    CKitSelectSourceDialog dialog(parent, sources, chosen);
    const int rc = kitdlg::Result(kitdlg::Run(dialog));
    // The row is -1 when nothing is selected, and then the caller's index keeps its value, as it
    // does on a cancel.
    if (rc == kit::Ok && dialog.Chosen() >= 0)
        chosen = dialog.Chosen();
    return rc;
}
