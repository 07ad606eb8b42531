// The program as another program meets it: a client on a bus of its own asks for
// "Velmora.Application", the bus starts the program from its activation file with
// /Automation, the client opens and compares images, and the program quits when the client
// goes. Needs the built program beside the tests.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

namespace {

QString ProgramPath()
{
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& p : {here + "/../src/tesk", here + "/src/tesk"})
        if (QFileInfo(p).isExecutable())
            return QFileInfo(p).canonicalFilePath();
    return QString();
}

class ActivatingBus {
public:
    explicit ActivatingBus(const QString& program)
    {
        const QString dir = testsupport::freshDir("activation");
        QDir().mkpath(dir + "/services");
        QFile service(dir + "/services/Velmora.Application.service");
        service.open(QIODevice::WriteOnly);
        service.write("[D-BUS Service]\nName=Velmora.Application\nExec=" + program.toUtf8() + " /Automation\n");
        service.close();
        QFile config(dir + "/bus.conf");
        config.open(QIODevice::WriteOnly);
        config.write("<busconfig><type>session</type><listen>unix:dir=" + dir.toUtf8() +
                     "</listen><auth>EXTERNAL</auth><servicedir>" + dir.toUtf8() +
                     "/services</servicedir><policy context=\"default\">"
                     "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                     "<allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_daemon.start("dbus-daemon", {"--config-file=" + dir + "/bus.conf", "--print-address", "--nofork"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            address = QString::fromUtf8(m_daemon.readLine().trimmed());
    }
    ~ActivatingBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }
    QString address;

private:
    QProcess m_daemon;
};

TEST(DBusActivation, AClientStartsTheProgramHiddenAndItQuitsWhenTheClientGoes)
{
    const QString program = ProgramPath();
    if (program.isEmpty())
        GTEST_SKIP() << "the program is not built beside the tests";
    ActivatingBus bus(program);
    ASSERT_FALSE(bus.address.isEmpty());
    const QString dir = testsupport::freshDir("images");
    QImage a(6, 4, QImage::Format_RGB888), b(6, 4, QImage::Format_RGB888);
    a.fill(qRgb(10, 10, 10));
    b.fill(qRgb(10, 10, 10));
    b.setPixel(0, 0, qRgb(200, 0, 0));
    b.setPixel(5, 3, qRgb(0, 200, 0));
    a.save(dir + "/a.png");
    b.save(dir + "/b.png");

    const QString name = "activation-client";
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address, name);
        ASSERT_TRUE(client.isConnected());
        auto call = [&](const QString& path, const QString& member, const QVariantList& args) {
            QDBusMessage m = QDBusMessage::createMethodCall("Velmora.Application", path, "Velmora.Application", member);
            m.setArguments(args);
            return client.call(m, QDBus::Block, 30000);
        };
        QDBusMessage r = call("/Application", "OpenImage", {dir + "/a.png"});
        ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
        const QString pa = r.arguments().value(0).value<QDBusObjectPath>().path();
        const QString pb =
            call("/Application", "OpenImage", {dir + "/b.png"}).arguments().value(0).value<QDBusObjectPath>().path();
        ASSERT_TRUE(pa.startsWith("/Image/") && pb.startsWith("/Image/"));
        r = call("/Application", "Compare",
                 {QVariant::fromValue(QDBusObjectPath(pa)), QVariant::fromValue(QDBusObjectPath(pb))});
        ASSERT_EQ(r.arguments().size(), 2);
        EXPECT_EQ(r.arguments()[0].toInt(), 103);
        EXPECT_EQ(r.arguments()[1].toInt(), 2);
    }
    QDBusConnection::disconnectFromBus(name);

    // The program lets go of its name when it ends.
    QDBusConnection watcher = QDBusConnection::connectToBus(bus.address, "activation-watcher");
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
        QDBusReply<bool> owned = watcher.interface()->isServiceRegistered("Velmora.Application");
        gone = owned.isValid() && !owned.value();
        if (!gone)
            QThread::msleep(50);
    }
    watcher = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus("activation-watcher");
    EXPECT_TRUE(gone);
}

} // namespace
