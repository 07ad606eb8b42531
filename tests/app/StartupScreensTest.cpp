/*
 * Checks what a user meets at start-up: the splash picture, then the tip of the day once the
 * splash is gone. The fixture writes its own picture and a three-line tips file, and points the
 * program at them through the static paths. Start builds an app with these screens switched on,
 * while the dialog tests build CTipDialog directly. The settings StartUp, FilePos and TimeStamp in
 * section Tip carry the state from one dialog to the next, so most tests write them beforehand or
 * read them afterwards.
 */
#include "app/SplashWindow.h"
#include "app/TipDialog.h"
#include "core/MessageIds.h"
#include "core/Settings.h"
#include "framework/CommandIds.h"

#include "ShellFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The program as it starts for its user: with the splash and the start-up tip.
class StartupScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::clearSettings();
        dir = testsupport::freshDir("startup");
        // Both paths are shared by the whole process and returned by reference. They are kept here
        // and put back in TearDown, so that later tests do not look into this directory.
        savedPicture = CSplashWindow::PicturePath();
        savedTips = CTipDialog::TipsPath();
        // Each tip is one line, and the saved position is a byte offset: 0 for first, 6 for
        // second, 13 for third.
        CTipDialog::TipsPath() = testsupport::writeFile(dir + "/tips.txt", "first\nsecond\nthird\n");
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // Any picture format serves, whatever the file's extension.
        picture.save(dir + "/index1.sov", "BMP");
        CSplashWindow::PicturePath() = dir + "/index1.sov";
    }
    void TearDown() override
    {
        // Tests that build the dialog directly never call Start and have no app to shut down.
        if (app)
            testsupport::ShutDownApp(app);
        CSplashWindow::PicturePath() = savedPicture;
        CTipDialog::TipsPath() = savedTips;
    }
    bool Start(const QStringList& args = {"tesk"})
    {
        app = std::make_unique<CTeskApp>();
        // Has to be set between construction and InitInstance, which is where the splash is put
        // up.
        app->startupScreens = true;
        return app->InitInstance(args);
    }
    // Answers the next modal dialog of type D with `handle`, once it is up.
    template <class D>
    void AnswerDialog(std::function<void(D&)> handle, bool* seen)
    {
        // Both captures are copies because this function returns before the timer fires. What
        // `seen` points to must live until then. Call this before whatever opens the dialog, since
        // that call blocks; a dialog of another type leaves the flag false and stays unanswered.
        QTimer::singleShot(0, [handle, seen] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            *seen = d != nullptr;
            if (d)
                handle(*d);
        });
    }

    // Declared before the app and so destroyed after it, which keeps it there for messages to the
    // last.
    FakePrompter prompter;
    std::unique_ptr<CTeskApp> app;
    QString dir, savedPicture, savedTips;
};

} // namespace

TEST_F(StartupScreensTest, AKeyOrAClickTakesTheSplashDownAndGoesNoFurther)
{
    // A StartUp value of 1 means no tip at start, despite the name. Otherwise the tip would open
    // when the splash goes and take the input meant for the widgets below.
    CSettings::WriteInt("Tip", "StartUp", 1);
    ASSERT_TRUE(Start());
    CSplashWindow* splash = CSplashWindow::Current();
    ASSERT_TRUE(splash);
    // The window takes its size from the picture written in SetUp.
    EXPECT_EQ(splash->size(), QSize(200, 100));
    QLineEdit edit;
    edit.show();
    // The first key is spent on closing the splash, so the edit stays empty; only the next one,
    // with the splash gone, is typed.
    QTest::keyClick(&edit, Qt::Key_X);
    EXPECT_FALSE(CSplashWindow::Current());
    EXPECT_EQ(edit.text(), "");
    QTest::keyClick(&edit, Qt::Key_Y);
    EXPECT_EQ(edit.text(), "y");

    // A second splash for the mouse, as the key took the first one down.
    CSplashWindow::ShowSplashScreen(app->MainFrame());
    ASSERT_TRUE(CSplashWindow::Current());
    QPushButton button("b");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_FALSE(CSplashWindow::Current());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(StartupScreensTest, TheSplashGoesByItselfAndTheTipFollows)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(CSplashWindow::Current());
    bool seen = false;
    QString tip;
    // Looks 200 ms after the splash should have gone. By then the tip dialog may be running its
    // own loop inside the wait below; the answer closes it, and the wait can go on for the rest of
    // its time.
    QTimer::singleShot(CSplashWindow::kShowMs + 200, [&] {
        EXPECT_FALSE(CSplashWindow::Current());
        AnswerDialog<CTipDialog>([&](CTipDialog& d) {
            tip = d.TipText();
            d.reject();
        }, &seen);
    });
    QTest::qWait(CSplashWindow::kShowMs + 600);
    EXPECT_TRUE(seen);
    EXPECT_EQ(tip, "first");
}

