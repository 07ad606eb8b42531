/*
 * Checks the macro list that the Macro menu, the router's commands from 33000 up and MacroLibrary
 * share. A test writes files into its own folder, opens the menu through aboutToShow and compares
 * the items that come after the fixed ones. The list is kept from one opening to the next, so a
 * test that changes the folder or the option after the list has been read must call Invalidate
 * first.
 */
#include "MacroFixture.h"

#include "macro/MacroList.h"

#include <QAction>
#include <QDir>
#include <QMenu>

namespace {
// Skips everything up to and including the item whose data is 32780, so changes among the fixed
// items don't disturb the tests. Without that item the result is empty.
QStringList itemTexts(const QMenu* menu)
{
    QStringList out;
    bool afterStatic = false;
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == 32780)
            afterStatic = true; // Stop Recording: the last fixed item
        else if (afterStatic)
            out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    }
    return out;
}
} // namespace

class MacroListTest : public MacroTest {
protected:
    void SetUp() override
    {
        MacroTest::SetUp();
        folder = dir + "/macros";
        QDir().mkpath(folder);
        Opt(StrOpt::MacroDirectory) = folder + "/";
        // The library is one shared instance, so a list read for an earlier test's folder has to
        // be dropped here.
        MacroLibrary::Instance().Invalidate();
        menu = frame->TopMenu("M&acro");
        ASSERT_TRUE(menu);
    }
    void Add(const QString& name, const QString& code = "Sub Main\nEnd Sub\n")
    {
        QFile f(folder + "/" + name);
        f.open(QIODevice::WriteOnly);
        f.write(code.toUtf8());
    }
    void OpenMenu()
    {
        emit menu->aboutToShow();
    }
    QString folder;
    QMenu* menu = nullptr;
};

TEST_F(MacroListTest, NamesSortWithoutRegardToCaseAndOnlyBasFilesCount)
{
    for (const char* f : {"b.bas", "A.bas", "c.BAS", "notes.txt", "d.bas.old"})
        Add(f);
    // A folder can carry the extension too, and must not be listed.
    QDir().mkpath(folder + "/sub.bas");
    // The Macro toolbar's buttons are named before the menu ever opens.
    router->UpdateAll();
    // Commands follow the sorted list: 33000 is A, 33001 is b and 33002 is c, each without its
    // extension.
    EXPECT_EQ(router->Action(33000)->text(), "A");
    EXPECT_EQ(router->Action(33002)->toolTip(), "c");
    OpenMenu();
    EXPECT_EQ(itemTexts(menu), (QStringList{"--", "A", "b", "c", "More Macros..."}));
    EXPECT_TRUE(MacroLibrary::IsMacroMenu(menu));
    // Opening the menu again adds nothing.
    OpenMenu();
    EXPECT_EQ(itemTexts(menu), (QStringList{"--", "A", "b", "c", "More Macros..."}));
    router->UpdateAll();
    EXPECT_TRUE(Enabled(33002));
    EXPECT_FALSE(Enabled(33003));
}

TEST_F(MacroListTest, AnAmpersandInAMacroNameIsShownNotTakenForAMnemonic)
{
    Add("R&D counts.bas");
    OpenMenu();
    // Qt draws a doubled ampersand as one and takes a single one as the mark of a shortcut letter;
    // a tooltip needs no doubling.
    EXPECT_EQ(itemTexts(menu), (QStringList{"--", "R&&D counts", "More Macros..."}));
    EXPECT_EQ(router->Action(33000)->toolTip(), "R&D counts");
}

TEST_F(MacroListTest, EmptyOrMissingFolderOffersRunMacroAlone)
{
    OpenMenu();
    EXPECT_EQ(itemTexts(menu), QStringList{"Run Macro..."});
    Opt(StrOpt::MacroDirectory) = folder + "/nowhere/";
    MacroLibrary::Instance().Invalidate();
    OpenMenu();
    EXPECT_EQ(itemTexts(menu), QStringList{"Run Macro..."});
    EXPECT_EQ(MacroLibrary::Instance().GetMacroCount(), 0);
    EXPECT_FALSE(Enabled(33000));
}

TEST_F(MacroListTest, ThirtyItemsAtMostThenMoreMacros)
{
    // Written from m34 down to m00, so the order of creation can't pass for sorting.
    for (int i = 34; i >= 0; --i)
        Add(QString("m%1.bas").arg(i, 2, 10, QChar('0')));
    OpenMenu();
    const QStringList items = itemTexts(menu);
    // One separator, 30 macros and the last item make 32; m30 to m34 are left out.
    ASSERT_EQ(items.size(), 32);
    EXPECT_EQ(items[1], "m00");
    EXPECT_EQ(items[30], "m29");
    EXPECT_EQ(items[31], "More Macros...");
    EXPECT_EQ(MacroLibrary::Instance().GetMacroCount(), 30);
    QString tip;
    // Indexes run from 0 to 29, so 30 is the first one out of range.
    EXPECT_EQ(MacroLibrary::Instance().GetMacroTipText(30, &tip), 20935);
    EXPECT_TRUE(tip.isEmpty());
    // The list is kept until something marks it for a new search.
    Add("a-new.bas");
    OpenMenu();
    EXPECT_EQ(itemTexts(menu)[1], "m00");
    MacroLibrary::Instance().Invalidate();
    OpenMenu();
    EXPECT_EQ(itemTexts(menu)[1], "a-new");
}

TEST_F(MacroListTest, LongNameTipIsCutButTheItemRunsTheWholeFile)
{
    const QString name = QString(100, QChar('x'));
    Add(name + ".bas", "Sub Main\n MsgBox \"long one\"\nEnd Sub\n");
    Add("UPPER.BAS", "Sub Main\n MsgBox \"upper\"\nEnd Sub\n");
    OpenMenu();
    QString tip;
    // UPPER sorts before the x's, so the long name has index 1 and command 33001.
    ASSERT_EQ(MacroLibrary::Instance().GetMacroTipText(1, &tip), 0);
    EXPECT_EQ(tip, name.left(79));
    EXPECT_EQ(router->Action(33001)->toolTip(), name.left(79));
    EXPECT_TRUE(router->Execute(33001));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts(), QStringList{"long one"});
    // A file whose extension is in capitals runs under its own name.
    EXPECT_TRUE(router->Execute(33000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(prompter.Texts(), (QStringList{"long one", "upper"}));
    EXPECT_TRUE(app->FindOpenDocument(folder + "/UPPER.BAS"));
}
