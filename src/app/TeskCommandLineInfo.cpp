/*
 * Turns the argument list into the public fields of TeskCommandLineInfo. Parse classifies each
 * argument through switchName and hands it to ParseParam, which sets a field or, for a macro
 * switch, notes in m_pending that the next file belongs to it. Because of this carried state the
 * arguments must arrive in command-line order.
 */
#include "TeskCommandLineInfo.h"

#include "core/ErrorReport.h"
#include "core/MessageIds.h"

namespace {
const char* const kSwitches[] = {"Embedding", "Automation", "dde", "p", "pt", "LoadMacro", "RunMacro", "version"};

// The switch name of an argument, or an empty text when it is not a known switch.
QString switchName(const QString& arg)
{
    QString name;
    // The longer prefix is tested first: "--version" also starts with '-' and would otherwise give
    // "-version", which matches no switch.
    if (arg.startsWith("--"))
        name = arg.mid(2);
    else if (arg.startsWith('-') || arg.startsWith('/'))
        name = arg.mid(1);
    else
        return {};
    return TeskCommandLineInfo::IsKnownSwitch(name) ? name : QString();
}
} // namespace

bool TeskCommandLineInfo::IsKnownSwitch(const QString& name)
{
    for (const char* s : kSwitches)
        if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TeskCommandLineInfo::Parse(const QStringList& args, bool report)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Only a known switch loses its prefix; "-x" is passed on whole and counts as a file.
        const QString name = switchName(args[i]);
        const bool last = i == args.size() - 1;
        if (!name.isEmpty())
            ParseParam(name, true, last, report);
        else
            ParseParam(args[i], false, last, report);
    }
}

void TeskCommandLineInfo::ParseParam(const QString& param, bool isFlag, bool isLast, bool report)
{
    if (isFlag) {
        const bool load = param.compare("LoadMacro", Qt::CaseInsensitive) == 0;
        const bool run = param.compare("RunMacro", Qt::CaseInsensitive) == 0;
        if (load || run) {
            m_pending = load ? 1 : 2;
            if (isLast) {
                ++missingFileSwitches;
                if (report)
                    ReportError(kMsgCommandLineNoFile);
            }
            return;
        }
        // Another switch cancels a waiting macro switch, so in "/LoadMacro /p a.tif" the path
        // becomes fileName.
        m_pending = 0;
        if (param.compare("Embedding", Qt::CaseInsensitive) == 0) {
            embedding = true;
            showSplash = false;
        } else if (param.compare("Automation", Qt::CaseInsensitive) == 0) {
            automation = true;
            showSplash = false;
        } else if (param.compare("dde", Qt::CaseInsensitive) == 0) {
            dde = true; // no DDE here: accepted and ignored
        } else if (param.compare("pt", Qt::CaseInsensitive) == 0) {
            shell = Shell::PrintTo;
        } else if (param.compare("p", Qt::CaseInsensitive) == 0) {
            shell = Shell::Print;
        } else if (param.compare("version", Qt::CaseInsensitive) == 0) {
            version = true;
        }
        return;
    }
    if (m_pending == 1) {
        loadMacroFile = param;
        m_pending = 0;
        return;
    }
    if (m_pending == 2) {
        runMacroFile = param;
        m_pending = 0;
        return;
    }
    // With "/pt a.tif prn drv port" the first file goes to fileName and the other three to
    // printerArgs; without /pt before them, further files are dropped.
    if (fileName.isEmpty())
        fileName = param;
    else if (shell == Shell::PrintTo)
        printerArgs << param;
}