TEST_F(StartupScreensTest, NoTipComesOverARunningMacro)
{
    ASSERT_TRUE(Start());
    // The template must hand out fakes before the document is opened; the static_cast on the next
    // line depends on it.
    UseFakes<FakeMacroDoc>(app->MacroTemplate());
    auto* macro = static_cast<FakeMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString()));
    ASSERT_TRUE(macro);
    macro->running = true;
    bool tipShown = false;
    // Closes a dialog that should not be there, so that a failure is reported and does not block
    // the test.
    QTimer::singleShot(30, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            tipShown = true;
            d->reject();
        }
    });
    // Taking the splash down is what would bring the tip. The wait that follows outlasts the 30 ms
    // watcher.
    CSplashWindow::HideSplashScreen();
    QTest::qWait(80);
    EXPECT_FALSE(tipShown);
    // The default of -1 comes back, so no position was ever saved: the tip was not even prepared,
    // unlike one that is merely switched off.
    EXPECT_EQ(CSettings::GetInt("Tip", "FilePos", -1), -1);
    // Reset so that the teardown does not shut down an app with a macro still running.
    macro->running = false;
}

TEST_F(StartupScreensTest, AMissingPictureIsSaidAndNeitherSplashNorTipFollows)
{
    CSplashWindow::PicturePath() = dir + "/gone.sov";
    ASSERT_TRUE(Start());
    EXPECT_FALSE(CSplashWindow::Current());
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The picture's absence is told by a plain message, not a dialog, and InitInstance still
    // succeeds.
    EXPECT_FALSE(prompter.shown[0].dialog);
    EXPECT_TRUE(prompter.shown[0].text.contains("'" + dir + "/gone.sov'"));
    // Waits past the time at which a splash would have ended and a tip followed.
    QTest::qWait(CSplashWindow::kShowMs + 300);
    EXPECT_FALSE(QApplication::activeModalWidget());
    EXPECT_EQ(CSettings::GetInt("Tip", "FilePos", -1), -1);
}

TEST_F(StartupScreensTest, AProgramStartedForAutomationShowsNoSplash)
{
    Start({"tesk", "/Automation"});
    EXPECT_FALSE(CSplashWindow::Current());
    EXPECT_EQ(CSettings::GetInt("Tip", "FilePos", -1), -1);
}

TEST_F(StartupScreensTest, TipsSwitchedOffStillShowFromTheHelpMenu)
{
    CSettings::WriteInt("Tip", "StartUp", 1);
    ASSERT_TRUE(Start());
    CSplashWindow::HideSplashScreen();
    QTest::qWait(50);
    EXPECT_FALSE(QApplication::activeModalWidget());
    // Even the tip not shown at start-up moved the position on.
    EXPECT_EQ(CSettings::GetInt("Tip", "FilePos", 0), 6);
    bool seen = false;
    QString tip;
    // Queued before the menu command, which blocks while the dialog is up.
    AnswerDialog<CTipDialog>([&](CTipDialog& d) {
        tip = d.TipText();
        EXPECT_FALSE(d.StartUpBox()->isChecked());
        d.NextButton()->click();
        tip += "," + d.TipText();
        d.accept();
    }, &seen);
    app->MainFrame()->Router()->Execute(kCmdHelpTipOfTheDay);
    EXPECT_TRUE(seen);
    // Start-up used up the first tip and left the position at 6, so the menu begins with the
    // second, and Next brings the third.
    EXPECT_EQ(tip, "second,third");
    EXPECT_EQ(CSettings::GetInt("Tip", "StartUp", 0), 1);
}

