#pragma once
// The editing object in its window: the text editor it opens over a text or note, and its
// context menu (KitAnnSetWindow).
#include "KitAnn.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;

// Opens a context menu at a global point and gives the chosen action (null: none). The
// default is exec(); tests put a runner here that picks an item.
using KitMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& global)>;
KitMenuRunner KitSetMenuRunner(KitMenuRunner runner);

// The text of one annotation, typed in place. Esc, a click elsewhere or leaving it ends
// the edit and keeps the text.
class CKitAnnTextEdit : public QPlainTextEdit {
public:
    using Done = std::function<void(const QString& text)>;
    CKitAnnTextEdit(QWidget* window, Done done);

    // Hands the text back once; the editor then goes.
    void Finish();
    // Goes without handing anything back.
    void Drop();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    Done m_done;
};
