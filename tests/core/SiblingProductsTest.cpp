/*
 * Checks how two sibling programs are found and started: first through registered ProgIDs, then
 * through the [Applications] section of a shared ini file. Most tests fill an in-memory registry,
 * write a fresh ini file and compare the path that comes back. An empty ini file takes the second
 * source out of play, so a result can only come from the registry. The launch tests use real
 * processes and read failures through a CReportCapture created before the call.
 */
#include "core/ClassesRoot.h"
#include "core/ErrorReport.h"
#include "core/MessageIds.h"
#include "core/SiblingProducts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMap>
#include <QThread>

namespace {

// The map key is the whole path, subkey included, so a lookup needs an exact match. A missing key
// returns false and leaves the caller's value as it was.
class FakeClassesRoot : public CClassesRoot {
public:
    bool QueryValue(const QString& key, QString* value) const override
    {
        ++queries;
        const auto it = values.find(key);
        if (it == values.end())
            return false;
        *value = *it;
        return true;
    }
    QMap<QString, QString> values;
    // Counts misses as well as hits, which lets a test bound the number of lookups. It is mutable
    // because QueryValue is const.
    mutable int queries = 0;
};

QString writeIni(const QString& text)
{
    return testsupport::writeFile(testsupport::freshDir("pellor") + "/pellor.ini", text.toUtf8());
}

} // namespace

TEST(SiblingProducts, CurVerThatPointsAtItselfStopsAndTheSharedFileIsAsked)
{
    FakeClassesRoot root;
    // Both ProgIDs must loop, since FindCorvaneProgram also tries the versioned one before it
    // turns to the ini file.
    root.values["Pellor.ZKV.Page\\CurVer"] = "Pellor.ZKV.Page";
    root.values["Pellor.ZKV.Page.1\\CurVer"] = "Pellor.ZKV.Page.1";
    EXPECT_EQ(SiblingProducts::FindProgramOfProgID(root, "Pellor.ZKV.Page"), "");
    // The first lookup and six redirections.
    EXPECT_EQ(root.queries, 7);
    const QString ini = writeIni("[Applications]\nCRV32.EXE=/opt/corvane\n");
    // The ini value is only a folder; the key's own name is appended to it as the file name.
    EXPECT_EQ(SiblingProducts::FindCorvaneProgram(root, ini), "/opt/corvane/CRV32.EXE");
}

TEST(SiblingProducts, RegistrationFollowsCurrentVersionThenCommandThenServer)
{
    FakeClassesRoot root;
    root.values["Pellor.ZKV.Page\\CurVer"] = "Pellor.ZKV.Page.4";
    root.values["Pellor.ZKV.Page.4\\shell\\open\\command"] = "/opt/corvane/crv32 %1";
    // Command and server sit under the version that CurVer names, so neither is reached without
    // following it. The server counts only once the command is removed.
    root.values["Pellor.ZKV.Page.4\\protocol\\StdFileEditing\\server"] = "/not/this";
    EXPECT_EQ(SiblingProducts::FindCorvaneProgram(root, writeIni("")), "/opt/corvane/crv32");
    root.values.remove("Pellor.ZKV.Page.4\\shell\\open\\command");
    EXPECT_EQ(SiblingProducts::FindCorvaneProgram(root, writeIni("")), "/not/this");
    // The versioned page is looked up when the plain one is not registered.
    FakeClassesRoot versioned;
    versioned.values["Pellor.ZKV.Page.1\\shell\\open\\command"] = "crv";
    // A program without a folder comes back unchanged, so callers can't rely on an absolute path.
    EXPECT_EQ(SiblingProducts::FindCorvaneProgram(versioned, writeIni("")), "crv");
}

