/*
 * Exercises CCalibration, which maps pixels to calibrated coordinates through a 2 by 3 matrix and
 * intensities through a table, and keeps both in a .cal file beside the image. The tests
 * calibrate, save and load again, or write a side file by hand, as text or as an old binary
 * record, and check what Load makes of it. Failures are checked by the returned message id, and
 * often by what a FakePrompter, set up before the failing call, has collected. Much of the point
 * lies in what a refused call leaves behind: the earlier calibration, the defaults or the old
 * file.
 */
#include "analysis/Calibration.h"

#include "AnalysisFakes.h"
#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <clocale>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Each call asks for a fresh directory, so a test calls this once per image and keeps the path for
// the save, the load and the look at the side file.
QString imagePath(const char* name = "photo.tif")
{
    return testsupport::freshDir("cal") + "/" + name;
}

// A file that does not open reads as empty bytes, without a failure of its own.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE needs a function that returns void and leaves only this helper, so the calling test
// runs on after a failed open.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The entries run row by row: x' = m0*x + m1*y + m2 and y' = m3*x + m4*y + m5. They are the CM00
// to CM12 of the side file.
void expectMatrix(const CCalibration& c, std::array<double, 6> m)
{
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(c.Matrix()[std::size_t(i)], m[std::size_t(i)], 1e-12) << "entry " << i;
}

// A record in the old fixed layout.
struct LegacyRecord {
    // Offsets used by these tests: signature at 0, XY flag at 35, matrix from 39, reference points
    // from 95, distance units at 291, area units at 304, intensity flag at 317, method at 319, 256
    // table values from 321, and intensity units at 2369, whose 13 bytes end the record at 2382.
    // The zero fill leaves unset flags off and unset texts empty.
    QByteArray bytes = QByteArray(2382, '\0');
    void put16(int off, int v)
    {
        // Low byte first: 379 is stored as 123, 1.
        bytes[off] = char(v & 255);
        bytes[off + 1] = char((v >> 8) & 255);
    }
    void putDouble(int off, double v)
    {
        // The bits are copied to an integer and written lowest byte first, so the record comes out
        // the same whatever the byte order of the machine.
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        for (int i = 0; i < 8; ++i)
            bytes[off + i] = char((u >> (8 * i)) & 255);
    }
    // No terminator is written; the zero fill supplies it unless the text fills its field or older
    // bytes follow.
    void putText(int off, const QByteArray& t) { bytes.replace(off, t.size(), t); }
    LegacyRecord()
    {
        putText(0, "Velmora Calibration Data\n");
        const double identity[6] = {1, 0, 0, 0, 1, 0};
        for (int i = 0; i < 6; ++i)
            putDouble(39 + 8 * i, identity[i]);
        const int pts[3][2] = {{0, 0}, {100, 0}, {100, 100}};
        for (int i = 0; i < 3; ++i) {
            // Points lie 12 bytes apart, x first and y two bytes on, so the third has its x at 119
            // and its y at 121.
            put16(95 + 12 * i, pts[i][0]);
            put16(97 + 12 * i, pts[i][1]);
        }
    }
};

} // namespace

TEST(Calibration, SpatialCalibrationsSetTheMatrix)
{
    FakePrompter prompter;
    CCalibration c;
    EXPECT_EQ(c.CalibrateTranslation({10, 20}, {0, 0}), 0);
    EXPECT_TRUE(c.IsXYCalibrated());
    // The pixel (10, 20) is to land on (0, 0), so the offsets are 0 - 10 and 0 - 20.
    expectMatrix(c, {1, 0, -10, 0, 1, -20});

    // 50 pixels stand for 10 units, which gives 0.2 per pixel. The offsets return to 0: a new
    // calibration replaces the earlier one and is not combined with it.
    EXPECT_EQ(c.CalibrateScaling(50, 10), 0);
    expectMatrix(c, {0.2, 0, 0, 0, 0.2, 0});
    EXPECT_TRUE(c.IsXYCalibrated());
    EXPECT_TRUE(c.IsModified());

    // A zero hardware distance keeps what was there.
    EXPECT_EQ(c.CalibrateScaling(0, 10), 20109);
    expectMatrix(c, {0.2, 0, 0, 0, 0.2, 0});
    EXPECT_TRUE(c.IsXYCalibrated());
    EXPECT_EQ(ShownCount(prompter, 20109), 1);

    // Colinear points leave the image uncalibrated with the identity.
    const CIntPoint line[3] = {{0, 0}, {10, 10}, {20, 20}};
    const CDoublePoint onto[3] = {{0, 0}, {1, 0}, {0, 1}};
    // Unlike the zero distance above, this refusal also discards the calibration that was there.
    EXPECT_EQ(c.CalibrateThreePoints(line, onto), 20762);
    EXPECT_FALSE(c.IsXYCalibrated());
    expectMatrix(c, {1, 0, 0, 0, 1, 0});
    // Colinear calibrated points are refused as well.
    const CIntPoint good[3] = {{0, 0}, {10, 0}, {0, 10}};
    const CDoublePoint flat[3] = {{0, 0}, {1, 1}, {2, 2}};
    EXPECT_EQ(c.CalibrateThreePoints(good, flat), 20762);
    EXPECT_FALSE(c.IsXYCalibrated());
}

