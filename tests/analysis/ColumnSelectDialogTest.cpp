/*
 * Checks a dialog that shows a zero-based column number as spreadsheet letters. Each case builds
 * its own dialog, drives the line edit with simulated keys or clicks the step buttons, then
 * compares the text or the column taken. Refusals are read from the prompter, which lasts longer
 * than the dialogs of one test.
 */
#include "ReportingTest.h"

#include "analysis/ColumnSelectDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>
#include <QTest>

namespace {

class ColumnSelectDialogTest : public ReportingTest {};

TEST_F(ColumnSelectDialogTest, OpensOnTheGivenColumnLimitedToTheSheet)
{
    // Letters count in 26s with no zero digit: 27 is 26 + 1, hence A then B. Numbers outside 0 to
    // 255 go to the nearer end.
    struct Case {
        int column;
        const char* shown;
    } cases[] = {{0, "A"}, {27, "AB"}, {255, "IV"}, {300, "IV"}, {-5, "A"}};
    for (const Case& c : cases) {
        CColumnSelectDialog d("Area", c.column);
        EXPECT_EQ(d.Edit()->text(), c.shown) << c.column;
    }
}

TEST_F(ColumnSelectDialogTest, ArrowsStepFromTheTypedName)
{
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* shown;
    } cases[] = {{"c", Qt::Key_Up, "D"}, {"IV", Qt::Key_Up, "IV"}, {"A", Qt::Key_Down, "A"},
                 {"z", Qt::Key_Up, "AA"}, {"ba", Qt::Key_Down, "AZ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CColumnSelectDialog d("Area", 0);
        QLineEdit* edit = d.Edit();
        // The typed keys must replace the opening A, not follow it.
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        QTest::keyClick(edit, c.key);
        EXPECT_EQ(edit->text(), c.shown);
        // The buttons step the same way, from what is typed.
        edit->setText(c.typed);
        (c.key == Qt::Key_Up ? d.UpButton() : d.DownButton())->click();
        EXPECT_EQ(edit->text(), c.shown);
    }
}

TEST_F(ColumnSelectDialogTest, OkTakesAnyNameButABadOneThatComesOutAsA)
{
    // cl is 3 * 26 + 12 = 90, so index 89. IW would be index 256 and is taken as 255. A refused
    // name leaves the opening column, 7.
    struct Case {
        const char* typed;
        bool accepted;
        int column;
    } cases[] = {{"a", true, 0}, {"cl", true, 89}, {"IW", true, 255}, {"1", false, 7}, {"?", false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The cases share the prompter, so without this the ? case would also find the message
        // left by 1.
        prompter.shown.clear();
        CColumnSelectDialog d("Area", 7);
        d.show();
        d.Edit()->setFocus();
        d.Edit()->selectAll();
        QTest::keyClicks(d.Edit(), c.typed);
        // Enter reaches OK with the text as typed.
        QTest::keyClick(d.Edit(), Qt::Key_Return);
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(d.isVisible(), !c.accepted);
        EXPECT_EQ(d.Column(), c.column);
        if (c.accepted) {
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            ASSERT_EQ(shownIds(), std::vector<int>{2037});
            EXPECT_TRUE(prompter.shown[0].text.contains(QString("'%1'").arg(c.typed)));
        }
    }
}

} // namespace
