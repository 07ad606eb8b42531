// Edit's Find, Replace and Again in the macro windows.
#include "MacroFixture.h"

#include "app/Application.h"
#include "framework/CommandIds.h"
#include "framework/ObjectHandles.h"
#include "macro/FindDialog.h"
#include "macro/MacroFind.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The checks run in loops, so the id is streamed; without it a failure would not tell which
// command had the wrong state.
const int kFindCommands[] = {kCmdEditFind, kCmdEditReplace, kCmdEditAgain};

// Puts the anchor at from and the caret at to. Equal values give a bare caret with nothing
// selected, which the tests use to place it inside a word. textCursor() hands out a copy, so
// nothing moves until setTextCursor().
void Select(basic::MacroEditor* editor, int from, int to)
{
    QTextCursor c = editor->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(c);
}
} // namespace

TEST_F(MacroTest, FindCommandsWorkInMacroWindowsOnly)
{
    CApplication program(CObjectHandles::kMacroHolder);
    ASSERT_TRUE(NewMacro("Sub Main\nEnd Sub\n"));
    Flush();
    for (int id : kFindCommands)
        EXPECT_TRUE(Enabled(id)) << id;
    // The macro document is not closed here, so grey commands show that an open macro is not
    // enough.
    ASSERT_TRUE(program.NewImage());
    Flush();
    for (int id : kFindCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    ASSERT_TRUE(program.GetWorksheet());
    Flush();
    for (int id : kFindCommands)
        EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(MacroTest, FindCommandsAreGreyWhileTheMacroRuns)
{
    CMacroDoc* doc = NewMacro(kLoop);
    Flush();
    // Set inside the callback: if the macro never reached its message, the expectations in there
    // would be skipped unnoticed.
    bool checked = false;
    // Runs inside the macro's own MsgBox call, so the macro is still active while the states are
    // read. kLoop never ends by itself, hence the halt. The lambda holds a local by reference, and
    // TearDown() empties the hook before it pumps events again.
    prompter.onMessage = [&](const QString& text) {
        if (text != "step 1")
            return;
        for (int id : kFindCommands)
            EXPECT_FALSE(Enabled(id)) << id;
        checked = true;
        app->HaltMacro();
    };
    doc->OnMacroStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(checked);
    Flush();
    for (int id : kFindCommands)
        EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(MacroTest, FindDialogSeedsFromTheWordAndSearchesFromItsButtons)
{
    CMacroDoc* doc = NewMacro("Sub Main\n total = 1\n MsgBox Total\nEnd Sub\n");
    basic::MacroEditor* ed = doc->Editor();
    Flush();
    // The first line takes 0 to 8 with its break and a space sits at 9, so total starts at 10.
    // Nothing is selected, so the dialog has to take the word around the caret.
    Select(ed, 11, 11); // in "total"
    ASSERT_TRUE(router->Execute(kCmdEditFind));
    CFindDialog* dlg = MacroFind::OpenDialog();
    ASSERT_TRUE(dlg);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->whatEdit()->text(), "total");
    EXPECT_FALSE(dlg->replaceButton());

    QTest::mouseClick(dlg->findNextButton(), Qt::LeftButton);
    EXPECT_EQ(ed->textCursor().selectionStart(), 28); // "Total": case is ignored
    // The boxes are looked up by their order among the dialog's children, 0 for whole word and 1
    // for match case, so reordering them breaks these tests.
    dlg->findChildren<QCheckBox*>().at(1)->setChecked(true); // Match case
    QTest::mouseClick(dlg->findNextButton(), Qt::LeftButton);
    // With case on, Total at 28 no longer counts and nothing follows it, so the search wraps to
    // 10, without a message or a beep.
    EXPECT_EQ(ed->textCursor().selectionStart(), 10); // round to the start
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(prompter.beeps, 0);

    // Again goes on with the same search, from any state of the dialog.
    dlg->close();
    // Starts from the match at 10, finds no other and wraps back onto it, which still counts as
    // found.
    ASSERT_TRUE(router->Execute(kCmdEditAgain));
    EXPECT_EQ(ed->textCursor().selectionStart(), 10); // the only match with case
    EXPECT_TRUE(MacroFind::LastSearch().options.matchCase);

    dlg = MacroFind::OpenFind(ed);
    dlg->whatEdit()->setText("gamma");
    QTest::mouseClick(dlg->findNextButton(), Qt::LeftButton);
    EXPECT_EQ(prompter.beeps, 1);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "Cannot find \"gamma\".");
    EXPECT_EQ(ed->textCursor().selectionStart(), 10);
    dlg->whatEdit()->clear();
    EXPECT_FALSE(dlg->findNextButton()->isEnabled());
}

TEST_F(MacroTest, AgainRepeatsTheLastDirection)
{
    CMacroDoc* doc = NewMacro("n = 1\nn = 2\nn = 3\n");
    basic::MacroEditor* ed = doc->Editor();
    Flush();
    // Each line is six characters long with its break, so the matches start at 0, 6 and 12. The
    // third option below searches backward, and from 12 that gives 6; Again must take the
    // direction from this stored search.
    Select(ed, 12, 12);
    ASSERT_TRUE(MacroFind::FindNext(ed, {"n =", QString(), {false, false, true}}));
    EXPECT_EQ(ed->textCursor().selectionStart(), 6);
    ASSERT_TRUE(router->Execute(kCmdEditAgain));
    EXPECT_EQ(ed->textCursor().selectionStart(), 0);
    ASSERT_TRUE(router->Execute(kCmdEditAgain));
    EXPECT_EQ(ed->textCursor().selectionStart(), 12); // round from the end
}

TEST_F(MacroTest, AgainWithoutASearchOpensFind)
{
    // The last search is kept outside the fixture, so one left by an earlier test in the same
    // process would make Again search instead of opening the dialog.
    MacroFind::Reset();
    CMacroDoc* doc = NewMacro("Sub Main\nEnd Sub\n");
    Flush();
    Select(doc->Editor(), 1, 1);
    ASSERT_TRUE(router->Execute(kCmdEditAgain));
    ASSERT_TRUE(MacroFind::OpenDialog());
    EXPECT_EQ(MacroFind::OpenDialog()->mode(), CFindDialog::FindMode);
    EXPECT_EQ(MacroFind::OpenDialog()->whatEdit()->text(), "Sub");
    EXPECT_EQ(prompter.beeps, 0);
}

TEST_F(MacroTest, ReplaceAllFromTheDialogIsOneUndoStep)
{
    const QString code = "Sub Main\n a = 1\n b = a + a\nEnd Sub\n";
    CMacroDoc* doc = NewMacro(code);
    basic::MacroEditor* ed = doc->Editor();
    // Drops undo steps left from loading the text, so that one undo after the replacement must
    // empty the stack.
    ed->document()->clearUndoRedoStacks();
    Flush();
    ASSERT_TRUE(router->Execute(kCmdEditReplace));
    CFindDialog* dlg = MacroFind::OpenDialog();
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->mode(), CFindDialog::ReplaceMode);
    dlg->whatEdit()->setText("a");
    dlg->findChildren<QLineEdit*>().at(1)->setText("alpha");
    dlg->findChildren<QCheckBox*>().at(0)->setChecked(true); // whole word: not the a of Main
    QTest::mouseClick(dlg->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(ed->toPlainText(), "Sub Main\n alpha = 1\n b = alpha + alpha\nEnd Sub\n");
    EXPECT_TRUE(doc->IsModified());
    ed->undo();
    EXPECT_EQ(ed->toPlainText(), code);
    EXPECT_FALSE(ed->document()->isUndoAvailable());

    // Nothing left to replace: a beep and the message, the text as it was.
    dlg->whatEdit()->setText("zeta");
    QTest::mouseClick(dlg->replaceAllButton(), Qt::LeftButton);
    // Counted from the start of the test, so 1 also shows that the successful replacement did not
    // beep.
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_EQ(ed->toPlainText(), code);
}

TEST_F(MacroTest, TheDialogClosesWithItsEditor)
{
    CMacroDoc* doc = NewMacro("x = 1\n");
    Flush();
    // A QPointer, because closing the document may delete the dialog or just hide it; a plain
    // pointer could dangle in the checks below.
    QPointer<CFindDialog> dlg = MacroFind::OpenReplace(doc->Editor());
    ASSERT_TRUE(dlg);
    doc->OnCloseDocument();
    Flush();
    EXPECT_TRUE(!dlg || !dlg->isVisible());
    if (dlg)
        QTest::mouseClick(dlg->findNextButton(), Qt::LeftButton); // no editor: nothing happens
    EXPECT_EQ(prompter.beeps, 0);
}

TEST_F(MacroTest, AnOpenReplaceDialogIsRefusedWhileTheEditorIsReadOnly)
{
    CMacroDoc* doc = NewMacro("a = 1\n");
    basic::MacroEditor* ed = doc->Editor();
    Flush();
    CFindDialog* dlg = MacroFind::OpenReplace(ed);
    ASSERT_TRUE(dlg);
    dlg->whatEdit()->setText("a");
    // The selection already matches the search text, so Replace has something to act on and the
    // read-only state is what must stop it.
    Select(ed, 0, 1);
    ed->setReadOnly(true); // as while its macro runs
    QTest::mouseClick(dlg->replaceButton(), Qt::LeftButton);
    QTest::mouseClick(dlg->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(prompter.beeps, 2);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(ed->toPlainText(), "a = 1\n");
}

TEST_F(MacroTest, TheEditMenuUndoesCutsCopiesAndPastesTheMacroText)
{
    const QString code = "Sub Main\n a = 1\nEnd Sub\n";
    CMacroDoc* doc = NewMacro(code);
    basic::MacroEditor* ed = doc->Editor();
    ed->document()->clearUndoRedoStacks();
    Select(ed, 10, 15); // "a = 1"
    Flush();
    EXPECT_FALSE(Enabled(kCmdEditUndo));
    ASSERT_TRUE(Enabled(kCmdEditCopySelection));
    ASSERT_TRUE(router->Execute(kCmdEditCutSelection));
    EXPECT_EQ(ed->toPlainText(), "Sub Main\n \nEnd Sub\n");
    Flush();
    EXPECT_FALSE(Enabled(kCmdEditCopySelection));
    ASSERT_TRUE(Enabled(kCmdEditPasteToActiveWindow));
    // The cut left a bare caret at 10, so two pastes put a = 1 there twice in a row.
    ASSERT_TRUE(router->Execute(kCmdEditPasteToActiveWindow));
    ASSERT_TRUE(router->Execute(kCmdEditPasteToActiveWindow));
    EXPECT_EQ(ed->toPlainText(), "Sub Main\n a = 1a = 1\nEnd Sub\n");
    Select(ed, 0, 4);
    ASSERT_TRUE(router->Execute(kCmdEditClearSelection));
    EXPECT_EQ(ed->toPlainText(), "Main\n a = 1a = 1\nEnd Sub\n");
    Flush();
    ASSERT_TRUE(Enabled(kCmdEditUndo));
    // Four edits to take back: the clear, two pastes and the cut.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(router->Execute(kCmdEditUndo));
    EXPECT_EQ(ed->toPlainText(), code);

    // A running macro's text is out of reach.
    ed->setReadOnly(true);
    // With a selection and the cut text on the clipboard, read-only is what greys cut, clear and
    // paste; copying changes nothing and stays enabled.
    Select(ed, 10, 15);
    Flush();
    for (int id : {kCmdEditUndo, kCmdEditCutSelection, kCmdEditClearSelection, kCmdEditPasteToActiveWindow})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(kCmdEditCopySelection));
}