TEST(Calibration, RotatedThreePointsRoundTripThroughPixels)
{
    CCalibration c;
    // A scale of 2.5, a turn of 30 degrees and a shift of (5, -7), worked out here independently
    // of the class.
    const double s = 2.5, t = std::numbers::pi / 6;
    auto map = [&](double x, double y) {
        return CDoublePoint{s * (std::cos(t) * x - std::sin(t) * y) + 5, s * (std::sin(t) * x + std::cos(t) * y) - 7};
    };
    const CIntPoint px[3] = {{3, 4}, {200, 10}, {50, 170}};
    const CDoublePoint cp[3] = {map(3, 4), map(200, 10), map(50, 170)};
    ASSERT_EQ(c.CalibrateThreePoints(px, cp), 0);
    // None of these points was used for the fit, and one has a negative coordinate. The way back
    // must give the exact integer pixel, so rounding has to absorb the floating-point error.
    for (const CIntPoint p : {CIntPoint{0, 0}, CIntPoint{17, 99}, CIntPoint{640, 480}, CIntPoint{-3, 12}}) {
        const CDoublePoint q = c.PixelToCalibrated(p);
        const CDoublePoint e = map(p.x, p.y);
        EXPECT_NEAR(q.x, e.x, 1e-9);
        EXPECT_NEAR(q.y, e.y, 1e-9);
        EXPECT_EQ(c.CalibratedToPixel(q), p);
    }
    // Half-way values round away from zero when uncalibrated.
    CCalibration u;
    EXPECT_EQ(u.CalibratedToPixel({2.5, -2.5}), (CIntPoint{3, -3}));
}

TEST(Calibration, SingularMatrixNeverBreaksTheInverse)
{
    CCalibration c;
    // Switches the XY calibration on before the bad matrices are put in.
    ASSERT_EQ(c.CalibrateScaling(1, 1), 0);
    // Every pixel maps to (1, 2), so the determinant is 0 and there is no inverse; the answer is
    // then (0, 0).
    c.SetMatrix({0, 0, 1, 0, 0, 2});
    EXPECT_EQ(c.CalibratedToPixel({5, 5}), (CIntPoint{0, 0}));
    // The determinant is NaN here, and NaN compares unequal to 0, so a test for zero alone would
    // let it through to the rounding.
    c.SetMatrix({NAN, 0, 0, 0, 1, 0});
    EXPECT_EQ(c.CalibratedToPixel({5, 5}), (CIntPoint{0, 0}));
}

TEST(Calibration, TwoPointIntensity)
{
    FakePrompter prompter;
    CCalibration c;
    // The line through (0, 0) and (255, 1) fills the table with i / 255 for each of the 256
    // levels.
    const double p[2] = {0, 255}, v[2] = {0, 1};
    ASSERT_EQ(c.CalibrateIntensity(p, v, "OD"), 0);
    EXPECT_TRUE(c.IsIntensityCalibrated());
    EXPECT_EQ(c.intensityUnits, "OD");
    EXPECT_EQ(c.TableEntries(), 256);
    for (int i : {0, 1, 128, 255})
        EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(i), i / 255.0);
    // Equal pixel values make no line: refused, table kept.
    const double same[2] = {7, 7};
    EXPECT_NE(c.CalibrateIntensity(same, v, "x"), 0);
    EXPECT_EQ(c.intensityUnits, "OD");
    // 51 / 255 is 0.2, so the first table is still in use after the refusal.
    EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(51), 0.2);
}

