/*
 * Makes line edits for numbers and converts between their text and int or double values. The
 * validators restrict typing but let unfinished text such as a lone minus sign stand, so Read
 * parses the text again and decides. A failed Read ends in refuse and leaves *value untouched.
 */
#include "DialogData.h"

#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "core/StringTable.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <cmath>

namespace {

constexpr int kTextHelp = 22009;

// Returns false so that Read can pass the result straight on. Without `report` neither a message
// nor a change of focus occurs; with it the text is selected, so typing replaces it.
bool refuse(QLineEdit* edit, int messageId, bool report)
{
    if (report) {
        Prompter().MessageBox(StringTable::Get(messageId), QString(), CPrompter::Buttons::Ok, CPrompter::Icon::Warning,
                              false);
        edit->setFocus();
        edit->selectAll();
    }
    return false;
}

} // namespace

namespace dialogdata {

QLineEdit* IntEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    auto* v = new QIntValidator(edit);
    v->setLocale(QLocale::c());
    edit->setValidator(v);
    return edit;
}

QLineEdit* DoubleEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    auto* v = new QDoubleValidator(edit);
    // The same locale as in Read, so that both agree on the decimal point.
    v->setLocale(QLocale::c());
    // Show can write an exponent, as in 1e+20, so the edit has to accept one.
    v->setNotation(QDoubleValidator::ScientificNotation);
    edit->setValidator(v);
    return edit;
}

void Show(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }

// With 15 digits 0.1 shows as 0.1, not 0.10000000000000001, but a value read back may differ in
// its last bits.
void Show(QLineEdit* edit, double value) { edit->setText(QString::number(value, 'g', 15)); }

bool Read(QLineEdit* edit, int* value, bool report)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    if (!ok)
        return refuse(edit, kMsgEnterInteger, report);
    *value = v;
    return true;
}

bool Read(QLineEdit* edit, double* value, bool report)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(edit->text().trimmed(), &ok);
    // Text such as inf can convert successfully, hence the test for a finite number.
    if (!ok || !std::isfinite(v))
        return refuse(edit, kMsgEnterNumber, report);
    *value = v;
    return true;
}

QLabel* Label(int textId, QWidget* buddy)
{
    auto* label = new QLabel(StringTable::Get(textId));
    label->setBuddy(buddy);
    return label;
}

QDialogButtonBox* OkCancelHelp(QDialog* dialog, std::function<void()> help)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QPushButton* helpButton = box->addButton(StringTable::Get(kTextHelp), QDialogButtonBox::HelpRole);
    helpButton->setObjectName("help");
    helpButton->setEnabled(HasHelpHandler());
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::helpRequested, dialog, std::move(help));
    return box;
}

} // namespace dialogdata
