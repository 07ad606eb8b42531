/*
 * Connects an annotation editing object to a Qt widget by filling in its host callbacks. When the
 * object asks for text editing, a child text box is laid over the annotation, and its text is
 * handed back through a callback when the edit ends. A context menu request builds a menu from the
 * current selection and passes the chosen item back to the object. Widget and editing object can
 * disappear independently, so the callbacks hold a QPointer to the one and a weak token for the
 * other.
 */
#include "KitDlgAnnWindow.h"

#include "KitAnnEditor.h"
#include "KitDlgAnnProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QTextDocument>

using namespace kit;

namespace {

// Holds the replaceable menu runner in a function-local static, built on first use. While it is
// empty, runMenu() falls back to QMenu::exec().
KitMenuRunner& menuRunner()
{
    static KitMenuRunner runner;
    return runner;
}

QColor qcolor(int ref) { return QColor(KitRed(KitColorRef(ref)), KitGreen(KitColorRef(ref)), KitBlue(KitColorRef(ref))); }

// The editor over an object: its font at the window's zoom, its colours, its box.
CKitAnnTextEdit* openTextEdit(QWidget* window, KitAnnEditor* e, const KitAnnObject& o, CKitAnnTextEdit::Done done)
{
    auto* edit = new CKitAnnTextEdit(window, std::move(done));
    const KitAnnObject& c = *e->container;
    // Horizontal and vertical zoom can differ but a font has one size; the smaller scale keeps the
    // text from outgrowing the box in either direction.
    const double scale = std::min(c.scaleX, c.scaleY);
    edit->setFont(kitann::TextFont(o, c, scale));
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Text, qcolor(o.props.textInt3));
    pal.setColor(QPalette::Base, (o.props.textInt2 & AnnTextOpaque) ? qcolor(o.props.textInt4) : QColor(Qt::transparent));
    edit->setPalette(pal);
    // The text starts inside both the margin and the border, in window pixels: margin 4 and width
    // 2 at scale 1.5 give 9. Negative values count as 0.
    edit->document()->setDocumentMargin((std::max(0.0, o.props.textReal) + std::max(0, o.props.common2)) * scale);
    QRect box = e->ClientRect(o).toAlignedRect();
    // A tiny or empty object still gets a box at least 24 pixels wide and one text line high, so
    // there is room to type.
    box.setSize(box.size().expandedTo(QSize(24, edit->fontMetrics().height() + 4)));
    edit->setGeometry(box);
    edit->setPlainText(o.props.text);
    edit->moveCursor(QTextCursor::End);
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    return edit;
}

void runMenu(QWidget* window, KitAnnEditor* e, const QPoint& global)
{
    // Taken before the menu opens, because reading it from `e` afterwards would already touch an
    // object that may have been destroyed.
    const std::weak_ptr<int> alive = e->alive;
    QMenu menu(window);
    bool anySelected = false, highlight = false;
    for (const auto& o : e->container->children)
        if (o->selected) {
            anySelected = true;
            highlight = highlight || o->type == AnnHighlight;
        }
    // The item number travels in the action's data, which is how the choice is recognised after
    // the menu closes, whatever its text says.
    const auto add = [&](int item, bool enabled) {
        QAction* a = menu.addAction(e->menuTexts.value(item));
        a->setData(item);
        a->setEnabled(enabled);
    };
    add(AnnMenuCut, anySelected);
    add(AnnMenuCopy, anySelected);
    add(AnnMenuPaste, KitAnnClipboardReady() != 0);
    add(AnnMenuDelete, anySelected);
    menu.addSeparator();
    add(AnnMenuSelectAll, !e->container->children.empty());
    menu.addSeparator();
    // With nothing selected, the properties are still offered while a drawing tool is active.
    add(AnnMenuProperties, anySelected || e->tool != AnnToolSelect);
    if (highlight) {
        add(AnnMenuHighlightProperties, true);
        add(AnnMenuHighlightColor, true);
    }
    QAction* chosen = menuRunner() ? menuRunner()(menu, global) : menu.exec(global);
    // The menu ran a loop of its own: the editing object may be gone.
    if (chosen && !alive.expired())
        e->RunMenuItem(chosen->data().toInt());
}

} // namespace

