#pragma once
// What the fuzz targets share: a folder of their own for the files they read and for the
// settings and error log of the code under test, so a run never touches the user's; and a
// check that stops the run when a property of the code does not hold.
//
// The maker's settings folder there is a file, so the error log every failed read reports
// to cannot be written: reports cost next to nothing and the log does not grow.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#define FUZZ_CHECK(cond)                                                                                \
    do {                                                                                                \
        if (!(cond)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #cond);     \
            std::abort();                                                                               \
        }                                                                                               \
    } while (0)

namespace fuzzsupport {

// Made on the first call, removed at exit.
inline const QString& PrivateDir()
{
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/tesk-fuzz-%1").arg(getpid());
        QDir().mkpath(d);
        qputenv("XDG_CONFIG_HOME", (d + "/config").toUtf8());
        QDir().mkpath(d + "/config");
        QFile(d + "/config/Ambrel").open(QIODevice::WriteOnly);
        qputenv("XDG_DATA_HOME", (d + "/data").toUtf8());
        std::atexit([] { QDir(QDir::tempPath() + QStringLiteral("/tesk-fuzz-%1").arg(getpid())).removeRecursively(); });
        return d;
    }();
    return dir;
}

// The bytes as a file of that name in the private folder; its path.
inline QString WriteFile(const QString& name, const void* data, size_t size)
{
    const QString path = PrivateDir() + '/' + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(static_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    return path;
}

} // namespace fuzzsupport
