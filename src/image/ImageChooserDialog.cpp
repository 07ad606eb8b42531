/*
 * Lets the user pick one or two entries from lists and keeps the chosen texts. The setters only
 * store strings, so they must be called before OnInitDialog, which moves them into the widgets. An
 * empty second label turns the dialog into a chooser with one list. On OK, accept copies the texts
 * out before the base class closes the dialog.
 */
#include "ImageChooserDialog.h"

#include "DialogButtons.h"
#include "SortedCombo.h"

#include "core/GeneralUtilities.h"
#include "core/StringTable.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int kTemplate = 147;
} // namespace

CImageChooserDialog::CImageChooserDialog(QWidget* parent) : CToolDialog(kTemplate, parent)
{
    setWindowTitle(QStringLiteral("Compare Images"));
    m_list1 = NewChoiceList(this);
    m_list2 = NewChoiceList(this);
    m_label1 = new QLabel(QStringLiteral("&Image 1:"), this);
    m_label2 = new QLabel(QStringLiteral("I&mage 2:"), this);
    m_label1->setBuddy(m_list1);
    m_label2->setBuddy(m_list2);
    // Kept in a member because OnInitDialog hides the second row through it.
    auto* form = m_form = new QFormLayout;
    form->addRow(m_label1, m_list1);
    form->addRow(m_label2, m_list2);
    LayOutWithOkCancelHelp(this, form);
}

void CImageChooserDialog::SetLabels(const QString& first, const QString& second)
{
    m_text1 = first;
    m_text2 = second;
}

void CImageChooserDialog::SetLabelIds(int first, int second)
{
    // An id of 0 becomes an empty text: the first label then keeps its default, and the second
    // list is hidden.
    SetLabels(first ? StringTable::Get(first) : QString(), second ? StringTable::Get(second) : QString());
}

void CImageChooserDialog::SetItems(const QString& first, const QString& second)
{
    m_items1 = first;
    m_items2 = second;
}

void CImageChooserDialog::SetDefaults(const QString& first, const QString& second)
{
    m_default1 = first;
    m_default2 = second;
}

QString CImageChooserDialog::ItemList(const QStringList& names)
{
    QString list;
    for (const QString& n : names)
        list += n + u'|';
    return list;
}

void CImageChooserDialog::FillList(QComboBox* list, const QString& items, const QString& defaultText)
{
    list->clear();
    const QStringList pieces = items.split(u'|');
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (i + 1 < pieces.size() || !pieces[i].isEmpty())
            InsertSorted(list, pieces[i]);
    // Wide enough for the longest entry, so that the list shows every entry whole.
    int longest = 24;
    for (int i = 0; i < list->count(); ++i)
        longest = std::max(longest, int(list->itemText(i).size()));
    list->setMinimumContentsLength(longest);
    list->setCurrentIndex(list->count() ? 0 : -1);
    // Long names (a pseudo clear field's) show whole in the drop-down.
    list->view()->setMinimumWidth(list->view()->sizeHintForColumn(0) + 2 * list->view()->frameWidth());
    if (!defaultText.isEmpty())
        if (const int i = FindStartingWith(list, defaultText); i >= 0)
            list->setCurrentIndex(i);
}

void CImageChooserDialog::OnInitDialog()
{
    if (m_captionId)
        setWindowTitle(StringTable::Get(m_captionId));
    if (!m_text1.isEmpty())
        m_label1->setText(m_text1);
    FillList(m_list1, m_items1, m_default1);
    const bool two = !m_text2.isEmpty();
    if (two) {
        m_label2->setText(m_text2);
        FillList(m_list2, m_items2, m_default2);
        // Without a default the second list starts on its second entry, so that lists with the
        // same items do not open on the same image.
        if (m_default2.isEmpty() && m_list2->count() > 1)
            m_list2->setCurrentIndex(1);
    }
    // The row goes with its spacing, so that one list leaves no gap above the buttons.
    m_form->setRowVisible(1, two);
    // Has to follow the hiding of the row, or the dialog would keep the height for two lists.
    adjustSize();
    CToolDialog::OnInitDialog();
}

void CImageChooserDialog::accept()
{
    m_choice1 = m_list1->currentText();
    // isHidden tells whether the list itself was hidden; isVisible would also be false while the
    // dialog is not on screen. With one list the second choice is empty.
    m_choice2 = m_list2->isHidden() ? QString() : m_list2->currentText();
    CToolDialog::accept();
}
