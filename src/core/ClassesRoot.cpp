/*
 * Looks keys up in an ini file, which is loaded again for each well-formed query, so later edits
 * to it are seen.
 */
#include "ClassesRoot.h"

#include "IniFile.h"
#include "Paths.h"

CIniClassesRoot::CIniClassesRoot(QString path)
    : m_path(path.isEmpty() ? Paths::LegacyWindowsDir() + QStringLiteral("classes.ini") : std::move(path))
{
}

bool CIniClassesRoot::QueryValue(const QString& key, QString* value) const
{
    // Only the first backslash splits: "A\shell\open" is entry "shell\open" of section "A".
    const qsizetype slash = key.indexOf('\\');
    if (slash <= 0 || slash == key.size() - 1)
        return false;
    CIniDocument doc;
    if (!CIniFile(m_path).Load(&doc))
        return false;
    const std::optional<QString> v = doc.Value(QStringView(key).left(slash), QStringView(key).mid(slash + 1));
    if (!v || v->isEmpty())
        return false;
    if (value)
        *value = *v;
    return true;
}
