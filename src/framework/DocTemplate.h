#pragma once
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>

class CChildFrame;
class CDocManager;
class CDocument;
class CView;
class QMdiArea;

// Makes documents of one kind with their frame and view. The kinds are fixed at start;
// the code of each document kind hands in its factories when it exists.
class CDocTemplate : public QObject {
    Q_OBJECT
public:
    // Fields of the document string, "\n"-separated.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CDocTemplate(int id, const QString& docString, CDocManager* manager);
    ~CDocTemplate() override;

    int Id() const { return m_id; }
    QString GetDocString(DocStringIndex index) const;
    CDocManager* Manager() const { return m_manager; }

    using DocumentFactory = std::function<CDocument*()>;
    using ViewFactory = std::function<CView*(CDocument*)>;
    using FrameFactory = std::function<CChildFrame*()>;
    void SetFactories(DocumentFactory doc, ViewFactory view, FrameFactory frame = {});
    // False until the document kind has been built into the program.
    bool CanCreate() const { return bool(m_makeDocument); }

    // A new document (empty path) or one read from a file; nullptr when that failed.
    // A hidden document gets its frame but does not show it.
    CDocument* OpenDocumentFile(const QString& path, bool makeVisible = true);
    // Another window onto a document.
    CChildFrame* CreateNewFrame(CDocument* doc);
    // What a new window of this kind opens at in an MDI area whose free room is `room`: the
    // size its kind's last window closed at, else two thirds of the room; never more than
    // the room nor less than `minimum`.
    QSize InitialFrameSize(const QSize& room, const QSize& minimum) const;
    static QString FrameSizeSection() { return QStringLiteral("Windows"); }
    // The room of an MDI area that its windows can fill.
    static QSize FreeRoom(QMdiArea* mdi);
    // The least a document window is given of `room` when nothing says otherwise.
    static QSize WorkingSize(const QSize& room) { return QSize(room.width() * 2 / 3, room.height() * 2 / 3); }

    const QList<CDocument*>& Documents() const { return m_documents; }

private:
    friend class CDocument;
    void RemoveDocument(CDocument* doc);
    void Discard(CDocument* doc, CChildFrame* frame);

    int m_id;
    QStringList m_strings;
    CDocManager* m_manager;
    DocumentFactory m_makeDocument;
    ViewFactory m_makeView;
    FrameFactory m_makeFrame;
    QList<CDocument*> m_documents;
    int m_untitledCount = 0;
};
