#pragma once
// The image chooser: one or two lists (of the open images, or of any choices) from which a
// command takes its image or images. The caller sets the caption, labels, items and
// defaults, runs it and reads the chosen texts after OK.
#include "framework/ToolDialog.h"

#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;

class CImageChooserDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit CImageChooserDialog(QWidget* parent = nullptr);

    // 0 keeps the title "Compare Images".
    void SetCaptionId(int stringId) { m_captionId = stringId; }
    // An empty second label makes it a one-list chooser.
    void SetLabels(const QString& first, const QString& second);
    void SetLabelIds(int first, int second); // 0: no second list
    // Items separated by "|"; see FillList.
    void SetItems(const QString& first, const QString& second = {});
    // A default selects the first item that begins with it, letter case aside.
    void SetDefaults(const QString& first, const QString& second = {});
    // The texts shown in the lists at OK, typed or chosen.
    QString FirstChoice() const { return m_choice1; }
    QString SecondChoice() const { return m_choice2; }

    // An item list of names: each followed by "|".
    static QString ItemList(const QStringList& names);
    // Every piece before a "|" is an item, an empty one too; the rest after the last "|"
    // only when it is not empty. The list is sorted; the first item is selected, or the
    // first that begins with `defaultText` when there is one.
    static void FillList(QComboBox* list, const QString& items, const QString& defaultText);

    QComboBox* FirstList() const { return m_list1; }
    QComboBox* SecondList() const { return m_list2; }
    QLabel* FirstLabel() const { return m_label1; }
    QLabel* SecondLabel() const { return m_label2; }
    void accept() override;

protected:
    void OnInitDialog() override;

private:
    int m_captionId = 0;
    QString m_items1, m_items2, m_default1, m_default2, m_text1, m_text2, m_choice1, m_choice2;
    QComboBox* m_list1 = nullptr;
    QComboBox* m_list2 = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
};
