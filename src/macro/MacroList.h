#pragma once
#include "framework/CommandIds.h"
#include "framework/CommandRouter.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QMenu;

// The macros of the macro folder ("MacroDirectory") at the end of the Macro menu: up to 30
// "*.bas" files sorted by name without regard to case. Searched once, and again after a
// macro document opens or saves a file.
class MacroLibrary {
public:
    static constexpr int kMaxItems = kCmdLastLibraryMacro - kCmdFirstLibraryMacro + 1;

    static MacroLibrary& Instance();

    static bool IsMacroMenu(const QMenu* menu);
    // The router whose actions carry the items' texts (the Macro toolbar shows them too).
    void SetRouter(CCommandRouter* router) { m_router = router; }
    // Replaces the menu's macro items with the current list.
    void BuildMacroMenu(QMenu* menu);
    // min(files found, 30).
    int GetMacroCount();
    // Runs item `index` through the application; false when there is no such item.
    bool RunLibraryMacro(int index);
    // The tooltip of item `index`: its name, at most 79 characters. 0, or kMsgUnknownError past
    // the list.
    int GetMacroTipText(int index, QString* text);
    QString PathOf(int index);
    void Invalidate() { m_searched = false; }
    bool IsSearched() const { return m_searched; }

private:
    void Search();
    void LabelActions();

    QStringList m_names;
    QStringList m_files; // the file of each name as the folder spells it
    int m_count = 0;
    bool m_searched = false;
    QPointer<CCommandRouter> m_router;
};
