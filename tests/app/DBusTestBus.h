#pragma once
// Session buses of the tests' own, so that tests of the automation server need no desktop
// session, and the built program beside the tests for those that run it.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace testsupport {

// Starts a dbus-daemon listening in `dir`. With `serviceDir` the bus starts programs from the
// activation files there; without, nothing the tests do can make it start one. Returns the
// bus address, or an empty text when the daemon did not start.
inline QString StartTestBus(QProcess& daemon, const QString& dir, const QString& serviceDir = QString())
{
    QFile config(dir + "/bus.conf");
    if (!config.open(QIODevice::WriteOnly))
        return QString();
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                 "<busconfig><type>session</type><listen>unix:dir=" +
                 dir.toUtf8() + "</listen><auth>EXTERNAL</auth>" +
                 (serviceDir.isEmpty() ? QByteArray() : "<servicedir>" + serviceDir.toUtf8() + "</servicedir>") +
                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    config.close();
    daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--print-address", "--nofork"});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000))
        return QString();
    return QString::fromUtf8(daemon.readLine().trimmed());
}

inline void StopTestBus(QProcess& daemon)
{
    if (daemon.state() == QProcess::NotRunning)
        return;
    daemon.terminate();
    if (!daemon.waitForFinished(3000))
        daemon.kill();
    daemon.waitForFinished(3000);
}

// The program built beside the tests, or an empty text.
inline QString ProgramPath()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& p : {here + "/../src/tesk", here + "/src/tesk"})
        if (QFileInfo(p).isExecutable())
            return QFileInfo(p).canonicalFilePath();
    return QString();
}

} // namespace testsupport

// One private bus for the whole test program, its address in DBUS_SESSION_BUS_ADDRESS.
class PrivateBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString address = testsupport::StartTestBus(m_daemon, testsupport::freshDir("bus"));
        if (!address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    void TearDown() override { testsupport::StopTestBus(m_daemon); }
    static QByteArray Address() { return qgetenv("DBUS_SESSION_BUS_ADDRESS"); }

private:
    QProcess m_daemon;
};
