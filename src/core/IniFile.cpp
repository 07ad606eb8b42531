/*
 * Holds an INI text as a list of lines, each with its original text beside the name and value
 * parsed from it. Lookups compare the parsed names, while Serialize writes only the texts, so a
 * change must set both and untouched lines keep their wording. A section is just the run of lines
 * from its header to the next header, found anew on each call. CIniFile keeps only the path: its
 * getters parse the file again each time, and its writers load, change and save it, so many
 * changes are cheaper on one document.
 */
#include "IniFile.h"

#include "Numbers.h"
#include "SafeFile.h"

void CIniDocument::Parse(const QString& text)
{
    m_lines.clear();
    // One CRLF anywhere makes Serialize end every line with CRLF, so mixed line ends come out
    // alike.
    m_eol = text.contains("\r\n") ? "\r\n" : "\n";
    QStringList raw = text.split('\n');
    // A final line break leaves an empty last piece, so a text of one line splits into two. Kept,
    // that piece would add a blank line at each save.
    if (!raw.isEmpty() && raw.back().isEmpty())
        raw.pop_back();
    for (QString& t : raw) {
        if (t.endsWith('\r'))
            t.chop(1);
        Line l;
        l.text = t;
        QString trimmed = t.trimmed();
        if (trimmed.startsWith('[')) {
            qsizetype close = trimmed.indexOf(']');
            l.kind = Line::Section;
            // Both "[Main] x" and an unclosed "[Main" give the name "Main".
            l.name = (close > 0 ? trimmed.mid(1, close - 1) : trimmed.mid(1)).trimmed();
        } else if (!trimmed.startsWith(';') && trimmed.contains('=')) {
            // The first equals sign splits, so "a=b=c" is key "a" with value "b=c".
            qsizetype eq = t.indexOf('=');
            l.kind = Line::Entry;
            l.name = t.left(eq).trimmed();
            l.value = t.mid(eq + 1).trimmed();
        }
        m_lines.push_back(std::move(l));
    }
}

QString CIniDocument::Serialize() const
{
    QString out;
    for (const Line& l : m_lines)
        out += l.text + m_eol;
    return out;
}