// Reuses the temporary files and cleared settings but starts no app; the dialog needs only the
// paths and the settings.
class TipDialogTest : public StartupScreensTest {};

TEST_F(TipDialogTest, CloseStoresTheBoxButEscapeOnlyThePosition)
{
    {
        CTipDialog d;
        EXPECT_TRUE(d.StartUpBox()->isChecked());
        d.StartUpBox()->setChecked(false);
        // Reject discards the cleared box, but the position was already moved past "first" and its
        // newline, 6 bytes.
        d.reject();
    }
    EXPECT_FALSE(CSettings::Contains("Tip", "StartUp"));
    EXPECT_EQ(CSettings::GetInt("Tip", "FilePos", 0), 6);
    {
        CTipDialog d;
        EXPECT_EQ(d.TipText(), "second");
        d.StartUpBox()->setChecked(false);
        d.accept();
    }
    // The setting is the reverse of the box: unchecked is stored as 1.
    EXPECT_EQ(CSettings::GetInt("Tip", "StartUp", 0), 1);
    CTipDialog again;
    EXPECT_FALSE(again.ShowAtStartup());
    EXPECT_FALSE(again.StartUpBox()->isChecked());
    EXPECT_EQ(again.TipText(), "third");
}

TEST_F(TipDialogTest, AfterTheLastTipComesTheFirstAndAChangedFileStartsOver)
{
    // 13 is where third begins, 6 bytes for the first line plus 7 for the second. The position
    // counts only while the stored time stamp matches the file, so the right stamp is written
    // along with it.
    CSettings::WriteInt("Tip", "FilePos", 13);
    CSettings::WriteString("Tip", "TimeStamp", CTipsFile::TimeStamp(CTipDialog::TipsPath()));
    {
        CTipDialog d;
        EXPECT_EQ(d.TipText(), "third");
        // Reading on from the end of the file wraps to its start.
        d.NextTip();
        EXPECT_EQ(d.TipText(), "first");
    }
    CSettings::WriteInt("Tip", "FilePos", 13);
    // With a stamp from another time the same position is dropped, the tips start over, and the
    // file's real stamp is saved.
    CSettings::WriteString("Tip", "TimeStamp", "Mon Jan  1 00:00:00 2001");
    CTipDialog changed;
    EXPECT_EQ(changed.TipText(), "first");
    EXPECT_EQ(CSettings::GetString("Tip", "TimeStamp", ""), CTipsFile::TimeStamp(CTipDialog::TipsPath()));
}

TEST_F(TipDialogTest, AMissingOrTiplessFileIsShownWithoutANextTip)
{
    CTipDialog::TipsPath() = dir + "/none.txt";
    {
        CTipDialog missing;
        // The notice takes the place of the tip inside the dialog, and no position is saved for a
        // file that is not there.
        EXPECT_TRUE(missing.TipText().startsWith("The Tip of the Day Tips file was not found."));
        EXPECT_FALSE(missing.NextButton()->isEnabled());
    }
    EXPECT_FALSE(CSettings::Contains("Tip", "FilePos"));
    // Lines that begin with a semicolon and blank lines are no tips, so this file has none to show
    // or move on to.
    CTipDialog::TipsPath() = testsupport::writeFile(dir + "/empty.txt", "; nothing here\n\n");
    CTipDialog empty;
    EXPECT_EQ(empty.TipText(), "");
    EXPECT_FALSE(empty.NextButton()->isEnabled());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TipDialogTest, APositionBeyondReachIsSaid)
{
    CSettings::WriteInt("Tip", "FilePos", -40);
    // The matching stamp keeps the position from being reset, so the dialog really tries to go to
    // -40 and reports it while it is being built.
    CSettings::WriteString("Tip", "TimeStamp", CTipsFile::TimeStamp(CTipDialog::TipsPath()));
    CTipDialog d;
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Trouble reading the tips file");
}
