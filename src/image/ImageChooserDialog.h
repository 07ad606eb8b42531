#pragma once
// The modal chooser of one or two open images: two sorted lists whose edit fields also
// take typing. The caller sets the caption, the labels, the item lists ("name|name|...")
// and the defaults, and reads the chosen texts after OK. Without a second label it is a
// one-list chooser.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;

class CImageChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit CImageChooserDialog(QWidget* parent = nullptr);

    // 0 keeps the caption "Compare Images".
    int captionId = 0;
    QString items1, items2;
    QString default1, default2;
    QString label1, label2;
    // The texts of the two lists at OK.
    QString chosen1, chosen2;

    // Runs the dialog modally: QDialog::Accepted on OK. Replaced by tests.
    static std::function<int(CImageChooserDialog& dialog)>& Exec();

    // The items of an item list: every piece before a "|", and the rest when not empty.
    static QStringList SplitItems(const QString& items);

    QComboBox* List1() const { return m_list1; }
    QComboBox* List2() const { return m_list2; }

    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fill(QComboBox* list, const QString& items, const QString& defaultText);

    QComboBox* m_list1;
    QComboBox* m_list2;
    QLabel* m_label1;
    QLabel* m_label2;
    bool m_initialised = false;
};
