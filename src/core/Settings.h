#pragma once
#include <QString>

// The program's profile: the settings file of organisation "Ambrel", application
// "Velmora Pro", where QSettings keeps it and in its syntax (SettingsFile), written through
// SafeFile so that a failed write keeps the old file. Every stored setting of the program
// goes through here; an empty section means "Settings". A write reaches the file at once,
// or when the batch it was made in ends; what is read is the file with the writes not yet
// in it on top.
class CSettings {
public:
    static int GetInt(const QString& section, const QString& name, int def);
    static QString GetString(const QString& section, const QString& name, const QString& def);
    // False when the file could not be written; the value is kept for reading and for the
    // next write.
    static bool WriteInt(const QString& section, const QString& name, int value);
    static bool WriteString(const QString& section, const QString& name, const QString& value);
    static bool Remove(const QString& section, const QString& name);
    static bool Contains(const QString& section, const QString& name);
    // Whether anything is stored under the section (the registry key exists).
    static bool SectionExists(const QString& section);
    // Writes what is still waiting; false when the settings file cannot be written.
    static bool Sync();
    static QString FilePath();

    // Writes made while a batch is open go to the file in one piece when the outermost
    // batch commits or ends.
    class CBatch {
    public:
        CBatch();
        ~CBatch();
        CBatch(const CBatch&) = delete;
        CBatch& operator=(const CBatch&) = delete;
        // Ends the batch now; false when the file could not be written.
        bool Commit();

    private:
        bool m_open = true;
    };
};
