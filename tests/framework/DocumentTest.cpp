/*
 * Checks documents and their MDI windows from opening and naming through saving to closing. The
 * fixture joins a QMdiArea, a CDocManager and a template whose factories make fakes; tests open
 * files through these and close windows as a user would. FakePrompter answers questions from a
 * prepared list and records what was shown. Deletion is deferred after a close, so tests call
 * flushDeletes before they check what is gone.
 */
#include "core/Settings.h"
#include "framework/ChildFrame.h"
#include "framework/DocManager.h"
#include "framework/DocTemplate.h"

#include "FakePrompter.h"
#include "ShellFakes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <functional>
#include <utility>

namespace {
// Runs the deletions queued by deleteLater. The tests don't return to an event loop, so without
// this call closed windows and documents would still be there when checked.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mdi.resize(800, 600);
        mdi.show();
        docs.SetMdiArea(&mdi);
        // The fields are separated by line ends and counted from 0: "Image" is field 1,
        // "Velmora.Image" field 5 and "Velmora Image" field 6. Empty fields must stay, or the
        // later ones would shift.
        images = docs.AddTemplate(129, "\nImage\nImage\n\n\nVelmora.Image\nVelmora Image");
        UseFakes<FakeDoc>(images);
        // Stands in for the file dialog; an empty answer means that the user cancelled. The answer
        // is read at the time of the call, so a test can change it between saves.
        docs.promptSaveFileName = [this](CDocument*) { return saveAsAnswer; };
        dir = testsupport::freshDir("docs");
    }
    void TearDown() override
    {
        // Documents are closed while the area and the prompter still exist, and the queued
        // deletions run before the members are destroyed.
        docs.CloseAllDocuments();
        flushDeletes();
    }
    // The cast holds because this template's factories make FakeDoc objects. A failed open stays
    // null.
    FakeDoc* open(const QString& path) { return static_cast<FakeDoc*>(docs.OpenDocumentFile(images, path)); }

    // Members are destroyed in reverse order, so the manager goes before the area it was given,
    // and the prompter goes last.
    FakePrompter prompter;
    QMdiArea mdi;
    CDocManager docs;
    CDocTemplate* images = nullptr;
    QString saveAsAnswer;
    QString dir;
};

TEST_F(DocumentTest, DocumentStringsAndUntitledNames)
{
    EXPECT_EQ(images->GetDocString(CDocTemplate::docName), "Image");
    EXPECT_EQ(images->GetDocString(CDocTemplate::regFileTypeId), "Velmora.Image");
    EXPECT_EQ(images->GetDocString(CDocTemplate::regFileTypeName), "Velmora Image");
    CDocument* a = images->OpenDocumentFile(QString());
    CDocument* b = images->OpenDocumentFile(QString());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetTitle(), "Image1");
    EXPECT_EQ(b->GetTitle(), "Image2");
    EXPECT_EQ(b->GetDisplayName(), "Image2");
    EXPECT_EQ(mdi.subWindowList().size(), 2);
    EXPECT_EQ(mdi.activeSubWindow()->windowTitle(), "Image2");
    EXPECT_EQ(static_cast<FakeView*>(b->GetFirstView())->initialUpdates, 1);
}

