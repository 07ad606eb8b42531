#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

// Status of what stat says about an existing entry, or of its error.
Status StatusOf(const QByteArray& native, struct stat* st)
{
    if (::stat(native.constData(), st) == 0)
        return S_ISREG(st->st_mode) ? Status::Ok : Status::NotAFile;
    switch (errno) {
    case ENOENT:
    case ENOTDIR: return Status::Missing;
    case ENAMETOOLONG: return Status::TooLong;
    default: return Status::Failed;
    }
}

bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// A new file beside the target that no one else can have opened; -1 when none can be made.
int CreateBeside(const QFileInfo& target, mode_t mode, QByteArray* name)
{
    // Short enough for the folder to take even beside a name at the system's limit.
    const QByteArray base = QFile::encodeName(target.fileName()).left(200);
    const QByteArray folder = QFile::encodeName(target.absolutePath());
    for (int attempt = 0; attempt < 16; ++attempt) {
        *name = folder + "/." + base + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool IsTooLong(const QString& path) { return QFile::encodeName(path).size() >= PATH_MAX; }

Status CheckOpen(const QString& path)
{
    if (path.isEmpty())
        return Status::Missing;
    if (IsTooLong(path))
        return Status::TooLong;
    struct stat st {};
    return StatusOf(QFile::encodeName(path), &st);
}

Status Read(const QString& path, QByteArray* bytes, qint64 maxSize)
{
    if (const Status s = CheckOpen(path); s != Status::Ok)
        return s;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxSize)
        return Status::Failed;
    *bytes = f.readAll();
    return f.error() == QFileDevice::NoError ? Status::Ok : Status::Failed;
}

Status CheckSave(const QString& path)
{
    if (path.isEmpty())
        return Status::Failed;
    if (IsTooLong(path))
        return Status::TooLong;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    const Status s = StatusOf(native, &st);
    if (s == Status::Missing)
        return Status::Ok;
    if (s != Status::Ok)
        return s;
    // The effective ids decide, as they decide the write itself.
    return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0 ? Status::Ok : Status::ReadOnly;
}

Status Write(const QString& path, const QByteArray& bytes)
{
    if (const Status s = CheckSave(path); s != Status::Ok)
        return s;
    QFileInfo target(path);
    if (target.isSymLink() && !target.canonicalFilePath().isEmpty())
        target = QFileInfo(target.canonicalFilePath());
    const QByteArray final = QFile::encodeName(target.absoluteFilePath());
    struct stat old {};
    const bool replacing = ::stat(final.constData(), &old) == 0;

    QByteArray temp;
    const int fd = CreateBeside(target, replacing ? (old.st_mode & 0777) : 0666, &temp);
    if (fd < 0)
        return Status::Failed;
    bool ok = WriteAll(fd, bytes.constData(), bytes.size());
    // A file system without sync for files says so with EINVAL; anything else is a lost write.
    ok = ok && (::fsync(fd) == 0 || errno == EINVAL);
    if (ok && replacing) {
        // Best effort: only the owner (or root) may give the new file the old one's owner and mode.
        (void)!::fchown(fd, old.st_uid, old.st_gid);
        (void)!::fchmod(fd, old.st_mode & 07777);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), final.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return Status::Failed;
    }
    return Status::Ok;
}

} // namespace SafeFile
