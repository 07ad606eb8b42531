#pragma once
// Who holds the documents that automation handed out. A holder is a running macro or the
// clients on the bus (all of them as one, since shell clients connect once per call). A
// document that automation created closes when its last holder lets it go, unless it was
// made permanent or shown; a document the user already had open never closes here. Handles
// are weak: a document the user closes simply drops out.
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <vector>

class CDocument;

class CObjectHandles : public QObject {
    Q_OBJECT
public:
    // The holder of the objects a macro run keeps; released when the run ends.
    static const QString kMacroHolder;

    static CObjectHandles& Instance();

    // One more reference of `holder` to `doc`. `created` says that automation made the
    // document in this call; only such documents ever close on release.
    void Acquire(CDocument* doc, const QString& holder, bool created);
    // One reference less; true when the holder had one.
    bool Release(CDocument* doc, const QString& holder);
    // Every reference of the holder to the document; true when it had any.
    bool ReleaseAll(CDocument* doc, const QString& holder);
    // Every reference of the holder.
    void ReleaseHolder(const QString& holder);
    // Marks a document as shown to the user: it stays when released.
    void MarkShown(CDocument* doc);

    int Count(const CDocument* doc) const;
    int HolderCount(const QString& holder) const;
    bool IsHeld(const QString& holder) const { return HolderCount(holder) > 0; }
    bool AnyHeld() const;
    // Whether the document closes when its last reference goes.
    bool ClosesOnRelease(const CDocument* doc) const;

    // For tests: forget everything without closing anything.
    void Reset();

private:
    struct Entry {
        QPointer<CDocument> doc;
        std::map<QString, int> counts;
        bool created = false;
        bool shown = false;
        bool startedHidden = false;
    };
    Entry* find(const CDocument* doc);
    const Entry* find(const CDocument* doc) const;
    bool release(CDocument* doc, const QString& holder, bool all);
    void closeIfUnheld(Entry& e);
    void prune();
    void watchMacroRun();
    void onRunEnded();

    std::vector<Entry> m_entries;
    bool m_watchingRun = false;
};

// Whether a document outlives its automation clients: an image after MakePermanent; a
// worksheet while it holds unsaved data, since it offers no MakePermanent of its own.
bool IsDocumentPermanent(const CDocument* doc);
