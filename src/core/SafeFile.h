#pragma once
#include <QByteArray>
#include <QString>

// The one road by which the program reads its files and replaces them. A file is replaced
// by writing a new one beside it and renaming that over it once every byte has reached the
// disk, so a full disk, a size limit or a refused target leaves the old file as it was.
// Callers report the failure with their own message.
namespace SafeFile {

enum class Status {
    Ok,
    TooLong,  // longer than the system takes; refused before the disk is touched
    Missing,  // nothing there (reading only)
    NotAFile, // a folder, pipe or device
    ReadOnly, // a file the user may not write
    Failed,   // no new file could be made beside it, or a write, the close or the rename failed
};

// Whether the path is longer than the system's limit for a path.
bool IsTooLong(const QString& path);

// Ok when the path names a regular file (or a link to one). Anything else is refused
// before it is opened: opening a pipe blocks until a writer comes, a device never ends.
Status CheckOpen(const QString& path);
// Reads a whole file after CheckOpen; Failed when it cannot be read or exceeds maxSize.
Status Read(const QString& path, QByteArray* bytes, qint64 maxSize = qint64(1) << 30);

// Ok when a file may be written at the path: nothing but a regular file the user may write
// is there already.
Status CheckSave(const QString& path);
// Puts the bytes at the path by the road above. A replaced file keeps its permissions, and
// through a link the file it points at is replaced.
Status Write(const QString& path, const QByteArray& bytes);

} // namespace SafeFile
