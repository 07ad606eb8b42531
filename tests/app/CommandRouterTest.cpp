/*
 * Checks how a command id finds its handler and how menus, shortcuts and toolbar buttons reflect
 * the result. The plain tests use a router on its own, with small targets in a chain or with the
 * command table's texts and keys. The ShellTest cases go through the main window: a macro can lock
 * the menus, after which commands are refused with a beep. Action states are stored and change
 * when the router updates them, so the tests call UpdateAll or open a menu before reading them.
 */
#include "framework/CommandIds.h"
#include "framework/CommandTable.h"
#include "framework/QuibToolBar.h"

#include "ShellFixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {
// A target that answers one command and counts how often it ran.
class Target : public CCmdTarget {
public:
    Target(int id, bool enabled, std::function<void()> run = {})
    {
        // The counter is used when no function is given, so a target with its own function leaves
        // runs at 0. The default captures this, so the target must stay where it was built.
        OnCommand(id, run ? run : [this] { ++runs; }, [enabled](CCmdUI& ui) { ui.Enable(enabled); });
    }
    int runs = 0;
};
} // namespace

TEST(CommandRouter, FirstTargetAlongTheChainDecides)
{
    CCommandRouter router;
    Target view(1, true), doc(1, false), app(2, true);
    std::vector<const CCmdTarget*> chain{&view, &doc, &app};
    // The router calls this function for the chain and the vector is captured by reference, so the
    // new order assigned further down takes effect without another SetChain.
    router.SetChain([&] { return chain; });
    EXPECT_TRUE(router.Execute(1));
    // Both view and doc handle command 1. The view comes first and is enabled, so the disabled doc
    // behind it has no say.
    EXPECT_EQ(view.runs, 1);
    EXPECT_EQ(doc.runs, 0);
    EXPECT_TRUE(router.Query(2).IsEnabled());
    EXPECT_FALSE(router.Query(3).IsEnabled()); // nobody handles it
    EXPECT_FALSE(router.Execute(3));

    // Now the disabled doc comes first. The search ends with the first target that handles the id,
    // even a grey one, and does not go on to the enabled view.
    chain = {&doc, &view};
    EXPECT_FALSE(router.Query(1).IsEnabled());
    EXPECT_FALSE(router.Execute(1)); // grey: the handler does not run
    EXPECT_EQ(doc.runs, 0);
}

TEST(CommandRouter, ActionsCarryTheirIdTextShortcutAndPrompts)
{
    CCommandRouter router;
    QAction* open = router.Action(32771);
    EXPECT_EQ(open->data().toInt(), 32771);
    EXPECT_EQ(open->text(), "&Image...");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(open->statusTip(), "Open an existing image");
    EXPECT_EQ(open->toolTip(), "Open Image");
    // Asking twice gives the same object, so a state set on it shows wherever the action is used.
    EXPECT_EQ(router.Action(32771), open);
    // Menu shortcut and extra accelerators together.
    EXPECT_EQ(router.Action(57634)->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")}));
    EXPECT_EQ(router.Action(32858)->shortcut(), QKeySequence("F9"));
    EXPECT_EQ(router.Action(57670)->shortcut(), QKeySequence("F1"));
    // Help Topics shows F1, but the key belongs to context help.
    EXPECT_TRUE(router.Action(57666)->shortcuts().isEmpty());
    // Qt shows the text after the tab in the shortcut column without binding the key, so F1
    // appears here while the list of shortcuts stays empty.
    EXPECT_EQ(router.Action(57666)->text(), "&Help Topics\tF1");
    EXPECT_EQ(router.Action(32835)->statusTip(),
              "Combine two images by adding, subtracting, or averaging pixels (two images must be open).");
}

TEST(CommandRouter, EveryCommandHasAPrompt)
{
    for (int id : CommandTable::AllCommandIds())
        EXPECT_FALSE(CCommandRouter::PromptOf(id).isEmpty()) << id;
}

TEST_F(ShellTest, MenuLockRefusesEveryCommandButPauseAndEnd)
{
    UseAllFakes();
    auto* macro = static_cast<FakeMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString()));
    ASSERT_TRUE(macro);
    // Pause and End need a running macro to act on when they are tried under the lock.
    macro->running = true;
    // A known starting mode, so the check after the loop can tell that Fill Mode, which would set
    // 2, was refused.
    app->SetMouseMode(0);
    frame->EnableMenus(false);
    for (QAction* top : frame->menuBar()->actions())
        EXPECT_FALSE(top->isEnabled());
    for (int id : CommandTable::AllCommandIds()) {
        if (id == kCmdMacroPause || id == kCmdMacroEnd)
            continue;
        const int before = prompter.beeps;
        // A refused command still returns true: it counts as dealt with, and the one beep is the
        // sign that it did not run.
        EXPECT_TRUE(router->Execute(id)) << id;
        EXPECT_EQ(prompter.beeps, before + 1) << id;
    }
    EXPECT_EQ(app->GetMouseMode(), 0); // Fill Mode (32809) did not run
    const int beeps = prompter.beeps;
    EXPECT_TRUE(router->Execute(kCmdMacroPause));
    EXPECT_TRUE(macro->paused);
    EXPECT_TRUE(router->Execute(kCmdMacroEnd));
    EXPECT_EQ(macro->halts, 1);
    EXPECT_EQ(prompter.beeps, beeps);

    frame->EnableMenus(true);
    for (QAction* top : frame->menuBar()->actions())
        EXPECT_TRUE(top->isEnabled());
    // The same command now runs and sets mode 2 without a beep, so the lock leaves nothing behind.
    EXPECT_TRUE(router->Execute(32809));
    EXPECT_EQ(app->GetMouseMode(), 2);
    EXPECT_EQ(prompter.beeps, beeps);
}

