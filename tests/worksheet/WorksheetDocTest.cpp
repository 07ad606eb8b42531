/*
 * Takes a worksheet document through its life: creation, being marked as modified, saving with and
 * without a dialog, opening, closing and macro recording. The fixture replaces the Save As dialog
 * with a function that notes what it was asked and returns a path set beforehand, where an empty
 * path stands for Cancel. Files go into a folder of the fixture and are read back as bytes or
 * through a second document. The tests compare return code, messages, modified flag and file
 * together, because a failed save has to leave both the old file and the flag as they were.
 */
#include "FileLimits.h"
#include "ReportingTest.h"
#include "TestSupport.h"

#include "sheet/WorksheetFile.h"
#include "worksheet/WorksheetDoc.h"

#include "analysis/MeasurementCatalogue.h"
#include "analysis/MeasurementSink.h"
#include "core/ErrorReport.h"
#include "core/MessageFormat.h"
#include "core/MacroState.h"
#include "core/OptionTable.h"
#include "core/Recorder.h"
#include "framework/DocManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// What the document passed to the Save As prompt in one call. The index is the filter it offered,
// counted from one, not the one that was chosen.
struct PromptCall {
    QString filter, folder, proposed;
    int index = 0;
};

class WorksheetDocTest : public ReportingTest {
protected:
    void SetUp() override
    {
        ReportingTest::SetUp();
        OptionTable::DefineOptions();
        dir = testsupport::freshDir("worksheet");
        // SaveAsPrompt gives access to one function shared by all documents. The previous one is
        // kept for TearDown, because the replacement captures this fixture and must not outlive
        // it.
        savedPrompt = CWorksheetDoc::SaveAsPrompt();
        CWorksheetDoc::SaveAsPrompt() = [this](const QString& filter, const QString& folder, const QString& proposed,
                                               int* index) {
            // The call is noted before the index is changed, so the entry holds the document's
            // proposal.
            prompts.push_back({filter, folder, proposed, *index});
            // Zero leaves the filter as the document proposed it.
            if (answerIndex)
                *index = answerIndex;
            return answerPath;
        };
        doc = std::make_unique<CWorksheetDoc>();
        doc->OnNewDocument();
        doc->SetTitle("Worksheet1");
    }
    void TearDown() override
    {
        CWorksheetDoc::SaveAsPrompt() = savedPrompt;
        // Tests install hooks that capture their own local variables, so the hooks are cleared
        // before anything else can call them.
        MacroState::SetHooks({});
        ReportingTest::TearDown();
    }
    QString file(const QString& name) const { return dir + '/' + name; }
    // A file that cannot be opened reads as empty, so a test that must tell a missing file from an
    // empty one asks QFile::exists.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole file. A failed assertion in here ends this helper but not the test that
    // called it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A document opened from `path` the way the template does it.
    static std::unique_ptr<CWorksheetDoc> open(const QString& path)
    {
        // The path is set after the read has succeeded, and a failed open gives a null pointer, so
        // callers assert the result before using it.
        auto d = std::make_unique<CWorksheetDoc>();
        if (!d->OnOpenDocument(path))
            return nullptr;
        d->SetPathName(path);
        return d;
    }

    QString dir;
    std::function<QString(const QString&, const QString&, const QString&, int*)> savedPrompt;
    std::vector<PromptCall> prompts;
    QString answerPath;
    int answerIndex = 0;
    std::unique_ptr<CWorksheetDoc> doc;
};

} // namespace

TEST_F(WorksheetDocTest, NewWorksheetHasDataAndProtectedStatistics)
{
    SheetModel& book = doc->GetBook();
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheetName(0), "Data");
    EXPECT_EQ(book.sheetName(1), "Statistics");
    EXPECT_TRUE(book.isProtected(1));
    EXPECT_FALSE(book.isProtected(0));
    EXPECT_EQ(book.rowHeading(1, 0), "Mean");
    EXPECT_EQ(book.activeSheet(), 0);
    // The file types follow the order of the filters in the save dialog: 4 is Excel 5, 2 is Excel
    // 4, 3 is tabbed text and 6 is tabbed text with values only.
    EXPECT_EQ(doc->FileType(), 4);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "Worksheet1");
}

