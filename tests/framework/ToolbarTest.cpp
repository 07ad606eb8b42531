/*
 * Checks the toolbars from their default sets through the customise dialog to the saved settings
 * and back. A bar's set is a list of indices into its button table, saved as comma-separated text
 * under the bar's name, with a dash for an added separator. The dialog edits the bar itself,
 * SaveState() writes the set, and Create() reads it, so calling make() again within a test acts as
 * a new program start. Settings are shared by all tests, so the fixture clears them before and
 * after each one.
 */
#include "core/GeneralUtilities.h"
#include "core/Settings.h"
#include "framework/CommandRouter.h"
#include "framework/CommandTable.h"
#include "framework/CustomizeToolbarDialog.h"
#include "framework/QuibToolBar.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

namespace {
// Throws for an unknown id, which fails the test at once and leaves no path without a return
// value.
const CommandTable::ToolbarInfo& info(int barId)
{
    for (const auto& t : CommandTable::Toolbars())
        if (t.barId == barId)
            return t;
    throw std::runtime_error("no such bar");
}
} // namespace

class ToolbarTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::clearSettings(); }
    void TearDown() override { testsupport::clearSettings(); }
    // The bars hold the fixture's router, so they live in the test body and are gone before it is.
    std::unique_ptr<CQuibToolBar> make(int barId)
    {
        auto bar = std::make_unique<CQuibToolBar>(&router);
        const auto& t = info(barId);
        EXPECT_TRUE(bar->Create(t.barId, t.buttons, t.defaultCount, t.nameId));
        return bar;
    }
    CCommandRouter router;
};

TEST_F(ToolbarTest, FirstStartShowsTheDefaultSet)
{
    auto standard = make(128);
    EXPECT_EQ(standard->Name(), "Standard");
    EXPECT_EQ(standard->Current().size(), 17u);
    EXPECT_EQ(standard->actions().size(), 17); // separators are actions too
    auto rec = make(136);
    // The 0 is the separator; it takes an index of its own, so 32780 has index 2.
    EXPECT_EQ(rec->ShownIds(), (std::vector<int>{32779, 0, 32780, 32781}));
    EXPECT_EQ(rec->objectName(), "Toolbar136");
    EXPECT_EQ(rec->windowTitle(), "Recording");
}

TEST_F(ToolbarTest, CustomisedSetIsSavedAndRestored)
{
    {
        // The dialog and bar end with this block, so the second bar can get its set from the
        // settings alone.
        auto bar = make(128);
        CCustomizeToolbarDialog dlg(bar.get());
        dlg.CurrentList()->setCurrentRow(0);
        dlg.RemoveSelected(); // New
        dlg.CurrentList()->setCurrentRow(0);
        dlg.MoveSelected(1); // Open after Save
        // Row 0 is the separator, so row 1 is the first real button, here the one just removed.
        dlg.AvailableList()->setCurrentRow(1);
        const QString added = dlg.AvailableList()->currentItem()->text();
        // With no current row, AddSelected() appends instead of inserting.
        dlg.CurrentList()->setCurrentRow(-1);
        dlg.AddSelected(); // to the end
        EXPECT_EQ(dlg.CurrentList()->item(dlg.CurrentList()->count() - 1)->text(), added);
        bar->SaveState();
    }
    const QString saved = CSettings::GetString("Toolbars", "Standard", "");
    // Removing index 0 leaves 1,2,3 and so on; moving the first entry down one gives 2,1,3. The
    // re-added button makes the count 17 again.
    EXPECT_TRUE(saved.startsWith("2,1,3,")) << saved.toStdString();
    auto again = make(128);
    const std::vector<int> ids = again->ShownIds();
    ASSERT_EQ(ids.size(), 17u);
    EXPECT_EQ(ids[0], 57603);
    EXPECT_EQ(ids[1], 32771);
    EXPECT_EQ(ids[16], 32804); // New, the first button the dialog offered after the separator
}

