// Worksheet, Classify Objects inside the started program: the menu entry, its dialog on the
// active worksheet, and a worksheet that goes while the dialog is open.
#include "ClassifierCases.h"
#include "ShellFixture.h"

#include "framework/CommandIds.h"
#include "worksheet/WorksheetDoc.h"

#include <QMenu>
#include <QMenuBar>

namespace {

class ClassifyCommandTest : public ShellTest {
protected:
    // The entry of the Worksheet menu that runs `id`, or nullptr.
    QAction* worksheetMenuEntry(int id) const
    {
        for (QAction* top : frame->menuBar()->actions())
            if (top->text() == "W&orksheet" && top->menu())
                for (QAction* a : top->menu()->actions())
                    if (a->data().toInt() == id)
                        return a;
        return nullptr;
    }
};

TEST_F(ClassifyCommandTest, TheWorksheetMenuClassifiesTheWorksheet)
{
    QAction* entry = worksheetMenuEntry(kCmdWorksheetClassifyObjects);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "&Classify Objects...");
    EXPECT_FALSE(Enabled(kCmdWorksheetClassifyObjects)); // no worksheet yet

    auto* sheet = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_NE(sheet, nullptr);
    const ClassifierCase& c = ClassifierCases()[2];
    PutClassifierCase(*sheet, c);
    router->UpdateAll();
    EXPECT_TRUE(Enabled(kCmdWorksheetClassifyObjects));
    EXPECT_TRUE(entry->isEnabled());

    AnswerClassifyDialog(c);
    entry->trigger();
    EXPECT_EQ(ClassifierResults(*sheet, c), c.expected);
    EXPECT_EQ(Opt(IntOpt::ClassResultsCol), 6); // G
    EXPECT_EQ(Opt(IntOpt::ClassFeat1Used), 1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ClassifyCommandTest, AWorksheetClosedUnderTheDialogTakesItAlong)
{
    auto* sheet = qobject_cast<CWorksheetDoc*>(app->GetWorksheetDoc());
    ASSERT_NE(sheet, nullptr);
    bool closedWithIt = false;
    // As an automation client may close it while the user looks at the dialog.
    AnswerClassifyDialog([&](CClassifyDialog& d) {
        sheet->OnCloseDocument();
        closedWithIt = !d.isVisible();
        d.OkButton()->click();
    });
    EXPECT_TRUE(router->Execute(kCmdWorksheetClassifyObjects));
    Flush();
    EXPECT_TRUE(closedWithIt);
    EXPECT_EQ(app->FindWorksheetDoc(), nullptr);
    EXPECT_TRUE(prompter.shown.empty());
}

} // namespace
