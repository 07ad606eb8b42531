#pragma once
#include "framework/ChildFrame.h"

class CMacroDoc;

// The frame of macro windows: it stays open while its macro runs, and asks the editor before
// the session ends.
class CMacroMDIChild : public CChildFrame {
    Q_OBJECT
public:
    explicit CMacroMDIChild(QWidget* parent = nullptr);

    // The session-end question: true when the session may end.
    bool QueryEndSession();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    CMacroDoc* MacroDoc() const;
};
