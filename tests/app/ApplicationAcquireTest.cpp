// Acquire and SelectTwainSource of the Application object against SANE's virtual "test"
// device, configured through a folder of our own.
#include "ApplicationFixture.h"

#include "app/Application.h"
#include "core/Recorder.h"
#include "framework/ObjectHandles.h"

#include "image/ImageAutomation.h"
#include "image/ImageDoc.h"
#include "kit/KitAcquire.h"
#include "kit/KitStatus.h"

#include <QFile>
#include <cstdlib>
#include <dlfcn.h>

// The test device loses a read buffer when it reports a failure status; keeping it loaded
// lets the leak checker name it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace {

// Writes the device's configuration for one test. testConf goes after the base settings, so a test
// can restate a key such as mode or read-status-code. Call it before SelectTwainSource, so that
// the device is configured when it is chosen.
void ConfigureSane(const QString& testConf)
{
    // The static initialiser runs on the first call alone: folder, environment variable and loaded
    // library are set up once per process, and later calls rewrite just test.conf in that same
    // folder.
    static const QString dir = [] {
        const QString d = testsupport::freshDir("sane");
        QFile::copy(QString(TESK_TEST_DATA) + "/sane/dll.conf", d + "/dll.conf");
        setenv("SANE_CONFIG_DIR", QFile::encodeName(d).constData(), 1);
        dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
        return d;
    }();
    QFile f(dir + "/test.conf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("resolution 25\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\nnumber_of_devices 2\n"
             "read-status-code \"Default\"\ntest-picture \"Solid black\"\n" +
             testConf)
                .toUtf8());
}

using ApplicationAcquireTest = ApplicationFixture;

TEST_F(ApplicationAcquireTest, AcquireMakesAnImageOfTheScanAndRecordsIt)
{
    ConfigureSane("mode Color\n");
    // Acquire scans from the source chosen here, so a failed choice ends the test at once.
    ASSERT_EQ(macroApp.SelectTwainSource("test:1"), 0);
    CRecorder::Instance().StartRecording();
    auto* doc = CImageAutomation::DocumentOf(macroApp.Acquire());
    ASSERT_TRUE(doc);
    EXPECT_GT(doc->GetWidth(), 0);
    EXPECT_EQ(doc->GetBitsPerPixel(), 24);
    EXPECT_EQ(app->GetImageDocCount(), 1);
    const QString script = CRecorder::Instance().Script();
    EXPECT_TRUE(script.contains("Set " + doc->GetAutomationName() + " = App.Acquire"));
    // No test code calls MakePermanent; the image became permanent because a recording was running
    // during Acquire.
    EXPECT_TRUE(doc->IsPermanent());
}

TEST_F(ApplicationAcquireTest, AFailedScanMakesNoImage)
{
    ConfigureSane("read-status-code \"SANE_STATUS_IO_ERROR\"\n");
    // Choosing the source still succeeds with the bad read status; the error surfaces in Acquire,
    // as a null result plus a message.
    ASSERT_EQ(macroApp.SelectTwainSource("test:0"), 0);
    EXPECT_EQ(macroApp.Acquire(), nullptr);
    EXPECT_EQ(app->GetImageDocCount(), 0);
    EXPECT_FALSE(prompter.shown.empty());
}

TEST_F(ApplicationAcquireTest, AnEmptySourceNameIsRefusedThroughTheKitMapping)
{
    ConfigureSane("");
    EXPECT_NE(macroApp.SelectTwainSource(QString()), 0);
    EXPECT_FALSE(prompter.shown.empty());
    // A long device name is kept whole.
    const QString longName = "test:0" + QString(40, 'x');
    // The name has 46 characters, 6 from "test:0" and 40 of padding. It is read back through the
    // kit to show that nothing was cut off.
    EXPECT_EQ(macroApp.SelectTwainSource(longName), 0);
    KitTwainSource chosen;
    ASSERT_EQ(KitTwainGetSource(chosen), kit::Ok);
    EXPECT_EQ(QString::fromStdString(chosen.name), longName);
}

} // namespace
