#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>

// The text of the settings file in the INI syntax that QSettings reads and writes: groups
// as "[Group]" sections (top-level keys under "[General]"), keys and group names with
// "%XX" escapes, values with C-style escapes, quotes around texts that need them, and
// comma lists. Keys are full "Group/Name" paths; every value is one text (a list comes back
// joined by commas). QSettings writes its file in place of the old one even when the write
// failed, so the program writes this text itself.
namespace SettingsFile {

QMap<QString, QString> Parse(QByteArrayView text);
QByteArray Serialize(const QMap<QString, QString>& values);

} // namespace SettingsFile
