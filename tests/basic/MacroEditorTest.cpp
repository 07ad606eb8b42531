/*
 * Drives a MacroEditor, with a FakeHost in place of the program, through editing, running, saving,
 * closing and searching. A macro runs inside the event loop, so the tests start it, steer it from
 * timers or the runner's signals, and wait with WaitFor until it has ended. The host records the
 * messages it is shown and the files it writes, and gives answers prepared by the test. Questions
 * about file names go to a chooser that the test sets, except where the save dialog itself is
 * tested.
 */
#include "BasicTestSupport.h"

#include "basic/MacroEditor.h"

#include "FileLimits.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

using basic::MacroEditor;
using basictest::FakeHost;

namespace {

// Handles events until done is true or ms have passed. The condition is called on each pass, so it
// should only look at state.
bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met during the last pass still counts when the time is up.
    return done();
}

class MacroEditorTest : public ::testing::Test {
protected:
    // Declared before the editor, which keeps a pointer to it: members are destroyed in reverse
    // order, so the editor goes first.
    FakeHost host;
    MacroEditor editor;
    void SetUp() override
    {
        editor.setHost(&host);
        editor.resize(400, 300);
    }
};

TEST_F(MacroEditorTest, SetCodeTakesAnyLineEndsAndMarksModified)
{
    editor.setCode("Sub FileExit\rSendKeys \"%FX\"\rEnd Sub\r\n");
    // The final CR LF counts as one break, so three lines and the empty one after them make 4
    // blocks; taken as two breaks it would be 5.
    EXPECT_EQ(editor.document()->blockCount(), 4);
    EXPECT_TRUE(editor.document()->isModified());
    EXPECT_EQ(editor.toPlainText(), "Sub FileExit\nSendKeys \"%FX\"\nEnd Sub\n");
}

TEST_F(MacroEditorTest, GutterWidensWithTheLineCount)
{
    editor.setCode("x = 1");
    const int narrow = editor.lineNumberAreaWidth();
    QString many;
    for (int k = 0; k < 1200; ++k)
        many += "x = 1\n";
    editor.setCode(many);
    // 1200 line breaks make 1201 blocks, so the numbers need four digits instead of one.
    EXPECT_GT(editor.lineNumberAreaWidth(), narrow);
    // The gutter lies in the viewport's left margin; if the margin did not follow the width, the
    // numbers would cover the text.
    EXPECT_EQ(editor.viewport()->geometry().left() - editor.contentsRect().left(), editor.lineNumberAreaWidth());
}

TEST_F(MacroEditorTest, FindWrapsAroundOnce)
{
    editor.setCode("alpha\nbeta\nalpha again");
    QTextCursor c = editor.textCursor();
    // Inside "beta", which covers 6 to 9, so the first search meets the alpha in the last line and
    // only the second has to wrap to the top.
    c.setPosition(8);
    editor.setTextCursor(c);
    ASSERT_TRUE(editor.find("alpha"));
    EXPECT_EQ(editor.textCursor().blockNumber(), 2);
    ASSERT_TRUE(editor.find("alpha"));
    EXPECT_EQ(editor.textCursor().blockNumber(), 0);
    EXPECT_FALSE(editor.find("gamma"));
}

