/*
 * Checks how a macro's keys, message boxes and beeps reach the application through CMacroHost. Key
 * text is tested twice: parsed by ParseSendKeys() into names that can be compared, then sent to
 * real widgets. Message boxes and beeps end up in a FakePrompter, which records them and supplies
 * prepared answers. The widget tests need an active window and a focused target before they send
 * keys.
 */
#include "macro/MacroHost.h"

#include "FakePrompter.h"

#include <QApplication>
#include <QKeySequence>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// QKeySequence names letters in capitals, so ab1 reads A B 1 with no Shift meant.
QString keysText(const QString& sendKeys)
{
    QStringList out;
    for (const SentKey& k : ParseSendKeys(sendKeys))
        out << QKeySequence(k.key | k.modifiers).toString();
    return out.join(' ');
}
} // namespace

TEST(MacroHost, SendKeysTextBecomesKeyPresses)
{
    // A modifier covers the next key or a bracketed group: %FX is Alt+F and a plain X, while
    // %(fx)y holds Alt for both f and x. Unknown names are dropped and parsing goes on; an
    // unclosed brace yields nothing.
    const struct {
        const char* keys;
        const char* pressed;
    } cases[] = {
        {"%FX", "Alt+F X"},
        {"ab1", "A B 1"},
        {"^s+a", "Ctrl+S Shift+A"},
        {"%(fx)y", "Alt+F Alt+X Y"},
        {"{ENTER}~{tab 2}", "Return Return Tab Tab"},
        {"{F4}%{F4}", "F4 Alt+F4"},
        {"{{}{}}{%}", "{ } %"},
        {"{NOSUCHKEY}x", "X"},
        {"{unclosed", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysText(c.keys), c.pressed) << c.keys;
}

TEST(MacroHost, MessageBoxesGoThroughThePrompterWithBasicResults)
{
    FakePrompter prompter;
    CMacroHost host;
    // Icon flags are or-ed into the button value and must not change which buttons appear.
    const struct {
        int buttons;
        CPrompter::Buttons shown;
        int answer;
        int result;
    } cases[] = {
        {basic::vbOKOnly, CPrompter::Buttons::Ok, CPrompter::Ok, basic::vbOK},
        {basic::vbOKCancel | basic::vbQuestion, CPrompter::Buttons::OkCancel, CPrompter::Cancel, basic::vbCancel},
        {basic::vbYesNoCancel, CPrompter::Buttons::YesNoCancel, CPrompter::No, basic::vbNo},
        {basic::vbYesNo | basic::vbCritical, CPrompter::Buttons::YesNo, CPrompter::Yes, basic::vbYes},
        {basic::vbRetryCancel, CPrompter::Buttons::RetryCancel, CPrompter::Retry, basic::vbRetry},
        {basic::vbAbortRetryIgnore, CPrompter::Buttons::AbortRetryIgnore, CPrompter::Abort, basic::vbAbort},
        {basic::vbAbortRetryIgnore | basic::vbExclamation, CPrompter::Buttons::AbortRetryIgnore, CPrompter::Retry,
         basic::vbRetry},
        {basic::vbAbortRetryIgnore, CPrompter::Buttons::AbortRetryIgnore, CPrompter::Ignore, basic::vbIgnore},
    };
    for (const auto& c : cases) {
        prompter.shown.clear();
        prompter.answers = {c.answer};
        EXPECT_EQ(host.msgBox("text", c.buttons, "title"), c.result) << c.buttons;
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].buttons, c.shown);
        EXPECT_EQ(prompter.shown[0].text, "text");
        EXPECT_EQ(prompter.shown[0].caption, "title");
    }
    host.beep();
    EXPECT_EQ(prompter.beeps, 1);
}

TEST(MacroHost, KeysReachTheFocusedWidgetOneAfterAnother)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), edit);
    CMacroHost host;
    host.sendKeys("ab{BS}c+d", false);
    EXPECT_TRUE(edit->text().isEmpty()); // nothing before the statement has returned
    // Waiting delivers the first call's queued keys too. {BS} removes the b and +d types a
    // capital, which leaves acD, and {HOME} puts the x in front.
    host.sendKeys("{HOME}x", true);
    EXPECT_EQ(edit->text(), "xacD");
}

namespace {
// Passes every key on to its parent.
class PassingWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Ignoring the event makes Qt offer the key to the parent widget, which is how ClosingParent
    // gets it.
    void keyPressEvent(QKeyEvent* e) override { e->ignore(); }
};

// Closes its focused child at the first key, as a key that ends a dialog part would.
class ClosingParent : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* child = nullptr;
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        ++keys;
        delete child;
        // Cleared so that a further key does not delete the child twice.
        child = nullptr;
        e->accept();
    }
};
} // namespace

TEST(MacroHost, AKeyThatDeletesItsTargetIsNotReleasedOnIt)
{
    QWidget window;
    auto* parent = new ClosingParent(&window);
    auto* target = new PassingWidget(parent);
    target->setFocusPolicy(Qt::StrongFocus);
    parent->child = target;
    window.show();
    QApplication::setActiveWindow(&window);
    target->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QApplication::focusWidget(), target);
    // Turns null when the target is deleted. The sender must likewise notice this between press
    // and release, or it would use a freed widget.
    QPointer<QWidget> watch = target;
    CMacroHost host;
    host.sendKeys("a", true);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(parent->keys, 1);
}
