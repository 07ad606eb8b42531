// The help window from every road: the Help menu, F1, Shift+F1, a dialog's F1 and the error
// box's Explain Further.
#include "ShellFixture.h"

#include "app/OptionsSheet.h"
#include "core/GeneralUtilities.h"
#include "core/HelpCatalog.h"
#include "core/MessageIds.h"
#include "core/StringTable.h"
#include "framework/CommandIds.h"
#include "framework/CommandTable.h"
#include "framework/ContextHelp.h"
#include "framework/ErrorDialog.h"
#include "framework/HelpWindow.h"
#include "framework/QuibToolBar.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

namespace {
class HelpTest : public ShellTest {
protected:
    void SetUp() override
    {
        // The folder is set before the shell starts, so no help window can open on another one.
        CHelpWindow::Folder() = TESK_HELP_DIR "/";
        ShellTest::SetUp();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        EXPECT_FALSE(CHelpWindow::Current()); // it goes with the main window
        // The folder is shared by the whole process, and a test may have pointed it elsewhere;
        // putting it back keeps that from reaching later tests.
        CHelpWindow::Folder() = TESK_HELP_DIR "/";
    }
    // A failed EXPECT does not stop the test, so the result can still be null after the failure is
    // recorded; Page() turns that into an empty string.
    CHelpWindow* Help()
    {
        CHelpWindow* w = CHelpWindow::Current();
        EXPECT_TRUE(w && w->isVisible());
        return w;
    }
    QString Page()
    {
        CHelpWindow* w = Help();
        return w ? w->CurrentPage() : QString();
    }
    // The title is compared with its mnemonic sign, so callers pass "&File", not "File".
    QMenu* TopMenu(const QString& title)
    {
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    }
};
} // namespace

TEST_F(HelpTest, EveryHelpCommandOpensItsPage)
{
    struct Case {
        int command;
        const char* page;
        int tab;
    };
    // Tab 0 is the contents and tab 1 the search. The current-task command gives the contents here
    // because no macro window is open; the next test covers the other case through F1.
    const Case cases[] = {
        {kCmdHelpTopics, "index.html", 0},
        {kCmdHelpSearch, "index.html", 1},
        {kCmdHelpBasicLanguage, "basic-language.html", 0},
        {kCmdHelpMacroEditor, "macro-editor.html", 0},
        {kCmdHelpCurrentTask, "index.html", 0},
    };
    router->UpdateAll();
    for (const Case& c : cases) {
        ASSERT_TRUE(Enabled(c.command)) << c.command;
        ASSERT_TRUE(router->Execute(c.command)) << c.command;
        Flush();
        EXPECT_EQ(Page(), c.page) << c.command;
        EXPECT_EQ(Help()->Tabs()->currentIndex(), c.tab) << c.command;
        EXPECT_GT(Help()->ContentsTree()->topLevelItemCount(), 3) << c.command;
        EXPECT_FALSE(Help()->Browser()->toPlainText().isEmpty()) << c.command;
        // One window serves every road.
        EXPECT_EQ(Help(), CHelpWindow::Open(frame));
    }
}

TEST_F(HelpTest, F1GivesTheContentsOrInAMacroWindowTheMacroEditorPage)
{
    UseAllFakes();
    Activate();
    router->UpdateAll();
    QTest::keyClick(frame, Qt::Key_F1);
    EXPECT_EQ(Page(), "index.html");
    // Help() insists on a visible window, so closing it here makes the second Page() prove that F1
    // brought it back.
    Help()->close();
    ASSERT_TRUE(app->MacroTemplate()->OpenDocumentFile(QString()));
    Flush();
    Activate();
    router->UpdateAll();
    QTest::keyClick(frame, Qt::Key_F1);
    EXPECT_EQ(Page(), "macro-editor.html");
}

