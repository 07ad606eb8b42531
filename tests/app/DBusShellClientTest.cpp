// The program driven from a shell: the built program runs for automation on a bus of the
// test's own, and every call is a `gdbus call` process of its own, so each has a connection
// that ends with it. The objects it opens live from one call to the next.
#include "AppTestSupport.h"
#include "DBusTestBus.h"
#include "TestSupport.h"

#include "sheet/SheetModel.h"
#include "sheet/WorksheetFile.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace {

// An exitCode of -1 with empty texts means that no call finished. As -1 is not 0 either, a test
// that expects a refused call has to look at err as well.
struct Called {
    int exitCode = -1;
    QString out, err;
};

class ShellClientTest : public ::testing::Test {
protected:
    // The bus has to run before the program, which gets its address through the environment. After
    // a skip or a failed assertion TearDown still runs, so it may find either process unstarted.
    void SetUp() override
    {
        const QString program = testsupport::ProgramPath();
        gdbus = QStandardPaths::findExecutable("gdbus");
        if (program.isEmpty() || gdbus.isEmpty())
            GTEST_SKIP() << "needs the program built beside the tests and gdbus";
        dir = testsupport::freshDir("shell");
        address = testsupport::StartTestBus(daemon, dir);
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        tesk.setProcessEnvironment(env);
        tesk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tesk.start(program, {"/Automation"});
        ASSERT_TRUE(tesk.waitForStarted(10000));
        ASSERT_TRUE(WaitForService()) << "the program did not take its name on the bus";
    }
    void TearDown() override
    {
        // The program is stopped before the bus, so that it does not lose its connection while it
        // is still running.
        if (tesk.state() != QProcess::NotRunning) {
            tesk.terminate();
            if (!tesk.waitForFinished(5000))
                tesk.kill();
            tesk.waitForFinished(5000);
        }
        testsupport::StopTestBus(daemon);
    }
    // Asks the bus up to 600 times, 50 ms apart, so it waits about 30 seconds before giving up; a
    // program that exits ends the wait early.
    bool WaitForService()
    {
        const QString name = "shell-watch";
        bool up = false;
        {
            // The inner block drops this object before disconnectFromBus, because Qt keeps a
            // connection open as long as a QDBusConnection still refers to it.
            QDBusConnection watch = QDBusConnection::connectToBus(address, name);
            for (int i = 0; i < 600 && !up && tesk.state() == QProcess::Running; ++i) {
                const QDBusReply<bool> owned = watch.interface()->isServiceRegistered("Velmora.Application");
                up = owned.isValid() && owned.value();
                if (!up)
                    QThread::msleep(50);
            }
        }
        QDBusConnection::disconnectFromBus(name);
        return up;
    }
    // One `gdbus call` process: the object path, "Interface.Method" and the arguments in
    // GVariant text.
    // Once a call has timed out, the program no longer answers: the rest fail at once.
    Called Gdbus(const QString& path, const QString& method, const QStringList& args = {})
    {
        Called c;
        if (stuck)
            return c;
        QProcess p;
        p.start(gdbus, QStringList{"call", "--address", address, "--dest", "Velmora.Application", "--object-path",
                                   path, "--method", method, "--timeout", "20"} +
                           args);
        // gdbus gives up by itself after 20 seconds, so this limit of 30 is for a gdbus that hangs
        // or cannot start. The result then keeps its exitCode of -1.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished(3000);
            stuck = true;
            return c;
        }
        c.exitCode = p.exitCode();
        c.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        c.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        stuck = c.err.contains("Timeout was reached");
        return c;
    }
    // Gives just the standard output, so a failed call shows up as an empty text that matches no
    // expected reply.
    QString App(const QString& method, const QStringList& args = {})
    {
        return Gdbus("/Application", "Velmora.Application." + method, args).out;
    }
    // A GVariant string literal. Nothing is escaped, so the text must hold no single quote or
    // backslash.
    static QString Quoted(const QString& text) { return "'" + text + "'"; }

    QString gdbus, dir, address;
    QProcess daemon, tesk;
    bool stuck = false;
};

