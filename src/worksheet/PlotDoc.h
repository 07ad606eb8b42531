#pragma once
#include "framework/DocTemplate.h"
#include "framework/Document.h"

#include <QEventLoopLocker>
#include <memory>

// The graph's document: it holds nothing, as the graph is drawn from the worksheet and the
// options. Save and Save As are grey while it is active, and a save writes nothing.
class CPlotDoc : public CDocument {
    Q_OBJECT
public:
    CPlotDoc();
    ~CPlotDoc() override;

    bool OnNewDocument() override;
    bool OnSaveDocument(const QString& path) override;
    // "Graph -- " and the option GraphLabel.
    void UpdateTitle();

private:
    std::unique_ptr<QEventLoopLocker> m_appLock;
};

// Hands the graph template its document and view factories.
void RegisterPlotTemplate(CDocTemplate& tmpl);
