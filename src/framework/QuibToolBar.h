#pragma once
#include <QToolBar>
#include <vector>

class CCommandRouter;

// A toolbar whose buttons the user chooses, kept per bar under "Toolbars/<name>".
class CQuibToolBar : public QToolBar {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 136448;

    CQuibToolBar(CCommandRouter* router, QWidget* parent = nullptr);
    ~CQuibToolBar() override;

    // Builds the bar from its button list (0 = separator) and restores what was saved.
    // `nameId` 0 takes the name from `barId`; `defaultCount` 0 shows every button.
    bool Create(int barId, const std::vector<int>& buttons, int defaultCount, int nameId);

    int BarId() const { return m_barId; }
    QString Name() const { return m_name; }
    int ButtonCount() const { return int(m_table.size()); }
    int DefaultCount() const { return m_defaultCount; }
    // The command of table entry `index` (0 for a separator).
    int TableId(int index) const { return m_table.at(std::size_t(index)); }

    // What the bar shows: table indexes, kFreeSeparator for a separator not from the table.
    static constexpr int kFreeSeparator = -1;
    const std::vector<int>& Current() const { return m_current; }
    std::vector<int> ShownIds() const;
    void SetCurrent(const std::vector<int>& indexes);

    void Reset();
    void SaveState();
    // Restores the saved set; false (and the default set) when none is stored or it is unreadable.
    bool RestoreState();
    void Customize();

    // "tooltip  (prompt)" when the command's string holds a newline, else the string,
    // cut to `bufferSize` - 1 characters (127 without a buffer).
    static QString ButtonInfoText(int id, int bufferSize = 0);

    static QString SettingsSection() { return QStringLiteral("Toolbars"); }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void Rebuild();
    void WriteState();
    void ShowPopup(const QPoint& global);

    CCommandRouter* m_router;
    int m_barId = 0;
    QString m_name;
    int m_defaultCount = 0;
    std::vector<int> m_table;
    std::vector<int> m_current;
};