// Installs a runner and returns the one before it, so that a caller can put it back later. An
// empty runner restores the default.
KitMenuRunner KitSetMenuRunner(KitMenuRunner runner)
{
    KitMenuRunner previous = std::move(menuRunner());
    menuRunner() = std::move(runner);
    return previous;
}

CKitAnnTextEdit::CKitAnnTextEdit(QWidget* window, Done done) : QPlainTextEdit(window), m_done(std::move(done))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    viewport()->setAutoFillBackground(true);
}

// The callback is moved out before hide(), since hiding can take the focus away and
// focusOutEvent() would otherwise finish a second time. deleteLater() leaves the widget alive
// until control returns to the event loop, so its text can still be read below. A second call
// finds no callback and hands nothing over.
void CKitAnnTextEdit::Finish()
{
    Done done = std::move(m_done);
    m_done = {};
    hide();
    deleteLater();
    if (done)
        done(toPlainText());
}

void CKitAnnTextEdit::Drop()
{
    // Cleared first for the same reason as in Finish(): the focus loss caused by hide() must not
    // deliver the text.
    m_done = {};
    hide();
    deleteLater();
}

void CKitAnnTextEdit::keyPressEvent(QKeyEvent* e)
{
    // Escape ends the edit and is not passed on to the base class.
    if (e->key() == Qt::Key_Escape) {
        Finish();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void CKitAnnTextEdit::focusOutEvent(QFocusEvent* e)
{
    QPlainTextEdit::focusOutEvent(e);
    // A menu of the editor's own (its context menu) takes the focus only for a moment.
    if (e->reason() != Qt::PopupFocusReason && m_done)
        Finish();
}

int KitAnnSetWindow(KitAnnObject* automation, QWidget* window)
{
    KitAnnEditor* e = KitAnnEditor::Of(automation);
    if (!e)
        return ErrBadParameter;
    // Runs before the callbacks are replaced, while the host still has the earlier ones.
    e->Settle();
    const QPointer<QWidget> w = window;
    const std::weak_ptr<int> alive = e->alive;
    // One slot shared by the three text callbacks: editText fills it, finishText and closeText use
    // it. The QPointer inside turns null once the editor is deleted, so a late call does nothing.
    auto edit = std::make_shared<QPointer<CKitAnnTextEdit>>();
    KitAnnHost& h = e->host;
    h.repaint = [w] {
        if (w)
            w->update();
    };
    h.editText = [w, e, alive, edit](KitAnnObject* o, bool) {
        if (!w || !o || !e->container)
            return;
        // An editor still in the slot is dropped without handing its text back, so two never
        // compete for the same editing object.
        if (*edit)
            (*edit)->Drop();
        *edit = openTextEdit(w, e, *o, [e, alive](const QString& text) {
            // The text box belongs to the window and may outlast the editing object, so the token
            // is checked before `e` is used.
            if (!alive.expired())
                e->EndTextEdit(text, false);
        });
    };
    h.finishText = [edit] {
        if (*edit)
            (*edit)->Finish();
    };
    h.closeText = [edit] {
        if (*edit)
            (*edit)->Drop();
    };
    h.contextMenu = [w, e, alive](const QPoint& global) {
        if (w && e->container && !alive.expired())
            runMenu(w, e, global);
    };
    h.editProps = [w](KitAnnProps& props, int type) { return KitDlgAnnProperties(w, &props, type); };
    h.chooseColor = [w](int* color) { return KitDlgAnnColor(w, color); };
    h.setCursor = [w](int shape) {
        if (w)
            w->setCursor(Qt::CursorShape(shape));
    };
    return Ok;
}
