/*
 * Keeps a table of command ids and a list of indexes into it, and fills the bar from that list.
 * Create comes first, since the name it sets is the settings key. Reset and RestoreState go
 * through SetCurrent, which drops bad indexes and has Rebuild fetch the actions from the router.
 * WriteState stores the list as comma-separated text, and RestoreState reads it back.
 */
#include "QuibToolBar.h"

#include "CommandIds.h"
#include "CommandRouter.h"
#include "CustomizeToolbarDialog.h"
#include "ToolbarIcons.h"

#include "core/Settings.h"
#include "core/StringTable.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

CQuibToolBar::CQuibToolBar(CCommandRouter* router, QWidget* parent) : QToolBar(parent), m_router(router)
{
    setIconSize(QSize(16, 16));
    setAllowedAreas(Qt::AllToolBarAreas);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

CQuibToolBar::~CQuibToolBar()
{
    // The actions may already be gone with the frame's router: store, but do not redraw.
    if (m_barId)
        WriteState();
}

bool CQuibToolBar::Create(int barId, const std::vector<int>& buttons, int defaultCount, int nameId)
{
    // Returns before m_barId is set, so the destructor stores nothing for such a bar.
    if (buttons.empty())
        return false;
    m_barId = barId;
    m_name = StringTable::Get(nameId ? nameId : barId);
    if (m_name.isEmpty())
        m_name = QString::number(barId);
    setObjectName(QStringLiteral("Toolbar%1").arg(barId));
    setWindowTitle(m_name);
    m_table = buttons;
    m_defaultCount = defaultCount > 0 ? qMin(defaultCount, int(buttons.size())) : int(buttons.size());
    // The section is shared by the bars; one without an entry of its own still gets its default
    // set, inside RestoreState.
    if (!CSettings::SectionExists(SettingsSection()))
        Reset();
    else
        RestoreState();
    return true;
}

std::vector<int> CQuibToolBar::ShownIds() const
{
    std::vector<int> ids;
    for (int i : m_current)
        ids.push_back(i == kFreeSeparator ? 0 : m_table[std::size_t(i)]);
    return ids;
}

void CQuibToolBar::SetCurrent(const std::vector<int>& indexes)
{
    // Emptied before `indexes` is read, so the argument must not be Current() itself. With 5
    // buttons, {0, 7, -1, 2} becomes {0, -1, 2}.
    m_current.clear();
    for (int i : indexes)
        if (i == kFreeSeparator || (i >= 0 && i < ButtonCount()))
            m_current.push_back(i);
    Rebuild();
}

void CQuibToolBar::Reset()
{
    std::vector<int> first;
    for (int i = 0; i < m_defaultCount; ++i)
        first.push_back(i);
    SetCurrent(first);
}

void CQuibToolBar::SaveState()
{
    // Taken before WriteState pads the list, since only a padded list differs from what the bar
    // shows and needs a redraw.
    const bool padded = m_current.size() < 2;
    WriteState();
    if (padded)
        Rebuild();
}

void CQuibToolBar::WriteState()
{
    // A list of just 3 is stored as "3,-" and an empty one as "-,-".
    while (m_current.size() < 2)
        m_current.push_back(kFreeSeparator);
    QStringList parts;
    for (int i : m_current)
        parts << (i == kFreeSeparator ? QStringLiteral("-") : QString::number(i));
    CSettings::WriteString(SettingsSection(), m_name, parts.join(','));
}

bool CQuibToolBar::RestoreState()
{
    const QString text = CSettings::GetString(SettingsSection(), m_name, QString());
    std::vector<int> indexes;
    bool ok = !text.trimmed().isEmpty();
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        if (!ok)
            break;
        const QString t = part.trimmed();
        if (t == QLatin1String("-")) {
            indexes.push_back(kFreeSeparator);
            continue;
        }
        const int i = t.toInt(&ok);
        // A written -1 is refused here; only "-" means a free separator. One bad entry, such as 7
        // with 5 buttons, discards the whole set.
        ok = ok && i >= 0 && i < ButtonCount();
        indexes.push_back(i);
    }
    // A set that is missing or was edited beyond reading falls back to the default set.
    if (!ok) {
        Reset();
        return false;
    }
    SetCurrent(indexes);
    return true;
}

void CQuibToolBar::Rebuild()
{
    clear();
    for (int i : m_current) {
        const int id = i == kFreeSeparator ? 0 : m_table[std::size_t(i)];
        if (id == 0) {
            addSeparator();
            continue;
        }
        QAction* a = m_router ? m_router->Action(id) : nullptr;
        // A command without an action is left out of the bar but stays in m_current, and so in the
        // settings.
        if (!a)
            continue;
        if (a->icon().isNull())
            a->setIcon(ToolbarIcons::IconFor(id));
        addAction(a);
    }
}

QString CQuibToolBar::ButtonInfoText(int id, int bufferSize)
{
    const QString s = StringTable::Get(id);
    const qsizetype nl = s.indexOf('\n');
    // With "Opens a file", a newline and "Open", the text is "Open  (Opens a file)".
    QString text = nl < 0 ? s : s.mid(nl + 1) + QStringLiteral("  (") + s.left(nl) + ')';
    const int limit = bufferSize > 0 ? bufferSize - 1 : 127;
    return text.left(limit);
}

void CQuibToolBar::Customize()
{
    CCustomizeToolbarDialog dlg(this, parentWidget());
    dlg.exec();
    SaveState();
}

void CQuibToolBar::ShowPopup(const QPoint& global)
{
    QMenu popup(this);
    QAction* customize = popup.addAction(StringTable::Get(kCmdToolbarCustomize));
    customize->setData(kCmdToolbarCustomize);
    // A dismissed menu returns null, which matches no action, so nothing happens.
    if (popup.exec(global) == customize)
        Customize();
}

void CQuibToolBar::contextMenuEvent(QContextMenuEvent* e)
{
    ShowPopup(e->globalPos());
    e->accept();
}

void CQuibToolBar::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier)) {
        // A key press carries no mouse position, so the menu opens just inside the bar's top left
        // corner.
        ShowPopup(mapToGlobal(QPoint(5, 5)));
        e->accept();
        return;
    }
    QToolBar::keyPressEvent(e);
}