TEST(Calibration, LookupBeyondTheTableSwitchesOffOnce)
{
    FakePrompter prompter;
    CCalibration c;
    const double p[2] = {0, 255}, v[2] = {10, 20};
    ASSERT_EQ(c.CalibrateIntensity(p, v, ""), 0);
    // The table keeps its 256 entries while the image now has 4096 levels, so 300 lies past its
    // end.
    c.SetMaxIntensities(4096); // the image became deeper
    EXPECT_EQ(c.GetCalibratedIntensity(300), 300.0);
    EXPECT_FALSE(c.IsIntensityCalibrated());
    EXPECT_TRUE(c.IsModified());
    EXPECT_EQ(c.GetCalibratedIntensity(301), 301.0);
    // The table would give about 10.2 for 5; getting 5 back shows that the whole calibration is
    // off, not just the lookups past the end.
    EXPECT_EQ(c.GetCalibratedIntensity(5), 5.0);
    EXPECT_EQ(ShownCount(prompter, 112), 1);
    // Negative values never index the table.
    CCalibration d;
    ASSERT_EQ(d.CalibrateIntensity(p, v, ""), 0);
    EXPECT_EQ(d.GetCalibratedIntensity(-1), -1.0);
    EXPECT_TRUE(d.IsIntensityCalibrated());
}

TEST(Calibration, WorksheetPairs)
{
    FakePrompter prompter;
    FakeSheet sheet;
    // Between pairs the values are interpolated, and outside them the end segments are extended.
    // The first segment rises 0.2 per level, so 0 gives 1 - 10 * 0.2 = -1 and 15 gives 2. The
    // second rises 0.05, so 30 gives 3.5 and 255 gives 4 + 215 * 0.05 = 14.75.
    const double pairs[3][2] = {{10, 1.0}, {20, 3.0}, {40, 4.0}};
    for (int r = 0; r < 3; ++r) {
        sheet.PutCellNumber(0, r, pairs[r][0]);
        sheet.PutCellNumber(1, r, pairs[r][1]);
    }
    CCalibration c;
    ASSERT_EQ(c.CalibrateFromWorksheet(&sheet, 0, 1, "mg"), 0);
    EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(0), -1.0);
    EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(15), 2.0);
    EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(30), 3.5);
    EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(255), 14.75);
    EXPECT_EQ(c.intensityUnits, "mg");
    // Losing it on close would lose the user's work.
    EXPECT_TRUE(c.IsModified());

    // Bad input leaves the calibration as it was.
    struct Case {
        // 256 is one past the last of the 256 levels. 10 and 10.7 count as the same pixel value
        // because the fraction is dropped, which leaves fewer than two distinct points, just as a
        // single row does.
        const char* what;
        std::vector<std::pair<double, double>> rows;
        int extraPixelRows;
        int expected;
    } cases[] = {
        {"pixel value out of range", {{10, 1}, {256, 2}}, 0, 20077},
        {"negative pixel value", {{-1, 1}, {20, 2}}, 0, 20077},
        {"one row", {{10, 1}}, 0, 20637},
        {"one pixel value twice", {{10, 1}, {10.7, 2}}, 0, 20637},
        {"columns of different lengths", {{10, 1}, {20, 2}}, 1, 20215},
    };
    for (const Case& k : cases) {
        FakeSheet s;
        int r = 0;
        for (auto [a, b] : k.rows) {
            s.PutCellNumber(0, r, a);
            s.PutCellNumber(1, r, b);
            ++r;
        }
        // Adds pixel values that have no calibrated value beside them.
        for (int i = 0; i < k.extraPixelRows; ++i)
            s.PutCellNumber(0, r + i, 5);
        EXPECT_EQ(c.CalibrateFromWorksheet(&s, 0, 1, "zz"), k.expected) << k.what;
        // 3.5 and "mg" belong to the successful calibration above, so each refused sheet must have
        // changed neither the table nor the units.
        EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(30), 3.5) << k.what;
        EXPECT_EQ(c.intensityUnits, "mg") << k.what;
    }
    EXPECT_EQ(c.CalibrateFromWorksheet(nullptr, 0, 1, "zz"), 109);
    // The bad row is named one-based, with the column's letters.
    bool named = false;
    // The 256 of the first case sits in zero-based row 1 of column 0, which the user has to see as
    // row 2 of column 'A'.
    for (const auto& s : prompter.shown)
        named = named || s.text.contains("row 2 of column 'A'");
    EXPECT_TRUE(named);
}