TEST_F(HelpTest, SearchListsAndOpensTheTopics)
{
    ASSERT_TRUE(router->Execute(kCmdHelpSearch));
    CHelpWindow* w = Help();
    ASSERT_TRUE(w);
    Activate();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    QTest::keyClicks(w->SearchEdit(), "paramarray");
    QTest::keyClick(w->SearchEdit(), Qt::Key_Return);
    ASSERT_GE(w->SearchResults()->count(), 1);
    EXPECT_EQ(w->SearchResults()->item(0)->text(), "The Basic language");
    QListWidgetItem* first = w->SearchResults()->item(0);
    // Item views take mouse input on their viewport, and visualItemRect() is given in viewport
    // coordinates, so the click has to go there and not to the list itself.
    QTest::mouseClick(w->SearchResults()->viewport(), Qt::LeftButton, {},
                      w->SearchResults()->visualItemRect(first).center());
    EXPECT_EQ(w->CurrentPage(), "basic-language.html");

    // The list still holds the first search's hits at this point, so a count of zero also shows
    // that a search without hits clears them.
    w->SearchEdit()->setText("nosuchwordanywhere");
    QTest::keyClick(w->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(w->SearchResults()->count(), 0);
}

TEST_F(HelpTest, ContentsTreeOpensThePageClicked)
{
    ASSERT_TRUE(router->Execute(kCmdHelpTopics));
    CHelpWindow* w = Help();
    ASSERT_TRUE(w);
    QTreeWidget* tree = w->ContentsTree();
    const auto found = tree->findItems("Automation objects", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // An item scrolled out of sight has a rectangle outside the viewport, and the click would miss
    // it.
    tree->scrollToItem(found[0]);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
    EXPECT_EQ(w->CurrentPage(), "automation.html");
    EXPECT_EQ(tree->currentItem(), found[0]);
}

TEST_F(HelpTest, ShiftF1ThenAClickOnAButtonOpensItsCommandInsteadOfRunningIt)
{
    // Mode 0 is the known starting point: running the fill command would change it, so finding 0
    // again after the click shows the command did not run.
    app->SetMouseMode(0);
    router->UpdateAll();
    Activate();
    CQuibToolBar* standard = frame->Toolbar(CommandTable::kStandardBar);
    QTest::keyClick(frame, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(frame->ContextHelp()->IsActive());
    QAction* open = router->FindAction(kCmdModeFill);
    ASSERT_TRUE(open);
    // The toolbar makes its own button for the shared action, and the click must land on that
    // button to pass through the context help as a user's click would.
    auto* button = qobject_cast<QToolButton*>(standard->widgetForAction(open));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    Flush();
    EXPECT_EQ(Page(), "command-32809.html");
    EXPECT_EQ(app->GetMouseMode(), 0);
    EXPECT_FALSE(frame->ContextHelp()->IsActive());

    // Esc leaves the mode, and the next click works as usual.
    Help()->close();
    ASSERT_TRUE(router->Execute(kCmdHelpContext));
    ASSERT_TRUE(frame->ContextHelp()->IsActive());
    QTest::keyClick(frame, Qt::Key_Escape);
    EXPECT_FALSE(frame->ContextHelp()->IsActive());
    // Closing only hides the window, so Current() still returns it. Help() cannot be used here
    // because it expects a visible window.
    EXPECT_FALSE(CHelpWindow::Current()->isVisible());
}

TEST_F(HelpTest, F1OnAHighlightedMenuItemOpensItsCommand)
{
    Activate();
    QMenu* file = TopMenu("&File");
    ASSERT_TRUE(file);
    QAction* setup = router->FindAction(kCmdFilePageSetup);
    ASSERT_TRUE(setup);
    // popup() returns at once, unlike exec(), so the test can go on and press keys in the open
    // menu.
    file->popup(frame->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    file->setActiveAction(setup);
    ASSERT_EQ(file->activeAction(), setup);
    QTest::keyClick(file, Qt::Key_F1);
    Flush();
    EXPECT_EQ(Page(), "command-57605.html");
    // F1 must also take the menu down, or it would stay open over the help.
    EXPECT_FALSE(file->isVisible());
}

TEST_F(HelpTest, F1InADialogOpensItsTopicAndTheHelpWindowWorksBesideIt)
{
    CTeskOptionsSheet sheet(0, frame);
    // The sheet is made modal and merely shown, which blocks other windows as exec() would but
    // leaves the test running.
    sheet.setWindowModality(Qt::ApplicationModal);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_EQ(QApplication::activeModalWidget(), &sheet);
    sheet.activateWindow();
    QApplication::setActiveWindow(&sheet);
    QTest::keyClick(&sheet, Qt::Key_F1);
    Flush();
    EXPECT_EQ(Page(), "command-32776.html");
    // A modal dialog blocks every window but its own, so the help belongs to it meanwhile.
    EXPECT_EQ(Help()->parentWidget(), &sheet);
    QTreeWidget* tree = Help()->ContentsTree();
    const auto found = tree->findItems("Messages", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The help window reacts to this click although a modal sheet is up, which it could not do as
    // a child of the blocked main frame.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found[0]).center());
    EXPECT_EQ(Page(), "messages.html");
    sheet.reject();
    // Once the sheet is gone the window must hang on the frame again. Qt hides a widget whose
    // parent changes, so its visibility is checked as well.
    EXPECT_EQ(Help()->parentWidget(), frame);
    EXPECT_TRUE(Help()->isVisible());
}

TEST_F(HelpTest, ErrorBoxExplainsOnlyMessagesThatHaveATopic)
{
    CErrorDialog marked(frame);
    // The last argument decides whether the box offers Explain Further; the second box passes
    // false with a message that has no topic.
    marked.Setup("Error", "The macro is still running.", kMsgMacroStillRunning, 0, true);
    marked.show();
    ASSERT_TRUE(marked.ExplainButton()->isVisible());
    QTest::mouseClick(marked.ExplainButton(), Qt::LeftButton);
    // The current page includes the anchor, so this checks the jump to the message's own topic and
    // not just the page.
    EXPECT_EQ(Page(), "messages.html#m11005");
    EXPECT_TRUE(Help()->Browser()->toPlainText().contains("Macro > End"));

    CErrorDialog plain(frame);
    plain.Setup("Error", "Something", kMsgNoMoreHelp, 0, false);
    plain.show();
    EXPECT_FALSE(plain.ExplainButton()->isVisible());
    plain.activateWindow();
    QApplication::setActiveWindow(&plain);
    // With no topic to open, F1 in the box answers through the prompter, whose fake records the
    // text.
    QTest::keyClick(&plain, Qt::Key_F1);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().text, StringTable::Get(kMsgNoMoreHelp));
}

TEST_F(HelpTest, AContextWithoutATopicShowsTheContentsAndSaysSo)
{
    ShowHelpContext(CHelpCatalog::kDialogBase + 9999);
    EXPECT_EQ(Page(), "index.html");
    EXPECT_FALSE(Help()->Note().isEmpty());
    // The order matters: a context that has a topic must also clear the note left by the failed
    // lookup before it.
    ShowHelpContext(CHelpCatalog::kDialogBase + 146); // Image Properties
    EXPECT_EQ(Page(), "command-32839.html");
    EXPECT_TRUE(Help()->Note().isEmpty());
}

TEST_F(HelpTest, MissingPagesSayTheHelpIsNotInstalled)
{
    // An empty folder takes the place of the installed pages; the slash matches the form set in
    // SetUp().
    CHelpWindow::Folder() = testsupport::freshDir("nohelp") + "/";
    ASSERT_TRUE(router->Execute(kCmdHelpTopics));
    EXPECT_EQ(Help()->ContentsTree()->topLevelItemCount(), 0);
    EXPECT_TRUE(Help()->Browser()->toPlainText().contains("not installed"));
    // No result is checked for this call; it is here so that a context request also runs with no
    // pages to look in, before the search does the same.
    ShowHelpContext(kMsgMacroStillRunning);
    ASSERT_TRUE(router->Execute(kCmdHelpSearch));
    QTest::keyClicks(Help()->SearchEdit(), "macro");
    QTest::keyClick(Help()->SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(Help()->SearchResults()->count(), 0);
}