qsizetype CIniDocument::findSection(QStringView section) const
{
    // A second section of the same name is not reached from here, though Sections lists it.
    for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i)
        if (m_lines[i].kind == Line::Section && m_lines[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

qsizetype CIniDocument::sectionEnd(qsizetype sectionLine) const
{
    qsizetype i = sectionLine + 1;
    while (i < qsizetype(m_lines.size()) && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

qsizetype CIniDocument::findKey(qsizetype sectionLine, QStringView key) const
{
    qsizetype end = sectionEnd(sectionLine);
    for (qsizetype i = sectionLine + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Entry && m_lines[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::optional<QString> CIniDocument::Value(QStringView section, QStringView key) const
{
    qsizetype s = findSection(section);
    if (s < 0)
        return std::nullopt;
    qsizetype k = findKey(s, key);
    if (k < 0)
        return std::nullopt;
    return m_lines[k].value;
}

QString CIniDocument::GetString(QStringView section, QStringView key, const QString& def) const
{
    return Value(section, key).value_or(def);
}

int CIniDocument::GetInt(QStringView section, QStringView key, int def) const
{
    auto v = Value(section, key);
    return v ? Numbers::AtoI(*v) : def;
}

void CIniDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    Line entry;
    entry.kind = Line::Entry;
    entry.name = key;
    // Trimmed as Parse would do it, so reading the value before a save gives the same as after it.
    entry.value = value.trimmed();
    entry.text = key + "=" + value;
    qsizetype s = findSection(section);
    if (s < 0) {
        Line head;
        head.kind = Line::Section;
        head.name = section;
        head.text = "[" + section + "]";
        m_lines.push_back(head);
        m_lines.push_back(entry);
        return;
    }
    qsizetype k = findKey(s, key);
    if (k >= 0) {
        // The file's spelling of the key stays, but the spacing goes: setting "size" to 4 turns
        // "Size = 3" into "Size=4".
        entry.name = m_lines[k].name;
        entry.text = m_lines[k].name + "=" + value;
        m_lines[k] = entry;
        return;
    }
    // After the section's last entry, so that blank lines before the next section stay there.
    qsizetype pos = sectionEnd(s);
    // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, pos goes
    // from 3 to 2. The bound s + 1 keeps the new entry below its header when the section holds
    // only blank lines.
    while (pos > s + 1 && m_lines[pos - 1].text.trimmed().isEmpty())
        --pos;
    m_lines.insert(m_lines.begin() + pos, entry);
}

void CIniDocument::RemoveKey(QStringView section, QStringView key)
{
    qsizetype s = findSection(section);
    if (s < 0)
        return;
    qsizetype k = findKey(s, key);
    if (k >= 0)
        m_lines.erase(m_lines.begin() + k);
}

void CIniDocument::RemoveSection(QStringView section)
{
    qsizetype s = findSection(section);
    // Comments and blank lines up to the next header go as well.
    if (s >= 0)
        m_lines.erase(m_lines.begin() + s, m_lines.begin() + sectionEnd(s));
}

QStringList CIniDocument::Sections() const
{
    QStringList out;
    for (const Line& l : m_lines)
        if (l.kind == Line::Section)
            out << l.name;
    return out;
}

QStringList CIniDocument::Keys(QStringView section) const
{
    QStringList out;
    qsizetype s = findSection(section);
    if (s < 0)
        return out;
    for (qsizetype i = s + 1, end = sectionEnd(s); i < end; ++i)
        if (m_lines[i].kind == Line::Entry)
            out << m_lines[i].name;
    return out;
}

bool CIniFile::Load(CIniDocument* doc) const
{
    QByteArray bytes;
    if (SafeFile::Read(m_path, &bytes) != SafeFile::Status::Ok) {
        // The caller's document is emptied on failure, so the getters, which ignore the result,
        // return their defaults.
        doc->Parse(QString());
        return false;
    }
    doc->Parse(QString::fromUtf8(bytes));
    return true;
}

bool CIniFile::Save(const CIniDocument& doc) const
{
    return SafeFile::Write(m_path, doc.Serialize().toUtf8()) == SafeFile::Status::Ok;
}

QString CIniFile::GetString(QStringView section, QStringView key, const QString& def) const
{
    CIniDocument d;
    Load(&d);
    return d.GetString(section, key, def);
}

int CIniFile::GetInt(QStringView section, QStringView key, int def) const
{
    CIniDocument d;
    Load(&d);
    return d.GetInt(section, key, def);
}

bool CIniFile::HasKey(QStringView section, QStringView key) const
{
    CIniDocument d;
    Load(&d);
    return d.Value(section, key).has_value();
}

QStringList CIniFile::Sections() const
{
    CIniDocument d;
    Load(&d);
    return d.Sections();
}

QStringList CIniFile::Keys(QStringView section) const
{
    CIniDocument d;
    Load(&d);
    return d.Keys(section);
}

bool CIniFile::LoadForWrite(CIniDocument* doc) const
{
    // Load has already emptied the document when the second test runs, so a missing file starts
    // from nothing.
    return Load(doc) || SafeFile::CheckOpen(m_path) == SafeFile::Status::Missing;
}

bool CIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    CIniDocument d;
    if (!LoadForWrite(&d))
        return false;
    d.SetValue(section, key, value);
    return Save(d);
}

bool CIniFile::WriteInt(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool CIniFile::DeleteKey(const QString& section, const QString& key)
{
    CIniDocument d;
    if (!Load(&d))
        return true;
    d.RemoveKey(section, key);
    return Save(d);
}

bool CIniFile::DeleteSection(const QString& section)
{
    CIniDocument d;
    if (!Load(&d))
        return true;
    d.RemoveSection(section);
    return Save(d);
}
