/*
 * Lists the macro files of the configured folder and shows them as items of the Macro menu. The
 * first request for a count, path or tip triggers the folder search, which fills two parallel
 * lists and labels the router's actions; later requests use that result until it is invalidated.
 * The menu borrows the router's actions, so one labelling serves every place that shows them. All
 * files found are kept, but indexes are accepted only up to the menu's limit.
 */
#include "MacroList.h"

#include "core/MessageFormat.h"
#include "core/MessageIds.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"
#include "framework/FrameworkHost.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <algorithm>

namespace {
constexpr int kTextItemFormat = 2042;
constexpr int kTextMoreMacros = 34005;
constexpr int kTextRunMacro = 34006;
constexpr int kMaxTipChars = 79;

// Forward slashes let PathOf test for and add a closing "/" whichever way the option was typed.
QString macroFolder()
{
    QString dir = Opt(StrOpt::MacroDirectory);
    dir.replace('\\', '/');
    return dir;
}

// An action carries its command number as its data; separators are passed over.
QAction* findAction(const QMenu* menu, int id)
{
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() == id)
            return a;
    return nullptr;
}
} // namespace

MacroLibrary& MacroLibrary::Instance()
{
    static MacroLibrary library;
    return library;
}

// The More Macros item marks the menu, as BuildMacroMenu puts it back even when no macro is found.
bool MacroLibrary::IsMacroMenu(const QMenu* menu) { return menu && findAction(menu, kCmdMacroMoreMacros); }

void MacroLibrary::Search()
{
    m_names.clear();
    m_files.clear();
    const QString ext = StringTable::Get(kTextMacroExtension);
    const QString folder = macroFolder();
    QStringList files;
    if (!folder.isEmpty())
        files = QDir(folder).entryList({"*." + ext}, QDir::Files | QDir::Readable, QDir::Unsorted);
    // Files that differ only in case sort in the order the folder gives them.
    std::stable_sort(files.begin(), files.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (const QString& f : files) {
        m_files << f;
        // Drops the dot and the extension: "Crop.bas" has 8 characters, less 3 and 1, which leaves
        // "Crop".
        m_names << f.left(f.size() - ext.size() - 1);
    }
    m_count = int(m_names.size());
    // Must be set before LabelActions, which asks GetMacroCount and would otherwise start the
    // search again without end.
    m_searched = true;
    LabelActions();
}

void MacroLibrary::LabelActions()
{
    if (!m_router)
        return;
    for (int i = 0; i < GetMacroCount(); ++i) {
        QAction* a = m_router->Action(kCmdFirstLibraryMacro + i);
        // A name's "&" is shown, not taken for a mnemonic that could clash with the menu's.
        a->setText(FormatMessageText(StringTable::Get(kTextItemFormat), {QString(m_names[i]).replace('&', "&&")}));
        QString tip;
        GetMacroTipText(i, &tip);
        a->setToolTip(tip);
        a->setStatusTip(tip);
    }
    m_router->Action(kCmdMacroMoreMacros)->setText(StringTable::Get(m_count > 0 ? kTextMoreMacros : kTextRunMacro));
}

int MacroLibrary::GetMacroCount()
{
    if (!m_searched)
        Search();
    // With 35 files m_count stays 35, but 30 is returned and 29 is the last valid index.
    return std::min(m_count, kMaxItems);
}

void MacroLibrary::BuildMacroMenu(QMenu* menu)
{
    if (!menu || !m_router)
        return;
    // The items were added with consecutive numbers, so the first one missing ends the old list.
    // They are taken out but not deleted, since the router's actions are used again below.
    for (int i = 0; i < kMaxItems; ++i) {
        QAction* a = findAction(menu, kCmdFirstLibraryMacro + i);
        if (!a)
            break;
        menu->removeAction(a);
    }
    if (QAction* more = findAction(menu, kCmdMacroMoreMacros))
        menu->removeAction(more);
    if (!menu->actions().isEmpty() && menu->actions().last()->isSeparator()) {
        // Unlike the items, the separator is made anew by each build, so the old one is deleted.
        QAction* sep = menu->actions().last();
        menu->removeAction(sep);
        sep->deleteLater();
    }
    const int n = GetMacroCount();
    if (n > 0) {
        menu->addSeparator();
        for (int i = 0; i < n; ++i)
            menu->addAction(m_router->Action(kCmdFirstLibraryMacro + i));
    }
    QAction* more = m_router->Action(kCmdMacroMoreMacros);
    menu->addAction(more);
}

QString MacroLibrary::PathOf(int index)
{
    if (index < 0 || index >= GetMacroCount())
        return QString();
    QString folder = macroFolder();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder + m_files[index];
}

bool MacroLibrary::RunLibraryMacro(int index)
{
    const QString path = PathOf(index);
    CFrameworkHost* app = FrameworkHost();
    if (path.isEmpty() || !app)
        return false;
    // True means only that the file was handed over, not that the macro succeeded.
    app->RunMacroFile(path);
    return true;
}

int MacroLibrary::GetMacroTipText(int index, QString* text)
{
    if (!m_searched)
        Search();
    if (index < 0 || index >= std::min(m_count, kMaxItems))
        return kMsgUnknownError;
    // A null text just checks the index; on an error the caller's text is left as it was.
    if (text)
        *text = m_names[index].left(kMaxTipChars);
    return 0;
}
