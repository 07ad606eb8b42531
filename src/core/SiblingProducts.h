#pragma once
// Finding and starting the maker's graphing program Corvane and statistics program Dravix:
// through their ProgID registration, else through the maker's shared "pellor.ini".
#include <QString>
#include <QStringList>

class CClassesRoot;

namespace SiblingProducts {

// How many "\CurVer" redirections a lookup follows at most.
constexpr int kMaxCurVerDepth = 6;

// The program a ProgID opens with: its current version's, else its open command's program,
// else its OLE server; empty when the registration names none.
QString FindProgramOfProgID(const CClassesRoot& root, const QString& progId);
// The program of an open command: a quoted program whole, otherwise the command without
// its trailing argument placeholders ("%1"), so a folder with blanks in it stays whole.
QString ProgramOfOpenCommand(const QString& command);
// "pellor.ini", section "Applications": the folder that holds the executable `name`, joined
// with it; empty when the file has no such entry. `iniPath` empty: the maker's file.
QString GetSharedIniProgram(const QString& name, const QString& iniPath = QString());

QString FindCorvaneProgram(const CClassesRoot& root, const QString& iniPath = QString());
// Empty also when the registration points at the graphing program's executable.
QString FindDravixProgram(const CClassesRoot& root, const QString& iniPath = QString());

// The program and the arguments of a command line: a line that names an existing file
// whole is that file alone, anything else is split as a shell would.
QStringList SplitCommandLine(const QString& commandLine);
// Starts the command without waiting for it; 0, or kMsgLaunchFailed (reported with the
// command line) when it cannot be started.
int LaunchProgram(const QString& commandLine);

// Tools, Run Corvane and Run Dravix: the program found and started; 0, kMsgCorvaneNotFound or
// kMsgDravixNotFound (reported, nothing started), or LaunchProgram's failure.
int RunCorvane(const CClassesRoot& root, const QString& iniPath = QString());
int RunDravix(const CClassesRoot& root, const QString& iniPath = QString());

} // namespace SiblingProducts
