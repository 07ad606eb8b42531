#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// An INI text with the semantics of the Windows profile functions: sections and keys
// matched without regard to case, the first match wins, values trimmed and taken
// verbatim (no quoting or escaping), "General" an ordinary section, and every other
// line of the text (comments, blank lines, order) kept when a value is written.
class CIniDocument {
public:
    void Parse(const QString& text);
    QString Serialize() const;

    std::optional<QString> Value(QStringView section, QStringView key) const;
    QString GetString(QStringView section, QStringView key, const QString& def = {}) const;
    // GetPrivateProfileInt: the value read like atoi; a missing key gives the default.
    int GetInt(QStringView section, QStringView key, int def) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    void RemoveKey(QStringView section, QStringView key);
    void RemoveSection(QStringView section);
    QStringList Sections() const;
    QStringList Keys(QStringView section) const;

private:
    struct Line {
        QString text;
        enum Kind { Other, Section, Entry } kind = Other;
        QString name;  // section name, or key of an entry
        QString value; // entry value, trimmed
    };
    qsizetype findSection(QStringView section) const;
    qsizetype findKey(qsizetype sectionLine, QStringView key) const;
    qsizetype sectionEnd(qsizetype sectionLine) const;

    std::vector<Line> m_lines;
    QString m_eol = "\n";
};

// A file on disk read and written through CIniDocument on every call, as the profile
// functions do. Writes replace the file whole (a failure leaves it as it was) and report
// failure by their result.
class CIniFile {
public:
    explicit CIniFile(QString path) : m_path(std::move(path)) {}
    const QString& Path() const { return m_path; }

    QString GetString(QStringView section, QStringView key, const QString& def = {}) const;
    int GetInt(QStringView section, QStringView key, int def) const;
    bool HasKey(QStringView section, QStringView key) const;
    QStringList Sections() const;
    QStringList Keys(QStringView section) const;

    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInt(const QString& section, const QString& key, int value);
    bool DeleteKey(const QString& section, const QString& key);
    bool DeleteSection(const QString& section);

    // Whole-document access for files written in one go. Save goes through SafeFile, so a
    // failed write leaves the file as it was.
    bool Load(CIniDocument* doc) const;
    // Load for a change of the file: also true (with an empty document) when there is no
    // file yet, false when one is there that cannot be read, since writing would lose it.
    bool LoadForWrite(CIniDocument* doc) const;
    bool Save(const CIniDocument& doc) const;

private:
    QString m_path;
};
