/*
 * Counts references per document and per holder, and closes a document that automation created
 * once its last count goes. Acquire adds to a count; Release, ReleaseAll and ReleaseHolder take
 * counts away and hand the entry to closeIfUnheld, which asks ClosesOnRelease first. Entries hold
 * weak pointers, so prune drops dead or closing documents before counts change. The end of a macro
 * run arrives as a signal and releases the macro's holder.
 */
#include "ObjectHandles.h"

#include "Document.h"

#include "basic/MacroRunner.h"

#include <algorithm>

const QString CObjectHandles::kMacroHolder = QStringLiteral("macro");

CObjectHandles& CObjectHandles::Instance()
{
    static CObjectHandles handles;
    return handles;
}

bool IsDocumentPermanent(const CDocument* doc)
{
    // Null counts as permanent, so ClosesOnRelease refuses it.
    if (!doc)
        return true;
    return doc->OutlivesAutomation();
}

CObjectHandles::Entry* CObjectHandles::find(const CDocument* doc)
{
    for (Entry& e : m_entries)
        if (e.doc == doc)
            return &e;
    return nullptr;
}

const CObjectHandles::Entry* CObjectHandles::find(const CDocument* doc) const
{
    return const_cast<CObjectHandles*>(this)->find(doc);
}

void CObjectHandles::prune()
{
    std::erase_if(m_entries, [](const Entry& e) { return !e.doc || e.doc->IsClosing(); });
}

void CObjectHandles::Acquire(CDocument* doc, const QString& holder, bool created)
{
    if (!doc || holder.isEmpty())
        return;
    prune();
    Entry* e = find(doc);
    if (!e) {
        // `created` and the hidden state are recorded only here; a later Acquire keeps the first
        // values, so a document first handed out as already open does not become closable.
        m_entries.push_back(Entry{doc, {}, created, false, doc->IsHiddenFromUser()});
        e = &m_entries.back();
    }
    ++e->counts[holder];
    if (holder == kMacroHolder)
        watchMacroRun();
}

void CObjectHandles::watchMacroRun()
{
    // The engine keeps only guarded pointers, so a run lets go of its objects when it ends.
    basic::MacroRunner* runner = basic::MacroRunner::active();
    if (!runner)
        return;
    // However many objects a run acquires, it gets one connection.
    connect(runner, &basic::MacroRunner::runEnded, this, &CObjectHandles::onRunEnded, Qt::UniqueConnection);
}

void CObjectHandles::onRunEnded() { ReleaseHolder(kMacroHolder); }

bool CObjectHandles::Release(CDocument* doc, const QString& holder) { return release(doc, holder, false); }

bool CObjectHandles::ReleaseAll(CDocument* doc, const QString& holder) { return release(doc, holder, true); }

bool CObjectHandles::release(CDocument* doc, const QString& holder, bool all)
{
    prune();
    Entry* e = find(doc);
    if (!e)
        return false;
    auto it = e->counts.find(holder);
    if (it == e->counts.end())
        return false;
    // From a count of 2, Release leaves 1 and the holder stays; the next one reaches 0 and erases
    // it, which lets closeIfUnheld find an empty map.
    if (all || --it->second <= 0)
        e->counts.erase(it);
    closeIfUnheld(*e);
    prune();
    return true;
}

void CObjectHandles::ReleaseHolder(const QString& holder)
{
    prune();
    std::vector<QPointer<CDocument>> held;
    // Holders are erased first and documents closed afterwards through a fresh find, so no
    // iterator or Entry reference has to survive a close.
    for (Entry& e : m_entries)
        if (e.counts.erase(holder))
            held.push_back(e.doc);
    for (const QPointer<CDocument>& d : held)
        if (Entry* e = d ? find(d) : nullptr)
            closeIfUnheld(*e);
    prune();
}

void CObjectHandles::closeIfUnheld(Entry& e)
{
    if (!e.counts.empty() || !e.doc)
        return;
    if (ClosesOnRelease(e.doc))
        e.doc->OnCloseDocument();
}

bool CObjectHandles::ClosesOnRelease(const CDocument* doc) const
{
    const Entry* e = find(doc);
    if (!e || !e->created || e->shown || IsDocumentPermanent(doc))
        return false;
    // A document that started visible closes; one that started hidden closes only while it is
    // still hidden.
    return !e->startedHidden || doc->IsHiddenFromUser();
}

void CObjectHandles::MarkShown(CDocument* doc)
{
    if (!doc)
        return;
    // Remembered also before any hand-out, so a later one cannot make it closable.
    Entry* e = find(doc);
    if (!e) {
        m_entries.push_back(Entry{doc, {}, false, true, false});
        return;
    }
    e->shown = true;
}

int CObjectHandles::Count(const CDocument* doc) const
{
    const Entry* e = find(doc);
    if (!e || !e->doc)
        return 0;
    int n = 0;
    for (const auto& [holder, count] : e->counts)
        n += count;
    return n;
}

int CObjectHandles::HolderCount(const QString& holder) const
{
    int n = 0;
    // This method is const, so it skips closing documents instead of pruning them.
    for (const Entry& e : m_entries)
        if (e.doc && !e.doc->IsClosing())
            if (auto it = e.counts.find(holder); it != e.counts.end())
                n += it->second;
    return n;
}

bool CObjectHandles::AnyHeld() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const Entry& e) { return e.doc && !e.doc->IsClosing() && !e.counts.empty(); });
}

void CObjectHandles::Reset() { m_entries.clear(); }