TEST_F(WorksheetDocTest, DataChangesMarkModifiedOnce)
{
    int titles = 0;
    // The title changes when the modified flag turns on, not with each write, so the two writes
    // below give one signal and one asterisk.
    QObject::connect(doc.get(), &CDocument::titleChanged, [&] { ++titles; });
    doc->InitSheets(); // the program's own set-up is no change
    EXPECT_FALSE(doc->IsModified());
    doc->PutCellNumber(0, 0, 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), "Worksheet1 *");
    doc->PutCellNumber(0, 1, 2);
    EXPECT_EQ(titles, 1);
    EXPECT_EQ(doc->GetTitle(), "Worksheet1 *");
}

TEST_F(WorksheetDocTest, MeasurementsWriteThroughTheSink)
{
    // The sink writes into the document itself: a number at row index 3 gives column 2 a length of
    // 4 and marks the document as modified.
    IMeasurementSink* sink = doc->MeasurementSink();
    ASSERT_TRUE(sink);
    EXPECT_EQ(sink->PutCellNumber(2, 3, 7.5), 0);
    EXPECT_EQ(sink->PutCellNumber(2, 16384, 7.5), 20491);
    EXPECT_EQ(sink->GetColumnLength(2), 4);
    EXPECT_TRUE(sink->IsCellNumber(2, 3));
    EXPECT_EQ(sink->GetCellNumber(2, 3), 7.5);
    EXPECT_TRUE(doc->IsModified());
    // Statistics is put in front first, so that the return to the Data sheet can be seen as the
    // work of RebuildColumnLabels.
    doc->GetBook().setActiveSheet(1);
    sink->RebuildColumnLabels();
    EXPECT_EQ(doc->GetBook().activeSheet(), 0);
}

TEST_F(WorksheetDocTest, ColumnLabelsFollowTheCatalogue)
{
    MeasurementCatalogue& cat = TheMeasurementContext().Catalogue();
    // The catalogue is shared by the whole process. The entry is copied here and put back at the
    // end, so later tests find it as it was.
    const CMeasurement saved = cat[kMeasArea];
    cat[kMeasArea].selected = true;
    cat[kMeasArea].column = 5;
    cat[kMeasArea].unitText = "mm^2";
    doc->BuildColumnLabels();
    // A heading is built from the column letters, the measurement's own header and the unit in
    // brackets, one per line. Once the measurement is no longer selected, a rebuild leaves the
    // letters alone.
    EXPECT_EQ(doc->GetBook().columnHeading(5), "F\n" + cat[kMeasArea].Header() + "\n(mm^2)");
    cat[kMeasArea].selected = false;
    doc->BuildColumnLabels();
    EXPECT_EQ(doc->GetBook().columnHeading(5), "F");
    cat[kMeasArea] = saved;
    // Relabelling columns does not count as a change to the user's data.
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(WorksheetDocTest, SaveWithoutAPathAsksAndCancelLeavesItModified)
{
    doc->PutCellNumber(0, 0, 1);
    Opt(StrOpt::WorksheetDirectory) = dir + '/';
    // answerPath is still empty, which the document takes as Cancel, so Save returns 20935 and
    // writes nothing.
    EXPECT_EQ(doc->Save(), 20935);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].filter, "Excel 5 File (*.xls)|*.xls|Excel 4 File (*.xls)|*.xls|Tabbed Text File (*.txt)|*.txt|"
                                 "Tabbed Text Values Only (*.txt)|*.txt||");
    EXPECT_EQ(prompts[0].folder, dir + '/');
    EXPECT_EQ(prompts[0].proposed, "Worksheet1");
    EXPECT_EQ(prompts[0].index, 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->WasSaved());
}