TEST(Calibration, CopyFromIsDeepAndKeepsTheMethod)
{
    CCalibration a, b;
    const double p[2] = {0, 255}, v[2] = {0, 1};
    a.CalibrateIntensity(p, v, "OD");
    a.CalibrateScaling(2, 1);
    a.intensityMethod = 2;
    a.distanceUnits = "mm";
    b.intensityMethod = 1;
    b.CopyFrom(a);
    // The method is the one thing checked here that stays the target's own.
    EXPECT_EQ(b.intensityMethod, 1);
    EXPECT_EQ(b.distanceUnits, "mm");
    EXPECT_TRUE(b.IsXYCalibrated());
    EXPECT_DOUBLE_EQ(b.PixelToCalibrated(4, 6).y, 3.0);
    // Gives a a flat table of 5. If the two shared a table, b would now answer 5 for level 255
    // instead of 1.
    const double p2[2] = {0, 255}, v2[2] = {5, 5};
    a.CalibrateIntensity(p2, v2, "other");
    EXPECT_DOUBLE_EQ(b.GetCalibratedIntensity(255), 1.0);
}

TEST(Calibration, FileRoundTrips)
{
    FakePrompter prompter;
    struct Case {
        const char* what;
        int levels;
        std::function<void(CCalibration&)> set;
    } cases[] = {
        {"translation", 256, [](CCalibration& c) { c.CalibrateTranslation({10, 20}, {0.5, 123456.7}); }},
        {"scaling by a third", 256, [](CCalibration& c) { c.CalibrateScaling(3, 1); }},
        {"rotated", 256,
         [](CCalibration& c) {
             // The 100-pixel sides map to vectors of length 100 turned by 30 degrees.
             const CIntPoint px[3] = {{0, 0}, {100, 0}, {0, 100}};
             const CDoublePoint cp[3] = {{1, 2}, {1 + 86.6025403784, 2 + 50}, {1 - 50, 2 + 86.6025403784}};
             c.CalibrateThreePoints(px, cp);
         }},
        {"12-bit table", 4096,
         [](CCalibration& c) {
             // The line is fixed at levels 0 and 3 only, so entry i is i / 3 and the table is
             // extended up to level 4095.
             const double p[2] = {0, 3}, v[2] = {0, 1};
             c.CalibrateIntensity(p, v, "thirds");
         }},
        {"16-bit table", 65536,
         [](CCalibration& c) {
             const double p[2] = {0, 65535}, v[2] = {-1, 1.0 / 7};
             c.CalibrateIntensity(p, v, "sevenths");
         }},
    };
    for (const Case& k : cases) {
        const QString image = imagePath();
        CCalibration c;
        // Comes before the calibration, because the table is built for the number of levels set at
        // that time.
        c.SetMaxIntensities(k.levels);
        c.distanceUnits = "µm";
        c.areaUnits = "sq µm";
        k.set(c);
        ASSERT_EQ(c.Save(image), 0) << k.what;
        EXPECT_FALSE(c.IsModified());
        CCalibration r;
        ASSERT_EQ(r.Load(image, 480), 0) << k.what;
        EXPECT_EQ(r.IsXYCalibrated(), c.IsXYCalibrated()) << k.what;
        EXPECT_EQ(r.IsIntensityCalibrated(), c.IsIntensityCalibrated()) << k.what;
        EXPECT_EQ(r.MaxIntensities(), k.levels) << k.what;
        EXPECT_EQ(r.distanceUnits, "µm");
        EXPECT_EQ(r.areaUnits, "sq µm");
        EXPECT_EQ(r.Matrix(), c.Matrix()) << k.what; // bit for bit
        EXPECT_EQ(r.Table(), c.Table()) << k.what;
    }
    // Keys beyond 9999 keep growing.
    const QString image = imagePath();
    CCalibration c;
    c.SetMaxIntensities(65536);
    // Entry i equals i, so each line shows the same number in its key and its value. Keys are
    // padded to four digits and take a fifth from 10000 on.
    const double p[2] = {0, 1}, v[2] = {0, 1};
    c.CalibrateIntensity(p, v, "");
    ASSERT_EQ(c.Save(image), 0);
    const QByteArray text = readAll(CCalibration::GetFileName(image));
    EXPECT_TRUE(text.contains("\nI0000=0\n"));
    EXPECT_TRUE(text.contains("\nI9999=9999\nI10000=10000\n"));
    EXPECT_TRUE(text.endsWith("\nI65535=65535\n"));
}