TEST_F(ShellClientTest, OpenThresholdMeasureReadAndSaveOneCallAtATime)
{
    const QString source = dir + "/objects.png";
    ASSERT_TRUE(testsupport::ThreeObjectsImage().save(source));

    // These settings are made before an image is open and have to outlast the calling processes.
    // gdbus prints a reply as a tuple, so a lone 0 reads "(0,)".
    EXPECT_EQ(App("DoNotCollectMeasurement", {"2"}), "(0,)");
    EXPECT_EQ(App("DoNotCollectMeasurement", {"3"}), "(0,)");
    EXPECT_EQ(App("CollectMeasurement", {"11", "'A'"}), "(0,)"); // Area

    const QString opened = App("OpenImage", {Quoted(source)});
    // The last part of the path is the program's choice, so it is captured here to address the
    // image in later calls.
    const QRegularExpressionMatch m = QRegularExpression("^\\(objectpath '(/Image/[A-Za-z0-9_]+)',\\)$").match(opened);
    ASSERT_TRUE(m.hasMatch()) << opened.toStdString();
    const QString image = m.captured(1);
    const QString props = "org.freedesktop.DBus.Properties.Get";
    EXPECT_EQ(Gdbus(image, props, {"Velmora.Image", "Width"}).out, "(<64>,)");
    EXPECT_EQ(Gdbus(image, props, {"Velmora.Image", "Height"}).out, "(<48>,)");

    // The limits are variants that hold arrays. The grey value 200 at (5, 5) lies within 128 to
    // 255, so that pixel is set.
    EXPECT_EQ(Gdbus(image, "Velmora.Image.IntensityThreshold", {"1", "1", "<[128]>", "<[255]>"}).out, "(0,)");
    EXPECT_EQ(Gdbus(image, "Velmora.Image.CountObjects", {"1"}).out, "(3,)");
    EXPECT_EQ(Gdbus(image, "Velmora.Image.MeasureObjects", {"1"}).out, "(3,)");
    // The rectangle's corner lies in the first object, the dark corner in none.
    EXPECT_EQ(Gdbus(image, "Velmora.Image.GetNumberOfObjectAt", {"5", "5"}).out, "(1,)");

    EXPECT_EQ(Gdbus("/Worksheet", "Velmora.Worksheet.GetCellValue", {"'A'", "1"}).out, "(60.0,)");
    // The same cell as A1 above: this method counts from zero and answers with a variant, hence
    // the angle brackets.
    EXPECT_EQ(Gdbus("/Worksheet", "Velmora.Worksheet.GetCell", {"0", "0"}).out, "(<60.0>,)");
    // An index outside the sheet comes back as a D-Bus error that carries the program's own
    // number, and gdbus then exits with a code other than 0.
    const Called outside = Gdbus("/Worksheet", "Velmora.Worksheet.GetCell", {"0", "16384"});
    EXPECT_NE(outside.exitCode, 0);
    EXPECT_TRUE(outside.err.contains("Velmora.Error.Message: 20491: ")) << outside.err.toStdString();

    const QString sheetFile = dir + "/results.xls";
    EXPECT_EQ(Gdbus("/Worksheet", "Velmora.Worksheet.SaveAs", {Quoted(sheetFile), "4", "1"}).out, "(0,)");
    SheetModel saved;
    int type = 0;
    ASSERT_EQ(WorksheetFile::Read(sheetFile, saved, &type), WorksheetFile::Result::Ok);
    EXPECT_EQ(type, WorksheetFile::Excel5);
    EXPECT_DOUBLE_EQ(saved.number(0, 0, 0), 60.0);
    EXPECT_GT(saved.number(0, 1, 0), 0.0);
    EXPECT_GT(saved.number(0, 2, 0), 0.0);

    const QString imageFile = dir + "/out.png";
    EXPECT_EQ(Gdbus(image, "Velmora.Image.SaveAs", {Quoted(imageFile), "75", "24", "2", "1"}).out, "(0,)");
    QImage back(imageFile);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(64, 48));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(200, 200, 200));
    // The first plane beside it holds what the threshold set.
    QImage plane(dir + "/out.ov1");
    ASSERT_FALSE(plane.isNull());
    EXPECT_NE(plane.pixelIndex(5, 5), plane.pixelIndex(0, 0));

    EXPECT_EQ(Gdbus(image, "Velmora.Image.Release").out, "(true,)");
    // After Release the path leads to no object, while the program itself goes on running.
    const Called gone = Gdbus(image, props, {"Velmora.Image", "Width"});
    EXPECT_NE(gone.exitCode, 0);
    EXPECT_TRUE(gone.err.contains("UnknownObject")) << gone.err.toStdString();
    EXPECT_EQ(tesk.state(), QProcess::Running);
}

} // namespace
