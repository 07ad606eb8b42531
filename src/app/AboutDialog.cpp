/*
 * Builds the About box in its constructor, with the program's icon and texts above a row of
 * buttons. The diagnostics button starts disabled and runs a callback that SetDiagnostics supplies
 * later, so the dialog itself knows nothing of what is shown.
 */
#include "AboutDialog.h"

#include "core/GeneralUtilities.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/ToolbarIcons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent), m_diagnostics(new QPushButton(StringTable::Get(22012)))
{
    const QString product = StringTable::Get(kTextProductName);
    setWindowTitle(FormatMessageText(StringTable::Get(22013), {product}));
    // The program's mark beside its texts, the buttons apart below them.
    auto* icon = new QLabel;
    icon->setObjectName("ProgramIcon");
    icon->setPixmap(ToolbarIcons::ProgramIcon().pixmap(QSize(48, 48)));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* name = new QLabel(product);
    name->setObjectName("ProductName");
    QFont f = name->font();
    f.setBold(true);
    // Scaled from the inherited font, so the name keeps its proportion to the other texts: a 10
    // point font gives 14.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    name->setFont(f);
    auto* version = new QLabel(VersionText());
    version->setObjectName("Version1006");
    auto* company = new QLabel(StringTable::Get(kTextCompanyName));
    company->setObjectName("CompanyName");
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(name);
    texts->addSpacing(4);
    texts->addWidget(version);
    texts->addWidget(company);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(icon);
    top->addLayout(texts, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // The action role keeps this button out of the accepted signal, so a click on it leaves the
    // dialog open. The button box takes ownership of the button.
    buttons->addButton(m_diagnostics, QDialogButtonBox::ActionRole);
    // Installing the layout on the dialog makes the dialog the parent of the widgets created above
    // without one.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(18);
    layout->addLayout(top);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_diagnostics, &QPushButton::clicked, this, [this] {
        if (m_showDiagnostics)
            m_showDiagnostics();
    });
    m_diagnostics->setEnabled(false);
}

void CAboutDialog::SetDiagnostics(std::function<void()> show)
{
    m_showDiagnostics = std::move(show);
    // An empty function converts to false, so passing one greys the button again.
    m_diagnostics->setEnabled(bool(m_showDiagnostics));
}

QString CAboutDialog::VersionText() const
{
    return ProgramVersionText();
}