TEST(Calibration, FileLayoutAndDeletion)
{
    const QString image = imagePath("shot.jpeg");
    const QString cal = CCalibration::GetFileName(image);
    // The image's extension is replaced, not added to.
    EXPECT_TRUE(cal.endsWith("/shot.cal"));
    CCalibration c;
    c.distanceUnits = "mm";
    c.CalibrateScaling(4, 1);
    ASSERT_EQ(c.Save(image), 0);
    // Fixes the exact text, key order included. 4 pixels for 1 unit give 0.25, and StartTable is
    // written even though no table follows.
    EXPECT_EQ(readAll(cal), QByteArray("[Calibration]\nFileVersion=3\nDistanceUnits=mm\nAreaUnits=\nIntensityUnits=\n"
                                       "XYCalibrated=1\nIntensityCalibrated=0\nMaxIntensities=256\nCM00=0.25\nCM01=0\n"
                                       "CM02=0\nCM10=0\nCM11=0.25\nCM12=0\nStartTable=256\n"));
    // Nothing calibrated: the side file goes.
    c.UncalibrateXY();
    EXPECT_TRUE(c.IsModified());
    // Deleting the side file counts as a successful save, so the result is 0 and the modified flag
    // is cleared.
    ASSERT_EQ(c.Save(image), 0);
    EXPECT_FALSE(QFile::exists(cal));
    EXPECT_FALSE(c.IsModified());
    // No side file: defaults.
    CCalibration r;
    // Calibrated first, so that a load which merely did nothing would be noticed.
    r.CalibrateScaling(2, 1);
    EXPECT_EQ(r.Load(image, 100), 0);
    EXPECT_FALSE(r.IsXYCalibrated());
    // A file that cannot be written is reported.
    FakePrompter prompter;
    CCalibration w;
    w.CalibrateScaling(2, 1);
    EXPECT_EQ(w.Save("/proc/no/such/dir/x.tif"), 20960);
    EXPECT_EQ(ShownCount(prompter, 20960), 1);
}

// A full table does not fit under the limit: the save is reported and the old file stays whole.
TEST(Calibration, ASaveThatDoesNotFitKeepsTheOldFile)
{
    const QString image = imagePath("full.tif");
    CCalibration c;
    c.distanceUnits = "mm";
    c.CalibrateScaling(4, 1);
    ASSERT_EQ(c.Save(image), 0);
    const QByteArray before = readAll(CCalibration::GetFileName(image));
    // A table line such as "I0000=0" takes at least eight bytes with its line end, so 4096 of them
    // need 32768 bytes or more, far over the limit of 4096 set below.
    c.SetMaxIntensities(4096);
    const double pixel[2] = {0.0, 4095.0}, calibrated[2] = {0.0, 1.0};
    ASSERT_EQ(c.CalibrateIntensity(pixel, calibrated, "OD"), 0);
    FakePrompter prompter;
    // Declared outside the block, so that the limit is already lifted when the results are checked
    // and the files are read.
    int result = 0;
    {
        testsupport::FileSizeLimit limit(4096);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        result = c.Save(image);
    }
    EXPECT_EQ(result, 20960);
    EXPECT_EQ(ShownCount(prompter, 20960), 1);
    EXPECT_EQ(readAll(CCalibration::GetFileName(image)), before);
    // The failed save must leave the calibration marked, or closing the image would drop the
    // change without a question.
    EXPECT_TRUE(c.IsModified());
    // Apart from full.cal nothing may remain in the directory, such as a half-written temporary
    // file.
    EXPECT_EQ(testsupport::StrayFiles(QFileInfo(image).absolutePath(), {"full.cal"}), 0);
}

