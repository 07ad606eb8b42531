#include "Settings.h"

#include <QSettings>
#include <QStringList>
#include <memory>

namespace {
std::unique_ptr<QSettings>& holder()
{
    static std::unique_ptr<QSettings> s;
    return s;
}

QSettings& store()
{
    if (!holder())
        holder() = std::make_unique<QSettings>("Ambrel", "Velmora Pro");
    return *holder();
}

QString keyOf(const QString& section, const QString& name)
{
    return (section.isEmpty() ? QStringLiteral("Settings") : section) + '/' + name;
}
} // namespace

int CSettings::GetInt(const QString& section, const QString& name, int def)
{
    QVariant v = store().value(keyOf(section, name));
    if (!v.isValid())
        return def;
    bool ok = false;
    int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

QString CSettings::GetString(const QString& section, const QString& name, const QString& def)
{
    QVariant v = store().value(keyOf(section, name));
    if (!v.isValid())
        return def;
    // A comma list edited by hand comes back from the INI backend split into a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(',');
    return v.toString();
}

bool CSettings::WriteInt(const QString& section, const QString& name, int value)
{
    store().setValue(keyOf(section, name), value);
    return store().status() == QSettings::NoError;
}

bool CSettings::WriteString(const QString& section, const QString& name, const QString& value)
{
    store().setValue(keyOf(section, name), value);
    return store().status() == QSettings::NoError;
}

bool CSettings::Remove(const QString& section, const QString& name)
{
    store().remove(keyOf(section, name));
    return store().status() == QSettings::NoError;
}

bool CSettings::Contains(const QString& section, const QString& name)
{
    return store().contains(keyOf(section, name));
}

bool CSettings::SectionExists(const QString& section)
{
    return store().childGroups().contains(section.isEmpty() ? QStringLiteral("Settings") : section);
}

bool CSettings::Sync()
{
    store().sync();
    const bool ok = store().status() == QSettings::NoError;
    // QSettings keeps its first error for good; a fresh object lets later writes succeed.
    if (!ok)
        holder().reset();
    return ok;
}
