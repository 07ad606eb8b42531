/*
 * Runs the shared button logic of dialogs that stay open while the user switches images. Apply and
 * Undo each look up the active image at the click, so no document pointer is kept between clicks.
 * A derived dialog builds its controls, hands them to LayOut once, and supplies Apply; a true
 * result refreshes the Undo button.
 */
#include "ApplyDialog.h"

#include "ImageDoc.h"

#include "core/GeneralUtilities.h"
#include "framework/MainFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDialogHelpBase = 0x20000;
}

CApplyDialog::CApplyDialog(int templateId, const QString& title, QWidget* parent) : CToolDialog(templateId, parent)
{
    setWindowTitle(title);
    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_undo = new QPushButton(QStringLiteral("&Undo"), this);
    m_apply->setDefault(true);
    connect(m_apply, &QPushButton::clicked, this, &CApplyDialog::OnApply);
    connect(m_undo, &QPushButton::clicked, this, &CApplyDialog::OnUndo);
}

CImageDoc* CApplyDialog::ActiveImage()
{
    CMainFrame* frame = CImageDoc::MainFrame();
    return frame ? qobject_cast<CImageDoc*>(frame->GetActiveImageDoc()) : nullptr;
}

// Call once, after the derived dialog has built its controls: this installs the dialog's top-level
// layout, which takes ownership of content.
void CApplyDialog::LayOut(QLayout* content)
{
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &CApplyDialog::OnHelp);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {m_apply, m_undo, close, help})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(content, 1);
    layout->addLayout(buttons);
}

void CApplyDialog::OnApply()
{
    CImageDoc* doc = ActiveImage();
    if (doc && Apply(*doc))
        EnableUndo();
}

void CApplyDialog::OnUndo()
{
    if (CImageDoc* doc = ActiveImage())
        doc->Undo();
    // Runs without an image too, which disables the button; after an undo it follows what the
    // image can still undo.
    EnableUndo();
}

void CApplyDialog::EnableUndo()
{
    CImageDoc* doc = ActiveImage();
    m_undo->setEnabled(doc && doc->CanUndo());
}

// Template 100, for example, gives 0x20000 + 100 = 131172.
void CApplyDialog::OnHelp() { ShowHelpContext(kDialogHelpBase + TemplateId()); }

void CApplyDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        OnHelp();
        return;
    }
    CToolDialog::keyPressEvent(e);
}
