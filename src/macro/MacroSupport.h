#pragma once
// The macro subsystem's place in the program: the one runner every macro editor shares (so
// one macro runs at a time and every "is a macro running" question has one answer), the
// engine's host, the macro document kind and the hooks of the shell.
#include <QString>

namespace basic {
class MacroRunner;
}
class CMacroHost;
class CFrameworkHost;

namespace MacroSupport {

basic::MacroRunner& Runner();
CMacroHost& Host();

// Before the start-up sequence: the macro template's factories, so that a macro named on the
// command line opens.
void InstallDocuments(CFrameworkHost& app);
// Once the main frame exists: the program-wide macro state and the Macro menu's list.
void InstallHooks(CFrameworkHost& app);

// A macro file as automation or the command line names it ("\" becomes "/").
QString MacroPath(const QString& path);

} // namespace MacroSupport
