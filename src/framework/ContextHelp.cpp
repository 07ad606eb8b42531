/*
 * Finds the command the user points at and hands its help context to the m_show callback. One
 * application-wide event filter serves two paths: a help mode, entered by Begin and left by
 * Cancel, that swallows the next click, and F1 on a highlighted menu item, which works with or
 * without that mode. m_active tells whether the override cursor is pushed, so the two change
 * together in Begin and Cancel.
 */
#include "ContextHelp.h"

#include "core/HelpCatalog.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>

namespace {
// The id sits in the action's data; a null action, or data that does not convert to an integer,
// gives 0, which stands for no command.
int commandOf(const QAction* action)
{
    bool ok = false;
    const int id = action ? action->data().toInt(&ok) : 0;
    return ok ? id : 0;
}
} // namespace

CContextHelp::CContextHelp(Show show, QObject* parent) : QObject(parent), m_show(std::move(show))
{
    qApp->installEventFilter(this);
}

CContextHelp::~CContextHelp()
{
    Cancel();
    qApp->removeEventFilter(this);
}

// Ids of 0 and below map to context 0, the contents; id 5 gives kCommandBase + 5.
int CContextHelp::CommandContext(int id) { return id > 0 ? CHelpCatalog::kCommandBase + id : 0; }

void CContextHelp::Begin()
{
    // Qt stacks override cursors, so a second push would need a second restore.
    if (m_active)
        return;
    m_active = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
}

void CContextHelp::Cancel()
{
    if (!m_active)
        return;
    m_active = false;
    QApplication::restoreOverrideCursor();
}

bool CContextHelp::eventFilter(QObject* watched, QEvent* event)
{
    // F1 over a menu item is the menu's, not the shortcut's of the window below it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* menu = qobject_cast<QMenu*>(watched);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && menu && commandOf(menu->activeAction())) {
            // Accepting the override makes Qt send F1 on as an ordinary KeyPress, handled below,
            // instead of matching it to a shortcut.
            event->accept();
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_active && key->key() == Qt::Key_Escape) {
            Cancel();
            return true;
        }
        auto* menu = qobject_cast<QMenu*>(watched);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && menu && commandOf(menu->activeAction())) {
            // Read before the menus close, since closing can clear the active action.
            const int id = commandOf(menu->activeAction());
            // The menus close first, so the topic's window comes up over a still screen.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                    m->close();
            Cancel();
            m_show(CommandContext(id));
            return true;
        }
        return false;
    }
    if (!m_active || event->type() != QEvent::MouseButtonPress)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // The filter also sees the press at the QWindow, before Qt passes it to a widget; swallowing
    // it there would lose the target.
    if (!widget)
        return false;
    // The menu bar opens its menus as usual, so that their items can be clicked.
    if (qobject_cast<QMenuBar*>(widget))
        return false;
    int id = 0;
    if (auto* menu = qobject_cast<QMenu*>(widget)) {
        QAction* action = menu->actionAt(mouse->position().toPoint());
        if (action && action->menu())
            return false; // a submenu opens
        id = commandOf(action);
        menu->close();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible())
                m->close();
    } else if (auto* button = qobject_cast<QToolButton*>(widget)) {
        id = commandOf(button->defaultAction());
    }
    // A click on another kind of widget arrives here with id 0 and so opens context 0.
    Cancel();
    m_show(CommandContext(id));
    return true;
}
