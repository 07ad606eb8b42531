/*
 * Checks the option table: its defaults, the round trip through the settings file, the reading of
 * odd stored values and failed saves. DefineOptions fills the table from the stored settings, or
 * from the defaults where nothing usable is stored, and SaveOptions writes it back, returning 0 or
 * a message number. The table is global, and the settings file is shared between tests, so the
 * fixture clears the file before and after each one. Several tests call DefineOptions a second
 * time to see what was really stored.
 */
#include "core/OptionTable.h"
#include "core/Settings.h"

#include "FakePrompter.h"
#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

// The enumerators index the tables, so the last one must match the table's count. An option added
// at the end without raising the count stops the build here.
static_assert(int(IntOpt::ConvertOnLoad) == kIntOptionCount - 1);
static_assert(int(StrOpt::MeasurementsList) == kStringOptionCount - 1);

class OptionTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored settings have to go before DefineOptions reads them, or the values of an
        // earlier run would replace the defaults.
        testsupport::clearSettings();
        OptionTable::DefineOptions();
    }
    void TearDown() override { testsupport::clearSettings(); }
};

TEST_F(OptionTableTest, FirstRunGivesTheDefaults)
{
    ASSERT_EQ(OptionTable::IntOptions().size(), 101u);
    ASSERT_EQ(OptionTable::StringOptions().size(), 9u);
    // The rows sample positions across the table, so an entry inserted or moved out of step with
    // the enum shows up as a wrong name.
    struct Row { IntOpt o; const char* name; int def; };
    const Row rows[] = {
        {IntOpt::RestoreSession, "RestoreSession", 1}, {IntOpt::PlotXColumn, "PlotXColumn", 1},
        {IntOpt::ClassResultsCol, "ClassResultsCol", 26}, {IntOpt::LabelingOverlay, "LabelingOverlay", 2},
        {IntOpt::FloodManualLevel, "FloodManualLevel", 128}, {IntOpt::TrackingStability, "TrackingStability", 50},
        {IntOpt::RedWeighting, "RedWeighting", 100}, {IntOpt::GreenWeighting, "GreenWeighting", 130},
        {IntOpt::BlueWeighting, "BlueWeighting", 146}, {IntOpt::DefaultBPP, "DefaultBPP", 8},
        {IntOpt::BackgroundBlue, "BackgroundBlue", 255}, {IntOpt::LastOptionsTab, "LastOptionsTab", 1},
        {IntOpt::PlotNumSeriesUsed, "PlotNumSeriesUsed", 1}, {IntOpt::TrackingQuckStart, "TrackingQuckStart", 1},
        {IntOpt::MarginBottom, "MarginBottom", 500}, {IntOpt::MessagesDuringPlayback, "MessagesDuringPlayback", 1},
        {IntOpt::FFTWindowCol, "FFTWindowCol", 5}, {IntOpt::FFTPhaseUseDegrees, "FFTPhaseUseDegrees", 1},
        {IntOpt::ConvertOnLoad, "ConvertOnLoad", 0},
    };
    for (const Row& r : rows) {
        const CIntOption& o = OptionTable::IntOptions()[std::size_t(r.o)];
        EXPECT_STREQ(o.name, r.name);
        EXPECT_EQ(o.def, r.def) << r.name;
        // With nothing stored, the current value equals the default.
        EXPECT_EQ(o.value, r.def) << r.name;
    }
    EXPECT_EQ(Opt(StrOpt::ImageDirectory), "Images");
    EXPECT_EQ(Opt(StrOpt::MacroDirectory), "Macros");
    EXPECT_EQ(Opt(StrOpt::WorksheetDirectory), "Worksheet");
    EXPECT_EQ(Opt(StrOpt::GraphLabel), "");
    EXPECT_EQ(Opt(StrOpt::XAxisLabel), "X");
    const QString list = Opt(StrOpt::MeasurementsList);
    // The text has 110 characters, 55 of them commas, which fits one-character entries that each
    // end in a comma.
    EXPECT_EQ(list.size(), 110);
    EXPECT_TRUE(list.startsWith("x,x,1,2,x,"));
    EXPECT_EQ(list.count(','), 55);
}

TEST_F(OptionTableTest, EveryOptionRoundTrips)
{
    // Each option gets a value of its own, -1000, -1001 and so on, so two options stored under
    // each other's name would be noticed.
    for (std::size_t i = 0; i < OptionTable::IntOptions().size(); ++i)
        OptionTable::IntOptions()[i].value = -1000 - int(i);
    // These texts are hard on a settings file: backslashes, commas that could be read as lists,
    // characters outside ASCII, outer blanks, an empty text, an equals sign and a quote.
    const QString texts[] = {"C:\\img\\", "a,b,c", "ünïcødé", "x,x,1,2,", "  blanks ", "", "=", "quote\"s", "1,x,3,"};
    for (std::size_t i = 0; i < 9; ++i)
        OptionTable::StringOptions()[i].value = texts[i];
    ASSERT_EQ(OptionTable::SaveOptions(), 0);

    OptionTable::DefineOptions();
    for (std::size_t i = 0; i < OptionTable::IntOptions().size(); ++i)
        EXPECT_EQ(OptionTable::IntOptions()[i].value, -1000 - int(i)) << OptionTable::IntOptions()[i].name;
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(OptionTable::StringOptions()[i].value, texts[i]);
}

