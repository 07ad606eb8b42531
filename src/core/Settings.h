#pragma once
#include <QString>

// The program's profile: QSettings of organisation "Ambrel", application "Velmora Pro".
// Every stored setting of the program goes through here; an empty section means "Settings".
class CSettings {
public:
    static int GetInt(const QString& section, const QString& name, int def);
    static QString GetString(const QString& section, const QString& name, const QString& def);
    static bool WriteInt(const QString& section, const QString& name, int value);
    static bool WriteString(const QString& section, const QString& name, const QString& value);
    static bool Remove(const QString& section, const QString& name);
    static bool Contains(const QString& section, const QString& name);
    // Whether anything is stored under the section (the registry key exists).
    static bool SectionExists(const QString& section);
    // Writes pending values to disk; false when the settings file cannot be written.
    static bool Sync();
};
