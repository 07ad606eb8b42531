/*
 * Keeps each target's handlers by command id; registering an id again replaces its earlier entry.
 */
#include "CmdTarget.h"

const CCmdTarget::Entry* CCmdTarget::FindCommand(int id) const
{
    auto it = m_commands.constFind(id);
    // The pointer leads into the hash, so a later OnCommand may invalidate it.
    return it == m_commands.constEnd() ? nullptr : &it.value();
}

void CCmdTarget::OnCommand(int id, std::function<void()> run, std::function<void(CCmdUI&)> update)
{
    m_commands.insert(id, Entry{std::move(run), std::move(update)});
}

void CCmdTarget::OnCommandRange(int first, int last, std::function<void(int)> run, std::function<void(CCmdUI&)> update)
{
    for (int id = first; id <= last; ++id)
        OnCommand(id, run ? std::function<void()>([run, id] { run(id); }) : std::function<void()>(), update);
}
