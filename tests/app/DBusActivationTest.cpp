// The program as another program meets it: a client on a bus of its own asks for
// "Velmora.Application", the bus starts the program from its activation file with
// /Automation, and clients that each connect for one call open and compare images, which
// stay open between their calls. Needs the built program beside the tests.
#include "DBusTestBus.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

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
        address = testsupport::StartTestBus(m_daemon, dir, dir + "/services");
    }
    ~ActivatingBus() { testsupport::StopTestBus(m_daemon); }
    QString address;

private:
    QProcess m_daemon;
};

// Ends the program that owns the service on the bus at `address` (the bus started it for
// the test); true once the name is free.
bool EndService(const QString& address)
{
    const QString name = "activation-ender";
    bool gone = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, name);
        const QDBusReply<uint> pid = bus.interface()->servicePid("Velmora.Application");
        if (pid.isValid() && pid.value() > 0)
            ::kill(pid_t(pid.value()), SIGTERM);
        for (int i = 0; i < 200 && !gone; ++i) {
            const QDBusReply<bool> owned = bus.interface()->isServiceRegistered("Velmora.Application");
            gone = owned.isValid() && !owned.value();
            if (!gone)
                QThread::msleep(50);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return gone;
}

TEST(DBusActivation, AClientStartsTheProgramHiddenAndWhatItOpenedOutlivesTheClient)
{
    const QString program = testsupport::ProgramPath();
    if (program.isEmpty())
        GTEST_SKIP() << "the program is not built beside the tests";
    ActivatingBus bus(program);
    ASSERT_FALSE(bus.address.isEmpty());
    struct Ender {
        QString address;
        ~Ender() { EndService(address); }
    } ender{bus.address};
    const QString dir = testsupport::freshDir("images");
    QImage a(6, 4, QImage::Format_RGB888), b(6, 4, QImage::Format_RGB888);
    a.fill(qRgb(10, 10, 10));
    b.fill(qRgb(10, 10, 10));
    b.setPixel(0, 0, qRgb(200, 0, 0));
    b.setPixel(5, 3, qRgb(0, 200, 0));
    a.save(dir + "/a.png");
    b.save(dir + "/b.png");

    // Each client connects, calls and goes, as shell clients do.
    int serial = 0;
    auto call = [&](const QString& path, const QString& iface, const QString& member, const QVariantList& args) {
        const QString name = "activation-client" + QString::number(++serial);
        QDBusMessage r;
        {
            QDBusConnection client = QDBusConnection::connectToBus(bus.address, name);
            QDBusMessage m = QDBusMessage::createMethodCall("Velmora.Application", path, iface, member);
            m.setArguments(args);
            r = client.call(m, QDBus::Block, 30000);
        }
        QDBusConnection::disconnectFromBus(name);
        return r;
    };
    QDBusMessage r = call("/Application", "Velmora.Application", "OpenImage", {dir + "/a.png"});
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    const QString pa = r.arguments().value(0).value<QDBusObjectPath>().path();
    const QString pb = call("/Application", "Velmora.Application", "OpenImage", {dir + "/b.png"})
                           .arguments()
                           .value(0)
                           .value<QDBusObjectPath>()
                           .path();
    ASSERT_TRUE(pa.startsWith("/Image/") && pb.startsWith("/Image/"));
    QThread::msleep(200);
    r = call("/Application", "Velmora.Application", "Compare",
             {QVariant::fromValue(QDBusObjectPath(pa)), QVariant::fromValue(QDBusObjectPath(pb))});
    ASSERT_EQ(r.arguments().size(), 2) << r.errorMessage().toStdString();
    EXPECT_EQ(r.arguments()[0].toInt(), 103);
    EXPECT_EQ(r.arguments()[1].toInt(), 2);
    r = call(pa, "org.freedesktop.DBus.Properties", "Get", {"Velmora.Image", "Width"});
    EXPECT_EQ(r.arguments().value(0).value<QDBusVariant>().variant().toInt(), 6) << r.errorMessage().toStdString();
    EXPECT_TRUE(EndService(bus.address));
}

} // namespace