TEST_F(DocumentTest, NewWindowsOpenAtTwoThirdsOfTheRoomOrTheirKindsLastSize)
{
    // A size remembered from an earlier run would replace the two-thirds default, so the settings
    // are emptied first.
    testsupport::clearSettings();
    const QSize room = mdi.viewport()->size();
    // Whole-number division rounds down: a room 800 wide gives 533.
    const QSize twoThirds(room.width() * 2 / 3, room.height() * 2 / 3);
    CDocument* a = images->OpenDocumentFile(QString());
    ASSERT_TRUE(a);
    QMdiSubWindow* first = mdi.subWindowList().value(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), twoThirds);
    // The kind's last window closed at the size the user gave it.
    first->resize(420, 310);
    // Closing stores the size under the template's id. The flush removes the old window, so that
    // index 0 below is the new one.
    first->close();
    flushDeletes();
    ASSERT_TRUE(images->OpenDocumentFile(QString()));
    EXPECT_EQ(mdi.subWindowList().value(0)->size(), QSize(420, 310));

    // An invalid QSize marks the case whose result is the minimum. Limits apply to sizes that can
    // be read; a missing, negative or non-numeric part drops the whole entry, so "-5,300" doesn't
    // keep its 300.
    struct Case {
        const char* saved;
        QSize expected;
    } const cases[] = {
        {"5000,4000", room},         // never more than the room
        {"1,1", QSize()},            // never less than the window's minimum
        {"420", twoThirds},          // unreadable: two thirds
        {"-5,300", twoThirds},
        {"wide,tall", twoThirds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved);
        CSettings::WriteString(CDocTemplate::FrameSizeSection(), "129", c.saved);
        const QSize minimum(120, 90);
        const QSize got = images->InitialFrameSize(room, minimum);
        EXPECT_EQ(got, c.expected.isValid() ? c.expected : minimum);
    }
    // A window that goes maximised leaves the kind's size alone.
    CSettings::WriteString(CDocTemplate::FrameSizeSection(), "129", "400,300");
    QMdiSubWindow* w = mdi.subWindowList().value(0);
    w->showMaximized();
    w->close();
    flushDeletes();
    // The value written by hand would be replaced here if closing stored the maximised size.
    EXPECT_EQ(CSettings::GetString(CDocTemplate::FrameSizeSection(), "129", QString()), "400,300");
}

TEST_F(DocumentTest, OpenFindsTheSameFileAndTellsLetterCaseApart)
{
    // The two names are separate files only on a file system that tells letter case apart.
    const QString upper = MakeFile(dir, "X.tif");
    const QString lower = MakeFile(dir, "x.tif");
    FakeDoc* a = open(upper);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetTitle(), "X.tif");
    // A different spelling of the same path must lead to the open document, or two windows could
    // edit and save one file separately.
    EXPECT_EQ(open(dir + "/./X.tif"), a);
    EXPECT_EQ(images->Documents().size(), 1);
    FakeDoc* b = open(lower);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(docs.FindOpenDocument(lower), b);
    EXPECT_EQ(docs.FindOpenDocument(dir + "/none.tif"), nullptr);
}

TEST_F(DocumentTest, FailedOpenLeavesNothingBehind)
{
    EXPECT_EQ(open(dir + "/missing.tif"), nullptr);
    flushDeletes();
    // Both lists are checked because a document could be gone while its window stayed in the area,
    // or the reverse.
    EXPECT_TRUE(images->Documents().isEmpty());
    EXPECT_TRUE(mdi.subWindowList().isEmpty());
}

TEST_F(DocumentTest, TemplateWithoutDocumentKindMakesNothing)
{
    // No factories are set, so CanCreate is false and opening returns null instead of calling an
    // empty function.
    CDocTemplate* graphs = docs.AddTemplate(157, QString());
    EXPECT_FALSE(graphs->CanCreate());
    EXPECT_EQ(graphs->OpenDocumentFile(QString()), nullptr);
}

TEST_F(DocumentTest, FirstViewOfADocumentWithoutViewsIsNull)
{
    CDocTemplate* bare = docs.AddTemplate(600, QString());
    // Only the view factory is empty here. The document is still made, and code that asks for its
    // first view must expect null.
    bare->SetFactories([] { return new FakeDoc; }, {});
    CDocument* d = bare->OpenDocumentFile(QString());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetFirstView(), nullptr);
    // This needs the class's own meta object; an inherited one would report the name of the base
    // class.
    EXPECT_STREQ(CTeskDocument::staticMetaObject.className(), "CTeskDocument");
}

