// Threshold files: the exact text written, reading back, the checks of the load, damaged
// and foreign files, and files written elsewhere.
#include "ReportingTest.h"
#include "TestSupport.h"

#include "analysis/ThresholdStorage.h"
#include "core/MessageIds.h"

#include <QDir>
#include <QFile>

namespace {

// Each test has its own fixture object and so asks freshDir for its folder anew. Messages shown to
// the user are collected in prompter, which the tests check beside the return codes.
class ThresholdStorageTest : public ReportingTest {
protected:
    QString dir = testsupport::freshDir("thr");
    QString path(const QString& name) const { return dir + "/" + name; }
    static QByteArray read(const QString& file)
    {
        // Opened without text translation, so line ends are compared as they stand. A file that
        // cannot be opened gives an empty array, which does not match the expected text.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// What saving threeColourRanges() into a new file must give, byte for byte: the header keys in
// fixed order, then one numbered key per range with its six values. A change to one of the two
// needs the other changed as well.
const QByteArray kThreeColourRanges = "[General]\n"
                                      "FileDescription=This file contains color or intensity threshold data for "
                                      "Velmora or Velmora Pro\n"
                                      "MonoImage=0\n"
                                      "NumSelections=3\n"
                                      "Version=100\n"
                                      "IncludeMonoPixels=1\n"
                                      "Overlay=2\n"
                                      "SelectionNumber000=10,40,0,20,30,0\n"
                                      "SelectionNumber001=0,100,0,255,0,0\n"
                                      "SelectionNumber002=128,7,0,130,5,0\n";

CThresholdFile threeColourRanges()
{
    CThresholdFile f;
    f.mono = false;
    f.includeMono = true;
    f.overlay = 2;
    // In the third range the second value, 7, is above the fifth, 5. Saving and loading must hand
    // the six values back in place, not sorted.
    f.ranges = {{10, 40, 0, 20, 30, 0}, {0, 100, 0, 255, 0, 0}, {128, 7, 0, 130, 5, 0}};
    return f;
}

} // namespace

TEST_F(ThresholdStorageTest, SavesTheHeaderAndRangesInOrderAndLoadsThemBack)
{
    const QString file = path("three.thr");
    ASSERT_EQ(SaveThresholdFile(file, threeColourRanges()), 0);
    EXPECT_EQ(read(file), kThreeColourRanges);
    CThresholdFile back;
    // The second argument asks for intensity ranges; false fits this file, whose mono flag is off.
    ASSERT_EQ(LoadThresholdFile(file, false, &back), 0);
    EXPECT_FALSE(back.mono);
    EXPECT_TRUE(back.includeMono);
    EXPECT_EQ(back.overlay, 2);
    EXPECT_EQ(back.ranges, threeColourRanges().ranges);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(ThresholdStorageTest, KeysPastNineHundredNinetyNineKeepAllTheirDigits)
{
    EXPECT_EQ(CThresholdStorage::SelectionKey(0), "SelectionNumber000");
    EXPECT_EQ(CThresholdStorage::SelectionKey(42), "SelectionNumber042");
    // The number is padded to three digits but never cut. Cut to three, 1000 would take the key of
    // another range, such as 000 or 100.
    EXPECT_EQ(CThresholdStorage::SelectionKey(1000), "SelectionNumber1000");
}

TEST_F(ThresholdStorageTest, AFileOfTheOtherModeIsRefusedAndLeavesTheRangesAlone)
{
    struct Case {
        bool savedMono, loadIntensity;
        int expected;
    };
    const Case cases[] = {
        {false, true, kMsgThresholdFileIsColor},
        {true, false, kMsgThresholdFileIsIntensity},
    };
    for (const Case& c : cases) {
        // Messages pile up across the cases, so the list is emptied before each one, which expects
        // exactly one.
        prompter.shown.clear();
        CThresholdFile saved = threeColourRanges();
        saved.mono = c.savedMono;
        const QString file = path("kind.thr");
        ASSERT_EQ(SaveThresholdFile(file, saved), 0);
        CThresholdFile out;
        // A marker that differs from the saved overlay of 2: finding 4 afterwards shows that the
        // refused load did not write it.
        out.overlay = 4;
        EXPECT_EQ(LoadThresholdFile(file, c.loadIntensity, &out), c.expected);
        EXPECT_EQ(shownIds(), std::vector<int>{c.expected});
        EXPECT_EQ(out.overlay, 4);
        EXPECT_TRUE(out.ranges.empty());
    }
}

TEST_F(ThresholdStorageTest, AFileWithoutItsModeReportsAReadErrorWithThePath)
{
    const QString file = testsupport::writeFile(path("nomode.thr"), "[General]\nNumSelections=1\n"
                                                                    "SelectionNumber000=1,2,0,3,1,0\n");
    // The range in the file is complete and only MonoImage is missing. Without it the load cannot
    // tell colour from intensity, so it fails and leaves the overlay of 3 in place.
    CThresholdFile out;
    out.overlay = 3;
    EXPECT_EQ(LoadThresholdFile(file, false, &out), kMsgReadError);
    ASSERT_EQ(shownIds(), std::vector<int>{kMsgReadError});
    EXPECT_TRUE(prompter.shown[0].text.contains(file));
    EXPECT_EQ(out.overlay, 3);
    // No file at all reads the same way.
    prompter.shown.clear();
    EXPECT_EQ(LoadThresholdFile(path("missing.thr"), true, &out), kMsgReadError);
    EXPECT_EQ(shownIds(), std::vector<int>{kMsgReadError});
}

TEST_F(ThresholdStorageTest, AValueIsReadToItsFirstThirtyNineCharacters)
{
    // Six numbers in fifty characters; the read ends inside the zeros of the last one.
    const QByteArray value = "5,0,17,0,0," + QByteArray(28, '0') + "12345678901";
    // The first five numbers and their commas take 11 characters and the 28 zeros bring that to
    // 39, so the read stops just before 12345678901 and the sixth number is 0.
    ASSERT_EQ(value.size(), 50);
    const QString file = testsupport::writeFile(path("long.thr"), "[General]\nMonoImage=1\nNumSelections=1\n"
                                                                  "SelectionNumber000=" + value + "\n");
    CThresholdStorage storage(file);
    CRangeValues v;
    ASSERT_EQ(storage.ReadSelection(0, &v), 0);
    EXPECT_EQ(v, (CRangeValues{5, 0, 17, 0, 0, 0}));
}

TEST_F(ThresholdStorageTest, OnlyTheCountedRangesAreReadAndStaleKeysStay)
{
    const QString file = path("shrink.thr");
    ASSERT_EQ(SaveThresholdFile(file, threeColourRanges()), 0);
    CThresholdFile one = threeColourRanges();
    one.ranges.resize(1);
    // Saving over the three ranges sets the count to 1 but leaves the key 002 in the file. The
    // load has to follow NumSelections, or old ranges would come back.
    ASSERT_EQ(SaveThresholdFile(file, one), 0);
    EXPECT_TRUE(read(file).contains("SelectionNumber002=128,7,0,130,5,0"));
    EXPECT_TRUE(read(file).contains("NumSelections=1\n"));
    CThresholdFile back;
    ASSERT_EQ(LoadThresholdFile(file, false, &back), 0);
    EXPECT_EQ(back.ranges, one.ranges);
}

TEST_F(ThresholdStorageTest, AHugeCountStopsAtTheFirstMissingRangeWithOneMessage)
{
    const QString file = testsupport::writeFile(path("huge.thr"), "[General]\nMonoImage=1\nNumSelections=2000000000\n"
                                                                  "Overlay=9\nSelectionNumber000=0,0,10,0,0,20\n"
                                                                  "SelectionNumber001=0,0,30,0,0,40\n");
    CThresholdFile back;
    // Only two of the claimed 2000000000 ranges exist. The load stops at the missing key 002, so
    // it reports once rather than for each absent range, and still returns 0 with what it has
    // read.
    ASSERT_EQ(LoadThresholdFile(file, true, &back), 0);
    EXPECT_EQ(shownIds(), std::vector<int>{kMsgReadError});
    EXPECT_EQ(back.ranges, (std::vector<CRangeValues>{{0, 0, 10, 0, 0, 20}, {0, 0, 30, 0, 0, 40}}));
    // An overlay the list does not have selects the first.
    EXPECT_EQ(back.overlay, 0);
}

TEST_F(ThresholdStorageTest, AWindowsFileWithOtherCaseAndSpacesLoads)
{
    const QString file = testsupport::writeFile(path("windows.thr"),
                                                "; saved elsewhere\r\n[general]\r\nmonoimage = 1\r\n"
                                                "NUMSELECTIONS= 2\r\nOverlay =4\r\nincludemonopixels=0\r\n"
                                                "selectionnumber000 = 0,0,5,0,0,60\r\nSelectionNumber001=0,0,200\r\n");
    CThresholdFile back;
    ASSERT_EQ(LoadThresholdFile(file, true, &back), 0);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(back.overlay, 4);
    EXPECT_FALSE(back.includeMono);
    // The short key's missing numbers read as 0.
    EXPECT_EQ(back.ranges, (std::vector<CRangeValues>{{0, 0, 5, 0, 0, 60}, {0, 0, 200, 0, 0, 0}}));
    // Saving into it keeps its line ends and its comment.
    CThresholdFile mono;
    mono.ranges = {{0, 0, 1, 0, 0, 2}};
    ASSERT_EQ(SaveThresholdFile(file, mono), 0);
    const QByteArray text = read(file);
    EXPECT_TRUE(text.startsWith("; saved elsewhere\r\n[general]\r\n"));
    // The key may keep the file's spelling or take the usual one; the value and the Windows line
    // end are what count.
    EXPECT_TRUE(text.contains("SelectionNumber000=0,0,1,0,0,2\r\n") || text.contains("selectionnumber000=0,0,1,0,0,2\r\n"));
}

TEST_F(ThresholdStorageTest, AFailedSaveIsReportedWithThePathAndKeepsTheOldFile)
{
    // A folder where the file should be cannot be replaced.
    const QString folder = path("taken.thr");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The target exists as a folder, so the write fails, and the folder must still be there
    // afterwards.
    EXPECT_EQ(SaveThresholdFile(folder, threeColourRanges()), kMsgWriteError);
    ASSERT_EQ(shownIds(), std::vector<int>{kMsgWriteError});
    EXPECT_TRUE(prompter.shown[0].text.contains(folder));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