TEST_F(ShellTest, ShortcutsAndButtonsObeyTheLockToo)
{
    UseAllFakes();
    auto* macro = static_cast<FakeMacroDoc*>(app->MacroTemplate()->OpenDocumentFile(QString()));
    macro->running = true;
    router->UpdateAll();
    // Qt delivers shortcuts to the active window, so without this the key presses below might do
    // nothing.
    Activate();
    frame->EnableMenus(false);

    QTest::keyClick(frame, Qt::Key_2, Qt::AltModifier); // pen size 3x3
    EXPECT_EQ(prompter.beeps, 1);
    EXPECT_NE(Opt(IntOpt::CursorWindowSize), 1);

    // F9 ends the macro despite the lock, and the beep count stays at 1.
    QTest::keyClick(frame, Qt::Key_F9);
    EXPECT_EQ(macro->halts, 1);
    EXPECT_EQ(prompter.beeps, 1);

    CQuibToolBar* standard = frame->Toolbar(128);
    auto* fill = qobject_cast<QToolButton*>(standard->widgetForAction(router->Action(32809)));
    ASSERT_TRUE(fill);
    ASSERT_TRUE(fill->isEnabled()); // the bars stay usable and beep
    // The button looks usable, but the click is refused like the key press and brings the second
    // beep.
    QTest::mouseClick(fill, Qt::LeftButton);
    EXPECT_EQ(prompter.beeps, 2);
    EXPECT_NE(app->GetMouseMode(), 2);

    frame->EnableMenus(true);
    // The key and the button that were refused above now work, and the count stays at 2.
    QTest::keyClick(frame, Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(Opt(IntOpt::CursorWindowSize), 1);
    QTest::mouseClick(fill, Qt::LeftButton);
    EXPECT_EQ(app->GetMouseMode(), 2);
    EXPECT_EQ(prompter.beeps, 2);
}

TEST_F(ShellTest, OpeningAMenuRefreshesItsItems)
{
    QMenu* mode = frame->TopMenu("Mode");
    ASSERT_TRUE(mode);
    QAction* fill = router->Action(32809);
    // Brings the stored check marks up to date first, so the later change can come from nothing
    // but opening the menu.
    router->UpdateAll();
    EXPECT_FALSE(fill->isChecked());
    app->SetMouseMode(2); // changed behind the router's back
    EXPECT_FALSE(fill->isChecked());
    // The signal is sent by hand, which triggers the refresh without showing a popup.
    emit mode->aboutToShow();
    EXPECT_TRUE(fill->isChecked());
    EXPECT_FALSE(router->Action(32813)->isChecked());
}

TEST_F(ShellTest, CommandsWithoutHandlerAreGrey)
{
    router->UpdateAll();
    // Waiting for the macro and graph documents and the image commands; 2022 waits for a
    // clipboard image.
    for (int id : {2022, 32835, 32822, 32939, 32840, 32832, 57607, 32805, 33000, 57616})
        EXPECT_FALSE(router->Action(id)->isEnabled()) << id;
    for (int id : {57665, 32813, 6500, 6600, 11004, 32792, 32868, 57650, 32779, 57664, 59393, 32949, 32771, 32804, 32816,
                   32806, 32772, 32818, 152, 32776, 32841, 32817, 57666, 57667, 33600, 33601, 32815})
        EXPECT_TRUE(router->Action(id)->isEnabled()) << id;
    EXPECT_FALSE(router->Action(32780)->isEnabled()); // not recording
    // With the fakes in place 32805, grey in the first list, becomes available. The states have to
    // be updated again before they show it.
    UseAllFakes();
    router->UpdateAll();
    for (int id : {32806, 32772, 32805, 32886, 32981})
        EXPECT_TRUE(router->Action(id)->isEnabled()) << id;
}
