/*
 * Checks reading and writing of ini files against real files in test folders. Each test writes a
 * file, works on it through CIniFile, and then compares the returned values or the whole file
 * text. The write tests compare full contents because a change must leave comments, blank lines,
 * line ends and other sections as they were. The last tests cover writes that fail and a path that
 * is not a regular file.
 */
#include "core/IniFile.h"

#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {
QString writeFile(const QString& text)
{
    return testsupport::writeFile(testsupport::freshDir("ini") + "/t.ini", text.toUtf8());
}

// The file is opened without text mode, so carriage returns reach the comparison as stored.
QString readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}
} // namespace

TEST(IniFile, ReadsWithProfileSemantics)
{
    CIniFile ini(writeFile("; comment\r\n[General]\r\nRange1 = 10, 20 \r\nrange1=99\r\n[calibration]\r\nFileVersion=3\r\nUnits=\"mm\"\r\nBad=12abc\r\n"));
    // Sections and keys without regard to case; the first match wins; values trimmed, verbatim.
    EXPECT_EQ(ini.GetString(u"general", u"RANGE1"), "10, 20");
    EXPECT_EQ(ini.GetInt(u"Calibration", u"FileVersion", 0), 3);
    // Quotes around a value are part of it and are not stripped.
    EXPECT_EQ(ini.GetString(u"Calibration", u"Units"), "\"mm\"");
    // A number is read up to the first character that doesn't fit, so 12abc gives 12. The default
    // is used when the key is missing, as the next check shows.
    EXPECT_EQ(ini.GetInt(u"Calibration", u"Bad", 0), 12);
    EXPECT_EQ(ini.GetInt(u"Calibration", u"Missing", -5), -5);
    EXPECT_EQ(ini.GetString(u"Nowhere", u"x", "def"), "def");
    EXPECT_EQ(ini.Sections(), (QStringList {"General", "calibration"}));
    // Both spellings of the key are listed, although a read by name returns only the first one's
    // value.
    EXPECT_EQ(ini.Keys(u"GENERAL"), (QStringList {"Range1", "range1"}));
}

TEST(IniFile, WritesKeepEverythingElse)
{
    const QString path = writeFile("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
    CIniFile ini(path);
    // X finds the existing x, and the line keeps the spelling it has in the file.
    ASSERT_TRUE(ini.WriteString("a", "X", "new value"));
    // A new key goes right after the last entry of its section, before the blank line that parts
    // it from the next.
    ASSERT_TRUE(ini.WriteString("A", "z", "3"));
    // A section that doesn't exist yet is added at the end of the file.
    ASSERT_TRUE(ini.WriteInt("C", "n", -4));
    EXPECT_EQ(readFile(path), "; keep me\n[A]\nx=new value\nz=3\n\n[B]\ny=2\n[C]\nn=-4\n");
    // Removing the only key of B leaves its header in place.
    ASSERT_TRUE(ini.DeleteKey("B", "Y"));
    EXPECT_FALSE(ini.HasKey(u"B", u"y"));
    // The section goes with its header and the blank line after it, while the comment above the
    // header stays.
    ASSERT_TRUE(ini.DeleteSection("a"));
    EXPECT_EQ(readFile(path), "; keep me\n[B]\n[C]\nn=-4\n");
}

TEST(IniFile, KeepsWindowsLineEndsAndMissingFilesAreEmpty)
{
    const QString path = writeFile("[S]\r\nk=v\r\n");
    CIniFile ini(path);
    ini.WriteString("S", "k2", "v2");
    EXPECT_EQ(readFile(path), "[S]\r\nk=v\r\nk2=v2\r\n");

    CIniFile missing(testsupport::freshDir("ini") + "/none.ini");
    EXPECT_EQ(missing.GetInt(u"S", u"k", 9), 9);
    // There is nothing to delete in a missing file, so this succeeds and must not create one.
    EXPECT_TRUE(missing.DeleteKey("S", "k"));
    EXPECT_FALSE(QFile::exists(missing.Path()));
    // Directories can't be created under /proc, even by root, so this write has to fail.
    CIniFile unwritable("/proc/no/such/dir/x.ini");
    EXPECT_FALSE(unwritable.WriteString("S", "k", "v"));
}

TEST(IniFile, AWriteThatDoesNotFitLeavesTheFileAsItWas)
{
    const QString path = writeFile("[ErrorLog]\nCurrentError=1\nError001=first\n");
    const QByteArray before = testsupport::FileBytes(path);
    CIniFile ini(path);
    {
        // The limit leaves 16 bytes of room, far too few for a value of 500 characters. It ends
        // with this block, so the later write can succeed.
        testsupport::FileSizeLimit limit(before.size() + 16);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        EXPECT_FALSE(ini.WriteString("ErrorLog", "Error002", QString(500, 's')));
    }
    EXPECT_EQ(testsupport::FileBytes(path), before);
    // The same object must work after the failure.
    EXPECT_TRUE(ini.WriteString("ErrorLog", "Error002", "second"));
    EXPECT_EQ(ini.GetString(u"ErrorLog", u"Error002"), "second");
}

TEST(IniFile, APipeIsNeitherReadNorReplaced)
{
    const QString path = testsupport::freshDir("ini-pipe") + "/pipe.ini";
    testsupport::PipeWatch pipe(path);
    ASSERT_TRUE(pipe.made());
    CIniFile ini(path);
    // Opening a pipe for reading can block until someone writes to it, so the path must be
    // recognised without being opened. The read then gives the default.
    EXPECT_EQ(ini.GetInt(u"General", u"Overlay", -1), -1);
    EXPECT_FALSE(ini.WriteInt("General", "Overlay", 2));
    EXPECT_FALSE(pipe.opened());
    // The refused write must not have put a regular file in the pipe's place.
    EXPECT_FALSE(QFileInfo(path).isFile());
}
