/*
 * Builds a reusable message dialog whose widgets are made once in the constructor and filled by
 * Setup, which has to run before the dialog is shown to give it a text, icon and help topic. The
 * Explain button and F1 share one slot, which opens the topic or says that there is no more help.
 */
#include "ErrorDialog.h"

#include "core/ErrorReport.h"
#include "core/GeneralUtilities.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "core/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

CErrorDialog::CErrorDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Error");
    m_icon = new QLabel(this);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    // Lets the dialog's own background show through, so the read-only text looks like a label but
    // can still scroll and be selected.
    m_text->viewport()->setAutoFillBackground(false);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    m_explain = new QPushButton("&Explain Further...", this);
    m_explain->setVisible(false); // only a message with a help topic shows it
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_explain, &QPushButton::clicked, this, &CErrorDialog::OnExplainFurther);
    // The shortcut works while the button is hidden, so F1 still gets an answer for a message
    // without a topic.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &CErrorDialog::OnExplainFurther);

    auto* top = new QHBoxLayout;
    top->addWidget(m_icon, 0, Qt::AlignTop);
    top->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_explain);
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(480, 160);
}

void CErrorDialog::Setup(const QString& caption, const QString& text, int messageId, int iconId, bool helpFlag)
{
    setWindowTitle(caption);
    m_text->setPlainText(text);
    m_messageId = messageId;
    m_helpFlag = helpFlag;
    // The message's topic is its only help, so the button appears only where there is one.
    m_explain->setVisible(helpFlag && HasHelpHandler());
    // Every id other than kIconInformation gets the warning icon.
    const auto pix = iconId == kIconInformation ? QStyle::SP_MessageBoxInformation : QStyle::SP_MessageBoxWarning;
    m_icon->setPixmap(style()->standardIcon(pix).pixmap(32, 32));
}

QString CErrorDialog::Text() const { return m_text->toPlainText(); }

void CErrorDialog::OnExplainFurther()
{
    if (m_helpFlag)
        ShowHelpContext(m_messageId);
    else
        Prompter().MessageBox(StringTable::Get(kMsgNoMoreHelp), QString(), CPrompter::Buttons::Ok,
                              CPrompter::Icon::Information, false);
}
