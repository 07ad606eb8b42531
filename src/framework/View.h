#pragma once
#include "CmdTarget.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class CChildFrame;
class CDocument;
class QPrinter;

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

    // The application's printer; outside the program, one the views share.
    static QPrinter& ProgramPrinter();
    // The print dialog (true on OK) and the print preview that every view shows; tests
    // replace them so that no dialog opens.
    using PrintPrompt = std::function<bool(QPrinter& printer, QWidget* parent)>;
    using PreviewPrompt =
        std::function<void(QPrinter& printer, QWidget* parent, const std::function<void(QPrinter*)>& paint)>;
    static PrintPrompt& PrintDialogPrompt();
    static PreviewPrompt& PreviewRunner();

private:
    QPointer<CDocument> m_doc;
};
