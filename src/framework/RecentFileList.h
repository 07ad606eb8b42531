#pragma once
#include <QStringList>

// The recent-file list: up to 16 paths, newest first, kept as "Recent File List/File1..16".
class CRecentFileList {
public:
    static constexpr int kSize = 16;

    void Load();
    void Save() const;
    // Puts a path at the top; an entry for the same file moves up instead of repeating.
    void Add(const QString& path);
    void Remove(int index);
    int Size() const { return int(m_paths.size()); }
    QString At(int index) const { return m_paths.value(index); }
    const QStringList& Paths() const { return m_paths; }
    // The menu text of an entry: "&1 name" with a shortened path.
    QString MenuText(int index) const;

private:
    QStringList m_paths;
};
