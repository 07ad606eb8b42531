/*
 * Holds the program's own settings format to what QSettings reads and writes, in both directions
 * and for files edited by hand. Serialize and Parse are compared with QSettings on the same file,
 * so the two stay interchangeable. The last test goes through CSettings instead and follows values
 * from memory to the file: written singly, in a batch that fails, and after another writer has
 * changed the file.
 */
#include "core/Settings.h"
#include "core/SettingsFile.h"

#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

namespace {

// Texts that need QSettings' quoting and escapes, in the groups and names the program uses.
const std::vector<std::pair<QString, QString>>& Samples()
{
    // Static inside the function, so it is built at the first call. "Top" has no group, which the
    // INI format files under General, so "General/Key" checks that a real group of that name is
    // kept apart. A leading @ marks special values for QSettings, so such texts must be escaped.
    // The control sample is split after \x01 because the compiler would otherwise read the
    // following 1f as part of the hex escape.
    static const std::vector<std::pair<QString, QString>> samples = {
        {"Settings/ImageDirectory", "C:\\img\\"},
        {"Settings/MeasurementsList", "x,x,1,2,x,"},
        {"Settings/Unicode", QString::fromUtf8("ünïcødé 中文 \xF0\x9F\x98\x80")},
        {"Settings/Blanks", "  blanks "},
        {"Settings/Empty", ""},
        {"Settings/Equals", "a=b;c"},
        {"Settings/Quotes", "quote\"s and \\ back"},
        {"Settings/Controls", QString("tab\there\nnew line\r\x01" "1f\x7f")},
        {"Settings/At", "@Invalid()"},
        {"Settings/AtAt", "@@twice"},
        {"Settings/Number", "-1042"},
        {"Recent File List/File1", "/home/u/my cells.tif"},
        {"ControlBars/State", "AAAA/+Q=="},
        {"Toolbars/Measurement", "-,-"},
        {"General/Key", "in a group called General"},
        {"Top", "no group"},
    };
    return samples;
}

QString FreshFile(const char* name) { return testsupport::freshDir("settingsfile") + '/' + name; }

TEST(SettingsFile, QSettingsReadsWhatIsWritten)
{
    QMap<QString, QString> values;
    for (const auto& [key, value] : Samples())
        values.insert(key, value);
    const QString path = FreshFile("ours.conf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SettingsFile::Serialize(values));
    // Closed first, so the buffered bytes are in the file when QSettings reads it.
    f.close();
    QSettings qt(path, QSettings::IniFormat);
    // The count catches extra keys, which the loop over the samples would not notice.
    EXPECT_EQ(qt.allKeys().size(), qsizetype(Samples().size()));
    for (const auto& [key, value] : Samples())
        EXPECT_EQ(qt.value(key).toString(), value) << key.toStdString();
    // The same bytes must also give back the original map through Parse.
    EXPECT_EQ(SettingsFile::Parse(testsupport::FileBytes(path)), values);
}

TEST(SettingsFile, ReadsWhatQSettingsWrites)
{
    const QString path = FreshFile("theirs.conf");
    {
        // Lives in its own block, so it is gone before the file is parsed; sync makes it write and
        // sets the status checked below.
        QSettings qt(path, QSettings::IniFormat);
        for (const auto& [key, value] : Samples())
            qt.setValue(key, value);
        // Values that are not texts: a number comes back as its digits, a list joined with commas,
        // and an invalid value is left out instead of becoming an empty text.
        qt.setValue("Settings/Integer", 77);
        qt.setValue("Settings/List", QStringList {"x", "1", "2", ""});
        qt.setValue("Settings/Nothing", QVariant());
        qt.sync();
        ASSERT_EQ(qt.status(), QSettings::NoError);
    }
    const QMap<QString, QString> read = SettingsFile::Parse(testsupport::FileBytes(path));
    for (const auto& [key, value] : Samples())
        EXPECT_EQ(read.value(key), value) << key.toStdString();
    EXPECT_EQ(read.value("Settings/Integer"), "77");
    EXPECT_EQ(read.value("Settings/List"), "x,1,2,") << "a list comes back as one text";
    EXPECT_FALSE(read.contains("Settings/Nothing"));
}

TEST(SettingsFile, ReadsFilesEditedByHandAsQSettingsDoes)
{
    // Covers what a person may type: a byte order mark, comments, blanks around names and values,
    // a semicolon inside quotes, a continued line, a line without an equals sign and a
    // percent-encoded group. \x41 and \101 are the hexadecimal and octal forms of the letter A.
    // Keys under [general] have no group, so Top is read without a prefix.
    const QByteArray text = "\xEF\xBB\xBF; a comment\n"
                            "[Settings]\n"
                            "  Mode = 3  \n"
                            "MeasurementsList=x, 1, 2, \n"
                            "Label=\"quoted ; not a comment\" ; a comment\n"
                            "Joined=first \\\n  line\n"
                            "Escapes=\\x41\\101\\t|\\q\n"
                            "NoEquals\n"
                            "[Recent%20File%20List]\n"
                            "File1=/a/b.tif\n"
                            "[general]\n"
                            "Top=1\n";
    const QString path = FreshFile("hand.conf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const QMap<QString, QString> read = SettingsFile::Parse(text);
    QSettings qt(path, QSettings::IniFormat);
    EXPECT_EQ(read.size(), qt.allKeys().size());
    // The expected values come from QSettings itself, so the odd lines need no ruling of their own
    // here.
    for (const QString& key : qt.allKeys()) {
        const QVariant v = qt.value(key);
        // QSettings splits a value at unquoted commas into a list, while Parse keeps one text;
        // joining makes them comparable. "x, 1, 2, " becomes "x,1,2,", with the empty last item
        // kept.
        const QString expected = v.typeId() == QMetaType::QStringList ? v.toStringList().join(',') : v.toString();
        EXPECT_EQ(read.value(key), expected) << key.toStdString();
    }
    // Fixed values as well, so that the test does not rest on agreement with QSettings alone.
    EXPECT_EQ(read.value("Settings/Mode"), "3");
    EXPECT_EQ(read.value("Settings/MeasurementsList"), "x,1,2,");
    EXPECT_EQ(read.value("Settings/Label"), "quoted ; not a comment");
    EXPECT_EQ(read.value("Recent File List/File1"), "/a/b.tif");
    EXPECT_EQ(read.value("Top"), "1");
}

// What the program writes reaches the file at once or with its batch, and survives a restart.
TEST(SettingsFile, WritesReachTheFileOnlyWhole)
{
    // Starts from empty settings, as these calls work on the program's one shared file.
    testsupport::clearSettings();
    ASSERT_TRUE(CSettings::WriteString("Settings", "WindowPos", "0,1,2"));
    EXPECT_EQ(SettingsFile::Parse(testsupport::FileBytes(CSettings::FilePath())).value("Settings/WindowPos"), "0,1,2");
    // The last complete state, which the file must still have after the failed batch.
    const QByteArray before = testsupport::FileBytes(CSettings::FilePath());
    {
        CSettings::CBatch batch;
        for (int i = 0; i < 50; ++i)
            CSettings::WriteString("Toolbars", QString("Bar%1").arg(i), QString(100, 'b'));
        EXPECT_EQ(testsupport::FileBytes(CSettings::FilePath()), before) << "nothing before the batch ends";
        // Reads see the waiting values although the file does not have them yet.
        EXPECT_EQ(CSettings::GetString("Toolbars", "Bar7", ""), QString(100, 'b'));
        // Leaves room for 200 bytes more, while the batch adds 50 values of 100 characters. Being
        // declared after the batch, the limit is lifted before the batch ends, and the file must
        // still be unchanged then: after a failed Commit the end of the batch does not write.
        testsupport::FileSizeLimit limit(before.size() + 200);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(testsupport::FileBytes(CSettings::FilePath()), before);
    EXPECT_TRUE(CSettings::SectionExists("Toolbars")) << "the values wait for the next write";
    // Writes what the failed batch left in memory; Bar49, the last value set, shows that the batch
    // arrived to its end.
    ASSERT_TRUE(CSettings::Sync());
    EXPECT_EQ(SettingsFile::Parse(testsupport::FileBytes(CSettings::FilePath())).value("Toolbars/Bar49"),
              QString(100, 'b'));
    // A change made by someone else meanwhile is read, and kept when the program writes.
    {
        // A separate QSettings object plays the other program and writes to the same file behind
        // the back of CSettings.
        QSettings other("Ambrel", "Velmora Pro");
        other.setValue("Settings/Other", "theirs");
        other.sync();
    }
    EXPECT_EQ(CSettings::GetString("Settings", "Other", ""), "theirs");
    // This write must take over the foreign key while removing its own. Writing just the values
    // held from before would lose it.
    ASSERT_TRUE(CSettings::Remove("Toolbars", "Bar0"));
    const QMap<QString, QString> after = SettingsFile::Parse(testsupport::FileBytes(CSettings::FilePath()));
    EXPECT_EQ(after.value("Settings/Other"), "theirs");
    EXPECT_FALSE(after.contains("Toolbars/Bar0"));
    EXPECT_EQ(after.value("Settings/WindowPos"), "0,1,2");
}

} // namespace
