#pragma once
#include "CmdTarget.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CChildFrame;
class CDocTemplate;
class CView;

// A document of the program's own document layer: path, title, modified flag, its views and
// the template that made it. Closing goes through here so that modified data is never lost
// without the user's word.
class CDocument : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CDocument();
    ~CDocument() override;

    CDocTemplate* GetDocTemplate() const { return m_template; }
    QString GetPathName() const { return m_path; }
    // The framework's road after a file was opened or saved; the recent-file list hears of
    // it through the application.
    virtual void SetPathName(const QString& path, bool addToRecentFiles = true);
    QString GetTitle() const { return m_title; }
    virtual void SetTitle(const QString& title);
    // The file name with its extension, or the title while the document has no file.
    virtual QString GetDisplayName() const;

    // Documents whose data lives elsewhere (bitmaps, planes) answer for themselves.
    virtual bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true);

    QList<CView*> Views() const;
    CView* GetFirstView() const;

    // Overridables of the file road; each returns false when it failed.
    virtual bool OnNewDocument();
    virtual bool OnOpenDocument(const QString& path);
    virtual bool OnSaveDocument(const QString& path);
    // Closes every window of the document and lets it go.
    virtual void OnCloseDocument();
    // Asks to save a modified document: true when the caller may go on (saved or "No").
    virtual bool SaveModified();
    // Whether the frame may close; asks to save when it shows the last view.
    virtual bool CanCloseFrame(CChildFrame* frame);
    // Save to the current path, asking for a name when there is none.
    virtual bool DoFileSave();
    // Save under `path`; an empty path asks for a name.
    virtual bool DoSave(const QString& path);

    bool IsClosing() const { return m_closing; }

protected:
    // The name the save question shows, and the save its Yes runs (true when saved).
    virtual QString SaveQuestionName() const { return GetDisplayName(); }
    virtual bool SaveBeforeClose() { return DoFileSave(); }

public:

    // Whether the document stays when its last automation client lets it go: one with
    // unsaved data does, unless the kind says otherwise.
    virtual bool OutlivesAutomation() const { return IsModified(); }
    // Whether automation made the document without showing it to the user yet.
    virtual bool IsHiddenFromUser() const { return false; }
    // What macros and clients see of the document: the document itself, unless its kind has
    // an automation object of its own.
    virtual QObject* AutomationObject() { return this; }
    // The document behind an object that automation handed out, or nullptr.
    static CDocument* FromAutomationObject(QObject* object);

signals:
    void titleChanged();
    void closed(CDocument* doc);

private:
    friend class CDocTemplate;
    friend class CView;
    void AddView(CView* view);
    void RemoveView(CView* view);
    bool DocManagerSame(const QString& path) const;

    CDocTemplate* m_template = nullptr;
    QString m_path;
    QString m_title;
    bool m_modified = false;
    bool m_closing = false;
    QList<QPointer<CView>> m_views;
};
