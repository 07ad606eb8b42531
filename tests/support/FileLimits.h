#pragma once
// Conditions a save must survive: a disk that takes no more bytes, and a named pipe where a
// file was expected.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

// Lowers this process's file-size limit so that a write beyond `bytes` in any file fails
// (EFBIG), as it does on a full disk; the signal that would end the process is ignored.
// Each test case runs as its own process, and the limit is restored at the end anyway.
// Lowering a limit is allowed to every user; `active()` says whether it took.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (::getrlimit(RLIMIT_FSIZE, &m_old) != 0)
            return;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_active)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        if (m_oldHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return m_active; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_ERR;
    bool m_active = false;
};

// A named pipe that notices a reader: opening it for reading blocks until a writer comes, so
// a watcher keeps offering one. A program that wrongly opens the pipe then gets an empty
// read instead of hanging the test, and `opened()` tells.
class PipeWatch {
public:
    explicit PipeWatch(const QString& path) : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0644) == 0;
        if (m_made)
            m_watcher = std::thread([this] {
                while (!m_stop) {
                    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        m_opened = true;
                        ::close(fd);
                    }
                    ::usleep(2000);
                }
            });
    }
    ~PipeWatch()
    {
        m_stop = true;
        if (m_watcher.joinable())
            m_watcher.join();
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;
    bool made() const { return m_made; }
    bool opened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop {false}, m_opened {false};
    std::thread m_watcher;
};

// The bytes of a file, or an empty array when it cannot be read.
inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files in a folder besides the ones named: what a failed save must not leave behind.
inline int StrayFiles(const QString& folder, const QStringList& expected)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : expected)
        names.removeAll(e);
    return int(names.size());
}

// A path longer than the system takes.
inline QString OverlongPath(const QString& folder)
{
    return folder + '/' + QString(5000, 'p') + ".bmp";
}

} // namespace testsupport
