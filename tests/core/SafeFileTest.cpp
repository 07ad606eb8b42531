/*
 * Checks that reading and writing files through SafeFile either succeeds completely or leaves what
 * was there untouched. Each test builds its own folder, creates files with plain QFile and
 * compares the returned status with what is then on disk. CheckOpen and CheckSave give a verdict
 * in advance, and the tests hold Read and Write to it.
 */
#include "core/SafeFile.h"

#include "FileLimits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using SafeFile::Status;

namespace {

// The file is closed when f goes out of scope, so the bytes are on disk before the caller uses the
// path. An existing file is overwritten.
QString Make(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QString path = folder + '/' + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

TEST(SafeFile, AWriteThatDoesNotFitKeepsTheOldFileWhole)
{
    const QString dir = testsupport::freshDir("safe-limit");
    const QByteArray old = "the old contents";
    const QString path = Make(dir, "kept.txt", old);
    // Small writes wait in a buffer and fail only when it is emptied; large ones fail at once.
    for (const qsizetype size : {qsizetype(5000), qsizetype(200000)}) {
        // Made anew in each round and lifted at its end, so the last write of the test runs
        // without a limit. Both sizes exceed 4096 bytes.
        testsupport::FileSizeLimit limit(4096);
        if (!limit.active())
            GTEST_SKIP() << "the file-size limit cannot be lowered here";
        EXPECT_EQ(SafeFile::Write(path, QByteArray(size, 'n')), Status::Failed) << size;
        EXPECT_EQ(testsupport::FileBytes(path), old) << size;
        EXPECT_EQ(testsupport::StrayFiles(dir, {"kept.txt"}), 0) << "the new file is gone again";
    }
    EXPECT_EQ(SafeFile::Write(path, "new"), Status::Ok);
    EXPECT_EQ(testsupport::FileBytes(path), "new");
}

TEST(SafeFile, RefusesWhatIsNoRegularFileBeforeTouchingIt)
{
    const QString dir = testsupport::freshDir("safe-kinds");
    QDir().mkpath(dir + "/folder");
    // Watches for an open, because opening a pipe for reading can block until a writer appears.
    // Looking at the file type must therefore come before opening.
    testsupport::PipeWatch pipe(dir + "/pipe");
    ASSERT_TRUE(pipe.made());
    struct Case {
        QString path;
        Status open, save;
    };
    // A missing file can be saved, even where its folder is missing too: CheckSave does not look
    // at the folder, and only Write then fails, as the last line of the test shows.
    const Case cases[] = {
        {dir + "/folder", Status::NotAFile, Status::NotAFile},
        {dir + "/pipe", Status::NotAFile, Status::NotAFile},
        {"/dev/null", Status::NotAFile, Status::NotAFile},
        {dir + "/missing", Status::Missing, Status::Ok},
        {dir + "/no/such/folder/x", Status::Missing, Status::Ok},
        {testsupport::OverlongPath(dir), Status::TooLong, Status::TooLong},
        {dir + '/' + QString(300, 'n'), Status::TooLong, Status::TooLong}, // a name beyond its limit
        {QString(), Status::Missing, Status::Failed},
    };
    for (const Case& c : cases) {
        // Shortened, since the overlong path would flood a failure message.
        const QString shown = c.path.left(80);
        EXPECT_EQ(SafeFile::CheckOpen(c.path), c.open) << shown.toStdString();
        EXPECT_EQ(SafeFile::CheckSave(c.path), c.save) << shown.toStdString();
        // A known content shows that a failed Read leaves the caller's buffer alone.
        QByteArray bytes = "unchanged";
        EXPECT_NE(SafeFile::Read(c.path, &bytes), Status::Ok) << shown.toStdString();
        EXPECT_EQ(bytes, "unchanged");
        // Write is tried only on paths that CheckSave refuses and must give the same status; on
        // the others it could create the file.
        if (c.save != Status::Ok) {
            EXPECT_EQ(SafeFile::Write(c.path, "x"), c.save) << shown.toStdString();
        }
    }
    EXPECT_FALSE(pipe.opened()) << "the pipe was opened";
    EXPECT_TRUE(QFileInfo(dir + "/folder").isDir());
    EXPECT_TRUE(QFileInfo(dir + "/pipe").exists() && !QFileInfo(dir + "/pipe").isFile());
    EXPECT_EQ(SafeFile::Write(dir + "/no/such/folder/x", "x"), Status::Failed);
}

TEST(SafeFile, AFileTheUserMayNotWriteIsNotReplaced)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any file, so no file is read-only to this test";
    const QString dir = testsupport::freshDir("safe-readonly");
    const QString path = Make(dir, "locked.txt", "locked");
    // The folder stays writable, so replacing the file by renaming another over it would succeed
    // despite its mode. Write has to look at the file's own permission.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    EXPECT_EQ(SafeFile::CheckSave(path), Status::ReadOnly);
    EXPECT_EQ(SafeFile::Write(path, "replaced"), Status::ReadOnly);
    EXPECT_EQ(testsupport::FileBytes(path), "locked");
}

TEST(SafeFile, AReplacedFileKeepsItsModeAndALinkStaysALink)
{
    const QString dir = testsupport::freshDir("safe-keep");
    const QString path = Make(dir, "mode.txt", "old");
    // The mask drops the file type and keeps the permission and special bits; -1 matches no mode,
    // so a failed stat shows.
    auto modeOf = [](const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    // An unusual mode that a newly created file would not get by default, so finding it afterwards
    // means it was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0704), 0);
    ASSERT_EQ(SafeFile::Write(path, "new"), Status::Ok);
    EXPECT_EQ(modeOf(path), 0704);
    EXPECT_EQ(testsupport::FileBytes(path), "new");

    ASSERT_TRUE(QFile::link(path, dir + "/link.txt"));
    // The text must arrive in the target; replacing the link itself would leave mode.txt with its
    // old content.
    ASSERT_EQ(SafeFile::Write(dir + "/link.txt", "through the link"), Status::Ok);
    EXPECT_TRUE(QFileInfo(dir + "/link.txt").isSymLink());
    EXPECT_EQ(testsupport::FileBytes(path), "through the link");
    EXPECT_EQ(testsupport::StrayFiles(dir, {"mode.txt", "link.txt"}), 0);
}

TEST(SafeFile, ReadsAWholeFile)
{
    const QString dir = testsupport::freshDir("safe-read");
    const QByteArray content(100000, 'r');
    const QString path = Make(dir, "r.bin", content);
    QByteArray bytes;
    EXPECT_EQ(SafeFile::Read(path, &bytes), Status::Ok);
    EXPECT_EQ(bytes, content);
    // The third argument is the largest size accepted: 100000 bytes against 1000 is refused, not
    // cut short.
    EXPECT_EQ(SafeFile::Read(path, &bytes, 1000), Status::Failed) << "larger than allowed";
}

} // namespace