TEST_F(WorksheetDocTest, SaveAsTakesTypeAndExtensionFromTheChosenFilter)
{
    // The filter index decides both the type and the extension, but the extension is added to a
    // name that has none: with filter 4, "d" becomes d.txt while "e.dat" keeps its own.
    struct Case {
        int index;
        const char* name;
        int type;
        const char* written;
    } cases[] = {
        {1, "a", 4, "a.xls"}, {2, "b", 2, "b.xls"}, {3, "c", 3, "c.txt"}, {4, "d", 6, "d.txt"}, {4, "e.dat", 6, "e.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The save of the previous round cleared the modified flag, so a new write sets it again
        // and the check after the save means something.
        doc->PutCellNumber(0, 0, 0.5);
        answerIndex = c.index;
        // The folder depends on the index, so the remembered worksheet directory has to follow the
        // chosen file from round to round.
        answerPath = dir + "/sub" + QString::number(c.index) + '/' + c.name;
        QDir().mkpath(QFileInfo(answerPath).absolutePath());
        doc->OnFileSaveAs();
        const QString expected = QFileInfo(answerPath).absolutePath() + '/' + c.written;
        EXPECT_EQ(doc->GetPathName(), expected);
        EXPECT_EQ(doc->FileType(), c.type);
        EXPECT_FALSE(doc->IsModified());
        // Values-only text carries no mark that sets it apart from tabbed text, so type 6 is
        // detected as 3.
        EXPECT_EQ(WorksheetFile::DetectType(contents(expected)), c.type == 6 ? 3 : c.type);
        EXPECT_EQ(Opt(StrOpt::WorksheetDirectory), QFileInfo(answerPath).absolutePath() + '/');
        EXPECT_EQ(doc->GetTitle(), c.written);
    }
    // The next Save As starts from the current type and path.
    answerPath.clear();
    // The last save had type 6, which is filter 4 in the list, and the full path now takes the
    // place of a bare title.
    doc->OnFileSaveAs();
    EXPECT_EQ(prompts.back().index, 4);
    EXPECT_EQ(prompts.back().proposed, doc->GetPathName());
}

TEST_F(WorksheetDocTest, SaveWritesInPlaceUnlessTheFileIsReadOnly)
{
    const QString path = file("data.xls");
    ASSERT_EQ(doc->SaveAs(path, 4, 1), 0);
    doc->PutCellNumber(1, 1, 3.25);
    // The document has a path and the file can be written, so Save goes straight to it without a
    // prompt.
    EXPECT_EQ(doc->Save(), 0);
    EXPECT_TRUE(prompts.empty());
    auto back = open(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCellNumber(1, 1), 3.25);
    EXPECT_EQ(back->GetPathName(), path);

    // A file that has gone since is no place to write to either.
    QFile::remove(path);
    doc->PutCellNumber(1, 1, 4);
    // The prompt is answered with an empty path, so the save counts as cancelled and the file is
    // not created again.
    EXPECT_EQ(doc->Save(), 20935);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(WorksheetDocTest, SaveOfAReadOnlyFileAsksForAName)
{
    const QString path = file("locked.xls");
    ASSERT_EQ(doc->SaveAs(path, 4, 1), 0);
    doc->PutCellNumber(1, 1, 4);
    // The contents are swapped for a marker before the file is locked, so any write by Save would
    // show in the bytes.
    write(path, "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "permissions do not bind this user";
    EXPECT_EQ(doc->Save(), 20935);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(contents(path), "old");
}

// On a full disk (here a file-size limit) every file type fails the save: it says so, the
// old file stays whole and the worksheet stays modified, so that closing still asks.
TEST_F(WorksheetDocTest, ASaveThatDoesNotFitKeepsTheOldFileAndTheChanges)
{
    for (int type : {4, 2, 3, 6}) {
        SCOPED_TRACE(type);
        const QString path = file(QString("full%1.xls").arg(type));
        // One small save per type gives the document a path and the file known bytes to compare
        // with after the failure.
        doc->PutCellNumber(0, 0, 1);
        ASSERT_EQ(doc->SaveAs(path, type, 1), 0);
        const QByteArray before = contents(path);
        // Two thousand rows need more than the 4096 bytes allowed below in each of the four types,
        // so the save has to fail partway.
        for (int row = 0; row < 2000; ++row)
            doc->PutCellNumber(1, row, row * 1.5);
        prompter.shown.clear();
        int saved = 0;
        {
            // The limit lives in an inner block, so it ends as soon as Save returns, and the
            // checks and the next round's SaveAs run without it.
            testsupport::FileSizeLimit limit(4096);
            if (!limit.active())
                GTEST_SKIP() << "the file-size limit cannot be lowered here";
            saved = doc->Save();
        }
        EXPECT_EQ(saved, 20935);
        // The code returned and the message shown differ: callers get 20935, while the user sees
        // 20170.
        EXPECT_EQ(shownIds(), std::vector<int> {20170});
        EXPECT_EQ(contents(path), before);
        EXPECT_TRUE(doc->IsModified());
        // The list names the files of all four rounds, because those of earlier rounds are still
        // in the folder. Anything beyond them would be a leftover of the failed save.
        EXPECT_EQ(testsupport::StrayFiles(dir, {"full4.xls", "full2.xls", "full3.xls", "full6.xls"}), 0);
    }
}

TEST_F(WorksheetDocTest, AutomationSaveAsOfAReadOnlyFileIsRefused)
{
    const QString path = file("locked.txt");
    write(path, "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    if (QFileInfo(path).isWritable())
        GTEST_SKIP() << "root may write any file, so no file is read-only to this test";
    doc->PutCellNumber(0, 0, 1);
    // Mode 1 skips the overwrite question but does not get past a read-only file, which keeps its
    // bytes.
    EXPECT_EQ(doc->SaveAs(path, 3, 1), 20935);
    EXPECT_EQ(shownIds(), std::vector<int> {20170});
    EXPECT_EQ(contents(path), "old");
    EXPECT_TRUE(doc->IsModified());
}

// A pipe blocks the open until something writes to it, and a path longer than the system
// takes can only fail: both are refused at once with the worksheet's own messages.
TEST_F(WorksheetDocTest, PipesAndOverlongPathsAreRefusedAtOnce)
{
    testsupport::PipeWatch pipe(file("pipe.xls"));
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(open(file("pipe.xls")), nullptr);
    // The pipe was never opened, so the refusal comes from looking at the path and not from a read
    // that failed.
    EXPECT_FALSE(pipe.opened());
    const QString overlong = testsupport::OverlongPath(dir);
    EXPECT_EQ(open(overlong), nullptr);
    EXPECT_EQ(shownIds(), (std::vector<int> {20160, 20160}));
    prompter.shown.clear();
    doc->PutCellNumber(0, 0, 1);
    EXPECT_EQ(doc->SaveAs(overlong, 4, 0), 20170) << "refused before any question";
    EXPECT_EQ(shownIds(), std::vector<int> {20170});
    // The message quotes the path, so with an overlong one the text has to be kept within the
    // limit.
    EXPECT_LE(prompter.shown[0].text.size(), kMaxMessageText);
}

// Excel files hold 255 characters of a text: a save that has to cut one says which cell.
TEST_F(WorksheetDocTest, ExcelSavesThatCutATextNameTheCell)
{
    // Two cells are too long: C2 with 300 characters and D8 with 256, one more than fits. A single
    // notice is shown, and it names C2. The save itself still succeeds.
    doc->PutCellText(2, 1, QString(300, 'w'));
    doc->PutCellText(3, 7, QString(256, 'v'));
    EXPECT_EQ(doc->SaveAs(file("cut.xls"), 4, 1), 0);
    ASSERT_EQ(shownIds(), std::vector<int> {24005});
    EXPECT_TRUE(prompter.shown[0].text.startsWith("The text of cell C2 is longer than 255 characters."));
    prompter.shown.clear();
    EXPECT_EQ(doc->SaveAs(file("cut4.xls"), 2, 1), 0);
    EXPECT_EQ(shownIds(), std::vector<int> {24005});
    prompter.shown.clear();
    EXPECT_EQ(doc->SaveAs(file("whole.txt"), 3, 1), 0);
    EXPECT_TRUE(prompter.shown.empty()) << "a text file holds any text";
    EXPECT_TRUE(contents(file("whole.txt")).contains(QByteArray(300, 'w')));
    // A macro that saves is not ended by the notice: it goes to the log alone.
    bool ended = false;
    MacroState::Hooks hooks;
    hooks.isRunning = [] { return true; };
    hooks.endAll = [&] { ended = true; };
    MacroState::SetHooks(hooks);
    // With a macro running, the save succeeds as before, but the notice neither reaches the
    // prompter nor calls endAll.
    EXPECT_EQ(doc->SaveAs(file("macro.xls"), 4, 1), 0);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_FALSE(ended);
    EXPECT_TRUE(QString::fromUtf8(contents(ErrorLogPath())).contains("The text of cell C2 is longer"));
}

TEST_F(WorksheetDocTest, AutomationSaveAsModesOnAnExistingFile)
{
    // The last argument of SaveAs decides what happens to an existing file: 0 asks, 1 overwrites
    // and 2 refuses. A refusal and the answer No both return 20945.
    const QString path = file("exists.txt");
    write(path, "keep");
    doc->PutCellNumber(0, 0, 9);

    EXPECT_EQ(doc->SaveAs(path, 3, 2), 20945);
    EXPECT_EQ(contents(path), "keep");

    prompter.answers = {CPrompter::No};
    EXPECT_EQ(doc->SaveAs(path, 3, 0), 20945);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "The file " + path + " already exists.  Do you want to overwrite it?");
    EXPECT_EQ(prompter.shown[0].buttons, CPrompter::Buttons::YesNo);
    EXPECT_EQ(contents(path), "keep");

    prompter.answers = {CPrompter::Yes};
    EXPECT_EQ(doc->SaveAs(path, 3, 0), 0);
    // The sheet holds one number, so the text file is that number and a line end.
    EXPECT_EQ(contents(path), "9\r\n");
    EXPECT_EQ(doc->GetPathName(), path);

    prompter.shown.clear();
    doc->PutCellNumber(0, 0, 10);
    EXPECT_EQ(doc->SaveAs(path, 6, 1), 0);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(contents(path), "10\r\n");

    // A mode the method does not know is refused: reported, and nothing written anywhere.
    doc->PutCellNumber(0, 0, 11);
    const QString fresh = file("fresh.txt");
    // Each unknown mode is tried on an existing and on a new path, because a check tied to the
    // overwrite question would let the new one through.
    for (int mode : {3, 5, -1}) {
        prompter.shown.clear();
        EXPECT_EQ(doc->SaveAs(path, 3, mode), 20403) << mode;
        EXPECT_EQ(doc->SaveAs(fresh, 3, mode), 20403) << mode;
        EXPECT_EQ(shownIds(), (std::vector<int> {20403, 20403})) << mode;
    }
    EXPECT_EQ(contents(path), "10\r\n");
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_TRUE(doc->IsModified());
    // The refused calls asked for type 3, so the 6 shows that the type of the last good save is
    // kept.
    EXPECT_EQ(doc->FileType(), 6);
}

TEST_F(WorksheetDocTest, UnknownTypeFailsAndKeepsTheOldType)
{
    doc->PutCellNumber(0, 0, 1);
    // An unknown type returns 20170 itself, whereas a write that fails returns 20935 and shows
    // 20170.
    EXPECT_EQ(doc->SaveAs(file("x.xls"), 5, 1), 20170);
    EXPECT_EQ(shownIds(), std::vector<int>{20170});
    EXPECT_EQ(doc->FileType(), 4);
    EXPECT_FALSE(QFile::exists(file("x.xls")));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(WorksheetDocTest, FailedWriteReportsAndStaysModified)
{
    doc->PutCellNumber(0, 0, 1);
    // Statistics is put in front so that the set-up after the failed write can be seen: the Data
    // sheet is active again afterwards.
    doc->GetBook().setActiveSheet(1);
    const QString bad = file("missing/folder/w.xls");
    EXPECT_EQ(doc->SaveAs(bad, 4, 1), 20935);
    EXPECT_EQ(shownIds(), std::vector<int>{20170});
    EXPECT_TRUE(prompter.shown[0].text.contains(bad));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->GetPathName().isEmpty());
    // The sheets are set up again so the window stays usable.
    EXPECT_EQ(doc->GetBook().sheetCount(), 2);
    EXPECT_EQ(doc->GetBook().activeSheet(), 0);

    // Nothing changed since the last save and the write fails: still no success.
    auto fresh = std::make_unique<CWorksheetDoc>();
    // This document was never changed, so its modified flag is false before and after. The result
    // therefore has to come from the write and cannot be worked out from the flag.
    EXPECT_EQ(fresh->SaveAs(bad, 4, 1), 20935);
}

TEST_F(WorksheetDocTest, OpenEachTypeAndTheFailures)
{
    doc->PutCellNumber(0, 0, 1.5);
    doc->PutCellText(1, 2, "label");
    for (int type : {4, 2, 3, 6}) {
        SCOPED_TRACE(type);
        // All four files get the same neutral extension, so the type found on opening has to come
        // from the contents.
        const QString path = file(QString("t%1.dat").arg(type));
        ASSERT_EQ(doc->SaveAs(path, type, 1), 0);
        auto back = open(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->FileType(), type == 6 ? 3 : type);
        EXPECT_EQ(back->GetCellNumber(0, 0), 1.5);
        EXPECT_EQ(back->GetCellText(1, 2), "label");
        EXPECT_FALSE(back->IsModified());
        EXPECT_EQ(back->GetBook().sheetCount(), 2);
        EXPECT_EQ(back->GetBook().sheetName(1), "Statistics");
    }
    EXPECT_TRUE(prompter.shown.empty());

    EXPECT_FALSE(open(file("nothing.xls")));
    // The length is given because the bytes contain a zero, where QByteArray would otherwise take
    // the text to end.
    write(file("junk.bin"), QByteArray("\x01\x02\x00\x03garbage", 11));
    EXPECT_FALSE(open(file("junk.bin")));
    EXPECT_EQ(shownIds(), (std::vector<int>{18009, 20160}));
    EXPECT_EQ(prompter.shown[0].text, "The file " + file("nothing.xls") + " was not found.");
}

TEST_F(WorksheetDocTest, EarlierDataFileOpensAsAnImport)
{
    // Header, then one column (number 2) with the double 6.5 in row 0.
    QByteArray bytes;
    // Appends one record: an eight-byte header with the type low byte first, the flags in byte 3
    // and the length from byte 4 on, then the body. The length is written as passed and not taken
    // from the body, since some records below give one without a body.
    auto record = [&](uint16_t type, uint8_t flags, uint32_t length, const QByteArray& body = {}) {
        const char h[8] = {char(type & 0xFF), char(type >> 8), 0, char(flags), char(length & 0xFF), char(length >> 8 & 0xFF), 0, 0};
        bytes.append(h, 8);
        bytes.append(body);
    };
    QByteArray cell(16, '\0');
    const double v = 6.5;
    // The value fills the first eight of the cell's sixteen bytes, in the byte order of the
    // machine that runs the test.
    std::memcpy(cell.data(), &v, 8);
    cell[15] = 22;
    record(0x8888, 0, 0);
    record(0x8100, 0, 0);
    // The 32 spans the two records that follow: 8 bytes of header for the first, then 8 of header
    // and 16 of body for the second. The 2 in the first has no body behind it: it is the column
    // number, which is why 6.5 is read back from column 2.
    record(0x2001, 0x04, 32);
    record(0x2080, 0, 2);
    record(0x2081, 0, 16, cell);
    const QString path = file("old.fnw");
    write(path, bytes);

    auto legacy = open(path);
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy->GetCellNumber(2, 0), 6.5);
    // The open helper sets the path after reading, yet it stays empty here and the title alone
    // takes the file's name. Without a path, the Save below has to ask.
    EXPECT_TRUE(legacy->GetPathName().isEmpty());
    EXPECT_EQ(legacy->GetTitle(), "old.fnw");
    EXPECT_FALSE(legacy->IsModified());

    // Save asks for a name instead of writing a spreadsheet over the old file.
    legacy->PutCellNumber(2, 1, 1);
    EXPECT_EQ(legacy->Save(), 20935);
    ASSERT_EQ(prompts.size(), 1u);
    // The proposed name drops the old extension, so accepting it would not lead back to the
    // imported file.
    EXPECT_EQ(prompts[0].proposed, "old");
    EXPECT_EQ(contents(path), bytes);
}

TEST_F(WorksheetDocTest, TemplateMakesWorksheetsAndDropsFailedOpens)
{
    CDocManager manager;
    CDocTemplate* tmpl = manager.AddTemplate(600, "\nWorksheet\nWorksheet\n\n\nVelmora.Worksheet\nVelmora Worksheet");
    RegisterWorksheetTemplate(*tmpl);
    // An empty path makes a new, numbered document, while a path opens that file.
    auto* fresh = qobject_cast<CWorksheetDoc*>(tmpl->OpenDocumentFile(QString()));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetTitle(), "Worksheet1");
    EXPECT_EQ(fresh->GetBook().sheetName(0), "Data");

    fresh->PutCellNumber(0, 0, 2);
    ASSERT_EQ(fresh->SaveAs(file("t.xls"), 4, 1), 0);
    auto* opened = qobject_cast<CWorksheetDoc*>(tmpl->OpenDocumentFile(file("t.xls")));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetPathName(), file("t.xls"));
    EXPECT_EQ(opened->GetTitle(), "t.xls");
    EXPECT_EQ(opened->GetCellNumber(0, 0), 2);

    // A failed open must leave no half-made document in the template's list, so the count stays at
    // the two good ones.
    EXPECT_FALSE(tmpl->OpenDocumentFile(file("absent.xls")));
    EXPECT_EQ(tmpl->Documents().size(), 2);
    fresh->OnCloseDocument();
    opened->OnCloseDocument();
    EXPECT_TRUE(tmpl->Documents().isEmpty());
    // Closing takes a document off the list at once but deletes it later. No event loop runs here,
    // so the pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WorksheetDocTest, SaveModifiedAnswers)
{
    EXPECT_TRUE(doc->SaveModified()); // nothing to save, nothing asked
    EXPECT_TRUE(prompter.shown.empty());

    doc->PutCellNumber(0, 0, 1);
    prompter.answers = {CPrompter::Cancel};
    EXPECT_FALSE(doc->SaveModified());
    EXPECT_EQ(prompter.shown.back().text, "Save changes to Worksheet1?");
    EXPECT_EQ(prompter.shown.back().buttons, CPrompter::Buttons::YesNoCancel);
    // No lets the close go ahead without saving and without clearing the modified flag, so the
    // next call still has something to ask about.
    prompter.answers = {CPrompter::No};
    EXPECT_TRUE(doc->SaveModified());
    prompter.answers = {CPrompter::Yes}; // and the Save As dialog is cancelled
    EXPECT_FALSE(doc->SaveModified());

    answerPath = file("saved.xls");
    // Yes together with a chosen path completes the save, and it is the finished save that lets
    // the close go ahead.
    prompter.answers = {CPrompter::Yes};
    EXPECT_TRUE(doc->SaveModified());
    EXPECT_TRUE(QFile::exists(answerPath));
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(WorksheetDocTest, ClosingIsRefusedWhileAMacroIsPaused)
{
    bool paused = true;
    MacroState::Hooks hooks;
    // The hook reads a local variable, so the test can end the pause later without installing new
    // hooks.
    hooks.isPaused = [&] { return paused; };
    MacroState::SetHooks(hooks);

    // The document deletes itself after closing, so it is held by a plain pointer, and the guard
    // turns null once it is gone.
    auto* closing = new CWorksheetDoc;
    QPointer<CWorksheetDoc> guard(closing);
    EXPECT_FALSE(closing->CanCloseFrame(nullptr));
    closing->OnCloseDocument();
    // CanCloseFrame and OnCloseDocument each refuse with a message of their own, hence two.
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text,
              "This operation is unavailable when the macro is paused.  Please end the macro execution before continuing.");
    EXPECT_FALSE(closing->IsClosing());
    // Running the pending deletions now proves that the refused close did not schedule one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard);

    paused = false;
    closing->OnCloseDocument();
    EXPECT_TRUE(closing->IsClosing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

TEST(WorksheetVersion, Text)
{
    EXPECT_EQ(GetSpreadsheetVersionText(), "Spreadsheet Control V1.0\r\n");
}

// Adds a running macro recording to the document fixture. The position where the script ends after
// StartRecording is kept, so comparisons leave out whatever the recorder writes at the beginning.
class WorksheetRecordingTest : public WorksheetDocTest {
protected:
    void SetUp() override
    {
        WorksheetDocTest::SetUp();
        RecorderHooks h;
        h.closeMacroDocument = [] { return true; };
        h.openRecordedMacro = [](const QString&) {};
        rec().SetHooks(h);
        ASSERT_TRUE(rec().StartRecording());
        start = rec().Script().size();
    }
    // The recorder is a single shared instance, so the recording is stopped and the hooks are
    // removed, in the reverse order of SetUp, before the base fixture is taken down.
    void TearDown() override
    {
        rec().StopRecording();
        rec().SetHooks({});
        WorksheetDocTest::TearDown();
    }
    static CRecorder& rec() { return CRecorder::Instance(); }
    QString recorded() const { return rec().Script().mid(start); }

    qsizetype start = 0;
};

TEST_F(WorksheetRecordingTest, SavesAndSuccessfulClassificationsAreRecorded)
{
    doc->PutCellNumber(0, 0, 1);
    answerPath = file("rec.txt");
    answerIndex = 3;
    doc->OnFileSaveAs();
    // The recorded call carries the type chosen by filter 3 and the mode 0, so a replay asks
    // before it overwrites an existing file.
    EXPECT_EQ(recorded(), "    ResultCode = Worksheet.SaveAs(\"" + answerPath + "\", 3, 0)\r\n");
    // Moving the start forward lets the next comparison see just the line that it is about.
    start = rec().Script().size();
    doc->Save();
    EXPECT_EQ(recorded(), "    ResultCode = Worksheet.Save\r\n");

    // The automation SaveAs does not record itself.
    start = rec().Script().size();
    EXPECT_EQ(doc->SaveAs(file("quiet.xls"), 4, 1), 0);
    EXPECT_EQ(recorded(), "");

    // Class 1: 1, 2; class 2: 8, 9; row 5 (3) goes to class 1.
    for (int r = 0; r < 5; ++r)
        doc->PutCellNumber(3, r, std::vector<double>{1, 2, 8, 9, 3}[size_t(r)]);
    // The values stand in column D. Rows 1 to 2 and 3 to 4 are the two known classes, and 5, 5 is
    // the range to classify. The class number goes to column E, so the result for row 5 is at
    // column index 4, row index 4.
    EXPECT_EQ(doc->ClassifyObjects("D", "", "", 1, 2, 3, 4, 0, 0, 0, 0, 5, 5, "E"), 0);
    EXPECT_EQ(doc->GetCellNumber(4, 4), 1);
    EXPECT_EQ(recorded(), "    ResultCode = Worksheet.ClassifyObjects(\"D\", \"\", \"\", 1, 2, 3, 4, 0, 0, 0, 0, 5, 5, \"E\")\r\n");
    start = rec().Script().size();
    // Writing the result into the column that is being read is refused with 20761, and a call that
    // fails leaves no line in the recording.
    EXPECT_EQ(doc->ClassifyObjects("D", "", "", 1, 2, 3, 4, 0, 0, 0, 0, 5, 5, "D"), 20761);
    EXPECT_EQ(recorded(), "");
}
