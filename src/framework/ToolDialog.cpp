#include "ToolDialog.h"

#include "MainFrame.h"

#include "core/GeneralUtilities.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {
// Room kept free at the bottom of the desktop for a panel.
constexpr int kPanelRoom = 30;
constexpr int kDialogHelpBase = 0x20000;

QPointer<CModelessToolDialog> g_current;

UtilRect toUtil(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
} // namespace

void PlaceWindowBeside(QWidget* window, const QWidget* other)
{
    if (!window || !other)
        return;
    const QRect o = other->isWindow() ? other->frameGeometry()
                                      : QRect(other->mapToGlobal(QPoint(0, 0)), other->size());
    QScreen* screen = other->screen() ? other->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    UtilRect desk = toUtil(screen->availableGeometry());
    desk.bottom -= kPanelRoom;
    const QSize size = window->frameGeometry().size();
    const UtilPoint p = ComputePlaceBeside(size.width(), size.height(), toUtil(o), desk);
    window->move(p.x, p.y);
}

void ShowDialogHelp(int templateId) { ShowHelpContext(kDialogHelpBase + templateId); }

CToolDialog::CToolDialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {}

void CToolDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!m_initialised) {
        m_initialised = true;
        OnInitDialog();
    }
}

void CToolDialog::OnInitDialog()
{
    CMainFrame* frame = GuardedFrame();
    if (frame && frame->MdiArea())
        PlaceWindowBeside(this, frame->MdiArea()->activeSubWindow());
}

CModelessToolDialog::CModelessToolDialog(int templateId, CToolDocument* document, CModelessToolDialog** ownerPointer,
                                         QWidget* parent)
    : CToolDialog(templateId, parent), m_document(document), m_ownerPointer(ownerPointer),
      m_menuLock(std::make_unique<CMenuLockGuard>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // A document that goes first takes its pointers with it, and the locks go with the dialog.
    if (auto* object = dynamic_cast<QObject*>(document))
        connect(object, &QObject::destroyed, this, [this] {
            m_document = nullptr;
            m_ownerPointer = nullptr;
            close();
        });
    lockOthers();
}

// Every frame but the document's own is locked, and the document cannot be closed.
// The frame lock is a counted one, so closing the dialog never frees a lock another
// operation still holds.
void CModelessToolDialog::lockOthers()
{
    QWidget* own = m_document ? m_document->FirstViewFrame() : nullptr;
    if (!m_exemption)
        m_exemption = std::make_unique<CFrameExemption>(own);
    if (!m_frameLock)
        m_frameLock = std::make_unique<CFrameLockGuard>();
    else if (CMainFrame* frame = GuardedFrame())
        ApplyFrameLock(frame->MdiArea());
    if (m_document)
        m_document->SetCloseAllowed(false);
}

void CModelessToolDialog::OnInitDialog()
{
    CToolDialog::OnInitDialog();
    lockOthers();
    g_current = this;
    if (!m_filterInstalled && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        m_filterInstalled = true;
    }
}

CModelessToolDialog::~CModelessToolDialog()
{
    m_frameLock.reset();
    m_exemption.reset();
    if (m_document)
        m_document->SetCloseAllowed(true);
    if (m_filterInstalled && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_menuLock.reset();
    if (m_ownerPointer && *m_ownerPointer == this)
        *m_ownerPointer = nullptr;
}

CModelessToolDialog* CModelessToolDialog::Current() { return g_current; }

bool CModelessToolDialog::eventFilter(QObject* watched, QEvent* e)
{
    // Every key press of the program while the dialog lives, message boxes and menus
    // included; the event goes on as usual.
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const bool bubbling = e == m_lastKey && m_lastKeyReceiver && watched->isWidgetType()
                          && static_cast<QWidget*>(watched)->isAncestorOf(qobject_cast<QWidget*>(m_lastKeyReceiver));
    m_lastKey = e;
    m_lastKeyReceiver = watched;
    if (!bubbling)
        OnKeyDown(static_cast<QKeyEvent*>(e)->key());
    return false;
}

void CModelessToolDialog::OnKeyDown(int key)
{
    if (key == Qt::Key_F1)
        OnHelp();
}

void CModelessToolDialog::OnHelp() { ShowDialogHelp(TemplateId()); }
