#include "AboutDialog.h"

#include "core/GeneralUtilities.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent), m_diagnostics(new QPushButton(StringTable::Get(22012)))
{
    const QString product = StringTable::Get(kTextProductName);
    setWindowTitle(FormatMessageText(StringTable::Get(22013), {product}));
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(product);
    QFont f = name->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    name->setFont(f);
    layout->addWidget(name);
    auto* version = new QLabel(VersionText());
    version->setObjectName("Version1006");
    layout->addWidget(version);
    layout->addWidget(new QLabel(StringTable::Get(kTextCompanyName)));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->addButton(m_diagnostics, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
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
    m_diagnostics->setEnabled(bool(m_showDiagnostics));
}

QString CAboutDialog::VersionText() const
{
    return ProgramVersionText();
}
