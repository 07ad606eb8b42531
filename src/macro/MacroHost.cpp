#include "MacroHost.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "core/SafeFile.h"
#include "framework/FrameworkHost.h"
#include "framework/MainFrame.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

bool mainWindowHidden()
{
    CFrameworkHost* app = FrameworkHost();
    return !app || !app->MainFrame() || !app->MainFrame()->isVisible();
}

struct NamedKey {
    const char* name;
    int key;
};

constexpr NamedKey kNamedKeys[] = {
    {"ENTER", Qt::Key_Return}, {"TAB", Qt::Key_Tab}, {"ESC", Qt::Key_Escape}, {"ESCAPE", Qt::Key_Escape},
    {"BACKSPACE", Qt::Key_Backspace}, {"BS", Qt::Key_Backspace}, {"BKSP", Qt::Key_Backspace},
    {"DELETE", Qt::Key_Delete}, {"DEL", Qt::Key_Delete}, {"INSERT", Qt::Key_Insert}, {"INS", Qt::Key_Insert},
    {"HOME", Qt::Key_Home}, {"END", Qt::Key_End}, {"PGUP", Qt::Key_PageUp}, {"PGDN", Qt::Key_PageDown},
    {"UP", Qt::Key_Up}, {"DOWN", Qt::Key_Down}, {"LEFT", Qt::Key_Left}, {"RIGHT", Qt::Key_Right},
    {"HELP", Qt::Key_Help}, {"BREAK", Qt::Key_Pause}, {"CAPSLOCK", Qt::Key_CapsLock},
    {"NUMLOCK", Qt::Key_NumLock}, {"SCROLLLOCK", Qt::Key_ScrollLock}, {"PRTSC", Qt::Key_Print},
};

SentKey charKey(QChar c, Qt::KeyboardModifiers mods)
{
    SentKey k;
    k.modifiers = mods;
    if (c.isLetter() && c.unicode() < 128)
        k.key = Qt::Key_A + (c.toUpper().unicode() - 'A');
    else
        k.key = c.toUpper().unicode();
    // What the key would type: nothing under Ctrl or Alt, a capital under Shift.
    if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
        k.text = (mods & Qt::ShiftModifier) ? c.toUpper() : c;
    return k;
}

// A "{...}" group: a named key or a literal character, with an optional repeat count.
QList<SentKey> braceKeys(const QString& inside, Qt::KeyboardModifiers mods)
{
    QString name = inside;
    int repeat = 1;
    const qsizetype space = inside.lastIndexOf(' ');
    if (space > 0) {
        bool ok = false;
        const int n = inside.mid(space + 1).toInt(&ok);
        if (ok && n >= 0) {
            repeat = qMin(n, 1000);
            name = inside.left(space);
        }
    }
    SentKey k;
    k.modifiers = mods;
    if (name.size() == 1) {
        k = charKey(name[0], mods);
    } else if (name.size() > 1 && name[0].toUpper() == 'F' && name.mid(1).toInt() >= 1 && name.mid(1).toInt() <= 16) {
        k.key = Qt::Key_F1 + name.mid(1).toInt() - 1;
    } else {
        for (const NamedKey& nk : kNamedKeys)
            if (name.compare(QLatin1String(nk.name), Qt::CaseInsensitive) == 0)
                k.key = nk.key;
    }
    QList<SentKey> out;
    if (k.key == 0)
        return out;
    for (int i = 0; i < repeat; ++i)
        out << k;
    return out;
}

// Where the next key goes: the open popup menu, else the focus widget, else the active
// window. With no window manager to give the focus nothing may be active at all; the open
// modal dialog, else the main window, then becomes the active one, as a click on it would
// make it, so that its mnemonics and shortcuts answer, and the key goes to its focus widget
// (in the main window, that of the active document window).
QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* focus = QApplication::focusWidget())
        return focus;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    QWidget* window = QApplication::activeModalWidget();
    CMainFrame* frame = nullptr;
    if (!window) {
        CFrameworkHost* app = FrameworkHost();
        frame = app ? app->MainFrame() : nullptr;
        window = frame;
    }
    if (!window || !window->isVisible())
        return nullptr;
    QApplication::setActiveWindow(window);
    if (QMdiSubWindow* child = frame ? frame->MdiArea()->activeSubWindow() : nullptr)
        if (QWidget* focus = child->widget() ? child->widget()->focusWidget() : nullptr)
            return focus;
    return QApplication::focusWidget() ? QApplication::focusWidget() : window;
}

} // namespace

