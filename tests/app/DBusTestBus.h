#pragma once
// A private session bus for the whole test program, so that tests of the automation server
// need no desktop session. It has no service folders: nothing the tests do can make the bus
// start a program.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

class PrivateBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const QString dir = testsupport::freshDir("bus");
        const QString config = dir + "/session.conf";
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><listen>unix:dir=" +
                dir.toUtf8() +
                "</listen><auth>EXTERNAL</auth>"
                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        f.close();
        m_daemon.setProgram("dbus-daemon");
        m_daemon.setArguments({"--config-file=" + config, "--print-address", "--nofork"});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = m_daemon.readLine().trimmed();
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    void TearDown() override
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(3000);
        }
    }
    static QByteArray Address() { return qgetenv("DBUS_SESSION_BUS_ADDRESS"); }

private:
    QProcess m_daemon;
    QByteArray m_address;
};
