// Every command of the menus and toolbars is handled somewhere along the command route of
// some document window, but for those of features the program does not have yet.
#include "MacroFixture.h"

#include "app/Application.h"
#include "framework/ChildFrame.h"
#include "framework/CommandIds.h"
#include "framework/ObjectHandles.h"
#include "framework/CommandTable.h"
#include "framework/Document.h"
#include "framework/View.h"

#include <set>

namespace {
// The User bar's "not available" placeholder never has a handler.
const std::set<int> kNotBuilt = {kCmdNotAvailable};
} // namespace

TEST_F(MacroTest, EveryMenuAndToolbarCommandHasAHandler)
{
    CApplication program(CObjectHandles::kMacroHolder);
    ASSERT_TRUE(program.NewImage());
    ASSERT_TRUE(program.GetWorksheet());
    ASSERT_EQ(program.ViewGraph(), 0);
    ASSERT_TRUE(NewMacro("Sub Main\nEnd Sub\n"));
    Flush();

    std::vector<const CCmdTarget*> targets = {frame, app.get()};
    for (CDocument* doc : app->DocManager().Documents()) {
        targets.push_back(doc);
        for (CView* view : doc->Views()) {
            targets.push_back(view);
            if (view->GetParentFrame())
                targets.push_back(view->GetParentFrame());
        }
    }
    std::vector<int> grey;
    for (int id : CommandTable::AllCommandIds()) {
        bool handled = false;
        for (const CCmdTarget* t : targets)
            handled = handled || t->FindCommand(id);
        if (!handled && !kNotBuilt.count(id))
            grey.push_back(id);
    }
    EXPECT_TRUE(grey.empty()) << ::testing::PrintToString(grey);
}