TEST_F(DocumentTest, ClosingAModifiedWindowAsksFirst)
{
    struct Case {
        int answer;
        bool closes;
        int saves;
    };
    // Cancel keeps the window and its document, No closes without saving, and Yes saves and then
    // closes.
    const Case cases[] = {{CPrompter::Cancel, false, 0}, {CPrompter::No, true, 0}, {CPrompter::Yes, true, 1}};
    for (const Case& c : cases) {
        FakeDoc* d = open(MakeFile(dir, "m.tif"));
        ASSERT_TRUE(d);
        d->SetModifiedFlag();
        prompter.shown.clear();
        prompter.answers = {c.answer};
        // The QPointer turns null when the window is deleted, so it can be tested after the flush
        // where a plain pointer would dangle.
        QPointer<QMdiSubWindow> frame = mdi.activeSubWindow();
        frame->close();
        flushDeletes();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, "Save changes to m.tif?");
        EXPECT_EQ(prompter.shown[0].buttons, CPrompter::Buttons::YesNoCancel);
        EXPECT_EQ(frame.isNull(), c.closes) << c.answer;
        EXPECT_EQ(images->Documents().size(), c.closes ? 0 : 1);
        // After a close d no longer exists, so it may be used only in this branch. The kept
        // document is unflagged and closed by hand because the next round opens the same file and
        // expects its document count to reach 0.
        if (!c.closes) {
            EXPECT_EQ(d->savedTo.size(), 0);
            d->SetModifiedFlag(false);
            d->OnCloseDocument();
            flushDeletes();
        }
    }
}

TEST_F(DocumentTest, FailedSaveKeepsTheWindowAndTheData)
{
    FakeDoc* d = open(MakeFile(dir, "f.tif"));
    d->SetModifiedFlag();
    d->saveSucceeds = false;
    // The answer is Yes, but a failed save must stop the close just as Cancel does, or the changes
    // would be lost.
    prompter.answers = {CPrompter::Yes};
    mdi.activeSubWindow()->close();
    flushDeletes();
    EXPECT_EQ(images->Documents().size(), 1);
    EXPECT_TRUE(d->IsModified());
}

TEST_F(DocumentTest, UntitledSaveAsksForANameAndTakesIt)
{
    CDocument* d = images->OpenDocumentFile(QString());
    d->SetModifiedFlag();
    saveAsAnswer.clear();
    // A cancelled name is reported as a failed save and leaves the modified flag set, so a caller
    // that is closing the document can stop.
    EXPECT_FALSE(d->DoFileSave()); // cancelled name
    EXPECT_TRUE(d->IsModified());
    saveAsAnswer = dir + "/named.tif";
    EXPECT_TRUE(d->DoFileSave());
    EXPECT_FALSE(d->IsModified());
    // The chosen name becomes the document's path, and both titles follow from it.
    EXPECT_EQ(d->GetPathName(), saveAsAnswer);
    EXPECT_EQ(d->GetTitle(), "named.tif");
    EXPECT_EQ(mdi.activeSubWindow()->windowTitle(), "named.tif");
}

TEST_F(DocumentTest, SaveAllModifiedStopsAtACancel)
{
    FakeDoc* a = open(MakeFile(dir, "a.tif"));
    FakeDoc* b = open(MakeFile(dir, "b.tif"));
    a->SetModifiedFlag();
    b->SetModifiedFlag();
    prompter.answers = {CPrompter::Cancel};
    EXPECT_FALSE(docs.SaveAllModified());
    // Only one question was shown: Cancel on the first document ends the walk before the second is
    // asked about.
    EXPECT_EQ(prompter.shown.size(), 1u);
    prompter.answers = {CPrompter::Yes, CPrompter::No};
    // No counts as settled too, so the result is true although b was not saved.
    EXPECT_TRUE(docs.SaveAllModified());
    EXPECT_EQ(a->savedTo, QStringList{a->GetPathName()});
    EXPECT_TRUE(b->savedTo.isEmpty());
    docs.CloseAllDocuments();
    flushDeletes();
    EXPECT_TRUE(mdi.subWindowList().isEmpty());
    EXPECT_TRUE(docs.Documents().isEmpty());
}