TEST(Calibration, APipeNamedLikeTheSideFileIsNotOpened)
{
    const QString image = imagePath("piped.tif");
    // Opening a named pipe normally waits for the other end, so a load or save that tried it could
    // hang the program. Both have to notice the pipe beforehand and report an ordinary failure.
    testsupport::PipeWatch pipe(CCalibration::GetFileName(image));
    ASSERT_TRUE(pipe.made());
    FakePrompter prompter;
    CCalibration c;
    EXPECT_EQ(c.Load(image, 100), 20766);
    EXPECT_EQ(ShownCount(prompter, 20766), 1);
    c.CalibrateScaling(2, 1);
    EXPECT_EQ(c.Save(image), 20960);
    EXPECT_FALSE(pipe.opened());
}

TEST(Calibration, DamagedFilesFallBackToDefaults)
{
    // A valid beginning shared by most cases, so that each fails only for what is added or left
    // out after it.
    const QByteArray head = "[Calibration]\nFileVersion=3\nDistanceUnits=mm\nAreaUnits=\nIntensityUnits=\n";
    struct Case {
        const char* what;
        QByteArray text;
        int expected;
        bool reported;
    } cases[] = {
        {"level count zero", head + "XYCalibrated=1\nIntensityCalibrated=0\nMaxIntensities=0\nCM00=2\n", 20122, true},
        {"negative level count", head + "XYCalibrated=1\nIntensityCalibrated=1\nMaxIntensities=-5\n", 20122, true},
        {"huge level count", head + "XYCalibrated=1\nIntensityCalibrated=1\nMaxIntensities=2000000000\n", 20122, true},
        {"missing integer key", head + "IntensityCalibrated=0\nMaxIntensities=256\n", 20935, false},
        {"empty integer key", head + "XYCalibrated=\nIntensityCalibrated=0\nMaxIntensities=256\n", 20935, false},
        {"no table start", head + "XYCalibrated=0\nIntensityCalibrated=1\nMaxIntensities=4\n", 20122, true},
        {"table ends early", head + "XYCalibrated=0\nIntensityCalibrated=1\nMaxIntensities=4\nStartTable=4\nI0000=1\nI0001=2\n", 20122, true},
        {"binary garbage", QByteArray("\x01\x02\x00\x00junk", 8), 20766, true},
        {"another text", QByteArray(2400, 'z'), 20469, true},
    };
    for (const Case& k : cases) {
        FakePrompter prompter;
        const QString image = imagePath();
        writeAll(CCalibration::GetFileName(image), k.text);
        CCalibration c;
        c.distanceUnits = "kept";
        // Calibrated beforehand, so that the checks below prove a failed load resets the object
        // and does not just leave it alone.
        c.CalibrateScaling(2, 1);
        EXPECT_EQ(c.Load(image, 100), k.expected) << k.what;
        EXPECT_FALSE(c.IsXYCalibrated()) << k.what;
        EXPECT_FALSE(c.IsIntensityCalibrated()) << k.what;
        EXPECT_EQ(c.MaxIntensities(), 256) << k.what;
        EXPECT_EQ(c.TableEntries(), 0) << k.what;
        EXPECT_EQ(prompter.shown.empty(), !k.reported) << k.what;
    }
    // CRLF files and keys in any case still read.
    const QString image = imagePath();
    // The second table line has the key x and is still read as entry 1, which the last check of
    // this test confirms with 2.25: after StartTable it is the position that counts. Unit keys and
    // matrix entries that are absent do not fail the load.
    writeAll(CCalibration::GetFileName(image), "[calibration]\r\nfileversion=3\r\nXYCALIBRATED=1\r\nIntensityCalibrated=1\r\n"
                                               "MaxIntensities=2\r\nCM00=0.5\r\nCM11=2\r\nStartTable=2\r\nI0000=1.5\r\nx=2.25\r\n");
    CCalibration c;
    ASSERT_EQ(c.Load(image, 100), 0);
    EXPECT_DOUBLE_EQ(c.PixelToCalibrated(4, 4).x, 2.0);
    // Unit texts in the ANSI code page of files written on Windows.
    const QString ansi = imagePath();
    // The byte B5 is the micro sign in the Western Windows code page. On its own it is not valid
    // UTF-8, so the reader cannot simply decode the file as that.
    writeAll(CCalibration::GetFileName(ansi), "[Calibration]\nFileVersion=3\nDistanceUnits=\xB5m\nXYCalibrated=0\n"
                                              "IntensityCalibrated=0\nMaxIntensities=256\n");
    CCalibration a;
    ASSERT_EQ(a.Load(ansi, 100), 0);
    EXPECT_EQ(a.distanceUnits, QString::fromUtf8("µm"));
    EXPECT_DOUBLE_EQ(c.PixelToCalibrated(4, 4).y, 8.0);
    EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(1), 2.25);
}

