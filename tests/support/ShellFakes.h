#pragma once
// Small documents for the tests of the document layer and the application shell.
#include "framework/DocTemplate.h"
#include "framework/MacroDocument.h"
#include "framework/TeskDocument.h"
#include "framework/View.h"

#include <QFile>
#include <QStringList>

class FakeDoc : public CTeskDocument {
    Q_OBJECT
public:
    bool OnOpenDocument(const QString& path) override
    {
        if (!QFile::exists(path))
            return false;
        return CTeskDocument::OnOpenDocument(path);
    }
    bool OnSaveDocument(const QString& path) override
    {
        savedTo << path;
        if (!saveSucceeds)
            return false;
        return CTeskDocument::OnSaveDocument(path);
    }
    // A document that stays, as one does while a macro is paused.
    void OnCloseDocument() override
    {
        if (!refuseClose)
            CTeskDocument::OnCloseDocument();
    }
    bool saveSucceeds = true;
    bool refuseClose = false;
    QStringList savedTo;
};

class FakeView : public CView {
    Q_OBJECT
public:
    using CView::CView;
    void OnInitialUpdate() override { ++initialUpdates; }
    int initialUpdates = 0;
};

class FakeMacroDoc : public CMacroDocument {
    Q_OBJECT
public:
    bool OnOpenDocument(const QString& path) override
    {
        return QFile::exists(path) && CMacroDocument::OnOpenDocument(path);
    }
    bool IsRunning() const override { return running; }
    bool IsPaused() const override { return paused; }
    void Pause() override { paused = running; }
    void Halt() override
    {
        ++halts;
        running = paused = false;
    }
    void OnMacroStart() override
    {
        ++starts;
        running = true;
    }
    void SetReadOnly(bool on) override { readOnly = on; }
    void SetScriptText(const QString& text) override { script = text; }
    bool running = false, paused = false, readOnly = false;
    int halts = 0, starts = 0;
    QString script;
};

// Lets a template make fake documents with one view each.
template <class Doc>
void UseFakes(CDocTemplate* t)
{
    t->SetFactories([] { return new Doc; }, [](CDocument* d) { return new FakeView(d); });
}

// A file of its own that an open can find.
inline QString MakeFile(const QString& dir, const QString& name)
{
    const QString path = dir + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
    return path;
}
