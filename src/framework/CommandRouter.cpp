/*
 * Turns a command id into a cached QAction and sends a triggered action back through Execute to
 * the first target in the chain that knows the id. Action draws its text and keys from
 * CommandTable and its prompts from StringTable. Actions start grey; Query and the update methods
 * then bring them in step with the chain, so SetChain must come before commands can run.
 */
#include "CommandRouter.h"

#include "CommandIds.h"
#include "CommandTable.h"

#include "core/Prompter.h"
#include "core/StringTable.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent), m_updateTimer(new QTimer(this))
{
    // Starting a waiting single-shot timer again still gives one timeout, so many requests before
    // the event loop turns cost one UpdateAll.
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setInterval(0);
    connect(m_updateTimer, &QTimer::timeout, this, [this] { UpdateAll(); });
}

QString CCommandRouter::PromptOf(int id)
{
    const QString s = StringTable::Get(id);
    const qsizetype nl = s.indexOf('\n');
    return nl < 0 ? s : s.left(nl);
}

QString CCommandRouter::TooltipOf(int id)
{
    // A string without a line break is all prompt: "Saves it\nSave" gives "Save", but "Saves it"
    // gives no tooltip.
    const QString s = StringTable::Get(id);
    const qsizetype nl = s.indexOf('\n');
    return nl < 0 ? QString() : s.mid(nl + 1);
}

QAction* CCommandRouter::Action(int id)
{
    if (QAction* a = m_actions.value(id))
        return a;
    auto* a = new QAction(this);
    a->setData(id);
    QList<QKeySequence> keys;
    QString text;
    for (const CommandTable::MenuItem& m : CommandTable::MainMenu()) {
        if (m.id != id)
            continue;
        // The first row names the command while keys gather from all its rows: kCmdFileNewMacro is
        // "&Macro" from the File menu, yet gets Ctrl+M from the Macro menu.
        if (text.isEmpty())
            text = QString::fromUtf8(m.text);
        if (m.keys && !keys.contains(QKeySequence(QString::fromLatin1(m.keys))))
            keys << QKeySequence(QString::fromLatin1(m.keys));
    }
    QString labelOnly;
    // An extra key goes to its own command alone. F1 is taken from kCmdHelpTopics, which keeps it
    // only as a label after a tab; otherwise two actions would share one shortcut.
    for (const CommandTable::Accelerator& acc : CommandTable::ExtraAccelerators()) {
        const QKeySequence k(QString::fromLatin1(acc.keys));
        if (acc.id == id)
            keys << k;
        else if (keys.removeAll(k) > 0)
            labelOnly = k.toString(QKeySequence::NativeText); // the key belongs to another command
    }
    const QString tip = TooltipOf(id);
    a->setText(text.isEmpty() ? (tip.isEmpty() ? QString::number(id) : tip) : text);
    if (!labelOnly.isEmpty())
        a->setText(a->text() + '\t' + labelOnly);
    a->setShortcuts(keys);
    a->setStatusTip(PromptOf(id));
    if (!tip.isEmpty())
        a->setToolTip(tip);
    a->setEnabled(false);
    a->setIconVisibleInMenu(false); // menus show text only; the icons belong to the bars
    connect(a, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions.insert(id, a);
    return a;
}

const CCmdTarget::Entry* CCommandRouter::FindEntry(int id) const
{
    if (!m_chain)
        return nullptr;
    for (const CCmdTarget* t : m_chain())
        if (t)
            if (const CCmdTarget::Entry* e = t->FindCommand(id))
                return e;
    return nullptr;
}

bool CCommandRouter::Execute(int id)
{
    if (m_locked && m_locked() && id != kCmdMacroPause && id != kCmdMacroEnd) {
        Prompter().Beep();
        return true;
    }
    const CCmdTarget::Entry* e = FindEntry(id);
    if (!e || !e->run)
        return false;
    // The rule is asked again because the action's state may be out of date until the next
    // refresh. CCmdUI starts disabled, so a rule that never calls Enable blocks the command.
    if (e->update) {
        CCmdUI ui(id);
        e->update(ui);
        if (!ui.IsEnabled())
            return false;
    }
    // The handler may close the window whose map holds the entry.
    const std::function<void()> run = e->run;
    run();
    ScheduleUpdate();
    return true;
}

CCmdUI CCommandRouter::Query(int id) const
{
    CCmdUI ui(id);
    if (const CCmdTarget::Entry* e = FindEntry(id)) {
        if (e->update)
            e->update(ui);
        else
            ui.Enable(bool(e->run));
    }
    return ui;
}

void CCommandRouter::UpdateAction(QAction* a) const
{
    const int id = a->data().toInt();
    if (id <= 0)
        return;
    const CCmdUI ui = Query(id);
    a->setEnabled(ui.IsEnabled());
    a->setCheckable(ui.IsCheckable());
    if (ui.IsCheckable())
        a->setChecked(ui.IsChecked());
}

void CCommandRouter::UpdateMenu(QMenu* menu) const
{
    for (QAction* a : menu->actions()) {
        if (a->menu())
            continue;
        // An action from elsewhere may carry the same number as its data, so the map must return
        // this very action.
        if (m_actions.value(a->data().toInt()) == a)
            UpdateAction(a);
    }
}

void CCommandRouter::UpdateAll() const
{
    for (QAction* a : m_actions)
        UpdateAction(a);
}

void CCommandRouter::ScheduleUpdate() { m_updateTimer->start(); }