TEST_F(MacroEditorTest, KeywordsStringsAndCommentsAreColoured)
{
    editor.setCode("Dim s As String ' note\ns = \"Dim\"");
    // A syntax highlighter puts its formats in the block's layout, not in the document, so a
    // cursor's charFormat would not show them.
    const auto formats0 = editor.document()->findBlockByNumber(0).layout()->formats();
    const auto formats1 = editor.document()->findBlockByNumber(1).layout()->formats();
    // Ranges include their start but not their end. A position outside all of them gives a default
    // format, whose foreground equals QBrush(); the last check relies on this.
    auto fmtAt = [](const QList<QTextLayout::FormatRange>& f, int pos) {
        for (const auto& r : f)
            if (pos >= r.start && pos < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    EXPECT_EQ(fmtAt(formats0, 0).fontWeight(), QFont::Bold);       // Dim
    EXPECT_NE(fmtAt(formats0, 4).fontWeight(), QFont::Bold);       // s
    EXPECT_TRUE(fmtAt(formats0, 18).fontItalic());                 // the comment
    EXPECT_NE(fmtAt(formats1, 5).fontWeight(), QFont::Bold);       // Dim inside a string
    EXPECT_NE(fmtAt(formats1, 5).foreground(), QBrush());
}

TEST_F(MacroEditorTest, RunIsReadOnlyAndAnErrorMarksItsLine)
{
    editor.setCode("Sub Main\n  x = 1\n  y = x / 0\nEnd Sub");
    bool readOnlyInRun = false;
    // Connected after the editor's own handler, so it sees the state the editor set.
    QObject::connect(editor.runner(), &basic::MacroRunner::runStarted, [&] { readOnlyInRun = editor.isReadOnly(); });
    ASSERT_TRUE(editor.run());
    EXPECT_TRUE(editor.isRunning());
    // Waits for both flags, so that the editor has dealt with the end of the run and can be typed
    // in again.
    ASSERT_TRUE(WaitFor([&] { return !editor.isRunning() && !editor.isReadOnly(); }));
    ASSERT_TRUE(WaitFor([&] { return editor.errorLine() == 3; }));
    EXPECT_TRUE(readOnlyInRun);
    // errorLine counts from 1 and blockNumber from 0, so both name the division.
    EXPECT_EQ(editor.textCursor().blockNumber(), 2);
    EXPECT_EQ(host.shown.size(), 1);
}

TEST_F(MacroEditorTest, PauseShowsTheLineAndRunResumes)
{
    // The run goes on inside the event loop, so the steps are driven from its notifications.
    editor.setCode("Sub Main\n Do While True\n  n = n + 1\n Loop\nEnd Sub");
    editor.setStartCode("Sub FileExit\rSendKeys \"%FX\"\rEnd Sub");
    // Filled in by the handlers and checked after the run. lineAfterResume starts at -1 so that
    // the expected 0, no line marked, proves that its handler was called.
    int pausedAt = 0, lineAfterResume = -1, closeWhilePaused = 0;
    bool paused = false, running = false, resumed = false;
    QObject::connect(editor.runner(), &basic::MacroRunner::runPaused, [&] {
        paused = editor.isPaused();
        running = editor.isRunning();
        pausedAt = editor.executionLine();
        closeWhilePaused = editor.queryClose();
        // Resumes from a timer rather than inside the signal, so that the handlers of runPaused
        // return first. The halt below is delayed for the same reason.
        QTimer::singleShot(20, [&] { resumed = editor.run(); });
    });
    QObject::connect(editor.runner(), &basic::MacroRunner::runResumed, [&] {
        lineAfterResume = editor.executionLine();
        QTimer::singleShot(20, [&] { editor.halt(); });
    });
    ASSERT_TRUE(editor.run());
    QTimer::singleShot(30, [&] { editor.pause(); });
    ASSERT_TRUE(WaitFor([&] { return !editor.isRunning() && !editor.isReadOnly(); }));
    EXPECT_TRUE(paused);
    EXPECT_TRUE(running);
    EXPECT_GE(pausedAt, 2);
    EXPECT_LE(pausedAt, 3);
    // A paused macro still counts as running, so the editor may not be closed.
    EXPECT_EQ(closeWhilePaused, MacroEditor::Running);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(lineAfterResume, 0);
    EXPECT_FALSE(editor.halt());
}

TEST_F(MacroEditorTest, SaveAsWritesCrLfAndCaptionFollowsTheFile)
{
    const QString dir = testsupport::freshDir("editor");
    EXPECT_TRUE(editor.caption().startsWith("Macro"));
    editor.setCode("Sub Main\nEnd Sub");
    // An empty name is how a chooser says that the user cancelled.
    editor.setSaveFileChooser([&](const QString&) { return QString(); });
    EXPECT_FALSE(editor.save());  // the chooser was cancelled
    editor.setSaveFileChooser([&](const QString&) { return dir + "/first.bas"; });
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(editor.caption(), "first.bas");
    EXPECT_FALSE(editor.document()->isModified());
    QFile f(dir + "/first.bas");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file was opened without the Text flag, so the CR is seen. The last line had no line end
    // and gets none.
    EXPECT_EQ(f.readAll(), QByteArray("Sub Main\r\nEnd Sub"));
}

TEST_F(MacroEditorTest, ANameWithoutExtensionSavedAsAMacroGetsBas)
{
    const QString dir = testsupport::freshDir("editor-bas");
    editor.setCode("Sub Main\nEnd Sub");
    // Typed into the program's own save dialog.
    QString filter;
    // saveAs blocks in the modal dialog's own event loop, so the input has to be queued before the
    // call. If no dialog comes up, filter stays empty and the check on it fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        filter = dialog->selectedNameFilter();
        // The object name of the input field in Qt's own dialog; a native dialog has no such
        // child.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name)
            name->setText("typed");
        // accept is protected in QFileDialog, so it is called by name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(editor.saveAs(dir));
    EXPECT_EQ(filter, "Basic macros (*.bas)");
    EXPECT_TRUE(QFileInfo::exists(dir + "/typed.bas"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/typed"));
    EXPECT_EQ(editor.caption(), "typed.bas");
    // Through a chooser as well; a name with an extension keeps it.
    editor.setSaveFileChooser([&](const QString&) { return dir + "/chosen"; });
    ASSERT_TRUE(editor.saveAs(dir));
    EXPECT_EQ(editor.fileName(), dir + "/chosen.bas");
    editor.setSaveFileChooser([&](const QString&) { return dir + "/notes.txt"; });
    ASSERT_TRUE(editor.saveAs(dir));
    EXPECT_EQ(editor.fileName(), dir + "/notes.txt");
}

// The program writes the file (so that a failed write keeps the old one); the editor only
// counts the save when it did.
TEST_F(MacroEditorTest, SaveThatCannotBeWrittenOutFailsAndKeepsTheChanges)
{
    const QString path = testsupport::freshDir("editor") + "/kept.bas";
    editor.setCode("Sub Main\nEnd Sub");
    editor.setFileName(path);
    host.refuseWrites = true;
    EXPECT_FALSE(editor.save());
    EXPECT_TRUE(editor.document()->isModified());
    EXPECT_FALSE(QFile::exists(path)) << "the editor writes nothing itself";
    // Without a host there is nobody to write the file, so the save fails in the same way as a
    // refused one.
    MacroEditor hostless;
    hostless.setCode("Sub Main\nEnd Sub");
    hostless.setFileName(path);
    EXPECT_FALSE(hostless.save());
    EXPECT_TRUE(hostless.document()->isModified());
    EXPECT_FALSE(QFile::exists(path));
    host.refuseWrites = false;
    ASSERT_TRUE(editor.save());
    // Exactly one entry: the refused attempt left no trace, and the name set before it was still
    // in use.
    EXPECT_EQ(host.written, QStringList {path});
    EXPECT_FALSE(editor.document()->isModified());
}

TEST_F(MacroEditorTest, LoadsUtf8AndWindows1252)
{
    const QString dir = testsupport::freshDir("editor-load");
    QFile u(dir + "/u.bas");
    ASSERT_TRUE(u.open(QIODevice::WriteOnly));
    // The literal is split before the e because a hex escape takes every hex digit that follows,
    // and \x9fe would be one number.
    u.write("' gr\xc3\xb6\xc3\x9f" "e\r\nSub Main\r\nEnd Sub");
    u.close();
    QFile w(dir + "/w.bas");
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    // The byte f6 cannot occur in UTF-8, so this text has to be read as Windows-1252. 80 is the
    // euro sign there but a control character in Latin-1, which tells those two apart.
    w.write("' gr\xf6\xdf" "e \x80\r\nSub Main\r\nEnd Sub");
    w.close();
    ASSERT_TRUE(editor.loadFile(dir + "/u.bas"));
    EXPECT_EQ(editor.document()->firstBlock().text(), QString::fromUtf8("' größe"));
    EXPECT_EQ(editor.caption(), "u.bas");
    ASSERT_TRUE(editor.loadFile(dir + "/w.bas"));
    EXPECT_EQ(editor.document()->firstBlock().text(), QString::fromUtf8("' größe €"));
    EXPECT_FALSE(editor.loadFile(dir + "/missing.bas"));
}

// Opening a pipe for reading can block until somebody writes to it, so the refusal must come
// before the file is opened. The text in the editor stays.
TEST_F(MacroEditorTest, APipeIsNotLoaded)
{
    const QString path = testsupport::freshDir("editor-pipe") + "/pipe.bas";
    testsupport::PipeWatch pipe(path);
    ASSERT_TRUE(pipe.made());
    editor.setPlainText("kept");
    QString error;
    EXPECT_FALSE(editor.loadFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(pipe.opened());
    EXPECT_EQ(editor.toPlainText(), "kept");
}

TEST_F(MacroEditorTest, QueryCloseAsksOnlyWhenModified)
{
    editor.setPlainText("Sub Main\nEnd Sub");
    editor.document()->setModified(false);
    EXPECT_EQ(editor.queryClose(), MacroEditor::MayClose);
    EXPECT_TRUE(host.shown.isEmpty());
    editor.setCode("Sub Main\nEnd Sub");
    // Used up in this order, one for each question. No leaves the text modified, so the third call
    // asks again.
    host.answers = {basic::vbCancel, basic::vbNo, basic::vbYes};
    EXPECT_EQ(editor.queryClose(), MacroEditor::Cancelled);
    EXPECT_EQ(editor.queryClose(), MacroEditor::MayClose);
    editor.setSaveFileChooser([](const QString&) { return QString(); });
    EXPECT_EQ(editor.queryClose(), MacroEditor::Cancelled);  // Yes, then the save dialog was cancelled
    ASSERT_EQ(host.shown.size(), 3);
    EXPECT_TRUE(host.shown[0].startsWith("Velmora Pro|Save changes to Macro"));
}

TEST(MacroEditorLifetime, EditorDestroyedDuringItsRunHaltsIt)
{
    // On the heap and outside the fixture, because the test deletes it in the middle of the run.
    auto* editor = new MacroEditor;
    editor->setCode("Sub Main\n Do\n Loop\nEnd Sub");
    ASSERT_TRUE(editor->run());
    QTimer::singleShot(30, [editor] { delete editor; });
    ASSERT_TRUE(WaitFor([] { return basic::MacroRunner::active() == nullptr; }));
    // The runner's queued end notification and its deferred deletion still find it alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST_F(MacroEditorTest, EvaluateGivesTheEngineText)
{
    EXPECT_EQ(editor.evaluate("Format(0, \"AboutEngine\")"), "Velmora Basic macro engine");
}

} // namespace

namespace {
// The anchor is at from and the cursor at to; equal values only place the cursor.
void Select(MacroEditor& editor, int from, int to)
{
    QTextCursor c = editor.textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    editor.setTextCursor(c);
}
} // namespace

TEST_F(MacroEditorTest, ReplaceAllIsOneUndoStep)
{
    const QString code = "x = 1\nDim X\nx2 = x + X\n";
    editor.setCode(code);
    // Leaves the replacement as the only thing to undo, so that the last check can tell one step
    // from four.
    editor.document()->clearUndoRedoStacks();
    // The count covers x and X alike, while the second flag matches whole words only and so leaves
    // x2 alone.
    EXPECT_EQ(editor.replaceAll("x", "count", basic::SearchOptions{false, true, false}), 4);
    EXPECT_EQ(editor.toPlainText(), "count = 1\nDim count\nx2 = count + count\n");
    editor.undo();
    EXPECT_EQ(editor.toPlainText(), code);
    EXPECT_FALSE(editor.document()->isUndoAvailable());
}

TEST_F(MacroEditorTest, ReplaceChangesOnlyASelectedMatchThenSelectsTheNext)
{
    editor.setCode("a b a b a");
    Select(editor, 2, 3); // "b": no match, nothing replaced
    ASSERT_TRUE(editor.replaceNext("a", "zz", {}));
    EXPECT_EQ(editor.toPlainText(), "a b a b a");
    EXPECT_EQ(editor.textCursor().selectionStart(), 4);
    // The selected a at 4 becomes zz, which moves the last one from 8 to 9.
    ASSERT_TRUE(editor.replaceNext("a", "zz", {}));
    EXPECT_EQ(editor.toPlainText(), "a b zz b a");
    EXPECT_EQ(editor.textCursor().selectedText(), "a");
    EXPECT_EQ(editor.textCursor().selectionStart(), 9);
    // A replacement that contains the search text is not found again.
    Select(editor, 0, 1);
    ASSERT_TRUE(editor.replaceNext("a", "aa", {}));
    EXPECT_EQ(editor.toPlainText(), "aa b zz b a");
    // The search goes on behind the inserted text: the new a's at 0 and 1 are passed over, and the
    // last one has moved from 9 to 10.
    EXPECT_EQ(editor.textCursor().selectionStart(), 10);
}

// Read-only stops typing but not edits made through a QTextCursor, so the replace functions have
// to check it themselves.
TEST_F(MacroEditorTest, ReplaceRefusesAReadOnlyEditor)
{
    editor.setCode("a a");
    editor.setReadOnly(true);
    Select(editor, 0, 1);
    EXPECT_FALSE(editor.replaceNext("a", "b", {}));
    EXPECT_EQ(editor.replaceAll("a", "b", {}), 0);
    EXPECT_EQ(editor.toPlainText(), "a a");
}

TEST_F(MacroEditorTest, FindNextKeepsTheSelectionWhenNothingIsFound)
{
    editor.setCode("Sub Main\nEnd Sub");
    Select(editor, 4, 8);
    EXPECT_FALSE(editor.findNext("gamma", {}));
    EXPECT_EQ(editor.textCursor().selectedText(), "Main");
    // Starting from Main, a forward search would find the Sub at 13; the third flag turns it
    // backwards, to 0.
    ASSERT_TRUE(editor.findNext("SUB", {false, false, true}));
    EXPECT_EQ(editor.textCursor().selectionStart(), 0);
}

TEST_F(MacroEditorTest, SearchSeedIsTheSelectionOrTheWordAtTheCursor)
{
    editor.setCode("Dim total As Long\ntotal = 2");
    Select(editor, 4, 12);
    EXPECT_EQ(editor.searchSeed(), "total As");
    Select(editor, 6, 6);
    EXPECT_EQ(editor.searchSeed(), "total");
    // The cursor ends at 20, inside the total that covers 18 to 22 in the second line.
    Select(editor, 4, 20); // over two lines: the word at the cursor instead
    EXPECT_EQ(editor.searchSeed(), "total");
    Select(editor, 24, 24); // between words
    EXPECT_EQ(editor.searchSeed(), "");
}
