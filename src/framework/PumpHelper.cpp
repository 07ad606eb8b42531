/*
 * Processes waiting events while an application-wide filter sorts out user input. Pump sets
 * g_pumping, takes the close and menu locks, keeps the filter installed for one processEvents call
 * and returns whether it caught Esc. Both the refusal of nested pumps and IsPumping rest on that
 * one flag.
 */
#include "PumpHelper.h"

#include "Guards.h"

#include "core/ProgressThrottle.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool g_pumping = false;

bool isUserInput(const QEvent* e)
{
    // Drag, input method and shortcut events are not QInputEvents in Qt, so they are listed by
    // type below.
    if (e->isInputEvent())
        return true;
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

class CPumpFilter : public QObject {
public:
    CPumpFilter(bool cancellable, QWidget* allowed)
        : m_cancellable(cancellable), m_allowed(allowed),
          m_modalAtStart(QApplication::activeModalWidget()), m_popupAtStart(QApplication::activePopupWidget())
    {
    }

    bool cancelled = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (!isUserInput(e))
            return false;
        // A window hands its input on to one of its widgets; it is judged there.
        if (!o->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(o);
        // Comes before the Esc test, so Esc in a dialog opened meanwhile goes to that dialog
        // instead of cancelling.
        if (openedDuringPump(w))
            return false;
        if (m_cancellable && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            cancelled = true;
            return true;
        }
        // Comes after the Esc test, so in a cancellable pump Esc cancels even inside the allowed
        // widget.
        if (m_allowed && (w == m_allowed || m_allowed->isAncestorOf(w)))
            return false;
        return true;
    }

private:
    // A question raised by something the pump dispatched must stay answerable.
    bool openedDuringPump(QWidget* w) const
    {
        QWidget* top = w->window();
        // The comparison with the dialog active at the start keeps that one from passing as newly
        // opened.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_modalAtStart && top == modal)
            return true;
        if (QWidget* popup = QApplication::activePopupWidget(); popup && popup != m_popupAtStart && top == popup)
            return true;
        return false;
    }

    bool m_cancellable;
    QPointer<QWidget> m_allowed;
    QPointer<QWidget> m_modalAtStart;
    QPointer<QWidget> m_popupAtStart;
};

} // namespace

namespace PumpHelper {

bool Pump(bool cancellable, QWidget* allowed)
{
    if (g_pumping || !QCoreApplication::instance())
        return false;
    g_pumping = true;
    CCloseLockGuard closeLock;
    CMenuLockGuard menuLock;
    CPumpFilter filter(cancellable, allowed);
    QCoreApplication::instance()->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&filter);
    g_pumping = false;
    // Reached only by a pump that ran; a refused nested one returns earlier and leaves the
    // throttle alone.
    ProgressThrottle::Shown();
    return filter.cancelled;
}

bool IsPumping() { return g_pumping; }

} // namespace PumpHelper
