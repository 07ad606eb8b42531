#pragma once
#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;


// The templates, and what works across all of their documents.
class CDocManager {
public:
    CDocManager();
    ~CDocManager();

    CDocTemplate* AddTemplate(int id, const QString& docString);
    CDocTemplate* Template(int id) const;
    const std::vector<std::unique_ptr<CDocTemplate>>& Templates() const { return m_templates; }

    void SetMdiArea(QMdiArea* mdi) { m_mdi = mdi; }
    QMdiArea* MdiArea() const { return m_mdi; }

    // Every document of every template, in template order, then order of opening.
    QList<CDocument*> Documents() const;
    // The same, guarded, for loops that may run an event loop.
    QList<QPointer<CDocument>> GuardedDocuments() const;
    // The document whose file is `path` (same file, letter case counts), or nullptr.
    CDocument* FindOpenDocument(const QString& path) const;
    // Opens a file through `tmpl`; a file already open is brought to the front instead.
    CDocument* OpenDocumentFile(CDocTemplate* tmpl, const QString& path);
    // Asks to save every modified document; false when the user cancelled.
    bool SaveAllModified();
    // Closes every document without further questions.
    void CloseAllDocuments();
    void ActivateDocument(CDocument* doc);

    // Asks for a file name to save under; empty when cancelled. Replaced by tests.
    std::function<QString(CDocument* doc)> promptSaveFileName;

    static bool SamePath(const QString& a, const QString& b);

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    QPointer<QMdiArea> m_mdi;
};
