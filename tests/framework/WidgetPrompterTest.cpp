/*
 * Checks that the abort, retry and ignore prompt shows the right buttons and text, and answers 3,
 * 4 or 5 by the button pressed. Ask blocks while its box is open, so each step first queues a
 * timer callback that inspects the box and answers it.
 */
#include "framework/WidgetPrompter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

int Ask(CPrompter& prompter)
{
    return prompter.MessageBox("Disk not ready", "Macro", CPrompter::Buttons::AbortRetryIgnore,
                               CPrompter::Icon::Warning, true);
}

} // namespace

TEST(WidgetPrompter, AbortRetryIgnoreOffersThoseButtonsAndAnswersWithTheirNumbers)
{
    const struct {
        QMessageBox::StandardButton press;
        int answer;
    } cases[] = {
        {QMessageBox::Abort, 3},
        {QMessageBox::Retry, 4},
        {QMessageBox::Ignore, 5},
    };
    CWidgetPrompter prompter;
    for (const auto& c : cases) {
        QMessageBox::StandardButtons offered;
        QString text;
        // Must be queued before Ask: a zero timer fires only once an event loop runs, here the
        // modal box's own, when activeModalWidget can find it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            offered = box->standardButtons();
            text = box->text();
            box->button(c.press)->click();
        });
        EXPECT_EQ(Ask(prompter), c.answer);
        EXPECT_EQ(offered, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
        EXPECT_EQ(text, "Disk not ready");
    }
    // Esc is the Abort button.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(Ask(prompter), 3);
}
