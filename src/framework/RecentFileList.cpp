/*
 * Keeps the recent files in memory between Load and Save; Add and Remove change the list alone, so
 * a change reaches the settings only with Save.
 */
#include "RecentFileList.h"

#include "DocManager.h"

#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kSection = QStringLiteral("Recent File List");
QString keyOf(int i) { return QStringLiteral("File%1").arg(i + 1); }
} // namespace

void CRecentFileList::Load()
{
    m_paths.clear();
    for (int i = 0; i < kSize; ++i) {
        const QString p = CSettings::GetString(kSection, keyOf(i), QString());
        if (!p.isEmpty())
            m_paths << p;
    }
}

void CRecentFileList::Save() const
{
    CSettings::CBatch batch;
    // Walks all 16 slots so that keys beyond a shortened list are removed and cannot come back
    // with the next Load.
    for (int i = 0; i < kSize; ++i) {
        if (i < m_paths.size())
            CSettings::WriteString(kSection, keyOf(i), m_paths[i]);
        else
            CSettings::Remove(kSection, keyOf(i));
    }
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString abs = QFileInfo(path).absoluteFilePath();
    for (qsizetype i = 0; i < m_paths.size();)
        if (m_paths[i] == abs || CDocManager::SamePath(m_paths[i], abs))
            m_paths.removeAt(i);
        else
            ++i;
    m_paths.prepend(abs);
    while (m_paths.size() > kSize)
        m_paths.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_paths.size())
        m_paths.removeAt(index);
}

QString CRecentFileList::MenuText(int index) const
{
    QString shown = QDir::toNativeSeparators(At(index));
    const QString home = QDir::homePath();
    if (shown.startsWith(home + '/'))
        shown = "~" + shown.mid(home.size());
    // A 10-letter name leaves 26 leading characters: 26 + 4 + 10 = 40. From 33 letters on, 3 are
    // kept and the text may pass 40.
    if (shown.size() > 40) {
        const QString name = QFileInfo(shown).fileName();
        shown = shown.left(qMax(3, 36 - int(name.size()))) + ".../" + name;
    }
    // Doubled after the cut, so no pair is split and only the number gives a shortcut key.
    shown.replace('&', "&&");
    const QString number = index < 9 ? QStringLiteral("&%1").arg(index + 1) : QString::number(index + 1);
    return number + ' ' + shown;
}