TEST_F(ToolbarTest, ResetBringsBackTheDefaultSetNotTheSavedOne)
{
    auto bar = make(138);
    // Saves a short set first, so a reset that read the settings would give 2 buttons and not 32.
    bar->SetCurrent({0, 2});
    bar->SaveState();
    CCustomizeToolbarDialog dlg(bar.get());
    dlg.ResetBar();
    EXPECT_EQ(bar->Current().size(), 32u);
    EXPECT_EQ(dlg.CurrentList()->count(), 32);
    EXPECT_EQ(dlg.AvailableList()->count(), 1); // only the separator is left to add
}

TEST_F(ToolbarTest, RemovingEverythingSavesTwoSeparators)
{
    auto bar = make(173);
    CCustomizeToolbarDialog dlg(bar.get());
    while (dlg.CurrentList()->count() > 0) {
        dlg.CurrentList()->setCurrentRow(0);
        dlg.RemoveSelected();
    }
    bar->SaveState();
    // An empty value would count as missing and bring back the default, so an emptied bar is saved
    // as two separators, which survive a restart.
    EXPECT_EQ(CSettings::GetString("Toolbars", "Measurement", ""), "-,-");
    EXPECT_EQ(bar->ShownIds(), (std::vector<int>{0, 0}));
    auto again = make(173);
    EXPECT_EQ(again->ShownIds(), (std::vector<int>{0, 0}));
}

TEST_F(ToolbarTest, MissingOrUnreadableSavedSetFallsBackToTheDefault)
{
    // Indices 0 and 2 pick 32779 and 32780 and skip the separator between them, proving that a
    // valid set is used.
    CSettings::WriteString("Toolbars", "Recording", "0,2");
    {
        auto rec = make(136);
        EXPECT_EQ(rec->ShownIds(), (std::vector<int>{32779, 32780}));
    }
    // One bad entry rejects the whole text: an empty value, a non-number, an index past the table
    // and a negative number each give the default four entries.
    for (const char* bad : {"", "1,x,3", "0,999", "-5"}) {
        CSettings::WriteString("Toolbars", "Recording", bad);
        auto rec = make(136);
        EXPECT_EQ(rec->Current().size(), 4u) << bad;
        rec.reset();
    }
    // The Toolbars group exists, but the Standard bar has no value of its own.
    CSettings::Remove("Toolbars", "Standard");
    EXPECT_EQ(make(128)->Current().size(), 17u);
}

TEST_F(ToolbarTest, ButtonInfoText)
{
    EXPECT_EQ(CQuibToolBar::ButtonInfoText(32835),
              "Combine Images  (Combine two images by adding, subtracting, or averaging pixels (two images must be "
              "open).)");
    // With 15 as second argument the description is dropped and the 14-character name remains.
    EXPECT_EQ(CQuibToolBar::ButtonInfoText(32835, 15), "Combine Images");
    EXPECT_EQ(CQuibToolBar::ButtonInfoText(22000), "&Customize..."); // no newline: the string itself
    auto bar = make(138);
    CCustomizeToolbarDialog dlg(bar.get());
    bool listed = false;
    for (int i = 0; i < dlg.CurrentList()->count(); ++i)
        listed = listed || dlg.CurrentList()->item(i)->text() == CQuibToolBar::ButtonInfoText(32835);
    EXPECT_TRUE(listed);
}

TEST_F(ToolbarTest, EveryButtonHasAnIcon)
{
    auto user = make(172);
    // Separators have id 0 and no action to ask for an icon.
    for (int id : user->ShownIds())
        if (id) {
            EXPECT_FALSE(router.Action(id)->icon().isNull()) << id;
        }
}

TEST_F(ToolbarTest, HelpButtonAsksForItsTopic)
{
    int context = 0;
    SetHelpHandler([&](int c) { context = c; });
    auto bar = make(136);
    CCustomizeToolbarDialog dlg(bar.get());
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == "&Help")
            b->click();
    // The handler refers to the local context variable, so it is removed before that goes out of
    // scope.
    SetHelpHandler({});
    EXPECT_EQ(context, 136448);
}
