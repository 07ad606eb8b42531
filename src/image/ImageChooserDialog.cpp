#include "ImageChooserDialog.h"

#include "core/GeneralUtilities.h"
#include "core/StringTable.h"
#include "framework/DialogData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kTemplate = 147;
constexpr int kDialogHelpBase = 0x20000;
constexpr int kTextCaption = 27150, kTextImage1 = 27151, kTextImage2 = 27152;

QComboBox* editableList(const char* name)
{
    auto* list = new QComboBox;
    list->setObjectName(name);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setMinimumContentsLength(24);
    return list;
}
} // namespace

CImageChooserDialog::CImageChooserDialog(QWidget* parent)
    : QDialog(parent), m_list1(editableList("list1")), m_list2(editableList("list2")), m_label1(new QLabel),
      m_label2(new QLabel)
{
    setWindowTitle(StringTable::Get(kTextCaption));
    label1 = StringTable::Get(kTextImage1);
    label2 = StringTable::Get(kTextImage2);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_label1->setBuddy(m_list1);
    m_label2->setBuddy(m_list2);
    form->addRow(m_label1, m_list1);
    form->addRow(m_label2, m_list2);
    layout->addLayout(form);
    layout->addWidget(dialogdata::OkCancelHelp(this, [] { ShowHelpContext(kDialogHelpBase + kTemplate); }));
}

std::function<int(CImageChooserDialog& dialog)>& CImageChooserDialog::Exec()
{
    static std::function<int(CImageChooserDialog&)> exec = [](CImageChooserDialog& dialog) { return dialog.exec(); };
    return exec;
}

QStringList CImageChooserDialog::SplitItems(const QString& items)
{
    QStringList pieces = items.split(QLatin1Char('|'));
    // What follows the last separator is an item only when it holds something.
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

void CImageChooserDialog::fill(QComboBox* list, const QString& items, const QString& defaultText)
{
    list->clear();
    QStringList sorted = SplitItems(items);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list->addItems(sorted);
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    if (defaultText.isEmpty())
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->itemText(i).startsWith(defaultText, Qt::CaseInsensitive)) {
            list->setCurrentIndex(i);
            return;
        }
}

void CImageChooserDialog::showEvent(QShowEvent* e)
{
    if (!m_initialised) {
        m_initialised = true;
        if (captionId != 0)
            setWindowTitle(StringTable::Get(captionId));
        m_label1->setText(label1);
        m_label2->setText(label2);
        fill(m_list1, items1, default1);
        const bool two = !label2.isEmpty();
        m_label2->setVisible(two);
        m_list2->setVisible(two);
        if (two) {
            fill(m_list2, items2, default2);
            if (default2.isEmpty() && m_list2->count() > 1)
                m_list2->setCurrentIndex(1);
        }
    }
    QDialog::showEvent(e);
}

void CImageChooserDialog::accept()
{
    chosen1 = m_list1->currentText();
    chosen2 = label2.isEmpty() ? QString() : m_list2->currentText();
    QDialog::accept();
}
