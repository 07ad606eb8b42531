/*
 * Checks how imaging kit codes turn into message ids, shown texts and error log entries.
 * KitErrorToMessageId does the mapping and logs only codes it doesn't know, while ReportKitError
 * maps the code, shows the message and logs it. The log is a file on disk that outlives a test, so
 * it is removed before anything is counted. The visibility query and the prompter are in place
 * before each test body runs.
 */
#include "core/ErrorReport.h"
#include "core/IniFile.h"
#include "core/KitErrors.h"
#include "core/OptionTable.h"
#include "core/StringTable.h"

#include "FakePrompter.h"

#include <gtest/gtest.h>

#include <QFile>

class KitErrorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Entries left by an earlier test would spoil the counts, so the log is removed first.
        QFile::remove(ErrorLogPath());
        OptionTable::DefineOptions();
        SetMainWindowVisibleQuery([] { return true; });
    }
    void TearDown() override { SetMainWindowVisibleQuery({}); }
    // The number of the latest entry serves as the count. A missing log file reads as 0, which is
    // why removing the file resets it.
    int logCount() const { return CIniFile(ErrorLogPath()).GetInt(u"ErrorLog", u"CurrentError", 0); }
    FakePrompter prompter;
};

TEST_F(KitErrorsTest, EveryCodeMapsToItsMessage)
{
    // The id for a code is firstId + step * (code - first). For the first range, -171 gives 18076
    // and -160 gives 18076 - 11 = 18065. With step 0 the whole range shares one id.
    struct Range { int first, last, firstId, step; };
    // Codes and ids as the table lists them; step -1 means the id falls as the code rises.
    const Range ranges[] = {
        {-171, -160, 18076, -1}, {-151, -151, 18064, 0}, {-150, -150, 18063, 0}, {-148, -140, 18062, -1},
        {-134, -101, 15004, 0}, {-100, -100, 20945, 0}, {-90, -70, 18051, -1}, {-65, -63, 18030, -1},
        {-62, -30, 15003, 0}, {-29, -21, 18027, -1}, {-19, -16, 18018, -1}, {-15, -15, 18014, 0},
        {-14, -14, 18013, 0}, {-13, -13, 18012, 0}, {-12, -12, 18011, 0}, {-11, -11, 18010, 0},
        {-10, -4, 18009, -1}, {-3, -3, 10002, 0}, {-2, -2, 18001, 0}, {-1, 0, 10002, 0},
    };
    // Remembers the codes covered by the table, so the sweep below can tell the gaps from them.
    std::set<int> listed;
    for (const Range& r : ranges) {
        for (int code = r.first; code <= r.last; ++code) {
            listed.insert(code);
            const int expected = r.firstId + r.step * (code - r.first);
            EXPECT_EQ(KitErrorToMessageId(code), expected) << code;
            // A mapped id is of use only if the string table has a text for it.
            EXPECT_TRUE(StringTable::Has(expected)) << expected;
        }
    }
    // Mapping a known code writes nothing to the log.
    EXPECT_EQ(logCount(), 0);
    // Code 1 stands for success and has no message.
    EXPECT_EQ(KitErrorToMessageId(1), 0);
    int unexpected = 0;
    // The sweep runs past both ends of the table and through the gaps inside it, such as -159 to
    // -152. Each such code gives the general id 15006 and adds one log entry.
    for (int code = -175; code <= 3; ++code) {
        if (code == 1 || listed.count(code))
            continue;
        EXPECT_EQ(KitErrorToMessageId(code), 15006) << code;
        ++unexpected;
    }
    EXPECT_EQ(logCount(), unexpected);
    // The sweep starts at -175, so that code is in the first entry. The section call takes
    // everything after the first "Message: ".
    EXPECT_EQ(CIniFile(ErrorLogPath()).GetString(u"ErrorLog", u"Error001").section("Message: ", 1), "Unexpected Imaging Kit Error -175");
}

TEST_F(KitErrorsTest, ReportsCarryTheCodeOrTheFileName)
{
    struct Case { int code; const char* file; int id; const char* shown; int logs; };
    // A known code is logged once, by the report. An unknown one is logged twice, since the
    // mapping logs it before the report does. Where shown is null, only the code's presence in the
    // text is checked.
    const Case cases[] = {
        {-10, "/data/a.tif", 18009, "The file /data/a.tif was not found.", 1},
        {-12, "/data/b.pcx", 18011, "The image format of the file /data/b.pcx is supported, but the sub-type is not.", 1},
        {-45, "", 15003, "An internal error occurred in the imaging section of the application (error #-45).", 1},
        {-120, "", 15004, "FlashPix error number -120 occurred.", 1},
        {-146, "/x.tif", 18060, "This image uses LZW compression.  This compression format is not currently supported.", 1},
        {-150, "", 18063, "Imaging Common Dialog canceled by user", 1},
        {0, "", 10002, "There is insufficient memory for this operation.  Please free up more memory and try again.", 1},
        {-1, "", 10002, "There is insufficient memory for this operation.  Please free up more memory and try again.", 1},
        {-152, "", 15006, nullptr, 2},
        {2, "", 15006, nullptr, 2},
        {-172, "", 15006, nullptr, 2},
    };
    for (const Case& c : cases) {
        prompter.shown.clear();
        // Both the messages and the log start empty for each case, so the counts belong to this
        // one code.
        QFile::remove(ErrorLogPath());
        EXPECT_EQ(ReportKitError(c.code, c.file), c.id) << c.code;
        ASSERT_EQ(prompter.shown.size(), 1u) << c.code;
        if (c.shown)
            EXPECT_EQ(prompter.shown[0].text, c.shown);
        else
            EXPECT_TRUE(prompter.shown[0].text.contains(QString::number(c.code))) << prompter.shown[0].text.toStdString();
        EXPECT_FALSE(prompter.shown[0].text.contains("{{"));
        EXPECT_EQ(logCount(), c.logs) << c.code;
    }
}

TEST_F(KitErrorsTest, SuccessAndCancelAreSilent)
{
    EXPECT_EQ(ReportKitError(1, "a.tif"), 0);
    // A cancel still returns its message id, so callers can tell it from success, but nothing is
    // shown or logged.
    EXPECT_EQ(ReportKitError(-100, "a.tif"), 20945);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(logCount(), 0);
}
