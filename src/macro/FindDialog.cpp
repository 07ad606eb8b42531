/*
 * Builds either the find or the replace dialog from one class and turns its buttons into signals;
 * the search itself is left to the receiver. The mode given to the constructor decides which
 * widgets exist. Those left out stay null, and the later methods test the pointers, not the mode.
 * The owner fills the fields through setRequest and reads them back through what, with and options
 * when a signal arrives.
 */
#include "FindDialog.h"

#include "core/MessageIds.h"
#include "core/StringTable.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CFindDialog::CFindDialog(Mode mode, QWidget* parent) : QDialog(parent), m_mode(mode)
{
    setWindowTitle(StringTable::Get(mode == FindMode ? kMsgFindCaption : kMsgReplaceCaption));
    // The editor behind stays usable while the dialog is open.
    setModal(false);

    auto* fields = new QGridLayout;
    m_what = new QLineEdit;
    auto* whatLabel = new QLabel(tr("Fi&nd what:"));
    // The buddy makes the label's mnemonic key move the focus to the edit field.
    whatLabel->setBuddy(m_what);
    fields->addWidget(whatLabel, 0, 0);
    fields->addWidget(m_what, 0, 1);
    if (mode == ReplaceMode) {
        m_with = new QLineEdit;
        auto* withLabel = new QLabel(tr("Re&place with:"));
        withLabel->setBuddy(m_with);
        fields->addWidget(withLabel, 1, 0);
        fields->addWidget(m_with, 1, 1);
    }
    m_what->setMinimumWidth(220);

    m_word = new QCheckBox(tr("Match &whole word only"));
    m_case = new QCheckBox(tr("Match &case"));
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_word);
    checks->addWidget(m_case);
    checks->addStretch();
    auto* options = new QHBoxLayout;
    options->addLayout(checks);
    if (mode == FindMode) {
        auto* direction = new QGroupBox(tr("Direction"));
        m_up = new QRadioButton(tr("&Up"));
        m_down = new QRadioButton(tr("&Down"));
        // With Down preset, options() reports a downward search even if setRequest was never
        // called.
        m_down->setChecked(true);
        auto* dl = new QHBoxLayout(direction);
        dl->addWidget(m_up);
        dl->addWidget(m_down);
        options->addWidget(direction);
    }

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    left->addStretch();

    auto* buttons = new QVBoxLayout;
    m_findNext = new QPushButton(tr("&Find Next"));
    // Enter in a text field triggers this button.
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    connect(m_findNext, &QPushButton::clicked, this, &CFindDialog::findNextRequested);
    if (mode == ReplaceMode) {
        m_replace = new QPushButton(tr("&Replace"));
        m_replaceAll = new QPushButton(tr("Replace &All"));
        buttons->addWidget(m_replace);
        buttons->addWidget(m_replaceAll);
        connect(m_replace, &QPushButton::clicked, this, &CFindDialog::replaceRequested);
        connect(m_replaceAll, &QPushButton::clicked, this, &CFindDialog::replaceAllRequested);
    }
    auto* cancel = new QPushButton(tr("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    buttons->addStretch();

    // Installing the layout on the dialog also makes it the parent of the widgets created above
    // without one, so they are destroyed with it.
    auto* top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);

    connect(m_what, &QLineEdit::textChanged, this, &CFindDialog::updateButtons);
    // An empty field sends no textChanged at the start, so the buttons get their first state from
    // this call.
    updateButtons();
}

// Changing the search text fires textChanged, which updates the buttons without a call here.
void CFindDialog::setRequest(const QString& what, const QString& with, const basic::SearchOptions& options)
{
    m_what->setText(what);
    // Selected text is replaced as soon as the user types.
    m_what->selectAll();
    if (m_with)
        m_with->setText(with);
    m_case->setChecked(options.matchCase);
    m_word->setChecked(options.wholeWord);
    // The radio buttons exclude each other, so checking one clears the other. Replace has neither,
    // and options.up is ignored there.
    if (m_up)
        (options.up ? m_up : m_down)->setChecked(true);
}

QString CFindDialog::what() const { return m_what->text(); }
// Without a replacement field the result is a null string.
QString CFindDialog::with() const { return m_with ? m_with->text() : QString(); }

basic::SearchOptions CFindDialog::options() const
{
    // The values are matched by position: case, whole word, up. Reordering the fields of
    // SearchOptions would silently swap them.
    return {m_case->isChecked(), m_word->isChecked(), m_up && m_up->isChecked()};
}

void CFindDialog::updateButtons()
{
    // Only an empty field disables the buttons; a single space can be searched for.
    const bool any = !m_what->text().isEmpty();
    for (QPushButton* b : {m_findNext, m_replace, m_replaceAll})
        if (b)
            b->setEnabled(any);
}
