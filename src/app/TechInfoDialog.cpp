/*
 * Shows version texts and a self-test report in one read-only box; the constructor gathers them
 * through Text, so the window appears after the self-test has run.
 */
#include "TechInfoDialog.h"

#include "DiagnosticsReport.h"

#include "core/StringTable.h"
#include "macro/MacroDoc.h"
#include "pixels/KitProgress.h"
#include "worksheet/WorksheetDoc.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
constexpr int kCaption = 42580;
}

QString CTechInfoDialog::Text()
{
    return GetImagingKitVersionText() + GetSpreadsheetVersionText() + CMacroDoc::GetMacroEngineAboutText()
         + CDiagnosticsReport().Run();
}

CTechInfoDialog::CTechInfoDialog(QWidget* parent) : QDialog(parent), m_edit(new QPlainTextEdit)
{
    setWindowTitle(StringTable::Get(kCaption));
    m_edit->setReadOnly(true);
    // Long report lines keep their shape and scroll sideways.
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Text keeps its "\r\n" endings for its callers; the edit gets one "\n" for each line break.
    m_edit->setPlainText(Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(buttons);
    resize(460, 330);
}