TEST(SiblingProducts, OpenCommandKeepsTheProgramWholeAndDropsItsArguments)
{
    // Without quotes only the trailing placeholder is cut: "/dde %1" keeps "/dde", because cutting
    // at the first blank would turn "/opt/Pellor Apps/crv32" into "/opt/Pellor". With quotes the
    // text between them is taken, or the rest of the line when the closing quote is absent.
    const struct {
        const char* command;
        const char* program;
    } cases[] = {
        {"/opt/crv32 %1", "/opt/crv32"},
        {"/opt/crv32 \"%1\"", "/opt/crv32"},
        {"/opt/crv32", "/opt/crv32"},
        // A folder with a blank in it and no argument stays whole.
        {"/opt/Pellor Apps/crv32", "/opt/Pellor Apps/crv32"},
        {"/opt/Pellor Apps/crv32 /dde %1", "/opt/Pellor Apps/crv32 /dde"},
        {"\"/opt/Pellor Apps/crv32\" \"%1\"", "/opt/Pellor Apps/crv32"},
        {"  \"/opt/unclosed quote", "/opt/unclosed quote"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiblingProducts::ProgramOfOpenCommand(c.command), c.program) << c.command;
}

TEST(SiblingProducts, SharedFileFolderWithOrWithoutSeparatorGivesOnePath)
{
    EXPECT_EQ(SiblingProducts::GetSharedIniProgram("DRX32.EXE", writeIni("[Applications]\nDRX32.EXE=/opt/dravix/\n")),
              "/opt/dravix/DRX32.EXE");
    EXPECT_EQ(SiblingProducts::GetSharedIniProgram("DRX32.EXE", writeIni("[Applications]\nDRX32.EXE=/opt/dravix\n")),
              "/opt/dravix/DRX32.EXE");
    // No entry for the program and no file at all both give an empty string, not a bare file name.
    EXPECT_EQ(SiblingProducts::GetSharedIniProgram("DRX32.EXE", writeIni("[Applications]\nCRV32.EXE=/opt\n")), "");
    EXPECT_EQ(SiblingProducts::GetSharedIniProgram("DRX32.EXE", testsupport::freshDir("none") + "/pellor.ini"), "");
}

TEST(SiblingProducts, NotebookRegisteredToTheGraphingProgramIsNotFound)
{
    FakeClassesRoot root;
    // The ProgID is registered, but its command names CRV32.EXE, so the result is refused. The
    // same folder with DRX32.EXE is accepted.
    root.values["Dravix.QWX.Notebook\\shell\\open\\command"] = "/opt/pellor/CRV32.EXE %1";
    EXPECT_EQ(SiblingProducts::FindDravixProgram(root, writeIni("")), "");
    root.values["Dravix.QWX.Notebook\\shell\\open\\command"] = "/opt/pellor/DRX32.EXE %1";
    EXPECT_EQ(SiblingProducts::FindDravixProgram(root, writeIni("")), "/opt/pellor/DRX32.EXE");
}

TEST(SiblingProducts, RegistrationsFileKeepsOneSectionPerProgId)
{
    // A lookup is split at its first backslash: the ProgID is the section and the rest, further
    // backslashes included, is the key.
    const QString path = writeIni("[Pellor.ZKV.Page]\nCurVer=Pellor.ZKV.Page.2\n[Pellor.ZKV.Page.2]\n"
                                  "shell\\open\\command=\"/opt/Pellor Apps/crv32\" \"%1\"\n");
    const CIniClassesRoot root(path);
    QString value;
    EXPECT_TRUE(root.QueryValue("Pellor.ZKV.Page\\CurVer", &value));
    EXPECT_EQ(value, "Pellor.ZKV.Page.2");
    // QueryValue doesn't follow CurVer itself; the command stands only in the section of version
    // 2. FindCorvaneProgram does the following.
    EXPECT_FALSE(root.QueryValue("Pellor.ZKV.Page\\shell\\open\\command", &value));
    EXPECT_FALSE(root.QueryValue("NoSubkey", &value));
    EXPECT_EQ(SiblingProducts::FindCorvaneProgram(root, writeIni("")), "/opt/Pellor Apps/crv32");
}

TEST(SiblingProducts, ALaunchThatCannotStartReportsTheCommandLine)
{
    CReportCapture capture;
    const QString missing = testsupport::freshDir("launch") + "/no such program";
    EXPECT_EQ(SiblingProducts::LaunchProgram(missing), kMsgLaunchFailed);
    ASSERT_TRUE(capture.HasReport());
    EXPECT_EQ(capture.Id(), kMsgLaunchFailed);
    EXPECT_TRUE(capture.Text().contains("'" + missing + "'")) << capture.Text().toStdString();
    // A blank command line fails with the same id instead of counting as a start.
    EXPECT_EQ(SiblingProducts::LaunchProgram("  "), kMsgLaunchFailed);
}

TEST(SiblingProducts, ALaunchStartsTheProgramWithItsArguments)
{
    const QString dir = testsupport::freshDir("launched");
    const QString marker = dir + "/ran";
    // The double quotes keep the whole echo command as one argument of -c, and the single quotes
    // protect the marker's path inside the shell.
    EXPECT_EQ(SiblingProducts::LaunchProgram("/bin/sh -c \"echo started > '" + marker + "'\""), 0);
    // The program runs on its own after the launch, so its marker is polled for up to 200 times 10
    // ms, about two seconds.
    for (int i = 0; i < 200 && !QFile::exists(marker); ++i)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(SiblingProducts, AProgramThatIsNotInstalledIsSaidSoAndNothingStarts)
{
    FakeClassesRoot root;
    root.values["Dravix.QWX.Notebook\\shell\\open\\command"] = "/opt/pellor/CRV32.EXE %1";
    const QString ini = writeIni("");
    for (const auto& [run, id] : {std::pair{&SiblingProducts::RunCorvane, kMsgCorvaneNotFound},
                                  std::pair{&SiblingProducts::RunDravix, kMsgDravixNotFound}}) {
        // A new capture for each round keeps the first program's report from satisfying the second
        // round's checks.
        CReportCapture capture;
        EXPECT_EQ(run(root, ini), id);
        EXPECT_EQ(capture.Id(), id);
        EXPECT_TRUE(capture.Text().contains("could not be found")) << capture.Text().toStdString();
    }
}
