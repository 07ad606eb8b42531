/*
 * Builds the program's folder paths, each ending in a slash so that callers can append a file name
 * directly; no folder is created here.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString withSlash(QString p)
{
    if (!p.endsWith('/'))
        p += '/';
    return p;
}
} // namespace

namespace Paths {

QString LegacyWindowsDir()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Ambrel");
}

QString ProgramDataDir()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The first existing folder wins: from /usr/bin the first candidate is /usr/share/tesk.
    // canonicalPath gives an empty text for a missing folder, hence the isDir test before it.
    for (const QString& candidate : {exeDir + "/../share/tesk", exeDir + "/../../share/tesk"}) {
        if (QFileInfo(candidate).isDir())
            return withSlash(QDir(candidate).canonicalPath());
    }
    return withSlash(exeDir);
}

QString UserDataDir()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Ambrel/Velmora Pro");
}

} // namespace Paths
