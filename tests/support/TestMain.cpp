/*
 * Runs the tests in a throwaway folder: main creates it, points the settings, data and cache paths
 * at it, and only then builds the QApplication and starts the tests. The helpers make folders
 * below that root, write input files, empty the settings and run python as a separate process.
 * Those that use g_root need main to have set it first.
 */
#include "TestSupport.h"

#include "core/ProgressThrottle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdlib>
#include <memory>

namespace {
// A global is destroyed after main returns, so the folder is removed only when the QApplication is
// already gone.
std::unique_ptr<QTemporaryDir> g_root;
}

namespace testsupport {
QString tempRoot() { return g_root->path(); }

QString freshDir(const QString& name)
{
    // Eight hex digits of a random UUID keep two calls with the same name apart.
    QString path = g_root->path() + "/" + name + "-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(path);
    return path;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

QString numpyPython()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        QProcess probe;
        probe.start(candidate, {"-c", "import numpy"});
        if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    return {};
}

QStringList runPythonScript(const QString& python, const char* script, const QString& input)
{
    QProcess run;
    run.start(python, {"-c", QString::fromUtf8(script), input});
    if (!run.waitForFinished(120000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << run.readAllStandardError().toStdString();
        return {};
    }
    // Skipping empty parts drops the piece after the last newline, and blank lines with it.
    return QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

void clearSettings()
{
    QSettings s("Ambrel", "Velmora Pro");
    s.clear();
    s.sync();
}
}

int main(int argc, char** argv)
{
    // Settings, data and logs of a test run never touch the user's own folders.
    g_root = std::make_unique<QTemporaryDir>();
    if (!g_root->isValid())
        return 2;
    const QByteArray root = g_root->path().toUtf8();
    setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", root.constData(), 1);
    // The final 0 keeps a value already set, so a run can choose another platform; it must be set
    // before the QApplication, which loads the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_ALL", "C.UTF-8", 0);

    // Every progress report is shown, so that tests can follow each one; tests of the
    // throttle itself set the interval they need.
    ProgressThrottle::SetInterval(0);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ambrel");
    QCoreApplication::setApplicationName("Velmora Pro");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
