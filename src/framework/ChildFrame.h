#pragma once
#include "CmdTarget.h"

#include <QMdiSubWindow>

class CDocument;
class CView;

// The child frame of image, worksheet and graph windows: one view, closed through its
// document's rules.
class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);

    CView* GetActiveView() const;
    CDocument* GetActiveDocument() const;
    void UpdateTitle();
    // True while its own close is under way.
    bool IsClosing() const { return m_closing; }

signals:
    // The window goes at this size (not sent when it goes minimised or maximised).
    void closingAtSize(const QSize& size);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void acceptClose(QCloseEvent* e);

    bool m_closing = false;
};
