/*
 * Finds two companion programs and starts them as independent processes. Each search asks the
 * class registrations first and turns to a shared ini file when they give nothing; the resulting
 * text goes to the launcher, which treats it as a command line. Failures are reported on the spot
 * and also returned as a message number, with 0 for a start. No result is cached, so each run
 * searches anew.
 */
#include "SiblingProducts.h"

#include "ClassesRoot.h"
#include "ErrorReport.h"
#include "IniFile.h"
#include "MessageIds.h"
#include "Paths.h"

#include <QFileInfo>
#include <QProcess>

namespace {

constexpr int kMaxIniValue = 260;
const QString kCorvaneExe = QStringLiteral("CRV32.EXE");
const QString kDravixExe = QStringLiteral("DRX32.EXE");

// A "\CurVer" entry decides alone: when it exists, the other entries of this ProgID are not
// consulted, even if the redirection leads to nothing. Six redirections are followed and a seventh
// gives an empty result, so versions that point at each other in a ring still end.
QString programOfProgId(const CClassesRoot& root, const QString& progId, int depth)
{
    QString value;
    if (root.QueryValue(progId + QStringLiteral("\\CurVer"), &value))
        return depth >= SiblingProducts::kMaxCurVerDepth ? QString() : programOfProgId(root, value.trimmed(), depth + 1);
    if (root.QueryValue(progId + QStringLiteral("\\shell\\open\\command"), &value))
        return SiblingProducts::ProgramOfOpenCommand(value);
    if (root.QueryValue(progId + QStringLiteral("\\protocol\\StdFileEditing\\server"), &value))
        return value.trimmed();
    return QString();
}

} // namespace

namespace SiblingProducts {

QString FindProgramOfProgID(const CClassesRoot& root, const QString& progId) { return programOfProgId(root, progId, 0); }

QString ProgramOfOpenCommand(const QString& command)
{
    const QString text = command.trimmed();
    if (text.startsWith('"')) {
        const qsizetype close = text.indexOf('"', 1);
        // Without a closing quote the rest of the text is taken as the program.
        return close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    // A placeholder such as %1 or "%1" is an argument; anything before it is the program,
    // blanks and all.
    QString program = text;
    // Strips from the end: "C:\My Apps\CRV32.EXE %1 %2" loses "%2", then "%1", and stops at the
    // blank before "Apps\CRV32.EXE", since no percent sign follows it.
    for (qsizetype blank = program.lastIndexOf(' '); blank > 0; blank = program.lastIndexOf(' ')) {
        if (!QStringView(program).mid(blank + 1).contains('%'))
            break;
        program = program.left(blank).trimmed();
    }
    return program;
}

QString GetSharedIniProgram(const QString& name, const QString& iniPath)
{
    const QString path = iniPath.isEmpty() ? Paths::LegacyWindowsDir() + QStringLiteral("pellor.ini") : iniPath;
    // The entry is looked up by the executable's own name: "CRV32.EXE=C:\Apps" gives
    // "C:\Apps/CRV32.EXE". Characters of the folder past the limit are cut off.
    const QString folder = CIniFile(path).GetString(u"Applications", name).left(kMaxIniValue);
    if (folder.isEmpty())
        return QString();
    const bool separated = folder.endsWith('/') || folder.endsWith('\\');
    return folder + (separated ? QString() : QStringLiteral("/")) + name;
}

QString FindCorvaneProgram(const CClassesRoot& root, const QString& iniPath)
{
    QString path = FindProgramOfProgID(root, QStringLiteral("Pellor.ZKV.Page"));
    if (path.isEmpty())
        path = FindProgramOfProgID(root, QStringLiteral("Pellor.ZKV.Page.1"));
    if (path.isEmpty())
        path = GetSharedIniProgram(kCorvaneExe, iniPath);
    return path;
}

QString FindDravixProgram(const CClassesRoot& root, const QString& iniPath)
{
    // The executable check below covers an ini result as well. A rejected registration ends the
    // search with an empty path; the ini file is not tried after it.
    QString path = FindProgramOfProgID(root, QStringLiteral("Dravix.QWX.Notebook"));
    if (path.isEmpty())
        path = GetSharedIniProgram(kDravixExe, iniPath);
    // A notebook registered to the graphing program does not start the statistics one.
    return path.contains(kCorvaneExe) ? QString() : path;
}

QStringList SplitCommandLine(const QString& commandLine)
{
    const QString text = commandLine.trimmed();
    // The file test has to come first: splitting an unquoted path with blanks would turn the
    // folder's later words into arguments.
    if (QFileInfo(text).isFile())
        return {text};
    return QProcess::splitCommand(text);
}

int LaunchProgram(const QString& commandLine)
{
    QStringList parts = SplitCommandLine(commandLine);
    // Blank input can split into no parts, and taking the first of an empty list is not allowed;
    // the empty program then leads to the failure report.
    const QString program = parts.isEmpty() ? QString() : parts.takeFirst();
    // The program starts on its own; there is no telling here when it is ready for its user,
    // so a start counts as started at once and the "still initializing" notice never comes.
    if (program.isEmpty() || !QProcess::startDetached(program, parts))
        return ReportErrorWithText(kMsgLaunchFailed, commandLine);
    return 0;
}

int RunCorvane(const CClassesRoot& root, const QString& iniPath)
{
    const QString path = FindCorvaneProgram(root, iniPath);
    return path.isEmpty() ? ReportError(kMsgCorvaneNotFound) : LaunchProgram(path);
}

int RunDravix(const CClassesRoot& root, const QString& iniPath)
{
    const QString path = FindDravixProgram(root, iniPath);
    return path.isEmpty() ? ReportError(kMsgDravixNotFound) : LaunchProgram(path);
}

} // namespace SiblingProducts
