#pragma once
#include "CmdTarget.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QTimer;

// One QAction per command id, and the one road every command takes: the menu lock first,
// then the first handler along the chain (view, document, child frame, main frame,
// application). A command that nobody handles is grey.
class CCommandRouter : public QObject {
    Q_OBJECT
public:
    explicit CCommandRouter(QObject* parent = nullptr);

    using Chain = std::function<std::vector<const CCmdTarget*>()>;
    void SetChain(Chain chain) { m_chain = std::move(chain); }
    // True while the menus are locked.
    void SetLockQuery(std::function<bool()> locked) { m_locked = std::move(locked); }

    // The action of a command, made on first use with its text, shortcut and prompts.
    QAction* Action(int id);
    QAction* FindAction(int id) const { return m_actions.value(id); }
    QList<QAction*> Actions() const { return m_actions.values(); }

    // Runs a command. While the menus are locked every command but Macro Pause and Macro
    // End beeps and counts as handled. False when no handler took it.
    bool Execute(int id);
    // The enable and check state the chain gives the command now.
    CCmdUI Query(int id) const;

    void UpdateAction(QAction* action) const;
    void UpdateMenu(QMenu* menu) const;
    void UpdateAll() const;
    // Refresh soon, once, however often asked.
    void ScheduleUpdate();

    // The status-bar prompt and the tooltip of a command's string ("prompt\ntooltip").
    static QString PromptOf(int id);
    static QString TooltipOf(int id);

private:
    const CCmdTarget::Entry* FindEntry(int id) const;

    Chain m_chain;
    std::function<bool()> m_locked;
    QHash<int, QAction*> m_actions;
    QTimer* m_updateTimer;
};
