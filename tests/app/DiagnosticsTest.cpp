/*
 * Checks the diagnostics on three levels: the report run by itself in a folder the test chooses,
 * the dialog that shows it below the version lines, and the call on the application that opens
 * this dialog. The report is one text with fixed line positions, so the tests cut it into lines
 * and compute where each format's pair stands. A run writes a test file and reads it back, so two
 * of the tests also check that none is left behind.
 */
#include "app/DiagnosticsReport.h"
#include "app/TechInfoDialog.h"
#include "core/StringTable.h"

#include "ShellFixture.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>

class DiagnosticsTest : public ShellTest {};

TEST_F(DiagnosticsTest, TheReportHoldsTheHeaderAndTwoLinesPerFormatInOrder)
{
    CDiagnosticsReport report;
    report.SetTestFolder(dir);
    const QString text = report.Run();
    ASSERT_TRUE(text.endsWith("\r\n"));
    // The closing line break is cut off first, or split would add an empty entry and the count
    // would be 73 instead of 72.
    const QStringList lines = text.chopped(2).split("\r\n");
    ASSERT_EQ(lines.size(), 4 + 2 * 34);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Spreadsheet Control: OK", "Macro Engine: OK", "Imaging Kit: OK",
                                            "Kit Bitmap Creation: OK"}));
    const auto& formats = CDiagnosticsReport::Formats();
    // Format i has its save line at 4 + 2i and its load line right after, so the last one, 33,
    // takes 70 and 71.
    for (int i = 0; i < 34; ++i) {
        const QString name = formats[std::size_t(i)].name;
        EXPECT_TRUE(lines[4 + 2 * i].startsWith("Imaging Kit Save: " + name + ": ")) << lines[4 + 2 * i].toStdString();
        EXPECT_TRUE(lines[5 + 2 * i].startsWith("Imaging Kit Load: " + name + ": ")) << lines[5 + 2 * i].toStdString();
    }
    // A format the kit writes reads back; one it cannot write is not read from the file
    // of the format before it.
    EXPECT_EQ(lines[4], "Imaging Kit Save: Windows BMP: OK");
    EXPECT_EQ(lines[5], "Imaging Kit Load: Windows BMP: OK");
    EXPECT_EQ(lines[6], "Imaging Kit Save: LEAD: FAILED or UNSUPPORTED");
    EXPECT_EQ(lines[7], "Imaging Kit Load: LEAD: FAILED or UNSUPPORTED");
    EXPECT_TRUE(lines.contains("Imaging Kit Load: Portable Network Graphics: OK"));
    EXPECT_FALSE(QFile::exists(dir + "/" + CDiagnosticsReport::kTestFileName));
    EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty());
}

TEST_F(DiagnosticsTest, AFolderThatIsNotThereFailsEveryRound)
{
    CDiagnosticsReport report;
    report.SetTestFolder(dir + "/not/there");
    const QStringList lines = report.Run().chopped(2).split("\r\n");
    ASSERT_EQ(lines.size(), 72);
    for (int i = 4; i < 72; ++i)
        EXPECT_TRUE(lines[i].endsWith(": FAILED or UNSUPPORTED")) << lines[i].toStdString();
}

TEST_F(DiagnosticsTest, TheDialogShowsVersionsThenTheReportAndLeavesNoTestFile)
{
    const QString before = QDir::tempPath() + "/" + CDiagnosticsReport::kTestFileName;
    CTechInfoDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Additional Technical Information");
    EXPECT_TRUE(dialog.Edit()->isReadOnly());
    const QString text = dialog.Edit()->toPlainText();
    const qsizetype sheet = text.indexOf("Spreadsheet Control V");
    const qsizetype engine = text.indexOf("Macro engine: Open a macro window");
    const qsizetype report = text.indexOf("Spreadsheet Control: OK");
    // indexOf gives -1 for a missing text, so this check and the two after it also prove that all
    // three are there.
    EXPECT_GT(sheet, 0); // the kit's version comes first
    EXPECT_GT(engine, sheet);
    EXPECT_GT(report, engine);
    EXPECT_FALSE(text.contains('\r'));
    EXPECT_FALSE(QFile::exists(before));
}

TEST_F(DiagnosticsTest, TheAboutBoxOpensTheTechnicalInformation)
{
    ASSERT_TRUE(app->showDiagnostics);
    bool seen = false;
    // Queued before the call, because showDiagnostics returns only once the modal dialog is
    // closed; the timer fires in the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<CTechInfoDialog*>(QApplication::activeModalWidget());
        seen = d != nullptr;
        if (d)
            d->accept();
    });
    app->showDiagnostics();
    EXPECT_TRUE(seen);
}
