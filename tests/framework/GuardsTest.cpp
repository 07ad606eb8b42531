/*
 * Checks guards that lock the menus, the document windows and closing for as long as they live,
 * and the tool dialog that holds such locks. Guards reach the main frame through SetGuardedFrame,
 * so the fixture sets it before a guard is made and clears it before the frame is destroyed. Locks
 * are counted, so guards may overlap and end in any order. Window placing and F1 help are checked
 * as well.
 */
#include "core/GeneralUtilities.h"
#include "framework/Guards.h"
#include "framework/MainFrame.h"
#include "framework/ToolDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <memory>

namespace {

// A main frame with two document windows, A and B.
class GuardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<CMainFrame>(nullptr);
        SetGuardedFrame(frame.get());
        a = frame->MdiArea()->addSubWindow(new QWidget);
        b = frame->MdiArea()->addSubWindow(new QWidget);
        frame->show();
    }
    void TearDown() override
    {
        // A test's handler holds a reference to a local vector, so it must not outlive that test.
        SetHelpHandler({});
        SetGuardedFrame(nullptr);
        frame.reset();
    }

public:
    // These checks are public because the table of kinds below, outside the class, takes their
    // addresses.
    bool menusGrey() const { return !frame->MenusEnabled(); }
    // True only when both windows are disabled. Its opposite doesn't prove that both are usable,
    // so tests of unlocking ask each window.
    bool framesDisabled() const { return !a->isEnabled() && !b->isEnabled(); }
    bool closeForbidden() const { return !frame->CloseAllowed(); }

protected:

    std::unique_ptr<CMainFrame> frame;
    QMdiSubWindow* a = nullptr;
    QMdiSubWindow* b = nullptr;
};

struct Kind {
    const char* name;
    // A shared_ptr<void> remembers how to destroy the type it was made with. Guards of unrelated
    // types can thus share one table, and reset still runs the right destructor.
    std::function<std::shared_ptr<void>()> make;
    bool (GuardsTest::*locked)() const;
};

// The parameter pairs an index into kKinds with whether the first guard also ends first.
class CountedGuards : public GuardsTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

const Kind kKinds[] = {
    {"menu", [] { return std::make_shared<CMenuLockGuard>(); }, &GuardsTest::menusGrey},
    {"frame", [] { return std::make_shared<CFrameLockGuard>(); }, &GuardsTest::framesDisabled},
    {"close", [] { return std::make_shared<CCloseLockGuard>(); }, &GuardsTest::closeForbidden},
};

} // namespace

TEST_P(CountedGuards, FirstLocksLastUnlocksInAnyOrder)
{
    const Kind& kind = kKinds[std::get<0>(GetParam())];
    const bool firstEndsFirst = std::get<1>(GetParam());
    SCOPED_TRACE(kind.name);
    ASSERT_FALSE((this->*kind.locked)());
    auto first = kind.make();
    EXPECT_TRUE((this->*kind.locked)());
    auto second = kind.make();
    (firstEndsFirst ? first : second).reset();
    EXPECT_TRUE((this->*kind.locked)()) << "one guard still lives";
    (firstEndsFirst ? second : first).reset();
    EXPECT_FALSE((this->*kind.locked)());
}

// The upper bound of Range is excluded, so the indices are 0, 1 and 2; with both orders that makes
// six runs. A new row in kKinds needs a higher bound.
INSTANTIATE_TEST_SUITE_P(Kinds, CountedGuards, ::testing::Combine(::testing::Range(0, 3), ::testing::Bool()));

TEST_F(GuardsTest, BusyGuardLocksAllThreeAndRestoresThem)
{
    {
        CBusyGuard busy;
        EXPECT_TRUE(menusGrey());
        EXPECT_TRUE(framesDisabled());
        EXPECT_TRUE(closeForbidden());
        EXPECT_TRUE(CMenuLockGuard::IsLocked() && CFrameLockGuard::IsLocked() && CCloseLockGuard::IsLocked());
    }
    EXPECT_FALSE(menusGrey());
    EXPECT_TRUE(a->isEnabled() && b->isEnabled());
    EXPECT_FALSE(closeForbidden());
}

TEST_F(GuardsTest, ExemptFrameStaysUsableOnlyWhileExempt)
{
    auto lock = std::make_unique<CFrameLockGuard>();
    {
        // The exemption frees one window from a lock that is already held. When it ends before the
        // lock, the window must be disabled again.
        CFrameExemption keepA(a);
        EXPECT_TRUE(a->isEnabled());
        EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(FrameShouldBeEnabled(a));
        EXPECT_FALSE(FrameShouldBeEnabled(b));
    }
    EXPECT_FALSE(a->isEnabled()) << "the lock still lives";
    lock.reset();
    EXPECT_TRUE(a->isEnabled() && b->isEnabled());
}

