#pragma once
#include "CmdTarget.h"

#include <QPointer>
#include <QWidget>

class CChildFrame;
class CDocument;

// A window onto a document; lives in a child frame.
class CView : public QWidget, public CCmdTarget {
    Q_OBJECT
public:
    explicit CView(CDocument* doc, QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_doc; }
    CChildFrame* GetParentFrame() const;
    // Called once the frame is up.
    virtual void OnInitialUpdate() {}

private:
    QPointer<CDocument> m_doc;
};