QList<SentKey> ParseSendKeys(const QString& keys)
{
    QList<SentKey> out;
    Qt::KeyboardModifiers pending;
    Qt::KeyboardModifiers group;
    bool inGroup = false;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys[i];
        const Qt::KeyboardModifiers mods = pending | group;
        if (c == '+' || c == '^' || c == '%') {
            pending |= c == '+' ? Qt::ShiftModifier : c == '^' ? Qt::ControlModifier : Qt::AltModifier;
            continue;
        }
        if (c == '(' && !inGroup) {
            group = pending;
            pending = {};
            inGroup = true;
            continue;
        }
        if (c == ')' && inGroup) {
            group = {};
            inGroup = false;
            continue;
        }
        if (c == '{') {
            // "{}}" names the closing brace itself.
            qsizetype close = keys.indexOf('}', i + 2);
            if (close < 0)
                break;
            out << braceKeys(keys.mid(i + 1, close - i - 1), mods);
            i = close;
        } else if (c == '~') {
            SentKey k;
            k.key = Qt::Key_Return;
            k.modifiers = mods;
            out << k;
        } else {
            out << charKey(c, mods);
        }
        pending = {};
    }
    return out;
}

int CMacroHost::msgBox(const QString& prompt, int buttons, const QString& title)
{
    CPrompter::Buttons b = CPrompter::Buttons::Ok;
    switch (buttons & 0xF) {
    case basic::vbOKCancel: b = CPrompter::Buttons::OkCancel; break;
    case basic::vbAbortRetryIgnore: b = CPrompter::Buttons::AbortRetryIgnore; break;
    case basic::vbYesNoCancel: b = CPrompter::Buttons::YesNoCancel; break;
    case basic::vbYesNo: b = CPrompter::Buttons::YesNo; break;
    case basic::vbRetryCancel: b = CPrompter::Buttons::RetryCancel; break;
    default: break;
    }
    CPrompter::Icon icon = CPrompter::Icon::None;
    switch (buttons & 0x70) {
    case basic::vbCritical: icon = CPrompter::Icon::Error; break;
    case basic::vbQuestion: icon = CPrompter::Icon::Question; break;
    case basic::vbExclamation: icon = CPrompter::Icon::Warning; break;
    case basic::vbInformation: icon = CPrompter::Icon::Information; break;
    default: break;
    }
    // The prompter's answers carry Basic's numbers.
    return Prompter().MessageBox(prompt, title, b, icon, mainWindowHidden());
}

bool CMacroHost::inputBox(const QString& prompt, const QString& title, const QString& defaultText, QString* result)
{
    if (askText)
        return askText(prompt, title, defaultText, result);
    bool ok = false;
    const QString text = QInputDialog::getText(mainWindowHidden() ? nullptr : QApplication::activeWindow(), title,
                                               prompt, QLineEdit::Normal, defaultText, &ok);
    if (ok && result)
        *result = text;
    return ok;
}

void CMacroHost::beep() { Prompter().Beep(); }

bool CMacroHost::writeFile(const QString& path, const QByteArray& bytes)
{
    if (SafeFile::Write(path, bytes) == SafeFile::Status::Ok)
        return true;
    ReportErrorWithText(kMsgWriteError, path);
    return false;
}

// Keys go one per turn of the event loop, as typed keys would: each reaches the window that
// is current by then (the menu that Alt+F opened, for instance), and none arrives before
// the macro statement that sent it has returned.
void CMacroHost::sendKeys(const QString& keys, bool wait)
{
    const bool idle = m_pending.isEmpty();
    m_pending << ParseSendKeys(keys);
    if (idle && !m_pending.isEmpty())
        QTimer::singleShot(0, qApp, [this] { deliverNext(); });
    while (wait && !m_pending.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void CMacroHost::deliverNext()
{
    if (m_pending.isEmpty())
        return;
    const SentKey k = m_pending.takeFirst();
    if (pressKey) {
        pressKey(k.key, k.modifiers, k.text);
    } else if (QWidget* target = keyTarget()) {
        // The press may close the window it reached.
        const QPointer<QWidget> pressed = target;
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.text);
        if (QWidget* now = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : pressed.data())
            QCoreApplication::sendEvent(now, &release);
    }
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, qApp, [this] { deliverNext(); });
}
