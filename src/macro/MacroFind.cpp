/*
 * Searches and replaces text in macro editors through one shared dialog. Opening it points it at
 * an editor and fills it from the last search; its buttons then turn the fields into a Search and
 * run it on that editor. Each accepted request is stored before it is carried out, and Again or
 * the next opening starts from there. The dialog and its editor are held by QPointer, so either
 * may be destroyed without leaving a dangling pointer here.
 */
#include "MacroFind.h"

#include "FindDialog.h"

#include "basic/MacroEditor.h"
#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/Prompter.h"
#include "core/StringTable.h"

#include <QLineEdit>
#include <QPointer>

namespace MacroFind {
namespace {

Search g_last;
QPointer<CFindDialog> g_dialog;
QPointer<basic::MacroEditor> g_target;

void notFound(const QString& what)
{
    Prompter().Beep();
    Prompter().MessageBox(FormatMessageText(StringTable::Get(kMsgFindNotFound), {what}), QString(),
                          CPrompter::Buttons::Ok, CPrompter::Icon::Information, false);
}

// A running macro's editor is read-only; the open dialog is refused with a beep.
bool refusedReadOnly(basic::MacroEditor* editor)
{
    if (!editor->isReadOnly())
        return false;
    Prompter().Beep();
    return true;
}

// Needs a live dialog: g_dialog is read without a check, which holds for calls from the dialog's
// own signals.
Search fromDialog()
{
    Search s{g_dialog->what(), g_dialog->with(), g_dialog->options()};
    return s;
}

CFindDialog* open(CFindDialog::Mode mode, basic::MacroEditor* editor)
{
    if (!editor)
        return nullptr;
    // The mode is given at construction, so a switch between Find and Replace needs a new dialog.
    // The pointer is cleared by hand because deletion waits for the event loop, and the next test
    // would still find the old dialog.
    if (g_dialog && g_dialog->mode() != mode) {
        g_dialog->close();
        g_dialog->deleteLater();
        g_dialog = nullptr;
    }
    if (!g_dialog) {
        g_dialog = new CFindDialog(mode, editor->window());
        g_dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(g_dialog, &CFindDialog::findNextRequested, [] {
            if (g_target)
                FindNext(g_target, fromDialog());
        });
        QObject::connect(g_dialog, &CFindDialog::replaceRequested, [] {
            if (g_target)
                ReplaceNext(g_target, fromDialog());
        });
        QObject::connect(g_dialog, &CFindDialog::replaceAllRequested, [] {
            if (g_target)
                ReplaceAll(g_target, fromDialog());
        });
    }
    // Without this, destroying the previous editor would close the dialog now serving another one.
    if (g_target)
        QObject::disconnect(g_target, nullptr, g_dialog, nullptr);
    g_target = editor;
    // The dialog works on one editor; with it gone there is nothing to search.
    QObject::connect(editor, &QObject::destroyed, g_dialog, &QWidget::close);
    const QString seed = editor->searchSeed();
    // The seed replaces only the text to find; the replacement and the options stay as last used.
    Search s = g_last;
    if (!seed.isEmpty())
        s.what = seed;
    g_dialog->setRequest(s.what, s.with, s.options);
    g_dialog->show();
    g_dialog->raise();
    g_dialog->activateWindow();
    g_dialog->whatEdit()->setFocus();
    return g_dialog;
}

} // namespace

CFindDialog* OpenFind(basic::MacroEditor* editor) { return open(CFindDialog::FindMode, editor); }
CFindDialog* OpenReplace(basic::MacroEditor* editor) { return open(CFindDialog::ReplaceMode, editor); }

void Again(basic::MacroEditor* editor)
{
    if (!editor)
        return;
    if (g_last.what.isEmpty()) {
        OpenFind(editor);
        return;
    }
    FindNext(editor, g_last);
}

bool FindNext(basic::MacroEditor* editor, const Search& search)
{
    if (!editor || search.what.isEmpty())
        return false;
    // Stored even if nothing is found, so Again repeats a failed search too.
    g_last = search;
    if (editor->findNext(search.what, search.options))
        return true;
    notFound(search.what);
    return false;
}

bool ReplaceNext(basic::MacroEditor* editor, const Search& search)
{
    if (!editor || search.what.isEmpty() || refusedReadOnly(editor))
        return false;
    g_last = search;
    // Replacing runs forward, and the stored search with it: after a search upwards and then a
    // replace, Again goes down.
    g_last.options.up = false;
    if (editor->replaceNext(search.what, search.with, g_last.options))
        return true;
    notFound(search.what);
    return false;
}

int ReplaceAll(basic::MacroEditor* editor, const Search& search)
{
    if (!editor || search.what.isEmpty() || refusedReadOnly(editor))
        return 0;
    g_last = search;
    g_last.options.up = false;
    const int n = editor->replaceAll(search.what, search.with, g_last.options);
    if (n == 0)
        notFound(search.what);
    return n;
}

const Search& LastSearch() { return g_last; }
CFindDialog* OpenDialog() { return g_dialog; }

void Reset()
{
    g_last = {};
    g_target = nullptr;
    // Closing only schedules the deletion; the delete makes it immediate, and the QPointer then
    // turns null by itself.
    if (g_dialog) {
        g_dialog->close();
        delete g_dialog;
    }
}

} // namespace MacroFind
