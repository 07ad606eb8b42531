// /p file and /pt file printer: the image is printed on the chosen printer (a PDF file stands
// for it) and the program ends without showing its window; without a file, a printer or an
// image it ends with a message and a non-zero exit code.
#include "app/TeskApp.h"
#include "core/MacroState.h"
#include "core/StringTable.h"
#include "framework/DocTemplate.h"
#include "framework/MainFrame.h"

#include "FakePrompter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPrinter>

namespace {

// Each test runs the program from InitInstance to ExitInstance with a given command line. Start
// keeps what it sees in the members, and the tests compare those with the messages and the PDF
// file.
class CommandLinePrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        dir = testsupport::freshDir("cmdprint");
        image = dir + "/cells.png";
        QImage img(40, 30, QImage::Format_RGB888);
        img.fill(qRgb(200, 30, 30));
        ASSERT_TRUE(img.save(image));
        pdf = dir + "/page.pdf";
    }
    void TearDown() override
    {
        // The hooks are set through a static call and so would outlast this test's program unless
        // they are cleared here.
        MacroState::SetHooks({});
        testsupport::clearSettings();
    }
    // Starts a program with the arguments; the printer it chooses writes `pdf` unless it is
    // told there is none.
    void Start(const QStringList& args, bool printerExists = true)
    {
        // Assigning builds the new program before the old one is destroyed, so the loops reset the
        // pointer after each case to keep two from existing at once.
        app = std::make_unique<CTeskApp>();
        // Has to be set before InitInstance, because the printing happens inside that call. It
        // notes each name asked for, and returning false reports that there is no such printer.
        app->choosePrinter = [this, printerExists](QPrinter& printer, const QString& name) {
            chosen << name;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return printerExists;
        };
        started = app->InitInstance(QStringList{"tesk"} + args);
        // A document that is closing may still be in the template's list, so it is not counted as
        // open.
        openImages = 0;
        for (CDocument* d : app->ImageTemplate()->Documents())
            openImages += d->IsClosing() ? 0 : 1;
        // Read before ExitInstance, while the main window can still be asked.
        windowShown = app->MainFrame()->isVisible();
        app->ExitInstance();
    }
    // A missing file gives an empty array, which then fails the check for the PDF header.
    QByteArray Printed() const
    {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    FakePrompter prompter;
    std::unique_ptr<CTeskApp> app;
    QString dir, image, pdf;
    QStringList chosen;
    // These starting values are the opposite of what the tests expect, so a result that was never
    // filled in cannot pass.
    bool started = true, windowShown = true;
    int openImages = -1;
};

TEST_F(CommandLinePrintTest, TheImagePrintsOnTheChosenPrinterAndTheProgramEnds)
{
    struct Case {
        QStringList args;
        QString printer;
    };
    // The flag may begin with a slash or a dash and be in either case. With /p the printer is
    // asked for by an empty name. With /pt it is the argument after the file, and the driver and
    // port may be left out.
    const Case cases[] = {
        {{"/p", image}, ""},
        {{"-P", image}, ""},
        {{"/pt", image, "Office Laser", "driver", "port"}, "Office Laser"},
        {{"/PT", image, "pdf"}, "pdf"},
    };
    for (const Case& c : cases) {
        // Removing the last page ensures that the bytes read below come from this run.
        QFile::remove(pdf);
        chosen.clear();
        Start(c.args);
        const std::string what = c.args.join(' ').toStdString();
        // InitInstance returns false even when printing succeeds, since the program is not to go
        // on running. The exit code is what tells success from failure.
        EXPECT_FALSE(started) << what;
        EXPECT_EQ(app->StartupExitCode(), 0) << what;
        EXPECT_EQ(chosen, QStringList{c.printer}) << what;
        const QByteArray bytes = Printed();
        EXPECT_TRUE(bytes.startsWith("%PDF-")) << what;
        // A blank page would also begin with the PDF header, so the page is searched for an
        // embedded image.
        EXPECT_TRUE(bytes.contains("/Subtype /Image")) << what;
        EXPECT_FALSE(windowShown) << what;
        EXPECT_EQ(openImages, 0) << what;
        app.reset();
    }
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(CommandLinePrintTest, WithoutAFileAPrinterOrAnImageItEndsWithAMessage)
{
    const QString notAnImage = dir + "/notes.txt";
    // This file exists but cannot be decoded, so it gets past the check for a missing file and
    // fails when it is opened as an image.
    QFile f(notAnImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image\n");
    f.close();
    struct Case {
        QStringList args;
        bool printerExists;
        QString message; // how the one message shown begins
    };
    // The printer is missing in two cases, once for /p and once for a printer given by name, and
    // each has its own message.
    const Case cases[] = {
        {{"/p"}, true, "You specified a flag on the command line"},
        {{"/p", dir + "/gone.png"}, true,
         "A file that you specified on the command line, '" + dir + "/gone.png' does not exist."},
        {{"/p", image}, false, StringTable::Get(15014)},
        {{"/pt", image, "Nowhere"}, false, "The printer 'Nowhere' was not found."},
        {{"/p", notAnImage}, true, "The format of the file " + notAnImage + " is invalid."},
    };
    for (const Case& c : cases) {
        QFile::remove(pdf);
        prompter.shown.clear();
        Start(c.args, c.printerExists);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_FALSE(started) << what;
        EXPECT_NE(app->StartupExitCode(), 0) << what;
        EXPECT_FALSE(QFile::exists(pdf)) << what;
        EXPECT_FALSE(windowShown) << what;
        EXPECT_EQ(openImages, 0) << what;
        // Stops the test unless there is exactly one message, because the next line reads the
        // first entry.
        ASSERT_EQ(prompter.shown.size(), 1u) << what;
        EXPECT_TRUE(prompter.shown[0].text.startsWith(c.message)) << prompter.shown[0].text.toStdString();
        app.reset();
    }
}

TEST_F(CommandLinePrintTest, APrinterThatIsNotThereIsNamedInTheMessage)
{
    // No print server to ask: the program's own choice finds no printer at all.
    qputenv("CUPS_SERVER", (dir + "/no-server").toUtf8());
    for (const QStringList& args : {QStringList{"/p", image}, QStringList{"/pt", image, "Nowhere"}}) {
        prompter.shown.clear();
        // The program is built here rather than through Start, which would replace choosePrinter
        // and bypass the lookup under test.
        app = std::make_unique<CTeskApp>();
        EXPECT_FALSE(app->InitInstance(QStringList{"tesk"} + args));
        EXPECT_EQ(app->StartupExitCode(), 1);
        app->ExitInstance();
        app.reset();
        ASSERT_EQ(prompter.shown.size(), 1u);
        // Two arguments mean /p, where there is no name to report. With /pt the message must quote
        // the printer's name.
        EXPECT_EQ(prompter.shown[0].text, args.size() == 2 ? StringTable::Get(15014)
                                                            : "The printer 'Nowhere' was not found.  Please check the "
                                                              "printer's name and try again.");
    }
    // The environment belongs to the whole process, so the setting is removed for the tests that
    // follow.
    qunsetenv("CUPS_SERVER");
}

} // namespace
