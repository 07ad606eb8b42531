#pragma once
#include "basic/TextSearch.h"

#include <QString>

namespace basic {
class MacroEditor;
}
class CFindDialog;

// Find, Replace and Again of the macro windows. One search is kept program-wide, so Again
// and a reopened dialog go on with it in any macro window.
namespace MacroFind {

struct Search {
    QString what;
    QString with;
    basic::SearchOptions options;
};

// Opens (or brings forward) the dialog over the editor, seeded from its selection or word.
CFindDialog* OpenFind(basic::MacroEditor* editor);
CFindDialog* OpenReplace(basic::MacroEditor* editor);
// Repeats the last search; without one, opens Find.
void Again(basic::MacroEditor* editor);

// The dialog's buttons. A search that finds nothing beeps and says so.
bool FindNext(basic::MacroEditor* editor, const Search& search);
bool ReplaceNext(basic::MacroEditor* editor, const Search& search);
int ReplaceAll(basic::MacroEditor* editor, const Search& search);

const Search& LastSearch();
CFindDialog* OpenDialog();
// Forgets the search and closes the dialog (tests, and the end of the program).
void Reset();

} // namespace MacroFind