TEST_F(OptionTableTest, ReadsTheStoredNamesOnly)
{
    QSettings s("Ambrel", "Velmora Pro");
    // The option's stored name is TrackingQuckStart, so this value must be ignored and the option
    // keeps its default of 1. Correcting the spelling in the table would lose users' stored
    // values.
    s.setValue("Settings/TrackingQuickStart", 0); // the name with the i is not ours
    // A text that is no number must not upset loading, and the option reads as 0.
    s.setValue("Settings/SourceOverlay", "not a number");
    // A comma list edited by hand comes back as one text.
    s.setValue("Settings/MeasurementsList", QStringList {"x", "1", "2", ""});
    // Writes the values out, so that DefineOptions finds them through its own access to the
    // settings.
    s.sync();
    OptionTable::DefineOptions();
    EXPECT_EQ(Opt(IntOpt::TrackingQuckStart), 1);
    EXPECT_EQ(Opt(IntOpt::SourceOverlay), 0);
    EXPECT_EQ(Opt(StrOpt::MeasurementsList), "x,1,2,");
}

TEST_F(OptionTableTest, ClampedReadersFallBackToTheDefault)
{
    Opt(IntOpt::PlotNumSeriesUsed) = 7;
    // A value out of range gives the option's default, not the nearest bound: 7 with a range of 1
    // to 3 gives 1, not 3.
    EXPECT_EQ(OptClamped(IntOpt::PlotNumSeriesUsed, 1, 3), 1);
    Opt(IntOpt::PlotNumSeriesUsed) = 3;
    EXPECT_EQ(OptClamped(IntOpt::PlotNumSeriesUsed, 1, 3), 3);
    Opt(IntOpt::SourceOverlay) = -1;
    EXPECT_EQ(OptClamped(IntOpt::SourceOverlay, 0, 4), 0);
}

TEST_F(OptionTableTest, AFailedSaveIsReportedOnce)
{
    FakePrompter prompter;
    // This first save creates the settings file, which the test then replaces with a folder.
    ASSERT_EQ(OptionTable::SaveOptions(), 0);
    const QString file = QSettings("Ambrel", "Velmora Pro").fileName();
    // A folder where the settings file should be: no write can succeed, even as root.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    Opt(IntOpt::Mode) = 3;
    const int result = OptionTable::SaveOptions();
    // The folder is removed before the checks, because a failed ASSERT would return and leave it
    // blocking later saves.
    QDir(file).removeRecursively();
    EXPECT_EQ(result, 10006);
    // The failure is reported in a single message, however many options could not be written.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("A program option or setting could not be saved."));
}

TEST_F(OptionTableTest, ASaveThatDoesNotFitKeepsTheSettingsFileAndSaysSo)
{
    ASSERT_EQ(OptionTable::SaveOptions(), 0);
    const QString file = CSettings::FilePath();
    // The file's exact bytes are kept to prove later that the failed save didn't touch it.
    const QByteArray before = testsupport::FileBytes(file);
    ASSERT_FALSE(before.isEmpty());
    FakePrompter prompter;
    Opt(IntOpt::Mode) = 3;
    // This text alone is far longer than the 100 bytes of growth allowed below.
    Opt(StrOpt::GraphLabel) = QString(20000, 'g');
    int result = 0;
    {
        // The limit holds only inside this block, so the checks and the second save run without
        // it. This is why result is declared outside.
        testsupport::FileSizeLimit limit(before.size() + 100);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        result = OptionTable::SaveOptions();
    }
    EXPECT_EQ(result, 10006);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(prompter.shown[0].text.startsWith("A program option or setting could not be saved."));
    EXPECT_EQ(testsupport::FileBytes(file), before) << "not one key of the old file is lost";
    EXPECT_EQ(Opt(IntOpt::Mode), 3) << "the options in memory stay";
    // Once there is room again, the next save writes them.
    ASSERT_EQ(OptionTable::SaveOptions(), 0);
    // Loading again shows that the values come from the file and were not just left in memory.
    OptionTable::DefineOptions();
    EXPECT_EQ(Opt(IntOpt::Mode), 3);
    EXPECT_EQ(Opt(StrOpt::GraphLabel), QString(20000, 'g'));
}

TEST_F(OptionTableTest, TheSettingsFileIsWhereQSettingsHasIt)
{
    // The tests above use both ways to find the file, so they only make sense if the two paths
    // agree.
    EXPECT_EQ(CSettings::FilePath(), QSettings("Ambrel", "Velmora Pro").fileName());
}