namespace {
// Something served while a question is open, such as an automation call, closes a document.
class ClosingPrompter : public FakePrompter {
public:
    int MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon, bool parentless) override
    {
        // The callback is taken out before it runs, so it runs once even if it leads to another
        // question. The answer is given only afterwards.
        if (std::function<void()> during = std::exchange(whileAsking, {}))
            during();
        return FakePrompter::MessageBox(text, caption, buttons, icon, parentless);
    }
    std::function<void()> whileAsking;
};
} // namespace

TEST_F(DocumentTest, SaveAllModifiedSkipsADocumentClosedWhileAsking)
{
    // Created after the fixture's prompter, this one receives the questions, as its own count of
    // shown boxes confirms.
    ClosingPrompter asking;
    FakeDoc* a = open(MakeFile(dir, "a.tif"));
    QPointer<FakeDoc> b = open(MakeFile(dir, "b.tif"));
    a->SetModifiedFlag();
    b->SetModifiedFlag();
    asking.whileAsking = [&] {
        // The question about a is open while b is closed and deleted. SaveAllModified must notice
        // this before it reaches b, or it would use a deleted object; the single question shows
        // that b was passed over.
        b->OnCloseDocument();
        flushDeletes();
    };
    asking.answers = {CPrompter::No};
    EXPECT_TRUE(docs.SaveAllModified());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(asking.shown.size(), 1u);
}

TEST_F(DocumentTest, SecondWindowClosesWithoutAskingTheFirstAsks)
{
    FakeDoc* d = open(MakeFile(dir, "two.tif"));
    CChildFrame* second = images->CreateNewFrame(d);
    second->show();
    d->SetModifiedFlag();
    // The document still has a view in the other window, so nothing can be lost and no question is
    // needed. Closing the last window does ask.
    second->close();
    flushDeletes();
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(d->Views().size(), 1);
    prompter.answers = {CPrompter::No};
    mdi.subWindowList().first()->close();
    flushDeletes();
    EXPECT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(images->Documents().isEmpty());
}

TEST(DocumentLifetime, DocumentsStillOpenGoWithTheirTemplates)
{
    // Declared outside the block so that they can be read after the manager is destroyed.
    QPointer<CDocument> open, closing;
    {
        CDocManager docs;
        CDocTemplate* t = docs.AddTemplate(129, "\nImage\nImage");
        t->SetFactories([] { return new FakeDoc; }, {});
        open = t->OpenDocumentFile(QString());
        closing = t->OpenDocumentFile(QString());
        closing->OnCloseDocument(); // deletion still pending
        ASSERT_TRUE(open && closing);
    }
    // No flush comes before these checks: destroying the manager must itself delete the open
    // document and the one whose deletion is pending.
    EXPECT_TRUE(open.isNull());
    EXPECT_TRUE(closing.isNull());
}

TEST_F(DocumentTest, AWindowStaysWhenItsDocumentRefusesToClose)
{
    FakeDoc* doc = open(MakeFile(dir, "keep.tif"));
    ASSERT_TRUE(doc);
    QPointer<FakeDoc> guard(doc);
    QMdiSubWindow* frame = mdi.subWindowList().value(0);
    ASSERT_TRUE(frame);
    doc->refuseClose = true;
    // The refusal reaches the caller as a false return from close, and neither window nor document
    // may be queued for deletion.
    EXPECT_FALSE(frame->close());
    flushDeletes();
    ASSERT_TRUE(guard);
    EXPECT_EQ(mdi.subWindowList().size(), 1);
    doc->refuseClose = false;
    EXPECT_TRUE(frame->close());
    flushDeletes();
    EXPECT_FALSE(guard);
    EXPECT_TRUE(mdi.subWindowList().isEmpty());
}
