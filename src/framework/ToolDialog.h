#pragma once
// The bases of the tool dialogs: every tool dialog opens beside the active document
// window; a modeless one works on one image and keeps the rest of the program locked
// while it is open.
#include "Guards.h"

#include <QDialog>
#include <QPointer>
#include <memory>

// Moves `window` beside `other` (right, left, below, above, else the roomier corner of
// the desktop) without resizing or activating it.
void PlaceWindowBeside(QWidget* window, const QWidget* other);

// A dialog's help: its topic is numbered from 0x20000 plus its template id.
void ShowDialogHelp(int templateId);

class CToolDialog : public QDialog {
    Q_OBJECT
public:
    CToolDialog(int templateId, QWidget* parent = nullptr);
    int TemplateId() const { return m_templateId; }

protected:
    // The window's first showing is its initialisation.
    void showEvent(QShowEvent* e) override;
    virtual void OnInitDialog();

private:
    int m_templateId;
    bool m_initialised = false;
};

// What a modeless tool dialog needs of the document it works on.
class CToolDocument {
public:
    virtual ~CToolDocument() = default;
    // The frame of the document's first view, or nullptr.
    virtual QWidget* FirstViewFrame() const = 0;
    virtual void SetCloseAllowed(bool allowed) = 0;
};

class CModelessToolDialog : public CToolDialog {
    Q_OBJECT
public:
    // `ownerPointer` is the document's pointer to its open tool dialog (or nullptr); the
    // dialog clears it when it goes. The dialog deletes itself when closed.
    CModelessToolDialog(int templateId, CToolDocument* document, CModelessToolDialog** ownerPointer,
                        QWidget* parent = nullptr);
    ~CModelessToolDialog() override;

    CToolDocument* Document() const { return m_document; }
    // The modeless tool dialog open now, if any.
    static CModelessToolDialog* Current();

    // F1 opens the help; other keys are left alone.
    virtual void OnKeyDown(int key);

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The help of the dialog's template (ShowDialogHelp).
    virtual void OnHelp();

private:
    void lockOthers();

    CToolDocument* m_document;
    CModelessToolDialog** m_ownerPointer;
    std::unique_ptr<CMenuLockGuard> m_menuLock;
    std::unique_ptr<CFrameExemption> m_exemption;
    std::unique_ptr<CFrameLockGuard> m_frameLock;
    bool m_filterInstalled = false;
    // The last key event seen, so that one press bubbling up through parents counts once.
    const QEvent* m_lastKey = nullptr;
    QPointer<QObject> m_lastKeyReceiver;
};
