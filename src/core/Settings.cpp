/*
 * Keeps one process-wide picture of a key-value text file: its contents as last seen, with a layer
 * of unsaved changes on top. Reads reload the file when its identity on disk has changed, then let
 * the layer override it. Writes enter the layer first and, unless a batch is open, are merged over
 * the current file and stored as one whole. A failed store leaves the layer alone, so the values
 * still read back and go along with the next attempt. The shared state has no lock, so calls have
 * to stay on one thread.
 */
#include "Settings.h"

#include "SafeFile.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <optional>
#include <sys/stat.h>

namespace {

// What tells one state of the file from another: anything that rewrites it changes some of these.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {}, changed {};

    bool operator==(const FileIdentity& o) const
    {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

// When stat fails the default identity comes back, so a file that stays absent compares equal and
// is not read again on each lookup.
FileIdentity IdentityOf(const QString& path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    id.changed = st.st_ctim;
    return id;
}

struct Store {
    QMap<QString, QString> file;                      // the file as last read or written
    // An empty optional marks a removal; it has to stay here to hide the key that the file still
    // holds.
    QMap<QString, std::optional<QString>> pending;    // writes (or removals) not in it yet
    FileIdentity seen;
    bool loaded = false;
    bool unreadable = false; // there, but not readable: writing would lose what it holds
    int batches = 0;
};

Store& TheStore()
{
    static Store s;
    return s;
}

// Another program, or another instance, may have written the file since.
void Refresh()
{
    Store& s = TheStore();
    // The identity is taken before the read: should the file change in between, the stored
    // identity is the older one and the next call reads again.
    const FileIdentity now = IdentityOf(CSettings::FilePath());
    if (s.loaded && now == s.seen)
        return;
    QByteArray bytes;
    const SafeFile::Status read = SafeFile::Read(CSettings::FilePath(), &bytes);
    s.file = read == SafeFile::Status::Ok ? SettingsFile::Parse(bytes) : QMap<QString, QString>();
    s.unreadable = read != SafeFile::Status::Ok && read != SafeFile::Status::Missing;
    s.seen = now;
    s.loaded = true;
}

QMap<QString, QString> Merged()
{
    Refresh();
    QMap<QString, QString> all = TheStore().file;
    for (auto it = TheStore().pending.cbegin(); it != TheStore().pending.cend(); ++it) {
        if (it.value())
            all.insert(it.key(), *it.value());
        else
            all.remove(it.key());
    }
    return all;
}

std::optional<QString> Lookup(const QString& key)
{
    Refresh();
    const Store& s = TheStore();
    // A pending removal returns its empty optional here, without falling through to the value in
    // the file.
    if (auto it = s.pending.constFind(key); it != s.pending.cend())
        return *it;
    if (auto it = s.file.constFind(key); it != s.file.cend())
        return *it;
    return std::nullopt;
}

bool Flush()
{
    Store& s = TheStore();
    if (s.pending.isEmpty())
        return true;
    // Merging onto a refreshed file keeps keys another program has changed meanwhile. It must come
    // before the unreadable test, because the refresh sets that flag.
    const QMap<QString, QString> all = Merged();
    if (s.unreadable)
        return false;
    const QString path = CSettings::FilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (SafeFile::Write(path, SettingsFile::Serialize(all)) != SafeFile::Status::Ok)
        return false;
    s.file = all;
    s.pending.clear();
    // Taking the identity anew keeps our own write from looking like a foreign change.
    s.seen = IdentityOf(path);
    return true;
}

// Inside a batch, true means only that the change is queued; the outcome of the write comes from
// the outermost Commit.
bool Put(const QString& key, std::optional<QString> value)
{
    TheStore().pending.insert(key, std::move(value));
    return TheStore().batches > 0 || Flush();
}

QString KeyOf(const QString& section, const QString& name)
{
    return (section.isEmpty() ? QStringLiteral("Settings") : section) + '/' + name;
}

} // namespace

QString CSettings::FilePath()
{
    static const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Ambrel/Velmora Pro.conf";
    return path;
}

int CSettings::GetInt(const QString& section, const QString& name, int def)
{
    const std::optional<QString> v = Lookup(KeyOf(section, name));
    if (!v)
        return def;
    // Text that is not wholly a decimal int gives the default: " 12 " reads as 12, "12px" as def.
    bool ok = false;
    const int n = v->trimmed().toInt(&ok);
    return ok ? n : def;
}

QString CSettings::GetString(const QString& section, const QString& name, const QString& def)
{
    return Lookup(KeyOf(section, name)).value_or(def);
}

bool CSettings::WriteInt(const QString& section, const QString& name, int value)
{
    return Put(KeyOf(section, name), QString::number(value));
}

bool CSettings::WriteString(const QString& section, const QString& name, const QString& value)
{
    return Put(KeyOf(section, name), value);
}

bool CSettings::Remove(const QString& section, const QString& name)
{
    // Removing an absent key succeeds without rewriting the file.
    if (!Lookup(KeyOf(section, name)))
        return true;
    return Put(KeyOf(section, name), std::nullopt);
}

bool CSettings::Contains(const QString& section, const QString& name)
{
    return Lookup(KeyOf(section, name)).has_value();
}

bool CSettings::SectionExists(const QString& section)
{
    const QString prefix = (section.isEmpty() ? QStringLiteral("Settings") : section) + '/';
    const QMap<QString, QString> all = Merged();
    // Keys are sorted, so the first one not below the prefix tells whether the section has
    // entries. The slash in the prefix keeps "Plot" from matching "Plotter/Width".
    const auto it = all.lowerBound(prefix);
    return it != all.cend() && it.key().startsWith(prefix);
}

bool CSettings::Sync() { return Flush(); }

CSettings::CBatch::CBatch() { ++TheStore().batches; }

CSettings::CBatch::~CBatch() { Commit(); }

bool CSettings::CBatch::Commit()
{
    if (!m_open)
        return true;
    // Clearing the flag first lets the destructor run after an explicit Commit without lowering
    // the count twice. With two batches open, the first to end takes the count to 1 and returns
    // true; the second takes it to 0 and writes.
    m_open = false;
    return --TheStore().batches > 0 || Flush();
}