TEST(PlaceWindowBeside, FirstSideWithRoomWins)
{
    QWidget other;
    QWidget window;
    window.resize(100, 80);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // On the right, a window at left + 10 that is 200 wide ends just before left + 210, where the
    // other one is put. In the second case only one pixel is free on the right, so the 100 wide
    // window goes left, to right - 300 - 100 = right - 400.
    struct Case {
        const char* name;
        QRect other;
        QPoint expected;
    } cases[] = {
        {"right", QRect(desk.left() + 10, desk.top() + 20, 200, 150), QPoint(desk.left() + 210, desk.top() + 20)},
        {"left", QRect(desk.right() - 300, desk.top() + 20, 300, 150), QPoint(desk.right() - 400, desk.top() + 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other.setGeometry(c.other);
        // Moves the window away from the previous case's place, so a call that did nothing would
        // be noticed.
        window.move(0, 0);
        PlaceWindowBeside(&window, &other);
        EXPECT_EQ(window.pos(), c.expected);
        EXPECT_EQ(window.size(), QSize(100, 80));
    }
}

namespace {

// Records the last close permission it was given. The frame is only referred to, not owned.
class FakeToolDocument : public CToolDocument {
public:
    explicit FakeToolDocument(QWidget* frame) : m_frame(frame) {}
    QWidget* FirstViewFrame() const override { return m_frame; }
    void SetCloseAllowed(bool allowed) override { closeAllowed = allowed; }
    bool closeAllowed = true;

private:
    QWidget* m_frame;
};

// A document as the program has them: an object that holds its dialog's pointer.
class FakeObjectToolDocument : public QObject, public FakeToolDocument {
public:
    using FakeToolDocument::FakeToolDocument;
    CModelessToolDialog* dialog = nullptr;
};

void deleteClosedDialogs() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void pressKey(QWidget* target, int key, const QString& text = {})
{
    // The event queue takes ownership of posted events, so they are created with new and not
    // deleted here.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(GuardsTest, ModelessDialogLocksEverythingButItsImage)
{
    FakeToolDocument docA(a);
    CModelessToolDialog* owner = nullptr;
    // The dialog gets the address of the pointer that holds it and sets that pointer to null when
    // it is deleted. The variable must therefore exist before the dialog and outlive it.
    owner = new CModelessToolDialog(4711, &docA, &owner, frame.get());
    owner->show();
    EXPECT_EQ(CModelessToolDialog::Current(), owner);
    EXPECT_TRUE(a->isEnabled());
    EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(docA.closeAllowed);
    EXPECT_TRUE(menusGrey());

    owner->close();
    deleteClosedDialogs();
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(a->isEnabled() && b->isEnabled());
    EXPECT_TRUE(docA.closeAllowed);
    EXPECT_FALSE(menusGrey());
    EXPECT_EQ(CModelessToolDialog::Current(), nullptr);
}

TEST_F(GuardsTest, ClosingModelessDialogKeepsAnOperationsLock)
{
    FakeToolDocument docA(a);
    CModelessToolDialog* owner = nullptr;
    owner = new CModelessToolDialog(4711, &docA, &owner, frame.get());
    owner->show();
    {
        // The operation starts while the dialog's locks are held and outlasts them. Closing the
        // dialog also ends the exemption of window a, so both windows must now be disabled.
        CBusyGuard operation;
        owner->close();
        deleteClosedDialogs();
        EXPECT_TRUE(framesDisabled()) << "the operation's frame lock must survive the dialog";
        EXPECT_TRUE(menusGrey());
    }
    EXPECT_TRUE(a->isEnabled() && b->isEnabled());
}

TEST_F(GuardsTest, F1OpensHelpWhileModelessDialogLives)
{
    std::vector<int> contexts;
    SetHelpHandler([&](int c) { contexts.push_back(c); });
    FakeToolDocument docA(a);
    CModelessToolDialog* owner = nullptr;
    owner = new CModelessToolDialog(130, &docA, &owner, frame.get());
    auto* edit = new QLineEdit(owner);
    owner->show();

    pressKey(edit, Qt::Key_F1);
    // The help context is 0x20000 plus the dialog's id, here 131072 + 130 = 131202. The line edit
    // leaves F1 to its parent, so one press can be seen twice but must be reported once.
    EXPECT_EQ(contexts, std::vector<int>{0x20000 + 130}) << "once, though the press bubbles to the dialog";

    QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok);
    // Shown without exec, which would run its own event loop and not return until the box was
    // closed.
    box.show();
    pressKey(&box, Qt::Key_F1);
    EXPECT_EQ(contexts.size(), 2u) << "message boxes opened from the dialog too";

    pressKey(edit, Qt::Key_A, "a");
    EXPECT_EQ(contexts.size(), 2u);
    EXPECT_EQ(edit->text(), "a") << "keys go on as usual";

    box.hide();
    owner->close();
    deleteClosedDialogs();
    pressKey(frame.get(), Qt::Key_F1);
    EXPECT_EQ(contexts.size(), 2u) << "no help once the dialog is gone";
}

TEST_F(GuardsTest, ModelessDialogGoesWithItsDocument)
{
    auto* doc = new FakeObjectToolDocument(a);
    doc->dialog = new CModelessToolDialog(4711, doc, &doc->dialog, frame.get());
    // A separate pointer is needed because doc->dialog disappears together with the document.
    QPointer<CModelessToolDialog> dialog = doc->dialog;
    dialog->show();
    ASSERT_TRUE(menusGrey());
    // A document closed by a macro or at exit must not leave the program locked, nor be
    // written to once it is gone.
    delete doc;
    deleteClosedDialogs();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(menusGrey());
    EXPECT_TRUE(a->isEnabled() && b->isEnabled());
}