TEST(Calibration, LegacyRecord)
{
    FakePrompter prompter;
    {
        LegacyRecord rec;
        rec.put16(35, 1);
        // The 13 letters run right up to the area units at 304, so the reader must stop at the
        // field's width and not look for a terminator.
        rec.putText(291, "ABCDEFGHIJKLM"); // fills its field without a NUL
        rec.putText(304, "sq mm");
        rec.put16(317, 1);
        rec.put16(319, 2);
        for (int v = 0; v < 256; ++v)
            rec.putDouble(321 + 8 * v, v * 0.5);
        rec.putText(2369, "OD");
        const QString image = imagePath();
        writeAll(CCalibration::GetFileName(image), rec.bytes);
        CCalibration c;
        // The image height matters here: the record's y axis runs upwards from the bottom row, so
        // with 480 rows pixel y becomes 479 - y. The identity matrix in the record thus sends (12,
        // 34) to (12, 445).
        ASSERT_EQ(c.Load(image, 480), 0);
        ASSERT_TRUE(c.IsXYCalibrated());
        for (const CIntPoint p : {CIntPoint{0, 0}, CIntPoint{12, 34}, CIntPoint{639, 479}}) {
            EXPECT_NEAR(c.PixelToCalibrated(p).x, p.x, 1e-9);
            EXPECT_NEAR(c.PixelToCalibrated(p).y, 479 - p.y, 1e-9);
        }
        // Turning the y axis over while loading does not count as a change by the user.
        EXPECT_FALSE(c.IsModified());
        EXPECT_EQ(c.distanceUnits, "ABCDEFGHIJKLM");
        EXPECT_EQ(c.areaUnits, "sq mm");
        EXPECT_EQ(c.intensityUnits, "OD");
        EXPECT_EQ(c.intensityMethod, 2);
        EXPECT_EQ(c.TableEntries(), 256);
        EXPECT_DOUBLE_EQ(c.GetCalibratedIntensity(255), 127.5);
        // The reference points are turned over too: the stored (100, 100) becomes (100, 379).
        EXPECT_EQ(c.referencePoints[2], (CIntPoint{100, 379}));
    }
    // The other two signatures are accepted; a method of 3 and above reads as 0.
    for (const char* sig : {"Fenwa Calibration Data\n", "Velmora Calibration V003\n"}) {
        LegacyRecord rec;
        // Clears the whole signature field first, since a shorter signature would leave the tail
        // of the one from the constructor behind it.
        rec.bytes.replace(0, 35, QByteArray(35, '\0'));
        rec.putText(0, sig);
        rec.put16(319, 3);
        const QString image = imagePath();
        writeAll(CCalibration::GetFileName(image), rec.bytes);
        CCalibration c;
        // Set to 1, so that the 0 checked below must have come from the load.
        c.intensityMethod = 1;
        EXPECT_EQ(c.Load(image, 480), 0) << sig;
        EXPECT_EQ(c.intensityMethod, 0);
    }
    // A signature that is only a prefix, and a short file.
    LegacyRecord bad;
    bad.putText(0, "Velmora Calibration Dat");
    // Without this NUL the letter left by the constructor would complete the signature again.
    bad.bytes[23] = '\0';
    const QString image = imagePath();
    writeAll(CCalibration::GetFileName(image), bad.bytes);
    CCalibration c;
    EXPECT_EQ(c.Load(image, 480), 20469);
    EXPECT_FALSE(c.IsXYCalibrated());
    // One byte short of a full record, which is refused by its length even though the signature is
    // right.
    writeAll(CCalibration::GetFileName(image), LegacyRecord().bytes.left(2381));
    EXPECT_EQ(c.Load(image, 480), 20766);
}

TEST(Calibration, UnitsWithALineBreakSaveOnOneLine)
{
    // An old record's unit field may hold a line break; saved as it was, it began a key of
    // its own ahead of the real CM00, and the next load lost the scale.
    FakePrompter prompter;
    LegacyRecord rec;
    rec.put16(35, 1);
    rec.putDouble(39, 0.5);
    rec.putText(2369, "OD\nCM00=0");
    const QString image = imagePath();
    writeAll(CCalibration::GetFileName(image), rec.bytes);
    CCalibration c;
    ASSERT_EQ(c.Load(image, 480), 0);
    // Load keeps the line break as it is; only the saved text has it replaced.
    ASSERT_EQ(c.intensityUnits, "OD\nCM00=0");
    // Carriage return and line feed each become one space, hence the two spaces expected below.
    // Left alone, "[Other]" would have started a new section.
    c.areaUnits = "sq mm\r\n[Other]";
    ASSERT_EQ(c.Save(image), 0);
    CCalibration again;
    ASSERT_EQ(again.Load(image, 480), 0);
    EXPECT_EQ(again.Matrix(), c.Matrix());
    EXPECT_EQ(again.intensityUnits, "OD CM00=0");
    EXPECT_EQ(again.areaUnits, "sq mm  [Other]");
    EXPECT_TRUE(prompter.shown.empty());
}

TEST(Calibration, NumbersIgnoreADecimalCommaLocale)
{
    // Copied into a string, because later setlocale calls may overwrite the buffer the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char* l : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
        if (std::setlocale(LC_ALL, l)) {
            comma = true;
            break;
        }
    if (!comma) {
        // Build one for this run when the system has the sources.
        const QString dir = testsupport::freshDir("locale");
        if (QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", dir + "/de_DE.UTF-8"}) == 0) {
            // Points the C library at the directory of the locale just built; both ways out below
            // unset it again.
            qputenv("LOCPATH", dir.toLocal8Bit());
            comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        }
    }
    // Having the locale is not enough, so its decimal point is checked too; the old locale is put
    // back before the test skips itself.
    if (!comma || std::localeconv()->decimal_point[0] != ',') {
        std::setlocale(LC_ALL, previous.c_str());
        qunsetenv("LOCPATH");
        GTEST_SKIP() << "no locale with a decimal comma";
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the hazard is live
    const QString image = imagePath();
    CCalibration c;
    c.CalibrateScaling(3, 1);
    const double p[2] = {0, 255}, v[2] = {0.25, 1.5};
    c.CalibrateIntensity(p, v, "");
    ASSERT_EQ(c.Save(image), 0);
    CCalibration r;
    // The load runs under the comma locale as well, since parsing is as exposed to it as writing.
    // Its result is kept and checked only after the old locale is back.
    const int loaded = r.Load(image, 10);
    const QByteArray text = readAll(CCalibration::GetFileName(image));
    std::setlocale(LC_ALL, previous.c_str());
    qunsetenv("LOCPATH");
    ASSERT_EQ(loaded, 0);
    EXPECT_EQ(r.Matrix(), c.Matrix());
    EXPECT_EQ(r.Table(), c.Table());
    EXPECT_FALSE(text.contains(','));
    // A third needs these 16 digits to read back as the same double.
    EXPECT_TRUE(text.contains("\nCM00=0.3333333333333333\n"));
}

TEST(Calibration, UndoCopyRestoresEverything)
{
    CCalibration current, undo;
    current.SetMaxIntensities(4096);
    const CIntPoint px[3] = {{0, 0}, {100, 0}, {0, 100}};
    // 100 pixels map to 50 units from an origin of (1, 2), so x = 0.5 * 10 + 1 = 6 for pixel 10
    // below.
    const CDoublePoint cp[3] = {{1, 2}, {51, 2}, {1, 52}};
    current.CalibrateThreePoints(px, cp);
    const double p[2] = {0, 4095}, v[2] = {0, 1};
    current.CalibrateIntensity(p, v, "OD");
    current.distanceUnits = "cm";
    undo.CopyFrom(current);
    // The operation changes everything; undo brings it back.
    current.UncalibrateXY();
    current.CalibrateScaling(7, 3);
    current.distanceUnits = "in";
    // Lowers the level count too, so the undo has to bring back both the 4096 levels and the full
    // table for them.
    current.SetMaxIntensities(256);
    current.CopyFrom(undo);
    EXPECT_TRUE(current.IsXYCalibrated());
    EXPECT_EQ(current.MaxIntensities(), 4096);
    EXPECT_EQ(current.distanceUnits, "cm");
    EXPECT_DOUBLE_EQ(current.PixelToCalibrated(10, 20).x, 6);
    EXPECT_DOUBLE_EQ(current.GetCalibratedIntensity(4095), 1.0);
    EXPECT_EQ(current.TableEntries(), 4096);
}
